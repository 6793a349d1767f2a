// Record writers of the objects placed on pages; each appends the object's
// record to the stream and gives its length.
#pragma once

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TStream;

uint32_t WriteKeystrokeRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteTimerRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteLabelRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteLockRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteClockRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteNumericDisplayRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteValueBarRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
uint32_t WriteSystemItemRecord(AllProjectObjectBaseClassV0100* object, TStream* stream);
