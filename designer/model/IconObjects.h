// The icon library and the icon images it holds.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// The icon library.
class IconLibObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    IconLibObjectBaseClassV0100();
    // From another icon library: its name.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    bool RefreshView() override;

    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;

    // The head of an icon library file: 48, or 0 without a stream.
    uint32_t WriteBinaryFileHead(TStream* stream);
    // Tests a whole icon library file held in the stream: 48 or 0. Reads no record.
    uint32_t ReadForBinaryFile(TStream* stream);
    // The icon library record of the download image: the records of the icons in use,
    // entered in the icon offset tables.
    uint32_t BuildDeviceData(TStream* stream) override;
    // Appends the library's own record and the records of the icons that the panel
    // objects of owner (a page, or the pages directly under a device) show, in child
    // order, each once. The bytes appended; 0, with nothing written, when they show
    // none or without a stream.
    uint32_t WriteUsedIcons(TStream* stream, AllProjectObjectBaseClassV0100* owner);

    uint16_t ImageTag = 0xFFFF;
};

// The icon image.
class IconImageObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    IconImageObjectBaseClassV0100();
    ~IconImageObjectBaseClassV0100() override;
    // From another icon image: a picture of its own, the use marks cleared.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    // The common defaults; the size of the picture (0 x 0 without one).
    void InitNewObjectDefaults() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    bool RefreshView() override;

    // The icon image record: a 216-byte block, three texts and the picture in its
    // stream form. The reader takes exactly the stored picture length and refuses the
    // record, changing nothing, when the data ends early or the picture does not parse
    // to that length. The handle read is not copied to FileHandle.
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // The icon image record of the download image.
    uint32_t BuildDeviceData(TStream* stream) override;

    // Records that an object of that size shows the icon; the use size only grows, up
    // to the picture's size.
    void MarkUsed(uint32_t width, uint32_t height);
    // The base colour of the picture: colour index 0 (nothing without a picture).
    void DetectBaseColor();

    KQBitmap* Picture = nullptr; // owned
    uint8_t Used = 0;
    uint32_t BaseColor = 0;
    uint32_t UsedWidth = 0;
    uint32_t UsedHeight = 0;

private:
    bool ReadIconRecord(TStream* stream);
};
