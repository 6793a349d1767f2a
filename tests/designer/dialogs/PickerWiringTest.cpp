// The panel-object dialogs draw the position and size legends when created, and a
// property colour in a monochrome project offers no transparent choice.
#include "DialogsFixture.h"

#include "Buttonset.h"
#include "Clockset.h"
#include "Color.h"
#include "Dataobjset.h"
#include "Kq_color64k.h"
#include "Labelset.h"
#include "Lockset.h"
#include "MainForm.h"
#include "Timingset.h"
#include "Volumnbarset.h"

#include <functional>

namespace {

// Checks two things the panel-object dialogs share: the legends they paint on creation and the
// colour pickers they open through helper->PickColor. A picker test creates the picker, calls
// Begin to get a work copy, hangs the picker on workCopy->ColorDialog and registers a script that
// plays the user. PickColor then runs the picker, and the outcome is read from BackColor of the
// work copy. A test that changes the model calls UseModel before Begin.
class PickerWiring : public DialogsTest {
protected:
    void TearDown() override {
        // Deleting a null pointer does nothing, so tests that create one picker, both or none can
        // share this clean-up.
        delete zrColorDialog;
        zrColorDialog = nullptr;
        delete KQ_Color64K_Dialog;
        KQ_Color64K_Dialog = nullptr;
        DialogsTest::TearDown();
    }
    static TColor At(TImage* image, int x, int y) { return image->Canvas()->Pixels[x][y]; }
};

// Takes the form's global by reference, so that CreateForm can fill it and the end of the function
// can reset it. It works for a form type that has PositionImage and SizeImage.
template <class F> void ExpectLegends(F*& global, const char* name) {
    SCOPED_TRACE(name);
    Application->CreateForm(global);
    ASSERT_NE(global, nullptr);
    TImage* position = global->PositionImage;
    TImage* size = global->SizeImage;
    // The sample points are derived from the image size instead of being fixed. An image 100
    // pixels wide, for instance, would be probed for blue at x 50, y 3.
    const int w = position->Width(), h = position->Height();
    EXPECT_EQ(position->Canvas()->Pixels[w / 2][3], static_cast<TColor>(RGB(0, 0, 255)));
    EXPECT_EQ(position->Canvas()->Pixels[2][2], clBlack);
    const int sw = size->Width(), sh = size->Height();
    EXPECT_EQ(size->Canvas()->Pixels[sw - 7][sh / 2 - 6], static_cast<TColor>(RGB(255, 0, 0)));
    EXPECT_EQ(size->Canvas()->Pixels[sw / 3][sh / 2], clBlack);
    // Each form is gone before the next one is created, so the dialogs are tested independently.
    delete global;
    global = nullptr;
}

TEST_F(PickerWiring, EveryPanelObjectDialogDrawsItsLegends) {
    ExpectLegends(ButtonForm, "TButtonForm");
    ExpectLegends(LabelForm, "TLabelForm");
    ExpectLegends(ClockSetForm, "TClockSetForm");
    ExpectLegends(TimingSetForm, "TTimingSetForm");
    ExpectLegends(LockSetForm, "TLockSetForm");
    ExpectLegends(DataObjForm, "TDataObjForm");
    ExpectLegends(VolumnBarlForm, "TVolumnBarlForm");
}

TEST_F(PickerWiring, APropertyColourOfAMonochromeProjectHasNoTransparentRow) {
    UseModel(13);
    ASSERT_EQ(ProjectType, 4);
    zrColorDialog = new TzrColorDialog(nullptr);
    // Set to 1 beforehand so that the 0 seen in the script proves that PickColor switched the
    // transparent choice off.
    zrColorDialog->ShowTransparent = 1;
    Begin(otKeystoke, true);
    workCopy->ColorDialog = zrColorDialog;
    dialogs.OnModal<TzrColorDialog>([](TzrColorDialog* d) {
        EXPECT_EQ(d->ShowTransparent, 0);
        // A height of 36 makes y 35 in the click below the lowest pixel row of the image.
        EXPECT_EQ(d->Image1->Height(), 36);
        // The bottom-right corner answers the last cell, never the transparent colour.
        d->Image1MouseDown(d->Image1, mbLeft, TShiftState() << ssLeft, 165, 35);
    });
    helper->PickColor(form->Panel5, form->Label10->Caption(), false);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    // The cast is needed because BackColor belongs to the visible-object class, while workCopy is
    // held as its base type.
    EXPECT_EQ(static_cast<VisibleObjectBaseClassV0100*>(workCopy)->BackColor, 3u);
    EXPECT_EQ(helper->Modified, 1);
}

TEST_F(PickerWiring, ThePickerStartsFromTheCurrentColourAndACancelKeepsIt) {
    ASSERT_EQ(ProjectType, 6);
    KQ_Color64K_Dialog = new TKQ_Color64K_Dialog(nullptr);
    zrColorDialog = new TzrColorDialog(nullptr);
    Begin(otKeystoke, true);
    auto* visible = static_cast<VisibleObjectBaseClassV0100*>(workCopy);
    visible->BackColor = 1234;
    // Both pickers exist in this test; the one assigned here is the one PickColor shows.
    workCopy->ColorDialog = KQ_Color64K_Dialog;
    AnsiString opened;
    dialogs.OnModal<TKQ_Color64K_Dialog>([&](TKQ_Color64K_Dialog* d) {
        // The starting colour reaches the picker as decimal text in EditData, so it is read while
        // the picker is open.
        opened = MainForm->Project->EditData.ValueText;
        d->Button3Click(d->Button3);
    });
    helper->PickColor(form->Panel5, form->Label10->Caption(), false);
    EXPECT_EQ(opened, "1234");
    EXPECT_EQ(visible->BackColor, 1234u);
    // Ok takes the chosen colour.
    dialogs.OnModal<TKQ_Color64K_Dialog>([](TKQ_Color64K_Dialog* d) {
        // The move comes first because Image3Click receives no coordinates and relies on the last
        // mouse position. Here x is 24 * 3 + 2 = 74.
        d->Image3MouseMove(d->Image3, TShiftState(), 24 * 3 + 2, 2); // green
        d->Image3Click(d->Image3);
        d->Button1Click(d->Button1);
    });
    helper->PickColor(form->Panel5, form->Label10->Caption(), false);
    EXPECT_EQ(visible->BackColor, 0x00FF00u);
}

TEST_F(PickerWiring, AClosedPalettePickerKeepsTheIndex) {
    UseModel(13);
    zrColorDialog = new TzrColorDialog(nullptr);
    Begin(otLabel, false);
    auto* visible = static_cast<VisibleObjectBaseClassV0100*>(workCopy);
    AnsiString opened;
    visible->BackColor = 2;
    workCopy->ColorDialog = zrColorDialog;
    dialogs.OnModal<TzrColorDialog>([&](TzrColorDialog* d) {
        opened = MainForm->Project->EditData.ValueText;
        // The double click closes the picker without a choice, so index 2 must survive. In this
        // project the text handed over is a palette index, not a colour value.
        d->Image1DblClick(d->Image1);
    });
    helper->PickColor(form->Panel5, form->Label10->Caption(), false);
    EXPECT_EQ(opened, "2");
    EXPECT_EQ(visible->BackColor, 2u);
}

} // namespace
