/*
 * Shows a scaled copy of a picture and lets the user pick one of its colours by clicking a pixel.
 * The caller sets Picture before each show; FormShow builds the preview and sizes the dialog
 * around it, and ImageClick copies the clicked colour to Panel1. The result is Panel1's colour,
 * which outlives the close, while Picture and the preview do not.
 */
#include "Iconmaskcolor.h"

#include "Option.h"
#include "Screen.h"

#include <algorithm>

TIcomMaskColorForm* IcomMaskColorForm = nullptr;

TIcomMaskColorForm::TIcomMaskColorForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IcomMaskColorForm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(200);
    SetClientHeight(120);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(24, 8, 75, 33);
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetParentColor(false);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(24, 48, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(24, 80, 75, 25);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

TIcomMaskColorForm::~TIcomMaskColorForm() {
    DoDestroy();
    // Both pointers are null after a normal close, so these deletes matter only when the form is
    // destroyed without one.
    delete PickImage;
    delete Picture;
    if (IcomMaskColorForm == this)
        IcomMaskColorForm = nullptr;
}

void TIcomMaskColorForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("屏蔽图标底色");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

void TIcomMaskColorForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    int w = Picture != nullptr ? Picture->Width() : 0;
    int h = Picture != nullptr ? Picture->Height() : 0;
    // Halving both sides together roughly keeps the proportions: 1000 x 500 becomes 500 x 250,
    // then 250 x 125.
    while (w > 320 || h > 320) {
        w /= 2;
        h /= 2;
    }
    // A thin picture keeps at least one pixel each way, so pixel (0, 0) exists.
    w = std::max(w, 1);
    h = std::max(h, 1);

    // The 32 is an 8 pixel margin at each side plus a 16 pixel gap between preview and buttons,
    // matching the left edge of w + 24 set below.
    SetClientWidth(BitBtn1->Width() + w + 32);
    SetClientHeight(
        std::max(Panel1->Height() + BitBtn1->Height() + BitBtn2->Height() + 40, h + 16));

    // Replaces a preview left from an earlier show that did not go through FormCloseQuery.
    delete PickImage;
    PickImage = new TImage(this);
    PickImage->SetName("PickImage");
    PickImage->SetParent(this);
    PickImage->SetCursor(crCross);
    PickImage->OnClick = [this](TObject* s) { ImageClick(s); };
    PickImage->SetBounds(8, 8, w, h);

    Panel1->SetLeft(w + 24);
    BitBtn1->SetLeft(w + 24);
    BitBtn2->SetLeft(w + 24);
    Panel1->SetTop(8);
    // The buttons stack upwards from the bottom edge, so BitBtn2 must be placed before BitBtn1,
    // and both after the client height is set.
    BitBtn2->SetTop(ClientHeight() - 8 - BitBtn2->Height());
    BitBtn1->SetTop(BitBtn2->Top() - 8 - BitBtn1->Height());

    TBitmap* shown = PickImage->Picture()->Bitmap();
    shown->SetPixelFormat(pf24bit);
    shown->SetSize(w, h);
    TCanvas* canvas = shown->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    // Gives every pixel a defined colour when there is no picture to draw over it.
    canvas->FillRect(TRect(0, 0, w, h));
    if (Picture != nullptr && Picture->Graphic() != nullptr && !Picture->Graphic()->Empty())
        canvas->StretchDraw(TRect(0, 0, w, h), Picture->Graphic());
    // The top left pixel is the preselected colour, so confirming without a click still yields
    // one.
    Panel1->SetColor(static_cast<TColor>(canvas->Pixels[0][0]));
}

void TIcomMaskColorForm::ImageClick(TObject*) {
    if (PickImage == nullptr)
        return;
    const TPoint p = PickImage->ScreenToClient(Mouse->CursorPos());
    TBitmap* shown = PickImage->Picture()->Bitmap();
    // Pixels may only be read inside the bitmap, and the cursor may have moved since the click.
    if (p.x < 0 || p.y < 0 || p.x >= shown->Width() || p.y >= shown->Height())
        return;
    Panel1->SetColor(static_cast<TColor>(shown->Canvas()->Pixels[p.x][p.y]));
}

void TIcomMaskColorForm::BitBtn1Click(TObject*) {
    SetModalResult(mrOk);
}

void TIcomMaskColorForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

void TIcomMaskColorForm::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = true;
    // Runs for either button, so the caller must not use or free its Picture afterwards.
    delete Picture;
    Picture = nullptr;
    delete PickImage;
    PickImage = nullptr;
}
