/*
 * Lets the user draw an icon on a canvas of 160 by 240 pixels, shown enlarged as a grid of cells.
 * WorkBitmap holds the true pixels and GridImage only a picture of them, so an edit has to reach
 * both. FormShow prepares the two and the first snapshot, the mouse handlers run the current tool,
 * and a finished change ends in PushSnapshot for undo and redo. Mouse positions, StartPoint,
 * CurrentPoint and Selection are in view units; dividing by Zoom gives canvas pixels. OK crops the
 * canvas into a new Picture, and closing frees the drawing state.
 */
#include "Icondraw.h"

#include "KQBitmap.h"
#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"

#include <algorithm>
#include <vector>

TIconDrawForm* IconDrawForm = nullptr;

namespace {
constexpr const char* kIcondrawWarning = "系统警告";
constexpr int kCursorSlot = 5;
constexpr TColor kNavy = 0x800000;
constexpr TColor kGridGrey = 0x808080;

// Rounds a view position to the corner of its cell: a Zoom of 6 would turn 20 into 18. The
// division cuts towards zero, so a position less than one cell left of or above the view also
// gives 0.
int CellCorner(int v) {
    return v / TIconDrawForm::Zoom * TIconDrawForm::Zoom;
}

bool SamePoint(const TPoint& a, const TPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// Start and current point as a rectangle with left <= right and top <= bottom.
TRect Normalised(const TPoint& a, const TPoint& b) {
    return TRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void Fill(TCanvas* c, TColor color, const TRect& r) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color);
    c->FillRect(r);
}

// The tool glyphs of ImageList1: small eraser, large eraser, pen, paint pot, selection.
void MakeToolImages(TImageList* list) {
    for (int i = 0; i < 5; ++i) {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(16, 16);
        TCanvas* c = b.Canvas();
        Fill(c, clBtnFace, TRect(0, 0, 16, 16));
        c->Pen()->SetColor(clBlack);
        c->Brush()->SetColor(kGridGrey);
        switch (i) {
        case 0:
            c->Rectangle(5, 5, 11, 11);
            break;
        case 1:
            c->Rectangle(2, 2, 14, 14);
            break;
        case 2:
            c->MoveTo(3, 13);
            c->LineTo(12, 4);
            c->MoveTo(4, 13);
            c->LineTo(13, 4);
            c->Rectangle(2, 12, 5, 15);
            break;
        case 3:
            c->Rectangle(3, 6, 12, 14);
            c->Brush()->SetColor(clBlack);
            c->FillRect(TRect(11, 3, 14, 9));
            break;
        default:
            // A dashed frame.
            for (int k = 1; k < 15; k += 3) {
                // k takes the values 1, 4, 7, 10 and 13, so each side gets five dashes of two
                // pixels with one pixel between them.
                c->FillRect(TRect(k, 1, k + 2, 2));
                c->FillRect(TRect(k, 14, k + 2, 15));
                c->FillRect(TRect(1, k, 2, k + 2));
                c->FillRect(TRect(14, k, 15, k + 2));
            }
            break;
        }
        list->Add(&b, nullptr);
    }
}

// The painter's cursors, as resources of the program.
void RegisterCursors() {
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr TColor clear = clFuchsia;
    auto make = [](const char* name, int hotX, int hotY, auto&& draw) {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(32, 32);
        Fill(b.Canvas(), clear, TRect(0, 0, 32, 32));
        b.Canvas()->Pen()->SetColor(clBlack);
        b.Canvas()->Brush()->SetColor(clWhite);
        draw(b.Canvas());
        vcl::RegisterCursorResource(name, &b, clear, hotX, hotY);
    };
    // The hot spots sit where the tools act: the middle of both erasers (3 of 7 pixels, 9 of 19),
    // the pen's tip and the foot of the paint pot's spout. ERA2 belongs to tool 1 and ERA1 to tool
    // 2, so the digits do not follow the tool numbers.
    make("ERA2", 3, 3, [](TCanvas* c) { c->Rectangle(0, 0, 7, 7); });
    make("ERA1", 9, 9, [](TCanvas* c) { c->Rectangle(0, 0, 19, 19); });
    make("DRAWPEN", 0, 15, [](TCanvas* c) {
        c->MoveTo(0, 15);
        c->LineTo(12, 3);
        c->MoveTo(1, 15);
        c->LineTo(13, 3);
        c->MoveTo(0, 14);
        c->LineTo(12, 2);
    });
    make("DRAWPAINT", 1, 14, [](TCanvas* c) {
        c->Rectangle(4, 4, 14, 14);
        c->Brush()->SetColor(clBlack);
        c->FillRect(TRect(1, 9, 4, 15));
    });
}
} // namespace

