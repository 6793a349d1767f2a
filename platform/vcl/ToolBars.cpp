/*
 * Implements tool buttons over QToolButton, a tool bar that sets its children in one row, and a
 * control bar that wraps its children into rows with grips. A button keeps its own state, and
 * UpdateLook copies that state and the parent bar's settings to the Qt widget. Changes that affect
 * the layout go to the bar's ArrangeControls, which also refreshes the visible buttons. A click
 * travels from the Qt signal through vcl::Dispatch to UserClicked, which settles the pressed state
 * before calling Click. In both bars arranging_ stops the layout from re-entering itself.
 */
#include "ToolBars.h"
#include "ComCtrls.h"
#include "Gbk.h"
#include "WidgetHost.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

// ---------------------------------------------------------------------------
// TToolButton

namespace {
// A disabled button shows its picture clearly greyed: grey levels lifted toward
// the button face and half transparent.
QIcon ButtonIcon(const QPixmap& picture) {
    QIcon icon(picture);
    // This format stores colour and alpha separately, not premultiplied, so the loop can set grey
    // level and alpha independently.
    QImage grey = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            QRgb p = grey.pixel(x, y);
            // Maps 0..255 to 128..255: black becomes mid grey and white stays white. Alpha is
            // halved, so an opaque pixel ends at 127.
            int level = 128 + qGray(p) / 2;
            grey.setPixel(x, y, qRgba(level, level, level, qAlpha(p) / 2));
        }
    icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return icon;
}
} // namespace

TToolButton::TToolButton(TComponent* AOwner)
    : TControl(AOwner, new QToolButton), button_(static_cast<QToolButton*>(Widget())) {
    // Clicking a button leaves the keyboard focus where it was.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setAutoRaise(true);
    button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetBounds(0, 0, 23, 22);
    ApplyFont();
    QObject::connect(button_, &QToolButton::clicked, button_, [this] {
        if (!InDestroy())
            vcl::Dispatch([this] { UserClicked(); });
    });
}

// Null when the button has no parent or sits in some other kind of container, so callers must test
// the result.
TToolBar* TToolButton::ToolBar() const {
    return dynamic_cast<TToolBar*>(Parent());
}

// Counts tool buttons only, in the same numbering as TToolBar::Buttons. Returns -1 outside a tool
// bar.
int TToolButton::Index() const {
    TToolBar* bar = ToolBar();
    if (bar == nullptr)
        return -1;
    for (int i = 0; i < bar->ButtonCount(); ++i)
        if (bar->Buttons(i) == this)
            return i;
    return -1;
}

AnsiString TToolButton::GetText() const {
    return vcl::FromQString(button_->text());
}

void TToolButton::SetTextRaw(const AnsiString& s) {
    button_->setText(vcl::ToQString(s));
}

void TToolButton::SetParent(TWinControl* parent) {
    // The parent must be set first, because UpdateLook takes images, captions and flatness from
    // the bar it finds through Parent.
    TControl::SetParent(parent);
    UpdateLook();
    if (TToolBar* bar = ToolBar())
        bar->ArrangeControls();
}

void TToolButton::SetVisible(bool v) {
    TControl::SetVisible(v);
    // Hidden controls take no room in the bar, so the ones after this button have to move.
    if (TToolBar* bar = ToolBar())
        bar->ArrangeControls();
}

void TToolButton::SetEnabled(bool v) {
    TControl::SetEnabled(v);
    UpdateLook();
}

void TToolButton::SetStyle(TToolButtonStyle v) {
    style_ = v;
    // ArrangeControls keeps a separator's own width, while other buttons get the bar's common
    // width, so the narrow default has to be set here.
    if (v == tbsSeparator || v == tbsDivider)
        SetWidth(8);
    UpdateLook();
    if (TToolBar* bar = ToolBar())
        bar->ArrangeControls();
}

void TToolButton::SetImageIndex(int v) {
    imageIndex_ = v;
    UpdateLook();
}

