// The palette picker, the 65536-colour picker, the button-style popup and the
// colour dialog a project takes by its type.
#include "Color.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "Kq_color64k.h"
#include "ObjectTypes.h"
#include "PanelObjects.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Shortcut.h"
#include "ShellFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// The value that stands for "transparent" when a picker answers. Answers travel as decimal text in
// EditData.ValueText, so it appears there as "196867"; palette indices share the same field.
constexpr uint32_t Transparent = 196867;

// The cast is needed because RGB gives an unsigned value, while canvas pixels and the basic
// colours are TColor.
TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(RGB(r, g, b));
}

// The ASSERTs return from this helper only, so a failed screenshot marks the test as failed but
// the calling script goes on with its own checks.
void SaveShot(TForm* form, const char* name) {
    // Pending paint and layout events are handled first; otherwise the grab could catch the form
    // before it has been drawn.
    QCoreApplication::processEvents();
    QImage shot = form->Widget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QDir dir(QString(M63_BINARY_DIR) + "/screenshots");
    // mkpath(".") creates the directory itself with any missing parents and also succeeds when it
    // already exists, so repeated runs work.
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(shot.save(dir.filePath(name)));
}

// Fixture for the pickers, which are global forms shared by the whole program. The tests talk to
// them through project->EditData: the current value goes in as text in ValueText, and the picker
// writes its answer back to the same field. Picker state such as the chosen colour or
// ShowTransparent lives in the form, so a test sets what it depends on.
class ColorPickers : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // A fatal failure during set-up keeps googletest from running the test body, so the tests
        // use these pointers without checking them again.
        ASSERT_NE(zrColorDialog, nullptr);
        ASSERT_NE(KQ_Color64K_Dialog, nullptr);
        ASSERT_NE(zrshortcut, nullptr);
        MainForm->NewPrjClick(MainForm);
        project = MainForm->Project;
        ASSERT_NE(project, nullptr);
    }
    // The open project as one of that type, with its palette.
    void UseType(uint8_t type) {
        // The type is a global and not an argument of SetupPalette, so it has to be set first; the
        // other way round the colour table would be built for the previous type.
        ProjectType = type;
        project->SetupPalette();
    }
    // Shows the palette picker with a current value; the script runs while it is shown.
    int ShowPalette(bool transparent, const AnsiString& value,
                    std::function<void(TzrColorDialog*)> script) {
        // Set on each call because the form outlives the showing and would otherwise keep the
        // choice of the previous one.
        zrColorDialog->ShowTransparent = transparent ? 1 : 0;
        project->EditData.ValueText = value;
        // The script is registered before ShowModal, which blocks until the form closes. It runs
        // inside that call, so scripts may capture the caller's locals by reference.
        dialogs.OnModal<TzrColorDialog>(std::move(script));
        return zrColorDialog->ShowModal();
    }
    // Reads the image's own canvas, so x and y count from the top left corner of the image, not of
    // the form. The column comes first in Pixels.
    static TColor Pixel(TImage* image, int x, int y) { return image->Canvas()->Pixels[x][y]; }

    // Borrowed from MainForm when the test starts. It is not updated when a test closes or reopens
    // a project; such tests read MainForm->Project again.
    ProjectObjectBaseClassV0100* project = nullptr;
};

// ---------------------------------------------------------------------------
// Palette picker

