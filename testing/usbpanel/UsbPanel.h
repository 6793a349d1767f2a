// Panels on an emulated USB bus, for tests: a umockdev testbed holds each panel as
// a USB device with one vendor-specific interface (bulk OUT 0x01 and IN 0x81 unless
// told otherwise) whose usbfs requests are answered here, the bytes going to and
// coming from a simulated device (devicesim) in a private folder. The process must
// run with libumockdev-preload in LD_PRELOAD; make the bench before anything uses
// libusb.
#pragma once

#include "DeviceSim.h"

#include <cstdint>
#include <memory>
#include <string>

namespace usbpanel {

struct PanelSpec {
    uint16_t vendor = 0x1A2B;
    uint16_t product = 0x3C4D;
    uint16_t packet = 64; // max packet size of both endpoints
    bool interruptIn = false;
    bool inFirst = false; // the IN endpoint comes first: no panel layout
    bool vendorClass = true;
    std::string name = "M63 emulated panel";
    uint8_t bus = 1;
    uint8_t address = 2;
    uint8_t port = 1;
    // Replies come in packets of at most this many bytes (0: the max packet size);
    // each shorter than the max packet size ends the transfer that takes it.
    uint16_t chunk = 0;
    // A transfer that took a whole packet ends when no more bytes are waiting (as
    // after a zero-length packet); false keeps it open for more bytes.
    bool zeroLengthPackets = true;
};

class Bench;

class Panel {
public:
    ~Panel();
    devicesim::Device& Device() { return *device_; }
    const std::string& Node() const { return node_; }
    const PanelSpec& Spec() const { return spec_; }

    struct Impl; // the emulation's state

private:
    friend class Bench;
    friend struct PanelAccess;
    Panel() = default;
    PanelSpec spec_;
    std::string node_;
    std::string sysPath_;
    std::unique_ptr<devicesim::Device> device_;
    std::unique_ptr<Impl> impl_;
};

class Bench {
public:
    Bench();
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // False when the process does not run under umockdev's preload library.
    bool Usable() const { return usable_; }
    // Plugs in a panel; null with why in Error() when that failed.
    Panel* Plug(const PanelSpec& spec);
    // Unplugs: the "remove" event, waiting transfers end with ESHUTDOWN and every later
    // request with ENODEV.
    void Unplug(Panel* panel);
    const std::string& Error() const { return error_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool usable_ = false;
    std::string error_;
};

} // namespace usbpanel
