/*
 * Turns typed Pronto hex words into one IR code block. On OK, ParseProntoCode has CheckProntoWords
 * normalise the memo text and read it word by word into Words; BuildProntoCode then writes these
 * with the repeat count as hex text into ProntoCode. The parsing functions work without the form.
 * Modified links the field handlers, the OK button and the close query, which asks before changes
 * are dropped.
 */
#include "Prontoccf.h"

#include "Option.h"

#include <cctype>
#include <string>

TProntoCCFForm* ProntoCCFForm = nullptr;

namespace {
const char* const ProntoccfWarningCaption = "系统警告";

bool ProntoccfIsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a hex digit, checked by the caller: 'b' gives 'B' - 'A' + 10 = 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}
} // namespace

bool ProntoMemoKeyAllowed(char key) {
    switch (key) {
    case 3:
    case 22:
    case 8:
    case 13:
    // These three are accepted as keys, but NormaliseProntoText treats them as separators.
    case '%':
    case '\'':
    case '.':
    case ' ':
        return true;
    default:
        return ProntoccfIsHexDigit(key);
    }
}

// Judges the text as it would be after the key. With "1" and the caret behind it, 5 gives 15 and
// passes, while 6 gives 16 and is refused.
bool ProntoRepeatKeyAllowed(const AnsiString& text, int selStart, int selLength, char key) {
    if (key == 8 || key == 13)
        return true;
    if (key < '0' || key > '9')
        return false;
    std::string s = text.str();
    // Start and length are held within the text, since replace throws when the start lies beyond
    // the end.
    size_t at = std::min<size_t>(selStart < 0 ? 0 : selStart, s.size());
    size_t len = std::min<size_t>(selLength < 0 ? 0 : selLength, s.size() - at);
    s.replace(at, len, 1, key);
    int value;
    return TryStrToInt(AnsiString(s), value) && value >= 0 && value <= 15;
}

AnsiString NormaliseProntoText(const AnsiString& text) {
    std::string out;
    std::string group;
    // Cuts a run of digits into fours from the left and pads the last part with leading zeros:
    // 12345 becomes 1234 0005, and 6d becomes 006D. An empty run adds nothing, so several
    // separators in a row count as one.
    auto flush = [&] {
        for (size_t i = 0; i < group.size(); i += 4) {
            std::string part = group.substr(i, 4);
            if (!out.empty())
                out += ' ';
            out += std::string(4 - part.size(), '0') + part;
        }
        group.clear();
    };
    for (char c : text.str()) {
        if (ProntoccfIsHexDigit(c))
            group += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else
            flush();
    }
    // The last run has no separator behind it to end it.
    flush();
    return AnsiString(std::move(out));
}

// Leaves pos behind the word, so repeated calls walk through the text. 006D gives 6 * 16 + 13 =
// 109. When no word is left, word keeps its old value.
bool ReadProntoWord(const AnsiString& text, int& pos, uint16_t& word) {
    const std::string& s = text.str();
    size_t i = pos < 0 ? 0 : static_cast<size_t>(pos);
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i >= s.size()) {
        pos = static_cast<int>(i);
        return false;
    }
    unsigned value = 0;
    for (int n = 0; n < 4 && i < s.size() && s[i] != ' '; ++n, ++i)
        if (ProntoccfIsHexDigit(s[i]))
            value = value * 16 + HexValue(s[i]);
    word = static_cast<uint16_t>(value);
    pos = static_cast<int>(i);
    return true;
}

