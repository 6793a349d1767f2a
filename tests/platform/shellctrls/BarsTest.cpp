/*
 * Exercises tool bars, control bars, status bars, page controls and speed buttons, comparing their
 * layout and state with fixed pixel positions and with the Qt widgets beneath. Controls are
 * attached to a parent, which then places them, and hiding one makes the parent close the gap.
 * Input comes through user::Click or SelectTab, while setters stand for the program, and the tests
 * keep apart which of the two raises events. Painting is checked by grabbing a widget into an
 * image.
 */
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "Forms.h"
#include "PageControls.h"
#include "ScriptedDialogs.h"
#include "StatusBars.h"
#include "StdCtrls.h"
#include "ToolBars.h"

#include <QImage>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// The bar is both owner and parent. The style is set before the parent, so the bar already knows a
// separator or check button when it first places it.
TToolButton* AddButton(TToolBar* bar, TToolButtonStyle style = tbsButton) {
    auto* b = new TToolButton(bar);
    b->SetStyle(style);
    b->SetParent(bar);
    return b;
}
} // namespace

TEST(ToolBar, LaysOutItsControlsInOrderAndSkipsHiddenOnes) {
    auto bar = std::make_unique<TToolBar>(nullptr);
    bar->SetAutoSize(true);
    TToolButton* a = AddButton(bar.get());
    TToolButton* sep = AddButton(bar.get(), tbsSeparator);
    TToolButton* b = AddButton(bar.get());
    auto* combo = new TComboBox(bar.get());
    combo->SetWidth(60);
    combo->SetParent(bar.get());
    TToolButton* c = AddButton(bar.get());
    // The combo box takes up room but is not a button: it is left out of the count, and c has
    // index 3 although it is the fifth control.
    EXPECT_EQ(bar->ButtonCount(), 4);
    EXPECT_EQ(bar->Buttons(2), b);
    EXPECT_EQ(c->Index(), 3);
    struct Place {
        TControl* control;
        int left;
        int width;
    };
    // Each left edge is the sum of the widths before it: 23, then 8 for the separator, 23, and 60
    // for the combo box. The last button ends at 114 + 23 = 137, the width of the bar.
    for (const Place& p :
         std::vector<Place>{{a, 0, 23}, {sep, 23, 8}, {b, 31, 23}, {combo, 54, 60}, {c, 114, 23}}) {
        EXPECT_EQ(p.control->Left(), p.left);
        EXPECT_EQ(p.control->Width(), p.width);
    }
    EXPECT_EQ(bar->Width(), 137);
    b->SetVisible(false);
    // Hiding b takes its 23 pixels out: the combo box moves from 54 to 31, c from 114 to 91, and
    // the bar shrinks from 137 to 114.
    EXPECT_EQ(combo->Left(), 31);
    EXPECT_EQ(c->Left(), 91);
    EXPECT_EQ(bar->Width(), 114);
    // Valid indexes run from 0 to 3; the one after the last throws.
    EXPECT_THROW(bar->Buttons(4), ERangeError);
}

TEST(ToolButton, CheckButtonsOfAGroupReleaseEachOther) {
    auto bar = std::make_unique<TToolBar>(nullptr);
    TToolButton* a = AddButton(bar.get(), tbsCheck);
    TToolButton* b = AddButton(bar.get(), tbsCheck);
    TToolButton* plain = AddButton(bar.get());
    // Both check buttons are marked as grouped and stand next to each other, which makes them one
    // group.
    for (TToolButton* t : {a, b})
        t->SetGrouped(true);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    user::Click(a);
    EXPECT_TRUE(a->Down());
    user::Click(b);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    // The down button of a group stays down unless AllowAllUp.
    user::Click(b);
    EXPECT_TRUE(b->Down());
    // A plain button shows Down as set by the program and does not toggle.
    plain->SetDown(true);
    // The state is read from the Qt button too, since Down could be right while the screen still
    // showed the old look.
    EXPECT_TRUE(static_cast<QToolButton*>(plain->Widget())->isChecked());
    user::Click(plain);
    EXPECT_TRUE(plain->Down());
    plain->SetDown(false);
    EXPECT_FALSE(static_cast<QToolButton*>(plain->Widget())->isChecked());
}

