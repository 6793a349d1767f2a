/*
 * Draws single objects and checks the pixels they leave: frame, filling, caption, icon, badges,
 * selection marks and bars. DrawOnPage renders an object into the project's work bitmap with its
 * top left corner at (0, 0), then composes that onto the page bitmap at Left and Top; tests read
 * either stage. The work bitmap is shared by the project's objects, so it must be read before
 * another one is drawn. Tests that call single steps run MeasureCaption before drawing. Object
 * colours are 0x00BBGGRR while Argb returns 0xAARRGGBB, and Opaque converts the first into the
 * second.
 */
#include "RenderFixture.h"

#include "BatchCode.h"
#include "ObjectLayout.h"

#include <functional>
#include <vector>

namespace {

using Gdiplus::ARGB;

class RendererTest : public RenderTest {
protected:
    // The refresh gives the page the bitmap that DrawOnPage composes onto. Objects are added
    // afterwards, and the tests draw them one by one.
    void SetUp() override {
        RenderTest::SetUp();
        page->NeedRedraw = 1;
        ASSERT_TRUE(page->RefreshView());
    }
    // Takes height before width. The four colours differ, so a pixel tells which part drew it: red
    // frame and green filling, or yellow frame and magenta filling when pressed. With Active and
    // MultiSelected off, no selection marks cover the drawing.
    template <class T> T* Placed(int left, int top, int height, int width) {
        T* o = Add<T>();
        o->Left = static_cast<int16_t>(left);
        o->Top = static_cast<int16_t>(top);
        o->Height = static_cast<int16_t>(height);
        o->Width = static_cast<int16_t>(width);
        o->Shape = 1;
        o->BorderWidth = 1;
        o->BorderColor = 0x0000FF;
        o->BackColor = 0x00FF00;
        o->PressedBackColor = 0xFF00FF;
        o->PressedBorderColor = 0x00FFFF;
        o->Content = "";
        o->Active = 0;
        o->MultiSelected = 0;
        return o;
    }
    // Badge text extents as the renderer measures them.
    static TSize BadgeExtent(const AnsiString& s) {
        TBitmap b;
        // The small bitmap only lends a canvas for measuring; the font's name and height decide
        // the result, so they have to match those of the badge.
        b.SetSize(4, 4);
        b.Canvas()->Font()->SetName("MS Sans Serif");
        b.Canvas()->Font()->SetHeight(8);
        return b.Canvas()->TextExtent(s);
    }
};

TEST_F(RendererTest, NoFrameNoCaptionComposesNothing) {
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 20, 40);
    o->Shape = 0;
    const ARGB before = Argb(page->PageBitmap, 20, 40);
    o->DrawOnPage();
    // Alpha 0 over the whole 40 x 20 area means that composing changes nothing, so the page pixel,
    // which lies inside the object, keeps its value.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Argb(Work(), x, y) >> 24, 0u) << x << "," << y;
    EXPECT_EQ(Argb(page->PageBitmap, 20, 40), before);
}

TEST_F(RendererTest, RectangleIsComposedAtItsPlace) {
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 20, 40);
    o->DrawOnPage();
    // Left 10 and width 40 cover columns 10 to 49, so 50 is the first page pixel to the right. Row
    // 40 is halfway down, clear of the upper and lower frame lines.
    EXPECT_EQ(Argb(page->PageBitmap, 10, 40), Opaque(0x0000FF));
    EXPECT_EQ(Argb(page->PageBitmap, 30, 40), Opaque(0x00FF00));
    EXPECT_EQ(Argb(page->PageBitmap, 49, 40), Opaque(0x0000FF));
    EXPECT_EQ(Argb(page->PageBitmap, 50, 40), Opaque(page->BackColor));
}

TEST_F(RendererTest, PressedStateDrawsThePressedSet) {
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 20, 40);
    o->PressedState = 1;
    o->DrawOnPage();
    EXPECT_EQ(o->FillColor, 0xFF00FFu);
    EXPECT_EQ(Argb(page->PageBitmap, 30, 40), Opaque(0xFF00FF));
    EXPECT_EQ(Argb(page->PageBitmap, 10, 40), Opaque(0x00FFFF));
}

