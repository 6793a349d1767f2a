// The link over a panel on an emulated USB bus, through libusb: discovery by the
// panel id list, reads across packet boundaries, time-outs, unplugging, refusals,
// wrong endpoints, two panels, a panel in use or not permitted, and the downloads from
// the command line and the window.
#include "Crc8.h"
#include "DeniedWays.h"
#include "DeviceFrame.h"
#include "DownloadCommandLine.h"
#include "DownloadSession.h"
#include "FileApi.h"
#include "Gbk.h"
#include "Irlearn.h"
#include "MainThread.h"
#include "RealEvents.h"
#include "Zrdown.h"
#include "Classes.h"
#include "LinkWindows.h"
#include "ProjectGlobals.h"
#include "Registry.h"
#include "ScriptedDialogs.h"
#include "SetupApi.h"
#include "UsbBus.h"
#include "UsbDevice.h"
#include "UsbBench.h"
#include "UsbPanel.h"
#include "ZRComm.h"
#include "ProgramRun.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <libusb.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Given where a reply is expected, which ends the wait early. Tests that want the time-out itself
// pass a short one.
constexpr DWORD LongTimeout = 5000;
// The content of a request without its frame. On the wire it travels as 0x55, these bytes, a CRC-8
// and 0xAA, as the test of raw reads builds it by hand.
const Bytes HelloRequest = {0x02, 0x00, 0x00};

// Builds a block write: a seven-byte head with the address high byte first, then the data. Address
// 0x2000 gives 00 90 00 00 20 00 00. Only the low 28 bits of the address go out, since the top
// byte is masked with 0x0F.
Bytes DesignerBlock(uint32_t address, const Bytes& data) {
    Bytes r = {0x00,
               0x90,
               static_cast<uint8_t>((address >> 24) & 0x0F),
               static_cast<uint8_t>(address >> 16),
               static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address),
               0x00};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// What libusb_open of the panel gives, on a context of its own.
int LibusbOpen(const usbpanel::Panel& panel) {
    // A separate context keeps this probe independent of the one the link under test uses.
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return LIBUSB_ERROR_OTHER;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    // Stays as the answer when the bus and address match no device in the list, so a missing panel
    // differs from one that refuses to open.
    int opened = LIBUSB_ERROR_NOT_FOUND;
    for (ssize_t i = 0; i < count; ++i) {
        if (libusb_get_bus_number(list[i]) != panel.Spec().bus ||
            libusb_get_device_address(list[i]) != panel.Spec().address)
            continue;
        libusb_device_handle* handle = nullptr;
        // Only the result matters, so a handle that was obtained is closed at once and the panel
        // is free for the test that follows.
        opened = libusb_open(list[i], &handle);
        if (opened == 0)
            libusb_close(handle);
    }
    // A negative count is an error and leaves no list to free. The 1 also drops the references on
    // the devices, which has to happen before the context goes.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return opened;
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives each test an empty device root, an id list naming the emulated panel, and closed pipes.
// The environment variables and the pipes belong to the process, so both ends of a test put them
// back.
class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs this writable string, and root_ is
        // copied from it only afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "m63-usbroot-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        setenv(win32::UsbRootVariable, root_.c_str(), 1);
        setenv(win32::UsbIdsVariable, "1A2B:3C4D", 1);
        // The pipes are global; an earlier test may have left them open on a device that no longer
        // exists.
        CloseDevicePipes();
    }
    void TearDown() override {
        // Closed before the panels are unplugged, so that no handle is still in use on a device
        // that goes away.
        CloseDevicePipes();
        // Holds just the panels the test did not unplug itself, because Unplug takes its panel out
        // of the list.
        for (usbpanel::Panel* p : panels_)
            bench->Unplug(p);
        unsetenv(win32::UsbIdsVariable);
        unsetenv(win32::UsbRootVariable);
        std::error_code ec;
        // The overload with an error code does not throw, so a leftover that cannot be removed
        // does not fail the test.
        std::filesystem::remove_all(root_, ec);
    }

    // Puts a panel on the bus and records it for TearDown. The default spec has a fixed address,
    // so a second panel at the same time needs another address and port, as the tests with two
    // panels give.
    usbpanel::Panel& Plug(usbpanel::PanelSpec spec = {}) {
        usbpanel::Panel* p = bench->Plug(spec);
        EXPECT_NE(p, nullptr) << bench->Error();
        panels_.push_back(p);
        return *p;
    }
    void Unplug(usbpanel::Panel& p) {
        // Taken off the list first, or TearDown would unplug the same panel again. The panel must
        // have come from Plug and still be plugged in, since the search result is erased
        // unchecked.
        panels_.erase(std::find(panels_.begin(), panels_.end(), &p));
        bench->Unplug(&p);
    }

    // Walks the device interfaces through the SetupAPI calls the program uses and returns their
    // paths as native strings.
    static std::vector<std::string> FoundPaths() {
        std::vector<std::string> paths;
        HDEVINFO info = SetupDiGetClassDevsA(&DeviceInterfaceGuid, nullptr, nullptr,
                                             DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        // The index rises until the enumeration reports no further interface; that is the normal
        // end and not an error.
        for (DWORD i = 0;; ++i) {
            SP_DEVICE_INTERFACE_DATA data{};
            // SetupAPI wants the size filled in before the call and rejects a structure without
            // it.
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(info, nullptr, &DeviceInterfaceGuid, i, &data))
                break;
            AnsiString path;
            HANDLE h = OpenUsbInterface(info, &data, path);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            // Recorded whether or not the handle was valid, so the result shows what was found,
            // not what could be opened.
            paths.push_back(vcl::NativePath(path));
        }
        SetupDiDestroyDeviceInfoList(info);
        return paths;
    }

    // Opens the link as the download does and returns the lines it reported, converted from GBK to
    // UTF-8. An empty result means it had nothing to complain of; the link then stays open for the
    // caller. An empty device string stands for no selector.
    static std::vector<std::string> OpenLines(const std::string& device = std::string()) {
        std::vector<std::string> lines;
        OpenDownloadLink([&](const AnsiString& l) { lines.push_back(vcl::GbkToUtf8(l.c_str())); },
                         PipeOpenPolicy::ScriptTool, LongTimeout, vcl::FromNativePath(device));
        return lines;
    }

    // True when some line contains the text; used where the order of the lines does not matter.
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string root_;
    // The panels still plugged in, which TearDown has to remove.
    std::vector<usbpanel::Panel*> panels_;
    ScriptedDialogs dialogs_;
};

