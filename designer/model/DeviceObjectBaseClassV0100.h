// The device: a controlled appliance holding its pages and its fixed keys.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// Property ids of the device, in list order, zero-terminated.
extern const uint16_t DevicePropertyIds[];

// The device.
class DeviceObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    DeviceObjectBaseClassV0100();
    // From another device: names, caption, font, address, flag word and id.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    // The common defaults; the flag word then follows the key value they set.
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    // The active child's refresh; false when there is none.
    bool RefreshView() override;

    // The container record; the flag word travels in KeyValue.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    // The device record of the download image with its children's records.
    uint32_t BuildDeviceData(TStream* stream) override;

    // The head of a device file: 48, or 0 without a stream.
    uint32_t WriteBinaryFileHead(TStream* stream);
    // Tests a whole device file held in the stream: 48 when it passes, else 0 (after
    // the warning when there is a stream). Reads no record.
    uint32_t ReadForBinaryFile(TStream* stream);

    uint16_t ImageTag = 0xFFFF;
    // Bit 0: show the project's system page on the device's pages.
    uint16_t ShowSystemPageFlags = 0xFFFF;

private:
    bool ShowDeviceProperty(uint16_t id, AnsiString& text);
};
