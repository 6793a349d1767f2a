// The serial stand-ins over a pseudo-terminal and the script tool's serial link
// against the simulated learner: open and probe, framing, retries and faults.
#include "Com.h"

#include "CommApi.h"
#include "FileApi.h"
#include "ScriptedDialogs.h"
#include "SerialLearner.h"
#include "SerialPort.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {
using Bytes = std::vector<uint8_t>;
using seriallearner::Fault;
using seriallearner::Learner;
using seriallearner::MakeFrame;

// Zero runs and requests as a compact list: "Z256", "R 01 00".
std::vector<std::string> Describe(const std::vector<seriallearner::Event>& events) {
    // Each event becomes one string: a zero run gives Z and its length, a request gives R and its
    // bytes in hex. An event whose Zeros is not 0 never shows its Request.
    std::vector<std::string> out;
    for (const seriallearner::Event& e : events) {
        if (e.Zeros != 0) {
            out.push_back("Z" + std::to_string(e.Zeros));
            continue;
        }
        std::string text = "R";
        // Room for a space, two hex digits and the closing NUL. One byte never needs more than two
        // digits, so snprintf cuts nothing off.
        char hex[4];
        for (uint8_t b : e.Request) {
            std::snprintf(hex, sizeof hex, " %02X", b);
            text += hex;
        }
        out.push_back(text);
    }
    return out;
}

// A /dev and a /sys of a machine's own, in a private folder.
class FakeMachine {
public:
    // mkdtemp writes the chosen name over the X's in tmpl, so root_ can be taken from tmpl only
    // after the call has succeeded.
    FakeMachine() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "m63-machine-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr)
            root_ = tmpl;
        // Creates dev and dev/serial on the way, so Node can write straight into Dev(). The
        // folders under Sys() come into being only when UartType needs them.
        std::filesystem::create_directories(Dev() + "/serial/by-id");
        win32::SetSerialPortRoots(Dev(), Sys());
    }
    ~FakeMachine() {
        // The roots outlive this object, so they go back to the real ones before the folder is
        // removed; otherwise later lookups would search a deleted tree. The error_code form of
        // remove_all reports a failed removal without throwing out of the destructor.
        win32::SetSerialPortRoots("/dev", "/sys");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string Dev() const { return root_ + "/dev"; }
    std::string Sys() const { return root_ + "/sys"; }
    // A plain file holding one NUL byte takes the place of a device node. That is enough for the
    // name lookups, which never open it here.
    void Node(const std::string& name) const { std::ofstream(Dev() + "/" + name).put('\0'); }
    // The target is stored as given and resolves from the by-id folder, so "../../ttyUSB1" leads
    // back to ttyUSB1 directly under Dev().
    void Link(const std::string& name, const std::string& target) const {
        std::filesystem::create_symlink(target, Dev() + "/serial/by-id/" + name);
    }
    // Writes the file class/tty/NAME/type below Sys(). In these tests "0" keeps an on-board port
    // out of the list, and so does a port without this file.
    void UartType(const std::string& name, const char* type) const {
        std::filesystem::create_directories(Sys() + "/class/tty/" + name);
        std::ofstream(Sys() + "/class/tty/" + name + "/type") << type << "\n";
    }

private:
    std::string root_;
};

