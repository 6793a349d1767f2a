// The static text control: a caption in a window of its own.
#pragma once

#include "Controls.h"

class QLabel;

class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* AOwner);
    const char* ClassName() const override { return "TStaticText"; }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

protected:
    void SetTextRaw(const AnsiString& s) override;
    void ApplyFont() override;

private:
    void UpdateText();
    QLabel* label_;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
};