// Creates and wires the controls; texts and glyphs follow in FormCreate, and the drawing surface
// is made anew by each FormShow.
TIconDrawForm::TIconDrawForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IconDrawForm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(688);
    SetClientHeight(447);

    ScrollBox = new TScrollBox(this);
    ScrollBox->SetName("ScrollBox");
    ScrollBox->SetParent(this);
    ScrollBox->SetBounds(8, 8, 560, 431);
    ScrollBox->SetColor(kNavy);
    ScrollBox->SetParentColor(false);

    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");

    TSpeedButton** buttons[18] = {&SpeedButton1,  &SpeedButton2,  &SpeedButton3,  &SpeedButton4,
                                  &SpeedButton5,  &SpeedButton6,  &SpeedButton7,  &SpeedButton8,
                                  &SpeedButton9,  &SpeedButton10, &SpeedButton11, &SpeedButton12,
                                  &SpeedButton13, &SpeedButton14, &SpeedButton15, &SpeedButton16,
                                  &SpeedButton17, &SpeedButton18};
    for (int i = 0; i < 18; ++i) {
        auto* b = new TSpeedButton(this);
        b->SetName(AnsiString("SpeedButton") + IntToStr(i + 1));
        b->SetParent(this);
        *buttons[i] = b;
    }
    // Tools in a block of four rows of three, the colours below them, then undo and redo.
    for (int t = 1; t <= 12; ++t) {
        TSpeedButton* b = ToolButton(t);
        const int i = t - 1;
        // For tool 5, i is 4, which is column 1 of row 1, so the button lands at 614, 38.
        b->SetBounds(584 + (i % 3) * 30, 8 + (i / 3) * 30, 26, 26);
        b->SetGroupIndex(1);
        // In the VCL a grouped button that is down cannot be raised from code unless this is set,
        // and ReleaseToolButtons depends on raising them all.
        b->SetAllowAllUp(true);
        b->OnClick = [this](TObject* s) { SpeedButtonClick(s); };
    }
    for (int c = 1; c <= 4; ++c) {
        TSpeedButton* b = ColorButton(c);
        b->SetBounds(584 + (c - 1) * 23, 136, 22, 22);
        b->SetGroupIndex(2);
        b->SetAllowAllUp(true);
        b->OnClick = [this](TObject* s) { SpeedButtonClick(s); };
    }
    SpeedButton17->SetBounds(584, 168, 40, 24);
    SpeedButton17->SetShowHint(true);
    SpeedButton17->OnClick = [this](TObject* s) { SpeedButton17Click(s); };
    SpeedButton18->SetBounds(630, 168, 40, 24);
    SpeedButton18->SetShowHint(true);
    SpeedButton18->OnClick = [this](TObject* s) { SpeedButton18Click(s); };

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(584, 206, 40, 12);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(584, 222, 96, 20);
    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetBounds(584, 258, 12, 12);
    StaticText1 = new TStaticText(this);
    StaticText1->SetName("StaticText1");
    StaticText1->SetParent(this);
    StaticText1->SetAutoSize(false);
    StaticText1->SetBorderStyle(sbsSunken);
    StaticText1->SetBounds(600, 256, 40, 17);
    Label3 = new TLabel(this);
    Label3->SetName("Label3");
    Label3->SetParent(this);
    Label3->SetBounds(584, 282, 12, 12);
    StaticText2 = new TStaticText(this);
    StaticText2->SetName("StaticText2");
    StaticText2->SetParent(this);
    StaticText2->SetAutoSize(false);
    StaticText2->SetBorderStyle(sbsSunken);
    StaticText2->SetBounds(600, 280, 40, 17);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(592, 378, 80, 25);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(592, 410, 80, 25);
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };

    Timer1 = new TTimer(this);
    // The timer runs while a selection frame is on show and changes it four times a second.
    Timer1->SetInterval(250);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    Edit1->OnEnter = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnClick = [this](TObject* s) { Edit1Enter(s); };
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TIconDrawForm::~TIconDrawForm() {
    DoDestroy();
    // With the timer gone, no tick can reach Timer1Timer while the rest of the form is being
    // destroyed.
    delete Timer1;
    Timer1 = nullptr;
    if (IconDrawForm == this)
        IconDrawForm = nullptr;
}

// Maps a value of Tool to its button. Tools 1 to 11 have the button of the same number, but 12,
// the selection, is SpeedButton16, because SpeedButton12 to SpeedButton15 are the colours. Other
// numbers give null, so callers that use the result directly keep to 1 to 12.
TSpeedButton* TIconDrawForm::ToolButton(int tool) const {
    TSpeedButton* const tools[12] = {SpeedButton1, SpeedButton2,  SpeedButton3,  SpeedButton4,
                                     SpeedButton5, SpeedButton6,  SpeedButton7,  SpeedButton8,
                                     SpeedButton9, SpeedButton10, SpeedButton11, SpeedButton16};
    return tool >= 1 && tool <= 12 ? tools[tool - 1] : nullptr;
}

TSpeedButton* TIconDrawForm::ColorButton(int index) const {
    TSpeedButton* const colors[4] = {SpeedButton12, SpeedButton13, SpeedButton14, SpeedButton15};
    return index >= 1 && index <= 4 ? colors[index - 1] : nullptr;
}

void TIconDrawForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("图标编辑");
    Label1->SetCaption("名称");
    Label2->SetCaption("X");
    Label3->SetCaption("Y");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    SpeedButton17->SetHint("撤消");
    SpeedButton18->SetHint("重做");
    SpeedButton17->SetCaption("撤消");
    SpeedButton18->SetCaption("重做");

    RegisterCursors();
    ImageList1->Clear();
    MakeToolImages(ImageList1);
    // Image i goes to tool fromList[i], so this order must match the one in which MakeToolImages
    // adds them; the last image belongs to tool 12, not 5.
    const int fromList[5] = {1, 2, 3, 4, 12};
    for (int i = 0; i < 5; ++i) {
        TBitmap glyph;
        ImageList1->GetBitmap(i, &glyph);
        ToolButton(fromList[i])->SetGlyph(&glyph);
    }
    // Shape glyphs: black outlines, grey fills.
    for (int t = 5; t <= 11; ++t) {
        TBitmap glyph;
        glyph.SetPixelFormat(pf24bit);
        glyph.SetSize(16, 16);
        TCanvas* c = glyph.Canvas();
        Fill(c, clBtnFace, TRect(0, 0, 16, 16));
        c->Pen()->SetColor(clBlack);
        c->Brush()->SetColor(kGridGrey);
        // Tools 7, 9 and 11 are the filled partners of 6, 8 and 10. The VCL turns a clear brush
        // solid when its colour is set, so the style comes after the colour.
        c->Brush()->SetStyle(t == 7 || t == 9 || t == 11 ? bsSolid : bsClear);
        switch (t) {
        case 5:
            c->MoveTo(2, 13);
            c->LineTo(14, 1);
            break;
        case 6:
        case 7:
            c->Rectangle(2, 3, 14, 13);
            break;
        case 8:
        case 9:
            c->RoundRect(2, 3, 14, 13, 4, 4);
            break;
        default:
            c->Ellipse(2, 3, 14, 13);
            break;
        }
        ToolButton(t)->SetGlyph(&glyph);
    }
}

// ---------------------------------------------------------------------------
// Show and close

TCanvas* TIconDrawForm::View() const {
    // Null before the first show and after closing, which is why the drawing methods test the
    // result.
    return GridImage != nullptr ? GridImage->Picture()->Bitmap()->Canvas() : nullptr;
}

bool TIconDrawForm::InsideCanvas(int x, int y) const {
    return WorkBitmap != nullptr && x >= 0 && y >= 0 && x < CanvasWidth && y < CanvasHeight;
}