TEST_F(UsbLinkTest, APanelOnTheIdListIsFoundAfterTheFoldersAndAnswers) {
    usbpanel::Panel& panel = Plug();
    EXPECT_EQ(FoundPaths(), std::vector<std::string>{panel.Node()});
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(DevicePipesOpen());
    EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    // Byte 5 is taken from the reply itself, so this comparison fixes the other six bytes and
    // leaves the check byte open.
    EXPECT_EQ(Bytes(MyComm.ReplyBuffer, MyComm.ReplyBuffer + 7),
              (Bytes{0x55, 0x03, 0x00, 0x07, 0x00, MyComm.ReplyBuffer[5], 0xAA}));
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(UsbLinkTest, WithNoIdListedOnlyTheNoDeviceMessageNamesThePanel) {
    // SetUp has listed the panel's id; without the variable the panel is on the bus but not known
    // to the program.
    unsetenv(win32::UsbIdsVariable);
    usbpanel::Panel& panel = Plug();
    EXPECT_TRUE(FoundPaths().empty());
    const std::vector<std::string> lines = OpenLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], vcl::GbkToUtf8(DeviceNotFoundText));
    EXPECT_NE(lines[1].find("1A2B:3C4D \"M63 emulated panel\" (" + panel.Node() + ")"),
              std::string::npos)
        << lines[1];
    // What to do: name the id in the list.
    EXPECT_NE(lines[1].find(vcl::GbkToUtf8("把 1A2B:3C4D 加入环境变量 M63_USB_IDS")),
              std::string::npos)
        << lines[1];
    // The panel could be named without sending it any request.
    EXPECT_EQ(panel.Device().RequestCount(), 0u);
}

TEST_F(UsbLinkTest, TheIdListComesFromTheVariableOrTheSettings) {
    usbpanel::Panel& panel = Plug();
    // The variable has to go first, or the panel would be found through it and the settings would
    // prove nothing.
    unsetenv(win32::UsbIdsVariable);
    {
        // The inner scope destroys this registry object before FoundPaths reads the list.
        TRegistry settings;
        ASSERT_TRUE(settings.OpenKey(win32::UsbIdsSettingsKey, true));
        // Lower-case digits, a blank after the comma and an id that is not on the bus are all part
        // of the check: the second entry must still match.
        settings.WriteString(win32::UsbIdsSettingsValue, "ffff:0001, 1a2b:3c4d");
    }
    EXPECT_EQ(FoundPaths(), std::vector<std::string>{panel.Node()});
    TRegistry settings;
    ASSERT_TRUE(settings.OpenKey(win32::UsbIdsSettingsKey, false));
    // Shows that the settings alone made the panel known, and leaves no id behind for the tests
    // that follow.
    settings.DeleteValue(win32::UsbIdsSettingsValue);
    EXPECT_TRUE(FoundPaths().empty());
}