TEST_F(ColorPickers, MonochromeGridOffersFourCellsAndTheTransparentRowOnlyFromATool) {
    UseType(4);
    ShowPalette(true, "2", [&](TzrColorDialog* d) {
        // The cell size is the image size divided by the grid in whole numbers: 166 / 4 = 41 wide
        // and 70 / 2 = 35 high. Two pixel columns are left over at the right edge.
        EXPECT_EQ(PaletteColumns, 4);
        EXPECT_EQ(PaletteRows, 2);
        EXPECT_EQ(d->ClientWidth(), 172);
        EXPECT_EQ(d->ClientHeight(), 75);
        EXPECT_EQ(d->Image1->Width(), 166);
        EXPECT_EQ(d->Image1->Height(), 70);
        // Cells of 41 x 35 in palette order.
        for (int i = 0; i < 4; ++i)
            if (i != 2)
                EXPECT_EQ(Pixel(d->Image1, i * 41 + 20, 20),
                          static_cast<TColor>(project->ColorTable[i]))
                    << i;
        // The current value 2 is marked: black, white, white, black from outside in.
        EXPECT_EQ(Pixel(d->Image1, 82 + 1, 20), clBlack);
        // Cell 2 starts at x = 2 x 41 = 82, so the offsets 1 to 4 walk through the frame at
        // mid-height and offset 20 lands in the fill.
        EXPECT_EQ(Pixel(d->Image1, 82 + 2, 20), clWhite);
        EXPECT_EQ(Pixel(d->Image1, 82 + 3, 20), clWhite);
        EXPECT_EQ(Pixel(d->Image1, 82 + 4, 20), clBlack);
        EXPECT_EQ(Pixel(d->Image1, 82 + 20, 20), static_cast<TColor>(project->ColorTable[2]));
        // The transparent row: a black frame from (1, 36), window colour inside.
        EXPECT_EQ(Pixel(d->Image1, 1, 36), clBlack);
        // The far corner of the same frame, in the last cell's column range and the second row.
        EXPECT_EQ(Pixel(d->Image1, 162, 66), clBlack);
        // clWindow is a system colour index, not an RGB value, so it must be resolved before it
        // can equal a pixel.
        EXPECT_EQ(Pixel(d->Image1, 4, 39), static_cast<TColor>(ColorToRGB(clWindow)));
        // Not marked: no second frame.
        EXPECT_NE(Pixel(d->Image1, 2, 37), clBlack);
        SaveShot(d, "palette-picker-monochrome.png");
    });

    // The current value is the transparent one, but its row is switched off, so there is nothing
    // to mark. The client height drops from 75 to 41 along with the image, from 70 to 36.
    ShowPalette(false, "196867", [&](TzrColorDialog* d) {
        EXPECT_EQ(d->ClientHeight(), 41);
        EXPECT_EQ(d->Image1->Height(), 36);
        // Nothing marked: every cell keeps its bevel and the image ends below the cells.
        for (int i = 0; i < 4; ++i) {
            // Offset 3 tells the two states apart: it is black in an ordinary cell and white in a
            // marked one.
            EXPECT_EQ(Pixel(d->Image1, i * 41 + 3, 20), clBlack) << i;
            EXPECT_EQ(Pixel(d->Image1, i * 41 + 20, 20),
                      static_cast<TColor>(project->ColorTable[i]))
                << i;
        }
    });
}

TEST_F(ColorPickers, TheTransparentValueAndIndicesPastTheCellsMarkTheTransparentRow) {
    UseType(4);
    // The monochrome palette has cells 0 to 3, so 4 is the first index past them and 255 one far
    // beyond.
    for (const char* value : {"196867", "4", "255"}) {
        SCOPED_TRACE(value);
        ShowPalette(true, value, [&](TzrColorDialog* d) {
            EXPECT_EQ(Pixel(d->Image1, 1, 36), clBlack);
            // A marked row has a second black frame one pixel inside the first: (2, 37) to (161,
            // 65) within (1, 36) to (162, 66). The test above expects the inner one to be missing
            // when cell 2 is current.
            EXPECT_EQ(Pixel(d->Image1, 2, 37), clBlack);
            EXPECT_EQ(Pixel(d->Image1, 161, 65), clBlack);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Pixel(d->Image1, i * 41 + 3, 20), clBlack) << i;
        });
    }
}