// Has no test of its own: WorkBitmap must exist and the caller must keep x and y inside the
// canvas, by InsideCanvas or by its loop limits.
TColor TIconDrawForm::CanvasPixel(int x, int y) const {
    return WorkBitmap->Canvas()->Pixels[x][y];
}

// ColorIndex counts from 1, the project's draw colours from 0, so index 3 asks for colour 2. With
// no project the number itself serves as the colour. Index 0, no colour chosen, gives the same
// result as index 1, so GridMouseDown turns away the colour tools before they get here.
TColor TIconDrawForm::DrawColor() const {
    const uint32_t value = ColorIndex > 0 ? ColorIndex - 1u : 0u;
    if (MainForm != nullptr && MainForm->Project != nullptr)
        return static_cast<TColor>(MainForm->Project->GetDrawColor(value));
    return static_cast<TColor>(value);
}

void TIconDrawForm::MakeColorGlyphs() {
    for (int i = 1; i <= 4; ++i) {
        TBitmap glyph;
        glyph.SetPixelFormat(pf24bit);
        glyph.SetSize(16, 16);
        Fill(glyph.Canvas(), clBtnFace, TRect(0, 0, 16, 16));
        // The same step from button number to colour number as in DrawColor; the two must agree,
        // or a button would show another colour than it draws.
        uint32_t value = static_cast<uint32_t>(i - 1);
        if (MainForm != nullptr && MainForm->Project != nullptr)
            value = MainForm->Project->GetDrawColor(value);
        Fill(glyph.Canvas(), static_cast<TColor>(value), TRect(0, 0, 15, 15));
        ColorButton(i)->SetGlyph(&glyph);
    }
}

// Starts a fresh editing session: nothing of an earlier one, such as tool, colour, selection or
// undo states, is carried over. Picture is read here, so it must be set before the form is shown;
// null gives an empty canvas.
void TIconDrawForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // The canvas has this size in every project type.
    CanvasWidth = 160;
    CanvasHeight = 240;
    FreeView();
    GridImage = new TImage(this);
    GridImage->SetName("GridImage");
    GridImage->SetParent(ScrollBox);
    GridImage->SetBounds(0, 0, CanvasWidth * Zoom, CanvasHeight * Zoom);
    GridImage->Picture()->Bitmap()->SetPixelFormat(pf24bit);
    GridImage->Picture()->Bitmap()->SetSize(CanvasWidth * Zoom, CanvasHeight * Zoom);

    WorkBitmap = std::make_unique<TBitmap>();
    WorkBitmap->SetPixelFormat(pf24bit);
    WorkBitmap->SetSize(CanvasWidth, CanvasHeight);
    Fill(WorkBitmap->Canvas(), Transparent, TRect(0, 0, CanvasWidth, CanvasHeight));
    if (Picture != nullptr) {
        Picture->PaintTo(0, 0, static_cast<TObject*>(WorkBitmap.get()));
        // A picture marks transparent pixels with a key colour, the canvas with Transparent. They
        // are translated here and back again in BuildResult. The loops cover just the part of the
        // picture that fits, so one of 200 by 100 pixels is scanned over 160 by 100.
        uint32_t key = TransparentKeyColor;
        if (MainForm != nullptr && MainForm->Project != nullptr)
            key = MainForm->Project->GetDrawColor(TransparentKeyColor);
        const int w = std::min<int>(Picture->Width(), CanvasWidth);
        const int h = std::min<int>(Picture->Height(), CanvasHeight);
        TCanvas* c = WorkBitmap->Canvas();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<uint32_t>(static_cast<TColor>(c->Pixels[x][y])) == key)
                    c->Pixels[x][y] = Transparent;
    }

    MakeColorGlyphs();
    RedrawGrid();
    GridImage->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        GridMouseDown(s, b, sh, x, y);
    };
    GridImage->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        GridMouseMove(s, sh, x, y);
    };
    GridImage->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        GridMouseUp(s, b, sh, x, y);
    };

    ReleaseToolButtons();
    Tool = 0;
    ColorIndex = 0;
    StartPoint = TPoint(0, 0);
    CurrentPoint = TPoint(0, 0);
    ButtonHeld = false;
    NoPreviewYet = false;
    StaticText1->SetCaption("0");
    StaticText2->SetCaption("0");
    Modified = false;
    StrokeChanged = false;
    HasSelection = false;
    MovingSelection = false;
    BlinkPhase = false;
    Timer1->SetEnabled(false);
    FloatView.reset();
    FloatPixels.reset();
    UpdateGridCursor();

    Snapshots.clear();
    SnapshotCount = 0;
    SnapshotIndex = 0;
    // The opening state becomes snapshot 0, the furthest that undo can go back. PushSnapshot
    // enables the undo button, so both buttons must be disabled after this call.
    PushSnapshot();
    SpeedButton17->SetEnabled(false);
    SpeedButton18->SetEnabled(false);
}

// The image belongs to the form, but each show creates a new one, so the old one is deleted here.
// Its handlers are detached first, and the null pointer makes View give null.
void TIconDrawForm::FreeView() {
    if (GridImage != nullptr) {
        GridImage->OnMouseDown = nullptr;
        GridImage->OnMouseMove = nullptr;
        GridImage->OnMouseUp = nullptr;
        delete GridImage;
        GridImage = nullptr;
    }
}

void TIconDrawForm::ReleaseToolButtons() {
    for (int t = 1; t <= 12; ++t)
        ToolButton(t)->SetDown(false);
    for (int c = 1; c <= 4; ++c)
        ColorButton(c)->SetDown(false);
}

