/*
 * Shows a project's palette as a clickable grid and turns a click into the number of the chosen
 * colour. FormShow picks the grid size for the project type, sizes the image and has DrawGrid
 * paint the cells, the transparent row and the mark on the current value. Image1MouseDown asks
 * ValueAt what lies under the mouse, stores it in the project's edit record and closes the form.
 * PaletteColumns, PaletteRows, PaletteCanvas and Project carry the state between these steps and
 * must be set before DrawGrid runs.
 */
#include "Color.h"

#include "MainForm.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "Screen.h"
#include "SysUtils.h"

#include <algorithm>

TzrColorDialog* zrColorDialog = nullptr;
int32_t PaletteColumns = 0;
int32_t PaletteRows = 0;
TCanvas* PaletteCanvas = nullptr;

namespace {
// Lies above the highest index the grid can give, 255, so one number can hold either a palette
// index or the transparent choice.
constexpr uint32_t TransparentValue = 196867;
// Bevel and background entries of the project's palette.
constexpr int BevelDark = 73;
constexpr int BevelLight = 187;
constexpr int Background = 255;

void HLine(TCanvas* c, int x1, int x2, int y) {
    c->MoveTo(x1, y);
    c->LineTo(x2, y);
}
void VLine(TCanvas* c, int x, int y1, int y2) {
    c->MoveTo(x, y1);
    c->LineTo(x, y2);
}
} // namespace

TzrColorDialog::TzrColorDialog(TComponent* AOwner) : TForm(AOwner) {
    SetName("zrColorDialog");
    SetBorderStyle(bsNone);
    SetBorderIcons(TBorderIcons());
    SetCaption("Color");
    SetClientWidth(450);
    SetClientHeight(433);
    Font()->SetName("宋体");
    Font()->SetHeight(-13);
    Font()->SetStyle(TFontStyles() << fsBold);
    Font()->SetCharset(GB2312_CHARSET);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetCaption("");
    Panel1->SetBevelInner(bvLowered);
    Panel1->SetParentColor(false);
    Panel1->SetColor(clHighlight);
    Panel1->SetBounds(0, 0, 450, 433);
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(Panel1);
    Image1->SetBounds(3, 3, 444, 427);
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnDblClick = [this](TObject* s) { Image1DblClick(s); };
    OnShow = [this](TObject* s) { FormShow(s); };

    PaletteCanvas = Image1->Canvas();
    PaletteCanvas->Brush()->SetColor(clBtnFace);
    PaletteCanvas->FillRect(TRect(0, 0, Image1->Width(), Image1->Height()));
    PaletteColumns = 16;
    PaletteRows = 17;
}

// PaletteCanvas belongs to Image1, which goes with the form, so the global is cleared;
// zrColorDialog is cleared only if it still points to this instance.
TzrColorDialog::~TzrColorDialog() {
    DoDestroy();
    if (zrColorDialog == this)
        zrColorDialog = nullptr;
    PaletteCanvas = nullptr;
}

void TzrColorDialog::FormShow(TObject*) {
    Project = MainForm != nullptr ? MainForm->Project : nullptr;
    if (Project == nullptr)
        return;
    const TPoint at = Mouse->CursorPos();
    SetLeft(at.x);
    SetTop(at.y);
    int dialogW = 343, dialogH = 368, imageW = 337, imageH = 343;
    PaletteColumns = 16;
    PaletteRows = 17;
    if (ProjectType == 1) {
        dialogW = 172, dialogH = 95, imageW = 166, imageH = 70;
        PaletteColumns = 2;
        PaletteRows = 2;
    } else if (ProjectType == 2 || ProjectType == 4) {
        dialogW = 172, imageW = 166;
        // Without the transparent row the image is cut to about half, so a cell stays nearly as
        // tall: 70 / 2 = 35 against 36 / 1 = 36.
        dialogH = ShowTransparent ? 75 : 41;
        imageH = ShowTransparent ? 70 : 36;
        PaletteColumns = 4;
        PaletteRows = 2;
    }
    SetClientWidth(dialogW);
    SetClientHeight(dialogH);
    Panel1->SetBounds(0, 0, dialogW, dialogH);
    Image1->SetBounds(3, 3, imageW, imageH);
    Image1->Picture()->Bitmap()->SetSize(imageW, imageH);
    PaletteCanvas = Image1->Canvas();
    DrawGrid();
}

