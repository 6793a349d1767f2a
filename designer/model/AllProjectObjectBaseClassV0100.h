// The base of every object the designer edits, and the containment tree.
#pragma once

#include "AnsiString.h"
#include "MakeFormProjectMethodsBaseClassV0100.h"
#include "MakeFormProjectPropertiesBaseClassV0100.h"
#include "ObjectTypes.h"
#include "PropertiyEditData.h"
#include "VisibleObjectBaseClassV0100.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TStringList;
class TStrings;
class TTreeNode;
class TTreeView;
class TListView;
class TStream;
class TMemoryStream;
class KQBitmap;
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
    // Links a detached object as the last child, keeping its handle and name; it
    // becomes the active child.
    void AppendItem(AllProjectObjectBaseClassV0100* object);
    bool ActivationItem(AllProjectObjectBaseClassV0100* child);
    AnsiString GeneratorItemName(AllProjectObjectBaseClassV0100* child);
    uint32_t GetFreeHandle();
    // The project's tree changed otherwise than by AddItem (objects removed, moved or
    // relinked, a handle renewed): its handle index is made anew when next asked.
    void HandlesChanged();
    uint32_t GetFreeMacroHandle();
    AllProjectObjectBaseClassV0100* FindObjectByHandle(uint32_t handle);
    // Gives the object another handle and renews every handle mirror that named the
    // old one: the container's active and first child, the neighbours' links, its own
    // active item and its children's parent.
    void RenewHandle(uint32_t handle);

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

    // Shared part of the property protocol: the common ids of every class. Each
    // returns false for an id it does not handle; the first two then change nothing,
    // GetPropertiyEditType empties the choices and the value it was given.
    bool GetPropertiyValueString(uint16_t id, AnsiString& text);
    bool SetPropertiyValue(uint16_t id, const AnsiString& text);
    bool GetPropertiyEditType(uint16_t id, uint16_t& kind, AnsiString& choices, AnsiString& value);
    // Target of a page-switch text: a special target's text, or an object title.
    uint32_t GetPageSwitchHandle(const AnsiString& text);
    // Choices and value of the start-page edit, into the project's EditData.
    void SetStartPageChoices(uint32_t startPage);
    // The shared part of CopyFrom.
    void CopyCommonProperties(AllProjectObjectBaseClassV0100* source);
    // The shared edit record: the project's EditData (the own one when detached).
    PropertiyEditDataStruct& ProjectEditData();

    // Caption measuring, then ComputeLayout: on the composition bitmap, or on the
    // current drawing target (the work bitmap when there is none).
    void MeasureCaption();
    void MeasureCaptionOnPage();
    // Renders the object and composes it onto its page's DrawBitmap with the selection.
    void DrawOnPage();
    // The project of the object (itself when detached).
    AllProjectObjectBaseClassV0100* ProjectItem() { return RootItem != nullptr ? RootItem : this; }

    // Node text: ItemName + " - [" + the handle in 8 upper-case hex digits + "]".
    AnsiString TreeNodeText() const;

    // Construction step and the shared first step of InitNewObjectDefaults.
    void InitObjectFields();
    void InitCommonDefaults();

    // Internal-error reports.
    void OutputNoItemsErrorMessage();
    AnsiString ReportUnknownProperty(const AnsiString& title, const AnsiString& methodText);

    // Key codes. The storage lives as long as the object: the base destructor releases
    // the four entries, the list and CodeTextList.
    void CreateKeyCodes();
    void ClearKeyCodes();
    void FreeKeyCodes();
    // The list and the key settings as blocks of lines in CodeTextList.
    void FormatKeyCodeText();
    // Reads CodeTextList (one line per item) into the list and the settings. A bad
    // number or a block cut short raises its error and changes nothing.
    void ParseKeyCodeText();
    // Typed code text as hexadecimal digits; the length in bytes.
    static uint16_t NormalizeCodeText(const AnsiString& text, AnsiString& code);
    // RemoveLinksTo on every object of the container's subtree, the container excluded.
    static void DeleteBatchCodeLinks(AllProjectObjectBaseClassV0100* container, uint32_t handle);
    // Removes the own link entries to a handle, recording each removal for undo.
    void RemoveLinksTo(uint32_t handle);
    // Sets every page switch of the subtree (the object excluded) that points at the
    // handle to 0, recording each for undo.
    void ClearPageSwitchLinks(uint32_t handle);
    static void CopyBatchCodeSingle(ZR_BatchCodeSingleV0100* destination,
                                    const ZR_BatchCodeSingleV0100* source);
    // The list (all 256 entries) and the four entries the object has, from the source.
    void CopyKeyCodes(const AllProjectObjectBaseClassV0100* source);
    void RemoveBatchCodeEntry(int index);
    // A link entry to the target at the index (clamped to Count); false when the object
    // has no list or the list is full.
    bool InsertLinkEntry(AllProjectObjectBaseClassV0100* target, int index);

    // Disposes of a detached copy kept by an undo record. What it shares with the live
    // tree (links, page window, pictures, bitmaps) is dropped first, so that nothing
    // live is closed, freed or unlinked.
    static void DisposeSnapshot(AllProjectObjectBaseClassV0100* snapshot);

    // Titles: the names of grandparent and parent (each followed by "的" unless it is
    // the project), the name, " - [", the handle and "]".
    AnsiString GetObjectTitle() const;
    AnsiString GetObjectTitleByHandle(uint32_t handle);
    static int HexDigitValue(char c);
    // Hexadecimal text to bytes, blanks between bytes passed over; stops when the
    // buffer is full.
    static uint16_t HexTextToBytes(const AnsiString& text, uint8_t* buffer, size_t size);
    // Marks every page of the subtree that has a window for redraw and refreshes it.
    void RedrawAllPages();
    // Every user of an icon in the subtree gets the picture; its page is marked.
    void RebindIconLinks(uint32_t iconHandle, KQBitmap* picture);

    // Code entries and key code lists in records. Readers check every length and the
    // count (at most 256) against the bytes present and refuse what does not fit.
    static uint32_t GetCodeEntrySize(const ZR_BatchCodeSingleV0100* entry);
    static bool WriteCodeEntry(TStream* destination, const ZR_BatchCodeSingleV0100* entry);
    static bool ReadCodeEntry(TStream* source, ZR_BatchCodeSingleV0100* entry);
    static uint32_t GetKeyCodeListSize(const ZR_BatchCodeV0100* list);
    static bool WriteKeyCodeList(TStream* destination, const ZR_BatchCodeV0100* list);
    static bool ReadKeyCodeList(TStream* source, ZR_BatchCodeV0100* list);
    // The leaf record of a panel object; the bytes written or read, 0 on failure. A
    // refused record changes nothing of the object.
    uint32_t WriteLeafRecord(TStream* destination);
    uint32_t ReadLeafRecord(TStream* source);
    // The container record: its own block and texts (false / null when a text is too
    // long), then with the children's records. A chain that is not exactly ItemCount
    // long, or a child that fails, is reported and nothing reaches the destination.
    bool WriteContainerHead(TStream* record);
    TMemoryStream* BuildContainerRecord();
    uint32_t WriteContainerRecord(TStream* destination);
    uint32_t ReadContainerRecord(TStream* source);
    // The records of the ItemCount children into record; 0 after the chain report (the
    // broken-chain message, or with `asUnknown` the unknown-property report).
    uint32_t WriteChildRecords(TStream* record, const char* methodText, bool asUnknown = false);

    // Panel-object kind: 2 operable, 1 display, 0 any other type.
    static int GetPanelObjectKind(const AllProjectObjectBaseClassV0100* object);
    // Marks the page that shows an object for redraw (pages with a window only).
    static void InvalidatePage(AllProjectObjectBaseClassV0100* object);

    // Subtree queries and link maintenance. The subtree is walked in list order.
    AllProjectObjectBaseClassV0100* FindObjectByType(uint16_t type);
    // Nodes and items keep the object's handle as their data.
    void AddToContainerTree(TTreeView* treeView, TTreeNode* parentNode);
    void AddToObjectList(uint32_t excludedHandle, uint32_t containerHandle, TListView* listView);
    // On a page: drops every link of its objects to an icon, recording each for undo.
    void ClearIconLinks(uint32_t iconHandle);
    void CollectIconUsage(AllProjectObjectBaseClassV0100* icon);
    // Current handle of the object a merged file called `fileHandle`; 0 when none (0
    // itself matches nothing).
    uint32_t GetHandleByFileHandle(uint32_t fileHandle);
    void RemapBatchCodeLinks(AllProjectObjectBaseClassV0100* mergedRoot,
                             AllProjectObjectBaseClassV0100* macroDevice);
    void RemapPageSwitchLinks(AllProjectObjectBaseClassV0100* mergedRoot);
    void ClearFileHandles();
    // Appends the handles of the macros that link entries of the subtree refer to,
    // each once.
    void CollectLinkedMacros(std::vector<uint32_t>& handles);
    // Records of the direct children whose handles are listed; the bytes written.
    uint32_t WriteListedChildren(const std::vector<uint32_t>& handles, TStream* stream);
    static AllProjectObjectBaseClassV0100* FindObjectAtPoint(AllProjectObjectBaseClassV0100* page,
                                                             uint8_t layer, int x, int y);
    static bool IsSelectedPanelObject(const AllProjectObjectBaseClassV0100* object);
    static int GetPanelObjectKindByDescription(const AnsiString& description);
    static bool IsResizable(const AllProjectObjectBaseClassV0100* object);
    // The numbers 0 to 8000, each followed by "\r\n".
    static AnsiString GetNumberChoiceList();
    static AnsiString IntToAnsiString(int value);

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
    TStringList* CodeTextList = nullptr; // key-like classes and the password lock

    // Name of the object's class, by its type id.
    const char* ClassName() const;

