/*
 * Builds the about dialog entirely in code and shows the program name, version and a short
 * description. The constructor creates the controls and hooks FormCreate to OnCreate, which later
 * sets the form's font and the Chinese captions.
 */
#include "About.h"

#include "CommandLine.h"
#include "CommandLineTool.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
    SetName("AboutBox");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(298);
    SetClientHeight(176);
    ProgramIcon = new TImage(this);
    ProgramIcon->SetName("ProgramIcon");
    ProgramIcon->SetParent(this);
    ProgramIcon->SetBounds(61, 24, 176, 43);
    TCanvas* c = ProgramIcon->Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 176, 43));
    // The font has to be set before TextWidth is called, because the centring of the title uses
    // the measured width.
    c->Font()->SetName("宋体");
    c->Font()->SetHeight(-16);
    c->Font()->SetColor(clNavy);
    c->TextOut((176 - c->TextWidth("Jubo Editor")) / 2, 13, "Jubo Editor");
    Version = new TLabel(this);
    Version->SetName("Version");
    Version->SetParent(this);
    Version->SetBounds(8, 78, 282, 16);
    Version->SetAlignment(taCenter);
    Version->SetCaption(AnsiString(DesignerProgram().Name) + " " + vcl::ProgramVersion());
    Description = new TLabel(this);
    Description->SetName("Description");
    Description->SetParent(this);
    Description->SetBounds(8, 100, 282, 16);
    Description->SetAlignment(taCenter);
    Description->SetCaption("设计遥控面板，编译并下载到面板");
    OKButton = new TButton(this);
    OKButton->SetName("OKButton");
    OKButton->SetParent(this);
    OKButton->SetBounds(111, 136, 75, 25);
    OKButton->SetDefault(true);
    // Gives the button a modal result, so a click closes a modal dialog without a handler.
    OKButton->SetModalResult(mrOk);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TAboutBox::~TAboutBox() {
    DoDestroy();
    // Clears the global pointer only if it refers to this instance, so destroying another box
    // leaves it intact.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("关于Jubo Editor");
    OKButton->SetCaption("确认");
}
