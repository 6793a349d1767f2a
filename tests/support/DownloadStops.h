// A program's download window stopped as a person stops it, with the real main window
// behind it, for either program: while the window waits for the panel's first reply
// or for a block's, by 取消下载, Escape, the window's close box or the main window's
// close box; and a quit with unsaved work that the user takes back.
#pragma once

#include "BlockTransfer.h"
#include "DeviceFrame.h"
#include "DeviceSim.h"
#include "Forms.h"
#include "Gbk.h"
#include "Hooks.h"
#include "LinkWindows.h"
#include "RealEvents.h"
#include "SetupApi.h"
#include "StdCtrls.h"
#include "StringLines.h"
#include "UsbDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stops {

struct Download {
    TForm* window;                 // the download window
    TControl* open;                // its button that opens the link
    TControl* start;               // its button that starts the download
    TControl* cancel;              // 取消下载
    TLabel* waiting;               // where it says that it waits
    std::function<bool()> running; // whether its worker runs
    TMemo* log;                    // its log
    // The line the main window shows last in its log or status bar, "" when none;
    // and forgetting it.
    std::function<std::string()> mainSays;
    std::function<void()> mainForgets;
    std::function<void()> openWindow; // as a person does; returns once the window closed
    uint8_t command;                  // the block command
    std::function<int(const devicesim::Device&)> ends; // end commands the device took
};

