// The legend pictures beside the position and size fields of the panel-object
// dialogs: a page with an object, arrows for top and left, or for width and height.
#include "MainForm.h"

namespace {
void PositionSizeDiagramsLine(TCanvas* c, int x1, int y1, int x2, int y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
}

// Call this before measuring text: the font size set here determines what TextHeight and TextWidth
// return. The solid brush repeats the page's fill colour, so the box behind a label blends in.
void PrepareLabels(TCanvas* c, TColor colour) {
    c->Font()->SetSize(6);
    c->Font()->SetColor(colour);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clActiveBorder);
}

void PreparePen(TCanvas* c, TColor colour) {
    c->Pen()->SetColor(colour);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
}
} // namespace

// The position image gets the shared page and object first, and that picture is copied to the size
// image before each receives its own arrows.
void TMainForm::DrawPositionSizeDiagrams(TImage* positionImage, TImage* sizeImage) {
    if (positionImage == nullptr || sizeImage == nullptr)
        return;
    TCanvas* c = positionImage->Canvas();
    // These dimensions lay out the shared picture, but the size arrows use the size image's own
    // dimensions. The copy is not scaled, so arrows and object line up only when both images are
    // equally large.
    const int w = positionImage->Width(), h = positionImage->Height();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clActiveBorder);
    c->FillRect(TRect(0, 0, w, h));
    // FrameRect draws with the brush, not the pen, hence the switch to black before each frame.
    c->Brush()->SetColor(clBlack);
    c->FrameRect(TRect(2, 2, w - 2, h - 2));
    // For a 90 by 60 image this gives left 30, top 30, right 84, bottom 54. Both arrow routines
    // repeat these fractions, so change them together.
    const TRect object(w / 3, h / 2, w - 6, h - 6);
    c->Brush()->SetColor(clAppWorkSpace);
    c->FillRect(object);
    c->Brush()->SetColor(clBlack);
    c->FrameRect(object);
    // Copy before DrawPositionDiagram runs, or the blue position arrows would show up in the size
    // picture too.
    sizeImage->Canvas()->Draw(0, 0, positionImage->Picture()->Bitmap());
    DrawPositionDiagram(c, static_cast<TColor>(RGB(0, 0, 255)), w, h);
    DrawSizeDiagram(sizeImage->Canvas(), static_cast<TColor>(RGB(255, 0, 0)), sizeImage->Width(),
                    sizeImage->Height());
    positionImage->Invalidate();
    sizeImage->Invalidate();
}

void TMainForm::DrawPositionDiagram(TCanvas* c, TColor colour, int w, int h) {
    PreparePen(c, colour);
    // Top: from the page's top edge down to the object.
    PositionSizeDiagramsLine(c, w / 2, 3, w / 2, h / 2 - 1);
    PositionSizeDiagramsLine(c, w / 2, 3, w / 2 - 4, 7);
    PositionSizeDiagramsLine(c, w / 2, 3, w / 2 + 4, 7);
    PositionSizeDiagramsLine(c, w / 2, h / 2 - 1, w / 2 - 4, h / 2 - 5);
    PositionSizeDiagramsLine(c, w / 2, h / 2 - 1, w / 2 + 4, h / 2 - 5);
    // Left: from the page's left edge to the object.
    PositionSizeDiagramsLine(c, 3, h / 2 + 4, w / 3 - 1, h / 2 + 4);
    PositionSizeDiagramsLine(c, 3, h / 2 + 4, 7, h / 2 + 8);
    PositionSizeDiagramsLine(c, 3, h / 2 + 4, 7, h / 2);
    PositionSizeDiagramsLine(c, w / 3 - 1, h / 2 + 4, w / 3 - 5, h / 2);
    PositionSizeDiagramsLine(c, w / 3 - 1, h / 2 + 4, w / 3 - 5, h / 2 + 8);
    PrepareLabels(c, colour);
    const int th = c->TextHeight("顶");
    // Centres the label's height between page top and object, then moves it down 2: with h 60 and
    // th 10, y is 12.
    c->TextOut(w / 2 + 4, (h / 2 - th) / 2 + 2, "顶");
    const int tw = c->TextWidth("左");
    c->TextOut((w / 3 - tw) / 2 + 2, h / 2 + 8, "左");
}

void TMainForm::DrawSizeDiagram(TCanvas* c, TColor colour, int w, int h) {
    PreparePen(c, colour);
    // Width: along the object's top, the right head short of the shaft's end.
    PositionSizeDiagramsLine(c, w / 3, h / 2 - 6, w - 6, h / 2 - 6);
    PositionSizeDiagramsLine(c, w / 3, h / 2 - 6, w / 3 + 4, h / 2 - 10);
    PositionSizeDiagramsLine(c, w / 3, h / 2 - 6, w / 3 + 4, h / 2 - 2);
    PositionSizeDiagramsLine(c, w - 8, h / 2 - 6, w - 12, h / 2 - 10);
    PositionSizeDiagramsLine(c, w - 8, h / 2 - 6, w - 12, h / 2 - 2);
    // Height: along the object's left side.
    PositionSizeDiagramsLine(c, w / 3 - 6, h / 2, w / 3 - 6, h - 8);
    PositionSizeDiagramsLine(c, w / 3 - 6, h / 2, w / 3 - 2, h / 2 + 4);
    PositionSizeDiagramsLine(c, w / 3 - 6, h / 2, w / 3 - 10, h / 2 + 4);
    PositionSizeDiagramsLine(c, w / 3 - 6, h - 8, w / 3 - 10, h - 12);
    PositionSizeDiagramsLine(c, w / 3 - 6, h - 8, w / 3 - 2, h - 12);
    PrepareLabels(c, colour);
    const int tw = c->TextWidth("宽");
    // (w + w) / 3 approximates the object's width: with w 90 and tw 10, x is 25 + 30 + 2 = 57.
    c->TextOut(((w + w) / 3 - tw) / 2 + w / 3 + 2, h / 4 - 6, "宽");
    const int th = c->TextHeight("高");
    c->TextOut((w / 3 - 3) / 2 - 6, (h / 2 - th) / 2 + h / 2 - 2, "高");
}