bool CheckProntoWords(const AnsiString& text, ProntoWords& words, AnsiString& message) {
    message = "";
    words = ProntoWords();
    // The message stays empty here, so ParseProntoCode fails without a message box. A text of
    // separators only gets past this and fails at the first header word.
    if (text.IsEmpty())
        return false;
    AnsiString normal = NormaliseProntoText(text);
    int pos = 0;
    for (uint16_t& w : words.Header)
        if (!ReadProntoWord(normal, pos, w)) {
            message = "参数错误!";
            return false;
        }
    if (words.Header[0] > 2) {
        message = "参数错误!";
        return false;
    }
    if (words.Header[1] < 50 || words.Header[1] > 300) {
        message = "第二字数值范围 50 - 300 !";
        return false;
    }
    // The third and fourth words count burst pairs. The sum is an int, so two 16-bit values cannot
    // overflow it, and the limit of 250 keeps the 2n bursts within the 1024 places of Burst.
    int n = words.Header[2] + words.Header[3];
    if (n < 1) {
        message = "红外码数据太少!";
        return false;
    }
    if (n > 250) {
        message = "红外码数据太多!";
        return false;
    }
    // Starting at 0 means that a text with no burst word at all fails as too small instead of
    // repeating anything.
    uint16_t previous = 0;
    for (int i = 0; i < 2 * n; ++i) {
        uint16_t b;
        if (!ReadProntoWord(normal, pos, b))
            b = previous; // a missing word repeats the last one
        // 64 bits: a long burst times a high divisor passes 2^32.
        if (static_cast<uint64_t>(b) * words.Header[1] * 241 > 100000000ULL) {
            message = "红外码数据太大!";
            return false;
        }
        if (b < 2) {
            message = "红外码数据太小!";
            return false;
        }
        words.Burst[i] = b;
        previous = b;
    }
    // Set only when every burst has passed; after a failure it is still 0, though Header and Burst
    // may be partly filled.
    words.BurstCount = 2 * n;
    return true;
}

AnsiString BuildProntoCode(const ProntoWords& words, int repeatCount) {
    int n = words.BurstCount / 2;
    // Counts the bytes behind the length field: 4 for each pair, 8 for the header and 2 for the
    // repeat count and the FF.
    int length = n * 4 + 10;
    // The low byte comes first, here and in each word. Two pairs with 4 repeats give length 18 and
    // start with 120004FF; the word 006D is written as 6D00.
    AnsiString code = IntToHex(length & 0xFF, 2) + IntToHex((length >> 8) & 0xFF, 2) +
                      IntToHex(repeatCount & 0xFF, 2) + "FF";
    auto word = [&code](uint16_t w) { code += IntToHex(w & 0xFF, 2) + IntToHex(w >> 8, 2); };
    for (uint16_t w : words.Header)
        word(w);
    for (int i = 0; i < words.BurstCount; ++i)
        word(words.Burst[i]);
    return code;
}

// --- the form ---------------------------------------------------------------

TProntoCCFForm::TProntoCCFForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("ProntoCCFForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(300);
    // Returns the control in its own type, so that creating, placing and assigning it fit in one
    // line.
    auto place = [this](auto* c, const char* name, int l, int t, int w, int h) {
        c->SetName(name);
        c->SetParent(this);
        c->SetBounds(l, t, w, h);
        return c;
    };
    Label1 = place(new TLabel(this), "Label1", 8, 8, 200, 13);
    Memo1 = place(new TMemo(this), "Memo1", 8, 26, 404, 180);
    Memo1->SetScrollBars(ssVertical);
    Label2 = place(new TLabel(this), "Label2", 8, 220, 40, 13);
    Label2->SetCaption("名称：");
    Edit1 = place(new TEdit(this), "Edit1", 50, 216, 160, 21);
    Label3 = place(new TLabel(this), "Label3", 226, 220, 60, 13);
    Edit2 = place(new TEdit(this), "Edit2", 290, 216, 40, 21);
    UpDown1 = place(new TUpDown(this), "UpDown1", 330, 216, 16, 21);
    UpDown1->SetMin(1);
    UpDown1->SetMax(15);
    UpDown1->SetWrap(false);
    UpDown1->SetPosition(4);
    // Ties the edit to the up-down, so that Position, starting at 4, and the text in Edit2 follow
    // each other.
    UpDown1->SetAssociate(Edit2);
    BitBtn1 = place(new TBitBtn(this), "BitBtn1", 120, 260, 80, 27);
    BitBtn1->SetDefault(true);
    BitBtn2 = place(new TBitBtn(this), "BitBtn2", 220, 260, 80, 27);
    BitBtn2->SetCancel(true);
    // Cancel needs no click handler; FormCloseQuery asks about changes when the form is about to
    // close. OK has no fixed result, because BitBtn1Click may keep the form open.
    BitBtn2->SetModalResult(mrCancel);

    Memo1->OnKeyPress = [this](TObject* s, char& k) { Memo1KeyPress(s, k); };
    Edit2->OnKeyPress = [this](TObject* s, char& k) { Edit2KeyPress(s, k); };
    Edit2->OnExit = [this](TObject* s) { Edit2Exit(s); };
    Memo1->OnChange = [this](TObject* s) { FieldChange(s); };
    Edit1->OnChange = [this](TObject* s) { FieldChange(s); };
    Edit2->OnChange = [this](TObject* s) { FieldChange(s); };
    UpDown1->OnClick = [this](TObject* s, TUDBtnType b) { UpDown1Click(s, b); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TProntoCCFForm::~TProntoCCFForm() {
    DoDestroy();
    if (ProntoCCFForm == this)
        ProntoCCFForm = nullptr;
}

void TProntoCCFForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("输入 OBRU 格式数据");
    Label1->SetCaption("输入 OBRU 格式数据");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    Label3->SetCaption("重复次数");
}

void TProntoCCFForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    if (Edit1->CanFocus())
        Edit1->SetFocus();
    // Stands last, so that values put into the fields before the form appears do not count as
    // changes.
    Modified = false;
}

