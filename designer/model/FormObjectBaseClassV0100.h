// The page: one screen of the panel, holding its panel objects.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

class KQBitmap;

class FormObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    FormObjectBaseClassV0100();
    // Closes the page window first.
    ~FormObjectBaseClassV0100() override;

    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    // Background and grid, then the panel objects layer by layer.
    void DrawObject() override;
    // Opens the page window when needed and draws once per NeedRedraw.
    bool RefreshView() override;
    bool ReservedWrite(TStream* stream) override;
    // The page's record, then its panel objects' records.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // The page record of the download image with its objects' records.
    uint32_t BuildDeviceData(TStream* stream) override;

    // The page record, then its panel objects' records (same chain check as a
    // container); the bytes written, 0 with nothing written on failure.
    uint32_t WritePageRecord(TStream* destination);
    // The page's own record; 256, or 0 when the data ends early (nothing changed).
    uint32_t ReadRecord(TStream* source);
    // Spacings of 0 become 1, above 32 become 32.
    void ClampGridSpacing();
    void DrawTitleBand();
    void DrawBackground();
    void DrawPanelObjects();

    // The page file: its head (48, or 0 without a stream) and the test of a whole page
    // file held in the stream (48 or 0; FileVersion gets the file's version once type
    // text and version pass). The test reads no record.
    uint32_t WriteBinaryFileHead(TStream* stream);
    uint32_t ReadForBinaryFile(TStream* stream);

    uint16_t GridSpacingX = 4;
    uint16_t GridSpacingY = 4;
    uint8_t SnapToGrid = 1;
    uint8_t GridKind = 0; // 0 dot grid, 1 line grid, 2 none
    uint16_t FileVersion = 0;
    uint16_t ImageTag = 0xFFFF;
    KQBitmap* PageBitmap = nullptr; // owned

private:
    bool ShowPageProperty(uint16_t id, AnsiString& text);
    // The system page whose panel objects are drawn with this page's; null when none.
    AllProjectObjectBaseClassV0100* ShownSystemPage();
    void SetWindowCaption();
};
