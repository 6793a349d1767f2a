// The base of every object the designer edits, and the containment tree.
#pragma once

#include "AnsiString.h"
#include "MakeFormProjectMethodsBaseClassV0100.h"
#include "MakeFormProjectPropertiesBaseClassV0100.h"
#include "ObjectTypes.h"
#include "PropertiyEditData.h"
#include "VisibleObjectBaseClassV0100.h"

#include <cstdint>

class TStringList;
class TStrings;
class TTreeNode;
class ZR_BatchCodeSingleV0100;
class ZR_BatchCodeV0100;

class AllProjectObjectBaseClassV0100 : public MakeFormProjectPropertiesBaseClassV0100,
                                       public MakeFormProjectMethodsBaseClassV0100,
                                       public VisibleObjectBaseClassV0100 {
public:
    AllProjectObjectBaseClassV0100();
    // Destroys the subtree.
    ~AllProjectObjectBaseClassV0100() override;

    // Own virtual operations: the shared bodies of slots 4 and 10, then CopyFrom.
    bool AddToObjectTree(TTreeNode* parentNode) override;
    void PaintToComposition() override;
    virtual bool CopyFrom(AllProjectObjectBaseClassV0100* source);

    // Slot bodies for a class that has no record, property table, drawing or image part
    // of its own: records are refused, nothing is written or drawn, every property title
    // is unknown. Each class replaces them with its own.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    bool ReservedWrite(TStream* stream) override;
    uint32_t BuildDeviceData(TStream* stream) override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    void DrawObject() override;
    bool RefreshView() override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;

    // Containment tree. AddItem always takes the child: on a refusal it is destroyed.
    bool AddItem(AllProjectObjectBaseClassV0100* child);
    bool DeleteItem(AllProjectObjectBaseClassV0100* child);
    bool DeleteAllItems();
    void DetachItem(AllProjectObjectBaseClassV0100* child);
    void InsertItemAfter(AllProjectObjectBaseClassV0100* object,
                         AllProjectObjectBaseClassV0100* sibling);
    void InsertItemBefore(AllProjectObjectBaseClassV0100* object,
                          AllProjectObjectBaseClassV0100* sibling);
    bool ActivationItem(AllProjectObjectBaseClassV0100* child);
    AnsiString GeneratorItemName(AllProjectObjectBaseClassV0100* child);
    uint32_t GetFreeHandle();
    uint32_t GetFreeMacroHandle();
    AllProjectObjectBaseClassV0100* FindObjectByHandle(uint32_t handle);

    // Tree views and page-switch texts.
    void SetTreeNodeImage(TTreeNode* node);
    AnsiString GetPageSwitchText(uint32_t target);
    // Choices and value of the page-switch edit, into the project's EditData.
    void SetPageSwitchChoices();
    // The titles of the project's devices, then of their pages. With `all` false the
    // object's own page and its device are left out and pages are named with their
    // device; the entry of PageSwitch becomes the edit value. With `all` true the entry
    // of `handle` does.
    void AddPageSwitchTargets(TStrings* list, bool all, uint32_t handle);

    // Node text: ItemName + " - [" + the handle in 8 upper-case hex digits + "]".
    AnsiString TreeNodeText() const;

    // Construction step and the shared first step of InitNewObjectDefaults.
    void InitObjectFields();
    void InitCommonDefaults();

    // Internal-error reports.
    void OutputNoItemsErrorMessage();
    AnsiString ReportUnknownProperty(const AnsiString& title, const AnsiString& methodText);

    // Panel-object kind: 2 operable, 1 display, 0 any other type.
    static int GetPanelObjectKind(const AllProjectObjectBaseClassV0100* object);
    // Marks the page that shows an object for redraw (pages with a window only).
    static void InvalidatePage(AllProjectObjectBaseClassV0100* object);

    uint16_t ItemCount = 0;
    uint32_t ParentHandle = 0;
    uint32_t ActiveHandle = 0;
    uint32_t FirstHandle = 0;
    uint32_t PrevHandle = 0;
    uint32_t NextHandle = 0;
    AllProjectObjectBaseClassV0100* RootItem = nullptr;
    AllProjectObjectBaseClassV0100* ParentItem = nullptr;
    AllProjectObjectBaseClassV0100* ActiveItem = nullptr;
    AllProjectObjectBaseClassV0100* FirstItem = nullptr;
    AllProjectObjectBaseClassV0100* PrevItem = nullptr;
    AllProjectObjectBaseClassV0100* NextItem = nullptr;
    ZR_BatchCodeSingleV0100* UpCode = nullptr;
    ZR_BatchCodeSingleV0100* DownCode = nullptr;
    ZR_BatchCodeSingleV0100* RepeatCode = nullptr;
    ZR_BatchCodeSingleV0100* DelayCode = nullptr;
    ZR_BatchCodeV0100* BatchCode = nullptr;
    uint16_t DelayTime = 0;
    uint8_t GroupOrKind = 0;
    uint8_t RepeatRate = 0;
    uint16_t ObjectId = 0;
    uint16_t DeviceAddress = 0;
    uint16_t KeyId = 0;
    uint8_t HasKeyId = 0;
    uint8_t Latching = 0;
    uint8_t DisplayMode = 0;
    uint16_t KeyValue = 0;
    uint16_t Semaphore = 0;
    uint8_t NeedRedraw = 0;
    PropertiyEditDataStruct EditData;
    uint16_t IconRefCount = 0;
    uint16_t IconRefs[256] = {};
    TStringList* CodeTextList = nullptr; // key-like classes only

    // Name of the object's class, by its type id.
    const char* ClassName() const;

protected:
    // Sets what a class's constructor gives every object of the class.
    void SetIdentity(uint16_t type, const char* description, const char* containKind,
                     uint16_t level, const char* namePrefix, bool container);

    // "00000000"-style identity of an object in reports: its handle and class.
    static AnsiString InstanceText(const AllProjectObjectBaseClassV0100* object);

private:
    // Containment checks of step 6 of AddItem; reports and returns false on a refusal.
    bool AcceptsChild(AllProjectObjectBaseClassV0100* child);
    // Pages held by all devices of the project.
    uint32_t CountDevicePages() const;
    // Unlinks a child from its neighbours (shared by DeleteItem and DetachItem).
    void UnlinkChild(AllProjectObjectBaseClassV0100* child);
    // Clears the selection flags of a child and, for a container, of its children.
    static void ClearSelection(AllProjectObjectBaseClassV0100* object);
};
