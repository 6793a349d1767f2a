// The simulated device answers the commands of both programs as the callers test them.
#include "Crc8.h"
#include "LinkFixture.h"

#include <QProcess>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the simulated device against the host's own link code and checks both sides of each
// exchange: the reply bytes and what the device stored, counted or logged. The fixture starts a
// device and opens the pipes to it; Transact then sends a request and leaves the reply in MyComm's
// buffer, where Reply reads it. Tests of faults and timing use SendFrame and ReadRaw instead, so
// that each frame on the line is seen singly and in order. The last two tests start the simulator
// as a separate program and talk to it over the same pipes.
class DeviceSimTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        device_ = &StartDevice();
        // The pipes lie in the device's folder, so the device has to be running before they are
        // opened.
        OpenPipes();
    }

    ScriptedDialogs dialogs_;
    // Borrowed: devices_ owns the device, so this pointer dangles once devices_ is cleared.
    devicesim::Device* device_ = nullptr;
};

// i * 13 alone repeats every 256 bytes; adding i >> 8 shifts each 256-byte page by one, so a page
// stored in the wrong place shows. With seed 1, byte 0 is 1 and byte 256 is 2.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
    return bytes;
}

} // namespace

TEST(DeviceSimFrameTest, FramesAreWhatTheLinkChecks) {
    // Start byte 0x55, payload length, the payload, CRC, end byte 0xAA: four bytes around the
    // payload, which is why a two-byte answer is awaited as 6 bytes and a three-byte one as 7.
    EXPECT_EQ(devicesim::MakeFrame({0x00, 0x07, 0x00}),
              (std::vector<uint8_t>{0x55, 0x03, 0x00, 0x07, 0x00, 0xE6, 0xAA}));
    ZRComm comm;
    // 226 is the payload length of the learned-code reply; 255 is the largest value the length
    // byte can hold and 256 is one beyond it, yet the frame must still pass the host's check.
    for (size_t n : {1u, 2u, 3u, 226u, 255u, 256u}) {
        std::vector<uint8_t> frame = devicesim::MakeFrame(Pattern(n, 5));
        EXPECT_EQ(frame.size(), n + 4);
        EXPECT_TRUE(comm.CheckFrame(frame.data(), static_cast<int>(frame.size()))) << n;
    }
}

TEST_F(DeviceSimTest, QueryAndHelloReplies) {
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x00, 0x00}));
    ASSERT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    // Only the start of the frame is compared; the last payload byte is left open.
    EXPECT_EQ(Reply(4), (std::vector<uint8_t>{0x55, 0x03, 0x00, 0x07}));
}