// Asks only about unsaved changes. BuildResult has cleared Modified by the time OK closes the
// form, so that way out brings no question.
void TIconDrawForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Modified)
        return;
    CanClose = Application->MessageBox("已经修改了图标!，放弃吗？", kIcondrawWarning,
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TIconDrawForm::FormClose(TObject*, TCloseAction&) {
    // Must come first, because taking the frame off still draws on the view that FreeView deletes.
    // It also stops the timer.
    EndSelection();
    FreeView();
    WorkBitmap.reset();
    Snapshots.clear();
    SnapshotCount = 0;
    SnapshotIndex = 0;
    FloatView.reset();
    FloatPixels.reset();
}

// ---------------------------------------------------------------------------
// The zoomed view

void TIconDrawForm::RedrawGrid() {
    if (GridImage == nullptr || WorkBitmap == nullptr)
        return;
    const int width = CanvasWidth * Zoom, height = CanvasHeight * Zoom;
    if (width <= 0 || height <= 0)
        return;
    // The whole view is composed in GridView and copied in one go at the end. The buffer outlives
    // the show and is made again when its size no longer fits.
    if (GridView == nullptr || GridView->Width() != width || GridView->Height() != height) {
        GridView = std::make_unique<TBitmap>();
        GridView->SetPixelFormat(pf24bit);
        GridView->SetSize(width, height);
    }
    TBitmap& view = *GridView;
    // Written a scan line at a time: a navy border, grey grid lines after the first
    // row and column of cells, each cell's inside in its pixel's colour (navy when
    // transparent).
    auto rgb = [](TColor color) {
        const int32_t c = ColorToRGB(color);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const QRgb navy = rgb(kNavy), grey = rgb(kGridGrey);
    QImage& surface = view.Surface();
    std::vector<QRgb> cells(CanvasWidth);
    for (int y = 0; y < CanvasHeight; ++y) {
        for (int x = 0; x < CanvasWidth; ++x) {
            const TColor p = CanvasPixel(x, y);
            cells[static_cast<size_t>(x)] = p != Transparent ? rgb(p) : navy;
        }
        for (int dy = 0; dy < Zoom; ++dy) {
            // The line is written as QRgb values, so the surface must hold 32 bits per pixel.
            QRgb* line = reinterpret_cast<QRgb*>(surface.scanLine(y * Zoom + dy));
            if (dy == 0) {
                // The first scan line of a row of cells is its grid line. In row 0 it is the navy
                // border, and just the starts of the vertical lines are marked grey on it.
                std::fill(line, line + view.Width(), y == 0 ? navy : grey);
                if (y == 0)
                    for (int x = 1; x < CanvasWidth; ++x)
                        line[x * Zoom] = grey;
                continue;
            }
            for (int x = 0; x < CanvasWidth; ++x) {
                QRgb* cell = line + x * Zoom;
                cell[0] = x == 0 ? navy : grey;
                std::fill(cell + 1, cell + Zoom, cells[static_cast<size_t>(x)]);
            }
        }
    }
    View()->Draw(0, 0, &view);
}

// Draws part of the view directly, in layers: navy for transparent cells and the border, then the
// coloured cells, then the grid lines. The result must look as RedrawGrid would draw it, since the
// two meet at the edges of the region.
void TIconDrawForm::RedrawGridRegion(const TRect& viewRect) {
    TCanvas* c = View();
    if (c == nullptr || WorkBitmap == nullptr)
        return;
    // The whole cells the rectangle touches, inside the canvas.
    const int x0 = std::max(0, viewRect.Left / Zoom);
    const int y0 = std::max(0, viewRect.Top / Zoom);
    const int x1 = std::min<int>(CanvasWidth, (viewRect.Right + Zoom - 1) / Zoom);
    const int y1 = std::min<int>(CanvasHeight, (viewRect.Bottom + Zoom - 1) / Zoom);
    if (x0 >= x1 || y0 >= y1)
        return;
    Fill(c, kNavy, TRect(x0 * Zoom, y0 * Zoom, x1 * Zoom, y1 * Zoom));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const TColor p = CanvasPixel(x, y);
            if (p != Transparent)
                Fill(c, p, TRect(x * Zoom + 1, y * Zoom + 1, x * Zoom + Zoom, y * Zoom + Zoom));
        }
    // Setting the colour is enough, as Fill has left the brush solid.
    c->Brush()->SetColor(kGridGrey);
    for (int x = std::max(x0, 1); x < x1; ++x)
        c->FillRect(TRect(x * Zoom, y0 * Zoom, x * Zoom + 1, y1 * Zoom));
    for (int y = std::max(y0, 1); y < y1; ++y)
        c->FillRect(TRect(x0 * Zoom, y * Zoom, x1 * Zoom, y * Zoom + 1));
}

void TIconDrawForm::DrawGridLines(TColor color) {
    TCanvas* c = View();
    if (c == nullptr)
        return;
    const int w = CanvasWidth * Zoom, h = CanvasHeight * Zoom;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color);
    for (int x = Zoom; x < w; x += Zoom)
        c->FillRect(TRect(x, 0, x + 1, h));
    for (int y = Zoom; y < h; y += Zoom)
        c->FillRect(TRect(0, y, w, y + 1));
}

void TIconDrawForm::UpdateGridCursor() {
    if (GridImage == nullptr)
        return;
    // Erasers and the selection work without a colour. The other tools keep the default cursor
    // until a colour is chosen, matching GridMouseDown, which ignores their presses until then.
    const char* custom = nullptr;
    TCursor cursor = crDefault;
    if (Tool == 1)
        custom = "ERA2";
    else if (Tool == 2)
        custom = "ERA1";
    else if (Tool == 12)
        cursor = crCross;
    else if (Tool != 0 && ColorIndex != 0) {
        if (Tool == 3)
            custom = "DRAWPEN";
        else if (Tool == 4)
            custom = "DRAWPAINT";
        else
            cursor = crCross;
    }
    if (custom != nullptr) {
        // The custom cursors share one slot, so the slot is loaded with the wanted one before the
        // image is told to use it.
        Screen->SetCursors(kCursorSlot, LoadCursor(HInstance, custom));
        cursor = kCursorSlot;
    }
    GridImage->SetCursor(cursor);
}

// ---------------------------------------------------------------------------
// Tools

void TIconDrawForm::SpeedButtonClick(TObject* Sender) {
    for (int t = 1; t <= 12; ++t)
        if (Sender == ToolButton(t)) {
            // Choosing the current tool again stops here and leaves a selection standing; a change
            // of tool ends it. A change of colour does not touch it.
            if (Tool == t)
                return;
            Tool = static_cast<uint8_t>(t);
            EndSelection();
        }
    for (int c = 1; c <= 4; ++c)
        if (Sender == ColorButton(c))
            ColorIndex = static_cast<uint8_t>(c);
    UpdateGridCursor();
}

