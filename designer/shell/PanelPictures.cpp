/*
 * Paints two pictures from code: each is sized, given a rounded body on white, then overlaid with
 * key rectangles from the position tables. A null image is skipped.
 */
#include "PanelPictures.h"

#include "PanelObjects.h"

#include "GraphicControls.h"
#include "Graphics.h"

namespace {
constexpr TColor BodyColor = static_cast<TColor>(0xB0B0B0);
constexpr TColor EdgeColor = static_cast<TColor>(0x404040);
constexpr TColor ScreenColor = static_cast<TColor>(0x607060);
constexpr TColor KeyColor = static_cast<TColor>(0xE0E0E0);

void Prepare(TImage* image, int width, int height) {
    image->SetWidth(width);
    image->SetHeight(height);
    image->Picture()->Bitmap()->SetSize(width, height);
    TCanvas* c = image->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    // Clears the whole bitmap first, because the rounded body leaves the corners uncovered.
    c->FillRect(TRect(0, 0, width, height));
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(EdgeColor);
    c->Brush()->SetColor(BodyColor);
    c->RoundRect(0, 0, width, height, 12, 12);
}

// Outlines of the table rows that lie inside the picture.
void DrawKeys(TCanvas* c, const KeyPositionRow* rows, int count, int width, int height) {
    c->Pen()->SetColor(EdgeColor);
    c->Brush()->SetColor(KeyColor);
    for (int i = 0; i < count; ++i) {
        const KeyPositionRow& r = rows[i];
        // Right and Bottom are exclusive, so a row ending exactly at the picture's edge is kept.
        // In a picture 32 high, a row with Bottom 33 is dropped whole, not clipped; empty or
        // reversed rows are dropped too.
        if (r.Left < 0 || r.Top < 0 || r.Right > width || r.Bottom > height || r.Right <= r.Left ||
            r.Bottom <= r.Top)
            continue;
        c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    }
}
} // namespace

void DrawPanelPictures(TImage* w284Panel, TImage* subSysBtnImage) {
    if (w284Panel != nullptr) {
        Prepare(w284Panel, 128, 128);
        TCanvas* c = w284Panel->Canvas();
        c->Brush()->SetColor(ScreenColor);
        // Covers x 14 to 113 and y 10 to 95; drawn before the keys so that they stay on top.
        c->Rectangle(14, 10, 114, 96);
        DrawKeys(c, KeyPositionTable, 9, 128, 128);
        DrawKeys(c, SysKeyPositionTable, 4, 128, 128);
    }
    if (subSysBtnImage != nullptr) {
        Prepare(subSysBtnImage, 128, 32);
        DrawKeys(subSysBtnImage->Canvas(), SysKeyPositionTable, 4, 128, 32);
    }
}
