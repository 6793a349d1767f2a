/*
 * Puts the main window into three states, grabs each as an image and saves it as a PNG through
 * ShotPath. Each test drives the fixture's form, then runs the event queue so that pending work is
 * done before the grab. The checks look for a few colours and compare nothing with stored
 * pictures.
 */
#include "WindowFixture.h"

#include <QDir>
#include <QImage>

namespace {

// Samples every third pixel both ways, so the result is a lower bound on the colours present; a
// null image gives 0.
int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}
} // namespace

using ScreenshotTest = WindowFixture;

TEST_F(ScreenshotTest, AKeyView) {
    const int n = AddKey();
    At(0, 3);
    F()->DeviceCodeButtons[1]->Click();
    Key(n).CodeRows[2].Content = "01 02 \"AT\"";
    // The row was changed in the data, not through the grid, so the test leaves the key and
    // selects it again; key 1 is node 6.
    Select(4);
    Select(n + 5);
    QCoreApplication::processEvents();
    QImage shot = F()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(DistinctColours(shot), 3);
    EXPECT_TRUE(shot.save(ShotPath("key-view.png")));
}

TEST_F(ScreenshotTest, AHighlightedScriptView) {
    F()->ToolButtonAddScriptClick(nullptr);
    F()->SynEdit->SetText("' sums the first bytes\r\nsum = 0\r\nfor i = 0 to 15\r\n"
                          "  sum = sum + memreadbyte(i) band 0xFF\r\nnext\r\n"
                          "if sum > 017 then print \"big\" else print \"small\"\r\nend");
    QCoreApplication::processEvents();
    QImage shot = F()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    QImage editor = F()->SynEdit->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool blue = false, green = false;
    for (int y = 0; y < editor.height(); ++y)
        for (int x = 0; x < editor.width(); ++x) {
            // One pixel of the exact colour is enough, so blended glyph edges do no harm.
            blue = blue || editor.pixel(x, y) == qRgb(0, 0, 255);
            green = green || editor.pixel(x, y) == qRgb(0, 128, 0);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(green);
    EXPECT_TRUE(shot.save(ShotPath("script-view.png")));
}

TEST_F(ScreenshotTest, TheMemoryView) {
    for (int i = 0; i < 64; ++i)
        MyTree.MemoryImage[i] = static_cast<uint8_t>('A' + i % 26);
    Select(4);
    QCoreApplication::processEvents();
    QImage shot = F()->MemoryList->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(shot.height(), 20);
    // The header is green, the rows cyan.
    const int w = F()->MemoryList->Canvas()->TextWidth("0");
    const int h = F()->MemoryList->ItemHeight();
    // With w = 8 and h = 16 the sampled points are (68, 8) in the first row and (68, 24) in the
    // second.
    EXPECT_EQ(shot.pixel(8 * w + w / 2, h / 2), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(8 * w + w / 2, h + h / 2), qRgb(0, 255, 255));
    EXPECT_TRUE(F()->Widget()->grab().save(ShotPath("memory-view.png")));
}
