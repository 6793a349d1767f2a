// The root of the designer's object tree.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"
#include "DoRecords.h"
#include "HandleIndex.h"

#include <cstdint>

class KQBitmap;

class ProjectObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    // Takes ScreenWidth, ScreenHeight and ProjectType as they stand.
    ProjectObjectBaseClassV0100();
    // Frees the subtree, the undo records and both bitmaps of the environment block.
    ~ProjectObjectBaseClassV0100() override;

    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    bool ReservedWrite(TStream* stream) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    // The whole project file: head, the project's record and every object's record in
    // tree pre-order, size and checksum. The file size; 0, with nothing written and
    // Modified kept, on failure.
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // The project's own record (the stored record size is not needed by the loader).
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    // The download image: the signed header and the substituted body appended to the
    // stream; the body length. 0, with nothing written, without a stream or when the
    // compile is refused (after its message).
    uint32_t BuildDeviceData(TStream* stream) override;
    // Tests the head, size and checksum of a whole project file from its start and sets
    // the model, ProjectType, the screen size and the palette. 48 when accepted; 0 after
    // the refusal message otherwise. Reads no record.
    uint32_t ReadForBinaryFile(TStream* stream);

    // Properties of the project (ProjectPropertyIds).
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    // The page size and a plain background into the environment's drawing bitmap.
    void DrawObject() override;
    // Builds the tree views when they are empty, renews the current object's node
    // texts and selects them, then refreshes the active child.
    bool RefreshView() override;

    // ProjectType of a screen model: 13 -> 4, 14 -> 5, 15 -> 6, any other -> 0.
    static uint8_t GetProjectType(uint16_t model);
    // ColorTable and ColorCount for the current ProjectType.
    void SetupPalette();
    // The project record and its four texts; the bytes written, 0 on failure. The
    // reader returns the stored record size field; 0, with nothing changed, when data
    // is missing.
    uint32_t WriteProjectRecord(TStream* destination);
    uint32_t ReadProjectRecord(TStream* source);

    // Whether the undo ring holds a record to undo, or one to redo.
    bool CanUndo() const;
    bool CanRedo() const;

    // The factory: the only two places that switch on the type id.
    static AllProjectObjectBaseClassV0100* CreateObjectByType(uint16_t type);
    static void DeleteObjectByType(AllProjectObjectBaseClassV0100* object);
    // Type id of a class description; 0 for a text outside the table.
    static uint16_t GetTypeByDescription(const AnsiString& description);
    // A new object of a type, read, copied or imported as the AddObjectFlags say and,
    // unless it is only read, added to CurrentItem (a page: to ActiveItem).
    AllProjectObjectBaseClassV0100* AddNewObject(AllProjectObjectBaseClassV0100* source,
                                                 uint8_t type, uint8_t flags, uint16_t version,
                                                 TStream* stream);
    AllProjectObjectBaseClassV0100* AddCopyOfObject(AllProjectObjectBaseClassV0100* source);
    AllProjectObjectBaseClassV0100* AddCopyKeepHandle(AllProjectObjectBaseClassV0100* source);
    AllProjectObjectBaseClassV0100* AddObjectFromStream(const AnsiString& description,
                                                        TStream* stream, uint16_t version);
    AllProjectObjectBaseClassV0100* CreateObjectFromStream(const AnsiString& description,
                                                           TStream* stream, uint16_t version);
    // A detached copy (in no child list, without tree nodes) for the undo records.
    AllProjectObjectBaseClassV0100* CloneObject(AllProjectObjectBaseClassV0100* source);
    // Gives a new object its tree-view nodes, placed by the selected node of each tree.
    void InsertTreeNodes(AllProjectObjectBaseClassV0100* object);
    // The first node of the object list (TreeView1) and, with `both`, of the project
    // tree (TreeView2) that carries the handle, with the nodes below it.
    void DeleteTreeNodes(uint32_t handle, bool both);
    // Selects the first node that carries the handle, in the object list when `which`
    // is 0, else in the project tree; false when there is none.
    bool SelectTreeNode(uint32_t handle, int which);
    // New text for the first node from start1 (start2 in the project tree) that carries
    // the handle; the project tree only for the container types.
    void RenameTreeNodes(int start1, int start2, uint32_t handle, const AnsiString& newText,
                         uint16_t type);
    // Moves the node of one text to the node of another (attach mode 0 last sibling,
    // 2 last child, 4 before it) in both trees; selects it and refreshes the view.
    void MoveTreeNodes(const AnsiString& objectText, const AnsiString& referenceText,
                       int attachMode);
    // Moves the object's nodes in both trees to where its place among its siblings
    // puts them: before the node of the next sibling that has one beside it, else
    // after the previous one's.
    void PlaceTreeNodes(AllProjectObjectBaseClassV0100* object);

    // Undo records. A command builds the pending record and commits it into the ring.
    void BeginDoRecord(uint16_t code);
    void BeginTreeMoveDoRecord();
    void BeginLibraryDoRecord();
    void AddDoBefore(AllProjectObjectBaseClassV0100* object);
    void AddDoBounds(AllProjectObjectBaseClassV0100* object, int16_t oldTop, int16_t oldLeft,
                     int16_t oldHeight, int16_t oldWidth, int16_t newTop, int16_t newLeft,
                     int16_t newHeight, int16_t newWidth);
    // Called before the move: mode 1 places the object after the target, 0 before it.
    void AddDoTreeMove(AllProjectObjectBaseClassV0100* object,
                       AllProjectObjectBaseClassV0100* target, uint8_t mode);
    // Kind 1 removed, kind 2 added.
    void AddDoObject(AllProjectObjectBaseClassV0100* object, uint8_t kind);
    // Called before the caller copies the source into the object.
    void AddDoObjectChange(AllProjectObjectBaseClassV0100* object,
                           AllProjectObjectBaseClassV0100* source);
    void AddDoIconImage(KQBitmap* oldPicture, KQBitmap* newPicture, const AnsiString& oldName,
                        const AnsiString& newName, uint32_t handle);
    void AddDoIconLink(uint32_t objectHandle, uint32_t oldIcon, uint32_t newIcon, uint8_t which);
    void AddDoPageSwitchClear(uint32_t objectHandle, uint32_t oldTarget);
    void AddDoCodeLinkRemove(uint32_t objectHandle, uint32_t targetHandle, uint16_t index);
    // Applies a value and appends a kind-9 node with the title, new and old value.
    void SetPropertiyWithDo(const PropertiyEditDataStruct& edit,
                            AllProjectObjectBaseClassV0100* object, const AnsiString& newValue);
    // Appends a node; the record takes the payloads.
    void AddDoNode(DoPayload* before, DoPayload* after, uint8_t kind);
    // A snapshot into the after slot of the last node.
    void SetDoAfter(AllProjectObjectBaseClassV0100* object);
    void CommitDoRecord();
    // One property record from the edit record EditTypeSelect filled.
    void BeginPropertyDoRecord(const PropertiyEditDataStruct& edit,
                               AllProjectObjectBaseClassV0100* object);
    // Applies the value; commits only when the object takes it.
    bool EndPropertyDoRecord(const AnsiString& title, const AnsiString& newValue);
    // Drops the pending record with its fonts and nodes.
    void ClearDoTemp();
    // Replay one record; false when there is none to replay.
    bool Undo();
    bool Redo();
    // Refreshes every page that has a window.
    void RedrawOpenPages();

    // Tree-view nodes found by their whole text (from item start1 of TreeView1 and
    // start2 of TreeView2); TreeView2 only with `both` or for the container types.
    void DeleteTreeNodesByText(int start1, int start2, const AnsiString& text, bool both);
    void RenameTreeNodesByText(int start1, int start2, const AnsiString& oldText,
                               const AnsiString& newText, uint16_t type);

    // Icon bookkeeping.
    static AllProjectObjectBaseClassV0100*
    FindChildByHandle(AllProjectObjectBaseClassV0100* container, uint32_t handle);
    void LinkObjectIcons(AllProjectObjectBaseClassV0100* object,
                         AllProjectObjectBaseClassV0100* iconLibrary);
    struct HandlePair {
        uint32_t OldHandle;
        uint32_t NewHandle;
    };
    void RemapObjectHandles(const HandlePair* pairs, int count,
                            AllProjectObjectBaseClassV0100* object);
    void RemoveIconFromPages(uint32_t iconHandle);
    void UpdateIconUsage(uint32_t iconHandle);
    void MarkIconUsed(AllProjectObjectBaseClassV0100* icon, uint32_t width, uint32_t height);
    static int GetPageTitleHeight() { return 0; }

    // The project's property ids in list order, zero-terminated.
    static const uint16_t ProjectPropertyIds[14];

    AnsiString FileName;
    uint8_t Modified = 1;
    uint16_t UserVersion = 200;
    uint16_t StatusBarFlags = 0;
    uint32_t StartPage = 0;
    uint16_t ImageTag = 0xFFFF; // carried into the download image
    AllProjectObjectBaseClassV0100* CurrentItem = nullptr;
    uint32_t ColorTable[256] = {};
    DoBufferStruct DoBuffer;
    DoTempStruct DoTemp;
    // The handles the tree holds, for GetFreeHandle and GetFreeMacroHandle.
    HandleIndex UsedHandles;

private:
    // Releases the pending record and every record of the ring.
    void ReleaseDoRecords();
};
