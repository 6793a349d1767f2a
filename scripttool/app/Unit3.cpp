/*
 * Builds two dialogs entirely in code and draws the picture they share, so no image has to be
 * loaded. DrawProgramPicture works out its layout from the width and height it is given, which
 * lets both forms use it at their own size. Each constructor creates its controls with the form as
 * owner and paints the picture once, onto the canvas of an image control that keeps it.
 */
#include "Unit3.h"

#include "CommandLine.h"
#include "CommandLineTool.h"

// Both pointers start as null, and the main window tests them before it shows a form.
TAboutBox* AboutBox = nullptr;
TMarn* Marn = nullptr;

void DrawProgramPicture(TCanvas* canvas, int width, int height) {
    canvas->Brush()->SetColor(RGB(0, 32, 96));
    canvas->FillRect(TRect(0, 0, width, height));
    // The panel: a rounded body with a screen and a row of keys.
    const int bodyW = width / 3, bodyH = height * 3 / 4;
    const int left = width / 10, top = (height - bodyH) / 2;
    canvas->Pen()->SetColor(clSilver);
    canvas->Brush()->SetColor(RGB(64, 64, 72));
    canvas->RoundRect(left, top, left + bodyW, top + bodyH, 12, 12);
    canvas->Brush()->SetColor(RGB(96, 200, 255));
    canvas->Rectangle(left + 6, top + 8, left + bodyW - 6, top + bodyH / 2);
    canvas->Brush()->SetColor(RGB(255, 160, 0));
    const int key = std::max(4, bodyW / 5);
    for (int i = 0; i < 3; ++i)
        canvas->Ellipse(left + 6 + i * (key + 2), top + bodyH / 2 + 10,
                        left + 6 + i * (key + 2) + key, top + bodyH / 2 + 10 + key);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetName("宋体");
    canvas->Font()->SetStyle(TFontStyles() << fsBold);
    canvas->Font()->SetColor(clWhite);
    const AnsiString title = "Farnquister";
    // The title fits beside the panel: the font shrinks until it does.
    const int x = left + bodyW + 12;
    int size = std::max(12, height / 6);
    canvas->Font()->SetHeight(-size);
    // The font never goes below 8, so on a very narrow picture the title is drawn even if it runs
    // over the margin.
    while (size > 8 && x + canvas->TextWidth(title) > width - 8)
        canvas->Font()->SetHeight(-(--size));
    canvas->TextOut(x, (height - canvas->TextHeight(title)) / 2, title);
    // The brush is made solid again so that a later fill on this canvas paints.
    canvas->Brush()->SetStyle(bsSolid);
}

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
    SetName("AboutBox");
    SetCaption("关于 Farnquister");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(298);
    SetClientHeight(250);
    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetCaption("");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 281, 161);
    ProgramIcon = new TImage(this);
    ProgramIcon->SetName("ProgramIcon");
    ProgramIcon->SetParent(Panel1);
    ProgramIcon->SetBounds(8, 8, 265, 145);
    // The size passed must be that of the image control, or the picture would be cut off or leave
    // a margin.
    DrawProgramPicture(ProgramIcon->Canvas(), 265, 145);
    auto line = [this](const char* name, int top, const AnsiString& text) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetBounds(8, top, 281, 16);
        l->SetAlignment(taCenter);
        l->SetCaption(text);
        return l;
    };
    Version =
        line("Version", 176, AnsiString(ScriptToolProgram().Name) + " " + vcl::ProgramVersion());
    Description = line("Description", 194, "编辑、调试和编译遥控器的按键与脚本");
    OKButton = new TButton(this);
    OKButton->SetName("OKButton");
    OKButton->SetParent(this);
    OKButton->SetCaption("确   认");
    OKButton->SetBounds(111, 216, 75, 25);
    // The modal result closes the dialog without a click handler, and as default button it also
    // answers to Enter.
    OKButton->SetModalResult(mrOk);
    OKButton->SetDefault(true);
}

TMarn::TMarn(TComponent* AOwner) : TForm(AOwner) {
    SetName("Marn");
    SetCaption("Marn");
    SetPosition(poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(240);
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    // The picture fills the whole client area and there is no button, so the window is closed from
    // its title bar.
    Image1->SetBounds(0, 0, 420, 240);
    DrawProgramPicture(Image1->Canvas(), 420, 240);
}
