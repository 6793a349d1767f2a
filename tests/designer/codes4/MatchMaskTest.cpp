// The icon-match choices and the icon mask colour dialog.
#include "IconFixture.h"

#include "Menus.h"
#include "Screen.h"
#include "ToolBars.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// Icon match

TEST_F(IconFixture, MatchTableHasItsEntriesAndEveryBoxStartsTicked) {
    const IconMatchEntry* t = IconMatchForm->MatchTable;
    // CheckBox6 stands in two rows because the one size choice covers both height and width, so
    // six boxes give seven entries.
    const struct {
        TCheckBox* box;
        const char* caption;
        const char* title;
        const char* value;
    } expected[7] = {{IconMatchForm->CheckBox1, "标题", "内容", ""},
                     {IconMatchForm->CheckBox2, "按钮风格", "按钮外形", "无外框线"},
                     {IconMatchForm->CheckBox3, "图标对齐方式", "图标对齐方式", "居中"},
                     {IconMatchForm->CheckBox4, "过滤图标底色", "过滤图标底色", "是"},
                     {IconMatchForm->CheckBox5, "背景色", "背景色", "4"},
                     {IconMatchForm->CheckBox6, "按键大小", "高度", ""},
                     {IconMatchForm->CheckBox6, "按键大小", "宽度", ""}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t[i].CheckBox, expected[i].box) << i;
        EXPECT_EQ(t[i].CheckBox->Caption(), AnsiString(expected[i].caption)) << i;
        EXPECT_EQ(t[i].Title, AnsiString(expected[i].title)) << i;
        EXPECT_EQ(t[i].Value, AnsiString(expected[i].value)) << i;
        EXPECT_TRUE(t[i].CheckBox->Checked()) << i;
    }
    // A null box marks the end of the table, right after the seven entries at 0 to 6.
    EXPECT_EQ(t[7].CheckBox, nullptr);
    EXPECT_EQ(IconMatchForm->Caption(), AnsiString("图标匹配"));
}

TEST_F(IconFixture, MatchOkAnswersTwoWithEveryBoxClearAndTheChoiceStays) {
    TCheckBox* boxes[6] = {IconMatchForm->CheckBox1, IconMatchForm->CheckBox2,
                           IconMatchForm->CheckBox3, IconMatchForm->CheckBox4,
                           IconMatchForm->CheckBox5, IconMatchForm->CheckBox6};
    dialogs.OnModal<TIconMatchForm>([&boxes](TIconMatchForm* f) {
        for (TCheckBox* b : boxes)
            b->SetChecked(false);
        user::Click(f->BitBtn1);
    });
    // With nothing ticked there is nothing to match, so the OK button answers mrCancel, whose
    // value is the two in the test's name.
    EXPECT_EQ(IconMatchForm->ShowModal(), mrCancel);
    dialogs.OnModal<TIconMatchForm>([&boxes](TIconMatchForm* f) {
        // The choice of the last use is still there.
        for (TCheckBox* b : boxes)
            EXPECT_FALSE(b->Checked());
        // One ticked box is enough to turn the same button's answer into mrOk.
        f->CheckBox5->SetChecked(true);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(IconMatchForm->ShowModal(), mrOk);
    // CheckBox5 is still ticked from the previous use, yet BitBtn2 answers mrCancel whatever the
    // boxes hold.
    dialogs.OnModal<TIconMatchForm>([](TIconMatchForm* f) { user::Click(f->BitBtn2); });
    EXPECT_EQ(IconMatchForm->ShowModal(), mrCancel);
}

TEST_F(IconFixture, TheIconMatchCommandShowsTheDialogBesideTheMouse) {
    Mouse->SetCursorPos(TPoint(100, 120));
    // The position is read back instead of assumed, so the check below holds even if the platform
    // places the cursor elsewhere.
    const TPoint at = Mouse->CursorPos();
    dialogs.OnModal<TIconMatchForm>([at](TIconMatchForm* f) {
        // The dialog sits 4 pixels right of and below the mouse: a cursor at (100, 120) gives Left
        // 104 and Top 124.
        EXPECT_EQ(f->Left(), at.x + 4);
        EXPECT_EQ(f->Top(), at.y + 4);
        // Setting the result directly ends the dialog as cancelled, which must leave the tool
        // unarmed and the menu item unticked.
        f->SetModalResult(mrCancel);
    });
    MainForm->M1Click(MainForm->M1);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->M1->Checked());

    dialogs.OnModal<TIconMatchForm>([](TIconMatchForm* f) { user::Click(f->BitBtn1); });
    MainForm->M1Click(MainForm->M1);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 1);
    EXPECT_EQ(MainForm->MultiStruct.ToolId, 10);
    EXPECT_TRUE(MainForm->M1->Checked());
    // A second use disarms it without a dialog.
    MainForm->M1Click(MainForm->M1);
    EXPECT_EQ(MainForm->MultiStruct.ToolActive, 0);
    EXPECT_FALSE(MainForm->M1->Checked());
    // Three calls of the command gave two dialogs, because the call that disarmed the tool showed
    // none.
    EXPECT_EQ(dialogs.ModalForms().size(), 2u);
}

// ---------------------------------------------------------------------------
// Mask colour

