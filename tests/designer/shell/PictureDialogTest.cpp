/*
 * Checks the picture-opening dialog against image files that the tests write into a temporary
 * folder. Two tests never show it: they set a file name, call the selection handler directly and
 * read back caption, format name and preview pixels. The third runs it modally and works the
 * underlying QFileDialog from a timer callback. An unsuitable selection has to leave the last good
 * one standing, so the order of selections in the first test matters.
 */
#include "Gbk.h"
#include "NativePath.h"
#include "Kqopenpicturedialog.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

TEST(PictureDialog, PreviewTellsFormatSizeAndAlpha) {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QImage alpha(40, 10, QImage::Format_ARGB32);
    alpha.fill(QColor(255, 0, 0, 0));
    // Columns 0 to 19 of the 40 become opaque blue; the rest keep alpha 0.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            alpha.setPixelColor(x, y, QColor(0, 0, 255, 255));
    ASSERT_TRUE(alpha.save(dir.filePath(QString::fromUtf16(u"透明.png")), "PNG"));
    QImage plain(12, 30, QImage::Format_RGB32);
    plain.fill(QColor(0, 128, 0));
    ASSERT_TRUE(plain.save(dir.filePath("b.bmp"), "BMP"));

    // The owner destroys the dialog at the end of the test, before the folder and the scripted
    // dialogs declared earlier go.
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* dialog = new KQOpenPictureDialog(owner.get());
    EXPECT_EQ(dialog->Filter().SubString(1, 4), AnsiString("All "));
    EXPECT_EQ(dialog->FormatName, AnsiString());

    dialog->SetFileName(PathOf(dir.filePath(QString::fromUtf16(u"透明.png"))));
    dialog->DoSelectionChange();
    EXPECT_EQ(dialog->FormatName, AnsiString("PNG"));
    EXPECT_EQ(dialog->PictureLabel()->Caption(), AnsiString("40 * 10 (Alpha)"));
    // The preview is square, as wide as its panel, and stretched: the left half
    // is the opaque blue, the transparent right half shows the light grey.
    TImage* image = dialog->ImageCtrl();
    int side = dialog->PaintPanel()->ClientWidth();
    EXPECT_EQ(image->Width(), side);
    EXPECT_EQ(image->Height(), side);
    EXPECT_EQ(image->Top(), (dialog->PaintPanel()->ClientHeight() - side) / 2);
    TBitmap* preview = image->Picture()->Bitmap();
    ASSERT_EQ(preview->Width(), side);
    // A quarter of the side maps to source column 10, inside the blue, and three quarters to
    // column 30, inside the transparent half. The rows lie near the bottom and the top edge, so a
    // preview that kept the 40 to 10 proportions would miss them.
    EXPECT_EQ(preview->Canvas()->Pixels[side / 4][side - 2], clBlue);
    EXPECT_EQ(preview->Canvas()->Pixels[side * 3 / 4][1], RGB(0xC0, 0xC0, 0xC0));

    dialog->SetFileName(PathOf(dir.filePath("b.bmp")));
    dialog->DoSelectionChange();
    EXPECT_EQ(dialog->FormatName, AnsiString("BMP"));
    EXPECT_EQ(dialog->PictureLabel()->Caption(), AnsiString("12 * 30"));

    // A folder, a missing file or a file that is no picture changes nothing.
    for (const QString& path : {dir.path(), dir.filePath("none.png")}) {
        dialog->SetFileName(PathOf(path));
        dialog->DoSelectionChange();
        EXPECT_EQ(dialog->PictureLabel()->Caption(), AnsiString("12 * 30"));
    }
    QFile text(dir.filePath("c.png"));
    // The name ends in .png but the content is text, so a check by extension alone would accept
    // it.
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    text.close();
    dialog->SetFileName(PathOf(dir.filePath("c.png")));
    dialog->DoSelectionChange();
    EXPECT_EQ(dialog->PictureLabel()->Caption(), AnsiString("12 * 30"));
    EXPECT_EQ(dialog->FormatName, AnsiString("BMP"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST(PictureDialog, LongNamesNeedNoFixedBuffer) {
    QTemporaryDir dir;
    // A path of more than 300 characters, most of them two-byte ones.
    QString folder = dir.path();
    // Each level adds a slash and 7 * 7 = 49 characters, 300 for the six; the file name brings 45
    // more. Spreading the length keeps each single name within the usual limit of 255 bytes.
    for (int i = 0; i < 6; ++i)
        folder += "/" + QString::fromUtf16(u"很长的目录名字").repeated(7);
    ASSERT_TRUE(QDir().mkpath(folder));
    QString file = folder + "/" + QString::fromUtf16(u"图片").repeated(20) + ".png";
    ASSERT_GT(file.size(), 300);
    QImage image(5, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(file, "PNG"));
    TComponent owner(nullptr);
    auto* dialog = new KQOpenPictureDialog(&owner);
    dialog->SetFileName(PathOf(file));
    dialog->DoSelectionChange();
    EXPECT_EQ(dialog->PictureLabel()->Caption(), AnsiString("5 * 6"));
}

TEST(PictureDialog, TheShownDialogHasThePreviewAndFiltersShownOnce) {
    QTemporaryDir dir;
    QImage plain(12, 30, QImage::Format_RGB32);
    plain.fill(QColor(0, 128, 0));
    ASSERT_TRUE(plain.save(dir.filePath("b.bmp"), "BMP"));
    TComponent owner(nullptr);
    auto* dialog = new KQOpenPictureDialog(&owner);
    dialog->SetFilter("Bitmaps (*.bmp)|*.bmp|All|*.*");
    dialog->SetInitialDir(PathOf(dir.path()));
    QStringList filters;
    bool previewShown = false;
    AnsiString label;
    // Execute blocks in its own event loop, so the checks are queued beforehand and run inside
    // that loop.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (shown == nullptr) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible())
                    shown = d;
        }
        ASSERT_NE(shown, nullptr);
        // Qt's own file dialog gives its type list this object name; without it filters stays
        // empty and the comparison at the end fails.
        if (auto* types = shown->findChild<QComboBox*>("fileTypeCombo"))
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
        shown->currentChanged(dir.filePath("b.bmp"));
        QCoreApplication::processEvents();
        // Visibility has to be read here, because the widgets are hidden once the dialog has
        // closed.
        previewShown = dialog->PicturePanel()->Widget()->width() >= 160 &&
                       dialog->PicturePanel()->Widget()->isVisible() &&
                       dialog->ImageCtrl()->Widget()->isVisible() &&
                       dialog->PictureLabel()->Widget()->isVisible();
        label = dialog->PictureLabel()->Caption();
        shown->reject();
    });
    EXPECT_FALSE(dialog->Execute());
    // The filter is made of pairs of text and pattern; the list shows the text alone, so "(*.bmp)"
    // appears once.
    EXPECT_EQ(filters, (QStringList{"Bitmaps (*.bmp)", "All"}));
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(label, AnsiString("12 * 30"));
}
