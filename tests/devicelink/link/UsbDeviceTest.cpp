// Discovery of the device, its pipes, and the device set-up and file stand-ins.
#include "FileApi.h"
#include "LinkFixture.h"

#include "Gbk.h"
#include "LinkWindows.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture for the tests that need simulated devices. StartDevice puts a device folder under root_,
// and the opening code then reports through the globals WritePipe and ReadPipe, which the tests
// read directly. dialogs_ records message boxes, so a test can show that none was raised.
class UsbDeviceTest : public LinkTest {
protected:
    ScriptedDialogs dialogs_;
};

// A closed pipe is INVALID_HANDLE_VALUE, not null; ZRComm further down marks its closed handle
// with nullptr, so the two checks can't be swapped.
const HANDLE Closed = INVALID_HANDLE_VALUE;

} // namespace

// The class folder that the other tests build comes from this GUID, so a changed digit would move
// the place where devices are looked for.
TEST(DeviceInterfaceGuidTest, Text) {
    EXPECT_EQ(win32::GuidText(DeviceInterfaceGuid), "{8E120C45-4968-4188-BA19-9A82361C8FA8}");
}

TEST_F(UsbDeviceTest, PipesAreClosedAtStart) {
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);
}

TEST_F(UsbDeviceTest, NoDeviceLeavesBothPipesClosed) {
    // Both policies must end the same way although they try differently: up to twelve times per
    // pipe for Designer, once for ScriptTool.
    for (PipeOpenPolicy policy : {PipeOpenPolicy::Designer, PipeOpenPolicy::ScriptTool}) {
        OpenDevicePipes(policy);
        EXPECT_EQ(WritePipe, Closed);
        EXPECT_EQ(ReadPipe, Closed);
    }
    // The same with the class folder present but empty.
    std::filesystem::create_directories(win32::DeviceClassFolder(root_, DeviceInterfaceGuid));
    OpenDevicePipes(PipeOpenPolicy::Designer);
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);
    AnsiString path;
    EXPECT_FALSE(UsbDevicePresent(DeviceInterfaceGuid, path));
    EXPECT_EQ(OpenWritePipe(), Closed);
}

TEST_F(UsbDeviceTest, OneDeviceOpensBothPipes) {
    devicesim::Device& device = StartDevice();
    // The second pass opens while the first pass's pipes are still open, so this covers a change
    // of policy without a close in between.
    for (PipeOpenPolicy policy : {PipeOpenPolicy::Designer, PipeOpenPolicy::ScriptTool}) {
        OpenDevicePipes(policy);
        ASSERT_TRUE(PipesOpen());
        EXPECT_NE(WritePipe, ReadPipe);
        EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    }
    // One hello per policy makes two requests. A higher count would mean that opening the pipes
    // sends something by itself.
    EXPECT_EQ(device.RequestCount(), 2u);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(UsbDeviceTest, TwoDevicesOpenTheFirst) {
    // Started in reverse order on purpose: device0 must be chosen by its name, not because it was
    // started first.
    devicesim::Device& second = StartDevice("device1");
    devicesim::Device& first = StartDevice("device0");
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(PipesOpen());
    ASSERT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    EXPECT_EQ(first.RequestCount(), 1u);
    EXPECT_EQ(second.RequestCount(), 0u);
    // The presence check has to name the same device that the opening chose, or the two would
    // speak of different hardware.
    AnsiString path;
    ASSERT_TRUE(UsbDevicePresent(DeviceInterfaceGuid, path));
    EXPECT_EQ(vcl::NativePath(path), first.Folder());
}

TEST_F(UsbDeviceTest, FolderWithoutPipesIsNoDevice) {
    // This folder sorts before b-device and holds no pipes, so the search must go on past it
    // instead of stopping at the first entry.
    std::filesystem::create_directories(win32::DeviceClassFolder(root_, DeviceInterfaceGuid) +
                                        "/a-device");
    devicesim::Device& device = StartDevice("b-device");
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    ASSERT_TRUE(PipesOpen());
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_EQ(device.RequestCount(), 1u);
}

TEST_F(UsbDeviceTest, DevicePathTooLongForAPipeNameCountsAsNoDevice) {
    std::string classFolder = win32::DeviceClassFolder(root_, DeviceInterfaceGuid);
    // The name sorts first; path + "\PIPE00" would need more than MAX_PATH.
    std::string longName(MAX_PATH - classFolder.size(), 'a');
    devicesim::Device& tooLong = StartDevice(longName);
    // 7 is the length of "\PIPE00". With MAX_PATH at 260 the folder path has 261 characters, and
    // the pipe name 268, over the 259 that fit beside the closing zero.
    ASSERT_GT(tooLong.Folder().size() + 7, static_cast<size_t>(MAX_PATH - 1));
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);

    // "b" sorts after the run of "a", so opening it shows that the overlong entry is passed over
    // and doesn't end the search.
    devicesim::Device& fits = StartDevice("b");
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    ASSERT_TRUE(PipesOpen());
    ASSERT_TRUE(Transact(QueryRequest, 6, LongTimeout));
    EXPECT_EQ(fits.RequestCount(), 1u);
    EXPECT_EQ(tooLong.RequestCount(), 0u);
}

