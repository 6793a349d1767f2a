// The pictures of the main window's tool buttons: one small drawing per command,
// 16 x 16 pixels on a transparent key colour.
#include "CommandGlyphs.h"

namespace {

// Draws on a borrowed canvas and keeps no drawing state of its own, so pen, brush and font
// settings last from one call to the next. Coordinates follow the canvas rules: boxes leave out
// their right and bottom edge, and lines leave out their end point.
struct Painter {
    TCanvas* c;

    void Pen(TColor colour, int width = 1) {
        c->Pen()->SetColor(colour);
        c->Pen()->SetWidth(width);
    }
    // Sets the solid style again because NoFill, which Text also calls, leaves the brush clear.
    void Fill(TColor colour) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(colour);
    }
    void NoFill() { c->Brush()->SetStyle(bsClear); }
    void Line(int x1, int y1, int x2, int y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    }
    // Leaves the pen at width 1 in the frame colour, so a picture must set its own pen again
    // before drawing lines in another colour.
    void Box(int l, int t, int r, int b, TColor fill, TColor frame = clBlack) {
        Pen(frame);
        Fill(fill);
        c->Rectangle(l, t, r, b);
    }
    void Solid(int l, int t, int r, int b, TColor fill) {
        Fill(fill);
        c->FillRect(TRect(l, t, r, b));
    }
    // A negative font height asks for the character height rather than the cell height. The brush
    // is left clear, so the background shows between the strokes and later outlines stay unfilled
    // until Fill runs.
    void Text(int x, int y, const char* text, TColor colour, int height, bool bold = false) {
        c->Font()->SetName("Arial");
        c->Font()->SetHeight(-height);
        TFontStyles style;
        if (bold)
            style << fsBold;
        c->Font()->SetStyle(style);
        c->Font()->SetColor(colour);
        NoFill();
        c->TextOut(x, y, text);
    }

    // Pieces the pictures are built from.
    void Sheet(int l, int t, int r, int b) {
        Box(l, t, r, b, clWhite);
        Pen(clGray);
        // Marks the corner with three grey pixels, since the end point (r - 1, t + 3) is not
        // painted.
        Line(r - 4, t, r - 1, t + 3);
    }
    void Folder() {
        Box(1, 3, 7, 6, clOlive);
        Box(1, 5, 15, 14, clYellow, clOlive);
    }
    void Disk() {
        Box(1, 1, 15, 15, clNavy, clBlack);
        Solid(4, 2, 12, 7, clWhite);
        Solid(5, 10, 11, 15, clSilver);
        Solid(9, 11, 10, 14, clNavy);
    }
    void PageWindow(int l, int t, int r, int b) {
        Box(l, t, r, b, clWhite);
        Solid(l + 1, t + 1, r - 1, t + 4, clBlue);
    }
    // Keys are 2 x 2 pixels, three apart, and the loop stops above the bottom outline. Remote(9,
    // 4, 15, 16) gets keys at y = 10 and 13, since 16 + 1 is not below 15.
    void Remote(int l, int t, int r, int b) {
        Pen(clBlack);
        Fill(clGray);
        c->RoundRect(l, t, r, b, 4, 4);
        Solid(l + 2, t + 2, r - 2, t + 4, clLime);
        for (int y = t + 6; y + 1 < b - 1; y += 3) {
            Solid(l + 2, y, l + 4, y + 2, clRed);
            // At width 6 the second column would fall on the first: r - 4 equals l + 2.
            if (r - l > 6)
                Solid(r - 4, y, r - 2, y + 2, clRed);
        }
    }
    // A small badge in the bottom-right corner.
    void Plus() {
        Solid(9, 12, 16, 15, clGreen);
        Solid(11, 10, 14, 17, clGreen);
        Solid(10, 13, 15, 14, clLime);
        Solid(12, 11, 13, 16, clLime);
    }
    // The strokes are two pixels wide, so the pen goes back to one pixel in black for whatever
    // follows.
    void Cross(int l, int t, int size, TColor colour) {
        Pen(colour, 2);
        Line(l, t, l + size, t + size);
        Line(l + size - 1, t, l - 1, t + size);
        Pen(clBlack);
    }
    // Shaft and head strokes aim at x + length but stop one pixel short: from x = 0 with length 4
    // the tip is at 3.
    void ArrowRight(int x, int y, int length, TColor colour) {
        Pen(colour);
        Line(x, y, x + length, y);
        Line(x + length - 3, y - 3, x + length, y);
        Line(x + length - 3, y + 3, x + length, y);
    }
    // The tip lies on x itself, as the shaft starts there; ArrowUp does the same with y.
    void ArrowLeft(int x, int y, int length, TColor colour) {
        Pen(colour);
        Line(x, y, x + length, y);
        Line(x + 3, y - 3, x, y);
        Line(x + 3, y + 3, x, y);
    }
    void ArrowDown(int x, int y, int length, TColor colour) {
        Pen(colour);
        Line(x, y, x, y + length);
        Line(x - 3, y + length - 3, x, y + length);
        Line(x + 3, y + length - 3, x, y + length);
    }
    void ArrowUp(int x, int y, int length, TColor colour) {
        Pen(colour);
        Line(x, y, x, y + length);
        Line(x - 3, y + 3, x, y);
        Line(x + 3, y + 3, x, y);
    }
};

