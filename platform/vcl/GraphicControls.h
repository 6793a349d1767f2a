// The image control and the paint box: controls that show a picture drawn with a
// canvas.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <memory>

// Shows its picture at the top-left corner, unscaled; redraws when the picture changes.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    const char* ClassName() const override { return "TImage"; }

    TPicture* Picture() const { return picture_.get(); }
    void SetPicture(TPicture* picture) { picture_->Assign(picture); }
    // The canvas of the picture's bitmap; an empty picture first becomes a bitmap of
    // the control's size.
    TCanvas* Canvas();
    // A transparent image leaves out the pixels of its bitmap's bottom-left colour.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

protected:
    void WidgetPainted(QPaintEvent* event) override;

private:
    std::unique_ptr<TPicture> picture_;
    bool transparent_ = false;
};

// A surface of the control's size that OnPaint draws on whenever the control is
// painted. What is drawn on the canvas between paints stays on the surface.
class TPaintBox : public TControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    ~TPaintBox() override;
    const char* ClassName() const override { return "TPaintBox"; }

    TCanvas* Canvas();

    TNotifyEvent OnPaint;

protected:
    void WidgetPainted(QPaintEvent* event) override;

private:
    // Sizes the surface like the control; new parts take the control's colour.
    void SyncSurface();
    std::unique_ptr<TBitmap> surface_;
    bool painting_ = false;
};
