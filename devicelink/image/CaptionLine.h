// Caption lines and digit glyph sets of the download image: texts rendered with an
// object's font as small bitmaps.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <functional>

class AllProjectObjectBaseClassV0100;
class TStream;

// 0xFFFF, the width, 16 rows of at most 80 pixels (1 bit a pixel in the
// 65536-colour form, else 2), the even pad. A page of a device uses the device's font.
void WriteCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream);
// The same at most 40 pixels wide, always 2 bits a pixel, in the object's own font.
void WriteShortCaptionLine(AllProjectObjectBaseClassV0100* object, TStream* stream);

// The text without its last characters (whole GBK characters) until `width` of it
// is at most `limit`.
AnsiString ShortenCaption(const AnsiString& text, int limit,
                          const std::function<int(const AnsiString&)>& width);

// Pixel bytes of one glyph gw wide and gh high: 2 bits a pixel in the monochrome
// form, else 1.
int GlyphBytes(int gw, int gh, bool monochrome);

// The 14 glyphs "0123456789-+.?" (numeric) or "0123456789:MAP" drawn with the
// object's font, after their head; `extra` is the byte of offset 12 when not numeric.
// The caller has measured the object, so the work bitmap carries its font.
void WriteDigitGlyphSet(AllProjectObjectBaseClassV0100* object, TStream* stream, uint8_t extra,
                        bool numeric);

// Forgets the glyph sets written before, so that the next set is drawn whole.
void ForgetGlyphSets();

// The icon bodies of the 4096-colour form are empty.
void WriteIconBody4096(AllProjectObjectBaseClassV0100* object, TStream* stream);
void WritePressedIconBody4096(AllProjectObjectBaseClassV0100* object, TStream* stream);