TEST_F(DeviceSimTest, DesignerBlocksLandAtTheir28BitAddresses) {
    const std::vector<uint8_t> a = Pattern(4096, 1);
    const std::vector<uint8_t> b = Pattern(4096, 2);
    ASSERT_TRUE(Transact(DesignerBlock(0, a), 6, LongTimeout));
    EXPECT_EQ(Reply(3), (std::vector<uint8_t>{0x55, 0x02, 0x08}));
    ASSERT_TRUE(Transact(DesignerBlock(0x0ABCD000, b), 6, LongTimeout));
    EXPECT_EQ(Reply(3), (std::vector<uint8_t>{0x55, 0x02, 0x08}));
    EXPECT_EQ(device_->Memory(0, 4096), a);
    EXPECT_EQ(device_->Memory(0x0ABCD000, 4096), b);
    // Memory no block has reached reads as 0xFF, so this also shows that the first block did not
    // run past its 4096 bytes.
    EXPECT_EQ(device_->Memory(4096, 16), std::vector<uint8_t>(16, 0xFF));

    // The upper four bits of a3 are not part of the address.
    std::vector<uint8_t> request = DesignerBlock(0x00001000, b);
    // Byte 2 of the request is a3, the top address byte. The address sent is now 0xF0001000, and
    // the block must land at 0x1000.
    request[2] = 0xF0;
    ASSERT_TRUE(Transact(request, 6, LongTimeout));
    EXPECT_EQ(device_->Memory(0x1000, 4096), b);

    ASSERT_TRUE(Transact(EndRequest, 6, LongTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_EQ(device_->EndCount(), 1);
}

TEST_F(DeviceSimTest, ScriptToolBlocksAndEnd) {
    ASSERT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    const std::vector<uint8_t> a = Pattern(128, 3);
    const std::vector<uint8_t> b = Pattern(128, 4);
    ASSERT_TRUE(Transact(ScriptBlock(0, a), 6, LongTimeout));
    EXPECT_EQ(Reply(3), (std::vector<uint8_t>{0x55, 0x02, 0x78}));
    // Three different address bytes, so that a swapped or dropped one puts the block elsewhere.
    ASSERT_TRUE(Transact(ScriptBlock(0x123480, b), 6, LongTimeout));
    EXPECT_EQ(device_->Memory(0, 128), a);
    EXPECT_EQ(device_->Memory(0x123480, 128), b);
    const std::vector<uint8_t> end = {0x01, 0x7A};
    ASSERT_TRUE(Transact(end, 6, LongTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x7A, 0x00}));
    EXPECT_EQ(device_->ScriptEndCount(), 1);
    // The two end commands, 0x7A here and 0x10 for the designer, are counted apart.
    EXPECT_EQ(device_->EndCount(), 0);
}

TEST_F(DeviceSimTest, IrLearning) {
    const std::vector<uint8_t> code = Pattern(224, 9);
    device_->SetIrCode(code);
    // Two polls answer "nothing yet" and the third reports the code; the flag is the last payload
    // byte, at index 4 of the frame.
    device_->SetPollsBeforeCode(2);
    const std::vector<uint8_t> learn = {0x01, 0x40}, poll = {0x01, 0x60}, read = {0x01, 0x50},
                               test = {0x01, 0x48};
    ASSERT_TRUE(Transact(learn, 6, LongTimeout));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Transact(poll, 7, LongTimeout));
        EXPECT_EQ(MyComm.ReplyBuffer[4], 0) << i;
    }
    ASSERT_TRUE(Transact(poll, 7, LongTimeout));
    EXPECT_NE(MyComm.ReplyBuffer[4], 0);
    // 230 bytes: 224 of code, two payload bytes before it and four of framing. The length byte is
    // therefore 226 (0xE2), and the code fills indexes 4 to 227.
    ASSERT_TRUE(Transact(read, 230, LongTimeout));
    EXPECT_EQ(MyComm.ReplyBuffer[1], 0xE2);
    EXPECT_EQ(std::vector<uint8_t>(MyComm.ReplyBuffer + 4, MyComm.ReplyBuffer + 228), code);
    ASSERT_TRUE(Transact(test, 6, LongTimeout));
    EXPECT_EQ(device_->TestCount(), 1);
    // Learning again starts over.
    ASSERT_TRUE(Transact(learn, 6, LongTimeout));
    ASSERT_TRUE(Transact(poll, 7, LongTimeout));
    EXPECT_EQ(MyComm.ReplyBuffer[4], 0);
}

TEST_F(DeviceSimTest, RequestsAreKeptAsTheHostGaveThem) {
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    ASSERT_TRUE(Transact(EndRequest, 6, LongTimeout));
    // Kept without framing and in order. Opening the pipes adds no entry, and a request sent twice
    // would show as an extra one.
    EXPECT_EQ(device_->Requests(), (std::vector<std::vector<uint8_t>>{QueryRequest, EndRequest}));
}

