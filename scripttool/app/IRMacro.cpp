/*
 * Runs the dialogs that define an infrared macro key. SlotText in the macro dialog is the working
 * copy: empty, one 1842-character slot for code A, or two slots with B second. Loading, learning
 * and the setting dialog each turn bytes into a full slot and store it through PutIrCode, after
 * which ShowIrCodeStatus refreshes the status line and the setting buttons. IROKClick hands name
 * and text to MyPrjMacro, and the kind chooser leaves its answer there too. Each constructor
 * creates its controls and handlers before DoCreate, because FormCreate sets captions on them.
 */
#include "IRMacro.h"

#include "CodeText.h"
#include "DefMacro.h"
#include "Gbk.h"
#include "IrHexText.h"
#include "IrLibraryFile.h"
#include "IrSerialLearn.h"
#include "PrjFile.h"
#include "PrjMacro.h"
#include "Unit1.h"

#include <cstring>
#include <fstream>

// All three start null, so ShowIrCodeStatus and EditIrCodeSetting test their pointer and return
// quietly while that form does not exist.
TChoiceIRCtrl* ChoiceIRCtrl = nullptr;
TIRMacroDef* IRMacroDef = nullptr;
TIRCodeEdit* IRCodeEdit = nullptr;

namespace {
const char* const IRMacroWarning = "系统警告";
const char* const NoCode = "无有效红外码";
const char* const IRMacroReadError = "文件读操作错误，请检查文件的正确性";
// Two slots are 3684 characters; DeleteIrCode compares with this to see whether a whole code B is
// present.
constexpr int TwoCodes = 2 * IrSlotChars;

// A code's bytes as groups, filled with "FF " up to 614 groups.
AnsiString SlotGroups(const uint8_t* bytes, int count) {
    AnsiString text = BytesToHexText(bytes, count);
    // A 230-byte code gets 384 filler groups, which makes 614 * 3 = 1842 characters, the one
    // length PutIrCode accepts.
    for (int i = count; i < IrCodeMaxBytes; ++i)
        text += "FF ";
    return text;
}
} // namespace

AnsiString EmptyIrSlot() {
    // With no bytes given, the loop supplies all 614 groups. The result holds the place of a
    // missing code A so that B keeps its offset.
    return SlotGroups(nullptr, 0);
}

void ShowIrCodeStatus(const AnsiString& text) {
    if (IRMacroDef == nullptr)
        return;
    IRMacroDef->IRFileName->SetText(IrCodeStatusText(text));
    // A setting button works only while IrCodeField gives a nonzero word for its code. An invalid
    // code, FFFF at bytes 18-19 or a zero at bytes 30-31 disables it.
    IRMacroDef->IREdit->SetEnabled(IrCodeField(text, 0) != 0);
    IRMacroDef->BIREdit->SetEnabled(IrCodeField(text, 1) != 0);
}

TChoiceIRCtrl::TChoiceIRCtrl(TComponent* AOwner) : TForm(AOwner) {
    SetName("ChoiceIRCtrl");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons());
    SetClientWidth(260);
    SetClientHeight(100);
    Button1 = MakeControl<TButton>(this, this, "Button1", 30, 56, 80, 27);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = MakeControl<TButton>(this, this, "Button2", 150, 56, 80, 27);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    StaticText1 = MakeControl<TStaticText>(this, this, "StaticText1", 30, 20, 200, 17);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

void TChoiceIRCtrl::FormCreate(TObject*) {
    SetCaption("宏定义类型");
    Button1->SetCaption("控制码");
    Button2->SetCaption("红外码");
    StaticText1->SetCaption("请选择宏定义类型");
}

void TChoiceIRCtrl::Button1Click(TObject*) {
    // 0 stands for a control code and 1, set by the other button, for an IR code, matching the
    // captions from FormCreate.
    MyPrjMacro.ChosenIR = 0;
    Close();
}

void TChoiceIRCtrl::Button2Click(TObject*) {
    MyPrjMacro.ChosenIR = 1;
    Close();
}