// Spacing pictures: two boxes with what happens to the gap between them.
void Spacing(Painter& p, bool vertical, int kind) {
    // Takes the coordinates as for the horizontal picture and swaps the axes for the vertical one:
    // (0, 4, 5, 12) becomes left 4, top 0, right 12, bottom 5. The two boxes leave a gap of six
    // pixels, 5 to 10.
    auto box = [&](int a, int b, int e, int f) {
        if (vertical)
            p.Box(b, a, f, e, clSilver);
        else
            p.Box(a, b, e, f, clSilver);
    };
    box(0, 4, 5, 12);
    box(11, 4, 16, 12);
    TColor red = clRed;
    switch (kind) {
    case 0: // equal gaps: a bar in the middle with ticks
        if (vertical) {
            p.Pen(red);
            p.Line(3, 8, 13, 8);
            p.Line(3, 6, 3, 11);
            p.Line(12, 6, 12, 11);
        } else {
            p.Pen(red);
            p.Line(8, 3, 8, 13);
            p.Line(6, 3, 11, 3);
            p.Line(6, 12, 11, 12);
        }
        break;
    case 1: // wider
        if (vertical) {
            // With length 0 there is no shaft, just the two head strokes.
            p.ArrowUp(8, 5, 0, red);
            p.Pen(red);
            p.Line(5, 7, 8, 4);
            p.Line(11, 7, 8, 4);
            p.Line(5, 9, 8, 12);
            p.Line(11, 9, 8, 12);
        } else {
            p.Pen(red);
            p.Line(7, 5, 4, 8);
            p.Line(7, 11, 4, 8);
            p.Line(9, 5, 12, 8);
            p.Line(9, 11, 12, 8);
        }
        break;
    case 2: // narrower
        if (vertical) {
            p.Pen(red);
            p.Line(5, 4, 8, 7);
            p.Line(11, 4, 8, 7);
            p.Line(5, 12, 8, 9);
            p.Line(11, 12, 8, 9);
        } else {
            p.Pen(red);
            p.Line(4, 5, 7, 8);
            p.Line(4, 11, 7, 8);
            p.Line(12, 5, 9, 8);
            p.Line(12, 11, 9, 8);
        }
        break;
    default: // no gap: a red cross between
        // Fits both directions unchanged, because the gap covers 5 to 10 either way.
        p.Cross(6, 5, 5, red);
        break;
    }
}

