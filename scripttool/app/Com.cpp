/*
 * Opens the serial port, wraps requests into frames and exchanges them for replies of a known
 * length. Open configures the port and probes the device before it reports success;
 * ir_learn_request then runs on the shared MyComm, going through SendCommand and WriteRead and
 * checking the reply frame. portLost and openError are shared by the whole file and describe the
 * latest exchange and open, so read them before the next one.
 */
#include "Com.h"

#include "CommApi.h"
#include "FileApi.h"

#include <cstring>

const char* const PortNames[PortCount] = {"COM1", "COM2", "COM3", "COM4",
                                          "COM5", "COM6", "COM7", "COM8"};

namespace {
// Bounds the write and read loops of WriteRead, since a call may move few bytes or none.
constexpr int MaxTransfers = 50;
constexpr int ProbeZeros = 256;
constexpr int RetryZeros = 300;
constexpr int QueueSize = 1024;

bool portLost = false;
DWORD openError = ERROR_SUCCESS;

bool WriteZeros(int count) {
    // The array holds RetryZeros bytes, so count must not exceed 300.
    static const uint8_t zeros[RetryZeros] = {};
    return MyComm.WriteRead(zeros, count, 0, 0);
}
} // namespace

bool LearnerPortLost() {
    return portLost;
}

DWORD LearnerOpenError() {
    return openError;
}

bool ZRComm::Open(const char* portName, DWORD baudRate) {
    portLost = false;
    Handle = CreateFileA(portName != nullptr ? portName : "", GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_EXISTING, 0, nullptr);
    // GetLastError is read at once, before another call can change it. A port that opens but fails
    // SetupPort or Probe leaves ERROR_SUCCESS here, although Open returns false.
    openError = Handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (Handle != INVALID_HANDLE_VALUE && Handle != nullptr) {
        if (SetupPort(baudRate) && Probe()) {
            State = 0;
            return true;
        }
        CloseHandle(Handle);
    }
    Handle = nullptr;
    State = 2;
    return false;
}

bool ZRComm::SetupPort(DWORD baudRate) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starts from the driver's current settings, so fields not assigned below keep their values.
    if (!GetCommState(Handle, &dcb))
        return false;
    dcb.BaudRate = baudRate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    // With XON/XOFF off in both directions, every byte value can travel as data, as binary frames
    // need.
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fAbortOnError = 0;
    dcb.XonLim = QueueSize;
    dcb.XoffLim = QueueSize;
    dcb.XonChar = 0;
    dcb.XoffChar = 0;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0x55;
    if (!SetCommState(Handle, &dcb) || !SetupComm(Handle, QueueSize, QueueSize))
        return false;
    COMMTIMEOUTS timeouts{};
    // A read waits at most 10 ms per requested byte plus 10 ms: 70 ms for a 6-byte reply. Zero
    // write timeouts mean that writes have no time limit.
    timeouts.ReadIntervalTimeout = 2000;
    timeouts.ReadTotalTimeoutMultiplier = 10;
    timeouts.ReadTotalTimeoutConstant = 10;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    return SetCommTimeouts(Handle, &timeouts) != FALSE;
}

bool ZRComm::Probe() {
    // The result is ignored; the query below decides whether a device is there.
    WriteZeros(ProbeZeros);
    static const uint8_t query[] = {0x01, 0x00};
    bool answered = false;
    // Repeats only until 6 bytes arrive; the frame is checked once, after the loop.
    for (int i = 0; i < 3 && !answered; ++i)
        answered = SendCommand(query, 6, 1000);
    return answered && CheckFrame(ReplyBuffer, 6);
}

bool ZRComm::SendCommand(std::span<const uint8_t> request, int replyLength, DWORD timeout) {
    if (request.empty())
        return false;
    // The first byte is the payload length, with 0 standing for 256. The query 01 00 gives count 2
    // and a frame of 5 bytes; the longest has 257 + 3 = 260, exactly the array size.
    const size_t count = (request[0] == 0 ? 256 : request[0]) + size_t(1);
    if (request.size() < count)
        return false;
    uint8_t frame[256 + 4];
    frame[0] = 0x55;
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        // The CRC covers the length byte and the payload, but not the leading 0x55.
        crc = Crc8Step(request[i], crc);
        frame[1 + i] = request[i];
    }
    frame[1 + count] = crc;
    frame[2 + count] = 0xAA;
    return WriteRead(frame, static_cast<int>(count + 3), replyLength, timeout);
}

bool ZRComm::WriteRead(const uint8_t* bytes, int count, int replyLength, DWORD) {
    portLost = false;
    // Overwrites the previous reply so that its bytes cannot pass for new ones.
    std::memset(ReplyBuffer, 0x0F, sizeof ReplyBuffer);
    if (count < 0 || (count > 0 && bytes == nullptr) || replyLength < 0 ||
        replyLength > ReplyBufferSize)
        return false;
    // Drops input received earlier, so a late reply is not taken for the answer to this request.
    PurgeComm(Handle, PURGE_RXCLEAR);
    int written = 0;
    for (int i = 0; i < MaxTransfers && written < count; ++i) {
        DWORD moved = 0;
        // A failed write or read is the device's error, not a late reply.
        if (!WriteFile(Handle, bytes + written, DWORD(count - written), &moved, nullptr)) {
            portLost = true;
            return false;
        }
        written += static_cast<int>(moved);
    }
    if (written < count)
        return false;
    int read = 0;
    for (int i = 0; i < MaxTransfers && read < replyLength; ++i) {
        DWORD moved = 0;
        // Asks only for what is still missing. A timeout succeeds with few or no bytes and uses up
        // one pass, so the wait depends on the port timeouts and MaxTransfers.
        if (!ReadFile(Handle, ReplyBuffer + read, DWORD(replyLength - read), &moved, nullptr)) {
            portLost = true;
            return false;
        }
        read += static_cast<int>(moved);
    }
    return read == replyLength;
}

bool ir_learn_request(std::span<const uint8_t> request, int replyLength, DWORD timeout) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (MyComm.SendCommand(request, replyLength, timeout) &&
            MyComm.CheckFrame(MyComm.ReplyBuffer, replyLength))
            return true;
        // Tells a dead port from a missing or bad reply; only the latter is worth another try.
        if (portLost)
            return false;
        // Zeros go out after the first two failures only. If sending them fails without the port
        // being lost, the next try still runs.
        if (attempt < 2 && !WriteZeros(RetryZeros) && portLost)
            return false;
    }
    return false;
}