// Sets one cell, given by its corner in the view. The canvas gets color, but the view is filled
// with its pen's colour, which the caller must set first: erasing stores Transparent yet shows
// navy. A cell that already has the colour is skipped, so a stroke that changes nothing leaves
// StrokeChanged false and adds no undo step.
void TIconDrawForm::SetCell(const TPoint& corner, TColor color) {
    const int x = corner.x / Zoom, y = corner.y / Zoom;
    // Cells beyond the canvas (a stroke dragged past its edge) have no pixel.
    if (!InsideCanvas(x, y) || CanvasPixel(x, y) == color)
        return;
    TCanvas* view = View();
    Fill(view, view->Pen()->Color(),
         TRect(corner.x + 1, corner.y + 1, corner.x + Zoom, corner.y + Zoom));
    WorkBitmap->Canvas()->Pixels[x][y] = color;
    StrokeChanged = true;
    Modified = true;
}

// For the freehand tools StartPoint is the cell last painted, not the start of the stroke. Moves
// inside that cell return at once, so each cell is handled once per entry. The pen colour is set
// before SetCell, which shows it in the view.
void TIconDrawForm::PaintAt(int X, int Y) {
    const TPoint corner(CellCorner(X), CellCorner(Y));
    if (SamePoint(corner, StartPoint))
        return;
    StartPoint = corner;
    TCanvas* view = View();
    if (view == nullptr)
        return;
    view->Pen()->SetMode(pmCopy);
    view->Pen()->SetWidth(1);
    view->Pen()->SetColor(kNavy);
    switch (Tool) {
    case 1:
        SetCell(corner, Transparent);
        break;
    case 2:
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                SetCell(TPoint(corner.x + dx * Zoom, corner.y + dy * Zoom), Transparent);
        break;
    case 3:
        view->Pen()->SetColor(DrawColor());
        SetCell(corner, DrawColor());
        break;
    default:
        break;
    }
}

// With inverting set, drawing the same shape twice brings back what was there before, so the mouse
// handlers call this once to show a preview and once more, with both points unchanged, to remove
// it. Without it the shape is painted in its final colour. For the selection tool it moves the
// frame instead.
void TIconDrawForm::DrawShapePreview(bool inverting) {
    TCanvas* c = View();
    if (c == nullptr)
        return;
    const TRect r = Normalised(StartPoint, CurrentPoint);
    if (Tool == 12) {
        Timer1->SetEnabled(false);
        // The old frame has to be removed with the phase and rectangle it was drawn with, before
        // Selection changes. HasSelection becomes true here, at the first move to another cell, so
        // a click without a drag selects nothing.
        if (HasSelection)
            DrawSelectionFrame(BlinkPhase, Selection);
        HasSelection = true;
        Selection = r;
        DrawSelectionFrame(BlinkPhase, Selection);
        Timer1->SetEnabled(true);
        return;
    }
    c->Pen()->SetMode(inverting ? pmNot : pmCopy);
    c->Pen()->SetWidth(Zoom);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(DrawColor());
    c->Brush()->SetColor(DrawColor());
    const bool filled = Tool == 7 || Tool == 9 || Tool == 11;
    c->Brush()->SetStyle(filled ? bsSolid : bsClear);
    switch (Tool) {
    case 5:
        c->MoveTo(StartPoint.x, StartPoint.y);
        c->LineTo(CurrentPoint.x, CurrentPoint.y);
        break;
    case 6:
    case 7:
        c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        break;
    case 8:
    case 9:
        c->RoundRect(r.Left, r.Top, r.Right, r.Bottom, r.Width() / 4, r.Height() / 4);
        break;
    case 10:
    case 11:
        c->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        break;
    default:
        break;
    }
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetWidth(1);
    c->Brush()->SetStyle(bsSolid);
}

// Draws the shape on the canvas at true size. The points are cell corners, so the division is
// exact: a drag from cell 2, 3 to cell 10, 8 gives Rectangle(2, 3, 10, 8). GDI leaves out the
// right and bottom edges, which makes that columns 2 to 9 and rows 3 to 7.
void TIconDrawForm::CommitShape() {
    const TRect v = Normalised(StartPoint, CurrentPoint);
    const TRect r(v.Left / Zoom, v.Top / Zoom, v.Right / Zoom, v.Bottom / Zoom);
    TCanvas* c = WorkBitmap->Canvas();
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(DrawColor());
    c->Brush()->SetColor(DrawColor());
    const bool filled = Tool == 7 || Tool == 9 || Tool == 11;
    c->Brush()->SetStyle(filled ? bsSolid : bsClear);
    switch (Tool) {
    case 5:
        // The end pixel itself is not set.
        c->MoveTo(StartPoint.x / Zoom, StartPoint.y / Zoom);
        c->LineTo(CurrentPoint.x / Zoom, CurrentPoint.y / Zoom);
        break;
    case 6:
    case 7:
        c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        break;
    case 8:
    case 9:
        c->RoundRect(r.Left, r.Top, r.Right, r.Bottom, r.Width() / 4, r.Height() / 4);
        break;
    case 10:
    case 11:
        c->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        break;
    default:
        break;
    }
    c->Brush()->SetStyle(bsSolid);
    // Set without comparing pixels, unlike in SetCell, so each committed shape takes an undo step.
    StrokeChanged = true;
    Modified = true;
}

// Does its whole job on the press. ButtonHeld stays false for this tool, so GridMouseUp returns
// early and the snapshot has to be taken here. The view is redrawn completely because the fill may
// have reached any cell.
void TIconDrawForm::FillAt(int X, int Y) {
    const int x = X / Zoom, y = Y / Zoom;
    if (!InsideCanvas(x, y))
        return;
    const TColor oldColor = CanvasPixel(x, y);
    const TColor newColor = DrawColor();
    if (oldColor == newColor)
        return;
    FloodFill(x, y, oldColor, newColor);
    RedrawGrid();
    PushSnapshot();
    Modified = true;
}

