/*
 * Edits one delay, held as a whole number of tenths of a second, as text in a memo. FormShow
 * writes DelayTenths into the memo; a typed character passes Memo1KeyPress, which filters it and
 * saves text and caret, and then Memo1Change, which either parses the new text into CurrentTenths
 * or puts the saved state back. BitBtn1Click copies CurrentTenths to DelayTenths and sets the
 * modal result. The caller has to set DelayTenths before the form is shown and DelayNewEntry
 * before it is closed.
 */
#include "Delayinput.h"

#include "Option.h"

TDelayForm* DelayForm = nullptr;

namespace {
const char* const kDelayinputWarningCaption = "系统警告";

// A run of digits as a number; empty counts 0; nothing for another character.
// Long runs stop growing past 100, which every caller refuses anyway.
std::optional<int> Digits(const std::string& s) {
    // The cap is tested before the multiplication, so value never exceeds 1009 and cannot
    // overflow. Leading zeros do no harm: "007" gives 7.
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value <= 100)
            value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

// "2.5" gives 25, "3" and "3." give 30, and ".5" gives 5. A lone "." gives 0, which BitBtn1Click
// refuses later, so that typing may start with the point.
std::optional<int> ParseDelayText(const AnsiString& text) {
    const std::string& s = text.str();
    size_t point = s.find('.');
    if (point == std::string::npos) {
        // Empty text is refused here because Digits would count it as 0.
        std::optional<int> whole = s.empty() ? std::nullopt : Digits(s);
        if (!whole || *whole > 9)
            return std::nullopt;
        return *whole * 10;
    }
    std::optional<int> whole = Digits(s.substr(0, point));
    std::string after = s.substr(point + 1);
    if (!whole || *whole > 9 || after.find('.') != std::string::npos)
        return std::nullopt;
    std::optional<int> fraction = Digits(after);
    if (!fraction || *fraction > 9)
        return std::nullopt;
    return *whole * 10 + *fraction;
}

// 25 becomes "2.5" and 7 becomes "0.7"; ParseDelayText turns the text back into the same number
// for 0 to 99.
AnsiString DelayShownText(int tenths) {
    return IntToStr(tenths / 10) + "." + IntToStr(tenths % 10);
}

TDelayForm::TDelayForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("DelayForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(260);
    SetClientHeight(120);
    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(16, 20, 60, 13);
    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(84, 14, 120, 24);
    Memo1->SetAlignment(taRightJustify);
    Memo1->SetWordWrap(false);
    Memo1->OnKeyPress = [this](TObject* s, char& k) { Memo1KeyPress(s, k); };
    Memo1->OnChange = [this](TObject* s) { Memo1Change(s); };
    Label3 = new TLabel(this);
    Label3->SetName("Label3");
    Label3->SetParent(this);
    Label3->SetBounds(212, 20, 20, 13);
    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetBounds(16, 52, 200, 13);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(70, 82, 82, 27);
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(164, 82, 82, 27);
    BitBtn2->SetCancel(true);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

TDelayForm::~TDelayForm() {
    DoDestroy();
    // Another instance may be the registered one, so the global is cleared only when it points
    // here.
    if (DelayForm == this)
        DelayForm = nullptr;
}

void TDelayForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("延迟时间");
    Label1->SetCaption("延迟时间");
    Label2->SetCaption("范围：[0.1秒 ... 9.9秒]");
    Label3->SetCaption("秒");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

void TDelayForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // Brings the caller's value into 1 to 99; it is written back below so that later comparisons
    // start from the value shown.
    int tenths = DelayTenths == 0 ? 1 : DelayTenths > 99 ? 99 : DelayTenths;
    Memo1->SetText(DelayShownText(tenths));
    SetActiveControl(Memo1);
    Memo1->SetSelStart(0);
    SavedText = Memo1->Text();
    SavedCaret = 0;
    DelayTenths = static_cast<uint16_t>(tenths);
    CurrentTenths = tenths;
    // Cleared last, because setting the memo text above can run Memo1Change, which sets it.
    Modified = false;
}

// Runs before the character reaches the memo, so the state saved here is the one Memo1Change can
// return to. Backspace passes without a new snapshot; a Key of 0 swallows the character.
void TDelayForm::Memo1KeyPress(TObject*, char& Key) {
    if (Key == 8)
        return;
    SavedText = Memo1->Text();
    SavedCaret = Memo1->SelStart();
    if (Key != '.' && (Key < '0' || Key > '9'))
        Key = 0;
}

// Typing 5 behind "9" gives "95", which does not parse, so "9" comes back. Empty text is let
// through to allow retyping; CurrentTenths then keeps its old value, which is why BitBtn1Click
// tests for empty text itself.
void TDelayForm::Memo1Change(TObject*) {
    AnsiString text = Memo1->Text();
    if (restoring_ || text.IsEmpty())
        return;
    if (std::optional<int> value = ParseDelayText(text)) {
        CurrentTenths = *value;
        Modified = true;
        return;
    }
    // SetText can call this handler again; the flag makes that inner call return at once.
    restoring_ = true;
    Memo1->SetText(SavedText);
    Memo1->SetSelStart(SavedCaret);
    restoring_ = false;
}

void TDelayForm::BitBtn1Click(TObject*) {
    if (Memo1->Text().IsEmpty() || CurrentTenths == 0) {
        Application->MessageBox("输入的延迟时间错误!", kDelayinputWarningCaption, MB_OK);
        return;
    }
    // A new entry is accepted even when the suggested value was left as it is.
    if (DelayNewEntry) {
        DelayTenths = static_cast<uint16_t>(CurrentTenths);
        SetModalResult(mrOk);
        return;
    }
    // An edit that ends at its starting value closes as mrCancel, so mrOk tells the caller of a
    // real change.
    bool changed = Modified && CurrentTenths != DelayTenths;
    // Cleared before the form closes, so that FormCloseQuery does not ask about a confirmed value.
    Modified = false;
    if (changed) {
        DelayTenths = static_cast<uint16_t>(CurrentTenths);
        SetModalResult(mrOk);
    } else {
        SetModalResult(mrCancel);
    }
}

void TDelayForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

// Asks only when an edit would lose a differing value; answering no keeps the dialog open.
void TDelayForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (DelayNewEntry || !Modified || CurrentTenths == DelayTenths)
        return;
    CanClose =
        Application->MessageBox("已经修改了设置！，放弃吗？", kDelayinputWarningCaption, MB_YESNO) != IDNO;
}
