// The panel objects: what a page shows and the hardware keys of the panel.
#pragma once

#include "AllProjectObjectBaseClassV0100.h"

// A row of a key position table: left, top, right, bottom.
struct KeyPositionRow {
    // Right and Bottom are edges, not a width and a height, so code that needs a size has to
    // subtract Left and Top. A brace-initialised row fills the fields in this order, so swapping
    // two of them would change its meaning without a compile error.
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};
// The bound has to agree with the row range of ButtonObjectBaseClassV0100::SetKeyPosition: the
// last valid index is 8, and row 9 would read past the end.
extern const KeyPositionRow KeyPositionTable[9];
// Shorter than KeyPositionTable, so a row number is not interchangeable between the two: row 5 is
// valid there but lies outside this table, whose last index is 3.
extern const KeyPositionRow SysKeyPositionTable[4];

// Property id tables, zero-terminated, in the order GetPropertiesList lists them.
extern const uint16_t KeystokePropertyIds[];
// These arrays are declared without a bound, so sizeof cannot give their length here and a loop
// has to run until it meets the 0. An entry of 0 in the middle would hide every id behind it.
extern const uint16_t LabelPropertyIds[];
extern const uint16_t ButtonPropertyIds[];
extern const uint16_t LockPropertyIds[];
extern const uint16_t TimePropertyIds[];
extern const uint16_t TimingPropertyIds[];
extern const uint16_t SysButtonPropertyIds[];
extern const uint16_t DataPropertyIds[];
extern const uint16_t VolumeBarPropertyIds[];
extern const uint16_t SystemItemPropertyIds[];

// The label.
class LabelObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    LabelObjectBaseClassV0100();
    // The parameter is the common base class, so the compiler accepts an object of another kind as
    // the source.
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    // Not limited to new objects: ReadProjectRecords calls this on every loaded object, after its
    // record is read and the tree is linked and checked. A value assigned here unconditionally
    // would replace the one from the file.
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    // The body comes from LEAF_RECORD_SLOTS in PanelRecords.cpp, which ignores fileVersion, so a
    // changed record layout cannot be told apart through this argument.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
};

// The touch button.
class KeystokeObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    KeystokeObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    // A project load peeks at the 32-byte class description and seeks back, so the object is
    // created with the stream at the start of its record. If creation leaves the position unmoved,
    // the whole load is dropped.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
};

// The clock.
class TimeObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    TimeObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    // During a project load the icons are not linked yet at this point: LinkObjectIcons runs in a
    // later pass, once every object has had its defaults, so nothing here may depend on them.
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    // Content is derived from the time format, so a path that changes the format has to be
    // followed by UpdateSampleText, or the old sample stays on show.
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // Content = the sample text of the time format.
    void UpdateSampleText();
};

// The timer.
class TimingObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    TimingObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    // During a project load the parent and sibling pointers are not usable yet. ReadProjectRecords
    // resolves them from the stored handles after the last record, and a handle that names no
    // record becomes a null link and is reset to 0.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
};

// The password lock.
class LockObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    LockObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    // Handles must be unique within a project file: when two records carry the same Handle,
    // ReadProjectRecords discards every object it has read and returns false.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
};

// The hardware key.
class ButtonObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    ButtonObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    // Highlights the key in the picture of DrawBitmap.
    void DrawObject() override;
    bool RefreshView() override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    // This record is separate from the one BuildDeviceData makes for the download image, so a
    // field added to one does not appear in the other by itself.
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // The key record of the download image.
    uint32_t BuildDeviceData(TStream* stream) override;
    // Geometry of a row of KeyPositionTable, 0..8.
    void SetKeyPosition(int row);
};

// The system key.
class SysButtonObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    SysButtonObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    // Three classes in this header replace the inherited drawing: the two key classes and the
    // system status item. The other seven use the base version, so a change there does not
    // necessarily reach these.
    void DrawObject() override;
    bool RefreshView() override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // The key record of the download image.
    uint32_t BuildDeviceData(TStream* stream) override;
    // Geometry of a row of SysKeyPositionTable, 0..3.
    void SetKeyPosition(int row);
};

// The numeric display.
class DataObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    DataObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    // The sample follows the mode: after a switch from mode 1 to another, Content has to go from
    // "+127" to "255", which takes a call of UpdateSampleText.
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // Content = "+127" in mode 1, else "255".
    void UpdateSampleText();
};

// The value bar.
class VolumeBarObjectClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    VolumeBarObjectClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    bool RefreshView() override;
    // An object whose IsContainer is false must come out of its record with ItemCount 0 and no
    // first child, or CheckLinkedTree refuses the whole file.
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
};

// The system status item.
class SystemItemObjectBaseClassV0100 : public AllProjectObjectBaseClassV0100 {
public:
    SystemItemObjectBaseClassV0100();
    bool CopyFrom(AllProjectObjectBaseClassV0100* source) override;
    // On a project load this runs after the record is read, so calling UpdateKindText from here
    // would replace the stored Content, size and PressedState.
    void InitNewObjectDefaults() override;
    AnsiString GetPropertiesList() override;
    AnsiString ShowPropertiesResultString() override;
    bool SetPropertiy(AnsiString asItem, AnsiString asValue) override;
    PropertiyEditDataStruct EditTypeSelect(AnsiString asItem) override;
    // Sets its frame style, then draws.
    void DrawObject() override;
    bool RefreshView() override;
    bool ReadForBinaryStream(TStream* stream, uint16_t fileVersion) override;
    bool ReadForImportStream(TStream* stream, uint16_t fileVersion) override;
    uint32_t WriteToBinaryFile(TStream* stream) override;
    // PressedState 0, Content = the kind's name, the kind's size.
    void UpdateKindText();
    // The size, then the position pulled back inside the page.
    void SetFixedSize(int width, int height);
};