TEST_F(ColorPickers, PaletteChoiceByClickPoint) {
    // One click: x and y are pixels in the image, and expected is either row x columns + column or
    // the transparent value.
    struct Case {
        uint8_t type;
        bool transparent;
        int x, y;
        uint32_t expected;
    };
    // The points sit on cell borders, where rounding and clamping matter. In the 16-column grid
    // without the transparent row, (0, 342) gives row 342 / 21 = 16, which is held at 15, so the
    // answer is 15 x 16 + 0 = 240. With the row, cells are 343 / 17 = 20 high, and y = 339 gives
    // row 16, which is the transparent one.
    const Case cases[] = {
        // Monochrome with the transparent row: cells 41 x 35.
        {4, true, 0, 0, 0},
        {4, true, 40, 34, 0},
        {4, true, 41, 0, 1},
        {4, true, 123, 10, 3},
        {4, true, 165, 0, 3}, // right edge: the last cell, not a fifth one
        {4, true, 0, 35, Transparent},
        {4, true, 165, 69, Transparent},
        // Without it: one row of cells 41 x 36; the bottom edge stays in the cells.
        {4, false, 165, 35, 3},
        {4, false, 0, 35, 0},
        // 16 x 17 grid with the transparent row: cells 21 x 20.
        {6, true, 20, 20, 16},
        {6, true, 336, 0, 15},
        {6, true, 0, 339, Transparent},
        {6, true, 336, 319, 255},
        // Without it: cells 21 x 21; the right and bottom edges answer cell 255.
        {6, false, 336, 342, 255},
        {6, false, 0, 342, 240},
        {6, false, 21, 21, 17},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, for example "6 T 336,319", with T for a shown
        // transparent row.
        SCOPED_TRACE(std::to_string(c.type) + (c.transparent ? " T " : " - ") +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        UseType(c.type);
        // The current value is "0", so for the cases that expect another number the text can only
        // match if the click wrote it.
        const int result = ShowPalette(c.transparent, "0", [&](TzrColorDialog* d) {
            d->Image1MouseDown(d->Image1, mbLeft, TShiftState() << ssLeft, c.x, c.y);
        });
        // The modal result is mrCancel even after a choice; a caller learns the answer from
        // ValueText, not from ShowModal.
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(project->EditData.ValueText, IntToStr(static_cast<long long>(c.expected)));
    }
}

TEST_F(ColorPickers, PaletteGridOfTheOtherTypesAndTheDoubleClick) {
    UseType(6);
    ShowPalette(false, "17", [&](TzrColorDialog* d) {
        // PaletteRows is 17 although the transparent row is off here. The image then holds 16 rows
        // of cells, 343 / 16 = 21 pixels high.
        EXPECT_EQ(PaletteColumns, 16);
        EXPECT_EQ(PaletteRows, 17);
        EXPECT_EQ(d->ClientWidth(), 343);
        EXPECT_EQ(d->ClientHeight(), 368);
        EXPECT_EQ(d->Image1->Width(), 337);
        EXPECT_EQ(d->Image1->Height(), 343);
        // Samples near the cell centre, clear of bevel and frame, so the marked cell 17 can be
        // checked like the others. Index 200 is column 8, row 12, which gives the point (178,
        // 262).
        for (int i : {0, 17, 200, 255})
            EXPECT_EQ(Pixel(d->Image1, (i % 16) * 21 + 10, (i / 16) * 21 + 10),
                      static_cast<TColor>(project->ColorTable[i]))
                << i;
        SaveShot(d, "palette-picker-256.png");
        // A double click closes without an answer.
        d->Image1DblClick(d->Image1);
    });
    EXPECT_EQ(project->EditData.ValueText, "17");
}

TEST_F(ColorPickers, WithoutAProjectThePaletteIsNotDrawn) {
    // Clears the modified mark so that the close command meets a project with nothing to save.
    project->Modified = 0;
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(MainForm->Project, nullptr);
    // ShowPalette cannot be used here: it writes the current value through project, which has just
    // been closed.
    zrColorDialog->ShowTransparent = 0;
    // Taken before the showing; an unchanged width afterwards means the form was not resized for a
    // palette grid. The click in the script must also be harmless without a project.
    const int width = zrColorDialog->ClientWidth();
    dialogs.OnModal<TzrColorDialog>(
        [](TzrColorDialog* d) { d->Image1MouseDown(d->Image1, mbLeft, TShiftState(), 1, 1); });
    EXPECT_EQ(zrColorDialog->ShowModal(), mrCancel);
    EXPECT_EQ(zrColorDialog->ClientWidth(), width);
}

// ---------------------------------------------------------------------------
// 65536-colour picker

TEST_F(ColorPickers, MapOfHueAndBrightness) {
    TKQ_Color64K_Dialog* d = KQ_Color64K_Dialog;
    EXPECT_EQ(Pixel(d->Image1, 0, 63), Rgb(248, 0, 0));
    // In the upper half two neighbouring rows share a level of y / 2 x 8: rows 63 and 62 give 31 x
    // 8 = 248, row 61 gives 240 and row 0 gives black.
    EXPECT_EQ(Pixel(d->Image1, 0, 62), Rgb(248, 0, 0));
    EXPECT_EQ(Pixel(d->Image1, 0, 61), Rgb(240, 0, 0));
    EXPECT_EQ(Pixel(d->Image1, 0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(Pixel(d->Image1, 0, 64), Rgb(248, 0, 0));
    // In the lower half the other components rise towards white by (y - 64) / 2 x 8: row 66 gives
    // 8 and row 127 gives 31 x 8 = 248.
    EXPECT_EQ(Pixel(d->Image1, 0, 66), Rgb(248, 8, 8));
    EXPECT_EQ(Pixel(d->Image1, 0, 127), Rgb(248, 248, 248));
    // The hue runs through six sectors of 32 columns. A sector ends on its full colour and the
    // next begins with it, so columns 31 and 32 are both yellow.
    EXPECT_EQ(Pixel(d->Image1, 31, 63), Rgb(248, 248, 0));
    EXPECT_EQ(Pixel(d->Image1, 32, 63), Rgb(248, 248, 0));
    EXPECT_EQ(Pixel(d->Image1, 64, 63), Rgb(0, 248, 0));
    EXPECT_EQ(Pixel(d->Image1, 96, 63), Rgb(0, 248, 248));
    EXPECT_EQ(Pixel(d->Image1, 128, 63), Rgb(0, 0, 248));
    EXPECT_EQ(Pixel(d->Image1, 160, 63), Rgb(248, 0, 248));
    // The last column closes the circle back to red.
    EXPECT_EQ(Pixel(d->Image1, 191, 63), Rgb(248, 0, 0));
    // The basic colours.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Pixel(d->Image3, 24 * i + 12, 12), TKQ_Color64K_Dialog::BasicColors[i]) << i;
}

TEST_F(ColorPickers, ReadoutsFollowTheCursor) {
    TKQ_Color64K_Dialog* d = KQ_Color64K_Dialog;
    // A cursor position in the map and the three texts it must give. The hue text counts columns
    // from 1, so x = 191 reads "192".
    struct Case {
        int x, y;
        const char *hue, *saturation, *brightness;
    };
    // Rows 63 and 64 are the seam between the halves. Below it the saturation falls to 0% while
    // the brightness climbs to 200%; above it the saturation stays at 100% and the brightness
    // falls to 0%. The texts have steps of their own: row 64 is drawn as pure red but reads 96%
    // and 103%.
    const Case cases[] = {
        {0, 64, "1", "96%", "103%"},   {5, 65, "6", "96%", "103%"}, {0, 66, "1", "96%", "103%"},
        {0, 67, "1", "93%", "106%"},   {0, 125, "1", "3%", "196%"}, {0, 126, "1", "0%", "200%"},
        {0, 63, "1", "100%", "100%"},  {0, 2, "1", "100%", "6%"},   {0, 1, "1", "100%", "0%"},
        {191, 0, "192", "100%", "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        d->Image1MouseMove(d->Image1, TShiftState(), c.x, c.y);
        EXPECT_EQ(d->Edit1->Text(), c.hue);
        EXPECT_EQ(d->Edit2->Text(), c.saturation);
        EXPECT_EQ(d->Edit3->Text(), c.brightness);
    }
    // The components of (248, 248, 0): red 31, green 2 x 31 + 1, blue 0.
    d->Image1MouseMove(d->Image1, TShiftState(), 32, 63);
    EXPECT_EQ(d->Edit4->Text(), "31");
    EXPECT_EQ(d->Edit5->Text(), "63");
    EXPECT_EQ(d->Edit6->Text(), "0");
    // Image2 previews the colour under the cursor, before any click.
    EXPECT_EQ(Pixel(d->Image2, 2, 2), Rgb(248, 248, 0));
    // Basic colours are 24 pixels wide, so x = 123 falls in cell 5, which covers 120 to 143. They
    // have no column in the map, so the hue text is emptied.
    d->Image3MouseMove(d->Image3, TShiftState(), 24 * 5 + 3, 3); // blue
    EXPECT_EQ(d->Edit1->Text(), "");
    EXPECT_EQ(d->Edit2->Text(), "100%");
    EXPECT_EQ(d->Edit3->Text(), "100%");
    EXPECT_EQ(d->Edit4->Text(), "0");
    EXPECT_EQ(d->Edit5->Text(), "0");
    EXPECT_EQ(d->Edit6->Text(), "31");
    // Over the shade list all three of hue, saturation and brightness are emptied, which also
    // removes the 100% texts left by the basic colour.
    d->Image4MouseMove(d->Image4, TShiftState(), 1, 1);
    EXPECT_EQ(d->Edit1->Text(), "");
    EXPECT_EQ(d->Edit2->Text(), "");
    EXPECT_EQ(d->Edit3->Text(), "");
}

TEST_F(ColorPickers, ShadesOfAChosenColour) {
    TKQ_Color64K_Dialog* d = KQ_Color64K_Dialog;
    // The grey ramp on the first paint: white, then one unit darker a cell, black last.
    d->FormPaint(d);
    EXPECT_EQ(Pixel(d->Image4, 8, 10), clWhite);
    EXPECT_EQ(Pixel(d->Image4, 16 + 8, 10), Rgb(240, 240, 240));
    // The list has 4 columns of 16 x 20 cells. Cell 31 is column 3, row 7, so it starts at (48,
    // 140).
    EXPECT_EQ(Pixel(d->Image4, 48 + 8, 140 + 10), Rgb(0, 0, 0));

    // Yellow of the basic colours: the first shade is the colour itself.
    d->Image3MouseMove(d->Image3, TShiftState(), 24 * 2 + 5, 5);
    // The click handler receives no coordinates and takes the colour of the last mouse move, so
    // the move has to come first.
    d->Image3Click(d->Image3);
    EXPECT_EQ(Pixel(d->Image5, 2, 2), Rgb(255, 255, 0));
    EXPECT_EQ(Pixel(d->Image4, 8, 10), Rgb(255, 255, 0));
    // Starts at 1 because cell 0 keeps the full 255 of the chosen colour, where the formula would
    // give 248. Cell 1 is 30 x 8 = 240 and cell 31 is 0; blue stays 0 throughout.
    for (int k = 1; k < 32; ++k) {
        const int v = (31 - k) * 8;
        EXPECT_EQ(Pixel(d->Image4, (k % 4) * 16 + 8, (k / 4) * 20 + 10), Rgb(v, v, 0)) << k;
    }
    // A click on the shade list only takes the colour.
    d->Image4MouseMove(d->Image4, TShiftState(), 16 + 3, 3);
    d->Image4Click(d->Image4);
    EXPECT_EQ(Pixel(d->Image5, 2, 2), Rgb(240, 240, 0));
    EXPECT_EQ(Pixel(d->Image4, 8, 10), Rgb(255, 255, 0));
    // A second paint leaves the shades alone.
    d->FormPaint(d);
    // White here would mean that the grey ramp of the first paint had been drawn over the shades.
    EXPECT_EQ(Pixel(d->Image4, 8, 10), Rgb(255, 255, 0));
}

TEST_F(ColorPickers, AnswersOfThe64KPicker) {
    TKQ_Color64K_Dialog* d = KQ_Color64K_Dialog;
    // Ok takes the chosen colour, also one of an earlier showing.
    d->Image1MouseMove(d->Image1, TShiftState(), 64, 63);
    d->Image1Click(d->Image1);
    // A value that none of the answers below produces, so the result shows whether the picker
    // wrote anything.
    project->EditData.ValueText = "5";
    dialogs.OnModal<TKQ_Color64K_Dialog>([](TKQ_Color64K_Dialog* f) {
        SaveShot(f, "color64k-picker.png");
        f->Button1Click(f->Button1);
    });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    // The answer is the colour as a decimal number with green in the second byte: 248 x 256 =
    // 63488.
    EXPECT_EQ(project->EditData.ValueText, IntToStr(static_cast<int>(Rgb(0, 248, 0))));

    dialogs.OnModal<TKQ_Color64K_Dialog>(
        [](TKQ_Color64K_Dialog* f) { f->Button2Click(f->Button2); });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    // Button2 answers transparent whatever colour was chosen before.
    EXPECT_EQ(project->EditData.ValueText, "196867");

    // Reset because the showing before left the transparent value. Button3 must keep this "5" even
    // though a basic colour was clicked first.
    project->EditData.ValueText = "5";
    dialogs.OnModal<TKQ_Color64K_Dialog>([](TKQ_Color64K_Dialog* f) {
        f->Image3MouseMove(f->Image3, TShiftState(), 3, 3);
        f->Image3Click(f->Image3);
        f->Button3Click(f->Button3);
    });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_EQ(project->EditData.ValueText, "5");

    // A double click chooses and answers at once.
    dialogs.OnModal<TKQ_Color64K_Dialog>([](TKQ_Color64K_Dialog* f) {
        // No click handler runs between the move and the double click, so the double click must
        // take the colour under the cursor itself. Blue is in the third byte: 248 x 65536 =
        // 16252928.
        f->Image1MouseMove(f->Image1, TShiftState(), 128, 63);
        f->Image1DblClick(f->Image1);
    });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_EQ(project->EditData.ValueText, IntToStr(static_cast<int>(Rgb(0, 0, 248))));
}

// ---------------------------------------------------------------------------
// The button-style popup

TEST_F(ColorPickers, ShortcutLayoutsAndAnswers) {
    // One showing of the popup for a property. The length of captions is also the number of
    // buttons that must be visible.
    struct Case {
        uint16_t property;
        const char* value;
        const char* caption;
        int windowHeight, groupHeight, buttonTop;
        std::vector<const char*> captions;
        int checked; // shown checked (0-based)
        int choose;  // checked by the user before OK
        const char* answer;
    };
    // A current value that is not among the captions, such as "下半圆形" or "x", checks the first
    // button. In the rows where checked and choose are equal, OK must still leave the same text.
    // Six options take 48 pixels more than four; two options have measures of their own.
    const Case cases[] = {
        {777, "是", "按下状态", 176, 97, 112, {"否", "是"}, 1, 0, "否"},
        {778, "否", "过滤图标底色", 176, 97, 112, {"否", "是"}, 0, 1, "是"},
        {32, "阴影方式", "外形", 176, 97, 112, {"二维方式", "阴影方式"}, 1, 1, "阴影方式"},
        {18,
         "椭圆形",
         "按钮外形",
         303,
         225,
         240,
         {"无外框线", "直角矩形", "圆角矩形", "椭圆形", "半圆形", "三维式"},
         3,
         3,
         "椭圆形"},
        {18,
         "下半圆形",
         "按钮外形",
         303,
         225,
         240,
         {"无外框线", "直角矩形", "圆角矩形", "椭圆形", "半圆形", "三维式"},
         0,
         5,
         "三维式"},
        {19, "中", "边框宽度", 255, 177, 192, {"无", "薄", "中", "厚"}, 2, 3, "厚"},
        {19, "x", "边框宽度", 255, 177, 192, {"无", "薄", "中", "厚"}, 0, 1, "薄"},
    };
    // Kept outside the loop because property 18 occurs twice and the screenshot is wanted once.
    bool shot = false;
    for (const Case& c : cases) {
        // The value is held as GBK text and is converted so that the trace is readable in UTF-8
        // output.
        SCOPED_TRACE(std::to_string(c.property) + " " + vcl::GbkToUtf8(c.value));
        // Set before the showing, since the popup takes its caption, its buttons and its layout
        // from the property id.
        project->EditData.PropertyId = c.property;
        project->EditData.ValueText = c.value;
        dialogs.OnModal<Tzrshortcut>([&](Tzrshortcut* f) {
            TRadioButton* radios[6] = {f->RadioButton1, f->RadioButton2, f->RadioButton3,
                                       f->RadioButton4, f->RadioButton5, f->RadioButton6};
            EXPECT_EQ(f->Caption(), c.caption);
            EXPECT_EQ(f->RadioGroup1->Caption(), c.caption);
            EXPECT_EQ(f->Height(), c.windowHeight);
            EXPECT_EQ(f->RadioGroup1->Height(), c.groupHeight);
            EXPECT_EQ(f->BitBtn1->Top(), c.buttonTop);
            // Goes over all six buttons, so one left visible by an earlier, longer layout is
            // caught too.
            for (int i = 0; i < 6; ++i) {
                const bool shown = i < static_cast<int>(c.captions.size());
                EXPECT_EQ(radios[i]->Visible(), shown) << i;
                if (shown)
                    EXPECT_EQ(radios[i]->Caption(), c.captions[i]) << i;
            }
            EXPECT_TRUE(radios[c.checked]->Checked());
            if (c.property == 18 && !shot) {
                shot = true;
                SaveShot(f, "button-style-popup.png");
            }
            radios[c.choose]->SetChecked(true);
            user::Click(f->BitBtn1);
        });
        zrshortcut->ShowModal();
        EXPECT_EQ(project->EditData.ValueText, c.answer);
    }
    // Closing otherwise leaves the value.
    project->EditData.PropertyId = 19;
    project->EditData.ValueText = "薄";
    dialogs.OnModal<Tzrshortcut>([](Tzrshortcut* f) {
        // The fourth button stands for "厚" and the current value is "薄", so an answer written on
        // closing would show.
        f->RadioButton4->SetChecked(true);
        f->Close();
    });
    zrshortcut->ShowModal();
    EXPECT_EQ(project->EditData.ValueText, "薄");
}

// ---------------------------------------------------------------------------
// The colour dialog of the environment

class ProjectColorDialogs : public ColorPickers {
protected:
    void SetUp() override {
        ColorPickers::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    // Created anew for each test and removed with its contents when the fixture is destroyed, so
    // saved projects do not leak into other tests.
    QTemporaryDir dir_;
};

TEST_F(ProjectColorDialogs, AProjectReopenedGetsThePickerOfItsType) {
    // A new project starts with the 64K picker, so the other two pickers below can only come from
    // reopening.
    EXPECT_EQ(project->ColorDialog, KQ_Color64K_Dialog);
    struct Case {
        uint8_t type;
        uint16_t model;
        // TComponent is the common base that lets two forms and the standard colour dialog be
        // compared in one field.
        TComponent* expected;
    };
    const Case cases[] = {
        {4, 13, zrColorDialog},
        {5, 14, MainForm->ColorDialog},
        {6, 15, KQ_Color64K_Dialog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each round ends with the project closed, so later rounds need a new one. The fixture's
        // own pointer is stale by then, hence the local p.
        if (MainForm->Project == nullptr)
            MainForm->NewPrjClick(MainForm);
        ProjectObjectBaseClassV0100* p = MainForm->Project;
        ASSERT_NE(p, nullptr);
        p->ModelNumber = c.model;
        ProjectType = c.type;
        // The model number is the index into the size table; type, model and size are made to
        // agree before the palette is built and the project saved.
        ScreenWidth = ScreenSizeTable[c.model].Width;
        ScreenHeight = ScreenSizeTable[c.model].Height;
        p->SetupPalette();
        const AnsiString path = vcl::FromNativePath(
            (dir_.path() + "/t" + QString::number(c.type) + ".MFP").toStdString());
        // The answer is queued before the command, because the command opens the file dialog and
        // waits for it.
        dialogs.AnswerFileDialog(path);
        MainForm->MMSaveAsProjectClick(MainForm);
        MainForm->MMCloseProjectClick(MainForm);
        ASSERT_EQ(MainForm->Project, nullptr);
        // Wipes the global so that the type checked after opening must have come from the file and
        // not from the lines above.
        ProjectType = 0;
        dialogs.AnswerFileDialog(path);
        MainForm->MMOpenProjectClick(MainForm);
        ASSERT_NE(MainForm->Project, nullptr);
        EXPECT_EQ(ProjectType, c.type);
        EXPECT_EQ(MainForm->Project->ColorDialog, c.expected);
        // Every object of the project copies it.
        auto* label = new LabelObjectBaseClassV0100();
        AllProjectObjectBaseClassV0100* page = nullptr;
        // There is no break, so the last form in the list is taken. Inside the loop c is the list
        // item and hides the case; after it c is the case again.
        for (AllProjectObjectBaseClassV0100* c = MainForm->Project->FirstItem; c != nullptr;
             c = c->NextItem)
            if (c->ItemType == otForm)
                page = c;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->AddItem(label));
        // The label was created on its own, so it can have the project's picker only through being
        // added to the page.
        EXPECT_EQ(label->ColorDialog, c.expected);
        MainForm->Project->Modified = 0;
        MainForm->MMCloseProjectClick(MainForm);
    }
}

} // namespace
