// CRC-8, the request frame on the wire, ReadReply and the reply check.
#include "Crc8.h"
#include "LinkFixture.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Takes the characters up to the terminating zero and leaves the zero out, so "123456789" gives
// nine bytes.
std::vector<uint8_t> Bytes(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// The device's end of a pipe, without a simulator behind it.
class RawPipe {
public:
    // O_RDWR keeps a writer on the pipe as long as this object lives, so an empty pipe reads as
    // "nothing yet" and not as end of file. O_NONBLOCK makes such a read return at once instead of
    // hanging the test.
    explicit RawPipe(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~RawPipe() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Drains what is in the pipe at this moment and waits for nothing more: the loop ends on the
    // first read that gives no bytes. Tests therefore call it after SendFrame has returned.
    std::vector<uint8_t> ReadAll() {
        std::vector<uint8_t> all;
        uint8_t chunk[8192];
        ssize_t n;
        while ((n = ::read(fd_, chunk, sizeof chunk)) > 0)
            all.insert(all.end(), chunk, chunk + n);
        return all;
    }
    // A partial write counts as a failure. The fatal assertion leaves only this function, so the
    // calling test still runs on.
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

private:
    int fd_;
};

class FrameTest : public LinkTest {
protected:
    // The base SetUp comes first because it creates root_, in which the device folder is made. The
    // folder in turn has to exist before OpenPipes looks for a device.
    void SetUp() override {
        LinkTest::SetUp();
        std::string error;
        folder_ = devicesim::CreateDeviceFolder(root_, "device0", &error);
        ASSERT_FALSE(folder_.empty()) << error;
        OpenPipes();
        requests_ = std::make_unique<RawPipe>(folder_ + "/PIPE00");
        replies_ = std::make_unique<RawPipe>(folder_ + "/PIPE01");
        ASSERT_TRUE(requests_->ok() && replies_->ok());
    }
    // Both ends of the pipes are closed before their folder goes, and the base TearDown comes last
    // because it deletes root_ itself.
    void TearDown() override {
        requests_.reset();
        replies_.reset();
        CloseDevicePipes();
        devicesim::RemoveDeviceFolder(folder_);
        LinkTest::TearDown();
    }

    std::string folder_;
    // The test reads here what the link sends; through replies_ it writes what the link is to
    // receive.
    std::unique_ptr<RawPipe> requests_;
    std::unique_ptr<RawPipe> replies_;
};

} // namespace

TEST(Crc8Test, KnownValues) {
    struct Case {
        std::vector<uint8_t> data;
        uint8_t crc;
    };
    // "123456789" is the customary CRC check string, and 0xA1 is its value for CRC-8/MAXIM. The
    // results 0xC4, 0x4F and 0x59 turn up again as the CRC bytes in WireBytesOfTheShortRequests,
    // where the length byte is part of the data.
    const Case cases[] = {
        {Bytes("123456789"), 0xA1},
        {{}, 0x00},
        {{0x01, 0x00}, 0xC4},
        {{0x02, 0x00, 0x00}, 0x4F},
        {{0x01, 0x10}, 0x59},
        {{0x00}, 0x00},
        {{0x01}, 0x5E},
        {{0xFF}, 0x35},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc8(c.data.data(), c.data.size()), c.crc) << ::testing::PrintToString(c.data);
}

TEST(Crc8Test, EmptyBufferIsZeroWhateverThePointer) {
    EXPECT_EQ(Crc8(nullptr, 0), 0);
}

TEST(Crc8Test, StepAndMemberAgreeWithTheBitwiseCrc) {
    ZRComm comm;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    // With four seeds this makes 1024 pairs, each checked against the simulator's own CRC.
    for (int b = 0; b < 256; ++b) {
        for (int crc : {0x00, 0x5E, 0xA1, 0xFF}) {
            uint8_t seed = static_cast<uint8_t>(crc);
            uint8_t byte = static_cast<uint8_t>(b);
            // The bitwise CRC of one byte from a seed s equals the CRC of (byte ^ s) from 0.
            uint8_t mixed = static_cast<uint8_t>(byte ^ seed);
            // For example, byte 0x01 with seed 0x5E becomes 0x5F, and the CRC of that single byte
            // from 0 is what both step functions must return.
            uint8_t expected = devicesim::Crc8(&mixed, 1);
            ASSERT_EQ(Crc8Step(byte, seed), expected);
            ASSERT_EQ(comm.Crc8Step(byte, seed), expected);
        }
    }
}

TEST_F(FrameTest, WireBytesOfTheShortRequests) {
    struct Case {
        std::vector<uint8_t> request;
        std::vector<uint8_t> wire;
    };
    // On the wire a request gains three bytes: 0x55 in front, then the CRC over the length byte
    // and payload, then 0xAA. {0x01, 0x10} thus becomes 55 01 10 59 AA.
    const Case cases[] = {
        {QueryRequest, {0x55, 0x01, 0x00, 0xC4, 0xAA}},
        {HelloRequest, {0x55, 0x02, 0x00, 0x00, 0x4F, 0xAA}},
        {EndRequest, {0x55, 0x01, 0x10, 0x59, 0xAA}},
        {{0x01, 0x7A}, {0x55, 0x01, 0x7A, 0x42, 0xAA}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SendFrame(c.request, LongTimeout));
        // Reading empties the pipe, so the next case compares its own frame alone.
        EXPECT_EQ(requests_->ReadAll(), c.wire);
    }
}

TEST_F(FrameTest, OnlyTheBytesLSaysAreSent) {
    // Bytes past the payload of the request buffer stay behind.
    const std::vector<uint8_t> request = {0x01, 0x10, 0xEE, 0xEE};
    ASSERT_TRUE(SendFrame(request, LongTimeout));
    // L is 1, so two bytes count, the length byte and 0x10. The CRC is 0x59 as for EndRequest,
    // which shows that the 0xEE bytes are left out of it too.
    EXPECT_EQ(requests_->ReadAll(), (std::vector<uint8_t>{0x55, 0x01, 0x10, 0x59, 0xAA}));
}

TEST_F(FrameTest, LengthZeroRequestCarries4102Bytes) {
    // One length byte, six header bytes and 4096 data bytes. In a request L = 0 stands for these
    // 4102 payload bytes, while in a reply it stands for 256.
    std::vector<uint8_t> request(4103);
    request[0] = 0x00;
    request[1] = 0x90;
    // The values wrap at 256 and neighbours differ by 7, so a dropped or shifted byte would show
    // in the comparison below.
    for (size_t i = 7; i < request.size(); ++i)
        request[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(SendFrame(request, LongTimeout));
    std::vector<uint8_t> wire = requests_->ReadAll();
    ASSERT_EQ(wire.size(), 4106u);
    EXPECT_EQ(wire[0], 0x55);
    EXPECT_TRUE(std::equal(request.begin(), request.end(), wire.begin() + 1));
    EXPECT_EQ(wire[4104], Crc8(request.data(), request.size()));
    EXPECT_EQ(wire[4105], 0xAA);
}

TEST_F(FrameTest, ScriptBlockRequestIs138BytesOnTheWire) {
    std::vector<uint8_t> request = {0x86, 0x78, 0x00, 0x12, 0x34, 0x80, 0x80};
    // L is 0x86, or 134, so the request is 135 bytes with its length byte: seven given above and
    // 128 data bytes. The three framing bytes make 138, with the CRC at index 136.
    request.resize(135, 0x3C);
    ASSERT_TRUE(SendFrame(request, LongTimeout));
    std::vector<uint8_t> wire = requests_->ReadAll();
    ASSERT_EQ(wire.size(), 138u);
    EXPECT_EQ(wire[136], Crc8(request.data(), request.size()));
    EXPECT_EQ(wire[137], 0xAA);
}

TEST_F(FrameTest, RequestShorterThanItsLengthByteIsNotSent) {
    // L asks for five payload bytes and only two follow. The next request has L = 0 and would need
    // 4103 bytes but has 100, and the last has no length byte at all.
    const std::vector<uint8_t> shortRequest = {0x05, 0x90, 0x00};
    EXPECT_FALSE(SendFrame(shortRequest, LongTimeout));
    std::vector<uint8_t> lengthZero(100, 0);
    EXPECT_FALSE(SendFrame(lengthZero, LongTimeout));
    EXPECT_FALSE(SendFrame({}, LongTimeout));
    // One read after all three calls shows that no part of a refused frame was written either.
    EXPECT_TRUE(requests_->ReadAll().empty());
}

TEST_F(FrameTest, NothingIsSentWhileAPipeIsClosed) {
    // Only the reply side is made invalid, yet the request must not go out. The handle is put back
    // before the test ends so that TearDown can close it, and the check between is an EXPECT so
    // that the restore is always reached.
    HANDLE read = ReadPipe;
    ReadPipe = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(SendFrame(QueryRequest, LongTimeout));
    ReadPipe = read;
    EXPECT_TRUE(requests_->ReadAll().empty());
}

TEST_F(FrameTest, ReadReplyTakesExactlyTheCount) {
    replies_->Write({0x55, 0x02, 0x08, 0x00, 0x11, 0xAA, 0x77, 0x88});
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(ReadReply(6, buffer, LongTimeout));
    // Seven bytes are compared though six were asked for: the seventh still holds 0xEE, so
    // ReadReply wrote nothing past its count.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7),
              (std::vector<uint8_t>{0x55, 0x02, 0x08, 0x00, 0x11, 0xAA, 0xEE}));
    // The rest stays in the pipe for the next read.
    ASSERT_TRUE(ReadReply(2, buffer, LongTimeout));
    EXPECT_EQ(buffer[0], 0x77);
    EXPECT_EQ(buffer[1], 0x88);
}

TEST_F(FrameTest, ShortReplyLeavesZerosNotStaleBytes) {
    uint8_t buffer[7];
    // The fill is the end mark, so a stale byte left at index 6 would look like the end of a
    // complete seven-byte frame.
    std::memset(buffer, 0xAA, sizeof buffer);
    replies_->Write({0x55, 0x03, 0x00});
    EXPECT_FALSE(ReadReply(7, buffer, ShortTimeout));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7),
              (std::vector<uint8_t>{0x55, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(FrameTest, SilentPipeEndsTheReadAtTheTimeOut) {
    // Left uninitialised on purpose of the check below: the zeros expected there have to come from
    // ReadReply.
    uint8_t buffer[6];
    EXPECT_FALSE(ReadReply(6, buffer, ShortTimeout));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), std::vector<uint8_t>(6, 0));
}

TEST_F(FrameTest, ReadReplyRefusesACountLargerThanTheBuffer) {
    // Eight bytes are waiting, so the refusal cannot come from a lack of data. A refused count
    // leaves the buffer as it was, unlike a read that times out, which leaves zeros.
    replies_->Write({1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(ReadReply(8, buffer, LongTimeout));
    EXPECT_FALSE(ReadReply(-1, buffer, LongTimeout));
    EXPECT_EQ(buffer[0], 9);
}

namespace {

std::vector<uint8_t> Frame(std::vector<uint8_t> payload) {
    return devicesim::MakeFrame(payload);
}

// Works on a copy and leaves the CRC as it was, so one good frame can serve for several spoiled
// cases.
std::vector<uint8_t> Spoil(std::vector<uint8_t> frame, size_t index, uint8_t value) {
    frame[index] = value;
    return frame;
}

// 256 does not fit in the length byte, which becomes 0. The whole frame is 260 bytes: start,
// length, 256 payload bytes, CRC and end.
std::vector<uint8_t> LongFrame() {
    std::vector<uint8_t> payload(256);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(255 - i);
    return Frame(payload);
}

std::vector<uint8_t> WithZeros(std::vector<uint8_t> frame, size_t zeros) {
    frame.resize(frame.size() + zeros, 0);
    return frame;
}

} // namespace

TEST(CheckFrameTest, Table) {
    const std::vector<uint8_t> query = Frame({0x00, 0x00});
    const std::vector<uint8_t> hello = Frame({0x00, 0x07, 0x00});
    // The CRC is taken from the frame itself, so this pins down the other five bytes only.
    ASSERT_EQ(query, (std::vector<uint8_t>{0x55, 0x02, 0x00, 0x00, query[4], 0xAA}));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int length;
        bool good;
    };
    // A frame is good only if the length asked for is exactly its payload plus four: 2 + 4 = 6 for
    // the query, 256 + 4 = 260 for L = 0. Good bytes at the front of a longer read do not pass.
    const Case cases[] = {
        {"good 6", query, 6, true},
        {"good 7", hello, 7, true},
        {"bad start", Spoil(query, 0, 0x54), 6, false},
        {"bad CRC", Spoil(query, 4, static_cast<uint8_t>(query[4] ^ 1)), 6, false},
        {"bad end", Spoil(query, 5, 0xAB), 6, false},
        {"L = 0 is 256 payload bytes", LongFrame(), 260, true},
        {"L = 0 read as 6 bytes", LongFrame(), 6, false},
        {"longer frame than asked", hello, 6, false},
        {"shorter frame than asked", WithZeros(query, 1), 7, false},
        {"good frame inside a longer read", WithZeros(query, 10), 16, false},
        {"below the smallest frame", {0x55, 0x00, 0x00}, 3, false},
        {"empty payload frame", Frame({}), 4, false}, // L = 0 means 256, not 0
    };
    ZRComm comm;
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer = c.bytes;
        // Guards the table itself: CheckFrame may look at as many bytes as the length says, so the
        // buffer must hold them.
        ASSERT_GE(buffer.size(), static_cast<size_t>(c.length)) << c.name;
        EXPECT_EQ(comm.CheckFrame(buffer.data(), c.length), c.good) << c.name;
    }
}

TEST(CheckFrameTest, NeverReadsPastTheLength) {
    // A frame claiming 256 payload bytes in a 6-byte buffer: ASan catches any read past it.
    std::vector<uint8_t> bytes = {0x55, 0x00, 0x01, 0x02, 0x03, 0x04};
    ZRComm comm;
    EXPECT_FALSE(comm.CheckFrame(bytes.data(), static_cast<int>(bytes.size())));
}

// Whole frames among bytes that came unasked, fed in pieces: junk before a frame and
// spoiled frames are skipped, what may still begin a frame is kept for the next piece.
TEST(ReplyFramesTest, WholeFramesAmongLooseBytes) {
    using Bytes = std::vector<uint8_t>;
    const Bytes ack = devicesim::MakeFrame({0x08, 0x00});
    const Bytes hello = devicesim::MakeFrame({0x00, 0x07, 0x00});
    Bytes spoiled = ack;
    // Index 4 is the CRC of this six-byte frame; start, length and end mark stay right.
    spoiled[4] ^= 0x01;
    Bytes longest(256, 0x33);
    longest[0] = 0x50;
    const Bytes code = devicesim::MakeFrame(longest); // L = 0: 260 bytes
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        // Counts every whole frame, the hello replies included; hellos counts those again on their
        // own.
        int frames;
        int hellos;
        // What stays in loose after the last piece. A lone 0x13 stays although it is no start
        // mark.
        Bytes left;
    } cases[] = {
        {"one reply", ack, 1, 0, {}},
        {"junk, a reply, the hello's reply", join({{0x00, 0xAA, 0x13}, ack, hello}), 2, 1, {}},
        {"the hello's reply twice", join({hello, hello}), 2, 2, {}},
        {"a spoiled reply, then a good one", join({spoiled, ack}), 1, 0, {}},
        {"a reply of 260 bytes", code, 1, 0, {}},
        {"a reply and the start of the next",
         join({ack, {0x55, 0x03, 0x00}}),
         1,
         0,
         {0x55, 0x03, 0x00}},
        {"a single stray byte", {0x13}, 0, 0, {0x13}},
        {"a stray start mark, then the hello's reply", join({{0x55}, hello}), 1, 1, {}},
        {"a frame's start cut short, then a reply", join({{0x55, 0x02, 0x08}, ack}), 1, 0, {}},
    };
    // In the stray start mark case the first 0x55 is followed by another, read as L = 85 and so a
    // claim of 89 bytes. The hello's reply behind it must be found without waiting for them.
    for (const Case& c : cases) {
        // Pieces of five split even a six-byte reply, into five bytes and one.
        for (size_t piece : {size_t(1), size_t(5), c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            Bytes loose;
            int hellos = 0;
            int frames = 0;
            // loose carries the unfinished bytes from call to call and hellos adds up across the
            // calls, while the frame count is returned for each call and summed here.
            for (size_t at = 0; at < c.bytes.size(); at += piece)
                frames += TakeReplyFrames(loose, c.bytes.data() + at,
                                          std::min(piece, c.bytes.size() - at), hellos);
            EXPECT_EQ(frames, c.frames);
            EXPECT_EQ(hellos, c.hellos);
            EXPECT_EQ(loose, c.left);
        }
    }
}