// The message names the settings file and the two lines to add to it; added there as
// it says (to the file the designer has made already), they put the panel on the list
// with nothing in the environment, beside the ids listed before.
TEST_F(UsbLinkTest, TheSettingsLinesTheMessageNamesMakeThePanelKnown) {
    unsetenv(win32::UsbIdsVariable);
    {
        TRegistry designer;
        designer.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(designer.OpenKey("\\Software\\MarnTechJuboEditor", true));
        // Makes sure the settings file exists with other content, so that the lines are later
        // added to a file in use and not to a new one.
        designer.WriteInteger("Language", 0);
        TRegistry earlier;
        earlier.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(earlier.OpenKey(win32::UsbIdsSettingsKey, true));
        // An id listed beforehand; the advice has to keep it, since the new value line takes the
        // place of this one.
        earlier.WriteString(win32::UsbIdsSettingsValue, "ffff:0001");
    }
    usbpanel::Panel& panel = Plug();
    ASSERT_TRUE(FoundPaths().empty());
    const std::vector<std::string> lines = OpenLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string& advice = lines[1];
    // Returns the text between the first "from" and the next "to" after it, or an empty string
    // when either is missing. In "x<k>y" with "<" and ">", a is 1 and b is 3, so substr(2, 1)
    // gives "k".
    auto between = [&advice](const std::string& from, const std::string& to) {
        const size_t a = advice.find(from);
        const size_t b = a == std::string::npos ? a : advice.find(to, a + from.size());
        return b == std::string::npos ? std::string()
                                      : advice.substr(a + from.size(), b - a - from.size());
    };
    const std::string file = between(vcl::GbkToUtf8("设置文件 "), vcl::GbkToUtf8(" 的末尾"));
    const std::string keyLine = between(vcl::GbkToUtf8("加上两行 "), vcl::GbkToUtf8(" 和 "));
    // Relies on the first " 和 " of the message being the one that separates the two settings
    // lines.
    const std::string valueLine = between(vcl::GbkToUtf8(" 和 "), vcl::GbkToUtf8("（"));
    EXPECT_EQ(file,
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/m63/registry/HKEY_LOCAL_MACHINE")
        << advice;
    EXPECT_EQ(keyLine, "[Software\\m63]") << advice;
    // The earlier id comes first and is written in upper case, with the panel's id added behind
    // it.
    EXPECT_EQ(valueLine, "\"UsbIds\"=sz:\"FFFF:0001,1A2B:3C4D\"") << advice;
    {
        // Appending keeps the designer's own entries. The value then stands in the file twice, and
        // the read at the end of the test shows that the later one counts.
        std::ofstream out(file, std::ios::app);
        out << keyLine << "\n" << valueLine << "\n";
    }
    EXPECT_EQ(FoundPaths(), std::vector<std::string>{panel.Node()});
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(DevicePipesOpen());
    EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    CloseDevicePipes();
    TRegistry settings;
    settings.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(settings.OpenKey(win32::UsbIdsSettingsKey, false));
    EXPECT_EQ(settings.ReadString(win32::UsbIdsSettingsValue), "FFFF:0001,1A2B:3C4D");
    // The settings outlive this test, so the id is removed again; the last check shows that it is
    // really gone.
    settings.DeleteValue(win32::UsbIdsSettingsValue);
    EXPECT_TRUE(FoundPaths().empty());
}

TEST(UsbIdsTest, ParsedAsHexPairs) {
    using win32::UsbId;
    // Blanks around an entry and a comma at the end are accepted, and letter case does not matter.
    EXPECT_EQ(win32::ParseUsbIds(" 1a2b:3C4D ,ffff:0000,"),
              (std::vector<UsbId>{{0x1A2B, 0x3C4D}, {0xFFFF, 0x0000}}));
    EXPECT_EQ(win32::ParseUsbIds(""), std::vector<UsbId>{});
    // Both halves need exactly four hex digits with a colon between them. Bad text gives no value
    // at all, unlike empty text, which gives an empty list.
    for (const char* bad : {"1a2b", "1a2b:3c4", "1a2b:3c4dd", "xyzw:0000", "1a2b-3c4d"})
        EXPECT_FALSE(win32::ParseUsbIds(bad).has_value()) << bad;
    // Printed in upper case and padded to four digits.
    EXPECT_EQ(win32::UsbIdText({0x1A2B, 0x00FF}), "1A2B:00FF");
}

// A 4,106-byte request frame goes out whole and the block is stored, over packets of
// 64 and of 512 bytes.
TEST_F(UsbLinkTest, ALargeRequestFrameGoesOutWholeOverAnyPacketSize) {
    // The frame is 7 bytes of head, 4096 of data and 3 of framing, 4106 in all. That makes 64 full
    // packets and 10 bytes at size 64, or 8 full packets and 10 bytes at size 512, so both rounds
    // end in a short packet.
    for (uint16_t packet : {uint16_t(64), uint16_t(512)}) {
        SCOPED_TRACE(packet);
        usbpanel::PanelSpec spec;
        spec.packet = packet;
        // The two rounds use different addresses, and the pipes are opened by the node's path, so
        // each round reaches its own panel.
        spec.address = static_cast<uint8_t>(packet == 64 ? 2 : 3);
        usbpanel::Panel& panel = Plug(spec);
        OpenDevicePipes(PipeOpenPolicy::Designer, vcl::FromNativePath(panel.Node()));
        ASSERT_TRUE(DevicePipesOpen());
        Bytes data(4096);
        // Neighbouring bytes differ by 7, so a lost, doubled or moved byte shows up in the
        // comparison; adding the packet size gives the two rounds different data.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + packet);
        ASSERT_TRUE(Transact(DesignerBlock(0x2000, data), 6, LongTimeout));
        EXPECT_EQ(panel.Device().Memory(0x2000, 4096), data);
        CloseDevicePipes();
        Unplug(panel);
    }
}

// Reads of any size see every byte once, in order, whatever the packets: a reply shorter
// than a packet read in pieces, two replies in one packet, replies split over packets.
TEST_F(UsbLinkTest, ReadsOfAnySizeLoseAndRepeatNothingAcrossPackets) {
    // A chunk of 0 leaves replies unsplit; another value sends them in packets of that many bytes.
    // With twice set, the panel answers the one request two times.
    struct Case {
        const char* name;
        uint16_t chunk;
        bool twice;
    };
    for (const Case& c :
         {Case{"shorter than a packet", 0, false}, Case{"two replies in one packet", 0, true},
          Case{"split over 3-byte packets", 3, false}, Case{"split, two replies", 5, true}}) {
        SCOPED_TRACE(c.name);
        usbpanel::PanelSpec spec;
        spec.chunk = c.chunk;
        usbpanel::Panel& panel = Plug(spec);
        // Queued before the request is written, because it decides how that request is answered.
        if (c.twice)
            panel.Device().QueueFault(devicesim::Fault::Twice);
        // Opens the two pipes as plain files, PIPE00 to write and PIPE01 to read, so that the
        // sizes of the single reads are the test's choice and not Transact's.
        HANDLE out = CreateFileA((panel.Node() + "\\PIPE00").c_str(), GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        HANDLE in = CreateFileA((panel.Node() + "\\PIPE01").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        ASSERT_NE(in, INVALID_HANDLE_VALUE);
        Bytes request = {0x55, 0x02, 0x00, 0x00};
        // The check byte covers the three bytes after 0x55, not the 0x55 itself.
        request.push_back(Crc8(request.data() + 1, 3));
        request.push_back(0xAA);
        DWORD moved = 0;
        ASSERT_TRUE(
            WriteFile(out, request.data(), static_cast<DWORD>(request.size()), &moved, nullptr));
        EXPECT_EQ(moved, request.size());
        // One reply is seven bytes long, so a doubled one brings 14.
        const size_t expected = c.twice ? 14 : 7;
        Bytes got;
        SetPipeTimeout(in, 2000);
        // Reads of 1, 2, 3 ... bytes.
        for (DWORD ask = 1; got.size() < expected; ++ask) {
            uint8_t buffer[16];
            DWORD n = 0;
            ASSERT_TRUE(ReadFile(in, buffer, ask, &n, nullptr)) << got.size();
            ASSERT_LE(n, ask);
            got.insert(got.end(), buffer, buffer + n);
        }
        ASSERT_EQ(got.size(), expected);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{0x55, 0x03, 0x00, 0x07}));
        // Both halves must be the same reply; a byte lost or repeated where they meet would shift
        // the second half.
        if (c.twice)
            EXPECT_EQ(Bytes(got.begin(), got.begin() + 7), Bytes(got.begin() + 7, got.end()));
        // Nothing more: the read waits its time-out and says so.
        SetPipeTimeout(in, 50);
        uint8_t b;
        // Starts at 9 so that the 0 checked below must have been written by the failing read.
        DWORD n = 9;
        EXPECT_FALSE(ReadFile(in, &b, 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SEM_TIMEOUT));
        EXPECT_EQ(n, 0u);
        CloseHandle(out);
        CloseHandle(in);
        Unplug(panel);
    }
}

// The learned code's reply (230 bytes) over 64-byte packets, and one sent over 7-byte
// packets, each a transfer of its own.
TEST_F(UsbLinkTest, ALongReplySplitOverPacketsIsReadWhole) {
    // The 230 bytes take three full packets of 64 and one of 38, or 32 packets of 7 and one of 6.
    for (uint16_t chunk : {uint16_t(0), uint16_t(7)}) {
        usbpanel::PanelSpec spec;
        spec.chunk = chunk;
        usbpanel::Panel& panel = Plug(spec);
        OpenDevicePipes(PipeOpenPolicy::Designer);
        ASSERT_TRUE(DevicePipesOpen());
        ASSERT_TRUE(Transact(Bytes{0x02, 0x50, 0x00}, 230, LongTimeout));
        const Bytes code = devicesim::DefaultIrCode();
        // Four bytes stand before the code and two after it, so the code's 224 bytes are at 4 to
        // 227.
        EXPECT_EQ(Bytes(MyComm.ReplyBuffer + 4, MyComm.ReplyBuffer + 228), code);
        CloseDevicePipes();
        // The next round plugs a panel with the same default address, so this one has to leave the
        // bus first.
        Unplug(panel);
    }
}

TEST_F(UsbLinkTest, ASilentPanelTimesOutAndIsSaidSilent) {
    usbpanel::Panel& panel = Plug();
    panel.Device().SetSilent(true);
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(DevicePipesOpen());
    // The short time-out is waited out in full here, since no reply comes.
    EXPECT_FALSE(Transact(HelloRequest, 7, 200));
    EXPECT_EQ(LastLinkFault(), LinkFault::Silent);
    // This separates a silent panel from one that is gone: the time-out leaves the pipes present.
    EXPECT_TRUE(DevicePipesPresent());
}

TEST_F(UsbLinkTest, APanelUnpluggedMidDownloadFailsItAsGone) {
    usbpanel::Panel& panel = Plug();
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(DevicePipesOpen());
    // Replies come late, so the unplug finds a read waiting.
    panel.Device().SetReplyDelay(300);
    std::thread unplug([&] {
        // The third request has arrived but its reply is held back for 300 ms, so the main thread
        // is waiting in a read when the panel disappears. The 5000 only bounds the wait.
        panel.Device().WaitForRequests(3, 5000);
        Unplug(panel);
    });
    bool all = true;
    // Ends at the first block that fails. Ten delayed replies would take about three seconds, so
    // the unplug after the third request falls well inside the loop.
    for (uint32_t block = 0; block < 10 && all; ++block)
        all = Transact(DesignerBlock(block * 0x1000, Bytes(4096, 0x11)), 6, LongTimeout);
    // Joined before anything is checked: the thread changes panels_, which TearDown reads, and
    // destroying a thread that was not joined ends the program.
    unplug.join();
    EXPECT_FALSE(all);
    EXPECT_EQ(LastLinkFault(), LinkFault::Gone);
    EXPECT_EQ(LinkFaultText(LastLinkFault()), AnsiString("设备已断开"));
    EXPECT_FALSE(DevicePipesPresent());
}

TEST_F(UsbLinkTest, APanelPluggedInLaterIsFoundByTheNextOpening) {
    // A first try with nothing plugged in; the later success shows that the bus is looked at again
    // on each opening.
    std::vector<std::string> lines = OpenLines();
    EXPECT_FALSE(DevicePipesOpen());
    usbpanel::Panel& panel = Plug();
    lines = OpenLines();
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_TRUE(DevicePipesOpen());
    // Opening the link sends one request of its own, which is how other tests here tell which
    // panel was opened.
    EXPECT_EQ(panel.Device().RequestCount(), 1u);
}

TEST_F(UsbLinkTest, APanelWhoseEndpointsDoNotFitIsSkippedAndSaidSo) {
    usbpanel::PanelSpec spec;
    // Puts the IN endpoint first, while the link expects the first endpoint to be the OUT one.
    spec.inFirst = true;
    usbpanel::Panel& panel = Plug(spec);
    EXPECT_TRUE(FoundPaths().empty());
    const std::vector<std::string> lines = OpenLines();
    // One line says that no device was found, the other names the panel and why it was passed
    // over.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Has(lines, "1A2B:3C4D \"M63 emulated panel\" (" + panel.Node() + ")"));
    EXPECT_TRUE(Has(lines, "first endpoint is not a bulk or interrupt OUT endpoint"));
}

TEST_F(UsbLinkTest, AnInterruptInEndpointServesAsThePipe) {
    usbpanel::PanelSpec spec;
    // The IN endpoint is of the interrupt kind here; the exchange must work as it does over a bulk
    // one.
    spec.interruptIn = true;
    Plug(spec);
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(DevicePipesOpen());
    EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
}

TEST_F(UsbLinkTest, TwoPanelsAreChosenByIdOrByBusAndAddress) {
    usbpanel::PanelSpec spec;
    usbpanel::Panel& first = Plug(spec);
    // Address and port differ from the first panel's, while the ids stay the same, so the id
    // cannot tell the two apart.
    spec.address = 7;
    spec.port = 2;
    usbpanel::Panel& second = Plug(spec);
    std::vector<std::string> found = FoundPaths();
    // Sorted because the order of discovery is not what is tested.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{first.Node(), second.Node()}));
    for (usbpanel::Panel* p : {&first, &second}) {
        const std::string selector = "usb:1:" + std::to_string(p->Spec().address);
        EXPECT_TRUE(OpenLines(selector).empty()) << selector;
        // One request at each panel shows that the selector opened that panel and left the other
        // alone.
        EXPECT_EQ(p->Device().RequestCount(), 1u);
    }
    EXPECT_TRUE(OpenLines("usb:1a2b:3c4d").empty());
    // The id fits both panels. The sum going from 2 to 3 shows that just one of them was opened,
    // without fixing which.
    EXPECT_EQ(first.Device().RequestCount() + second.Device().RequestCount(), 3u);
    // An id that is not there, and a malformed selector.
    CloseDevicePipes();
    // Well formed but matching nothing, so the message differs from the one for a selector that
    // cannot be read.
    std::vector<std::string> lines = OpenLines("usb:1a2b:0000");
    EXPECT_TRUE(Has(lines, "usb:1a2b:0000: no such device on the bus"));
    lines = OpenLines("usb:panel");
    EXPECT_TRUE(Has(lines, "not usb:VVVV:PPPP or usb:BUS:ADDRESS"));
}

// A refused block fails the download naming the block, as over the folder device.
TEST_F(UsbLinkTest, ARefusedBlockIsReported) {
    usbpanel::Panel& panel = Plug();
    panel.Device().RefuseBlockAt(0x1000);
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(DevicePipesOpen());
    // Transact succeeds because a complete reply arrived; the refusal is in its content, the 0xFF
    // in byte 3, and has to be looked for there.
    ASSERT_TRUE(Transact(DesignerBlock(0x1000, Bytes(4096, 1)), 6, LongTimeout));
    EXPECT_EQ(Bytes(MyComm.ReplyBuffer, MyComm.ReplyBuffer + 4), (Bytes{0x55, 0x02, 0x90, 0xFF}));
    EXPECT_FALSE(panel.Device().Written(0x1000, 1));
}

// The command line's download over the panel stores what it stores over the folder.
class UsbDownloadTest : public UsbLinkTest {
protected:
    void SetUp() override {
        // Runs first because the file below is placed in the root_ it creates.
        UsbLinkTest::SetUp();
        ProjectType = 6;
        file_ = root_ + "/Panel.XJP";
        // Signed with the keys this program and the programs it starts use.
        const SigningKeySet* keys = ProgramSigningKeys();
        ASSERT_NE(keys, nullptr);
        ASSERT_EQ(KeepProgramSigningKeys(), KeyKeeping::Kept);
        Bytes body;
        // The body is 0x5000 + 100 = 20,580 bytes, so the download does not end on a 4096-byte
        // block boundary and has a short last block.
        for (uint32_t i = 0; i < 0x5000 + 100; ++i)
            body.push_back(static_cast<uint8_t>(i * 5 + 1));
        image_ = ProtectDesignerImage(body.data(), static_cast<uint32_t>(body.size()), *keys);
        std::ofstream(file_, std::ios::binary)
            .write(reinterpret_cast<const char*>(image_.data()),
                   static_cast<std::streamsize>(image_.size()));
    }
    // Reads 32 bytes more than the body: the panel's memory begins with 32 bytes that precede it,
    // as the expected memory in the seeded test shows.
    static Bytes Stored(const devicesim::Device& d) { return d.Memory(0, 0x5000 + 132); }

    std::string file_;
    Bytes image_;
};

TEST_F(UsbDownloadTest, TheDownloadStoresTheSameBytesAsOverTheFolderDevice) {
    devicesim::Device folder("folder", root_);
    ASSERT_TRUE(folder.Start());
    ::testing::internal::CaptureStderr();
    // This run over the folder device gives the bytes that both USB downloads are compared with.
    EXPECT_EQ(RunDesignerDownloadCommand("m63", file_, folder.Folder()), 0);
    ::testing::internal::GetCapturedStderr();
    folder.Stop();

    usbpanel::Panel& panel = Plug();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunDesignerDownloadCommand("m63", file_, "usb:1A2B:3C4D"), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Down Load Finish !"), std::string::npos) << err;
    EXPECT_EQ(Stored(panel.Device()), Stored(folder));
    // A download without faults ends exactly once; a repeated end would show here.
    EXPECT_EQ(panel.Device().EndCount(), 1);

    // The program itself, from a terminal: `m63 --download FILE --device usb:BUS:ADDRESS`.
    usbpanel::PanelSpec spec;
    // The first panel is still plugged in with the same id, so the program is given bus 1 and
    // address 9 to pick this one.
    spec.address = 9;
    spec.port = 3;
    usbpanel::Panel& other = Plug(spec);
    clitest::ProgramRun run = clitest::RunProgram(
        "m63", {"--download", QString::fromStdString(file_), "--device", "usb:1:9"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Stored(other.Device()), Stored(folder));
}

// A second download to a panel that one uses is refused at once, naming the panel.
TEST_F(UsbDownloadTest, APanelInUseByAnotherProgramIsRefusedAsInUse) {
    usbpanel::Panel& panel = Plug();
    // Slows the first download so that it is still running when the second opening is tried.
    panel.Device().SetReplyDelay(100);
    QProcess first;
    first.setProcessEnvironment(clitest::NoDisplay());
    first.start(QStringLiteral(M63_BINARY_DIR "/bin/m63"),
                {"--download", QString::fromStdString(file_), "--device", "usb:1a2b:3c4d"});
    // Two requests prove that the other process holds the panel; trying any earlier could let this
    // test take it first.
    ASSERT_TRUE(panel.Device().WaitForRequests(2, 20000));
    // The single line expected here means the opening failed at once and did not also report that
    // no device was found.
    const std::vector<std::string> lines = OpenLines("usb:1a2b:3c4d");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], vcl::GbkToUtf8(DeviceInUseText) + ": 1A2B:3C4D " + panel.Node());
    // The delay is no longer needed, and without it the first download finishes well within the
    // time allowed. It must also end successfully, so the refused opening did it no harm.
    panel.Device().SetReplyDelay(0);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // Free again once the first has finished.
    EXPECT_TRUE(OpenLines("usb:1a2b:3c4d").empty());
}

