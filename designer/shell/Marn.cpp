/*
 * Draws the title from TMainForm::GetTitle into the picture of a small dialog, whose destructor
 * clears the global MarnForm pointer if it still names that dialog.
 */
#include "Marn.h"

#include "MainForm.h"

TMarnForm* MarnForm = nullptr;

TMarnForm::TMarnForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("MarnForm");
    SetCaption("Version");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 656, 336);
    Font()->SetName("宋体");
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(120, 56, 441, 177);
    // The picture: the program's title on a plain ground.
    TCanvas* c = Image1->Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 441, 177));
    c->Font()->SetName("宋体");
    c->Font()->SetHeight(-24);
    c->Font()->SetColor(clNavy);
    AnsiString title = TMainForm::GetTitle();
    // Centres the text in the picture: a title 241 wide and 25 high starts at x 100, y 76.
    c->TextOut((441 - c->TextWidth(title)) / 2, (177 - c->TextHeight(title)) / 2, title);
}

TMarnForm::~TMarnForm() {
    DoDestroy();
    if (MarnForm == this)
        MarnForm = nullptr;
}
