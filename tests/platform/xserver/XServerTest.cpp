#include "Forms.h"
#include "RealEvents.h"
#include "StdCtrls.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

// The test program meets a real X server and window manager: a shown form is
// activated by the window manager and typed keys land in its focused control.
TEST(XServer, AShownFormTakesTheKeyboard) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(8, 8, 280, 150);
    form.Show();
    ASSERT_TRUE(real::Activate(memo->Widget()));
    memo->SetFocus();
    ASSERT_TRUE(real::WaitUntil([&] { return memo->Focused(); }));
    real::Type("abc");
    EXPECT_EQ(memo->Text(), AnsiString("abc"));
}
