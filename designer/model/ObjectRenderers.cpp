// Renderers of the panel objects into the work bitmap, and the two compositions: onto
// the project's composition bitmap and onto the object's page.
#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "KQBitmap.h"
#include "MainForm.h"
#include "ObjectLayout.h"
#include "ProjectGlobals.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

using namespace Gdiplus;

namespace {

// Drops the top byte and leaves the other three in place: 0xFF112233 becomes 0x112233.
TColor ObjectRenderersC(uint32_t color) {
    return static_cast<TColor>(color & 0xFFFFFF);
}

// Leaves the canvas brush solid and in this colour for whatever is drawn next.
void FillSolid(TCanvas* canvas, uint32_t color, const TRect& rect) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(ObjectRenderersC(color));
    canvas->FillRect(rect);
}

// A picture filled with the key colour that lands keyed on the work bitmap.
void ComposeKeyed(KQBitmap& picture, KQBitmap* work) {
    picture.SetTransparentColor(ObjectRenderersC(TransparentKeyColor));
    picture.SetTransparentMode(tmFixed);
    picture.SetTransparent(true);
    picture.CopyToGdiPlusImage();
    picture.PaintTo(0, 0, static_cast<TObject*>(work));
}

// Turns page coordinates into work bitmap coordinates. For an object at (100, 50), the rectangle
// (110, 60, 150, 80) becomes (10, 10, 50, 30).
TRect Box(const ObjectRect& r, int left, int top) {
    return TRect(r.Left - left, r.Top - top, r.Right - left, r.Bottom - top);
}

// Declared here because RenderCaption calls it before its definition, which stands in a later
// unnamed namespace of the same source.
void WriteCaption(VisibleObjectBaseClassV0100* o, TCanvas* pc, uint8_t badgeKind, uint16_t number);

// The picture captions are drawn on before they are composed, kept from one rendering
// to the next; it grows to the largest work bitmap and only its top-left part is used.
TBitmap& CaptionScratch(int width, int height) {
    // One picture serves every object and is never deleted. It still holds earlier drawings, so a
    // caller must fill the area it uses first and compose it before the next caller draws.
    static TBitmap* scratch = new TBitmap();
    if (scratch->Width() < width || scratch->Height() < height) {
        scratch->SetSize(0, 0);
        scratch->SetSize(std::max(scratch->Width(), width), std::max(scratch->Height(), height));
    }
    return *scratch;
}

// The area of a picture drawn on a key-colour fill, composed onto the work bitmap's GDI+
// picture as ComposeKeyed composes the whole of it: every pixel not of the key colour
// lands opaque. False when the work bitmap has no picture to compose onto.
bool ComposeKeyedArea(TBitmap& picture, KQBitmap* work, const TRect& area) {
    GpBitmap* target = work->GdiImage;
    if (target == nullptr)
        return false;
    UINT tw = 0, th = 0;
    if (GdipGetImageWidth(target, &tw) != Ok || GdipGetImageHeight(target, &th) != Ok)
        return false;
    // Read below as 32-bit pixels, one QRgb each.
    const QImage& source = picture.Surface();
    const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
    // The source can be larger than the work bitmap, and the area can reach past either, so the
    // right and bottom edges stop at the smallest limit.
    const int right = std::min({area.Right, work->Width(), static_cast<int>(tw), source.width()});
    const int bottom =
        std::min({area.Bottom, work->Height(), static_cast<int>(th), source.height()});
    // Nothing to compose counts as success; false would send the caller down its fallback path.
    if (left >= right || top >= bottom)
        return true;
    // Whole rows are locked, from column 0, so that the same x indexes both the source and the
    // target row.
    const GpRect rows{0, top, static_cast<int>(tw), bottom - top};
    BitmapData data{};
    if (GdipBitmapLockBits(target, &rows, ImageLockModeRead | ImageLockModeWrite,
                           PixelFormat32bppARGB, &data) != Ok)
        return false;
    const uint32_t key = TransparentKeyColor;
    // Scan0 points at the first locked row, hence y - top on the target side while the source uses
    // y itself. The signed offset also works with a negative stride.
    for (int y = top; y < bottom; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<ARGB*>(static_cast<uint8_t*>(data.Scan0) +
                                            static_cast<ptrdiff_t>(y - top) * data.Stride);
        for (int x = left; x < right; ++x) {
            // The source's top byte is ignored, so the key must fit in 24 bits to match. Pixel
            // 0x00112233 is stored as 0xFF112233; a key pixel leaves the target as it was.
            const uint32_t p = in[x] & 0xFFFFFF;
            if (p != key)
                out[x] = p | 0xFF000000u;
        }
    }
    GdipBitmapUnlockBits(target, &data);
    return true;
}