namespace {
// A picture of w x h: a red ground, its top-left quarter green (at least its
// top-left pixel), the pixel at (w - 1, h - 1) blue.
TPicture* MaskPicture(int w, int h) {
    // The tests hand this bitmap to IcomMaskColorForm->Picture and never delete it themselves;
    // closing the dialog ends its life.
    auto* picture = new TPicture();
    TBitmap* b = picture->Bitmap();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->FillRect(TRect(0, 0, w, h));
    b->Canvas()->Brush()->SetColor(clLime);
    // The right and bottom edges of a rectangle are excluded, so a width of 1, halved to 0, would
    // paint nothing without std::max. A 1 x 1000 picture gets a green strip of 1 x 500.
    b->Canvas()->FillRect(TRect(0, 0, std::max(1, w / 2), std::max(1, h / 2)));
    // Blue goes on last so that neither fill can cover it.
    b->Canvas()->Pixels[w - 1][h - 1] = clBlue;
    return picture;
}
} // namespace

TEST_F(IconFixture, MaskDialogHalvesLargePicturesAndKeepsEachSideAtLeastOne) {
    struct Case {
        int w, h, shownW, shownH;
    };
    // Halving repeats and rounds down: 1000 x 400 goes through 500 x 200 to 250 x 100, and 641 x
    // 10 becomes 320 x 5. A side of 320 still fits. 1 x 1000 is halved twice, with its width held
    // at 1.
    for (const Case& c : {Case{1000, 400, 250, 100}, Case{320, 320, 320, 320},
                          Case{1, 1000, 1, 250}, Case{641, 10, 320, 5}, Case{30, 20, 30, 20}}) {
        IcomMaskColorForm->Picture = MaskPicture(c.w, c.h);
        dialogs.OnModal<TIcomMaskColorForm>([c](TIcomMaskColorForm* f) {
            ASSERT_NE(f->PickImage, nullptr);
            EXPECT_EQ(f->PickImage->Width(), c.shownW);
            EXPECT_EQ(f->PickImage->Height(), c.shownH);
            EXPECT_EQ(f->PickImage->Left(), 8);
            EXPECT_EQ(f->PickImage->Cursor(), crCross);
            // The image starts at 8 and the panel 16 beyond its end. For a shown width of 250 the
            // panel is at 274 and the client width is the button's width plus 282.
            EXPECT_EQ(f->ClientWidth(), f->BitBtn1->Width() + c.shownW + 32);
            // The taller of the two columns decides: the panel with its buttons, or the image with
            // 8 pixels above and below it.
            EXPECT_EQ(f->ClientHeight(), std::max(f->Panel1->Height() + f->BitBtn1->Height() +
                                                      f->BitBtn2->Height() + 40,
                                                  c.shownH + 16));
            EXPECT_EQ(f->Panel1->Left(), c.shownW + 24);
            EXPECT_EQ(f->BitBtn2->Top() + f->BitBtn2->Height(), f->ClientHeight() - 8);
            // Without a click the colour is the top-left pixel of what is shown.
            EXPECT_EQ(
                f->Panel1->Color(),
                static_cast<TColor>(f->PickImage->Picture()->Bitmap()->Canvas()->Pixels[0][0]));
            // The green quarter shrinks along with the picture, so its colour must still be at the
            // top left after halving.
            EXPECT_EQ(f->Panel1->Color(), clLime);
            user::Click(f->BitBtn1);
        });
        EXPECT_EQ(IcomMaskColorForm->ShowModal(), mrOk) << c.w << "x" << c.h;
        EXPECT_EQ(IcomMaskColorForm->Panel1->Color(), clLime);
        // Both the picture and the image go when the dialog closes.
        EXPECT_EQ(IcomMaskColorForm->Picture, nullptr);
        EXPECT_EQ(IcomMaskColorForm->PickImage, nullptr);
    }
}

TEST_F(IconFixture, AClickOnTheImageTakesThePixelUnderTheMouse) {
    IcomMaskColorForm->Picture = MaskPicture(40, 30);
    dialogs.OnModal<TIcomMaskColorForm>([](TIcomMaskColorForm* f) {
        TBitmap* shown = f->PickImage->Picture()->Bitmap();
        // The colour is planted in the shown bitmap and not in the source picture, so the click
        // has to read what is on display.
        shown->Canvas()->Pixels[12][7] = static_cast<TColor>(0x123456);
        // ImageClick receives no coordinates, so the mouse has to be placed over the pixel in
        // screen coordinates first.
        Mouse->SetCursorPos(f->PickImage->ClientToScreen(TPoint(12, 7)));
        f->ImageClick(f->PickImage);
        EXPECT_EQ(f->Panel1->Color(), static_cast<TColor>(0x123456));
        // A 40 x 30 picture is shown unscaled, which puts the blue corner pixel at (39, 29).
        Mouse->SetCursorPos(f->PickImage->ClientToScreen(TPoint(39, 29)));
        f->ImageClick(f->PickImage);
        EXPECT_EQ(f->Panel1->Color(), clBlue);
        user::Click(f->BitBtn2);
    });
    EXPECT_EQ(IcomMaskColorForm->ShowModal(), mrCancel);
    // Cancelling releases the picture just as OK does.
    EXPECT_EQ(IcomMaskColorForm->Picture, nullptr);
}