protected:
    // Drops every pointer a snapshot shares with the live tree; a class that holds
    // further shared pointers drops them too.
    virtual void ReleaseSnapshotLinks();

    // The property protocol over the shared part and then the visible part; the
    // first part that answers decides.
    bool ShowCommonOrVisible(uint16_t id, AnsiString& text);
    bool SetCommonOrVisible(uint16_t id, const AnsiString& text);
    bool EditCommonOrVisible(uint16_t id, PropertiyEditDataStruct& record);
    // Titles of a zero-terminated id table joined by "\r\n", trimmed.
    static AnsiString JoinPropertyTitles(const uint16_t* ids);
    // The value of every title of GetPropertiesList joined by "\r\n", trimmed; a title
    // that `show` does not answer ends the walk with the unknown-property warning
    // (the title and `methodText`) and the result "0".
    template <class Show> AnsiString ComposeResultString(Show show, const AnsiString& methodText);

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
    // Destroys the children and empties the list.
    void FreeChildren();
    // Clears the selection flags of a child and, for a container, of its children.
    static void ClearSelection(AllProjectObjectBaseClassV0100* object);
};

template <class Show>
AnsiString AllProjectObjectBaseClassV0100::ComposeResultString(Show show,
                                                               const AnsiString& methodText) {
    const std::string list = GetPropertiesList().str();
    std::string result;
    size_t start = 0;
    bool first = true;
    while (start <= list.size() && !list.empty()) {
        size_t end = list.find("\r\n", start);
        const AnsiString title(list.substr(start, end == std::string::npos ? end : end - start));
        AnsiString text;
        if (!show(static_cast<uint16_t>(GetPropertiyType(title)), text)) {
            ReportUnknownProperty(title, methodText);
            return "0";
        }
        if (!first)
            result += "\r\n";
        result += text.str();
        first = false;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return AnsiString(std::move(result)).Trim();
}