// Replaces the connected area of oldColor around the start, joined through sides and not corners.
// The frames live in a vector, so a large area does not deepen the call stack. Equal colours must
// be refused: a filled pixel would still look unfilled, and neighbouring columns could enter each
// other without end.
void TIconDrawForm::FloodFill(int x, int y, TColor oldColor, TColor newColor) {
    if (oldColor == newColor || !InsideCanvas(x, y))
        return;
    TCanvas* c = WorkBitmap->Canvas();
    const int width = CanvasWidth, height = CanvasHeight;
    // One frame per column run entered, walked in the order of a recursive fill:
    // the column itself, then the left neighbour downwards and upwards from the
    // start row, then the right neighbour the same way.
    struct Frame {
        int x;
        int y;
        int phase;
        int row;
    };
    std::vector<Frame> stack;
    stack.push_back({x, y, 0, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.phase == 0) {
            if (static_cast<TColor>(c->Pixels[f.x][f.y]) != oldColor) {
                stack.pop_back();
                continue;
            }
            // Starting at row 5 of a run from 2 to 9, this fills 5 to 9 and the next loop 4 up to
            // 2.
            for (int r = f.y; r < height && static_cast<TColor>(c->Pixels[f.x][r]) == oldColor; ++r)
                c->Pixels[f.x][r] = newColor;
            for (int r = f.y - 1; r >= 0 && static_cast<TColor>(c->Pixels[f.x][r]) == oldColor; --r)
                c->Pixels[f.x][r] = newColor;
            f.phase = 1;
            f.row = f.y;
            continue;
        }
        if (f.phase >= 5) {
            stack.pop_back();
            continue;
        }
        // Phases 1, 2: left column down, up; 3, 4: right column down, up.
        const int side = f.phase <= 2 ? f.x - 1 : f.x + 1;
        const bool down = f.phase == 1 || f.phase == 3;
        if (side < 0 || side >= width) {
            // There is no column on this side, so both of its phases are skipped: from the left to
            // phase 3, from the right to 5, which ends the frame.
            f.phase = f.phase <= 2 ? 3 : 5;
            f.row = f.y;
            continue;
        }
        bool entered = false;
        while (f.row >= 0 && f.row < height &&
               static_cast<TColor>(c->Pixels[f.x][f.row]) == newColor) {
            const int row = f.row;
            // The row moves on before a child is pushed, so the frame resumes at the next row once
            // the child is done. It cannot be done later, because push_back may move the frames
            // and leave f dangling.
            f.row += down ? 1 : -1;
            if (static_cast<TColor>(c->Pixels[side][row]) == oldColor) {
                const Frame child{side, row, 0, 0};
                stack.push_back(child); // f is not used after this
                entered = true;
                break;
            }
        }
        if (entered)
            continue;
        if (down) {
            // The upward walk starts one row above the start row, which the downward walk has
            // already covered.
            f.phase += 1;
            f.row = f.y - 1;
        } else {
            f.phase += 1;
            f.row = f.y;
        }
    }
}

// ---------------------------------------------------------------------------
// Selection

TRect TIconDrawForm::SelectionPixels() const {
    // Selection holds the corners of its first and last cells, so one is added to include the
    // last. Cells 2 to 4 are stored as 2 * Zoom and 4 * Zoom and give 2 to 5, a width of 3.
    return TRect(Selection.Left / Zoom, Selection.Top / Zoom, Selection.Right / Zoom + 1,
                 Selection.Bottom / Zoom + 1);
}

// Inverts every second cell along the border, so a second call with the same phase and rectangle
// takes the frame off again. Whoever changes the view, Selection or BlinkPhase under a visible
// frame must remove it first and draw it anew afterwards. Under pmNot the pen and brush colours
// have no effect.
void TIconDrawForm::DrawSelectionFrame(bool phase, const TRect& rect) {
    TCanvas* c = View();
    if (c == nullptr)
        return;
    c->Pen()->SetMode(pmNot);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(clRed);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clRed);
    // One rhythm along the border, clockwise from the top-left cell; the left edge
    // goes up to the top row again.
    int step = phase ? 0 : 1;
    // The phase decides whether the even or the odd steps are drawn, so switching it moves the
    // marks on by one cell.
    auto cell = [&](int x, int y) {
        if (step % 2 == 0)
            c->Rectangle(x + 1, y + 1, x + 5, y + 5);
        ++step;
    };
    const int l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
    for (int x = l; x <= r; x += Zoom)
        cell(x, t);
    for (int y = t + Zoom; y <= b; y += Zoom)
        cell(r, y);
    for (int x = r - Zoom; x >= l; x -= Zoom)
        cell(x, b);
    for (int y = b - Zoom; y >= t; y -= Zoom)
        cell(l, y);
    c->Pen()->SetMode(pmCopy);
}

void TIconDrawForm::Timer1Timer(TObject*) {
    if (!HasSelection)
        return;
    DrawSelectionFrame(BlinkPhase, Selection);
    BlinkPhase = !BlinkPhase;
    DrawSelectionFrame(BlinkPhase, Selection);
}

// Takes the frame off the view and forgets the selection; the pixels under it stay as they are.
// With no selection it draws nothing, so the click handlers call it without asking.
void TIconDrawForm::EndSelection() {
    Timer1->SetEnabled(false);
    if (Tool == 12 && GridImage != nullptr)
        GridImage->SetCursor(crCross);
    if (HasSelection)
        DrawSelectionFrame(BlinkPhase, Selection);
    HasSelection = false;
    MovingSelection = false;
}