TEST_F(RendererTest, CaptionBoxIsFilledForFramelessShapes) {
    for (int shape : {5, 8, 9, 10}) {
        SCOPED_TRACE(shape);
        auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 30, 60);
        o->Shape = static_cast<int8_t>(shape);
        o->Content = "W";
        o->DrawOnPage();
        // CaptionRect is in page coordinates; taking off Left and Top gives positions in the work
        // bitmap. The assert rules out a box without columns, in which the loops below would find
        // nothing.
        const int cx = o->CaptionRect.Left - o->Left, cy = o->CaptionRect.Top - o->Top;
        ASSERT_LT(cx, o->CaptionRect.Right - o->Left);
        // Outside the caption box nothing; inside it the background or the text.
        EXPECT_EQ(Argb(Work(), 0, 0) >> 24, 0u);
        bool background = false;
        for (int y = cy; y < o->CaptionRect.Bottom - o->Top; ++y)
            for (int x = cx; x < o->CaptionRect.Right - o->Left; ++x)
                background |= Argb(Work(), x, y) == Opaque(0x00FF00);
        EXPECT_TRUE(background);
        page->DeleteItem(o);
    }
}

TEST_F(RendererTest, KeyIdBadge) {
    auto* o = Placed<KeystokeObjectBaseClassV0100>(20, 40, 30, 60);
    o->HasKeyId = 1;
    o->KeyId = 12;
    o->DrawOnPage();
    const TSize e = BadgeExtent("12");
    // The badge sits in the top right corner, one column wider than its text and at most the
    // object's 30 rows high. A text 11 wide would give w = 12 and left = 48.
    const int w = e.cx + 1, h = std::min(e.cy, 30);
    const int left = 60 - w;
    bool black = false;
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(Argb(Work(), 59, y), 0xFFFFFFFFu) << y;
        for (int x = left; x < 60; ++x) {
            const ARGB c = Argb(Work(), x, y);
            // Only pure black and white may occur, so the number has no smoothed edges.
            ASSERT_TRUE(c == 0xFFFFFFFFu || c == 0xFF000000u) << x << "," << y;
            black |= c == 0xFF000000u;
        }
    }
    EXPECT_TRUE(black);
    EXPECT_NE(Argb(Work(), left - 1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(page->PageBitmap, 20 + 59, 40), 0xFFFFFFFFu);
}