// Everything DrawObjectCanvas reads: the object and its state, its layout, colours,
// caption, font and pictures, the colour table and the work bitmap's size and flag.
struct RenderingKey {
    // Pointers are compared by address: a change inside a picture or the colour table does not
    // show in the key. That is why pictures must stay unchanged while a RenderingReuse lives.
    const VisibleObjectBaseClassV0100* object = nullptr;
    uint8_t pressed = 0, shapeStyle = 0, shadowDepth = 0, filter = 0, type = 0;
    int8_t shape = 0, borderWidth = 0;
    int16_t left = 0, top = 0, width = 0, height = 0;
    int16_t drawLeft = 0, drawTop = 0, drawWidth = 0, drawHeight = 0;
    int32_t caption[4] = {}, icon[4] = {};
    uint32_t colours[8] = {};
    const KQBitmap* pictures[2] = {};
    const uint32_t* table = nullptr;
    uint16_t colourCount = 0;
    AnsiString content, fontName;
    int fontHeight = 0;
    uint8_t fontStyle = 0, fontCharset = 0;
    int fontPitch = 0, fontColour = 0;
    bool hasFont = false;
    int workWidth = 0, workHeight = 0;
    bool workTransparent = false;

    // Compares all members. A new input to the drawing therefore needs a member here and a line in
    // KeyOf, or an outdated rendering would be put back.
    bool operator==(const RenderingKey&) const = default;
};

// Needs a WorkBitmap, which DrawObjectCanvas checks before it calls this.
RenderingKey KeyOf(const VisibleObjectBaseClassV0100* o) {
    RenderingKey k;
    k.object = o;
    k.type = static_cast<uint8_t>(ProjectType);
    k.pressed = o->PressedState;
    k.shapeStyle = o->ShapeStyle;
    k.shadowDepth = o->ShadowDepth;
    k.filter = o->FilterIconBaseColor;
    k.shape = o->Shape;
    k.borderWidth = o->BorderWidth;
    k.left = o->Left;
    k.top = o->Top;
    k.width = o->Width;
    k.height = o->Height;
    k.drawLeft = o->DrawLeft;
    k.drawTop = o->DrawTop;
    k.drawWidth = o->DrawWidth;
    k.drawHeight = o->DrawHeight;
    const ObjectRect& c = o->CaptionRect;
    const ObjectRect& i = o->IconRect;
    k.caption[0] = c.Left, k.caption[1] = c.Top, k.caption[2] = c.Right, k.caption[3] = c.Bottom;
    k.icon[0] = i.Left, k.icon[1] = i.Top, k.icon[2] = i.Right, k.icon[3] = i.Bottom;
    const uint32_t colours[8] = {o->BackColor,         o->BorderColor,       o->TitleColor,
                                 o->ShadowColor,       o->PressedBackColor,  o->PressedBorderColor,
                                 o->PressedTitleColor, o->PressedShadowColor};
    std::copy(std::begin(colours), std::end(colours), k.colours);
    k.pictures[0] = o->IconPicture;
    k.pictures[1] = o->PressedIconPicture;
    k.table = o->ColorTablePtr;
    k.colourCount = o->ColorCount;
    k.content = o->Content;
    // Tells an object without a font from one whose font happens to have the default values of the
    // key.
    k.hasFont = o->Font != nullptr;
    if (o->Font != nullptr) {
        k.fontName = o->Font->Name();
        k.fontHeight = o->Font->Height();
        k.fontStyle = o->Font->Style().ToInt();
        k.fontCharset = o->Font->Charset();
        k.fontPitch = o->Font->Pitch();
        k.fontColour = o->Font->Color();
    }
    k.workWidth = o->WorkBitmap->Width();
    k.workHeight = o->WorkBitmap->Height();
    k.workTransparent = o->WorkBitmap->Transparent();
    return k;
}