// Alignment pictures: a red reference line and two bars of different lengths.
void Align(Painter& p, int kind) {
    TColor red = clRed;
    // The line is drawn after the boxes: for an edge it runs beside them with one blank pixel
    // between, for a centre it crosses both.
    switch (kind) {
    case 0: // left
        p.Box(3, 2, 14, 7, clSilver);
        p.Box(3, 9, 10, 14, clSilver);
        p.Pen(red);
        p.Line(1, 0, 1, 16);
        break;
    case 1: // horizontal centre
        p.Box(2, 2, 14, 7, clSilver);
        p.Box(5, 9, 11, 14, clSilver);
        p.Pen(red);
        p.Line(8, 0, 8, 16);
        break;
    case 2: // right
        p.Box(2, 2, 13, 7, clSilver);
        p.Box(6, 9, 13, 14, clSilver);
        p.Pen(red);
        p.Line(14, 0, 14, 16);
        break;
    case 3: // top
        p.Box(2, 3, 7, 14, clSilver);
        p.Box(9, 3, 14, 10, clSilver);
        p.Pen(red);
        p.Line(0, 1, 16, 1);
        break;
    case 4: // vertical centre
        p.Box(2, 2, 7, 14, clSilver);
        p.Box(9, 5, 14, 11, clSilver);
        p.Pen(red);
        p.Line(0, 8, 16, 8);
        break;
    default: // bottom
        p.Box(2, 2, 7, 13, clSilver);
        p.Box(9, 6, 14, 13, clSilver);
        p.Pen(red);
        p.Line(0, 14, 16, 14);
        break;
    }
}

} // namespace