TEST_F(RendererTest, CodeCountBadge) {
    struct {
        uint16_t count;
        ARGB bullets[4];
    } cases[] = {
        {3, {0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000}},
        {0, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto* o = Placed<KeystokeObjectBaseClassV0100>(20, 40, 30, 80);
        // The code list may not exist yet, and Count can only be set on an existing one.
        if (o->BatchCode == nullptr)
            o->CreateKeyCodes();
        o->BatchCode->Count = c.count;
        // The ID badge uses the same corner, so it is switched off.
        o->HasKeyId = 0;
        o->DrawOnPage();
        const TSize e = BadgeExtent(IntToStr(c.count));
        // For count 0 no number is written, so only the 10 columns of the picture remain and left
        // is 70.
        const int w = c.count == 0 ? 0 : e.cx + 1, h = std::min(e.cy, 30);
        const int left = 80 - w - 10;
        for (int i = 0; i < 4; ++i) {
            // Four bullets two rows apart take 8 rows, centred in the badge height: for h = 13
            // they are in rows 3, 5, 7 and 9.
            const int y = (h - 8) / 2 + 2 * i + 1;
            EXPECT_EQ(Argb(Work(), left + 1, y), c.bullets[i]) << i;
            EXPECT_EQ(Argb(Work(), left + 2, y), c.bullets[i]) << i;
            EXPECT_EQ(Argb(Work(), left + 3, y), 0xFFFFFFFFu) << i; // end point left out
            EXPECT_EQ(Argb(Work(), left + 5, y), 0xFFFF0000u) << i;
            EXPECT_EQ(Argb(Work(), left + 7, y), 0xFFFF0000u) << i;
            EXPECT_EQ(Argb(Work(), left + 8, y), 0xFFFFFFFFu) << i;
        }
        EXPECT_EQ(Argb(Work(), left, 0), 0xFFFFFFFFu);
        bool black = false;
        // The search starts right of the picture, so black bullets are not taken for digits. With
        // count 0 it would start at column 80 and covers nothing.
        for (int y = 0; y < h; ++y)
            for (int x = left + 10; x < 80; ++x)
                black |= Argb(Work(), x, y) == 0xFF000000u;
        EXPECT_EQ(black, c.count != 0);
        page->DeleteItem(o);
    }
}

TEST_F(RendererTest, SelectionHandlesAndFrame) {
    auto* o = Placed<LabelObjectBaseClassV0100>(30, 50, 20, 12);
    o->BorderColor = 0x123456; // taken as 0xAARRGGBB unchanged
    o->Active = 1;
    o->DrawOnPage();
    KQBitmap* p = page->PageBitmap;
    // Written out because Opaque would swap the bytes and turn 0x123456 into 0xFF563412.
    const ARGB handle = 0xFF123456;
    // Top-middle handle covers columns L + 3 to L + 8.
    EXPECT_EQ(Argb(p, 30 + 3, 52), handle);
    EXPECT_EQ(Argb(p, 30 + 8, 52), handle);
    // Corners and the middle of the sides.
    for (auto [x, y] : {std::pair{31, 51}, {40, 51}, {31, 68}, {40, 68}, {31, 58}, {40, 61}})
        EXPECT_EQ(Argb(p, x, y), handle) << x << "," << y;
    // The blue frame on (L, T, L + W - 1, T + H - 1) outside the handles.
    o->Width = 40;
    // At width 40 the frame runs over columns 30 to 69 and rows 50 to 69. Column 40 lies between
    // the left and middle handles, so the frame's own colour shows there, and row 70 is already
    // outside.
    o->DrawOnPage();
    EXPECT_EQ(Argb(p, 31, 55), handle);
    EXPECT_EQ(Argb(p, 30, 55), 0xFF0000FFu); // the frame lies over the handles
    EXPECT_EQ(Argb(p, 40, 50), 0xFF0000FFu);
    EXPECT_EQ(Argb(p, 30 + 38, 50 + 12), handle);
    EXPECT_EQ(Argb(p, 30 + 39, 50 + 7), 0xFF0000FFu);
    EXPECT_EQ(Argb(p, 40, 50 + 19), 0xFF0000FFu);
    EXPECT_NE(Argb(p, 40, 50 + 20), 0xFF0000FFu);
    // The anchor of a multi-selection is framed red.
    o->Active = 0;
    o->MultiSelected = 1;
    o->SelectionAnchor = 1;
    o->DrawOnPage();
    EXPECT_EQ(Argb(p, 40, 50), 0xFFFF0000u);
    // The project's current target has to be null again once drawing is over, selection marks
    // included.
    EXPECT_EQ(Project()->CurrentDrawTarget, nullptr);
}

TEST_F(RendererTest, SystemStatusItemHasNoHandles) {
    auto* o = Placed<SystemItemObjectBaseClassV0100>(30, 50, 20, 40);
    o->Shape = 0;
    o->BorderColor = 0x123456;
    o->Active = 1;
    o->DrawOnPage();
    // This pixel is in the corner, where a selected label shows a handle in its border colour. The
    // blue frame at column 30 is drawn all the same.
    EXPECT_NE(Argb(page->PageBitmap, 32, 52), 0xFF123456u);
    EXPECT_EQ(Argb(page->PageBitmap, 30, 52), 0xFF0000FFu);
}

TEST_F(RendererTest, TwoLineCaptionStartsAtOneLeftEdge) {
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 60, 120);
    o->Shape = 0;
    o->Font->SetHeight(-12);
    o->TitleColor = 0x000000;
    o->Content = "I\r\nMMMMMM";
    o->DrawOnPage();
    const int left = o->CaptionRect.Left - o->Left;
    const int top = o->CaptionRect.Top - o->Top;
    const int line = (o->CaptionRect.Bottom - o->CaptionRect.Top) / 2;
    auto firstInk = [&](int y0, int y1) {
        // 1000 lies beyond the object's 120 columns, so a second line without ink fails the
        // comparison with left + 4.
        int first = 1000;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 120; ++x)
                if (Argb(Work(), x, y) == 0xFF000000u)
                    first = std::min(first, x);
        return first;
    };
    const int a = firstInk(top, top + line), b = firstInk(top + line, top + 2 * line);
    EXPECT_GE(a, left);
    EXPECT_GE(b, left);
    EXPECT_LT(b, left + 4);
    // The box is centred.
    EXPECT_NEAR(left + (o->CaptionRect.Right - o->CaptionRect.Left) / 2, 60, 1);
}

