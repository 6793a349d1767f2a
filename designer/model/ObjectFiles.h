// Page, device, macro-device and icon-library files: their type texts, head tests,
// whole-file images and the write to disk.
#pragma once

#include "AnsiString.h"

#include <cstdint>

class TStream;
class TMemoryStream;
class FormObjectBaseClassV0100;
class DeviceObjectBaseClassV0100;
class MacroDeviceObjectBaseClassV0100;
class IconLibObjectBaseClassV0100;

// The type text a file of this kind writes: the magic, "." and the number in decimal
// (cut to the head's 32 bytes when written).
AnsiString ObjectFileTypeText(const AnsiString& magic, uint16_t number);

// Tests a whole file held in the stream against the magic, versions up to 200, the
// size and the checksum; shows the refusal ("System Warning"). Returns 48, with the
// stream standing at the first record, or 0 (no warning for a null stream). The
// file's version goes to `version` once type text and version pass.
uint32_t TestObjectFile(TStream* stream, const AnsiString& magic, uint16_t* version);

// Whole file images: head, parts in file order, size and checksum. A part that fails
// (a broken chain below a container, a text too long for its record) fails the image;
// the library or macro device may be null (its part is then absent).
bool BuildPageFileImage(FormObjectBaseClassV0100* page, IconLibObjectBaseClassV0100* icons,
                        MacroDeviceObjectBaseClassV0100* macros, TMemoryStream& image);
bool BuildDeviceFileImage(DeviceObjectBaseClassV0100* device, IconLibObjectBaseClassV0100* icons,
                          MacroDeviceObjectBaseClassV0100* macros, TMemoryStream& image);
bool BuildMacroDeviceFileImage(MacroDeviceObjectBaseClassV0100* macros, TMemoryStream& image);
bool BuildIconLibFileImage(IconLibObjectBaseClassV0100* icons, TMemoryStream& image);

// Writes a finished image to the file through a temporary file beside it; false
// leaves an existing file as it was.
bool WriteObjectFile(TMemoryStream& image, const AnsiString& fileName);
