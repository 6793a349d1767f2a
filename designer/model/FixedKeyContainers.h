// The containers of the panel's hardware keys.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// Property ids of both containers, in list order, zero-terminated.
extern const uint16_t KeyContainerPropertyIds[];

// The system device: 4 system buttons and 9 buttons.
class SysDeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    SysDeviceObjectBaseClassV0100();
    // From another system device: names, caption, page switch and file handle.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    // Locked: refused with the unknown-property sentence, " = " and the value.
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    bool RefreshView() override;

    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // The container record of the download image with its keys' records.
    uint32_t BuildDeviceData(TStream* stream) override;

    uint16_t ImageTag = 0xFFFF;
};

// The fixed device: comes only from files; nothing of it reaches the download image.
class FixedDeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    FixedDeviceObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    // Locked: refused with the lock message.
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    bool RefreshView() override;

    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    uint32_t BuildDeviceData(TStream* stream) override;

    uint16_t ImageTag = 0xFFFF;
};
