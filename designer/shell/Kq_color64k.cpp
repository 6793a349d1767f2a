/*
 * Builds a colour picking form whose images double as its data: each map, strip or cell is painted
 * once into a bitmap, and the colour under the mouse is read back from its pixels. Moving the
 * mouse puts that colour in Image2, a click copies it from there to Image5, and Ok sends the
 * Image5 colour to the project as a decimal string. Clicks use no coordinates of their own, so
 * they depend on the mouse move before them. FormCreate must give the images their bitmaps before
 * anything is drawn or read.
 */
#include "Kq_color64k.h"

#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"
#include "SysUtils.h"

#include <algorithm>

TKQ_Color64K_Dialog* KQ_Color64K_Dialog = nullptr;

// Values are 0xBBGGRR with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. The order
// here is the left to right order of the strip in Image3.
const TColor TKQ_Color64K_Dialog::BasicColors[8] = {
    static_cast<TColor>(0xFFFFFF), static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00FFFF),
    static_cast<TColor>(0x00FF00), static_cast<TColor>(0xFFFF00), static_cast<TColor>(0xFF0000),
    static_cast<TColor>(0xFF00FF), static_cast<TColor>(0x000000)};

namespace {
// No picked colour can equal this value: the components offered here are 0, 255 or a multiple of
// 8, while the low byte of this one is 3.
constexpr uint32_t KqColor64kTransparentValue = 196867;
constexpr int MapWidth = 192;
constexpr int MapHeight = 128;
constexpr int ShadeCount = 32;

// A colour of 5-bit components, each shown as component x 8.
TColor FromUnits(int r, int g, int b) {
    // The largest unit, 31, gives 248 and not 255, so the lightest colour of the map is (248, 248,
    // 248), slightly darker than the white of the basic colours.
    return static_cast<TColor>(RGB(r * 8, g * 8, b * 8));
}

// The rectangle is taken from the control's size, so the bitmap must have been made with that same
// size for the colour to cover it.
void Fill(TImage* image, TColor colour) {
    TCanvas* c = image->Canvas();
    c->Brush()->SetColor(colour);
    c->FillRect(TRect(0, 0, image->Width(), image->Height()));
    image->Invalidate();
}

TImage* MakeImage(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                  int width, int height) {
    auto* image = new TImage(owner);
    image->SetName(name);
    image->SetParent(parent);
    image->SetBounds(left, top, width, height);
    return image;
}

// The pixel format is fixed at 24 bits so that a colour written to the bitmap can be read back
// with all 8 bits of each component.
void MakeBitmap(TImage* image, int width, int height) {
    TBitmap* bitmap = image->Picture()->Bitmap();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
}

AnsiString Percent(int value) {
    return IntToStr(value) + "%";
}
} // namespace