// The designer's download window and IR learning over the panel, as a user drives them.
TEST_F(UsbDownloadTest, TheDesignerWindowDownloadsAndLearnsOverThePanel) {
    // Runs a whole download through the window, first with the folder device and then with the
    // panel, so that both go through the same steps.
    auto windowDownload = [this]() {
        Application->CreateForm(zrDown);
        user::Click(zrDown->BitBtn1);
        // The button starts the opening on a thread; the pointer going back to null marks its end,
        // and only then can the pipes be checked.
        ASSERT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        ASSERT_TRUE(DevicePipesOpen());
        // The answer must be ready before the click, which opens the file dialog.
        dialogs_.AnswerFileDialog(AnsiString(file_));
        user::Click(zrDown->BitBtn3);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The worker hands its window updates to the main thread, so this loop has to run them as
        // well as Qt's events; merely sleeping would leave them undone. The deadline keeps a stuck
        // download from hanging the test.
        while ((DownloadRunning || DownloadThread != nullptr) &&
               std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        TStrings* memo = zrDown->Memo1->Lines();
        EXPECT_EQ(memo->Strings(memo->Count() - 1), "Down Load Finish !");
        // The form is deleted and its global pointer cleared, so that the second run creates a
        // fresh one.
        delete zrDown;
        zrDown = nullptr;
    };
    devicesim::Device folder("folder", root_);
    ASSERT_TRUE(folder.Start());
    windowDownload();
    // The window is given no selector, so the folder device stops before the panel is plugged in
    // and the second download goes over USB.
    folder.Stop();
    usbpanel::Panel& panel = Plug();
    windowDownload();
    EXPECT_EQ(Stored(panel.Device()), Stored(folder));
    EXPECT_FALSE(DevicePipesOpen());

    Application->CreateForm(IRLearnForm);
    IRLearnForm->UpDown1->SetPosition(4);
    IRLearnForm->Edit2->SetText("4");
    IRLearnForm->IRNameInput->SetText("TV");
    // Each request runs on a worker: served here until it is over.
    const auto served = [] {
        // Runs the worker's calls on the main thread until the request is over, and returns false
        // if that takes more than 60 seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (IRLearnForm->RequestRunning() && std::chrono::steady_clock::now() < end)
            vcl::CheckSynchronize(2);
        return !IRLearnForm->RequestRunning();
    };
    user::Click(IRLearnForm->BitBtn1);
    ASSERT_TRUE(served());
    // The timer's handler is called directly, so the test does not depend on the timer's interval.
    // The request before it must be over first.
    IRLearnForm->Timer1Timer(IRLearnForm->Timer1);
    ASSERT_TRUE(served());
    IRLearnForm->Timer1Timer(IRLearnForm->Timer1);
    ASSERT_TRUE(served());
    EXPECT_EQ(IRLearnForm->CodeValid, 1);
    const Bytes code = devicesim::DefaultIrCode();
    // The form shows the code as hex text, so the known code is put in the same form and looked
    // for in it.
    EXPECT_NE(
        IRLearnForm->CodeText.str().find(HexText(code.data(), static_cast<int>(code.size())).str()),
        std::string::npos);
    const std::vector<Bytes> requests = panel.Device().Requests();
    // The panel records requests without their frame; this is the last one the learning sent.
    EXPECT_EQ(requests.back(), (Bytes{0x01, 0x50}));
    delete IRLearnForm;
    IRLearnForm = nullptr;
    CloseDevicePipes();
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

// A panel this user may not open for writing (no udev rule gives access) is what libusb
// finds without permission; the window's log and --download name it, its node and the
// reason, and say what to do. Once allowed, the same opening works.
TEST_F(UsbDownloadTest, APanelWithoutPermissionIsNamedWithTheUdevRuleToAdd) {
    usbpanel::Panel& panel = Plug();
    // The panel opens normally at first, so the failure below comes from the denial alone.
    EXPECT_EQ(LibusbOpen(panel), 0);
    const std::string prefix = "m63: " + file_ + ": ";
    // Tries to open the panel from the window and returns the lines of its log, to be checked in
    // the same way as those of the command line.
    auto window = [this]() {
        Application->CreateForm(zrDown);
        user::Click(zrDown->BitBtn1);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return the lines.
        EXPECT_TRUE(real::WaitUntil([] { return DownloadThread == nullptr; }, 60000));
        EXPECT_FALSE(DevicePipesOpen());
        std::vector<std::string> lines;
        TStrings* memo = zrDown->Memo1->Lines();
        for (int i = 0; i < memo->Count(); ++i)
            lines.push_back(vcl::GbkToUtf8(memo->Strings(i).c_str()));
        delete zrDown;
        zrDown = nullptr;
        return lines;
    };
    // Runs the command line, which must fail with 1, and strips "m63: FILE: " from each line, so
    // that the remaining text can be compared like the window's.
    auto command = [this, &prefix](const char* device) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunDesignerDownloadCommand("m63", file_, device), 1);
        std::vector<std::string> lines = SplitLines(::testing::internal::GetCapturedStderr());
        for (std::string& line : lines) {
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            line.erase(0, prefix.size());
        }
        return lines;
    };
    {
        // The scope ends this denial before the next call makes its own; there is one slot, and
        // overlapping objects would clear it too early.
        const deniednode::Denial denial(panel.Spec().bus, panel.Spec().address);
        const int refused = deniednode::Refusals();
        EXPECT_EQ(LibusbOpen(panel), LIBUSB_ERROR_ACCESS);
        // Shows that the access error came from the refused opening of the node and not from
        // something else in libusb.
        EXPECT_EQ(deniednode::Refusals(), refused + 1);
    }
    // The empty device string stands for no --device option. The last selector, usb:1:2, relies on
    // the default panel being at bus 1, address 2.
    deniednode::ExpectEachWayNamesThePanel(
        panel, {{"the window's open button", window},
                {"--download", [&] { return command(""); }},
                {"--download --device usb:1a2b:3c4d", [&] { return command("usb:1a2b:3c4d"); }},
                {"--download --device usb:1:2", [&] { return command("usb:1:2"); }}});
    // None of the refused ways got as far as sending the panel a request.
    EXPECT_EQ(panel.Device().RequestCount(), 0u);
    EXPECT_EQ(LibusbOpen(panel), 0);
    EXPECT_TRUE(OpenLines().empty());
    EXPECT_EQ(panel.Device().RequestCount(), 1u);
}

