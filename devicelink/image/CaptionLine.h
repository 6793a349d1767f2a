// Caption lines of the download image: one line of an object's caption rendered
// with its font as a small bitmap.
#pragma once

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class TStream;

// 0xFFFF, the width, 16 rows of at most 80 pixels (1 bit a pixel in the
// 65536-colour form, else 2), the even pad. A page of a device uses the device's font.
void WriteCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream);
// The same at most 40 pixels wide, always 2 bits a pixel, in the object's own font.
void WriteShortCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream);
