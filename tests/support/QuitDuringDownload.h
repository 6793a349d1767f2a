// Quitting a program while its download window waits for a reply that was lost: the
// main window's close box, clicked as the window manager passes the click on, stops
// the download at once, nothing more goes to the device, the download window closes
// saying why, and the main window's close goes on. One run, for either program.
#pragma once

#include "DeviceSim.h"
#include "Forms.h"
#include "Hooks.h"
#include "RealEvents.h"
#include "SetupApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quit {

struct Download {
    TForm* window;                                 // the download window
    TControl* open;                                // its button that opens the link
    TControl* start;                               // its button that starts the download
    std::function<bool()> running;                 // whether its worker runs
    std::function<std::vector<std::string>()> log; // its log lines
    uint8_t command;                               // the block command
    uint32_t lostAt;                               // the block whose reply is lost
    size_t lostIndex;                              // its request on the device (the hello is 0)
};

// The device lives in folder; the image to send is image; openWindow opens the
// download window as a person does (it returns once that window has closed).
inline void QuitWhileAReplyIsLost(const std::string& folder, const std::string& image,
                                  const Download& d, const std::function<void()>& openWindow,
                                  const char* cancelledText) {
    setenv(win32::UsbRootVariable, folder.c_str(), 1);
    devicesim::Device device("device0", folder);
    ASSERT_TRUE(device.Start()) << device.Error();
    device.SetFate(d.lostIndex, devicesim::Fate::Drop, 1000);
    std::atomic<bool> lost{false};
    device.SetRequestLog([&](const std::vector<uint8_t>& r) {
        lost = lost || (r.size() > 6 && r[1] == d.command &&
                        (uint32_t(r[3]) << 16 | uint32_t(r[4]) << 8 | r[5]) == d.lostAt);
    });
    const vcl::FileDialogHook previousFiles =
        vcl::SetFileDialogHook([&](vcl::FileDialogRequest& request) {
            request.FileName = AnsiString(image);
            return true;
        });
    // The main window's close query is asked; it keeps the test's program running.
    bool asked = false;
    TForm* main = Application->MainForm();
    ASSERT_NE(main, nullptr);
    const TCloseQueryEvent previousQuery = main->OnCloseQuery;
    main->OnCloseQuery = [&](TObject*, bool& canClose) {
        asked = true;
        canClose = false;
    };
    size_t sent = 0;
    std::chrono::steady_clock::time_point stop;
    real::Later inside([&] { return d.window->Visible(); },
                       [&] {
                           real::Click(d.open);
                           real::Click(d.start);
                           ASSERT_TRUE(real::WaitUntil([&] { return lost.load(); }, 60000));
                           ASSERT_TRUE(d.running());
                           real::Process(300); // the worker waits for the reply
                           sent = device.RequestCount();
                           stop = std::chrono::steady_clock::now();
                           real::CloseBox(main->Widget());
                       });
    openWindow();
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_TRUE(inside.Done());
    EXPECT_FALSE(d.window->Visible());
    EXPECT_FALSE(d.running());
    // Far within one reply window of the script tool (ten seconds) and the four the
    // lost reply would cost.
    EXPECT_LT(closed - stop, std::chrono::seconds(5));
    EXPECT_TRUE(real::WaitUntil([&] { return asked; }));
    real::Process(300);
    device.SetRequestLog(nullptr);
    EXPECT_EQ(device.RequestCount(), sent);
    EXPECT_EQ(d.log(), std::vector<std::string>{cancelledText});
    main->OnCloseQuery = previousQuery;
    vcl::SetFileDialogHook(previousFiles);
    unsetenv(win32::UsbRootVariable);
}

} // namespace quit