TEST_F(UsbDeviceTest, LongestPathThatStillFitsOpens) {
    std::string classFolder = win32::DeviceClassFolder(root_, DeviceInterfaceGuid);
    // folder + "\PIPE00" + the closing zero is exactly MAX_PATH.
    std::string name(MAX_PATH - 1 - 7 - classFolder.size() - 1, 'x');
    devicesim::Device& device = StartDevice(name);
    // With MAX_PATH at 260 the folder has 252 characters: 252 + 7 = 259, and the closing zero
    // makes 260. This guards the sum above against a change in how the folder name is put
    // together.
    ASSERT_EQ(device.Folder().size() + 7, static_cast<size_t>(MAX_PATH - 1));
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    ASSERT_TRUE(PipesOpen());
}

TEST_F(UsbDeviceTest, RootOthersCanWriteToIsIgnored) {
    StartDevice();
    // chmod sets the mode regardless of the umask, so the root really is writable by others here.
    ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);
    // Only the mode changes back; the device is the same one. That it opens now shows the mode
    // alone kept it out before.
    ASSERT_EQ(::chmod(root_.c_str(), 0700), 0);
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    EXPECT_TRUE(PipesOpen());
}

TEST_F(UsbDeviceTest, DeviceThatWentAwayDoesNotOpen) {
    StartDevice();
    // Emptying devices_ takes the simulated device away before the first opening, so no handle
    // from an earlier success is involved.
    devices_.clear();
    OpenDevicePipes(PipeOpenPolicy::Designer);
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);
}

TEST_F(UsbDeviceTest, ClosingTwiceIsHarmless) {
    StartDevice();
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(PipesOpen());
    // Kept because CloseDevicePipes overwrites the global, and the old value is needed below to
    // ask whether the handle itself was closed.
    HANDLE write = WritePipe;
    CloseDevicePipes();
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);
    CloseDevicePipes();
    EXPECT_EQ(WritePipe, Closed);
    EXPECT_EQ(ReadPipe, Closed);
    // The old handle is really gone.
    EXPECT_FALSE(CloseHandle(write));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(UsbDeviceTest, OpeningAgainClosesTheOldHandlesFirst) {
    StartDevice();
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    ASSERT_TRUE(PipesOpen());
    HANDLE oldWrite = WritePipe;
    HANDLE oldRead = ReadPipe;
    OpenDevicePipes(PipeOpenPolicy::ScriptTool);
    ASSERT_TRUE(PipesOpen());
    // CloseHandle fails only if the second opening already closed these handles. It also relies on
    // the new handles having other values: a reused value would close a live pipe here and
    // succeed.
    EXPECT_FALSE(CloseHandle(oldWrite));
    EXPECT_FALSE(CloseHandle(oldRead));
}

