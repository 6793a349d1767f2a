// Owner-drawn combo boxes: fixed item height, OnDrawItem, and the library's
// own drawing when no handler is set.
#include "ControlCanvas.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <vector>

namespace {
struct ComboHost {
    TForm form{nullptr};
    TComboBox* Combo() {
        auto* c = new TComboBox(&form);
        c->SetParent(&form);
        c->SetStyle(csOwnerDrawFixed);
        c->SetItemHeight(16);
        c->SetBounds(0, 0, 120, 22);
        for (const char* s : {"0", "8000", "16"})
            c->Items()->Add(s);
        return c;
    }
};

// The cast is unchecked: it relies on the combo's Canvas() being a TControlCanvas. The result
// refers to the canvas's image and is no copy, so the tests call this again after another
// PaintItem.
const QImage& Drawn(TComboBox* combo) {
    return static_cast<TControlCanvas*>(combo->Canvas())->Image();
}

// The first column holding a pixel other than the background, or -1.
int FirstInkColumn(const QImage& image, QRgb background) {
    // Columns are the outer loop so that the first hit is the leftmost ink; going row by row would
    // give the column of the topmost ink instead.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

TEST(OwnerDrawCombo, WithoutAHandlerTheTextStartsTwoPixelsIn) {
    ComboHost h;
    TComboBox* combo = h.Combo();
    EXPECT_EQ(combo->ItemHeight(), 16);
    combo->PaintItem(1, 60, 16, TOwnerDrawState());
    const QImage& image = Drawn(combo);
    ASSERT_EQ(image.size(), QSize(60, 16));
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(image.pixel(0, 0), white);
    const int ink = FirstInkColumn(image, white);
    // The lower bound also fails on -1, when nothing was drawn. The upper one leaves room for the
    // blank columns a glyph may have on its left.
    EXPECT_GE(ink, 2);
    EXPECT_LE(ink, 4);
    // Selected: the highlight colour behind the text.
    combo->PaintItem(1, 60, 16, TOwnerDrawState() << odSelected);
    EXPECT_NE(Drawn(combo).pixel(0, 0), white);
    // Equal opposite corners of the 60 by 16 image show that the highlight reaches the whole row
    // and not just the text.
    EXPECT_EQ(Drawn(combo).pixel(0, 0), Drawn(combo).pixel(59, 15));
}

TEST(OwnerDrawCombo, AHandlerDrawsInsteadWithItsIndexRectAndState) {
    ComboHost h;
    TComboBox* combo = h.Combo();
    struct Call {
        int index;
        TRect rect;
        bool selected, edit;
    };
    // The handler captures this list by reference, so it has to outlive every paint that can still
    // call the handler.
    std::vector<Call> calls;
    combo->OnDrawItem = [&](TWinControl* control, int index, const TRect& rect,
                            TOwnerDrawState state) {
        EXPECT_EQ(control, combo);
        calls.push_back({index, rect, state.Contains(odSelected), state.Contains(odComboBoxEdit)});
        combo->Canvas()->Brush()->SetColor(clRed);
        combo->Canvas()->FillRect(rect);
    };
    combo->PaintItem(2, 50, 16, TOwnerDrawState() << odSelected);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 2);
    EXPECT_EQ(calls[0].rect, TRect(0, 0, 50, 16));
    EXPECT_TRUE(calls[0].selected);
    EXPECT_EQ(Drawn(combo).pixel(10, 8), qRgb(255, 0, 0));
    // The closed box's face is drawn by the same handler, marked as the edit part.
    calls.clear();
    combo->SetItemIndex(1);
    h.form.Widget()->show();
    // Grabbing renders the widget at once, without waiting for the event loop. It may paint more
    // than once, so only the last call is looked at.
    combo->Widget()->grab();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().index, 1);
    EXPECT_TRUE(calls.back().edit);
}

TEST(OwnerDrawCombo, ListRowsAreItemHeightHigh) {
    ComboHost h;
    TComboBox* combo = h.Combo();
    // The height goes from 16 to 20 after the items were added, so the rows already in the list
    // must follow it.
    combo->SetItemHeight(20);
    auto* box = static_cast<QComboBox*>(combo->Widget());
    EXPECT_EQ(box->view()->sizeHintForRow(0), 20);
}
} // namespace
