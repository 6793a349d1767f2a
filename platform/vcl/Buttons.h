// Bitmap buttons and speed buttons.
#pragma once

#include "Controls.h"
#include "StdCtrls.h"

#include <memory>

class QToolButton;
class TBitmap;

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    const char* ClassName() const override { return "TBitBtn"; }

    // A kind other than bkCustom sets the caption, ModalResult, Default and
    // Cancel as the library does (bkOK and bkYes default, bkCancel and bkNo cancel).
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind v);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout v) { layout_ = v; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int v) { numGlyphs_ = v; }
    // A bkClose button closes its form instead of firing OnClick.
    void Click() override;

private:
    TBitBtnKind kind_ = bkCustom;
    TButtonLayout layout_ = blGlyphLeft;
    int numGlyphs_ = 1;
};

// A button that does not take the focus. With a GroupIndex it stays down until
// another button of its group (same parent) goes down, or, with AllowAllUp,
// until it is clicked again.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    const char* ClassName() const override { return "TSpeedButton"; }

    bool Down() const { return down_; }
    void SetDown(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout v) { layout_ = v; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int v) { numGlyphs_ = v; }
    // The picture on the button; setting copies it.
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* glyph);

protected:
    AnsiString GetText() const override;
    void SetTextRaw(const AnsiString& s) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void UserClicked();
    void ReleaseGroup();
    void ShowGlyph();
    QToolButton* button_;
    std::unique_ptr<TBitmap> glyph_;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = false;
    TButtonLayout layout_ = blGlyphLeft;
    int numGlyphs_ = 1;
};
