// The static text control: a label with a window of its own and a border.
#pragma once

#include "Controls.h"

class QLabel;

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* AOwner);
    const char* ClassName() const override { return "TStaticText"; }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    // With AutoSize the control takes the size of its caption and border.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TStaticBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TStaticBorderStyle v);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);

protected:
    void SetTextRaw(const AnsiString& s) override;
    void ApplyColor() override;
    void ApplyFont() override;

private:
    void UpdateText();
    void AdjustSize();
    QLabel* label_;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    TStaticBorderStyle borderStyle_ = sbsNone;
    bool showAccelChar_ = true;
};