// State 2 goes with a null handle, both before and after Close, so a second Close finds the object
// exactly as the first one did.
TEST(ZRCommTest, ConstructedClosedAndCloseIsHarmless) {
    ZRComm comm;
    EXPECT_EQ(comm.Handle, nullptr);
    EXPECT_EQ(comm.State, 2);
    comm.Close();
    comm.Close();
    EXPECT_EQ(comm.Handle, nullptr);
    EXPECT_EQ(comm.State, 2);
    // MyComm is shared by the whole program, so this also requires that no test run earlier leaves
    // it in another state.
    EXPECT_EQ(MyComm.State, 2);
    EXPECT_EQ(sizeof MyComm.ReplyBuffer, 300u);
}

// The tries of each policy, with openers that fail a given number of times.
TEST(OpenPolicyTest, TriesInOrder) {
    struct Case {
        PipeOpenPolicy policy;
        int writeFailures; // before the opener succeeds; -1 never
        int readFailures;
        const char* calls;
        bool writeOpen;
        bool readOpen;
    };
    // Designer makes two rounds: up to four tries for write, four for read, then up to eight for
    // each, leaving out a pipe that is already open. With 4 write failures, WWWW fails, R opens,
    // and the fifth W opens: "WWWWRW". Twelve failures use up all the tries. ScriptTool tries each
    // pipe once, and a failed write doesn't keep it from trying the read pipe.
    const Case cases[] = {
        {PipeOpenPolicy::Designer, -1, -1, "WWWWRRRRWWWWWWWWRRRRRRRR", false, false},
        {PipeOpenPolicy::Designer, 0, 0, "WR", true, true},
        {PipeOpenPolicy::Designer, 3, 0, "WWWWR", true, true},
        {PipeOpenPolicy::Designer, 4, 0, "WWWWRW", true, true},
        {PipeOpenPolicy::Designer, 0, 11, "WRRRRRRRRRRRR", true, true},
        {PipeOpenPolicy::Designer, 0, 12, "WRRRRRRRRRRRR", true, false},
        {PipeOpenPolicy::Designer, 11, -1, "WWWWRRRRWWWWWWWWRRRRRRRR", true, false},
        {PipeOpenPolicy::Designer, 12, 0, "WWWWRWWWWWWWW", false, true},
        {PipeOpenPolicy::ScriptTool, -1, -1, "WR", false, false},
        {PipeOpenPolicy::ScriptTool, 0, 0, "WR", true, true},
        {PipeOpenPolicy::ScriptTool, 1, 0, "WR", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        std::string calls;
        int writes = 0;
        int reads = 0;
        // Made-up values that no real opening returned; they serve only for comparison and must
        // not reach CloseHandle.
        HANDLE writeHandle = reinterpret_cast<HANDLE>(0x10);
        HANDLE readHandle = reinterpret_cast<HANDLE>(0x20);
        // Each case starts closed, or a handle left by the case before could pass for an open pipe
        // and change the calls.
        WritePipe = INVALID_HANDLE_VALUE;
        ReadPipe = INVALID_HANDLE_VALUE;
        OpenDevicePipesWith(
            c.policy,
            [&] {
                calls += 'W';
                // -1 fails the first test, so the opener never succeeds. With 3, the calls see
                // writes as 0, 1 and 2 and fail; the fourth sees 3 and returns the handle.
                return c.writeFailures >= 0 && writes++ >= c.writeFailures ? writeHandle
                                                                           : INVALID_HANDLE_VALUE;
            },
            [&] {
                calls += 'R';
                return c.readFailures >= 0 && reads++ >= c.readFailures ? readHandle
                                                                        : INVALID_HANDLE_VALUE;
            });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(WritePipe, c.writeOpen ? writeHandle : INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadPipe, c.readOpen ? readHandle : INVALID_HANDLE_VALUE);
    }
    // There is no fixture to tidy up here, and a later test that closes the pipes would otherwise
    // be handed the made-up values.
    WritePipe = INVALID_HANDLE_VALUE;
    ReadPipe = INVALID_HANDLE_VALUE;
}

// --- the device set-up stand-ins

TEST_F(UsbDeviceTest, EnumerationEndsWithNoMoreItems) {
    StartDevice("device0");
    StartDevice("device1");
    HDEVINFO info = SetupDiGetClassDevsA(&DeviceInterfaceGuid, nullptr, nullptr,
                                         DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(info, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    // The caller states the record's size before the first call; a wrong size is refused further
    // down.
    data.cbSize = sizeof data;
    for (DWORD i = 0; i < 2; ++i) {
        ASSERT_TRUE(SetupDiEnumDeviceInterfaces(info, nullptr, &DeviceInterfaceGuid, i, &data));
        EXPECT_EQ(std::memcmp(&data.InterfaceClassGuid, &DeviceInterfaceGuid, sizeof(GUID)), 0);
    }
    // Two devices take indexes 0 and 1, so index 2 is the first past the end, and this error is
    // how a caller tells the end from a real failure.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(info, nullptr, &DeviceInterfaceGuid, 2, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    GUID other = DeviceInterfaceGuid;
    // One flipped bit gives a class without devices: the list must compare the whole GUID, even
    // though it was made for the right one.
    other.Data1 ^= 1;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(info, nullptr, &other, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    // Index 0 worked in the loop above, so only the wrong size can make this call fail.
    data.cbSize = 5;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(info, nullptr, &DeviceInterfaceGuid, 0, &data));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(info));
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(UsbDeviceTest, DetailIsAskedForItsSizeFirst) {
    devicesim::Device& device = StartDevice();
    HDEVINFO info = SetupDiGetClassDevsA(&DeviceInterfaceGuid, nullptr, nullptr,
                                         DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(info, nullptr, &DeviceInterfaceGuid, 0, &data));
    DWORD needed = 0;
    // The first call passes no buffer. It is meant to fail, and its use is the size it leaves in
    // needed.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(info, &data, nullptr, 0, &needed, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // 4 bytes for cbSize, then the path, then the closing zero. The record type itself is 5 bytes:
    // cbSize and the first character, without padding.
    EXPECT_EQ(needed, 4 + device.Folder().size() + 1);
    EXPECT_EQ(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A), 5u);

    // Filled with 'z' so that the path read back below ends in the right place only if the call
    // wrote the closing zero itself.
    std::vector<char> record(needed, 'z');
    auto detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(record.data());
    // cbSize must be the fixed size of the record type, 5, and neither the length of the whole
    // buffer nor a padded 8.
    detail->cbSize = 8;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(info, &data, detail, needed, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    // One byte short of needed is refused, so the closing zero counts as part of the required
    // size.
    EXPECT_FALSE(
        SetupDiGetDeviceInterfaceDetailA(info, &data, detail, needed - 1, nullptr, nullptr));
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(info, &data, detail, needed, nullptr, nullptr));
    EXPECT_EQ(std::string(record.data() + 4), device.Folder());
    SetupDiDestroyDeviceInfoList(info);
}

TEST_F(UsbDeviceTest, ClassDevicesNeedTheInterfaceFlagAndAClass) {
    // The flags and the class are tested one at a time: here the class is given but
    // DIGCF_DEVICEINTERFACE is absent, below it is the other way round.
    EXPECT_EQ(SetupDiGetClassDevsA(&DeviceInterfaceGuid, nullptr, nullptr, DIGCF_PRESENT),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(
        SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
        INVALID_HANDLE_VALUE);
}

// --- the file stand-ins on device paths

TEST_F(UsbDeviceTest, PipeHandles) {
    devicesim::Device& device = StartDevice();
    std::string pipe = device.Folder() + "\\PIPE01";
    // A pipe can't be created by the caller, so any wish other than opening what exists must fail;
    // CREATE_ALWAYS stands for these.
    EXPECT_EQ(CreateFileA(pipe.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HANDLE h = CreateFileA(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(h, nullptr);
    // Nothing there: a zero time-out returns at once.
    ASSERT_TRUE(SetPipeTimeout(h, 0));
    uint8_t buffer[4];
    // Preset to 99 so that the zero checked below proves that a timed-out read still sets the
    // count.
    DWORD got = 99;
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(got, 0u);
    // Opened for reading only.
    EXPECT_FALSE(WriteFile(h, buffer, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle has to stay invalid for closing, reading and setting the time-out alike.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetPipeTimeout(h, 0));
}

TEST_F(UsbDeviceTest, DeviceInterfaceHandleIsNoPipe) {
    devicesim::Device& device = StartDevice();
    // The device folder itself opens, even for reading and writing, but the handle carries no
    // data: a write fails for its kind, not for missing access.
    HANDLE h = CreateFileA(device.Folder().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint8_t b = 0;
    DWORD moved = 0;
    EXPECT_FALSE(WriteFile(h, &b, 1, &moved, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_FALSE(SetPipeTimeout(h, 0));
    EXPECT_TRUE(CloseHandle(h));
    // A folder that is not a device does not open.
    EXPECT_EQ(CreateFileA(root_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(UsbDeviceTest, MissingPathIsFileNotFound) {
    // The folder is missing as well as the pipe, and the error is still ERROR_FILE_NOT_FOUND, not
    // one for a missing path.
    std::string missing = root_ + "\\nothing\\PIPE00";
    EXPECT_EQ(CreateFileA(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

// --- one download or learning session per device

namespace {

// Another process's claim on a device folder: a lock of its own open of the folder.
class ForeignClaim {
public:
    explicit ForeignClaim(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~ForeignClaim() {
        // Closing the descriptor also drops the lock, so the claim lasts as long as the object.
        // fd_ is negative if the folder did not open.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice, and the first close would end the claim early.
    ForeignClaim(const ForeignClaim&) = delete;
    ForeignClaim& operator=(const ForeignClaim&) = delete;
    // LOCK_NB makes a held lock return false at once; without it the test would hang waiting for
    // pipes that it holds itself.
    bool Take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd_;
};

} // namespace

TEST_F(UsbDeviceTest, DeviceClaimedElsewhereIsRefusedAsInUse) {
    devicesim::Device& device = StartDevice();
    ForeignClaim other(device.Folder());
    ASSERT_TRUE(other.Take());
    for (PipeOpenPolicy policy : {PipeOpenPolicy::Designer, PipeOpenPolicy::ScriptTool}) {
        std::vector<AnsiString> lines;
        EXPECT_FALSE(OpenDownloadLink([&](const AnsiString& l) { lines.push_back(l); }, policy,
                                      LongTimeout));
        EXPECT_FALSE(PipesOpen());
        // The reason outlives the failed opening, which is how a device in use can be told from
        // one that is absent.
        EXPECT_EQ(DevicePipesOpenError(), DWORD(ERROR_BUSY));
        ASSERT_EQ(lines.size(), 1u);
        // Pos counts from 1 and gives 0 for no match: the line must begin with the in-use text and
        // name the device folder somewhere in it.
        EXPECT_EQ(lines[0].Pos(DeviceInUseText), 1) << lines[0].c_str();
        EXPECT_NE(lines[0].Pos(vcl::FromNativePath(device.Folder())), 0);
    }
    // Nothing was sent to the device.
    EXPECT_EQ(device.RequestCount(), 0u);
    EXPECT_TRUE(dialogs_.MessageBoxes().empty());
}

TEST_F(UsbDeviceTest, OpenPipesHoldTheDeviceUntilClosed) {
    devicesim::Device& device = StartDevice();
    OpenPipes();
    {
        ForeignClaim other(device.Folder());
        // Refused while the pipes are open. This claimant goes out of scope before the pipes are
        // opened again.
        EXPECT_FALSE(other.Take());
    }
    // Both pipes of this process share the claim; a new opening here takes it again.
    OpenDevicePipes(PipeOpenPolicy::Designer);
    ASSERT_TRUE(PipesOpen());
    EXPECT_TRUE(Transact(HelloRequest, 7, LongTimeout));
    CloseDevicePipes();
    ForeignClaim after(device.Folder());
    // Succeeds only if closing the pipes let go of every lock on the folder, including the one
    // taken by the second opening.
    EXPECT_TRUE(after.Take());
}

TEST_F(UsbDeviceTest, NoDeviceIsStillSaidAsNotFound) {
    std::vector<AnsiString> lines;
    OpenDownloadLink([&](const AnsiString& l) { lines.push_back(l); }, PipeOpenPolicy::Designer,
                     LongTimeout);
    ASSERT_EQ(lines.size(), 1u);
    // Compared whole, not by its beginning: without a device there is no folder to name.
    EXPECT_EQ(lines[0], AnsiString(DeviceNotFoundText));
}
