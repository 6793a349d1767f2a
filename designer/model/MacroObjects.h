// The macro device and the macro definitions it holds.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The macro device.
class MacroDeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    MacroDeviceObjectBaseClassV0100();
    // From another macro device: its name only.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    bool RefreshView() override;

    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;

    // The head of a macro device file: 48, or 0 without a stream.
    uint32_t WriteBinaryFileHead(TStream* stream);
    // Tests a whole macro device file held in the stream: 48 or 0. Reads no record.
    uint32_t ReadForBinaryFile(TStream* stream);
    // Appends the records of the macros that link entries in owner's subtree refer
    // to, in child order, each once; links to handles that no macro holds are passed
    // over. The bytes appended; 0 when none or without a stream.
    uint32_t WriteUsedMacros(TStream* stream, AllProjectObjectBaseClassV0100* owner);

    uint16_t ImageTag = 0xFFFF;
};

// The macro definition.
class MacroButtonObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    MacroButtonObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    bool RefreshView() override;

    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
};
