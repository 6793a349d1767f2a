// The link's reply check on a reply of the input's length; the first byte chooses
// whether the frame's CRC is set right, so that good frames are reached too. The same
// bytes, in pieces of the first byte's upper bits plus one, go through the scan for
// whole frames among bytes that came unasked.
#include "FuzzSupport.h"

#include "Crc8.h"
#include "DeviceFrame.h"
#include "ZRComm.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    const bool fixCrc = data[0] & 1;
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> reply(new uint8_t[length + 1]);
    std::memcpy(reply.get(), data + 1, length);
    if (fixCrc && length >= 4) {
        uint8_t crc = 0;
        for (size_t i = 1; i + 2 < length; ++i)
            crc = Crc8Step(reply[i], crc);
        reply[length - 2] = crc;
    }
    MyComm.CheckFrame(reply.get(), static_cast<int>(length));
    std::vector<uint8_t> loose;
    int hellos = 0;
    const size_t piece = (data[0] >> 1) + 1u;
    for (size_t at = 0; at < length; at += piece)
        TakeReplyFrames(loose, reply.get() + at, std::min(piece, length - at), hellos);
    return 0;
}