// A rendering as it left the work bitmap: the canvas and the GDI+ picture.
struct KeptRendering {
    RenderingKey key;
    QImage canvas;
    std::vector<ARGB> picture;
    // True only once both pictures and the key are stored; a slot that is not valid is not
    // compared.
    bool valid = false;
};

// State shared by all objects: users counts the living RenderingReuse instances, and next is the
// slot that the following Keep overwrites.
struct Renderings {
    int users = 0;
    KeptRendering kept[2];
    int next = 0;
};

Renderings& KeptRenderings() {
    static Renderings renderings;
    return renderings;
}

// The GDI+ picture of the work bitmap as whole rows; false when it is not the 32-bit
// ARGB picture of the bitmap's size that the renderers make.
bool LockWorkPicture(KQBitmap* work, UINT mode, BitmapData& data) {
    // After true the picture is locked, and the caller must release it with GdipBitmapUnlockBits.
    // After false nothing is locked.
    GpBitmap* picture = work->GdiImage;
    UINT w = 0, h = 0;
    Gdiplus::PixelFormat format = PixelFormatUndefined;
    if (picture == nullptr || GdipGetImageWidth(picture, &w) != Ok ||
        GdipGetImageHeight(picture, &h) != Ok || GdipGetImagePixelFormat(picture, &format) != Ok ||
        format != PixelFormat32bppARGB || static_cast<int>(w) != work->Width() ||
        static_cast<int>(h) != work->Height())
        return false;
    const GpRect rect{0, 0, static_cast<int>(w), static_cast<int>(h)};
    return GdipBitmapLockBits(picture, &rect, mode, PixelFormat32bppARGB, &data) == Ok;
}

void Keep(KeptRendering& slot, const RenderingKey& key, KQBitmap* work) {
    // Cleared before anything can fail, so that a slot whose copy fails is not matched through its
    // old key.
    slot.valid = false;
    BitmapData data{};
    if (!LockWorkPicture(work, ImageLockModeRead, data))
        return;
    const size_t w = data.Width;
    // Rows are stored without padding, w pixels each, while the locked rows are data.Stride bytes
    // apart. That is why both copies go row by row.
    slot.picture.resize(w * data.Height);
    for (UINT y = 0; y < data.Height; ++y)
        std::memcpy(slot.picture.data() + y * w,
                    static_cast<const uint8_t*>(data.Scan0) +
                        static_cast<ptrdiff_t>(y) * data.Stride,
                    4 * w);
    GdipBitmapUnlockBits(work->GdiImage, &data);
    // QImage shares its pixels until one side is written to, so this assignment is cheap and later
    // drawing does not alter the kept picture.
    slot.canvas = work->Surface();
    slot.key = key;
    slot.valid = true;
}

bool PutBack(const KeptRendering& slot, KQBitmap* work) {
    BitmapData data{};
    // The canvas size is compared before locking, so a refusal changes nothing and leaves no lock
    // behind; the caller then draws as usual.
    if (slot.canvas.size() != work->Surface().size() ||
        !LockWorkPicture(work, ImageLockModeWrite, data))
        return false;
    const size_t w = data.Width;
    for (UINT y = 0; y < data.Height; ++y)
        std::memcpy(static_cast<uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    slot.picture.data() + y * w, 4 * w);
    GdipBitmapUnlockBits(work->GdiImage, &data);
    work->Surface() = slot.canvas;
    // The surface was replaced without going through the canvas, so the canvas has to be told.
    work->Canvas()->Changed();
    return true;
}

} // namespace

// Counted rather than flagged, so that instances may overlap; reuse goes on until the last one
// ends.
RenderingReuse::RenderingReuse() {
    ++KeptRenderings().users;
}

RenderingReuse::~RenderingReuse() {
    Renderings& r = KeptRenderings();
    // The last user drops the kept pictures and their keys. Keys hold bare addresses, which a
    // later pass could meet again with other contents behind them.
    if (--r.users == 0)
        r = Renderings();
}