void TToolButton::SetDown(bool v) {
    if (v == down_)
        return;
    down_ = v;
    if (v && grouped_ && style_ == tbsCheck)
        if (TToolBar* bar = ToolBar()) {
            // The group is the run of grouped check buttons around this one.
            int i = Index();
            // Walks away from this button until it meets one that is not a grouped check button.
            // With grouped check buttons at 2, 3 and 4, pressing 3 releases 2 and 4 and stops at 1
            // and 5, so a separator divides two groups.
            auto release = [&](int step) {
                for (int j = i + step; j >= 0 && j < bar->ButtonCount(); j += step) {
                    TToolButton* b = bar->Buttons(j);
                    if (!b->grouped_ || b->style_ != tbsCheck)
                        break;
                    if (b->down_) {
                        b->down_ = false;
                        b->UpdateLook();
                    }
                }
            };
            release(-1);
            release(1);
        }
    UpdateLook();
}

void TToolButton::UpdateLook() {
    bool separator = style_ == tbsSeparator || style_ == tbsDivider;
    if (separator) {
        button_->setEnabled(false);
        button_->setIcon(QIcon());
        // Matches the empty icon just set. If the style later changes back, the key differs from
        // the picture's and the icon is loaded again.
        iconKey_ = 0;
        button_->setCheckable(false);
        return;
    }
    button_->setEnabled(Enabled());
    // Qt ignores setChecked(true) on a button that is not checkable, so a pressed button is made
    // checkable whatever its style, and before its state is set.
    button_->setCheckable(down_ || style_ == tbsCheck);
    button_->setChecked(down_);
    TToolBar* bar = ToolBar();
    QPixmap picture;
    if (bar != nullptr && bar->Images() != nullptr && imageIndex_ >= 0)
        picture = bar->Images()->Picture(imageIndex_);
    // The greyed copy is made once per picture, not on every change of state.
    const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
    if (key != iconKey_) {
        button_->setIcon(picture.isNull() ? QIcon() : ButtonIcon(picture));
        iconKey_ = key;
    }
    if (bar != nullptr) {
        button_->setIconSize(bar->Images() != nullptr
                                 ? QSize(bar->Images()->Width(), bar->Images()->Height())
                                 : QSize(16, 16));
        button_->setToolButtonStyle(bar->ShowCaptions() ? Qt::ToolButtonTextUnderIcon
                                                        : Qt::ToolButtonIconOnly);
        button_->setAutoRaise(bar->Flat());
    }
}

void TToolButton::UserClicked() {
    if (style_ == tbsCheck) {
        // The pressed button of a group cannot be released by clicking it unless allowAllUp_ is
        // set.
        if (!(down_ && grouped_ && !allowAllUp_))
            SetDown(!down_);
    }
    // Qt has already toggled a checkable button by the time its clicked signal arrives. This puts
    // the widget back in line with down_, for instance when a grouped button has to stay pressed.
    UpdateLook();
    // Comes last, so the click handler sees the new pressed state.
    Click();
}

// ---------------------------------------------------------------------------
// TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner, new vcl::PaintHost<QWidget>) {
    SetBounds(0, 0, 150, 29);
    SetTabStop(false);
    ApplyFont();
}

int TToolBar::ButtonCount() const {
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i)) != nullptr)
            ++n;
    return n;
}

// The index skips other controls: with a button, an edit box and a button, Buttons(1) is the third
// control. A negative or too large index throws ERangeError.
TToolButton* TToolBar::Buttons(int index) const {
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) {
            if (n == index)
                return b;
            ++n;
        }
    throw ERangeError("List index out of bounds (" + IntToStr(index) + ")");
}

void TToolBar::SetImages(TImageList* images) {
    images_ = images;
    // Besides placing the children, this calls UpdateLook on each visible button, which is how the
    // new pictures reach them.
    ArrangeControls();
}

void TToolBar::SetButtonWidth(int v) {
    buttonWidth_ = v;
    ArrangeControls();
}

void TToolBar::SetButtonHeight(int v) {
    buttonHeight_ = v;
    ArrangeControls();
}

