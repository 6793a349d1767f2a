#include "StaticTexts.h"

#include "Gbk.h"
#include "StdCtrls.h"

#include <QFontMetrics>
#include <QLabel>

TStaticText::TStaticText(TComponent* AOwner)
    : TWinControl(AOwner, new QLabel), label_(static_cast<QLabel*>(Widget())) {
    label_->setTextFormat(Qt::PlainText);
    label_->setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
    ApplyFont();
    ApplyColor();
    UpdateText();
}

void TStaticText::SetTextRaw(const AnsiString& s) {
    TWinControl::SetTextRaw(s);
    UpdateText();
}

void TStaticText::SetAlignment(TAlignment v) {
    alignment_ = v;
    UpdateText();
}

void TStaticText::SetAutoSize(bool v) {
    autoSize_ = v;
    UpdateText();
}

void TStaticText::ApplyFont() {
    TWinControl::ApplyFont();
    UpdateText();
}

void TStaticText::UpdateText() {
    label_->setText(vcl::ToQString(vcl::StripAccelChars(TWinControl::GetText())));
    label_->setAlignment((alignment_ == taCenter         ? Qt::AlignHCenter
                          : alignment_ == taRightJustify ? Qt::AlignRight
                                                         : Qt::AlignLeft) |
                         Qt::AlignVCenter);
    if (!autoSize_)
        return;
    QString text = label_->text().isEmpty() ? QStringLiteral(" ") : label_->text();
    QFontMetrics fm(label_->font());
    SetBounds(Left(), Top(), fm.horizontalAdvance(text) + 4, fm.height() + 4);
}