// Draws over whatever the canvas holds and does not clear it, so the caller must first fill it
// with the background. Within a picture later pieces cover earlier ones, which makes the order of
// calls matter. The pen, brush and font stay as the last call set them.
void DrawCommandGlyph(TCanvas* canvas, CommandGlyph glyph) {
    Painter p{canvas};
    switch (glyph) {
    case cgNewProject:
        p.Sheet(3, 1, 13, 15);
        p.Pen(clOlive);
        p.Line(5, 6, 11, 6);
        p.Line(5, 9, 11, 9);
        p.Solid(1, 0, 5, 4, clYellow);
        break;
    case cgOpenProject:
        p.Folder();
        break;
    case cgSaveProject:
        p.Disk();
        break;
    case cgCloseProject:
        p.Folder();
        p.Cross(8, 8, 6, clRed);
        break;
    case cgOpenDevice:
        p.Folder();
        p.Remote(9, 4, 15, 16);
        break;
    case cgSaveDevice:
        p.Disk();
        p.Remote(9, 4, 15, 16);
        break;
    case cgOpenPage:
        p.Folder();
        p.PageWindow(7, 7, 16, 16);
        break;
    case cgSavePage:
        p.Disk();
        p.PageWindow(7, 7, 16, 16);
        break;
    case cgAddDevice:
        p.Remote(2, 0, 10, 16);
        p.Plus();
        break;
    case cgAddPage:
        p.PageWindow(0, 1, 13, 12);
        p.Plus();
        break;
    case cgAddButton:
        p.Pen(clBlack);
        p.Fill(clSilver);
        p.c->RoundRect(0, 2, 14, 11, 5, 5);
        p.Pen(clWhite);
        p.Line(2, 3, 11, 3);
        p.Plus();
        break;
    case cgAddLabel:
        p.Box(0, 1, 13, 12, clWhite, clGray);
        p.Text(2, 0, "A", clNavy, 11, true);
        p.Plus();
        break;
    case cgAddClock:
        p.Pen(clBlack);
        p.Fill(clWhite);
        p.c->Ellipse(0, 0, 13, 13);
        p.Line(6, 6, 6, 2);
        p.Line(6, 6, 9, 6);
        p.Plus();
        break;
    case cgAddTimer:
        p.Pen(clBlack);
        p.Line(2, 1, 11, 1);
        p.Line(2, 12, 11, 12);
        p.Line(3, 1, 9, 12);
        p.Line(9, 1, 3, 12);
        p.Solid(5, 9, 8, 12, clOlive);
        p.Plus();
        break;
    case cgAddLock:
        p.Pen(clGray, 2);
        p.NoFill();
        // Drawn unfilled and first; the lock body then hides the lower part and leaves an arch.
        p.c->Ellipse(3, 0, 11, 10);
        p.Box(1, 6, 13, 14, clYellow, clOlive);
        p.Solid(6, 9, 8, 12, clBlack);
        p.Plus();
        break;
    case cgAddStatus:
        p.Box(0, 3, 12, 10, clWhite);
        p.Solid(12, 5, 14, 8, clBlack);
        p.Solid(2, 5, 8, 8, clGreen);
        p.Plus();
        break;
    case cgAddVideo:
        p.Box(0, 2, 14, 12, clBlack);
        for (int x = 2; x < 13; x += 3) {
            p.Solid(x, 3, x + 1, 4, clWhite);
            p.Solid(x, 10, x + 1, 11, clWhite);
        }
        p.Solid(3, 5, 11, 9, clTeal);
        break;
    case cgAddSlider:
        p.Pen(clGray, 2);
        p.Line(1, 7, 15, 7);
        p.Box(6, 3, 10, 12, clSilver);
        break;
    case cgAddNumber:
        p.Box(0, 1, 14, 12, clBlack, clGray);
        p.Text(1, 1, "12", clLime, 10, true);
        p.Plus();
        break;
    case cgAddBar:
        // The three bars are 5, 9 and 12 pixels tall and share the bottom edge 13, where the base
        // line runs.
        p.Solid(1, 8, 4, 13, clBlue);
        p.Solid(5, 4, 8, 13, clRed);
        p.Solid(9, 1, 12, 13, clGreen);
        p.Pen(clBlack);
        p.Line(0, 13, 14, 13);
        p.Plus();
        break;
    case cgAddLamp:
        p.Pen(clBlack);
        p.Fill(clYellow);
        p.c->Ellipse(3, 1, 13, 11);
        p.Solid(6, 11, 10, 15, clGray);
        break;
    case cgUndo:
    case cgRedo: {
        // The upper half of a circle with the head at its start.
        p.Pen(clNavy, 2);
        p.NoFill();
        p.c->Ellipse(2, 3, 14, 15);
        // Wipes rows 9 to 15 back to the key colour, leaving the arc on rows 3 to 8. The head
        // reaches row 11, so it has to be drawn after this.
        p.Solid(0, 9, 16, 16, CommandGlyphKey);
        // Both commands share the arc; this picks the left end for undo and the right end for
        // redo.
        int x = glyph == cgUndo ? 3 : 13;
        p.Pen(clNavy, 2);
        p.Line(x - 3, 7, x, 11);
        p.Line(x, 11, x + 4, 7);
        p.Pen(clBlack);
        break;
    }
    case cgTitleColour:
        p.Text(3, -1, "A", clBlack, 12, true);
        p.Solid(1, 12, 15, 15, clRed);
        break;
    case cgBackColour:
        p.Box(1, 1, 15, 15, clTeal);
        break;
    case cgBorderColour:
        // A 3-pixel pen is centred on the outline, so the frame covers columns 1 to 3 and 12 to
        // 14.
        p.Pen(clRed, 3);
        p.Fill(clWhite);
        p.c->Rectangle(2, 2, 14, 14);
        break;
    case cgShadowColour:
        // The white box covers this down to a strip three pixels wide on the right and at the
        // bottom.
        p.Solid(4, 4, 16, 16, clDkGray);
        p.Box(1, 1, 13, 13, clWhite);
        break;
    case cgShape:
        p.Pen(clBlack);
        p.NoFill();
        p.c->Ellipse(0, 0, 10, 10);
        p.c->RoundRect(5, 6, 16, 16, 5, 5);
        break;
    case cgStyle:
        p.Solid(2, 2, 14, 14, clSilver);
        // White at the top and left against black at the bottom and right gives a raised look;
        // cgPressed darkens the top and left instead to look sunk.
        p.Pen(clWhite, 2);
        p.Line(2, 13, 2, 2);
        p.Line(2, 2, 13, 2);
        p.Pen(clBlack, 2);
        p.Line(14, 3, 14, 14);
        p.Line(3, 14, 14, 14);
        break;
    case cgBorderWidth:
        p.Solid(1, 2, 15, 3, clBlack);
        p.Solid(1, 6, 15, 8, clBlack);
        p.Solid(1, 11, 15, 14, clBlack);
        break;
    case cgFont:
        p.Text(0, 0, "A", clNavy, 14, true);
        p.Text(9, 4, "a", clMaroon, 10);
        break;
    case cgFilterIcon:
        p.Pen(clBlack);
        p.Fill(clAqua);
        p.c->Rectangle(1, 1, 15, 4);
        // Each row loses a pixel at both ends: row 4 spans 2 to 13, row 9 spans 7 to 8, the width
        // of the stem below.
        for (int y = 4; y < 10; ++y) {
            p.Pen(clBlack);
            p.Line(1 + (y - 3), y, 15 - (y - 3), y);
        }
        p.Solid(7, 10, 9, 15, clBlack);
        break;
    case cgPressed:
        p.Solid(2, 6, 14, 14, clSilver);
        p.Pen(clBlack, 2);
        p.Line(2, 13, 2, 6);
        p.Line(2, 6, 13, 6);
        p.ArrowDown(8, 0, 5, clBlue);
        break;
    case cgIconMatch:
        p.Box(0, 0, 7, 7, clAqua);
        p.Box(9, 9, 16, 16, clAqua);
        p.Solid(2, 3, 5, 6, clGreen);
        p.Solid(11, 12, 14, 15, clGreen);
        p.Pen(clRed);
        p.Line(7, 4, 11, 4);
        p.Line(11, 4, 11, 8);
        break;
    case cgKeyId:
        p.Box(0, 2, 16, 14, clWhite, clGray);
        p.Text(2, 2, "ID", clMaroon, 10, true);
        break;
    case cgCopy:
        p.Sheet(1, 1, 10, 12);
        p.Sheet(6, 4, 15, 15);
        break;
    case cgPaste:
        p.Box(1, 2, 12, 15, clOlive);
        p.Solid(4, 1, 9, 4, clGray);
        p.Sheet(7, 6, 15, 15);
        break;
    case cgDelete:
        p.Cross(3, 3, 10, clRed);
        break;
    case cgCentreVertical:
        p.Box(4, 5, 12, 11, clSilver);
        p.Pen(clRed);
        p.Line(0, 8, 3, 8);
        p.Line(13, 8, 16, 8);
        // Ends on row 3, a pixel short of the box at 5; the arrow below has its tip on 11, right
        // under the box.
        p.ArrowDown(8, 0, 4, clBlue);
        p.ArrowUp(8, 11, 4, clBlue);
        break;
    case cgCentreHorizontal:
        p.Box(5, 4, 11, 12, clSilver);
        p.Pen(clRed);
        p.Line(8, 0, 8, 3);
        p.Line(8, 13, 8, 16);
        p.ArrowRight(0, 8, 4, clBlue);
        p.ArrowLeft(11, 8, 4, clBlue);
        break;
    case cgAlignHorizontal:
        p.Box(0, 3, 5, 9, clSilver);
        p.Box(6, 5, 10, 9, clSilver);
        p.Box(11, 1, 16, 9, clSilver);
        p.Pen(clRed);
        p.Line(0, 11, 16, 11);
        break;
    case cgAlignVertical:
        p.Box(3, 0, 9, 5, clSilver);
        p.Box(5, 6, 9, 10, clSilver);
        p.Box(1, 11, 9, 16, clSilver);
        p.Pen(clRed);
        p.Line(11, 0, 11, 16);
        break;
    case cgSnapToGrid:
        // Dots fall on 1, 5, 9 and 13 both ways; the box drawn afterwards starts on the dot at (5,
        // 5).
        for (int y = 1; y < 16; y += 4)
            for (int x = 1; x < 16; x += 4)
                p.Solid(x, y, x + 1, y + 1, clGray);
        p.Box(5, 5, 14, 14, clSilver, clBlue);
        break;
    case cgAlignLeft:
    case cgAlignCentre:
    case cgAlignRight:
    case cgAlignTop:
    case cgAlignMiddle:
    case cgAlignBottom:
        // Turns the command into Align's kind, 0 to 5, with 5 taking the default branch. This
        // holds only while the six values are consecutive and in the order of Align's cases.
        Align(p, glyph - cgAlignLeft);
        break;
    case cgSpaceEqualH:
    case cgSpaceMoreH:
    case cgSpaceLessH:
    case cgSpaceNoneH:
        // The same mapping, 0 to 3: the order has to be equal, more, less, none to match Spacing's
        // cases.
        Spacing(p, false, glyph - cgSpaceEqualH);
        break;
    case cgSpaceEqualV:
    case cgSpaceMoreV:
    case cgSpaceLessV:
    case cgSpaceNoneV:
        Spacing(p, true, glyph - cgSpaceEqualV);
        break;
    // A count, not a picture, so nothing is drawn.
    case CommandGlyphCount:
        break;
    }
}