TEST_F(DeviceSimTest, DeviceSkipsBytesThatAreNoFrame) {
    // A frame with a bad CRC and some noise, written straight into the request pipe.
    int fd = ::open((device_->Folder() + "/PIPE00").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // Opening a pipe for writing with O_NONBLOCK fails at once when nobody reads it, so a valid
    // descriptor also shows that the device is listening.
    ASSERT_GE(fd, 0);
    const uint8_t junk[] = {0x13, 0x55, 0x01, 0x00, 0xC5, 0xAA, 0x00};
    ASSERT_EQ(::write(fd, junk, sizeof junk), static_cast<ssize_t>(sizeof junk));
    ::close(fd);
    ASSERT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    // The junk is neither answered nor logged; the hello right behind it is still recognised.
    EXPECT_EQ(device_->Requests(), std::vector<std::vector<uint8_t>>{HelloRequest});
}

// Raw exchanges, no retries: the replies as the device sends them.
std::vector<uint8_t> ReadRaw(int count) {
    std::vector<uint8_t> reply(static_cast<size_t>(count));
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // the caller's comparison runs in either case.
    EXPECT_TRUE(ReadReply(count, reply, 5000));
    return reply;
}

// A chosen frame refused once; a late reply passes a later one only when the device
// is pipelined; an unasked frame and a doubled reply come as told.
TEST_F(DeviceSimTest, RefusedFramesDelaysAndExtraFrames) {
    const std::vector<uint8_t> data = Pattern(4096, 9);
    // Frames are numbered from 0, so this is the first one sent; the same block sent again is
    // accepted.
    device_->RefuseFrame(0);
    ASSERT_TRUE(SendFrame(DesignerBlock(0x2000, data), 5000));
    EXPECT_EQ(ReadRaw(6), devicesim::MakeFrame({0x90, 0xFF}));
    EXPECT_FALSE(device_->Written(0x2000, 4096));
    ASSERT_TRUE(SendFrame(DesignerBlock(0x2000, data), 5000));
    EXPECT_EQ(ReadRaw(6), devicesim::MakeFrame({0x08, 0x00}));
    EXPECT_TRUE(device_->Written(0x2000, 4096));
    // The range 0x1FFF to 0x2000 takes in one byte before the block: a range counts as written
    // only when all of it is.
    EXPECT_FALSE(device_->Written(0x1FFF, 2));

    for (bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined);
        device_->SetPipelined(pipelined);
        device_->SetTimeScale(0.5);
        // With numbering from 0, the current count is the number of the next request.
        device_->DelayReply(device_->RequestCount(), 600); // the query's: 300 ms
        ASSERT_TRUE(SendFrame(QueryRequest, 5000));
        // Sent without reading the first reply, so that both requests are outstanding together. In
        // order, the end command's reply waits out the query's 300 ms; pipelined, it overtakes it.
        ASSERT_TRUE(SendFrame(EndRequest, 5000));
        const std::vector<uint8_t> query = devicesim::MakeFrame({0x00, 0x00});
        const std::vector<uint8_t> end = devicesim::MakeFrame({0x10, 0x00});
        EXPECT_EQ(ReadRaw(6), pipelined ? end : query);
        EXPECT_EQ(ReadRaw(6), pipelined ? query : end);
    }

    device_->QueueUnaskedReply({0x08, 0x00});
    device_->QueueFault(devicesim::Fault::Twice);
    ASSERT_TRUE(SendFrame(EndRequest, 5000));
    // The unasked frame goes out ahead of the reply, then the reply comes twice.
    EXPECT_EQ(ReadRaw(6), devicesim::MakeFrame({0x08, 0x00}));
    EXPECT_EQ(ReadRaw(6), devicesim::MakeFrame({0x10, 0x00}));
    EXPECT_EQ(ReadRaw(6), devicesim::MakeFrame({0x10, 0x00}));
}

// A chosen reply sent again after a gap (behind the next reply only when pipelined),
// an unasked frame before a chosen reply, and a command answered with another payload.
TEST_F(DeviceSimTest, RepeatedUnaskedAndReplacedReplies) {
    const std::vector<uint8_t> query = devicesim::MakeFrame({0x00, 0x00});
    const std::vector<uint8_t> end = devicesim::MakeFrame({0x10, 0x00});
    const std::vector<uint8_t> ack = devicesim::MakeFrame({0x08, 0x00});
    device_->SetTimeScale(0.5);
    for (bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined);
        device_->SetPipelined(pipelined);
        device_->RepeatReply(device_->RequestCount(), 400); // 200 ms after it
        ASSERT_TRUE(SendFrame(QueryRequest, 5000));
        ASSERT_TRUE(SendFrame(EndRequest, 5000));
        EXPECT_EQ(ReadRaw(6), query);
        EXPECT_EQ(ReadRaw(6), pipelined ? end : query);
        EXPECT_EQ(ReadRaw(6), pipelined ? query : end);

        // The query takes the number RequestCount(), so + 1 names the end command after it.
        device_->UnaskedBeforeReply(device_->RequestCount() + 1, {0x08, 0x00});
        ASSERT_TRUE(SendFrame(QueryRequest, 5000));
        ASSERT_TRUE(SendFrame(EndRequest, 5000));
        EXPECT_EQ(ReadRaw(6), query);
        EXPECT_EQ(ReadRaw(6), ack);
        EXPECT_EQ(ReadRaw(6), end);
    }
    device_->AnswerWith(0x10, {0x08, 0x00});
    ASSERT_TRUE(SendFrame(EndRequest, 5000));
    EXPECT_EQ(ReadRaw(6), ack);
    // Two end commands in each of the two passes and the one just sent. Replacing the answer does
    // not stop the command from being carried out.
    EXPECT_EQ(device_->EndCount(), 5);
    // An empty payload brings back the device's own answer.
    device_->AnswerWith(0x10, {});
    ASSERT_TRUE(SendFrame(EndRequest, 5000));
    EXPECT_EQ(ReadRaw(6), end);
}