TEST_F(RendererTest, OpaqueIconWithFilterLeavesOutItsBaseColour) {
    KQBitmap icon(8, 8, Gdiplus::PixelFormat24bppRGB);
    TCanvas* c = icon.Canvas();
    c->Brush()->SetColor(static_cast<TColor>(0x00FFFF));
    c->FillRect(TRect(0, 0, 8, 8));
    c->Brush()->SetColor(static_cast<TColor>(0xFF0000));
    c->FillRect(TRect(2, 2, 6, 6));
    // The canvas and the GDI+ image are read separately, so what the canvas drew is carried over
    // before the icon is used.
    icon.CopyToGdiPlusImage();
    icon.HasAlpha = false;
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 20, 20);
    o->Shape = 0;
    o->IconPicture = &icon;
    o->IconAlign = 5;
    o->FilterIconBaseColor = 1;
    o->DrawOnPage();
    const int x0 = o->IconRect.Left - o->Left, y0 = o->IconRect.Top - o->Top;
    // Pixel (3, 3) is in the blue square, which covers 2 to 5 both ways and stays; the yellow
    // corner turns transparent while the filter is on.
    EXPECT_EQ(Argb(Work(), x0 + 3, y0 + 3), Opaque(0xFF0000));
    EXPECT_EQ(Argb(Work(), x0, y0) >> 24, 0u);
    o->FilterIconBaseColor = 0;
    o->DrawOnPage();
    EXPECT_EQ(Argb(Work(), x0, y0), Opaque(0x00FFFF));
    // The icon is a local and ends before the object does, so the pointer is taken away first.
    o->IconPicture = nullptr;
}

TEST_F(RendererTest, VolumeBarFillsOneThird) {
    // The object is 30 x 30 with a one-pixel frame, so its inside runs from 1 to 28. A third of 30
    // is 10: direction 0 fills from row 21 down and 1 fills rows 1 to 9, while 2 and 3 do the same
    // with columns. Direction 7 is none of these and fills the whole object, frame included. Right
    // and bottom of a TRect are exclusive.
    struct {
        int direction;
        TRect bar; // in object coordinates
    } cases[] = {
        {0, TRect(1, 20 + 1, 29, 29)}, {1, TRect(1, 1, 29, 10)}, {2, TRect(20 + 1, 1, 29, 29)},
        {3, TRect(1, 1, 10, 29)},      {7, TRect(0, 0, 30, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        auto* o = Placed<VolumeBarObjectClassV0100>(10, 30, 30, 30);
        o->BarDirection = static_cast<uint8_t>(c.direction);
        o->BarColor = 0xFF0000;
        o->DrawOnPage();
        EXPECT_EQ(Argb(Work(), c.bar.Left, c.bar.Top), Opaque(0xFF0000));
        EXPECT_EQ(Argb(Work(), c.bar.Right - 1, c.bar.Bottom - 1), Opaque(0xFF0000));
        // True for direction 0 only, whose row 20 just above the bar must still show the
        // background.
        if (c.bar.Top > 1) {
            EXPECT_EQ(Argb(Work(), c.bar.Left, c.bar.Top - 1), Opaque(0x00FF00));
        }
        page->DeleteItem(o);
    }
}

TEST_F(RendererTest, PaintToCompositionKeysTheRendering) {
    KQBitmap* composition = Project()->CompositionBitmap;
    composition->SetSize(ScreenWidth, ScreenHeight);
    composition->Canvas()->Brush()->SetColor(clWhite);
    composition->Canvas()->FillRect(TRect(0, 0, ScreenWidth, ScreenHeight));
    composition->CopyToGdiPlusImage();
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 20, 40);
    // An ellipse leaves the corners of its rectangle undrawn, so the white laid down before has to
    // show there and not the key colour.
    o->Shape = 4;
    o->PaintToComposition();
    EXPECT_EQ(Argb(composition, 30, 40), Opaque(0x00FF00));
    EXPECT_EQ(Argb(composition, 10, 30), 0xFFFFFFFFu); // corner outside the ellipse
    EXPECT_EQ(o->CanvasRenderEnabled, 1);
}

TEST_F(RendererTest, GlyphColoursByProjectType) {
    struct {
        uint16_t model;
        uint32_t font, brush;
    } cases[] = {{14, 1, 0}, {15, 0x0000F0, 0}};
    for (const auto& c : cases) {
        // OpenProject replaces the refreshed page with one that has no bitmap, so this test reads
        // only the work bitmap. It sets the caption box and the bitmap size itself, as no
        // measuring runs.
        OpenProject(c.model);
        auto* o = Add<LabelObjectBaseClassV0100>();
        o->CaptionRect = ObjectRect{0, 0, 12, 16};
        Work()->SetSize(20, 20);
        o->Font->SetHeight(-14);
        o->DrawGlyph("8");
        bool ink = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12; ++x)
                ink |= WorkPixel(x, y) == c.font;
        EXPECT_TRUE(ink) << c.model;
        EXPECT_EQ(WorkPixel(0, 0), c.brush);
    }
    OpenProject(13);
    auto* o = Add<LabelObjectBaseClassV0100>();
    o->TitleColor = 3;
    o->BackColor = 0;
    o->CaptionRect = ObjectRect{0, 0, 12, 16};
    Work()->SetSize(20, 20);
    o->DrawGlyph("8");
    // For model 13 the object's BackColor counts as a table entry, so 0 gives ColorTable[0] and
    // not the plain 0 expected above.
    EXPECT_EQ(WorkPixel(0, 0), Project()->ColorTable[0]);
}

