// The canvas a control's paint handler draws on: the handler draws into an
// image of the control's size, which the control then shows.
#pragma once

#include "Graphics.h"

#include <QImage>

class TControlCanvas : public TCanvas {
public:
    const char* ClassName() const override { return "TControlCanvas"; }
    // Starts a paint of width x height pixels, filled with the colour.
    void BeginPaint(int width, int height, TColor fill);
    QImage* Surface() override { return image_.isNull() ? nullptr : &image_; }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};
