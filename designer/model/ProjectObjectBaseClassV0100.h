// The root of the designer's object tree.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"
#include "DoRecords.h"

#include <cstdint>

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

    AnsiString FileName;
    uint8_t Modified = 1;
    uint16_t UserVersion = 200;
    uint16_t StatusBarFlags = 0;
    uint32_t StartPage = 0;
    AllProjectObjectBaseClassV0100* CurrentItem = nullptr;
    uint32_t ColorTable[256] = {};
    DoBufferStruct DoBuffer;
};