void TProntoCCFForm::FieldChange(TObject*) {
    Modified = true;
}

void TProntoCCFForm::UpDown1Click(TObject*, TUDBtnType) {
    Modified = true;
}

void TProntoCCFForm::Memo1KeyPress(TObject*, char& Key) {
    if (!ProntoMemoKeyAllowed(Key))
        Key = 0;
}

void TProntoCCFForm::Edit2KeyPress(TObject*, char& Key) {
    if (!ProntoRepeatKeyAllowed(Edit2->Text(), Edit2->SelStart(), Edit2->SelLength(), Key))
        Key = 0;
}

void TProntoCCFForm::Edit2Exit(TObject*) {
    // An emptied repeat count falls back to 4, the same value the constructor sets.
    if (Edit2->Text().IsEmpty())
        UpDown1->SetPosition(4);
}

bool TProntoCCFForm::ParseProntoCode() {
    AnsiString message;
    NormalText = NormaliseProntoText(Memo1->Text());
    ReadPosition = 0;
    // Gets the memo text as typed, because it tells an empty input from a wrong one by it.
    if (CheckProntoWords(Memo1->Text(), Words, message))
        return true;
    if (!message.IsEmpty())
        Application->MessageBox(message, ProntoccfWarningCaption, MB_OK);
    return false;
}

void TProntoCCFForm::BitBtn1Click(TObject*) {
    // OK on untouched fields ends as Cancel and leaves ProntoCode as it was.
    if (!Modified) {
        SetModalResult(mrCancel);
        return;
    }
    // The reason has been shown by then if there was one, and the form stays open for correction.
    if (!ParseProntoCode())
        return;
    if (Edit1->Text().IsEmpty()) {
        Application->MessageBox("必须输入名称!", ProntoccfWarningCaption, MB_OK);
        return;
    }
    // Enter can press the default button while Edit2 still has the focus, so Edit2Exit may not
    // have run yet.
    if (Edit2->Text().IsEmpty())
        UpDown1->SetPosition(4);
    // The close query also runs after OK and would otherwise ask whether to drop the changes.
    Modified = false; // after the repeat count is filled in, which marks a change
    // A typed 0 lies below the up-down's range: the code takes 1.
    ProntoCode = BuildProntoCode(Words, UpDown1->Position());
    SetModalResult(mrOk);
}

void TProntoCCFForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Modified)
        return;
    // Every answer but Yes keeps the form open with its contents.
    if (Application->MessageBox("已经修改了设置！，放弃吗？", ProntoccfWarningCaption, MB_YESNO) != IDYES) {
        CanClose = false;
        return;
    }
    // Cleared so that another close query does not ask a second time.
    Modified = false;
    SetModalResult(mrCancel);
}