TEST_F(RendererTest, ClockFallsBackToItsPictureOnATransparentBackground) {
    KQBitmap icon(6, 6, Gdiplus::PixelFormat24bppRGB);
    icon.Canvas()->Brush()->SetColor(static_cast<TColor>(0xFF0000));
    icon.Canvas()->FillRect(TRect(0, 0, 6, 6));
    icon.CopyToGdiPlusImage();
    icon.HasAlpha = false;
    auto* o = Placed<TimeObjectBaseClassV0100>(10, 30, 20, 20);
    o->Shape = 0;
    o->IconPicture = &icon;
    o->IconAlign = 5;
    o->PressedState = 1; // the pressed state has no picture of its own
    // The key colour as released background counts as transparent, and this makes the clock show
    // its released picture even while pressed.
    o->BackColor = TransparentKeyColor;
    o->DrawOnPage();
    EXPECT_EQ(Argb(Work(), 1, 1), Opaque(0xFF0000));
    // With an opaque released background the pressed state stays without a picture.
    o->BackColor = 0x00FF00;
    o->DrawOnPage();
    EXPECT_EQ(Argb(Work(), 1, 1) >> 24, 0u);
    o->IconPicture = nullptr;
}

TEST_F(RendererTest, TextLinesAreWrittenStraightOntoTheCanvas) {
    auto* o = Placed<LabelObjectBaseClassV0100>(10, 30, 30, 60);
    o->Shape = 0;
    o->TitleColor = 0x000000;
    o->BackColor = 0x00FF00;
    o->Content = "MM";
    o->MeasureCaption();
    o->DrawTextLines();
    const int l = o->CaptionRect.Left - o->Left, t = o->CaptionRect.Top - o->Top;
    const int r = o->CaptionRect.Right - o->Left, b = o->CaptionRect.Bottom - o->Top;
    bool ink = false, back = false;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
            const uint32_t c = WorkPixel(x, y);
            // Each pixel in the box has exactly the text or the background colour, so the edges
            // are not smoothed and nothing stays unfilled.
            ASSERT_TRUE(c == 0u || c == 0x00FF00u) << x << "," << y;
            ink |= c == 0;
            back |= c == 0x00FF00u;
        }
    EXPECT_TRUE(ink);
    EXPECT_TRUE(back);
    // Outside the caption box the canvas carries the key colour, which stands for transparent.
    EXPECT_EQ(WorkPixel(0, 0), TransparentKeyColor);
    EXPECT_EQ(o->FillColor, 0x00FF00u);
}

