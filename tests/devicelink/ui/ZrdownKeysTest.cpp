// The download window as a person closes it: Escape, wherever the focus is.
#include "Zrdown.h"

#include "RealEvents.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {
TEST(ZrdownKeys, EscapeClosesTheWindowWithTheFocusInTheLog) {
    real::Watchdog watchdog(3000);
    Application->CreateForm(zrDown);
    ASSERT_NE(zrDown, nullptr);
    // The window it is opened from, active again whenever it closes.
    QWidget main;
    main.resize(200, 100);
    main.show();
    // Twice: the second opening as the first.
    for (int opening = 1; opening <= 2; ++opening) {
        ASSERT_TRUE(real::Activate(&main));
        bool inLog = false;
        real::Later inside(
            [] {
                return zrDown->Visible() && real::FocusWindow() == zrDown->Widget()->windowHandle();
            },
            [&] {
                real::Click(zrDown->Memo1);
                inLog = real::KeyTarget() == zrDown->Memo1->Widget();
                real::Key(Qt::Key_Escape);
            });
        zrDown->ShowModal();
        real::Process(20);
        ASSERT_TRUE(inside.Done()) << "opening " << opening;
        EXPECT_TRUE(inLog) << "opening " << opening;
        EXPECT_FALSE(zrDown->Visible()) << "opening " << opening;
    }
    delete zrDown;
}
} // namespace