// Two on-board ports exist and only COM2 has a setting. COM1 and COM3 are unset first, so that
// values from the surrounding environment cannot decide the result.
TEST(SerialPortNames, ComNamesMapToTheirSettings) {
    FakeMachine machine;
    machine.Node("ttyS0");
    machine.Node("ttyS1");
    machine.UartType("ttyS0", "4");
    machine.UartType("ttyS1", "4");
    setenv("M63_COM2", "/dev/pts/77", 1);
    unsetenv("M63_COM1");
    unsetenv("M63_COM3");
    // Without a setting, COMn is the machine's n-th port ("" when it has fewer).
    struct Case {
        const char* name;
        // nullopt means the name is no COM name at all, as with COM0, COM9 or COM1x. An empty
        // string means a valid name for which there is no port.
        std::optional<std::string> path;
    } cases[] = {
        {"COM2", "/dev/pts/77"},
        {"com2", "/dev/pts/77"},
        {"COM1", machine.Dev() + "/ttyS0"},
        {"COM3", ""},
        {"COM8", ""},
        {"COM1x", std::nullopt},
        {"COM9", std::nullopt},
        {"COM0", std::nullopt},
        {"COM", std::nullopt},
        {"/dev/ttyS0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::SerialPortPath(c.name), c.path) << c.name;
    unsetenv("M63_COM2");
    // With its setting gone, COM2 falls back to the second port of the machine. The "?" keeps a
    // nullopt result apart from an empty path in the failure text.
    EXPECT_EQ(win32::SerialPortPath("COM2").value_or("?"), machine.Dev() + "/ttyS1");
}

// USB adapters first (the by-id links by name, then the devices they do not name by
// number), then the on-board ports that have a UART.
TEST(SerialPortNames, TheMachinesPortsComeInAStableOrder) {
    // The nodes include ones that must not be listed: ttyUSBx has no number, tty0 is no serial
    // port, and ttyS2 gets no type file. ttyUSB10 and ttyUSB2 show whether the order is by number
    // or by text.
    FakeMachine machine;
    for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyACM1",
                             "ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyUSBx", "tty0"})
        machine.Node(node);
    // The two links sort by their own names, so the Arduino comes first although its target is an
    // ACM device. Both targets then drop out of the plain device list, so no port appears twice.
    machine.Link("usb-Prolific_USB-Serial-if00-port0", "../../ttyUSB1");
    machine.Link("usb-Arduino_Uno_123-if00", "../../ttyACM1");
    machine.UartType("ttyS0", "0"); // no UART behind it
    machine.UartType("ttyS1", "4");
    machine.UartType("ttyS10", "4");
    const std::string d = machine.Dev();
    // Eight entries, one for each name from COM1 to COM8. This is why COM8 is checked against
    // expected[7] below.
    const std::vector<std::string> expected = {
        d + "/serial/by-id/usb-Arduino_Uno_123-if00",
        d + "/serial/by-id/usb-Prolific_USB-Serial-if00-port0",
        d + "/ttyUSB0",
        d + "/ttyUSB2",
        d + "/ttyUSB10",
        d + "/ttyACM0",
        d + "/ttyS1",
        d + "/ttyS10"};
    EXPECT_EQ(win32::MachineSerialPorts(), expected);
    unsetenv("M63_COM1");
    unsetenv("M63_COM8");
    EXPECT_EQ(win32::SerialPortPath("COM1").value_or(""), expected[0]);
    EXPECT_EQ(win32::SerialPortPath("COM8").value_or(""), expected[7]);
    // The setting still wins.
    setenv("M63_COM1", "/dev/pts/9", 1);
    EXPECT_EQ(win32::SerialPortPath("COM1").value_or(""), "/dev/pts/9");
    unsetenv("M63_COM1");
}