// Steps 1 to 5 of the canvas renderer: frame, caption box, GDI+ picture and icon.
void VisibleObjectBaseClassV0100::RenderFrameAndIcon(bool clock, bool withIcon) {
    KQBitmap* work = WorkBitmap;
    if (work == nullptr)
        return;
    // The pressed state swaps picture, background and caption colour together; nothing falls back
    // to the released set here.
    KQBitmap* picture = PressedState ? PressedIconPicture : IconPicture;
    const uint32_t back = PressedState ? PressedBackColor : BackColor;
    const uint32_t caption = PressedState ? PressedTitleColor : TitleColor;
    // FillColor takes the colour as stored, while the drawing below passes it through
    // GetDrawColor.
    FillColor = back;
    TCanvas* canvas = work->Canvas();
    DrawFrame(canvas, TRect(0, 0, Width, Height),
              TRect(DrawLeft - Left, DrawTop - Top, DrawWidth, DrawHeight));
    canvas->Font()->SetColor(ObjectRenderersC(GetDrawColor(caption)));
    // With Shape 0 the box gets the key colour, so it drops out when the work bitmap is composed
    // with that colour transparent.
    FillSolid(canvas, Shape == 0 ? TransparentKeyColor : GetDrawColor(back),
              Box(CaptionRect, Left, Top));
    // A clock with a key-colour background and no picture for its state borrows one, the pressed
    // picture first. It may still be null, which ends the method after the frame.
    if (clock && picture == nullptr && BackColor == TransparentKeyColor)
        picture = PressedIconPicture != nullptr ? PressedIconPicture : IconPicture;
    // Carries the frame and box from the canvas to the GDI+ picture, onto which icon, bar and
    // caption are then composed. It is therefore needed without an icon too, and must come after
    // the canvas drawing.
    work->CopyToGdiPlusImage();
    if (!withIcon || picture == nullptr)
        return;
    const TRect box = Box(IconRect, Left, Top);
    // An icon box of no size (an inner area cut to nothing) has no pixels to draw on.
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    // The icon is drawn into a bitmap of the box's size first, which keeps it inside the box when
    // it lands on the work bitmap.
    KQBitmap icon(std::max(box.Width(), 0), std::max(box.Height(), 0), PixelFormat32bppARGB);
    picture->PaintTo(0, 0, static_cast<TObject*>(&icon));
    // A picture with alpha brings its own transparency, so FilterIconBaseColor is not looked at
    // for it.
    if (picture->HasAlpha) {
        icon.PaintTo(box.Left, box.Top, static_cast<TObject*>(work));
    } else if (FilterIconBaseColor) {
        // The colour to leave out is the picture's bottom right pixel: (31, 31) in a picture of 32
        // by 32. If that cannot be read, opaque black is used.
        ARGB key = 0xFF000000;
        if (picture->GdiImage == nullptr ||
            GdipBitmapGetPixel(picture->GdiImage, picture->Width() - 1, picture->Height() - 1,
                               &key) != Ok)
            key = 0xFF000000;
        icon.DrawTransparent(box.Left, box.Top, work, key);
    } else {
        icon.PaintTo(box.Left, box.Top, static_cast<TObject*>(work));
    }
}

// The caption picture: the lines of Content and the badge, composed keyed.
void VisibleObjectBaseClassV0100::RenderCaption(bool always, uint8_t badgeKind, uint16_t number) {
    KQBitmap* work = WorkBitmap;
    // With always set, empty Content does not end the method, because a badge may still have to be
    // drawn.
    if (work == nullptr || (!always && Content.IsEmpty()))
        return;
    // A work bitmap cut to no size (an object past the page edge) has nothing to compose.
    if (work->Width() <= 0 || work->Height() <= 0) {
        // Set here as after a real composition: PaintToComposition calls DrawObjectCanvas only
        // while this flag is on.
        CanvasRenderEnabled = 1;
        return;
    }
    // A badge sits at the top right of the object and can lie outside the caption box, so it makes
    // the whole bitmap the drawn area.
    const bool badge = badgeKind == 1 || badgeKind == 2;
    const TRect whole(0, 0, work->Width(), work->Height());
    // Outside the caption box (and the badge) the picture is all key colour and leaves
    // the work bitmap as it is: only that part is drawn and composed, on a picture kept
    // from one rendering to the next.
    const TRect drawn = badge ? whole : Box(CaptionRect, Left, Top);
    TBitmap& scratch = CaptionScratch(work->Width(), work->Height());
    TCanvas* pc = scratch.Canvas();
    // Only this area is cleared of earlier drawings. Composing more than the same area below would
    // bring leftovers of another object onto the work bitmap.
    FillSolid(pc, TransparentKeyColor, drawn);
    WriteCaption(this, pc, badgeKind, number);
    if (!ComposeKeyedArea(scratch, work, drawn)) {
        // The work bitmap has no picture to compose onto: the whole drawing goes the
        // long way, which reports that.
        KQBitmap picture(work->Width(), work->Height(), PixelFormat24bppRGB);
        FillSolid(picture.Canvas(), TransparentKeyColor, whole);
        WriteCaption(this, picture.Canvas(), badgeKind, number);
        ComposeKeyed(picture, work);
    }
    CanvasRenderEnabled = 1;
}

