// One table of the record writers of the objects that pages and the fixed-key
// container hold, keyed by type id.
#pragma once

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TStream;

// Appends the object's record to the stream; the record length.
using ObjectRecordWriter = uint32_t (*)(AllProjectObjectBaseClassV0100* object, TStream* stream);

// The writer of a type; null when the image has no record for it.
ObjectRecordWriter FindObjectRecordWriter(uint16_t type);

// The object's record through its writer. An object whose type has no writer
// refuses the compile with a message naming its kind and the object.
uint32_t WriteObjectRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);

// The records of the hardware key and the system key.
uint32_t WriteKeyRecord(AllProjectObjectBaseClassV0100* key, TStream* stream);
