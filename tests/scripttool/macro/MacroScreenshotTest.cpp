/*
 * Fills the macro canvas and the IR macro dialog with sample keys, renders them to images and
 * saves these as PNG files in the build folder. The checks on the pictures are coarse, a few exact
 * colours or a number of colours, so they show that something was drawn but not that it looks
 * right. The model is written to directly, which means a test has to ask for painting and run the
 * event loop before it grabs a widget.
 */
#include "IrHexText.h"
#include "MacroFixture.h"

#include <QDir>
#include <QImage>
#include <set>

namespace macro_screenshot_test {
using namespace macrotest;

namespace {
QString ShotPath(const char* name) {
    // The folder is made on demand because QImage::save doesn't create missing folders.
    QDir dir(QStringLiteral(M63_BINARY_DIR "/screenshots/scripttool"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QString::fromLatin1(name));
}

int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    // Steps of two in both directions look at about a quarter of the pixels. The result is a lower
    // bound, enough to tell a drawn window from a blank one.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}
} // namespace

using MacroScreenshotTest = MacroFixture;

TEST_F(MacroScreenshotTest, TheMacroCanvas) {
    NewProjectWithKeys(
        {{"电视\r\n开机", "01 02"}, {"空调", ""}, {"未定义", ""}, {"音量+", "\"VOL\""}});
    M().Keys[1].Type = MacroIrCode;
    M().Keys[1].Code = ExpandIrHexText(ShortIrCode());
    M().Keys[2].Type = MacroNoType;
    M().Keys[3].IconData = IconImage();
    M().Keys[3].Icon = PrjMacro::MakeIcon(M().Keys[3].IconData);
    // The keys were changed behind the canvas's back, so it has to be repainted by hand.
    M().PaintMacroGrid();
    QCoreApplication::processEvents();
    QImage shot = F()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    QImage canvas =
        F()->ScrollBox1->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Set once a pixel matches exactly and never cleared. Every pixel is visited, so thin lines
    // are found too.
    bool blue = false, aqua = false;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            blue = blue || canvas.pixel(x, y) == qRgb(0, 0, 255);
            aqua = aqua || canvas.pixel(x, y) == qRgb(0, 255, 255);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(aqua);
    EXPECT_TRUE(shot.save(ShotPath("macro-canvas.png")));
}

TEST_F(MacroScreenshotTest, TheIrMacroDialog) {
    NewProjectWithKeys({{"电视", ""}});
    M().Keys[0].IconData = IconImage();
    M().Keys[0].Icon = PrjMacro::MakeIcon(M().Keys[0].IconData);
    TIRMacroDef* d = IRMacroDef;
    d->IRName->SetText("电视");
    d->SlotText = ExpandIrHexText(ShortIrCode());
    ShowIrCodeStatus(d->SlotText);
    // Shown without a modal loop, so the test goes on and can grab it.
    d->Show();
    QCoreApplication::processEvents();
    QImage shot = d->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(DistinctColours(shot), 3);
    EXPECT_EQ(d->IRFileName->Text(), "A_Code 红外码有效");
    EXPECT_TRUE(shot.save(ShotPath("ir-macro-dialog.png")));
    d->Hide();
}

} // namespace macro_screenshot_test