// Downloads over panels whose replies get seeded fates (spoiled, lost, late, doubled,
// in pieces, refused, dead ...): a download that says it finished stored every block.
TEST_F(UsbDownloadTest, SeededFatesNeverGiveAFalseFinish) {
    // Process-wide, so it is set back to 1 at the end. Each panel below gets the same scale, which
    // keeps its delays in proportion to the link's waits.
    SetLinkTimeScale(0.1); // 100 ms reply windows
    const uint32_t fileSize = static_cast<uint32_t>(image_.size());
    // What a complete download leaves in memory: 32 bytes of 0xFF, then the image without its
    // header.
    Bytes expected(32, 0xFF);
    expected.insert(expected.end(), image_.begin() + DownloadHeaderSize, image_.end());
    int finished = 0;
    for (unsigned seed : {5u, 6u, 7u, 9u, 11u}) {
        SCOPED_TRACE(seed);
        // A new panel for each seed starts with empty memory and no requests, so nothing stored in
        // an earlier round can pass for this one's data.
        usbpanel::Panel& panel = Plug();
        panel.Device().SetTimeScale(0.1);
        panel.Device().SetRandomFates(seed, 6, 1000);
        OpenDevicePipes(PipeOpenPolicy::Designer);
        ASSERT_TRUE(DevicePipesOpen());
        TMemoryStream stream;
        stream.WriteBuffer(image_.data(), static_cast<int>(image_.size()));
        // RunDownload reads from the current position, so the header is skipped here, while
        // fileSize still counts the whole image.
        stream.SetPosition(DownloadHeaderSize);
        std::vector<std::string> lines;
        DownloadCallbacks callbacks;
        callbacks.Status = [&](const AnsiString& l) { lines.push_back(l.str()); };
        const DownloadOutcome outcome = RunDownload(stream, fileSize, false, callbacks);
        CloseDevicePipes();
        // Without any fate drawn, the round would test nothing more than an ordinary download.
        EXPECT_FALSE(panel.Device().Fates().empty());
        // Either outcome is allowed. What must not happen is a reported finish with bytes missing
        // or wrong in the panel's memory.
        if (outcome == DownloadOutcome::Finished) {
            ++finished;
            EXPECT_EQ(panel.Device().Memory(0, expected.size()), expected);
            // At least one end, where the download without faults requires exactly one.
            EXPECT_GE(panel.Device().EndCount(), 1);
        } else {
            // A failed download gives at least one other line before the closing one.
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines.back(), "Download Fail !");
        }
        // Drops any message boxes the failures brought up, so they do not carry over to the next
        // seed.
        dialogs_.Clear();
        Unplug(panel);
    }
    SetLinkTimeScale(1);
    // Goes into the test report only; how many of the five seeds finish is not checked.
    RecordProperty("finished", finished);
}

} // namespace