// The device in folder and the image's file given to the download's file dialog,
// while it lives.
class Bench {
public:
    Bench(const std::string& folder, const std::string& image) : folder_(folder) {
        setenv(win32::UsbRootVariable, folder.c_str(), 1);
        previousFiles_ = vcl::SetFileDialogHook([image](vcl::FileDialogRequest& request) {
            request.FileName = AnsiString(image);
            return true;
        });
    }
    ~Bench() {
        vcl::SetFileDialogHook(previousFiles_);
        unsetenv(win32::UsbRootVariable);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // A new device, named by the run.
    devicesim::Device& Device(int run) {
        device_.reset();
        device_ = std::make_unique<devicesim::Device>("device" + std::to_string(run), folder_);
        EXPECT_TRUE(device_->Start()) << device_->Error();
        return *device_;
    }

private:
    std::string folder_;
    vcl::FileDialogHook previousFiles_;
    std::unique_ptr<devicesim::Device> device_;
};

enum class Phase { FirstReply, BlockReply };
enum class Way { Cancel, Escape, CloseBox, MainCloseBox };

// Each stop, during each wait: the wait text shows and 取消下载 can be clicked while the
// reply is awaited; the stop ends the wait with no error box and sends nothing more,
// the log says what the panel holds, the link is closed, and the main window says it
// too, unless the program is quitting. The main window's close query is asked with
// the download still running; it agrees, then refuses the close that goes on, so that
// the test's program lives on.
inline void EveryStopEndsTheWait(const std::string& folder, const std::string& image,
                                 const Download& d, real::BoxAnswers& boxes) {
    Bench bench(folder, image);
    // Reply windows of three seconds (thirty for the script tool's blocks), the wait
    // text after three: a reply that does not come is waited for well past it.
    SetLinkTimeScale(3);
    TForm* main = Application->MainForm();
    ASSERT_NE(main, nullptr);
    const struct {
        Phase phase;
        Way way;
        const char* name;
    } cases[] = {
        {Phase::BlockReply, Way::Cancel, "block reply, 取消下载"},
        {Phase::BlockReply, Way::Escape, "block reply, Escape"},
        {Phase::BlockReply, Way::CloseBox, "block reply, close box"},
        {Phase::FirstReply, Way::Cancel, "first reply, 取消下载"},
        {Phase::FirstReply, Way::Escape, "first reply, Escape"},
        {Phase::FirstReply, Way::CloseBox, "first reply, close box"},
        {Phase::BlockReply, Way::MainCloseBox, "block reply, main window's close box"},
        {Phase::FirstReply, Way::MainCloseBox, "first reply, main window's close box"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devicesim::Device& device = bench.Device(run++);
        // The hello's reply, or that of the fourth request after it, comes after the
        // test.
        device.DelayReply(c.phase == Phase::FirstReply ? 0 : 4, 600000);
        d.mainForgets();
        const TCloseQueryEvent previousQuery = main->OnCloseQuery;
        int asked = 0;
        bool runningWhenAsked = false;
        main->OnCloseQuery = [&](TObject*, bool& canClose) {
            if (asked++ == 0)
                runningWhenAsked = d.running();
            canClose = asked == 1;
        };
        size_t sent = 0;
        bool waitShown = false;
        bool cancelEnabled = false;
        real::Later inside(
            [&] { return d.window->Visible(); },
            [&] {
                real::Click(d.open);
                if (c.phase == Phase::BlockReply) {
                    ASSERT_TRUE(real::WaitUntil([&] { return d.start->Enabled(); }, 60000));
                    real::Click(d.start);
                }
                waitShown = real::WaitUntil(
                    [&] { return d.waiting->Caption().str() == LinkWaitText; }, 60000);
                cancelEnabled = d.cancel->Enabled();
                sent = device.RequestCount();
                switch (c.way) {
                case Way::Cancel:
                    real::Click(d.cancel);
                    break;
                case Way::Escape:
                    real::Key(Qt::Key_Escape);
                    break;
                case Way::CloseBox:
                    real::CloseBox(d.window->Widget());
                    break;
                case Way::MainCloseBox:
                    real::CloseBox(main->Widget());
                    break;
                }
                EXPECT_TRUE(real::WaitUntil([&] { return !d.running(); }, 60000));
                if (c.way == Way::Cancel) {
                    // The window stays; it goes as a person leaves it.
                    EXPECT_TRUE(d.window->Visible());
                    real::Key(Qt::Key_Escape);
                }
            },
            60000);
        d.openWindow();
        EXPECT_TRUE(inside.Done());
        EXPECT_TRUE(waitShown);
        EXPECT_TRUE(cancelEnabled);
        EXPECT_FALSE(d.window->Visible());
        EXPECT_FALSE(d.running());
        real::Process(300);
        EXPECT_EQ(device.RequestCount(), sent);
        EXPECT_EQ(d.ends(device), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        const std::string said =
            c.phase == Phase::FirstReply ? LinkCancelledText : DownloadCancelledText;
        EXPECT_EQ(Lines(*d.log->Lines()), std::vector<std::string>{said});
        EXPECT_EQ(d.mainSays(), c.way == Way::MainCloseBox ? "" : said);
        EXPECT_EQ(asked, c.way == Way::MainCloseBox ? 2 : 0);
        EXPECT_EQ(runningWhenAsked, c.way == Way::MainCloseBox);
        EXPECT_FALSE(DevicePipesOpen());
        main->OnCloseQuery = previousQuery;
        boxes.Clear();
    }
    SetLinkTimeScale(1);
}

// Unsaved work (made by change), a download under way, the main window's close box:
// the save question comes while the download runs; its cancel button (cancelCaption)
// keeps the program and the download, which finishes.
inline void
AQuitTakenBackLeavesTheDownloadRunning(const std::string& folder, const std::string& image,
                                       const Download& d, real::BoxAnswers& boxes,
                                       const std::function<void()>& change, const char* question,
                                       const QString& cancelCaption, unsigned blockDelay) {
    Bench bench(folder, image);
    devicesim::Device& device = bench.Device(0);
    device.SetCommandDelay(d.command, blockDelay);
    change();
    TForm* main = Application->MainForm();
    ASSERT_NE(main, nullptr);
    const TCloseQueryEvent previousQuery = main->OnCloseQuery;
    bool runningWhenAsked = false;
    main->OnCloseQuery = [&](TObject* sender, bool& canClose) {
        runningWhenAsked = d.running();
        previousQuery(sender, canClose);
    };
    boxes.Answer(cancelCaption);
    bool finished = false;
    real::Later inside([&] { return d.window->Visible(); },
                       [&] {
                           real::Click(d.open);
                           ASSERT_TRUE(real::WaitUntil([&] { return d.start->Enabled(); }, 60000));
                           real::Click(d.start);
                           ASSERT_TRUE(
                               real::WaitUntil([&] { return device.RequestCount() >= 3; }, 60000));
                           real::CloseBox(main->Widget());
                           ASSERT_TRUE(real::WaitUntil([&] { return !d.running(); }, 60000));
                           finished = true;
                           real::Key(Qt::Key_Escape);
                       },
                       60000);
    d.openWindow();
    EXPECT_TRUE(inside.Done());
    EXPECT_TRUE(finished);
    main->OnCloseQuery = previousQuery;
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{vcl::ToQString(AnsiString(question))});
    EXPECT_TRUE(runningWhenAsked);
    EXPECT_EQ(Lines(*d.log->Lines()), std::vector<std::string>{"Down Load Finish !"});
    EXPECT_EQ(d.ends(device), 1);
    EXPECT_TRUE(main->Visible());
    EXPECT_TRUE(main->ModifiedMark());
    boxes.Clear();
}

} // namespace stops