namespace {

// The lines of Content and the badge on the caption picture's canvas, whose key-colour
// fill is done.
void WriteCaption(VisibleObjectBaseClassV0100* o, TCanvas* pc, uint8_t badgeKind, uint16_t number) {
    const AnsiString& Content = o->Content;
    const int Width = o->Width, Height = o->Height;
    KQBitmap* work = o->WorkBitmap;
    const uint32_t caption = o->PressedState ? o->PressedTitleColor : o->TitleColor;
    // Stands in when the object has no font; the kept canvas would otherwise go on with the font
    // of the object drawn before.
    static const TFont plain;
    pc->SetFont(o->Font != nullptr ? o->Font : &plain);
    pc->Font()->SetColor(ObjectRenderersC(o->GetDrawColor(caption)));
    if (!Content.IsEmpty()) {
        const TRect box = Box(o->CaptionRect, o->Left, o->Top);
        work->Canvas()->SetFont(o->Font);
        // One height, measured on the work bitmap's canvas for the whole Content, spaces all lines
        // evenly.
        const int lineHeight = work->Canvas()->TextHeight(Content);
        std::vector<AnsiString> lines = SplitCaptionLines(Content);
        for (size_t i = 0; i < lines.size(); ++i) {
            // With a box from 10 to 30 and a line height of 14, the first line starts at 10, the
            // second at 24 and is cut at 30, and the third, at 38, is dropped.
            const int y0 = static_cast<int>(i) * lineHeight + box.Top;
            if (y0 >= box.Bottom)
                break;
            pc->TextRect(TRect(box.Left, y0, box.Right, std::min(y0 + lineHeight, box.Bottom)),
                         box.Left, y0, lines[i]);
        }
    }
    if (badgeKind == 1 || badgeKind == 2) {
        pc->Font()->SetColor(clBlack);
        // The badge has its own fixed font and size, so it does not follow the object's font.
        pc->Font()->SetName("MS Sans Serif");
        pc->Font()->SetHeight(8);
        pc->Font()->SetStyle(TFontStyles());
        pc->Brush()->SetColor(clWhite);
        const AnsiString s = IntToStr(number);
        int w = pc->TextWidth(s) + 1;
        const int h = std::min<int>(pc->TextHeight(s), Height);
        if (badgeKind == 1) {
            // Right-aligned: in an object 60 wide, a number needing 14 starts at 46. A number too
            // wide for the object starts at 0 and is cut at the right edge.
            const int left = Width > w ? Width - w : 0;
            pc->FillRect(TRect(left, 0, Width, h));
            pc->TextRect(TRect(left, 0, Width, h), left, 0, s);
        } else {
            // For zero no digits are drawn, so only the 10 pixels of the marks are reserved.
            if (number == 0)
                w = 0;
            // The marks take 10 pixels in front of the number. With Width 60 and w 14, they start
            // at 36 and the number at 46.
            const int left = w + 10 < Width ? Width - w - 10 : 0;
            pc->FillRect(TRect(left, 0, Width, h));
            static const TColor bullets[4] = {0x00FF00, 0xFF0000, 0x0000FF, 0x0000FF};
            pc->Pen()->SetStyle(psSolid);
            pc->Pen()->SetWidth(1);
            for (int i = 0; i < 4; ++i) {
                // Centres four rows, 2 pixels apart, in the badge height. For h = 13 the rows are
                // 3, 5, 7 and 9.
                const int y = (h - 8) / 2 + 2 * i + 1;
                // The short marks turn black when the number is zero; the longer red ones beside
                // them do not change.
                pc->Pen()->SetColor(number == 0 ? clBlack : bullets[i]);
                pc->MoveTo(left + 1, y);
                pc->LineTo(left + 3, y);
            }
            pc->Pen()->SetColor(clRed);
            for (int i = 0; i < 4; ++i) {
                const int y = (h - 8) / 2 + 2 * i + 1;
                pc->MoveTo(left + 5, y);
                pc->LineTo(left + 8, y);
            }
            if (number != 0) {
                pc->Brush()->SetColor(clWhite);
                pc->TextRect(TRect(left + 10, 0, Width, h), left + 10, 0, s);
            }
        }
    }
}

} // namespace