TIRMacroDef::TIRMacroDef(TComponent* AOwner) : TForm(AOwner) {
    SetName("IRMacroDef");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons());
    SetClientWidth(470);
    SetClientHeight(330);
    StaticText1 = MakeControl<TStaticText>(this, this, "StaticText1", 12, 14, 80, 17);
    IRName = MakeControl<TEdit>(this, this, "IRName", 96, 10, 218, 21);
    GroupBox1 = MakeControl<TGroupBox>(this, this, "GroupBox1", 326, 10, 132, 120);
    IconPaint = MakeControl<TPaintBox>(this, GroupBox1, "IconPaint", 0, 0, 0, 0);
    // alClient makes the paint box fill the group box, so its zero bounds do not matter.
    IconPaint->SetAlign(alClient);
    IconPaint->OnPaint = [](TObject*) { DrawIrMacroIcon(); };
    AddIcon = MakeControl<TButton>(this, this, "AddIcon", 326, 140, 132, 25);
    AddIcon->OnClick = [this](TObject* s) { AddIconClick(s); };
    DelIcon = MakeControl<TButton>(this, this, "DelIcon", 326, 172, 132, 25);
    DelIcon->OnClick = [this](TObject* s) { DelIconClick(s); };
    A_Code = MakeControl<TGroupBox>(this, this, "A_Code", 12, 40, 148, 150);
    B_Code = MakeControl<TGroupBox>(this, this, "B_Code", 166, 40, 148, 150);
    // A child's position counts from its group's corner, so the same offsets serve both the A and
    // the B group.
    auto codeButton = [this](TGroupBox* group, const char* name, int top) {
        return MakeControl<TButton>(this, group, name, 14, top, 120, 25);
    };
    IRFile = codeButton(A_Code, "IRFile", 20);
    IRLearn = codeButton(A_Code, "IRLearn", 52);
    IRDelete = codeButton(A_Code, "IRDelete", 84);
    IREdit = codeButton(A_Code, "IREdit", 116);
    BIRFile = codeButton(B_Code, "BIRFile", 20);
    BIRLearn = codeButton(B_Code, "BIRLearn", 52);
    BIRDelete = codeButton(B_Code, "BIRDelete", 84);
    BIREdit = codeButton(B_Code, "BIREdit", 116);
    StaticText2 = MakeControl<TStaticText>(this, this, "StaticText2", 12, 200, 80, 17);
    IRFileName = MakeControl<TMemo>(this, this, "IRFileName", 12, 220, 446, 56);
    IRFileName->SetReadOnly(true);
    IROK = MakeControl<TButton>(this, this, "IROK", 120, 292, 90, 27);
    IROK->OnClick = [this](TObject* s) { IROKClick(s); };
    IRCancel = MakeControl<TButton>(this, this, "IRCancel", 260, 292, 90, 27);
    IRCancel->OnClick = [this](TObject* s) { IRCancelClick(s); };
    // The index is captured by value, so each handler keeps its own 0 for A or 1 for B after the
    // loop ends. The code buttons must all exist by now.
    for (int which = 0; which < 2; ++which) {
        (which ? BIRFile : IRFile)->OnClick = [this, which](TObject*) { LoadIrCodeFile(which); };
        (which ? BIRLearn : IRLearn)->OnClick = [this, which](TObject*) { LearnIrCode(which); };
        (which ? BIRDelete : IRDelete)->OnClick = [this, which](TObject*) { DeleteIrCode(which); };
        (which ? BIREdit : IREdit)->OnClick = [this, which](TObject*) { EditIrCodeSetting(which); };
    }
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

void TIRMacroDef::FormCreate(TObject*) {
    SetCaption("红外码宏定义");
    StaticText1->SetCaption("红外码名称:");
    GroupBox1->SetCaption("图标");
    AddIcon->SetCaption("添加图标");
    DelIcon->SetCaption("删除图标");
    IRFile->SetCaption("红外码文件");
    IROK->SetCaption("确   认");
    IRCancel->SetCaption("取   消");
    IRLearn->SetCaption("红外码学习");
    StaticText2->SetCaption("红外码");
    BIRFile->SetCaption("红外码文件");
    BIRLearn->SetCaption("红外码学习");
    A_Code->SetCaption("A_Code");
    B_Code->SetCaption("B_Code");
    IRDelete->SetCaption("删除红外码");
    BIRDelete->SetCaption("删除红外码");
    IREdit->SetCaption("红外码设置");
    BIREdit->SetCaption("红外码设置");
    // SlotText starts empty, so there is no setting to edit until ShowIrCodeStatus finds one.
    IREdit->SetEnabled(false);
    BIREdit->SetEnabled(false);
}

