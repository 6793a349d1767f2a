// Each test gets its own device root, pipes closed before and after.
#pragma once

#include "DeviceFrame.h"
#include "DeviceSim.h"
#include "ScriptedDialogs.h"
#include "SetupApi.h"
#include "UsbDevice.h"
#include "ZRComm.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class LinkTest : public ::testing::Test {
protected:
    // Replies of a working device come at once; this only bounds a broken test.
    static constexpr DWORD LongTimeout = 5000;
    // For exchanges that are meant to fail: each failed try costs one of these.
    static constexpr DWORD ShortTimeout = 400;

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "m63-link-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        setenv(win32::UsbRootVariable, root_.c_str(), 1);
        CloseDevicePipes();
    }

    void TearDown() override {
        CloseDevicePipes();
        devices_.clear();
        unsetenv(win32::UsbRootVariable);
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }

    devicesim::Device& StartDevice(const std::string& name = "device0") {
        devices_.push_back(std::make_unique<devicesim::Device>(name, root_));
        devicesim::Device& d = *devices_.back();
        EXPECT_TRUE(d.Start()) << d.Error();
        return d;
    }

    static bool PipesOpen() {
        return WritePipe != INVALID_HANDLE_VALUE && ReadPipe != INVALID_HANDLE_VALUE;
    }

    void OpenPipes() {
        OpenDevicePipes(PipeOpenPolicy::ScriptTool);
        ASSERT_TRUE(PipesOpen());
    }

    static std::vector<uint8_t> Reply(int count) {
        return std::vector<uint8_t>(MyComm.ReplyBuffer, MyComm.ReplyBuffer + count);
    }

    std::string root_;
    std::vector<std::unique_ptr<devicesim::Device>> devices_;
};

// Scales the link's time-outs while it lives, for exchanges meant to fail: each failed
// try but the first waits for a quiet line and a hello's reply.
struct ScaledLink {
    explicit ScaledLink(double scale) { SetLinkTimeScale(scale); }
    ~ScaledLink() { SetLinkTimeScale(1); }
    ScaledLink(const ScaledLink&) = delete;
    ScaledLink& operator=(const ScaledLink&) = delete;
};

// Requests of the device protocol (L first).
inline const std::vector<uint8_t> QueryRequest = {0x01, 0x00};
inline const std::vector<uint8_t> HelloRequest = {0x02, 0x00, 0x00};
inline const std::vector<uint8_t> EndRequest = {0x01, 0x10};

// 00 90 a3 a2 a1 a0 00 and 4096 data bytes.
inline std::vector<uint8_t> DesignerBlock(uint32_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> r = {0x00,
                              0x90,
                              static_cast<uint8_t>((address >> 24) & 0x0F),
                              static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address),
                              0x00};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// 86 78 00 a2 a1 a0 80 and 128 data bytes.
inline std::vector<uint8_t> ScriptBlock(uint32_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> r = {0x86,
                              0x78,
                              0x00,
                              static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address),
                              0x80};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}
