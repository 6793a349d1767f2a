/*
 * Shows a caption in a QLabel with its own background and an optional frame. The caption stays in
 * TWinControl; UpdateText rebuilds what the label shows from it and the stored fields, then
 * AdjustSize fits the control to the result. Changes of font or AutoSize alter no text and go to
 * AdjustSize directly.
 */
#include "StaticTexts.h"

#include "Gbk.h"
#include "StdCtrls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>

TStaticText::TStaticText(TComponent* AOwner)
    : TWinControl(AOwner, new QLabel), label_(static_cast<QLabel*>(Widget())) {
    label_->setTextFormat(Qt::PlainText);
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setAutoFillBackground(true);
    SetTabStop(false);
    SetBounds(0, 0, 65, 17);
    ApplyFont();
    ApplyColor();
    UpdateText();
}

void TStaticText::SetTextRaw(const AnsiString& s) {
    TWinControl::SetTextRaw(s);
    UpdateText();
}

void TStaticText::UpdateText() {
    AnsiString text = TWinControl::GetText();
    // The marker is dropped only from what is shown: "&Name" appears as "Name", while the stored
    // caption keeps it.
    label_->setText(vcl::ToQString(showAccelChar_ ? vcl::StripAccelChars(text) : text));
    Qt::Alignment a = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    label_->setAlignment(a | Qt::AlignTop);
    switch (borderStyle_) {
    case sbsNone:
        label_->setFrameStyle(QFrame::NoFrame);
        break;
    case sbsSingle:
        label_->setFrameStyle(QFrame::Box | QFrame::Plain);
        break;
    case sbsSunken:
        label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    }
    // Comes after the frame style, because the size includes the frame's width.
    AdjustSize();
}

void TStaticText::AdjustSize() {
    if (!autoSize_)
        return;
    QString text = label_->text();
    // A blank stands in for an empty caption, which keeps the height of one line.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    QFontMetrics fm(label_->font());
    // The huge rectangle keeps the measured text from being limited by the present size.
    QRect r = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, text);
    // The frame is on both sides: a width of 1 adds 2 in each direction.
    int frame = 2 * label_->frameWidth();
    SetBounds(Left(), Top(), r.width() + frame, r.height() + frame);
}

void TStaticText::SetAlignment(TAlignment v) {
    alignment_ = v;
    UpdateText();
}

void TStaticText::SetAutoSize(bool v) {
    autoSize_ = v;
    AdjustSize();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle v) {
    borderStyle_ = v;
    UpdateText();
}

void TStaticText::SetShowAccelChar(bool v) {
    showAccelChar_ = v;
    UpdateText();
}

void TStaticText::ApplyColor() {
    TWinControl::ApplyColor();
    label_->setAutoFillBackground(true);
}

void TStaticText::ApplyFont() {
    TWinControl::ApplyFont();
    AdjustSize();
}
