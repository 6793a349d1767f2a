/*
 * Runs the dialog that edits a macro key's name and codes and the one that renames a macro
 * project, and loads, draws and deletes key icons. The key dialog passes its result on through the
 * exchange fields of MyPrjMacro, the rename dialog through MyPrjData.EditText. Loading, drawing
 * and deleting an icon work on the key at MyPrjMacro.CurrentKey and first check that index against
 * MacroKeyLimit. The icon's file name comes from the main window's picture dialog, so AskIconFile
 * has to succeed before LoadMacroIcon is called.
 */
#include "DefMacro.h"

#include "FileBytes.h"
#include "CodeText.h"
#include "Gbk.h"
#include "IRMacro.h"
#include "PrjData.h"
#include "PrjMacro.h"
#include "Unit1.h"

#include <filesystem>
#include <fstream>
#include <iterator>

TDefMacro* DefMacro = nullptr;
TMacroRen* MacroRen = nullptr;

namespace {
using namespace filebytes;
} // namespace

TDefMacro::TDefMacro(TComponent* AOwner) : TForm(AOwner) {
    SetName("DefMacro");
    SetBorderStyle(bsDialog);
    SetClientWidth(470);
    SetClientHeight(330);
    StaticText1 = MakeControl<TStaticText>(this, this, "StaticText1", 12, 14, 70, 17);
    MacroName = MakeControl<TEdit>(this, this, "MacroName", 84, 10, 230, 21);
    MCodeGroup = MakeControl<TGroupBox>(this, this, "MCodeGroup", 12, 40, 302, 170);
    // The zero bounds do not matter, since alClient makes the memo fill its group box. The same
    // holds for IconPaint.
    MacroCode = MakeControl<TMemo>(this, MCodeGroup, "MacroCode", 0, 0, 0, 0);
    MacroCode->SetAlign(alClient);
    MacroCode->SetScrollBars(ssBoth);
    MacroCode->SetWordWrap(false);
    MacroCode->OnKeyPress = [this](TObject* s, char& k) { MacroCodeKeyPress(s, k); };
    Panel1 = MakeControl<TPanel>(this, this, "Panel1", 12, 218, 446, 64);
    Panel1->SetCaption("");
    StaticText2 = MakeControl<TStaticText>(Panel1, Panel1, "StaticText2", 8, 4, 400, 17);
    StaticText3 = MakeControl<TStaticText>(Panel1, Panel1, "StaticText3", 8, 23, 400, 17);
    StaticText4 = MakeControl<TStaticText>(Panel1, Panel1, "StaticText4", 8, 42, 400, 17);
    GroupBox1 = MakeControl<TGroupBox>(this, this, "GroupBox1", 326, 10, 132, 120);
    IconPaint = MakeControl<TPaintBox>(this, GroupBox1, "IconPaint", 0, 0, 0, 0);
    IconPaint->SetAlign(alClient);
    IconPaint->OnPaint = [this](TObject* s) { FormPaint(s); };
    AddIcon = MakeControl<TButton>(this, this, "AddIcon", 326, 140, 132, 25);
    AddIcon->OnClick = [this](TObject* s) { AddIconClick(s); };
    DelIcon = MakeControl<TButton>(this, this, "DelIcon", 326, 172, 132, 25);
    DelIcon->OnClick = [this](TObject* s) { DelIconClick(s); };
    MacroOk = MakeControl<TButton>(this, this, "MacroOk", 120, 292, 90, 27);
    MacroOk->OnClick = [this](TObject* s) { MacroOkClick(s); };
    MacroCancel = MakeControl<TButton>(this, this, "MacroCancel", 260, 292, 90, 27);
    MacroCancel->OnClick = [this](TObject* s) { MacroCancelClick(s); };
    // FormCreate sets captions on the controls, so they must all exist, and the handler must be
    // set, before DoCreate.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

void TDefMacro::FormCreate(TObject*) {
    SetCaption("宏定义按键");
    StaticText1->SetCaption("按键名称:");
    MCodeGroup->SetCaption("按键编码");
    StaticText2->SetCaption("1、引号内为字符串--\"123 oGren\"");
    StaticText3->SetCaption("2、16进制数据以空格或逗号分割");
    StaticText4->SetCaption("3、合法的16进制数据包括( 0-9、A-F、a-f )");
    GroupBox1->SetCaption("图标");
    AddIcon->SetCaption("添加图标");
    DelIcon->SetCaption("删除图标");
    MacroOk->SetCaption("确   认");
    MacroCancel->SetCaption("取   消");
}

void TDefMacro::MacroOkClick(TObject*) {
    // CheckCodeText takes no argument: the text reaches it through MyPrjData.EditText, which is
    // therefore overwritten even when the check fails.
    MyPrjData.EditText = WithoutLineBreaks(MacroCode->Text());
    if (MyPrjData.CheckCodeText()) {
        MyPrjMacro.ExchangeName = MacroName->Text();
        // The code is handed on with its line breaks; only the checked copy went without them.
        MyPrjMacro.ExchangeCode = MacroCode->Text();
        Close();
        return;
    }
    // After a bad code the dialog stays open with the text kept, and the exchange fields still
    // hold their former values.
    Application->MessageBox("输入的控制码错误，请按输入规则输入控制码", Warning, MB_OK);
    MacroCode->SetFocus();
}

void TDefMacro::MacroCancelClick(TObject*) {
    Close();
}

void TDefMacro::MacroCodeKeyPress(TObject*, char& Key) {
    // Enter passes unchecked, because MacroOkClick takes line breaks out before the codes are
    // checked.
    if (Key == '\r')
        return;
    // Whether a key fits depends on what stands before the caret, such as an open quote, so only
    // that part is passed. With the caret after the fifth character, it is characters 1 to 5.
    const AnsiString before = MacroCode->Text().SubString(1, MacroCode->SelStart());
    // A key set to 0 is dropped and never reaches the memo.
    if (!CodeKeyAllowed(before, Key))
        Key = 0;
}

void TDefMacro::AddIconClick(TObject*) {
    // A cancelled file dialog ends here, so the key keeps the icon it has.
    if (AskIconFile())
        MyPrjMacro.LoadMacroIcon(this);
}

void TDefMacro::DelIconClick(TObject*) {
    DeleteMacroIcon();
}

void TDefMacro::FormPaint(TObject*) {
    DrawMacroIcon();
}

TMacroRen::TMacroRen(TComponent* AOwner) : TForm(AOwner) {
    SetName("MacroRen");
    SetBorderStyle(bsDialog);
    // The empty set takes the buttons off the title bar, which leaves the two buttons, Enter and
    // Esc to close the dialog.
    SetBorderIcons(TBorderIcons());
    SetClientWidth(300);
    SetClientHeight(120);
    StaticText1 = MakeControl<TStaticText>(this, this, "StaticText1", 16, 16, 80, 17);
    BtnOld = MakeControl<TStaticText>(this, this, "BtnOld", 100, 16, 184, 17);
    // A fixed width keeps the old name inside its column however long it is.
    BtnOld->SetAutoSize(false);
    StaticText2 = MakeControl<TStaticText>(this, this, "StaticText2", 16, 48, 80, 17);
    RenBtn = MakeControl<TEdit>(this, this, "RenBtn", 100, 44, 184, 21);
    RenBtn->OnKeyPress = [this](TObject* s, char& k) { RenBtnKeyPress(s, k); };
    BtnRenOk = MakeControl<TButton>(this, this, "BtnRenOk", 56, 84, 75, 25);
    BtnRenOk->OnClick = [this](TObject* s) { BtnRenOkClick(s); };
    BtnRenCancel = MakeControl<TButton>(this, this, "BtnRenCancel", 168, 84, 75, 25);
    BtnRenCancel->OnClick = [this](TObject* s) { BtnRenCancelClick(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

void TMacroRen::FormCreate(TObject*) {
    SetCaption("宏定义重命名");
    StaticText1->SetCaption("原宏定义名：");
    StaticText2->SetCaption("新宏定义名：");
    BtnRenOk->SetCaption("确 认");
    BtnRenCancel->SetCaption("取 消");
}

void TMacroRen::RenBtnKeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') {
        // The key is cleared before acting on it, so the edit does not handle Enter as well. Esc
        // (27) is treated likewise and closes without touching EditText.
        Key = 0;
        BtnRenOkClick(Sender);
    } else if (Key == 27) {
        Key = 0;
        Close();
    }
}

void TMacroRen::BtnRenOkClick(TObject*) {
    // An empty name closes the dialog like a cancel: EditText keeps the value it had before.
    if (!RenBtn->Text().IsEmpty())
        MyPrjData.EditText = RenBtn->Text();
    Close();
}

void TMacroRen::BtnRenCancelClick(TObject*) {
    Close();
}

// ---- icons of macro keys ----

bool AskIconFile() {
    if (MainForm == nullptr)
        return false;
    // Clearing the name keeps an earlier choice from being offered again.
    MainForm->OpenPicture->SetFileName("");
    MainForm->OpenPicture->SetFilter("图标文件 (*.ico)|*.ico");
    return MainForm->OpenPicture->Execute();
}

namespace {
// The image bytes of the first entry of an .ico file; false when the file
// cannot be read or the entry lies outside it.
bool ReadFirstIconImage(const AnsiString& name, std::vector<uint8_t>& image) {
    std::ifstream in(vcl::NativePath(name), std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // 22 bytes are the 6-byte file header and one 16-byte directory entry, the least needed to
    // read the fields below.
    if (in.bad() || file.size() < 22)
        return false;
    // Within the entry, the image's size is at byte 8 and its file offset at byte 12, so they are
    // read at 14 and 18 of the file.
    const uint32_t count = Get32(&file[6 + 8]);
    const uint32_t offset = Get32(&file[6 + 12]);
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. In a 1000-byte file with offset 22, a size of 978 fits and 979 is refused.
    if (count == 0 || offset > file.size() || count > file.size() - offset)
        return false;
    image.assign(file.begin() + offset, file.begin() + offset + count);
    return true;
}

TPaintBox* IconBoxOf(TForm* into) {
    // The null test on the form matters: without it a null argument would match a dialog not yet
    // created, and its box would be read through a null pointer.
    if (into != nullptr && into == DefMacro)
        return DefMacro->IconPaint;
    if (into != nullptr && into == IRMacroDef)
        return IRMacroDef->IconPaint;
    return nullptr;
}

void ClearIconBox(TPaintBox* box) {
    if (box == nullptr)
        return;
    TCanvas* c = box->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(box->Color());
    c->FillRect(TRect(0, 0, box->Width(), box->Height()));
}

void DeleteKeyIcon(TPaintBox* box) {
    if (MyPrjMacro.CurrentKey >= MacroKeyLimit)
        return;
    MacroDef& key = MyPrjMacro.Keys[MyPrjMacro.CurrentKey];
    // A key with neither icon nor data needs no work, so its box is not repainted.
    if (!key.Icon && key.IconData.empty())
        return;
    key.IconData.clear();
    key.Icon.reset();
    ClearIconBox(box);
    if (box != nullptr)
        box->Invalidate();
}
} // namespace

bool PrjMacro::LoadMacroIcon(TForm* into) {
    if (MainForm == nullptr || CurrentKey >= MacroKeyLimit)
        return false;
    AnsiString name = MainForm->OpenPicture->FileName();
    // Repeats until the chosen file exists. Refusing the question or cancelling the dialog returns
    // with the key unchanged.
    for (;;) {
        // With an error code passed in, exists reports a failed lookup as false instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::exists(vcl::NativePath(name), ec))
            break;
        if (Application->MessageBox("文件不存在，重新选择吗 ?", Warning, MB_YESNO) != IDYES)
            return false;
        if (!MainForm->OpenPicture->Execute())
            return false;
        name = MainForm->OpenPicture->FileName();
    }
    // The image is read into a local first, so an unreadable file leaves the key's present icon in
    // place.
    std::vector<uint8_t> image;
    if (!ReadFirstIconImage(name, image)) {
        Application->MessageBox(ReadError, Warning, MB_OK);
        return false;
    }
    MacroDef& key = Keys[CurrentKey];
    key.IconData = std::move(image);
    // The size stored is the system's standard icon size, not one taken from the file.
    key.IconWidth = static_cast<uint16_t>(GetSystemMetrics(SM_CXICON));
    key.IconHeight = static_cast<uint16_t>(GetSystemMetrics(SM_CYICON));
    key.Icon = MakeIcon(key.IconData);
    // An image that does not decode leaves the key without an icon.
    if (!key.Icon)
        key.IconData.clear();
    // For a form other than the two macro dialogs the box is null; the icon is still loaded, just
    // not drawn.
    TPaintBox* box = IconBoxOf(into);
    DrawKeyIcon(box);
    if (box != nullptr)
        box->Invalidate();
    return key.Icon != nullptr;
}

void DrawKeyIcon(TPaintBox* box) {
    if (box == nullptr || MyPrjMacro.CurrentKey >= MacroKeyLimit)
        return;
    // Clearing comes before the icon test, so a key without an icon shows an empty box rather than
    // the last key's picture.
    ClearIconBox(box);
    const MacroDef& key = MyPrjMacro.Keys[MyPrjMacro.CurrentKey];
    if (!key.Icon)
        return;
    int w = 0, h = 0;
    vcl::IconSize(key.Icon.get(), w, h);
    // Half the spare room goes on each side: a 32-pixel icon in a 128-pixel box starts at 48. An
    // icon as large as the box or larger starts at 0.
    const int left = box->Width() > w ? (box->Width() - w) / 2 : 0;
    const int top = box->Height() > h ? (box->Height() - h) / 2 : 0;
    DrawIcon(box->Canvas()->Handle(), left, top, key.Icon.get());
}

void DrawMacroIcon() {
    if (DefMacro != nullptr)
        DrawKeyIcon(DefMacro->IconPaint);
}

void DrawIrMacroIcon() {
    if (IRMacroDef != nullptr)
        DrawKeyIcon(IRMacroDef->IconPaint);
}

void DeleteMacroIcon() {
    // The key loses its icon even when the dialog does not exist; a null box only skips the
    // repaint.
    DeleteKeyIcon(DefMacro != nullptr ? DefMacro->IconPaint : nullptr);
}

void DeleteIrMacroIcon() {
    DeleteKeyIcon(IRMacroDef != nullptr ? IRMacroDef->IconPaint : nullptr);
}
