// The static text control.
#include "StaticTexts.h"

#include <QLabel>
#include <gtest/gtest.h>

// A single & marks the accelerator and is dropped, while && stands for one literal &. Caption()
// must still return the string as it was set, so the two readings are compared separately.
TEST(StaticTextTest, ShowsItsCaptionWithoutAcceleratorMarks) {
    TStaticText t(nullptr);
    t.SetCaption("&Name && more");
    EXPECT_EQ(t.Caption(), "&Name && more");
    auto* label = static_cast<QLabel*>(t.Widget());
    EXPECT_EQ(label->text(), QStringLiteral("Name & more"));
    EXPECT_FALSE(t.TabStop());
}

TEST(StaticTextTest, AutoSizeFollowsTheText) {
    TStaticText t(nullptr);
    t.SetCaption(" 分 ");
    const int shortWidth = t.Width();
    t.SetCaption(" 毫秒毫秒 ");
    EXPECT_GT(t.Width(), shortWidth);
    t.SetAutoSize(false);
    // With auto-size off, the 10 pixels set here must survive the next caption, although that text
    // needs far more room.
    t.SetBounds(0, 0, 10, 10);
    t.SetCaption("a much longer caption");
    EXPECT_EQ(t.Width(), 10);
    t.SetAlignment(taRightJustify);
    EXPECT_TRUE(static_cast<QLabel*>(t.Widget())->alignment() & Qt::AlignRight);
}