// The work bitmap's canvas and GDI+ pixels, row by row.
std::vector<uint32_t> WorkPixels(KQBitmap* work) {
    // Two entries per pixel, canvas first, since the two can differ. Comparing two results
    // compares their lengths too, so a changed bitmap size is noticed.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < work->Height(); ++y)
        for (int x = 0; x < work->Width(); ++x) {
            pixels.push_back(
                static_cast<uint32_t>(static_cast<TColor>(work->Canvas()->Pixels[x][y])));
            Gdiplus::ARGB argb = 0;
            Gdiplus::GdipBitmapGetPixel(work->GdiImage, x, y, &argb);
            pixels.push_back(argb);
        }
    return pixels;
}

// A rendering put back in place of a second drawing is the drawing itself, and a
// change to what the drawing reads between the two makes it draw again.
TEST_F(RendererTest, APutBackRenderingIsWhatDrawingAgainGives) {
    OpenProject(13);
    KQBitmap icon(6, 5, Gdiplus::PixelFormat32bppARGB);
    // Alpha rises by column from 0 to 250 in steps of 50, so the icon has fully transparent,
    // partly transparent and nearly opaque pixels.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            Gdiplus::GdipBitmapSetPixel(icon.GdiImage, x, y, (x * 50u) << 24 | 0x203040u);
    // The change runs just before the last drawing. After "nothing" the object is as it was for
    // the first drawing, after "pressed" as for the second; the other rows alter something the
    // drawing reads.
    struct Case {
        const char* what;
        std::function<void(VisibleObjectBaseClassV0100*)> change;
    } cases[] = {
        {"nothing", [](VisibleObjectBaseClassV0100*) {}},
        {"background", [](VisibleObjectBaseClassV0100* o) { o->BackColor = 3; }},
        {"caption", [](VisibleObjectBaseClassV0100* o) { o->Content = "bA"; }},
        {"caption colour", [](VisibleObjectBaseClassV0100* o) { o->TitleColor = 0; }},
        {"font", [](VisibleObjectBaseClassV0100* o) { o->Font->SetHeight(20); }},
        {"shape", [](VisibleObjectBaseClassV0100* o) { o->Shape = 4; }},
        {"place", [](VisibleObjectBaseClassV0100* o) { o->Left = 14; }},
        {"icon", [](VisibleObjectBaseClassV0100* o) { o->IconPicture = nullptr; }},
        {"pressed", [](VisibleObjectBaseClassV0100* o) { o->PressedState = 1; }},
        {"work bitmap key",
         [](VisibleObjectBaseClassV0100* o) {
             // The flag belongs to the project's bitmap and not to the object, so it stays flipped
             // after this row; being the last row, it affects no other.
             o->WorkBitmap->SetTransparent(!o->WorkBitmap->Transparent());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* o = Placed<KeystokeObjectBaseClassV0100>(10, 30, 24, 50);
        o->Content = "Ab";
        o->BackColor = 1;
        o->TitleColor = 3;
        o->IconPicture = &icon;
        std::vector<uint32_t> again;
        uint32_t fill = 0;
        {
            // Reuse lasts for this block only. The pressed drawing in the middle overwrites the
            // work bitmap, so in the "nothing" case the last drawing cannot pass by leaving the
            // bitmap as it is.
            RenderingReuse reuse;
            o->MeasureCaption();
            o->DrawObjectCanvas();
            o->PressedState = 1;
            o->MeasureCaption();
            o->DrawObjectCanvas();
            o->PressedState = 0;
            c.change(o);
            o->MeasureCaption();
            o->DrawObjectCanvas();
            again = WorkPixels(Work());
            fill = o->FillColor;
        }
        // Reuse ended with the block, so this draws afresh and gives the reference.
        o->MeasureCaption();
        o->DrawObjectCanvas();
        EXPECT_EQ(again, WorkPixels(Work()));
        // Putting a rendering back has to restore FillColor as well, since a real drawing would
        // have set it.
        EXPECT_EQ(fill, o->FillColor);
        o->IconPicture = nullptr;
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

} // namespace
