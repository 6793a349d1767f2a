// The raw-format identifiers of the GDI+ codecs.
#include "GdiPlusFlat.h"

#include <cstring>

namespace {
// The identifiers below share all fields but the first, so that value alone must be unique. Being
// constexpr, it lets them be initialised before any dynamic initialiser runs.
constexpr GUID Format(uint32_t first) {
    return GUID{first, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}
} // namespace

const GUID ImageFormatUndefined = Format(0xB96B3CA9);
const GUID ImageFormatMemoryBMP = Format(0xB96B3CAA);
const GUID ImageFormatBMP = Format(0xB96B3CAB);
const GUID ImageFormatEMF = Format(0xB96B3CAC);
const GUID ImageFormatWMF = Format(0xB96B3CAD);
const GUID ImageFormatJPEG = Format(0xB96B3CAE);
const GUID ImageFormatPNG = Format(0xB96B3CAF);
const GUID ImageFormatGIF = Format(0xB96B3CB0);
const GUID ImageFormatTIFF = Format(0xB96B3CB1);
const GUID ImageFormatEXIF = Format(0xB96B3CB2);
// The first fields run on by one up to EXIF (0xB96B3CB2), but this one skips two values, so it
// can't be derived by counting.
const GUID ImageFormatIcon = Format(0xB96B3CB5);

bool IsEqualGUID(const GUID& a, const GUID& b) {
    // Data4 is an array, so its bytes need memcmp; unequal first fields end the comparison early.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