TEST_F(DeviceSimTest, SecondDeviceOfTheSameNameDoesNotStart) {
    // The clash needs the same root and the name the fixture's device runs under.
    devicesim::Device twin("device0", root_);
    EXPECT_FALSE(twin.Start());
    EXPECT_FALSE(twin.Error().empty());
    // The running device is untouched.
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
}

TEST_F(DeviceSimTest, StoppedDeviceRemovesItsFolder) {
    // A copy taken beforehand, as clearing devices_ destroys the device that device_ points to.
    std::string folder = device_->Folder();
    ASSERT_TRUE(std::filesystem::exists(folder));
    CloseDevicePipes();
    devices_.clear();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A person starts the program; it says where its device is and answers there.
TEST_F(LinkTest, SimulatorProgram) {
    // Built on LinkTest, which starts no device itself, so OpenPipes finds the program's. If an
    // ASSERT leaves early, QProcess's destructor kills the program.
    QProcess program;
    program.start(DEVICESIM_PROGRAM, {"--root", QString::fromStdString(root_), "--name", "panel"});
    ASSERT_TRUE(program.waitForStarted(LongTimeout));
    std::string folder = win32::DeviceClassFolder(root_, DeviceInterfaceGuid) + "/panel";
    QString output;
    // Output may arrive in pieces, so reading goes on to the first line end, or until nothing more
    // comes. That line also tells that the device is there before the pipes are opened.
    while (!output.contains('\n') && program.waitForReadyRead(LongTimeout))
        output += QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_EQ(output.section('\n', 0, 0).toStdString(), "Device folder: " + folder);

    ScriptedDialogs dialogs;
    OpenPipes();
    EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    CloseDevicePipes();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(LongTimeout));
    // terminate() sends SIGTERM on Unix. A program that did not handle it would count as crashed,
    // and its folder would be left behind.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    output += QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_TRUE(output.contains("hello")) << output.toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The program takes the fault options: the hello's reply comes twice, a refused block
// is answered 55 02 90 FF; a wrong option gives the usage and exit code 2.
TEST_F(LinkTest, SimulatorProgramFaultOptions) {
    QProcess program;
    // The block address is hexadecimal: 1000 matches the bytes 00 00 10 00 in the head below.
    // Request 9 is never reached, as only two are sent, so the last option is only checked for
    // being accepted.
    program.start(DEVICESIM_PROGRAM,
                  {"--root", QString::fromStdString(root_), "--refuse-block", "1000",
                   "--delay-reply", "0:20", "--scale", "0.5", "--pipelined", "--repeat-reply",
                   "0:10", "--unasked-before", "9:7a"});
    ASSERT_TRUE(program.waitForStarted(LongTimeout));
    QString output;
    while (!output.contains('\n') && program.waitForReadyRead(LongTimeout))
        output += QString::fromLocal8Bit(program.readAllStandardOutput());
    ScriptedDialogs dialogs;
    OpenPipes();
    EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    // Transact took the first copy of the hello's reply; the second is still in the pipe and must
    // be read before the next exchange.
    EXPECT_EQ(ReadRaw(7), Reply(7));
    std::vector<uint8_t> block(7 + 4096, 0x5A);
    const uint8_t head[] = {0x00, 0x90, 0x00, 0x00, 0x10, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), block.begin());
    // Transact succeeds on a refusal too, since the frame itself is good; only the payload tells
    // the two apart.
    ASSERT_TRUE(Transact(block, 6, LongTimeout));
    EXPECT_EQ(Reply(6), devicesim::MakeFrame({0x90, 0xFF}));
    CloseDevicePipes();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(LongTimeout));
    EXPECT_EQ(program.exitCode(), 0);

    // A missing delay, a negative scale, an incomplete option, a missing gap, and a payload whose
    // three digits do not make whole bytes.
    for (const QStringList& wrong :
         {QStringList{"--delay-reply", "5"}, QStringList{"--scale", "-1"}, QStringList{"--delay"},
          QStringList{"--repeat-reply", "1"}, QStringList{"--unasked-before", "1:100"}}) {
        QProcess bad;
        bad.start(DEVICESIM_PROGRAM, QStringList{"--root", QString::fromStdString(root_)} + wrong);
        // The program has to end by itself here; one that accepted the option would go on running
        // until the wait times out.
        ASSERT_TRUE(bad.waitForFinished(LongTimeout));
        EXPECT_EQ(bad.exitCode(), 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(bad.readAllStandardOutput().startsWith("usage: m63-devicesim"));
    }
}
