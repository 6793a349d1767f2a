// Panels on an emulated USB bus (testing/usbpanel) as the soak's devices: each run a
// fresh panel at an address of its own, found through the panel id list. A panel
// dealt Fate::PipesGone is unplugged at once, as a panel dropping off the bus. Made
// before anything uses libusb, in a process under umockdev's preload library.
#pragma once

#include "SoakPatterns.h"
#include "UsbBus.h"
#include "UsbPanel.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace linksoak {

class UsbPanels : public DeviceSource {
public:
    UsbPanels() = default;
    ~UsbPanels() override { Release(); }
    UsbPanels(const UsbPanels&) = delete;
    UsbPanels& operator=(const UsbPanels&) = delete;

    // False outside umockdev's preload library.
    bool Usable() const { return bench_.Usable(); }

    devicesim::Device* Fresh(unsigned run, std::string& error) override {
        Release();
        usbpanel::PanelSpec spec;
        spec.address = static_cast<uint8_t>(2 + run % 120);
        spec.port = spec.address;
        panel_ = bench_.Plug(spec);
        if (panel_ == nullptr) {
            error = bench_.Error();
            return nullptr;
        }
        gone_ = quit_ = false;
        watcher_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return gone_ || quit_; });
            if (gone_) {
                lock.unlock();
                bench_.Unplug(panel_);
            }
        });
        return &panel_->Device();
    }

    void PipesGone() override {
        std::lock_guard<std::mutex> lock(mutex_);
        gone_ = true;
        changed_.notify_all();
    }

    void Release() override {
        if (panel_ == nullptr)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            changed_.notify_all();
        }
        watcher_.join();
        bench_.Unplug(panel_); // nothing when it has gone already
        panel_ = nullptr;
    }

private:
    // The panel id list, in the environment before the bench's threads run: a variable
    // added later may move the environment while they read it.
    struct PanelIds {
        PanelIds() { setenv(win32::UsbIdsVariable, "1A2B:3C4D", 1); }
        ~PanelIds() { unsetenv(win32::UsbIdsVariable); }
    } ids_;
    usbpanel::Bench bench_;
    usbpanel::Panel* panel_ = nullptr;
    std::thread watcher_; // unplugs the panel when its pipes are to go
    std::mutex mutex_;
    std::condition_variable changed_;
    bool gone_ = false;
    bool quit_ = false;
};

} // namespace linksoak
