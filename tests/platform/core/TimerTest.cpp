/*
 * Checks a TTimer against the real Qt event loop: each test sets an interval and an OnTimer
 * handler, then pumps events until the handler has left its mark in a captured local. Waiting for
 * something to happen goes through PumpUntil, which stops early. Proving that nothing happens goes
 * through PumpFor, which spends its whole time. The handlers run inside processEvents on the
 * test's own thread, so the counters need no locking.
 */
#include "ScriptedDialogs.h"
#include "SysUtils.h"
#include "Timers.h"

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Runs the event loop until done() holds or a generous bound passes.
bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        // The bound is tested after done(), so a condition that already holds returns true without
        // pumping at all.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the event loop for a while; long enough for a 1 ms timer to fire many times.
void PumpFor(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
} // namespace

TEST(Timer, DefaultsOfTheLibrary) {
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
}

TEST(Timer, FiresThroughTheEventLoopOnly) {
    TTimer timer;
    int fired = 0;
    TObject* sender = nullptr;
    timer.OnTimer = [&](TObject* s) {
        ++fired;
        sender = s;
    };
    timer.SetInterval(1);
    // Without the event loop nothing fires, however long it is.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fired, 0);
    // Waiting for two calls shows that the timer repeats; a single-shot timer would run into the
    // 30 second bound.
    ASSERT_TRUE(PumpUntil([&] { return fired >= 2; }));
    EXPECT_EQ(sender, &timer);
}

TEST(Timer, DisabledOrZeroIntervalNeverFires) {
    int fired = 0;
    TTimer disabled;
    disabled.OnTimer = [&](TObject*) { ++fired; };
    disabled.SetInterval(1);
    disabled.SetEnabled(false);
    TTimer zero;
    zero.OnTimer = [&](TObject*) { ++fired; };
    zero.SetInterval(0);
    PumpFor(50);
    EXPECT_EQ(fired, 0);

    // Enabling again starts it.
    disabled.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return fired >= 1; }));
}

TEST(Timer, HandlerMayStopOrFreeItsTimer) {
    int fired = 0;
    TTimer stopping;
    stopping.SetInterval(1);
    stopping.OnTimer = [&](TObject* s) {
        ++fired;
        static_cast<TTimer*>(s)->SetEnabled(false);
    };
    ASSERT_TRUE(PumpUntil([&] { return fired == 1; }));
    // Thirty more milliseconds would let a 1 ms timer fire again if the stop from inside the
    // handler had not worked.
    PumpFor(30);
    EXPECT_EQ(fired, 1);

    // Freed from inside its own OnTimer (ASan checks nothing touches it afterwards).
    bool freed = false;
    auto* self = new TTimer;
    self->SetInterval(1);
    self->OnTimer = [&freed](TObject* s) {
        delete static_cast<TTimer*>(s);
        freed = true;
    };
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    PumpFor(10);
}

TEST(Timer, ExceptionOfTheHandlerIsShownNotPropagated) {
    ScriptedDialogs dialogs;
    TTimer timer;
    timer.SetInterval(1);
    int fired = 0;
    timer.OnTimer = [&](TObject* s) {
        ++fired;
        // Stopping comes before the throw, because nothing after the throw runs; a timer left
        // enabled could raise a second message box and break the count below.
        static_cast<TTimer*>(s)->SetEnabled(false);
        throw EConvertError("'abc' is not a valid integer value");
    };
    ASSERT_TRUE(PumpUntil([&] { return fired == 1; }));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The shown text ends in a full stop that the thrown message does not have.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "'abc' is not a valid integer value.");
}
