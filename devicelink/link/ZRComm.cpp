/*
 * Closes the link object's handle and checks a reply frame by its marks, length and checksum.
 */
#include "ZRComm.h"
#include "FileApi.h"

ZRComm MyComm;

ZRComm::ZRComm() = default;

ZRComm::~ZRComm() {
    Close();
}

void ZRComm::Close() {
    if (State != 2 && Handle != nullptr && Handle != INVALID_HANDLE_VALUE)
        CloseHandle(Handle);
    Handle = nullptr;
    State = 2;
}

bool ZRComm::CheckFrame(const uint8_t* buffer, int length) const {
    if (buffer == nullptr || length < 4 || buffer[0] != 0x55)
        return false;
    // A reply of 7 bytes has length byte 3: the CRC covers bytes 1 to 4 and stands at 5, 0xAA at
    // 6.
    int n = buffer[1] == 0 ? 256 : buffer[1];
    if (n + 4 != length)
        return false;
    uint8_t crc = 0;
    for (int i = 1; i <= n + 1; ++i)
        crc = Crc8Step(buffer[i], crc);
    return buffer[n + 2] == crc && buffer[n + 3] == 0xAA;
}
