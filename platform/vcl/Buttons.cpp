/*
 * Adds preset kinds to an ordinary push button, and wraps a QToolButton as a button that never
 * takes the focus but can carry a picture and stay down within a group. For the speed button,
 * down_ is the state that counts and Qt's checked flag is made to follow it. A mouse click comes
 * in through Qt's clicked signal, passes through vcl::Dispatch to UserClicked, and reaches Click
 * only after the group state is settled. Edits to the glyph bitmap come back through its OnChange,
 * which rebuilds the icon.
 */
#include "Buttons.h"
#include "Forms.h"
#include "Gbk.h"
#include "Graphics.h"

#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

// ---------------------------------------------------------------------------
// TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

void TBitBtn::SetKind(TBitBtnKind v) {
    kind_ = v;
    if (v == bkCustom)
        return;
    struct KindInfo {
        const char* caption;
        TModalResult result;
    };
    // Indexed by the enum value, so the rows must keep the order of TBitBtnKind: bkCancel is 2 and
    // finds "Cancel" with mrCancel.
    static const KindInfo kInfo[] = {
        {"", mrNone},        {"OK", mrOk},          {"Cancel", mrCancel}, {"&Help", mrNone},
        {"&Yes", mrYes},     {"&No", mrNo},         {"&Close", mrNone},   {"Abort", mrAbort},
        {"&Retry", mrRetry}, {"&Ignore", mrIgnore}, {"&All", mrAll},
    };
    // Both flags are written for each preset kind, so going from bkOK to bkNo also takes the
    // default role away.
    SetDefault(v == bkOK || v == bkYes);
    SetCancel(v == bkCancel || v == bkNo);
    SetCaption(kInfo[v].caption);
    SetModalResult(kInfo[v].result);
}

void TBitBtn::Click() {
    if (kind_ == bkClose) {
        if (TForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    TButton::Click();
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TControl(AOwner, new QToolButton), button_(static_cast<QToolButton*>(Widget())),
      glyph_(std::make_unique<TBitmap>()) {
    glyph_->OnChange = [this](TObject*) { ShowGlyph(); };
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setAutoRaise(false);
    SetBounds(0, 0, 23, 22);
    ApplyFont();
    QObject::connect(button_, &QToolButton::clicked, button_, [this] {
        if (!InDestroy())
            vcl::Dispatch([this] { UserClicked(); });
    });
}

void TSpeedButton::SetGlyph(TBitmap* glyph) {
    glyph_->Assign(glyph);
    ShowGlyph();
}

void TSpeedButton::ShowGlyph() {
    if (glyph_->Empty()) {
        button_->setIcon(QIcon());
        return;
    }
    const QImage& image = glyph_->Surface();
    button_->setIcon(QIcon(QPixmap::fromImage(image)));
    button_->setIconSize(image.size());
}

AnsiString TSpeedButton::GetText() const {
    return vcl::FromQString(button_->text());
}

void TSpeedButton::SetTextRaw(const AnsiString& s) {
    button_->setText(vcl::ToQString(s));
}

void TSpeedButton::SetGroupIndex(int v) {
    groupIndex_ = v;
    // Qt ignores setChecked on a button that is not checkable, so this comes before the state is
    // pushed.
    button_->setCheckable(v != 0);
    if (v == 0)
        SetDown(false);
    button_->setChecked(down_);
}

void TSpeedButton::SetFlat(bool v) {
    flat_ = v;
    button_->setAutoRaise(v);
}

void TSpeedButton::SetDown(bool v) {
    if (groupIndex_ == 0)
        v = false;
    if (v == down_)
        return;
    down_ = v;
    button_->setChecked(v);
    // The released buttons re-enter SetDown with false and so do not release the group again.
    if (v)
        ReleaseGroup();
}

void TSpeedButton::ReleaseGroup() {
    TWinControl* p = Parent();
    if (p == nullptr || groupIndex_ == 0)
        return;
    for (int i = 0; i < p->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(p->Controls(i));
            b != nullptr && b != this && b->groupIndex_ == groupIndex_)
            b->SetDown(false);
}

void TSpeedButton::UserClicked() {
    // Qt has already toggled its checked flag by now while down_ still holds the old state, so the
    // flag is set again from down_.
    if (groupIndex_ != 0) {
        if (down_ && !allowAllUp_)
            button_->setChecked(true);
        else
            SetDown(!down_);
        button_->setChecked(down_);
    }
    Click();
}