void TIconDrawForm::BeginMoveSelection(int X, int Y) {
    Timer1->SetEnabled(false);
    // The frame comes off before the view is copied, or its inverted marks would be carried along
    // in FloatView. It goes back on at the end.
    DrawSelectionFrame(BlinkPhase, Selection);
    StartPixelRect = SelectionPixels();
    // The distance from the selection's corner to the grabbed cell. With the corner at cell 2 and
    // a grab at cell 4 it is two cells, so moving the pointer to cell 9 puts the corner at cell 7.
    GrabX = CellCorner(X) - Selection.Left;
    GrabY = CellCorner(Y) - Selection.Top;
    const TRect& p = StartPixelRect;
    FloatView = std::make_unique<TBitmap>();
    FloatView->SetPixelFormat(pf24bit);
    FloatView->SetSize(p.Width() * Zoom, p.Height() * Zoom);
    FloatView->Canvas()->CopyRect(TRect(0, 0, p.Width() * Zoom, p.Height() * Zoom), View(),
                                  TRect(Selection.Left, Selection.Top,
                                        Selection.Left + p.Width() * Zoom,
                                        Selection.Top + p.Height() * Zoom));
    FloatPixels = std::make_unique<TBitmap>();
    FloatPixels->SetPixelFormat(pf24bit);
    FloatPixels->SetSize(p.Width(), p.Height());
    // Pixels outside the canvas (a selection moved partly out) come along transparent.
    Fill(FloatPixels->Canvas(), Transparent, TRect(0, 0, p.Width(), p.Height()));
    for (int y = p.Top; y < p.Bottom; ++y)
        for (int x = p.Left; x < p.Right; ++x)
            if (InsideCanvas(x, y)) {
                // The pixels are cut out of the canvas and live in FloatPixels until DropSelection
                // writes them back. The view needs no redraw yet, since they still appear in the
                // same place.
                FloatPixels->Canvas()->Pixels[x - p.Left][y - p.Top] = CanvasPixel(x, y);
                WorkBitmap->Canvas()->Pixels[x][y] = Transparent;
            }
    DrawSelectionFrame(BlinkPhase, Selection);
    Timer1->SetEnabled(true);
}

void TIconDrawForm::MoveSelection(int X, int Y) {
    if (FloatView == nullptr)
        return;
    const int left = CellCorner(X) - GrabX, top = CellCorner(Y) - GrabY;
    if (left == Selection.Left && top == Selection.Top)
        return;
    Timer1->SetEnabled(false);
    DrawSelectionFrame(BlinkPhase, Selection);
    const TRect old = Selection;
    // What the selection leaves shows the canvas again; the new place gets the
    // floating picture over it.
    RedrawGridRegion(TRect(old.Left, old.Top, old.Right + Zoom, old.Bottom + Zoom));
    Selection = TRect(left, top, left + old.Width(), top + old.Height());
    // FloatView is drawn whole, transparent cells included, which agrees with DropSelection, where
    // transparent pixels replace those below too.
    View()->Draw(Selection.Left, Selection.Top, FloatView.get());
    DrawSelectionFrame(BlinkPhase, Selection);
    Timer1->SetEnabled(true);
    Modified = true;
}

// Writes the floating pixels into the canvas at the new place; those that land outside it are
// dropped. The selection itself stays, framed and blinking, and can be picked up again.
void TIconDrawForm::DropSelection() {
    Timer1->SetEnabled(false);
    DrawSelectionFrame(BlinkPhase, Selection);
    const TRect p = SelectionPixels();
    if (FloatPixels != nullptr)
        for (int y = 0; y < FloatPixels->Height(); ++y)
            for (int x = 0; x < FloatPixels->Width(); ++x)
                if (InsideCanvas(p.Left + x, p.Top + y))
                    WorkBitmap->Canvas()->Pixels[p.Left + x][p.Top + y] =
                        static_cast<TColor>(FloatPixels->Canvas()->Pixels[x][y]);
    FloatView.reset();
    FloatPixels.reset();
    DrawSelectionFrame(BlinkPhase, Selection);
    Timer1->SetEnabled(true);
    MovingSelection = false;
    // Put back where it was lifted, the selection leaves the canvas as before, so no undo step is
    // needed.
    if (p.Left != StartPixelRect.Left || p.Top != StartPixelRect.Top)
        StrokeChanged = true;
}

// ---------------------------------------------------------------------------
// Mouse

void TIconDrawForm::GridMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbRight || WorkBitmap == nullptr)
        return;
    StrokeChanged = false;
    // MovingSelection was set by the last GridMouseMove if the pointer was over the selection.
    // Such a press lifts the selection; any other press ends it and starts the tool.
    if (MovingSelection && HasSelection) {
        BeginMoveSelection(X, Y);
        ButtonHeld = true;
        return;
    }
    EndSelection();
    const TPoint corner(CellCorner(X), CellCorner(Y));
    if (Tool == 1 || Tool == 2) {
        // PaintAt skips the cell that equals StartPoint. As -1 is no cell corner, the first cell
        // of a stroke is not skipped.
        StartPoint = TPoint(-1, -1);
        PaintAt(X, Y);
        ButtonHeld = true;
        NoPreviewYet = true;
    } else if (Tool == 12) {
        StartPoint = CurrentPoint = corner;
        ButtonHeld = true;
        NoPreviewYet = true;
    } else if (Tool == 0 || ColorIndex == 0) {
        // Pens, the fill and the shapes need a colour.
    } else if (Tool == 4) {
        FillAt(X, Y);
    } else if (Tool >= 5 && Tool <= 11) {
        StartPoint = CurrentPoint = corner;
        ButtonHeld = true;
        NoPreviewYet = true;
    } else if (Tool == 3) {
        StartPoint = TPoint(-1, -1);
        PaintAt(X, Y);
        ButtonHeld = true;
        NoPreviewYet = true;
    }
}

void TIconDrawForm::GridMouseMove(TObject*, TShiftState, int X, int Y) {
    StaticText1->SetCaption(IntToStr(X / Zoom));
    StaticText2->SetCaption(IntToStr(Y / Zoom));
    if (!ButtonHeld) {
        // With no button down this flag only tells whether the pointer is over the selection, and
        // it is worked out anew on each move. During a drag it keeps its value and means that the
        // selection is being moved.
        MovingSelection = false;
        if (!HasSelection || GridImage == nullptr)
            return;
        if (X >= Selection.Left && X <= Selection.Right && Y >= Selection.Top &&
            Y <= Selection.Bottom) {
            GridImage->SetCursor(crHandPoint);
            MovingSelection = true;
        } else {
            GridImage->SetCursor(crDefault);
        }
        return;
    }
    if (MovingSelection) {
        MoveSelection(X, Y);
        return;
    }
    if (Tool >= 5 && Tool <= 12) {
        const TPoint corner(CellCorner(X), CellCorner(Y));
        if (SamePoint(corner, CurrentPoint))
            return;
        // Removes the last preview by inverting it again, which must happen while CurrentPoint
        // still holds its old value. Before the first preview there is nothing to remove. The
        // selection tool takes off its own frame.
        if (Tool <= 11 && !NoPreviewYet)
            DrawShapePreview(true);
        CurrentPoint = corner;
        DrawShapePreview(true);
        NoPreviewYet = false;
        return;
    }
    if (Tool >= 1 && Tool <= 3)
        PaintAt(X, Y);
}

