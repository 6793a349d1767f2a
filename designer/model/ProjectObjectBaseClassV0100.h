// The root of the designer's object tree.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"
#include "DoRecords.h"

#include <cstdint>

class KQBitmap;

class ProjectObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    // Takes ScreenWidth, ScreenHeight and ProjectType as they stand.
    ProjectObjectBaseClassV0100();
    ~ProjectObjectBaseClassV0100() override;

    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    bool ReservedWrite(TStream* stream) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;

    // ProjectType of a screen model: 13 -> 4, 14 -> 5, 15 -> 6, any other -> 0.
    static uint8_t GetProjectType(uint16_t model);
    // ColorTable and ColorCount for the current ProjectType.
    void SetupPalette();

    // Whether the undo ring holds a record to undo, or one to redo.
    bool CanUndo() const;
    bool CanRedo() const;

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
    void AddDoIconLink(uint32_t objectHandle, uint32_t oldIcon, uint32_t newIcon,
                       uint8_t which);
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

    AnsiString FileName;
    uint8_t Modified = 1;
    uint16_t UserVersion = 200;
    uint16_t StatusBarFlags = 0;
    uint32_t StartPage = 0;
    AllProjectObjectBaseClassV0100* CurrentItem = nullptr;
    uint32_t ColorTable[256] = {};
    DoBufferStruct DoBuffer;
    DoTempStruct DoTemp;

private:
    // Releases the pending record and every record of the ring.
    void ReleaseDoRecords();
};