void TToolBar::SetShowCaptions(bool v) {
    showCaptions_ = v;
    ArrangeControls();
}

void TToolBar::SetFlat(bool v) {
    flat_ = v;
    ArrangeControls();
}

void TToolBar::SetAutoSize(bool v) {
    autoSize_ = v;
    ArrangeControls();
}

void TToolBar::AlignControls() {
    TWinControl::AlignControls();
    ArrangeControls();
}

void TToolBar::ArrangeControls() {
    // Setting bounds below may lead back here through AlignControls. The flag makes such a nested
    // call return at once.
    if (arranging_ || InDestroy())
        return;
    arranging_ = true;
    int x = 0, height = buttonHeight_;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        if (auto* b = dynamic_cast<TToolButton*>(c)) {
            b->UpdateLook();
            bool separator = b->Style() == tbsSeparator || b->Style() == tbsDivider;
            // With a button width of 23, a button, a separator of 8 and another button start at 0,
            // 23 and 31, and the row is 54 wide.
            int w = separator ? b->Width() : buttonWidth_;
            b->SetBounds(x, 0, w, buttonHeight_);
            x += w;
        } else {
            c->SetBounds(x, 0, c->Width(), c->Height());
            x += c->Width();
            // Buttons share buttonHeight_, so only other controls can make the row taller.
            height = std::max(height, c->Height());
        }
    }
    if (autoSize_)
        SetBounds(Left(), Top(), x, height);
    arranging_ = false;
}

// ---------------------------------------------------------------------------
// TControlBar

TControlBar::TControlBar(TComponent* AOwner) : TWinControl(AOwner, new vcl::PaintHost<QWidget>) {
    SetBounds(0, 0, 100, 50);
    SetTabStop(false);
    SetColor(clBtnFace);
    ApplyFont();
}

void TControlBar::SetAutoSize(bool v) {
    autoSize_ = v;
    ArrangeControls();
}

void TControlBar::AlignControls() {
    TWinControl::AlignControls();
    ArrangeControls();
}

void TControlBar::ArrangeControls() {
    if (arranging_ || InDestroy())
        return;
    arranging_ = true;
    const int gap = 2;
    int x = 0, y = gap, rowHeight = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        int band = GripWidth() + c->Width() + gap;
        // The test on x leaves a control wider than the bar on the row it would start, instead of
        // putting an empty row before it. With a client width of 100 and a grip of 10, controls of
        // 50 and 40 need 62 and 52, so the second one wraps.
        if (x > 0 && x + band > ClientWidth()) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        c->SetBounds(x + GripWidth(), y, c->Width(), c->Height());
        x += band;
        rowHeight = std::max(rowHeight, c->Height());
    }
    // Only the height follows the content. One row of height 22 gives 2 + 22 + 2 = 26, and a bar
    // with no visible controls shrinks to the gap.
    if (autoSize_)
        SetBounds(Left(), Top(), Width(), rowHeight > 0 ? y + rowHeight + gap : gap);
    arranging_ = false;
    // The grips are painted from the children's positions, so they must be redrawn after a move.
    Invalidate();
}

void TControlBar::WidgetPainted(QPaintEvent*) {
    QPainter p(Widget());
    QColor light = vcl::detail::ColorToQColor(clBtnHighlight);
    QColor dark = vcl::detail::ColorToQColor(clBtnShadow);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        // The grip: two raised lines left of the band.
        int gx = c->Left() - GripWidth() + 3;
        // Each line is a light column with a dark one to its right, which looks raised. The pairs
        // stand at gx and gx + 3.
        for (int k = 0; k < 2; ++k) {
            int lx = gx + k * 3;
            p.setPen(light);
            // Both end points are drawn, so the line stops one pixel short of the control at each
            // end: top 2 and height 22 give rows 3 to 22.
            p.drawLine(lx, c->Top() + 1, lx, c->Top() + c->Height() - 2);
            p.setPen(dark);
            p.drawLine(lx + 1, c->Top() + 1, lx + 1, c->Top() + c->Height() - 2);
        }
    }
}