// A pseudo-terminal opened through CreateFileA, with its master side in the test.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The slave can be opened only after grantpt and unlockpt have run on the master. O_NOCTTY
        // keeps the terminal from becoming the controlling terminal of the test process.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        // ptsname returns a buffer that a later call may overwrite, so the name is copied into
        // path, which tests use again to reopen the port.
        path = ::ptsname(master);
        port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
        DCB dcb{};
        // The current state is read first and then changed, so that fields not named here go back
        // to the port as it reported them.
        ASSERT_TRUE(GetCommState(port, &dcb));
        dcb.BaudRate = CBR_115200;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        ASSERT_TRUE(SetCommState(port, &dcb));
    }
    // This runs even when SetUp stopped at a failed assertion, or after a test has closed the
    // master itself, hence the check on each handle.
    void TearDown() override {
        if (port != INVALID_HANDLE_VALUE)
            CloseHandle(port);
        if (master >= 0)
            ::close(master);
    }
    // Bytes written to the master arrive at the port as received data. A failed assertion leaves
    // only this helper, not the test that called it.
    void Send(const Bytes& b) { ASSERT_EQ(::write(master, b.data(), b.size()), ssize_t(b.size())); }
    // Sets the read time-outs in milliseconds and leaves both write values at 0. The total for a
    // read is multiplier times requested bytes plus constant.
    void Timeouts(DWORD interval, DWORD multiplier, DWORD constant) {
        COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(port, &t));
    }
    // A read that runs into its time-out still succeeds, only with a smaller count, so the result
    // is cut to what really came. An empty result means a time-out, not an error.
    Bytes Read(DWORD count) {
        Bytes b(count);
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(port, b.data(), count, &got, nullptr));
        b.resize(got);
        return b;
    }

    // Becomes -1 once closed, so that TearDown does not close the same descriptor twice.
    int master = -1;
    std::string path;
    HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(SerialPortTest, StateKeepsWhatWasSetAndRefusesWhatThePortCannotTake) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_DISABLE);
    // Neither field is one the fixture has set, so reading both back shows that the block is kept
    // beyond the speed and framing values.
    dcb.EvtChar = 0x55;
    dcb.XonLim = 1024;
    ASSERT_TRUE(SetCommState(port, &dcb));
    DCB again{};
    ASSERT_TRUE(GetCommState(port, &again));
    EXPECT_EQ(again.EvtChar, 0x55);
    EXPECT_EQ(again.XonLim, 1024);

    // Each case spoils one field of a block that was just accepted, so a refusal can come only
    // from that field. Lambdas without captures convert to the plain function pointer.
    struct Case {
        const char* what;
        void (*change)(DCB&);
    } bad[] = {
        {"baud 12345", [](DCB& d) { d.BaudRate = 12345; }},
        {"byte size 9", [](DCB& d) { d.ByteSize = 9; }},
        {"byte size 4", [](DCB& d) { d.ByteSize = 4; }},
        {"parity 5", [](DCB& d) { d.Parity = 5; }},
        {"stop bits 3", [](DCB& d) { d.StopBits = 3; }},
    };
    for (const Case& c : bad) {
        // A fresh copy for each case, or the bad value of one would still be there in the next.
        DCB d = again;
        c.change(d);
        EXPECT_FALSE(SetCommState(port, &d)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    }
    EXPECT_TRUE(SetupComm(port, 1024, 1024));
    // 0x10 lies outside the four purge flags, which take up the bits 1 to 8.
    EXPECT_FALSE(PurgeComm(port, 0x10));
}

