// The KQBitmap stream form ("KQPN"/"KQBM", width, height, B G R A pixels): a picture
// read from a stream is written back and read again.
#include "FuzzSupport.h"

#include "Classes.h"
#include "KQBitmap.h"
#include "SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    TMemoryStream stream;
    stream.Write(data, static_cast<int>(size));
    stream.SetPosition(0);
    KQBitmap picture;
    try {
        picture.LoadFromStream(&stream);
    } catch (const EReadError&) {
        return 0;
    }
    TMemoryStream saved;
    picture.SaveToStream(&saved);
    saved.SetPosition(0);
    KQBitmap again;
    again.LoadFromStream(&saved);
    return 0;
}