// Draws the object for its current state, or puts back a kept rendering while a RenderingReuse
// lives. The plain path is also taken for a missing or empty work bitmap, which could not be kept.
void VisibleObjectBaseClassV0100::DrawObjectCanvas() {
    Renderings& renderings = KeptRenderings();
    KQBitmap* work = WorkBitmap;
    const KQBitmap* picture = PressedState ? PressedIconPicture : IconPicture;
    // A picture without GDI+ side makes the drawing report a failure every time.
    const bool reusable = renderings.users > 0 && work != nullptr && work->Width() > 0 &&
                          work->Height() > 0 &&
                          (picture == nullptr || picture->GdiImage != nullptr);
    if (!reusable) {
        RenderFrameAndIcon(false, true);
        RenderCaption(false, 0, 0);
        return;
    }
    // Taken before drawing, because a later call compares its own state at this same point.
    const RenderingKey key = KeyOf(this);
    // A matching slot that cannot be put back is passed over, and the object is drawn in full.
    for (const KeptRendering& slot : renderings.kept)
        if (slot.valid && slot.key == key && PutBack(slot, work)) {
            // What the drawing sets besides the pixels.
            FillColor = PressedState ? PressedBackColor : BackColor;
            // The same condition as in RenderCaption, which leaves the flag alone when Content is
            // empty.
            if (!Content.IsEmpty())
                CanvasRenderEnabled = 1;
            return;
        }
    RenderFrameAndIcon(false, true);
    RenderCaption(false, 0, 0);
    Keep(renderings.kept[renderings.next], key, work);
    // Alternates between slots 0 and 1, so the older rendering is the one replaced.
    renderings.next = (renderings.next + 1) % 2;
}

// Always composes the caption picture, even with empty Content, so that a badge appears on an
// object without text. It neither uses nor fills the kept renderings.
void VisibleObjectBaseClassV0100::DrawObjectGdiPlus(uint8_t badgeKind, uint16_t number) {
    RenderFrameAndIcon(false, true);
    RenderCaption(true, badgeKind, number);
}

// Differs from the plain drawing only in letting RenderFrameAndIcon borrow a picture when the
// state has none.
void VisibleObjectBaseClassV0100::DrawClock() {
    RenderFrameAndIcon(true, true);
    RenderCaption(false, 0, 0);
}

// Draws the frame without an icon, then the bar, then the caption. That order puts the caption
// over the bar.
void VisibleObjectBaseClassV0100::DrawVolumeBar() {
    KQBitmap* work = WorkBitmap;
    if (work == nullptr)
        return;
    RenderFrameAndIcon(false, false);
    if (work->Width() <= 0 || work->Height() <= 0) {
        RenderCaption(false, 0, 0);
        return;
    }
    // Only Shape 1 moves the bar in by the border width; otherwise it reaches the edges of the
    // drawn size.
    const int n = Shape == 1 ? BorderWidth : 0;
    const int dw = DrawWidth, dh = DrawHeight;
    TRect r;
    // BarDirection 0 to 3 picks the lower, upper, right or left third of the drawn size; another
    // value fills it all. For 90 by 60 with n = 2, direction 0 gives (2, 42, 88, 58).
    switch (BarDirection) {
    case 0:
        r = TRect(n, dh * 2 / 3 + n, dw - n, dh - n);
        break;
    case 1:
        r = TRect(n, n, dw - n, dh / 3);
        break;
    case 2:
        r = TRect(dw * 2 / 3 + n, n, dw - n, dh - n);
        break;
    case 3:
        r = TRect(n, n, dw / 3, dh - n);
        break;
    default:
        r = TRect(0, 0, dw, dh);
        break;
    }
    // The bar picture covers the drawn size from the work bitmap's corner. It is drawn
    // on the kept caption picture when there is something to compose onto.
    const TRect drawn(0, 0, std::max(dw, 0), std::max(dh, 0));
    bool composed = false;
    if (dw > 0 && dh > 0) {
        TBitmap& scratch = CaptionScratch(dw, dh);
        FillSolid(scratch.Canvas(), TransparentKeyColor, drawn);
        FillSolid(scratch.Canvas(), GetDrawColor(BarColor), r);
        // The drawn size may exceed the work bitmap; ComposeKeyedArea cuts it to fit.
        composed = ComposeKeyedArea(scratch, work, drawn);
    }
    if (!composed) {
        KQBitmap bar(work->Width(), work->Height(), PixelFormat24bppRGB);
        bar.SetSize(drawn.Right, drawn.Bottom);
        FillSolid(bar.Canvas(), TransparentKeyColor, drawn);
        FillSolid(bar.Canvas(), GetDrawColor(BarColor), r);
        ComposeKeyed(bar, work);
    }
    // Runs last because the bar would otherwise cover the text, and it also sets
    // CanvasRenderEnabled when there is Content.
    RenderCaption(false, 0, 0);
}