TKQ_Color64K_Dialog::TKQ_Color64K_Dialog(TComponent* AOwner) : TForm(AOwner) {
    SetName("KQ_Color64K_Dialog");
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons() << biSystemMenu);
    SetCaption("KQ_Color64K_Dialog");
    SetPosition(poScreenCenter);
    SetClientWidth(372);
    SetClientHeight(197);
    SetColor(clInactiveCaptionText);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetBounds(4, 2, 194, 132);
    Image1 = MakeImage(this, Panel1, "Image1", 2, 2, 190, 128);
    Image3 = MakeImage(this, this, "Image3", 4, 136, 192, 24);
    Image4 = MakeImage(this, this, "Image4", 304, 0, 64, 160);
    Panel2 = new TPanel(this);
    Panel2->SetName("Panel2");
    Panel2->SetParent(this);
    Panel2->SetCaption("");
    Panel2->SetBevelOuter(bvLowered);
    Panel2->SetBounds(204, 138, 35, 25);
    Image2 = MakeImage(this, Panel2, "Image2", 2, 2, 31, 21);
    Image5 = MakeImage(this, this, "Image5", 204, 168, 94, 25);

    const char* captions[6] = {"色调", "饱和度", "亮度", "Red", "Green", "Blue"};
    TLabel** labels[6] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    TEdit** edits[6] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
    // The arrays hold the addresses of the member pointers, so one loop both creates the controls
    // and fills the fields. Rows are 22 pixels apart: the first three show hue, saturation and
    // brightness, the last three the colour components.
    for (int i = 0; i < 6; ++i) {
        auto* l = new TLabel(this);
        l->SetName(AnsiString("Label") + IntToStr(i + 1));
        l->SetParent(this);
        l->SetCaption(captions[i]);
        l->SetBounds(204, 6 + i * 22, 50, 12);
        *labels[i] = l;
        auto* e = new TEdit(this);
        e->SetName(AnsiString("Edit") + IntToStr(i + 1));
        e->SetParent(this);
        e->SetReadOnly(true);
        e->SetText("");
        e->SetBounds(256, 2 + i * 22, 44, 20);
        *edits[i] = e;
    }
    auto button = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(left, top, width, 25);
        return b;
    };
    Button2 = button("Button2", "Transparent Color", 4, 166, 122);
    Button3 = button("Button3", "Cancel", 130, 166, 66);
    // Esc presses this button and Enter presses Button1, so the keyboard ends the dialog through
    // the same handlers as the mouse.
    Button3->SetCancel(true);
    Button1 = button("Button1", "Ok", 304, 168, 64);
    Button1->SetDefault(true);

    Image1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        Image1MouseMove(s, sh, x, y);
    };
    Image1->OnClick = [this](TObject* s) { Image1Click(s); };
    Image1->OnDblClick = [this](TObject* s) { Image1DblClick(s); };
    Image3->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        Image3MouseMove(s, sh, x, y);
    };
    Image3->OnClick = [this](TObject* s) { Image3Click(s); };
    Image3->OnDblClick = [this](TObject* s) { Image3DblClick(s); };
    Image4->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        Image4MouseMove(s, sh, x, y);
    };
    Image4->OnClick = [this](TObject* s) { Image4Click(s); };
    Image4->OnDblClick = [this](TObject* s) { Image4DblClick(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnPaint = [this](TObject* s) { FormPaint(s); };
    // Called directly and last, because it draws into images that must already exist and have
    // their sizes.
    FormCreate(this);
}

// The global is cleared only when it names this form, so destroying another instance leaves it
// alone.
TKQ_Color64K_Dialog::~TKQ_Color64K_Dialog() {
    DoDestroy();
    if (KQ_Color64K_Dialog == this)
        KQ_Color64K_Dialog = nullptr;
}

void TKQ_Color64K_Dialog::FormCreate(TObject*) {
    MakeBitmap(Image3, 192, 24);
    TCanvas* basic = Image3->Canvas();
    // Cell i covers x from 24 * i up to but not including 24 * i + 24; eight cells fill the 192
    // pixels exactly.
    for (int i = 0; i < 8; ++i) {
        basic->Brush()->SetColor(BasicColors[i]);
        basic->FillRect(TRect(24 * i, 0, 24 * i + 24, 24));
    }
    // Map bitmap and control get the same size, so mouse coordinates serve directly as pixel
    // coordinates. The panel is 4 larger to leave 2 pixels on each side.
    MakeBitmap(Image1, MapWidth, MapHeight);
    Image1->SetBounds(2, 2, MapWidth, MapHeight);
    Panel1->SetWidth(MapWidth + 4);
    Panel1->SetHeight(MapHeight + 4);
    MakeBitmap(Image2, Image2->Width(), Image2->Height());
    MakeBitmap(Image4, Image4->Width(), Image4->Height());
    MakeBitmap(Image5, Image5->Width(), Image5->Height());
    // Before any choice the chosen colour is the first basic colour.
    Fill(Image5, BasicColors[0]);
    BuildMap();
    Painted = 0;
}

void TKQ_Color64K_Dialog::BuildMap() {
    struct Segment {
        int r, g, b, dr, dg, db;
    };
    // Each segment is a starting colour and the change per column, in 5-bit units. Six segments of
    // 32 columns run from red through yellow, green, cyan, blue and magenta back to red.
    static const Segment segments[6] = {
        {31, 0, 0, 0, 1, 0},   {31, 31, 0, -1, 0, 0}, {0, 31, 0, 0, 0, 1},
        {0, 31, 31, 0, -1, 0}, {0, 0, 31, 1, 0, 0},   {31, 0, 31, 0, 0, -1},
    };
    TCanvas* c = Image1->Canvas();
    int r = 0, g = 0, b = 0;
    const Segment* step = &segments[0];
    for (int x = 0; x < MapWidth; ++x) {
        // Reloading the start also discards the step past the end. In segment 0 green is 31 at
        // column 31 and would be 32 at column 32, where segment 1 starts again from (31, 31, 0).
        if (x % 32 == 0) {
            step = &segments[x / 32];
            r = step->r, g = step->g, b = step->b;
        }
        // Darker upwards from row 63, lighter downwards from row 64, two rows a step.
        int dr = r, dg = g, db = b;
        // Row 63 has the plain hue. After 31 steps rows 1 and 0 have reached (0, 0, 0), whatever
        // the hue, since each component stops at zero.
        for (int y = 63; y > 0; y -= 2) {
            c->Pixels[x][y] = FromUnits(dr, dg, db);
            c->Pixels[x][y - 1] = FromUnits(dr, dg, db);
            dr = std::max(dr - 1, 0), dg = std::max(dg - 1, 0), db = std::max(db - 1, 0);
        }
        int lr = r, lg = g, lb = b;
        for (int y = 64; y < MapHeight; y += 2) {
            c->Pixels[x][y] = FromUnits(lr, lg, lb);
            c->Pixels[x][y + 1] = FromUnits(lr, lg, lb);
            lr = std::min(lr + 1, 31), lg = std::min(lg + 1, 31), lb = std::min(lb + 1, 31);
        }
        r += step->dr, g += step->dg, b += step->db;
    }
    Image1->Invalidate();
}

void TKQ_Color64K_Dialog::DrawShades(TColor colour) {
    TCanvas* c = Image4->Canvas();
    const int32_t rgb = ColorToRGB(colour);
    // Keeps the upper 5 bits of each component, so 255 becomes 31.
    const int r = (rgb & 0xFF) >> 3, g = ((rgb >> 8) & 0xFF) >> 3, b = ((rgb >> 16) & 0xFF) >> 3;
    for (int k = 0; k < ShadeCount; ++k) {
        // Cell 0 keeps the exact colour, as reducing it to units would turn 255 into 248. For
        // white the next cell is 30 units, or 240, and cell 31 is black for any colour.
        const TColor shade =
            k == 0 ? static_cast<TColor>(rgb & 0xFFFFFF)
                   : FromUnits(std::max(r - k, 0), std::max(g - k, 0), std::max(b - k, 0));
        // Cells run left to right, then down: k = 5 lands at x = 16, y = 20.
        const int x = (k % 4) * 16, y = (k / 4) * 20;
        c->Brush()->SetColor(shade);
        c->FillRect(TRect(x, y, x + 16, y + 20));
    }
    Image4->Invalidate();
}

void TKQ_Color64K_Dialog::FormShow(TObject*) {
    // Fetched at each showing, so the answer goes to the project the main form holds at that time.
    // It stays null without a main form, and Answer then only closes.
    Project = MainForm != nullptr ? MainForm->Project : nullptr;
}

void TKQ_Color64K_Dialog::FormPaint(TObject*) {
    // Only the first paint draws the default list; later paints would otherwise replace the shades
    // of a colour chosen since. White matches the first basic colour already in Image5.
    if (Painted)
        return;
    Painted = 1;
    DrawShades(clWhite);
}

TColor TKQ_Color64K_Dialog::PreviewColor() {
    return Image2->Canvas()->Pixels[2][2];
}

void TKQ_Color64K_Dialog::ShowPreview(TColor colour) {
    Fill(Image2, colour);
    const uint32_t v = static_cast<uint32_t>(colour);
    Edit4->SetText(IntToStr(static_cast<int>((v >> 3) & 31)));
    // Green is shown on the 6-bit scale of a 5-6-5 colour, while red and blue stay at 0 to 31. A
    // 5-bit green of 31 reads 63, 1 reads 3, and 0 stays 0.
    const int g = static_cast<int>((v >> 11) & 31);
    Edit5->SetText(IntToStr(g > 0 ? 2 * g + 1 : 0));
    Edit6->SetText(IntToStr(static_cast<int>((v >> 19) & 31)));
}

void TKQ_Color64K_Dialog::Image1MouseMove(TObject*, TShiftState, int X, int Y) {
    // While a button is held the captured mouse can report points outside the image, which have no
    // pixel; the last preview then stays.
    if (X < 0 || Y < 0 || X >= MapWidth || Y >= MapHeight)
        return;
    ShowPreview(Image1->Canvas()->Pixels[X][Y]);
    Edit1->SetText(IntToStr(X + 1));
    // In the lighter half saturation falls as brightness rises, 3.125 for each of 32 steps, with
    // fractions cut off. At Y = 65, n is 1 and the readouts are 96% and 103%; at Y = 125, n is 31
    // and they are 3% and 196%.
    if (Y >= 64 && Y < 126) {
        const int n = (Y - 65) / 2 + 1;
        Edit2->SetText(Percent(static_cast<int>(100 - 3.125 * n)));
        Edit3->SetText(Percent(static_cast<int>(100 + 3.125 * n)));
    } else if (Y < 64) {
        Edit2->SetText("100%");
        // In the darker half Y = 63 gives 32 * 3.125 = 100%, and Y = 2 gives 6.25, shown as 6%.
        // The two black rows at the top are set to 0% apart from the formula.
        Edit3->SetText(Y > 1 ? Percent(static_cast<int>(3.125 * (Y / 2 + 1))) : AnsiString("0%"));
    } else {
        Edit2->SetText("0%");
        Edit3->SetText("200%");
    }
}

void TKQ_Color64K_Dialog::Image3MouseMove(TObject*, TShiftState, int X, int Y) {
    if (X < 0 || Y < 0 || X >= Image3->Width() || Y >= Image3->Height())
        return;
    ShowPreview(Image3->Canvas()->Pixels[X][Y]);
    Edit1->SetText("");
    Edit2->SetText("100%");
    Edit3->SetText("100%");
}

void TKQ_Color64K_Dialog::Image4MouseMove(TObject*, TShiftState, int X, int Y) {
    if (X < 0 || Y < 0 || X >= Image4->Width() || Y >= Image4->Height())
        return;
    ShowPreview(Image4->Canvas()->Pixels[X][Y]);
    // A shade has no position on the map, so the three map readouts are emptied instead of keeping
    // values of an earlier colour.
    Edit1->SetText("");
    Edit2->SetText("");
    Edit3->SetText("");
}

void TKQ_Color64K_Dialog::Choose() {
    // Takes the colour last previewed, then rebuilds the shade list from it, so the list follows a
    // choice made on the map or the strip.
    const TColor colour = PreviewColor();
    Fill(Image5, colour);
    DrawShades(colour);
}

void TKQ_Color64K_Dialog::Image1Click(TObject*) {
    Choose();
}

void TKQ_Color64K_Dialog::Image3Click(TObject*) {
    Choose();
}

void TKQ_Color64K_Dialog::Image4Click(TObject*) {
    // Does not redraw the list, unlike Choose: the cells would otherwise change under the cursor,
    // and a second click there would meet another colour.
    Fill(Image5, PreviewColor());
}

void TKQ_Color64K_Dialog::Image1DblClick(TObject* Sender) {
    // Choosing comes first because Button1Click reads Image5.
    Image1Click(Sender);
    Button1Click(Sender);
}

void TKQ_Color64K_Dialog::Image3DblClick(TObject* Sender) {
    Image3Click(Sender);
    Button1Click(Sender);
}

void TKQ_Color64K_Dialog::Image4DblClick(TObject* Sender) {
    Image4Click(Sender);
    Button1Click(Sender);
}

void TKQ_Color64K_Dialog::Answer(uint32_t value) {
    // Close runs with or without a project. The value is written as decimal text, so pure red,
    // 0x0000FF, is left as "255".
    if (Project != nullptr)
        Project->EditData.ValueText = IntToStr(static_cast<long long>(value));
    Close();
}

void TKQ_Color64K_Dialog::Button1Click(TObject*) {
    Answer(static_cast<uint32_t>(static_cast<TColor>(Image5->Canvas()->Pixels[2][2])) & 0xFFFFFF);
}

void TKQ_Color64K_Dialog::Button2Click(TObject*) {
    // Goes straight to Answer, so the colour in Image5 plays no part.
    Answer(KqColor64kTransparentValue);
}

void TKQ_Color64K_Dialog::Button3Click(TObject*) {
    // Leaves ValueText as it was.
    Close();
}
