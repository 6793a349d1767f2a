/*
 * Paints a row of text panels, or one simple text, on a plain widget. TStatusBar owns the
 * TStatusPanels list, which owns its panels, and both point back to the bar. Setters store their
 * value and invalidate the bar; WidgetPainted then works out all positions from the stored widths
 * at each paint, so no layout is kept that could go stale.
 */
#include "StatusBars.h"
#include "Gbk.h"
#include "WidgetHost.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

// ---------------------------------------------------------------------------
// TStatusPanel

void TStatusPanel::Changed() {
    bar_->Invalidate();
}

void TStatusPanel::SetText(const AnsiString& text) {
    // Setting the same text again causes no repaint, which matters for callers that refresh it
    // often.
    if (text_ == text)
        return;
    text_ = text;
    Changed();
}

void TStatusPanel::SetWidth(int width) {
    width_ = width;
    Changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
    alignment_ = v;
    Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel v) {
    bevel_ = v;
    Changed();
}

// Searches by address, as a panel stores no number; the result stays right after Delete has
// shifted the others. It is -1 for a panel not in the list.
int TStatusPanel::Index() const {
    const auto& list = bar_->Panels()->panels_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// TStatusPanels

TStatusPanel* TStatusPanels::Items(int index) const {
    if (index < 0 || index >= Count())
        throw ERangeError("List index out of bounds (" + IntToStr(index) + ")");
    return panels_[static_cast<size_t>(index)].get();
}

TStatusPanel* TStatusPanels::Add() {
    // The panel's constructor is private and open to this class as a friend; std::make_unique
    // could not call it.
    panels_.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(bar_)));
    bar_->Invalidate();
    return panels_.back().get();
}

void TStatusPanels::Delete(int index) {
    // Called for its range check alone: it throws before erase could get an iterator outside the
    // list.
    Items(index);
    // This destroys the panel, so pointers to it from Add or Items must not be used afterwards.
    panels_.erase(panels_.begin() + index);
    bar_->Invalidate();
}

void TStatusPanels::Clear() {
    panels_.clear();
    bar_->Invalidate();
}

// ---------------------------------------------------------------------------
// TStatusBar

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner, new vcl::PaintHost<QWidget>), panels_(new TStatusPanels(this)) {
    SetBounds(0, 0, 200, 19);
    SetTabStop(false);
    SetColor(clBtnFace);
    ApplyFont();
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool v) {
    simplePanel_ = v;
    Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& v) {
    simpleText_ = v;
    Invalidate();
}

void TStatusBar::SetSizeGrip(bool v) {
    sizeGrip_ = v;
    Invalidate();
}

void TStatusBar::WidgetPainted(QPaintEvent*) {
    QPainter p(Widget());
    p.setFont(Widget()->font());
    QColor light = vcl::detail::ColorToQColor(clBtnHighlight);
    QColor dark = vcl::detail::ColorToQColor(clBtnShadow);
    QColor text = vcl::detail::ColorToQColor(Font()->Color());
    int h = ClientHeight();
    auto frame = [&](const QRect& r, TStatusPanelBevel bevel) {
        if (bevel == pbNone)
            return;
        // Lowered means dark at the top and left and light at the bottom and right; raised is the
        // reverse. The second pair of lines is drawn last and so takes the corners both pairs
        // share.
        QColor tl = bevel == pbLowered ? dark : light;
        QColor br = bevel == pbLowered ? light : dark;
        p.setPen(tl);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(br);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    };
    auto write = [&](const QRect& r, const AnsiString& s, TAlignment a) {
        p.setPen(text);
        int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                    (a == taRightJustify ? Qt::AlignRight
                     : a == taCenter     ? Qt::AlignHCenter
                                         : Qt::AlignLeft);
        p.drawText(r.adjusted(2, 1, -2, -1), flags, vcl::ToQString(s));
    };
    // The panels are kept while the simple text shows and come back when SimplePanel is turned
    // off.
    if (simplePanel_) {
        QRect r(0, 2, ClientWidth(), h - 2);
        write(r, simpleText_, taLeftJustify);
        return;
    }
    int x = 0;
    for (int i = 0; i < panels_->Count(); ++i) {
        TStatusPanel* panel = panels_->Items(i);
        bool last = i == panels_->Count() - 1;
        // In a bar 200 wide with two panels of 50, the last starts at 50 and gets 150. When the
        // panels overrun the bar, it keeps its own Width.
        int w = last ? std::max(panel->Width(), ClientWidth() - x) : panel->Width();
        if (w > 0) {
            // Two pixels stay free after each panel: one at 0 with width 50 covers 0 to 47, and
            // the next starts at 50.
            QRect r(x, 2, w - 2, h - 2);
            frame(r, panel->Bevel());
            write(r, panel->Text(), panel->Alignment());
        }
        // A negative width counts as zero, so it cannot pull the following panels to the left.
        x += std::max(w, 0);
    }
}