void TzrColorDialog::DrawGrid() {
    TCanvas* c = PaletteCanvas;
    const int w = Image1->Width(), h = Image1->Height();
    const int cols = PaletteColumns;
    // Integer division makes 3 / cols 1 for two columns and 0 for 4 or 16: 166 / 2 - 1 = 82, but
    // 337 / 16 - 0 = 21.
    const int cw = w / cols - 3 / cols;
    const int ch = h / ShownRows() - 3 / cols;
    c->Pen()->SetColor(static_cast<TColor>(Project->ColorTable[Background]));
    c->Brush()->SetColor(static_cast<TColor>(Project->ColorTable[Background]));
    c->Rectangle(0, 0, w, h);
    for (int r = 0; r < PaletteRows - 1; ++r) {
        for (int col = 0; col < cols; ++col) {
            const int i = r * cols + col;
            const int x1 = col * cw, y1 = r * ch, x2 = (col + 1) * cw, y2 = (r + 1) * ch;
            const TColor colour = static_cast<TColor>(Project->ColorTable[i]);
            c->Pen()->SetColor(colour);
            c->Brush()->SetColor(colour);
            c->Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
            c->Pen()->SetColor(clBlack);
            HLine(c, x1 + 3, x2 - 2, y1 + 3);
            VLine(c, x1 + 3, y1 + 3, y2 - 2);
            c->Pen()->SetColor(static_cast<TColor>(Project->ColorTable[BevelDark]));
            for (int d : {1, 2}) {
                HLine(c, x1 + d, x2 - d, y1 + d);
                VLine(c, x1 + d, y1 + d, y2 - d);
            }
            c->Pen()->SetColor(static_cast<TColor>(Project->ColorTable[BevelLight]));
            HLine(c, x1 + 1, x2 - 1, y2 - 1);
            // LineTo leaves out its end point, so this runs to y2 to reach the corner pixel the
            // horizontal line misses.
            VLine(c, x2 - 1, y1 + 1, y2);
        }
    }
    if (ShowTransparent) {
        DrawTransparentRow(0);
        // Text that is no number counts as 0 and marks the first cell. The cast turns -1 into
        // 4294967295, so negative values, like others past the last cell, mark the transparent
        // row.
        const uint32_t v = static_cast<uint32_t>(StrToIntDef(Project->EditData.ValueText, 0));
        const uint32_t cells = static_cast<uint32_t>((PaletteRows - 1) * cols);
        if (v == TransparentValue || v >= cells)
            DrawTransparentRow(1);
        else
            MarkCell(static_cast<int>(v));
    }
    Image1->Invalidate();
}

// Runs a second time with inset 1 when this row is the current value; the smaller box inside the
// first thickens the black frame to two pixels.
void TzrColorDialog::DrawTransparentRow(int inset) {
    TCanvas* c = PaletteCanvas;
    const int w = Image1->Width(), h = Image1->Height();
    const int cols = PaletteColumns;
    const int ch = h / ShownRows() - 3 / cols;
    const TRect box(1 + inset, (PaletteRows - 1) * ch + 1 + inset, w - 4 / cols - 2 - inset,
                    h - 4 / cols - 2 - inset);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clWindow);
    c->Rectangle(box);
    const AnsiString text = "透明";
    c->Font()->Assign(*Font());
    c->Font()->SetColor(clWindowText);
    const int tw = c->TextWidth(text), th = c->TextHeight(text);
    c->TextOut(box.Left + (box.Width() - tw) / 2, box.Top + (box.Height() - th) / 2, text);
}

// The caller must pass an index below the number of colour cells. With 16 columns and the
// transparent row shown, index 37 is row 2, column 5, so its cell starts at x = 5 * 21 = 105, y =
// 2 * 20 = 40.
void TzrColorDialog::MarkCell(int index) {
    TCanvas* c = PaletteCanvas;
    const int cols = PaletteColumns;
    const int cw = Image1->Width() / cols - 3 / cols;
    const int ch = Image1->Height() / ShownRows() - 3 / cols;
    const int r = index / cols, col = index % cols;
    const int x1 = col * cw, y1 = r * ch, x2 = (col + 1) * cw, y2 = (r + 1) * ch;
    const int last = (PaletteRows - 1) * cols - 1;
    c->Brush()->SetColor(static_cast<TColor>(Project->ColorTable[last]));
    // FrameRect paints a one-pixel border with the brush, so the rings run inwards: last palette
    // entry, black, two white, black.
    c->FrameRect(TRect(x1, y1, x2, y2));
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(static_cast<TColor>(Project->ColorTable[index]));
    c->Rectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    c->Brush()->SetColor(clWhite);
    c->FrameRect(TRect(x1 + 2, y1 + 2, x2 - 2, y2 - 2));
    c->FrameRect(TRect(x1 + 3, y1 + 3, x2 - 3, y2 - 3));
    c->Brush()->SetColor(clBlack);
    c->FrameRect(TRect(x1 + 4, y1 + 4, x2 - 4, y2 - 4));
}

uint32_t TzrColorDialog::ValueAt(int x, int y) const {
    const int cols = std::max<int>(PaletteColumns, 1);
    const int colourRows = std::max<int>(PaletteRows - 1, 1);
    const int cellW = std::max(Image1->Width() / cols, 1);
    const int cellH = std::max(Image1->Height() / std::max(ShownRows(), 1), 1);
    // The right and bottom edges count to the last cell shown.
    const int c = std::clamp(x / cellW, 0, cols - 1);
    // A row past the colours means the transparent row if shown, else the last colour row, so
    // leftover pixels at the bottom still give an answer.
    int r = std::max(y / cellH, 0);
    if (r >= colourRows) {
        if (ShowTransparent)
            return TransparentValue;
        r = colourRows - 1;
    }
    return static_cast<uint32_t>(r * cols + c);
}

// A press with any button picks the value, stored as decimal text that DrawGrid can read back at a
// later show.
void TzrColorDialog::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    if (Project == nullptr)
        return;
    Project->EditData.ValueText = IntToStr(static_cast<long long>(ValueAt(X, Y)));
    Close();
}

void TzrColorDialog::Image1DblClick(TObject*) {
    Close();
}
