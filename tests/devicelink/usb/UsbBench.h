// The emulated USB bus of a test program: made before any test, so before libusb is
// first used; the program skips (77) when it does not run under umockdev.
#pragma once

#include "UsbPanel.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

inline usbpanel::Bench* bench = nullptr;

class BenchEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        bench = new usbpanel::Bench;
        if (!bench->Usable()) {
            std::printf("not under umockdev's preload library: skipped\n");
            std::fflush(stdout);
            std::_Exit(77);
        }
    }
    void TearDown() override {
        delete bench;
        bench = nullptr;
    }
};
inline const auto* const benchEnvironment =
    ::testing::AddGlobalTestEnvironment(new BenchEnvironment);