// Replaces one code in SlotText and leaves the other at its offset. B starts at character 1843, so
// storing B into an empty SlotText puts a filler slot in front and gives 3684 characters. A text
// of the wrong length shows a box and changes nothing.
bool TIRMacroDef::PutIrCode(int which, const AnsiString& text) {
    if (text.Length() != IrSlotChars) {
        Application->MessageBox(NoCode, IRMacroWarning, MB_OK);
        return false;
    }
    if (which == 1) {
        // Code A stays; a text too short to hold it has none.
        const AnsiString a =
            SlotText.Length() < IrSlotChars ? EmptyIrSlot() : SlotText.SubString(1, IrSlotChars);
        SlotText = a + text;
    } else if (SlotText.Length() > IrSlotChars) {
        // SubString counts from 1, so this carries over everything behind the first slot, which is
        // code B.
        SlotText = text + SlotText.SubString(IrSlotChars + 1, SlotText.Length() - IrSlotChars);
    } else {
        SlotText = text;
    }
    return true;
}

// Removing A while B exists writes filler over it, since cutting it out would move B into A's
// place. Without a B the whole text is emptied.
void TIRMacroDef::DeleteIrCode(int which) {
    if (which == 0) {
        if (SlotText.Length() <= IrSlotChars)
            SlotText = "";
        else
            SlotText = EmptyIrSlot() +
                       SlotText.SubString(IrSlotChars + 1, SlotText.Length() - IrSlotChars);
    } else if (SlotText.Length() >= TwoCodes) {
        // B is last, so it can simply be cut off; a text shorter than two slots has no whole B and
        // stays as it is.
        SlotText = SlotText.SubString(1, IrSlotChars);
    }
    ShowIrCodeStatus(SlotText);
}

// Takes the file in two passes: read_ir_library_file checks it and yields name and length, then
// the code bytes are read here from behind the header. A file that fails the check leaves SlotText
// as it was, while an empty code or a failed second read clears both codes.
void TIRMacroDef::LoadIrCodeFile(int which) {
    if (MainForm == nullptr)
        return;
    TOpenDialog* dialog = MainForm->OpenFile;
    dialog->SetFileName("");
    dialog->SetFilter("红外码库文件 (*.IR)|*.IR");
    if (!dialog->Execute())
        return;
    const AnsiString path = dialog->FileName();
    if (read_ir_library_file(path, FileCodeName, FileCodeLength)) {
        if (FileCodeLength == 0) {
            IRName->SetText("");
            IRFileName->SetText(NoCode);
            SlotText = "";
            return;
        }
        IRName->SetText(FileCodeName);
        IRFileName->SetText(path);
        uint8_t code[IrCodeMaxBytes];
        std::ifstream in(vcl::NativePath(path), std::ios::binary);
        // The library reader limits the length by IrFileMaxCodeLength, not by the size of this
        // buffer, so the length is tested again before the read could run past the array.
        const bool fits = FileCodeLength <= IrCodeMaxBytes;
        if (in && fits)
            in.seekg(IrFileHeaderSize);
        if (!in || !fits ||
            !in.read(reinterpret_cast<char*>(code), static_cast<std::streamsize>(FileCodeLength))) {
            Application->MessageBox(IRMacroReadError, IRMacroWarning, MB_OK);
            IRName->SetText("");
            IRFileName->SetText(NoCode);
            SlotText = "";
            return;
        }
        // Only the first FileCodeLength bytes of the buffer were filled, so only these are
        // converted and SlotGroups pads the rest.
        PutIrCode(which, SlotGroups(code, static_cast<int>(FileCodeLength)));
    }
    ShowIrCodeStatus(SlotText);
}

// The learning form runs modally and its results are taken after it closes. The name comes back
// into the edit field even when no valid code was learned, but SlotText changes only if CodeValid
// is set.
void TIRMacroDef::LearnIrCode(int which) {
    if (IRLearnForm == nullptr)
        return;
    IRLearnForm->PrepareLearning(IRName->Text());
    IRLearnForm->ShowModal();
    if (IRLearnForm->CodeValid)
        PutIrCode(which, SlotGroups(IRLearnForm->CodeBuffer, IrCodeMaxBytes));
    FileCodeName = IRLearnForm->CodeName;
    IRName->SetText(FileCodeName);
    ShowIrCodeStatus(SlotText);
}

