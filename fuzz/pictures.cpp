// Picture files (bmp, png, jpg, gif, ico, tif, told by content) through the
// designer's picture class: decoding, colour reduction, the VCL copy and the stream
// form.
#include "FuzzSupport.h"

#include "Classes.h"
#include "KQBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::string path = fuzz::WriteScratchFile("picture", data, size);
    KQBitmap picture{AnsiString(path.c_str())};
    TMemoryStream saved;
    picture.SaveToStream(&saved);
    return 0;
}