TEST(ToolButton, DisabledButtonsDoNotClickAndSeparatorsStayInert) {
    auto bar = std::make_unique<TToolBar>(nullptr);
    TToolButton* b = AddButton(bar.get());
    TToolButton* sep = AddButton(bar.get(), tbsDivider);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    b->SetEnabled(false);
    user::Click(b);
    EXPECT_EQ(clicks, 0);
    b->SetEnabled(true);
    user::Click(b);
    EXPECT_EQ(clicks, 1);
    sep->SetEnabled(true);
    // Enabling a divider must not enable its widget, or it would react to the mouse.
    EXPECT_FALSE(sep->Widget()->isEnabled());
}

TEST(ControlBar, PutsBandsInRowsAndSizesItself) {
    auto cb = std::make_unique<TControlBar>(nullptr);
    // The height of 10 is just a start; the bar replaces it once the bands are placed.
    cb->SetBounds(0, 0, 200, 10);
    std::vector<TToolBar*> bars;
    for (int i = 0; i < 3; ++i) {
        auto* t = new TToolBar(cb.get());
        t->SetAutoSize(true);
        t->SetParent(cb.get());
        AddButton(t);
        AddButton(t);
        AddButton(t);
        bars.push_back(t);
    }
    // Each band: grip 11 + 69 + gap 2 = 82; two fit in 200 pixels.
    EXPECT_EQ(bars[0]->Left(), 11);
    // The second band starts at 82 and its grip takes 11, hence 93. A third would need 246 of the
    // 200 pixels, so it opens a new row.
    EXPECT_EQ(bars[1]->Left(), 93);
    EXPECT_EQ(bars[1]->Top(), bars[0]->Top());
    EXPECT_EQ(bars[2]->Left(), 11);
    EXPECT_GT(bars[2]->Top(), bars[0]->Top());
    EXPECT_EQ(cb->Height(), bars[2]->Top() + bars[2]->Height() + 2);
    bars[2]->SetVisible(false);
    // The second row held just the hidden band, so its height is given back.
    EXPECT_EQ(cb->Height(), bars[0]->Top() + bars[0]->Height() + 2);
}

TEST(StatusBar, PanelsKeepTextsAndWidthsAndTheBarSitsAtTheBottom) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    auto* bar = new TStatusBar(form.get());
    bar->SetParent(form.get());
    EXPECT_EQ(bar->Align(), alBottom);
    // The bar aligns itself to the bottom without being told, and its lower edge meets that of the
    // client area.
    EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight());
    TStatusPanel* p0 = bar->Panels()->Add();
    TStatusPanel* p1 = bar->Panels()->Add();
    p0->SetText("Project Name");
    p1->SetWidth(-13);
    p1->SetAlignment(taRightJustify);
    EXPECT_EQ(bar->Panels()->Count(), 2);
    EXPECT_EQ((*bar->Panels())[0]->Text(), AnsiString("Project Name"));
    // A negative width is kept as given, not clamped to zero.
    EXPECT_EQ(bar->Panels()->Items(1)->Width(), -13);
    EXPECT_EQ(p1->Index(), 1);
    EXPECT_THROW(bar->Panels()->Items(2), ERangeError);
    // Painting with odd widths is harmless.
    EXPECT_FALSE(bar->Widget()->grab().isNull());
    bar->Panels()->Delete(0);
    // Deleting the first panel moves the second down to index 0; it is the same object, so p1
    // stays valid.
    EXPECT_EQ(bar->Panels()->Items(0), p1);
}

TEST(PageControl, ActivePageAndTheUsersChoice) {
    auto pc = std::make_unique<TPageControl>(nullptr);
    pc->SetBounds(0, 0, 200, 150);
    auto* s1 = new TTabSheet(pc.get());
    auto* s2 = new TTabSheet(pc.get());
    s1->SetCaption("工 程");
    // The first sheet attached becomes the active page; the second stays hidden behind it. One
    // caption is set before attaching and the other after, and both orders must work.
    s1->SetPageControl(pc.get());
    s2->SetPageControl(pc.get());
    s2->SetCaption("图 标");
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActivePage(), s1);
    EXPECT_TRUE(s1->Visible());
    EXPECT_FALSE(s2->Visible());
    EXPECT_EQ(s2->PageIndex(), 1);
    int changes = 0;
    bool allow = true;
    // The handler answers through the reference: leaving ok false refuses the change.
    pc->OnChanging = [&](TObject*, bool& ok) { ok = allow; };
    pc->OnChange = [&](TObject*) { ++changes; };
    pc->SetActivePage(s2);
    // A change made by the program does not raise OnChange.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    // SelectTab acts as the user's choice: it asks OnChanging first and raises OnChange when the
    // page has changed.
    pc->SelectTab(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pc->ActivePage(), s1);
    allow = false;
    pc->SelectTab(1);
    // The refused choice leaves both the page and the count as they were.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pc->ActivePage(), s1);
    // The sheets fill the area below the tabs.
    EXPECT_GT(s1->Top(), 0);
    EXPECT_LE(s1->Top() + s1->Height(), pc->ClientHeight());
    // Deleting a sheet takes it out of the page control, and the remaining sheet becomes active.
    delete s1;
    EXPECT_EQ(pc->PageCount(), 1);
    EXPECT_EQ(pc->ActivePage(), s2);
}

