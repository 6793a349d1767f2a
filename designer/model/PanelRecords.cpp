// The record slots of the panel objects and the page: every panel object keeps
// a leaf record, the page its page record followed by its objects' records.
#include "FormObjectBaseClassV0100.h"
#include "PanelObjects.h"

// Defines the three stream methods of a panel class, so that all ten classes go through the same
// leaf reader and writer. Both readers turn a result of 0 from ReadLeafRecord into false, while
// the writer hands its number on unchanged. The version parameter has no name because nothing uses
// it.
#define LEAF_RECORD_SLOTS(Class)                                                               \
    bool Class::ReadForBinaryStream(TStream* stream, uint16_t) {                               \
        return ReadLeafRecord(stream) != 0;                                                    \
    }                                                                                          \
    bool Class::ReadForImportStream(TStream* stream, uint16_t) {                               \
        return ReadLeafRecord(stream) != 0;                                                    \
    }                                                                                          \
    uint32_t Class::WriteToBinaryFile(TStream* stream) {                                       \
        return WriteLeafRecord(stream);                                                        \
    }

// A new panel class that declares these overrides needs a line here, or the program does not link.
// No semicolon follows, since each line expands to complete function definitions.
LEAF_RECORD_SLOTS(LabelObjectBaseClassV0100)
LEAF_RECORD_SLOTS(KeystokeObjectBaseClassV0100)
LEAF_RECORD_SLOTS(TimeObjectBaseClassV0100)
LEAF_RECORD_SLOTS(TimingObjectBaseClassV0100)
LEAF_RECORD_SLOTS(LockObjectBaseClassV0100)
LEAF_RECORD_SLOTS(ButtonObjectBaseClassV0100)
LEAF_RECORD_SLOTS(SysButtonObjectBaseClassV0100)
LEAF_RECORD_SLOTS(DataObjectBaseClassV0100)
LEAF_RECORD_SLOTS(VolumeBarObjectClassV0100)
LEAF_RECORD_SLOTS(SystemItemObjectBaseClassV0100)

#undef LEAF_RECORD_SLOTS

bool FormObjectBaseClassV0100::ReadForBinaryStream(TStream* stream, uint16_t) {
    // The page has its own record reader instead of the leaf one; 0 becomes false here too.
    return ReadRecord(stream) != 0;
}

bool FormObjectBaseClassV0100::ReadForImportStream(TStream* stream, uint16_t) {
    // Import takes the same path as a normal read, so a change in ReadRecord affects both.
    return ReadRecord(stream) != 0;
}

uint32_t FormObjectBaseClassV0100::WriteToBinaryFile(TStream* stream) {
    return WritePageRecord(stream);
}