// Edits the word at bytes 30-31 of one code through a working copy in IRCodeEdit. The dialog
// changes that copy, and it returns to SlotText only when SettingAccepted is set.
void TIRMacroDef::EditIrCodeSetting(int which) {
    if (IRCodeEdit == nullptr)
        return;
    // Clears what an earlier edit left; all 614 bytes are turned back into text later, so bytes
    // the code does not supply must be filler.
    std::memset(IRCodeEdit->SettingCode, 0xFF, sizeof IRCodeEdit->SettingCode);
    const AnsiString code = which == 0 ? SlotText.SubString(1, IrSlotChars)
                                       : SlotText.SubString(IrSlotChars + 1, IrSlotChars);
    if (IrTextToBytes(IRCodeEdit->SettingCode, code) == 0)
        return;
    // The word is big-endian: bytes 00 03 give 3 and list index 2. Values are forced into 1 to 4,
    // so FF FF, read as 65535, shows as 4, and 0 shows as 1.
    int value = (IRCodeEdit->SettingCode[30] << 8) | IRCodeEdit->SettingCode[31];
    if (value > 4)
        value = 4;
    if (value == 0)
        value = 1;
    IRCodeEdit->ComboBox1->SetItemIndex(value - 1);
    IRCodeEdit->ComboBox1->SetText(IntToStr(value));
    IRCodeEdit->ShowModal();
    if (IRCodeEdit->SettingAccepted)
        PutIrCode(which, SlotGroups(IRCodeEdit->SettingCode, IrCodeMaxBytes));
    ShowIrCodeStatus(SlotText);
}

// The slot text goes over as it stands, so it may be empty when no code was chosen.
void TIRMacroDef::IROKClick(TObject*) {
    MyPrjMacro.ExchangeName = IRName->Text();
    MyPrjMacro.ExchangeCode = SlotText;
    Close();
}

// Leaves ExchangeName and ExchangeCode as they were; changes already made to SlotText are not
// undone.
void TIRMacroDef::IRCancelClick(TObject*) {
    Close();
}

// The icon is loaded as soon as a file is chosen, without waiting for IROKClick.
void TIRMacroDef::AddIconClick(TObject*) {
    if (AskIconFile())
        MyPrjMacro.LoadMacroIcon(this);
}

void TIRMacroDef::DelIconClick(TObject*) {
    DeleteIrMacroIcon();
}

TIRCodeEdit::TIRCodeEdit(TComponent* AOwner) : TForm(AOwner) {
    SetName("IRCodeEdit");
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons());
    SetClientWidth(220);
    SetClientHeight(100);
    ComboBox1 = MakeControl<TComboBox>(this, this, "ComboBox1", 60, 16, 100, 21);
    IROK = MakeControl<TButton>(this, this, "IROK", 16, 60, 80, 27);
    IROK->OnClick = [this](TObject* s) { IROKClick(s); };
    IRCancel = MakeControl<TButton>(this, this, "IRCancel", 124, 60, 80, 27);
    IRCancel->OnClick = [this](TObject* s) { IRCancelClick(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    DoCreate();
}

void TIRCodeEdit::FormCreate(TObject*) {
    SetCaption("红外码设置");
    IROK->SetCaption("确   认");
    IRCancel->SetCaption("取   消");
    ComboBox1->Items()->Clear();
    // The items stand in value order, so the index is the value minus one, as EditIrCodeSetting
    // expects.
    for (const char* item : {"1", "2", "3", "4"})
        ComboBox1->Items()->Add(item);
    ComboBox1->SetItemIndex(0);
    ComboBox1->SetText("1");
}

void TIRCodeEdit::IROKClick(TObject*) {
    // A text that is no number fails here and reaches the exception box.
    const int value = StrToInt(ComboBox1->Text());
    if (value >= 1 && value <= 4) {
        // Only 1 to 4 get here, so the high byte becomes 0 and a choice of 3 is stored as 00 03.
        SettingCode[30] = static_cast<uint8_t>(value >> 8);
        SettingCode[31] = static_cast<uint8_t>(value);
        SettingAccepted = 1;
    } else {
        // A number outside 1 to 4 closes the dialog with the same effect as cancelling;
        // SettingCode keeps its bytes.
        SettingAccepted = 0;
    }
    Close();
}

void TIRCodeEdit::IRCancelClick(TObject*) {
    // EditIrCodeSetting reads this after the dialog closes, so clearing it makes the working copy
    // be dropped.
    SettingAccepted = 0;
    Close();
}