TEST(PageControl, OwnerDrawnTabsPaintWhatTheHandlerDraws) {
    auto pc = std::make_unique<TPageControl>(nullptr);
    pc->SetBounds(0, 0, 200, 100);
    for (const char* caption : {"工 程", "图 标"}) {
        auto* s = new TTabSheet(pc.get());
        s->SetCaption(caption);
        s->SetPageControl(pc.get());
    }
    std::vector<int> drawn;
    pc->SetOwnerDraw(true);
    pc->OnDrawTab = [&](TObject* control, int index, const TRect& r, bool active) {
        EXPECT_EQ(control, pc.get());
        // The first sheet is active, so index 0 alone is reported that way.
        EXPECT_EQ(active, index == 0);
        drawn.push_back(index);
        pc->Canvas()->Brush()->SetColor(clRed);
        pc->Canvas()->FillRect(r);
    };
    // Grabbing paints the widget before it returns, so the handler has run by the next line.
    QImage shot = pc->Widget()->grab().toImage();
    // More than two calls are accepted because a tab may be painted again; fewer would make the
    // indexing below invalid.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], 0);
    EXPECT_EQ(drawn[1], 1);
    TRect r = pc->TabRect(1);
    // Samples the middle of the second tab, away from its borders.
    QColor c = shot.pixelColor(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    EXPECT_EQ(c, QColor(255, 0, 0));
}

TEST(SpeedButton, GlyphIsCopiedAndShown) {
    auto b = std::make_unique<TSpeedButton>(nullptr);
    TBitmap bmp;
    bmp.SetSize(10, 8);
    bmp.Canvas()->Brush()->SetColor(clBlue);
    bmp.Canvas()->FillRect(TRect(0, 0, 10, 8));
    b->SetGlyph(&bmp);
    EXPECT_EQ(b->Glyph()->Width(), 10);
    // Size and colour are read back from the button's own Glyph, not from the bitmap passed in.
    EXPECT_EQ(b->Glyph()->Canvas()->Pixels[3][3], clBlue);
    EXPECT_FALSE(static_cast<QToolButton*>(b->Widget())->icon().isNull());
}

TEST(ToolBar, ButtonKeepsItsIconAcrossStateChangesAndRemakesItForANewPicture) {
    auto bar = std::make_unique<TToolBar>(nullptr);
    TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap picture;
    picture.SetSize(32, 16);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(TRect(0, 0, 32, 16));
    // The picture is 32 pixels wide and an image 16, so this one call adds images 0 and 1 and
    // returns the first index.
    ASSERT_EQ(images.Add(&picture, nullptr), 0);
    bar->SetImages(&images);
    TToolButton* b = AddButton(bar.get());
    b->SetImageIndex(0);
    auto* button = static_cast<QToolButton*>(vcl::WidgetOf(b));
    // The cache key identifies an icon's contents: an equal key means that the button still has
    // the same icon, not a rebuilt one that looks alike.
    const qint64 icon = button->icon().cacheKey();
    ASSERT_FALSE(button->icon().isNull());
    for (bool on : {false, true, false, true}) {
        b->SetEnabled(on);
        EXPECT_EQ(button->isEnabled(), on);
        EXPECT_EQ(button->icon().cacheKey(), icon);
    }
    // The disabled look is still the greyed copy of the picture.
    const QImage greyed = button->icon().pixmap(16, 16, QIcon::Disabled).toImage();
    ASSERT_FALSE(greyed.isNull());
    // The picture is opaque, so an alpha of 127 shows that the disabled copy is drawn at half
    // strength.
    EXPECT_EQ(qAlpha(greyed.pixel(4, 4)), 127);
    b->SetImageIndex(1);
    // Image 1 is the same plain red as image 0, so the key, not the pixels, shows that the icon
    // was remade.
    EXPECT_NE(button->icon().cacheKey(), icon);
    b->SetImageIndex(-1);
    // Index -1 means no picture, and the old icon must not linger.
    EXPECT_TRUE(button->icon().isNull());
}