// Draws frame and text straight onto the work bitmap's canvas: no icon, no caption picture and no
// GDI+ composition, and CanvasRenderEnabled is not touched here.
void VisibleObjectBaseClassV0100::DrawTextLines() {
    KQBitmap* work = WorkBitmap;
    if (work == nullptr)
        return;
    const uint32_t back = GetDrawColor(PressedState ? PressedBackColor : BackColor);
    const uint32_t caption = GetDrawColor(PressedState ? PressedTitleColor : TitleColor);
    FillColor = PressedState ? PressedBackColor : BackColor;
    TCanvas* canvas = work->Canvas();
    DrawFrame(canvas, TRect(0, 0, Width, Height),
              TRect(DrawLeft - Left, DrawTop - Top, DrawWidth, DrawHeight));
    canvas->SetFont(Font);
    canvas->Font()->SetColor(ObjectRenderersC(caption));
    const TRect box = Box(CaptionRect, Left, Top);
    // Unlike RenderFrameAndIcon, this fills the box with the background colour for Shape 0 as
    // well.
    FillSolid(canvas, back, box);
    const int lineHeight = canvas->TextHeight(Content);
    std::vector<AnsiString> lines = SplitCaptionLines(Content);
    // Empty Content draws no line, whatever the split returns. Lines below the box are dropped and
    // the last one is cut, as in WriteCaption.
    for (size_t i = 0; i < lines.size() && !Content.IsEmpty(); ++i) {
        const int y0 = static_cast<int>(i) * lineHeight + box.Top;
        if (y0 >= box.Bottom)
            break;
        canvas->TextRect(TRect(box.Left, y0, box.Right, std::min(y0 + lineHeight, box.Bottom)),
                         box.Left, y0, lines[i]);
    }
}

// Draws one text from the corner of the work bitmap. Only ProjectType 4 takes the object's own
// colours; the other types use fixed values that do not pass through GetDrawColor.
void VisibleObjectBaseClassV0100::DrawGlyph(const AnsiString& character) {
    KQBitmap* work = WorkBitmap;
    if (work == nullptr)
        return;
    TCanvas* canvas = work->Canvas();
    uint32_t font, brush;
    if (ProjectType == 4) {
        font = GetDrawColor(TitleColor);
        brush = GetDrawColor(BackColor);
    } else if (ProjectType == 6) {
        font = 0x0000F0;
        brush = 0;
    } else {
        font = 1;
        brush = 0;
    }
    canvas->Font()->SetColor(ObjectRenderersC(font));
    const TRect r(0, 0, CaptionRect.Right, CaptionRect.Bottom);
    FillSolid(canvas, brush, r);
    canvas->TextRect(r, 0, 0, character);
}