// The fixture already holds the port, so opening it again must report it as busy. /dev/null does
// exist, but is refused because it is no terminal.
TEST_F(SerialPortTest, OpensOnlyTerminalsAndOnlyOnce) {
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    // Held by another opening: in use.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    EXPECT_EQ(CreateFileA("/dev/null", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    setenv("M63_COM4", "/nonexistent/tty", 1);
    EXPECT_EQ(
        CreateFileA("COM4", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    setenv("M63_COM4", path.c_str(), 1);
    // Closed, the port opens again, also under its COM name.
    CloseHandle(port);
    // The new handle goes into port, so TearDown closes it in place of the one closed just above.
    port = CreateFileA("COM4", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    unsetenv("M63_COM4");
}

// Each block sets one combination of interval, multiplier and constant and shows what ends the
// read. Bytes are sent before the read wherever a missing first byte would keep it waiting.
TEST_F(SerialPortTest, ReadTimeoutRules) {
    // Only what is there.
    Timeouts(MAXDWORD, 0, 0);
    EXPECT_TRUE(Read(8).empty());
    Send({1, 2, 3});
    // Read(8) may now take 10 * 8 + 100 = 180 ms and returns three bytes. The Read(4) after it
    // finds nothing and gives up after 140 ms.
    Timeouts(0, 10, 100);
    // The total ends the read with what came.
    EXPECT_EQ(Read(8), (Bytes{1, 2, 3}));
    EXPECT_TRUE(Read(4).empty());
    // The gap after a byte ends it without a total.
    Timeouts(30, 0, 0);
    // The gap is counted only from a received byte. With no total set, a read with nothing on the
    // line would not end, so the bytes go out first.
    Send({4, 5});
    EXPECT_EQ(Read(16), (Bytes{4, 5}));
    // The first byte ends it.
    Timeouts(MAXDWORD, MAXDWORD, 5000);
    Send({6});
    EXPECT_EQ(Read(16), (Bytes{6}));
    // Without time-outs the read waits for every byte.
    Timeouts(0, 0, 0);
    // The pause splits the data in two, so the read has to go on across it. It asks for exactly
    // the four bytes sent; one more and it would wait for good.
    std::thread writer([this] {
        Send({7, 8});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Send({9, 10});
    });
    EXPECT_EQ(Read(4), (Bytes{7, 8, 9, 10}));
    // The thread uses this fixture and must be joined before it goes out of scope, as destroying a
    // joinable thread ends the program.
    writer.join();
}

TEST_F(SerialPortTest, AnOtherEndThatGoesAwayFailsReadsAndWrites) {
    // Limits the read to 10 * 4 + 300 = 340 ms, so that a hang-up that goes unnoticed fails the
    // test instead of blocking it.
    Timeouts(0, 10, 300);
    ::close(master);
    master = -1;
    uint8_t bytes[4] = {};
    // Starts at a value no call here could return, so the 0 checked after the failed read must
    // have been stored by ReadFile.
    DWORD moved = 7;
    EXPECT_FALSE(ReadFile(port, bytes, 4, &moved, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_EQ(moved, 0u);
    EXPECT_FALSE(WriteFile(port, bytes, 4, &moved, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
}

TEST_F(SerialPortTest, WritePurgeAndModemLines) {
    // The values 0 to 99 include line feed, carriage return and other control characters. They
    // come through unchanged only if the terminal passes raw bytes.
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, data.data(), DWORD(data.size()), &written, nullptr));
    EXPECT_EQ(written, 100u);
    Bytes got(100);
    size_t have = 0;
    // A read on the master may return fewer bytes than asked for, so the pieces are put together
    // until all 100 are there. An error or an end of file stops the loop.
    while (have < got.size()) {
        ssize_t n = ::read(master, got.data() + have, got.size() - have);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(got, data);

    // Received bytes are dropped by the purge.
    Send({1, 2, 3});
    Timeouts(0, 10, 50);
    // Reading one byte first proves that the data has reached the port. Bytes 2 and 3 are then
    // still waiting when the purge runs, and the last read times out after 70 ms.
    Bytes first = Read(1);
    ASSERT_EQ(first, (Bytes{1}));
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT));
    EXPECT_TRUE(Read(2).empty());
}

class SerialLinkTest : public ::testing::Test {
protected:
    // COM1 is pointed at the simulated learner's terminal, so tests can open the link by name.
    // Without a port there is nothing to talk to, and the fixture stops here.
    void SetUp() override {
        ASSERT_FALSE(learner.PortPath().empty()) << learner.Error();
        setenv("M63_COM1", learner.PortPath().c_str(), 1);
    }
    void TearDown() override {
        // MyComm outlives the test, so it is closed here, while the learner at the other end still
        // exists.
        MyComm.Close();
        unsetenv("M63_COM1");
    }
    // Opening itself sends zeros and a probe. Clearing the events afterwards lets a test's log
    // begin with its own requests.
    bool Open() {
        bool ok = MyComm.Open("COM1", LearnerBaudRate);
        learner.ClearEvents();
        return ok;
    }
    bool Request(uint8_t command, int replyLength) {
        // The first byte is the length L, the number of payload bytes that follow. Here the
        // command is the whole payload.
        const uint8_t request[] = {0x01, command};
        return ir_learn_request(request, replyLength, 1000);
    }
    std::vector<std::string> Log() { return Describe(learner.Events()); }

    Learner learner;
    ScriptedDialogs dialogs;
};

TEST_F(SerialLinkTest, OpenSendsZerosThenTheProbe) {
    // Opened directly and not through Open(), which would clear the events this test is about.
    ASSERT_TRUE(MyComm.Open("COM1", LearnerBaudRate));
    EXPECT_EQ(MyComm.State, 0);
    EXPECT_NE(MyComm.Handle, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Z256", "R 01 00"}));
    // The probe's reply takes six bytes, the two payload bytes and four around them. Everything
    // behind it must still hold the 0x0F the buffer is filled with.
    const Bytes probeReply = MakeFrame({0x00, 0x00});
    EXPECT_TRUE(std::equal(probeReply.begin(), probeReply.end(), MyComm.ReplyBuffer));
    for (int i = 6; i < ZRComm::ReplyBufferSize; ++i)
        ASSERT_EQ(MyComm.ReplyBuffer[i], 0x0F) << i;

    // The port is taken while open.
    ZRComm other;
    EXPECT_FALSE(other.Open("COM1", LearnerBaudRate));
    EXPECT_EQ(other.State, 2);
    EXPECT_EQ(other.Handle, nullptr);
}

TEST_F(SerialLinkTest, MissingPortOrNameFailsClosed) {
    setenv("M63_COM1", "/nonexistent/tty", 1);
    // Four ways to fail: a setting that leads nowhere, an empty name, no name, and a device that
    // exists but is no terminal. Each has to leave the link in state 2 without a handle.
    const char* names[] = {"COM1", "", nullptr, "/dev/null"};
    for (const char* name : names) {
        EXPECT_FALSE(MyComm.Open(name, LearnerBaudRate)) << (name ? name : "null");
        EXPECT_EQ(MyComm.State, 2);
        EXPECT_EQ(MyComm.Handle, nullptr);
    }
    // A device path serves as well as a COM name.
    EXPECT_TRUE(MyComm.Open(learner.PortPath().c_str(), LearnerBaudRate));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(SerialLinkTest, SilentLearnerFailsTheProbe) {
    // Three silences use up all three tries of the probe, so none is left over to spoil the
    // opening at the end. Between these tries no zeros are sent, unlike between those of a
    // request.
    learner.QueueFault(Fault::Silence, 3);
    EXPECT_FALSE(MyComm.Open("COM1", LearnerBaudRate));
    EXPECT_EQ(MyComm.State, 2);
    EXPECT_EQ(Describe(learner.Events()),
              (std::vector<std::string>{"Z256", "R 01 00", "R 01 00", "R 01 00"}));
    // The port was given back.
    EXPECT_TRUE(Open());
}

TEST_F(SerialLinkTest, FramesAndReplyLengths) {
    ASSERT_TRUE(Open());
    // L = 0 carries 256 payload bytes: 260 on the line.
    Bytes big(257);
    big[0] = 0;
    // Counts 1 to 255 and then wraps to 0 for the last byte. With L in front the request has 257
    // bytes, and framing adds three more.
    for (int i = 1; i <= 256; ++i)
        big[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(MyComm.SendCommand(big, 0, 0));
    // The command asks for no reply, so SendCommand can return before the learner has taken the
    // request in. The check has to wait for it.
    ASSERT_TRUE(learner.WaitForRequests(1, 5000));
    EXPECT_EQ(learner.Requests()[0], big);
    // A request shorter than its L is not sent.
    const uint8_t shortRequest[] = {0x03, 0x01};
    EXPECT_FALSE(MyComm.SendCommand(shortRequest, 0, 0));
    // A reply length of 0 returns at once; the buffer is 0x0F throughout.
    const uint8_t zeros[4] = {};
    EXPECT_TRUE(MyComm.WriteRead(zeros, 4, 0, 0));
    for (int i = 0; i < ZRComm::ReplyBufferSize; ++i)
        ASSERT_EQ(MyComm.ReplyBuffer[i], 0x0F) << i;
    // One byte more than the buffer holds is refused and not cut down to fit.
    EXPECT_FALSE(MyComm.WriteRead(zeros, 4, ZRComm::ReplyBufferSize + 1, 0));
}

TEST_F(SerialLinkTest, LearnerRepliesThroughTheRequest) {
    ASSERT_TRUE(Open());
    Bytes code(Learner::CodeSize);
    // The bytes fall from 255 to 0 and start again at 255 from byte 256, so a block copied from a
    // wrong offset inside such a run shows up.
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(255 - i);
    learner.SetCode(code);
    // The reply of 230 bytes is 0xE2 = 226 payload bytes and four around them. The payload is the
    // command, the count 0xE0 = 224 and the 224 code bytes, which therefore start at index 4.
    ASSERT_TRUE(Request(0x90, 230));
    EXPECT_EQ(MyComm.ReplyBuffer[1], 0xE2);
    EXPECT_EQ(MyComm.ReplyBuffer[3], 0xE0);
    EXPECT_TRUE(std::equal(code.begin(), code.begin() + 224, MyComm.ReplyBuffer + 4));
    ASSERT_TRUE(Request(0x93, 134));
    EXPECT_EQ(MyComm.ReplyBuffer[2], 0x93);
    // This block starts at offset 480, behind the first 224 bytes and 256 more. Index 134 is the
    // first one past the reply and still holds the fill value.
    EXPECT_TRUE(std::equal(code.begin() + 224 + 256, code.end(), MyComm.ReplyBuffer + 4));
    EXPECT_EQ(MyComm.ReplyBuffer[134], 0x0F);
}

TEST_F(SerialLinkTest, FaultsBringZerosAndRetries) {
    ASSERT_TRUE(Open());
    // One fault costs one extra try with a run of 300 zeros before it. Three silences exhaust the
    // tries, and no zeros follow the last one.
    struct Case {
        const char* what;
        Fault fault;
        int count;
        bool ok;
        std::vector<std::string> log;
    } cases[] = {
        {"bad CRC", Fault::BadCrc, 1, true, {"R 01 88", "Z300", "R 01 88"}},
        {"missing byte", Fault::MissingByte, 1, true, {"R 01 88", "Z300", "R 01 88"}},
        {"three silences",
         Fault::Silence,
         3,
         false,
         {"R 01 88", "Z300", "R 01 88", "Z300", "R 01 88"}},
    };
    for (const Case& c : cases) {
        learner.ClearEvents();
        learner.QueueFault(c.fault, c.count);
        EXPECT_EQ(Request(0x88, 6), c.ok) << c.what;
        EXPECT_EQ(Log(), c.log) << c.what;
        // A learner that does not answer is no lost port.
        EXPECT_FALSE(LearnerPortLost()) << c.what;
    }
    // Failures are silent: the callers report.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(SerialLinkTest, ALearnerThatGoesAwayEndsTheTriesAtOnce) {
    // A second learner with a terminal of its own, so that it can be destroyed in mid-test while
    // the fixture's learner stays for the reopening.
    auto gone = std::make_unique<Learner>();
    setenv("M63_COM1", gone->PortPath().c_str(), 1);
    ASSERT_TRUE(MyComm.Open("COM1", LearnerBaudRate));
    EXPECT_FALSE(LearnerPortLost());
    gone.reset();
    EXPECT_FALSE(Request(0xA0, 7));
    EXPECT_TRUE(LearnerPortLost());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // Opened anew, the port is no longer lost.
    MyComm.Close();
    // Opened by device path, because COM1 still names the terminal of the learner that is gone.
    EXPECT_TRUE(MyComm.Open(learner.PortPath().c_str(), LearnerBaudRate));
    EXPECT_FALSE(LearnerPortLost());
}

TEST_F(SerialLinkTest, DelayedReplyStillArrives) {
    ASSERT_TRUE(Open());
    learner.SetReplyDelay(300);
    EXPECT_TRUE(Request(0x98, 6));
    // A single request in the log shows that the link waited for the late reply and did not ask
    // again.
    EXPECT_EQ(Log(), (std::vector<std::string>{"R 01 98"}));
}

TEST_F(SerialLinkTest, CloseReleasesThePort) {
    ASSERT_TRUE(Open());
    MyComm.Close();
    EXPECT_EQ(MyComm.State, 2);
    EXPECT_EQ(MyComm.Handle, nullptr);
    EXPECT_FALSE(Request(0x88, 6));
    // Opening succeeds only if Close really let go of the port; a port still held would be refused
    // as busy.
    EXPECT_TRUE(Open());
}
} // namespace
