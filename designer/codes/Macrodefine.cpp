/*
 * Runs the dialog in which one control code's name and text are typed, and holds the two checks on
 * that text. FilterControlCodeKey judges a single key while typing and MacroCodeKeyPress drops
 * what it refuses; CheckControlCodeText judges the whole text when OK is pressed, so pasted text
 * is caught there as well. The change handlers and accepted keys set Modified, FormShow clears it,
 * and both buttons decide by it how the dialog ends. The result stays in the MacroName and
 * MacroCode fields, and the modal result tells whether to take it.
 */
#include "Macrodefine.h"

#include "Option.h"

#include <cstring>

TDefMacro* DefMacro = nullptr;

namespace {
const char* const kMacrodefineWarningCaption = "系统警告";
// Bytes are separated by blanks or commas.
const char* const kHexCharacters = "0123456789abcdefABCDEF ,";
} // namespace

// Looser than CheckControlCodeText: % ' and . pass at every position here, yet % and . outside a
// string still fail the check on OK.
bool FilterControlCodeKey(const AnsiString& textBeforeCaret, char key) {
    if (key == 8 || key == '%' || key == '\'' || key == '.')
        return true;
    // GBK trail bytes are never a quote, so the bytes can be counted as they are.
    int quotes = 0;
    for (char c : textBeforeCaret.str())
        if (c == '"')
            ++quotes;
    // An odd count means the caret stands in an open string, where every character is text. Behind
    // "AB an x passes; behind "AB" the count is 2 and only a quote, a separator or a hex digit
    // does.
    if (quotes % 2 == 1)
        return true;
    return key == '"' || key == ' ' || key == ',' || (key >= '0' && key <= '9') ||
           (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
}

// Walks the text once, jumping over closed strings and testing what lies between them. An empty
// text passes.
bool CheckControlCodeText(const AnsiString& text) {
    std::string s;
    // Line breaks go first, so a string may run over several memo lines.
    for (char c : text.str())
        if (c != '\r' && c != '\n')
            s += c;
    size_t i = 0;
    while (i < s.size()) {
        // A quote without a partner is not jumped over; it reaches the hex test below and fails
        // the text.
        if (s[i] == '\'') {
            size_t close = s.find('\'', i + 1);
            if (close != std::string::npos)
                i = close + 1;
        }
        // Tested after the single quote and not as its alternative, so a double-quoted string may
        // follow a single-quoted one directly.
        if (i < s.size() && s[i] == '"') {
            size_t close = s.find('"', i + 1);
            if (close != std::string::npos)
                i = close + 1;
        }
        // Also tests the character right behind a closing quote: in "AB" 0D the jump goes from 0
        // to 4, and the blank there is checked in the same pass. The zero byte needs its own test
        // because strchr would find it as the end of the list.
        if (i < s.size() && (s[i] == 0 || std::strchr(kHexCharacters, s[i]) == nullptr))
            return false;
        ++i;
    }
    return true;
}

TDefMacro::TDefMacro(TComponent* AOwner) : TForm(AOwner) {
    SetName("DefMacro");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(424);
    SetClientHeight(330);

    StaticText1 = new TStaticText(this);
    StaticText1->SetName("StaticText1");
    StaticText1->SetParent(this);
    StaticText1->SetBounds(12, 15, 60, 16);
    MacroName = new TEdit(this);
    MacroName->SetName("MacroName");
    MacroName->SetParent(this);
    MacroName->SetBounds(80, 12, 332, 21);
    MacroName->SetMaxLength(MaxControlCodeText);
    MacroName->OnChange = [this](TObject* s) { MacroNameChange(s); };

    MCodeGroup = new TGroupBox(this);
    MCodeGroup->SetName("MCodeGroup");
    MCodeGroup->SetParent(this);
    MCodeGroup->SetBounds(8, 40, 408, 160);
    MacroCode = new TMemo(this);
    MacroCode->SetName("MacroCode");
    MacroCode->SetParent(MCodeGroup);
    MacroCode->SetAlign(alClient);
    MacroCode->SetWordWrap(false);
    MacroCode->SetScrollBars(ssBoth);
    MacroCode->SetMaxLength(MaxControlCodeText);
    MacroCode->OnChange = [this](TObject* s) { MacroCodeChange(s); };
    MacroCode->OnKeyPress = [this](TObject* s, char& k) { MacroCodeKeyPress(s, k); };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 206, 408, 76);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetCaption("");
    // Holds the addresses of the three members, so that the loop can fill them: i = 2 makes
    // StaticText4 at top 52.
    TStaticText** rules[] = {&StaticText2, &StaticText3, &StaticText4};
    for (int i = 0; i < 3; ++i) {
        auto* t = new TStaticText(this);
        t->SetName(AnsiString("StaticText") + IntToStr(i + 2));
        t->SetParent(Panel1);
        t->SetBounds(10, 8 + 22 * i, 380, 16);
        *rules[i] = t;
    }

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(236, 292, 82, 27);
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(330, 292, 82, 27);
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

TDefMacro::~TDefMacro() {
    DoDestroy();
    // Only the form the global points to clears it; destroying another instance leaves it alone.
    if (DefMacro == this)
        DefMacro = nullptr;
}

void TDefMacro::FormCreate(TObject*) {
    SetCaption("定义控制代码");
    StaticText1->SetCaption("代码名称");
    MCodeGroup->SetCaption("代码编码");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    StaticText2->SetCaption("1、引号内为字符串--\"123Tessarigon\"");
    StaticText3->SetCaption("2、16进制数据以空格或逗号分割");
    StaticText4->SetCaption("3、合法的16进制数据包括( 0-9、A-F、a-f )");
}

void TDefMacro::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    SetActiveControl(MacroName);
    MacroName->SetSelStart(0);
    MacroName->SetSelLength(0);
    // Comes last, so that filling the fields before or during showing does not count as a change
    // by the user.
    Modified = false;
}

void TDefMacro::MacroNameChange(TObject*) {
    Modified = true;
}

void TDefMacro::MacroCodeChange(TObject*) {
    Modified = true;
}

void TDefMacro::MacroCodeKeyPress(TObject*, char& Key) {
    AnsiString before = MacroCode->Text().SubString(1, MacroCode->SelStart());
    // A zero Key tells the memo to ignore the keystroke.
    if (FilterControlCodeKey(before, Key))
        Modified = true;
    else
        Key = 0;
}

void TDefMacro::BitBtn1Click(TObject*) {
    // OK without a change ends like Cancel, and the text is then not checked.
    if (!Modified) {
        SetModalResult(mrCancel);
        return;
    }
    if (CheckControlCodeText(MacroCode->Text())) {
        SetModalResult(mrOk);
        return;
    }
    // No modal result is set on this path, so the dialog stays open with the text as typed.
    Application->MessageBox("输入的控制码错误，请按输入规则输入控制码", kMacrodefineWarningCaption,
                            MB_OK);
    if (MacroCode->CanFocus())
        MacroCode->SetFocus();
}

void TDefMacro::BitBtn2Click(TObject*) {
    // The question comes only after a change; answering No keeps the dialog open.
    if (Modified && Application->MessageBox("已经修改了设置！，放弃吗？",
                                            kMacrodefineWarningCaption, MB_YESNO) == IDNO)
        return;
    SetModalResult(mrCancel);
}