// Renders the object and composes it at its drawn position. The clock and the volume bar are drawn
// on each call; other types only while CanvasRenderEnabled is set, and otherwise the work bitmap
// is composed as it stands.
void AllProjectObjectBaseClassV0100::PaintToComposition() {
    KQBitmap* work = WorkBitmap;
    KQBitmap* composition = ProjectItem()->CompositionBitmap;
    if (work == nullptr)
        return;
    MeasureCaption();
    if (ItemType == otTime)
        DrawClock();
    else if (ItemType == otVolumeBar)
        DrawVolumeBar();
    else if (CanvasRenderEnabled)
        DrawObjectCanvas();
    // Makes the key colour transparent for PaintTo, so that areas left in it let the composition
    // show through.
    work->SetTransparentColor(ObjectRenderersC(TransparentKeyColor));
    work->SetTransparentMode(tmFixed);
    work->SetTransparent(true);
    // A work bitmap cut to no size has nothing to compose.
    if (composition != nullptr && work->Width() > 0 && work->Height() > 0)
        work->PaintTo(DrawLeft, DrawTop, static_cast<TObject*>(composition));
}

// Renders the object onto its page and adds the selection marks. Here CanvasRenderEnabled is not
// consulted, and a keystroke object gets a badge: its KeyId if it has one, else the count of its
// BatchCode, or 0 without one.
void AllProjectObjectBaseClassV0100::DrawOnPage() {
    AllProjectObjectBaseClassV0100* project = ProjectItem();
    KQBitmap* kept = project->CurrentDrawTarget;
    // The draw target is switched before measuring and put back at the end. Keep the method free
    // of early returns in between, or the project would be left with this page as its target.
    project->CurrentDrawTarget = DrawBitmap;
    MeasureCaptionOnPage();
    if (ItemType == otTime)
        DrawClock();
    else if (ItemType == otVolumeBar)
        DrawVolumeBar();
    else if (ItemType == otKeystoke)
        HasKeyId ? DrawObjectGdiPlus(1, KeyId)
                 : DrawObjectGdiPlus(2, BatchCode != nullptr ? BatchCode->Count : 0);
    else
        DrawObjectGdiPlus(0, 0);
    KQBitmap* page = DrawBitmap;
    KQBitmap* work = WorkBitmap;
    if (work != nullptr && page != nullptr && work->Width() > 0 && work->Height() > 0) {
        work->SetTransparentColor(ObjectRenderersC(TransparentKeyColor));
        work->SetTransparentMode(tmFixed);
        work->SetTransparent(true);
        work->PaintTo(DrawLeft, DrawTop, static_cast<TObject*>(page));
    }
    // The marks are drawn after the object has landed on the page, so they lie on top of it.
    if (page != nullptr && (Active || MultiSelected)) {
        GpSolidFill* brush = nullptr;
        GpPen* pen = nullptr;
        if (GdipCreateSolidFill(0xFF000000 | BorderColor, &brush) == Ok) {
            const int L = Left, T = Top, W = Width, H = Height;
            if (IsResizable(this)) {
                // Four corners and four edge centres, each 6 by 6. With L = 100 and W = 50, the
                // middle handles span 122 to 128.
                const TRect handles[8] = {
                    TRect(L, T, L + 6, T + 6),
                    TRect(L + W - 6, T, L + W, T + 6),
                    TRect(L + W / 2 - 3, T, L + W / 2 + 3, T + 6),
                    TRect(L, T + H - 6, L + 6, T + H),
                    TRect(L + W - 6, T + H - 6, L + W, T + H),
                    TRect(L + W / 2 - 3, T + H - 6, L + W / 2 + 3, T + H),
                    TRect(L, T + H / 2 - 3, L + 6, T + H / 2 + 3),
                    TRect(L + W - 6, T + H / 2 - 3, L + W, T + H / 2 + 3),
                };
                for (const TRect& r : handles)
                    page->FillRect(reinterpret_cast<GpBrush*>(brush), r);
            }
            // Red marks the anchor of a multiple selection; other selected objects get blue.
            const ARGB frame = MultiSelected && SelectionAnchor ? 0xFFFF0000 : 0xFF0000FF;
            if (GdipCreatePen1(frame, 1.0f, UnitPixel, &pen) == Ok)
                page->FrameRect(pen, TRect(L, T, L + W - 1, T + H - 1));
        }
        // Both pointers start as null and are released here on every path, including when the pen
        // could not be made.
        if (brush != nullptr)
            GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));
        if (pen != nullptr)
            GdipDeletePen(pen);
    }
    project->CurrentDrawTarget = kept;
}