void TIconDrawForm::GridMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if (!ButtonHeld)
        return;
    ButtonHeld = false;
    if (!MovingSelection && Tool >= 5 && Tool <= 11) {
        // The inverted preview goes first. Then the shape is committed to the canvas and painted
        // on the view with a pen one cell wide, which covers grid lines, so these are drawn again.
        if (!NoPreviewYet)
            DrawShapePreview(true);
        CommitShape();
        DrawShapePreview(false);
        DrawGridLines(kGridGrey);
        if (StrokeChanged)
            PushSnapshot();
        return;
    }
    // Marking out a selection changes no pixels, so there is nothing to record.
    if (!MovingSelection && Tool == 12)
        return;
    if (MovingSelection)
        DropSelection();
    if (StrokeChanged)
        PushSnapshot();
    NoPreviewYet = false;
}

// ---------------------------------------------------------------------------
// Undo and redo

void TIconDrawForm::PushSnapshot() {
    if (WorkBitmap == nullptr)
        return;
    // States after the current one go first, so that the current one is never the
    // oldest dropped.
    if (SnapshotCount > SnapshotIndex + 1) {
        // A new change after undo discards the states that redo could have reached. With six
        // states and the third undone to index 2, states 0 to 2 stay and the new one becomes index
        // 3.
        Snapshots.resize(SnapshotIndex + 1u);
        SnapshotCount = static_cast<uint16_t>(SnapshotIndex + 1);
    }
    if (SnapshotCount >= MaxSnapshots) {
        Snapshots.erase(Snapshots.begin());
        --SnapshotCount;
    }
    auto copy = std::make_unique<TBitmap>();
    copy->SetPixelFormat(pf24bit);
    copy->Assign(WorkBitmap.get());
    Snapshots.push_back(std::move(copy));
    SnapshotCount = static_cast<uint16_t>(Snapshots.size());
    SnapshotIndex = static_cast<uint16_t>(SnapshotCount - 1);
    SpeedButton17->SetEnabled(true);
    SpeedButton18->SetEnabled(false);
    StrokeChanged = false;
}

// Brings back pixels only. The name and Modified are left alone, so undoing every change still
// counts as a modified icon.
void TIconDrawForm::RestoreSnapshot() {
    if (WorkBitmap == nullptr || SnapshotIndex >= Snapshots.size())
        return;
    WorkBitmap->Assign(Snapshots[SnapshotIndex].get());
    RedrawGrid();
}

// Steps one state back. The selection ends first, because its frame would otherwise be lost in the
// redraw while HasSelection still claimed it was there.
void TIconDrawForm::SpeedButton17Click(TObject*) {
    EndSelection();
    if (SnapshotIndex > 0) {
        --SnapshotIndex;
        RestoreSnapshot();
    }
    SpeedButton17->SetEnabled(SnapshotIndex > 0);
    SpeedButton18->SetEnabled(true);
}

void TIconDrawForm::SpeedButton18Click(TObject*) {
    EndSelection();
    if (SnapshotIndex + 1 < SnapshotCount) {
        ++SnapshotIndex;
        RestoreSnapshot();
    }
    SpeedButton18->SetEnabled(SnapshotIndex + 1 < SnapshotCount);
    SpeedButton17->SetEnabled(true);
}

// ---------------------------------------------------------------------------
// Name, OK and Cancel

void TIconDrawForm::Edit1Enter(TObject*) {
    EndSelection();
}

void TIconDrawForm::Edit1Change(TObject*) {
    EndSelection();
    // A changed name alone is enough for OK to build a result. A name put in from code before the
    // show does not count, since FormShow clears Modified.
    Modified = true;
}

void TIconDrawForm::BitBtn1Click(TObject*) {
    EndSelection();
    // Without a change OK ends as a cancel, so the caller is not told of a new picture. An empty
    // name, by contrast, keeps the form open.
    if (!Modified) {
        SetModalResult(mrCancel);
        return;
    }
    if (Edit1->Text().IsEmpty()) {
        Application->MessageBox("必须输入名称!", kIcondrawWarning, MB_OK);
        return;
    }
    BuildResult();
    SetModalResult(mrOk);
}

void TIconDrawForm::BitBtn2Click(TObject*) {
    EndSelection();
    // Closing goes through FormCloseQuery, so changes are asked about before they are lost.
    Close();
}

void TIconDrawForm::BuildResult() {
    // The box starts inside out, so the first opaque pixel sets all four sides, and right stays -1
    // if there is none. Opaque pixels at 10, 20 and 30, 25 give a width of 21 and a height of 6.
    // The offset is not kept, so the picture opens at the top left corner next time.
    int left = CanvasWidth, top = CanvasHeight, right = -1, bottom = -1;
    for (int y = 0; y < CanvasHeight; ++y)
        for (int x = 0; x < CanvasWidth; ++x)
            if (CanvasPixel(x, y) != Transparent) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    uint32_t key = TransparentKeyColor;
    if (MainForm != nullptr && MainForm->Project != nullptr)
        key = MainForm->Project->GetDrawColor(TransparentKeyColor);
    // A canvas without an opaque pixel gives one transparent pixel.
    const bool empty = right < 0;
    const int w = empty ? 1 : right - left + 1;
    const int h = empty ? 1 : bottom - top + 1;
    auto* result = new KQBitmap(w, h, Gdiplus::PixelFormat32bppARGB);
    result->SetPixelFormat(pf24bit);
    TCanvas* c = result->Canvas();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The test for an empty canvas comes first, because left and top then lie outside it
            // and must not be read.
            const TColor p = empty ? Transparent : CanvasPixel(left + x, top + y);
            c->Pixels[x][y] = p == Transparent ? static_cast<TColor>(key) : p;
        }
    result->CopyToGdiPlusImage();
    // Picture now names a new bitmap; the one it named before is not freed here.
    Picture = result;
    Modified = false;
}
