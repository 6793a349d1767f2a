/*
 * Shows a modal memo for a text, with a grid of 48 buttons that insert characters at the caret.
 * Execute prepares the fonts and the page count, then ShowModal leads to FormShow, which resets
 * the picker to its first page. The arrow buttons move PageIndex and set NextChar, and
 * ShowPickerPage then relabels the same 48 buttons. The caller's text is written only after the
 * dialog is confirmed.
 */
#include "Textinput.h"

#include "Option.h"
#include "TextMetrics.h"

#include "Graphics.h"

TTextInputDialog* TextInputDialog = nullptr;

// Rows 0 to 3 are page 0 and rows 4 to 7 page 1. Each string must hold at least twelve characters,
// because ShowPickerPage reads twelve without checking the length; the leading spaces are real
// space keys.
const char* const KeyboardRows[8] = {
    "1234567890-+", "qwertyuiop[]", "`asdfghjkl;'",  " zxcvbnm,./\\",
    "!@#$%^&*()_+", "QWERTYUIOP{}", "~ASDFGHJKL:\"", " ZXCVBNM<>?|",
};

namespace {
// Falls back to black while the options form does not exist.
TColor TextColor() {
    return OptionForm != nullptr ? OptionForm->FormTextColor : clBlack;
}

// A small arrow pointing left or right on a 16 x 16 glyph.
void DrawArrowGlyph(TImage* image, bool right) {
    TBitmap* bitmap = image->Picture()->Bitmap();
    bitmap->SetSize(16, 16);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, 16, 16));
    canvas->Pen()->SetColor(clBlack);
    // Five vertical strokes, each two pixels shorter than the last, form a triangle. For the right
    // arrow, x runs from 6 to 10 while the stroke shrinks from y 3..13 to y 7..9; the left arrow
    // mirrors this from x 10 down to 6.
    for (int i = 0; i < 5; ++i) {
        const int x = right ? 6 + i : 10 - i;
        canvas->MoveTo(x, 3 + i);
        canvas->LineTo(x, 13 - i);
    }
}
} // namespace

TTextInputDialog::TTextInputDialog(TComponent* AOwner) : TForm(AOwner) {
    SetName("TextInputDialog");
    SetCaption("Text Input");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(373);
    SetClientHeight(409);

    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(this);
    Memo1->SetAlign(alTop);
    Memo1->SetHeight(200);
    Memo1->SetColor(clWindow);
    Memo1->SetWantTabs(true);
    Memo1->SetWantReturns(true);
    Memo1->SetMaxLength(1200);
    Memo1->SetScrollBars(ssBoth);
    Memo1->SetTabStop(true);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(4, 200, 365, 160);

    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(this);
    CheckBox1->SetBounds(8, 368, 60, 17);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(152, 368, 75, 25);
    BitBtn1->SetDefault(true);

    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(264, 368, 75, 25);
    BitBtn2->SetCancel(true);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 16, 16);
    Image1->SetVisible(false);
    DrawArrowGlyph(Image1, false);
    Image2 = new TImage(this);
    Image2->SetName("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(0, 0, 16, 16);
    Image2->SetVisible(false);
    DrawArrowGlyph(Image2, true);

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    CheckBox1->OnClick = [this](TObject* Sender) { CheckBox1Click(Sender); };
    BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
    BitBtn2->OnClick = [this](TObject* Sender) { BitBtn2Click(Sender); };
    // Must come after the arrows are drawn and GroupBox1 exists, since FormCreate uses both for
    // the picker buttons.
    FormCreate(this);
}

TTextInputDialog::~TTextInputDialog() {
    // Run here while the members are still alive, because FormDestroy works on PickerButtons.
    DoDestroy();
}

void TTextInputDialog::FormCreate(TObject*) {
    Font()->SetName("宋体");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    CheckBox1->SetCaption("键盘");
    // Two arrow buttons and 4 x 12 character buttons make 50 slots.
    PickerButtons.assign(50, nullptr);
    auto make = [this](int left, int top, int width) {
        auto* b = new TSpeedButton(this);
        b->SetParent(GroupBox1);
        b->SetParentFont(true);
        b->SetBounds(left, top, width, 25);
        return b;
    };
    PickerButtons[0] = make(233, 12, 50);
    PickerButtons[0]->SetGlyph(Image1->Picture()->Bitmap());
    PickerButtons[0]->OnClick = [this](TObject* Sender) { LeftBitBtnClick(Sender); };
    PickerButtons[1] = make(299, 12, 50);
    PickerButtons[1]->SetGlyph(Image2->Picture()->Bitmap());
    PickerButtons[1]->OnClick = [this](TObject* Sender) { RightBitBtnClick(Sender); };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 12; ++c) {
            // Odd rows are shifted by 12 pixels like the staggered rows of a keyboard. With
            // GroupBox1 at left 4, row 1, column 2 gives 4 + 4 + 12 + 54 = 74.
            const int left = GroupBox1->Left() + 4 + (r % 2 == 1 ? 12 : 0) + 27 * c;
            TSpeedButton* b = make(left, 45 + 27 * r, 25);
            b->SetCaption("A");
            b->OnClick = [this](TObject* Sender) { BitBtnClick(Sender); };
            PickerButtons[static_cast<size_t>(2 + 12 * r + c)] = b;
        }
    CheckBox1->SetChecked(true);
    // The bottom edge of the group box, 200 + 160 = 360, which the memo reaches when the picker is
    // hidden.
    MemoFullHeight = GroupBox1->Top() + 160;
    MemoShortHeight = 200;
}

// Both working fonts are copies of the caller's with size, colour and style replaced, so the
// caller's font object keeps its own values. On cancel the text is left untouched.
bool TTextInputDialog::Execute(AnsiString& text, TFont* font) {
    Memo1->SetText(text);
    TFont memoFont;
    memoFont.Assign(*font);
    memoFont.SetSize(10);
    memoFont.SetColor(TextColor());
    memoFont.SetStyle(TFontStyles());
    Memo1->SetFont(&memoFont);
    TFont buttonFont;
    buttonFont.Assign(*font);
    buttonFont.SetSize(10);
    buttonFont.SetStyle(TFontStyles() << fsBold);
    buttonFont.SetColor(TextColor());
    for (TSpeedButton* b : PickerButtons)
        b->SetFont(&buttonFont);

    // The caller's font is selected into the hidden image's canvas just to query its character
    // range. If the query fails, 32 to 126 stays in force and only the keyboard pages are offered.
    TCanvas* canvas = Image1->Canvas();
    canvas->SetFont(font);
    FirstChar = 32;
    LastChar = 126;
    TEXTMETRIC metrics;
    if (GetTextMetrics(canvas->Handle(), &metrics)) {
        FirstChar = metrics.tmFirstChar;
        LastChar = metrics.tmLastChar;
    }
    // Font pages of 48 codes from 127 up to the last character.
    const int fontPages = LastChar < 127 ? 0 : (LastChar - 126 + 47) / 48;
    PageCount = 2 + fontPages;

    // Matches the first page that FormShow selects. The next button can start enabled because
    // there are at least two pages.
    PickerButtons[0]->SetEnabled(false);
    PickerButtons[1]->SetEnabled(true);
    if (ShowModal() != mrCancel) {
        text = Memo1->Text();
        return true;
    }
    return false;
}

void TTextInputDialog::FormShow(TObject*) {
    SetColor(OptionForm != nullptr ? OptionForm->FormColor : clBtnFace);
    Font()->SetColor(TextColor());
    // Called directly so the layout follows the check box, whatever state an earlier showing left
    // it in.
    CheckBox1Click(CheckBox1);
    PageIndex = 0;
    ShowPickerPage();
}

// Deletes the buttons and empties the list, so the form no longer has them when it frees the
// components it owns.
void TTextInputDialog::FormDestroy(TObject*) {
    for (TSpeedButton*& b : PickerButtons) {
        delete b;
        b = nullptr;
    }
    PickerButtons.clear();
}

// On font pages the caller must set NextChar first, because the loop below advances it. Keyboard
// pages do not read it, and they make each button visible again since a font page may have hidden
// some.
void TTextInputDialog::ShowPickerPage() {
    if (PageIndex < 2) {
        for (int r = 0; r < 4; ++r) {
            const char* row = KeyboardRows[PageIndex * 4 + r];
            for (int c = 0; c < 12; ++c) {
                TSpeedButton* b = PickerButtons[static_cast<size_t>(2 + 12 * r + c)];
                b->SetCaption(AnsiString(row[c]));
                b->SetVisible(true);
            }
        }
        return;
    }
    for (size_t i = 2; i < PickerButtons.size(); ++i) {
        PickerButtons[i]->SetCaption("");
        PickerButtons[i]->SetVisible(false);
    }
    // Stops at the last character and leaves the remaining buttons hidden. With LastChar 255, the
    // page starting at 223 shows 33 buttons and hides 15. NextChar is an int, so it can pass 255
    // and end the loop.
    for (size_t i = 2; i < PickerButtons.size() && NextChar <= LastChar; ++i, ++NextChar) {
        PickerButtons[i]->SetCaption(AnsiString(static_cast<char>(NextChar)) + " ");
        PickerButtons[i]->SetVisible(true);
    }
}

void TTextInputDialog::LeftBitBtnClick(TObject*) {
    if (PageIndex > 0)
        --PageIndex;
    PickerButtons[1]->SetEnabled(true);
    PickerButtons[0]->SetEnabled(PageIndex != 0);
    // Pages 2, 3 and 4 start at 127, 175 and 223. On keyboard pages the result is meaningless but
    // unused.
    NextChar = 127 + 48 * (PageIndex - 2);
    ShowPickerPage();
}

void TTextInputDialog::RightBitBtnClick(TObject*) {
    if (PageIndex < PageCount - 1)
        ++PageIndex;
    PickerButtons[0]->SetEnabled(true);
    PickerButtons[1]->SetEnabled(PageIndex < PageCount - 1);
    NextChar = 127 + 48 * (PageIndex - 2);
    ShowPickerPage();
}

void TTextInputDialog::BitBtnClick(TObject* Sender) {
    // The static_cast is unchecked, so Sender must be a TComponent; the dynamic_cast then rejects
    // anything but a speed button.
    auto* button = dynamic_cast<TSpeedButton*>(static_cast<TComponent*>(Sender));
    if (button == nullptr || button->Caption().IsEmpty())
        return;
    AnsiString s = Memo1->Text();
    const int p = Memo1->SelStart();
    // SelStart counts from 0 and AnsiString from 1, hence p + 1. With the caret at 3 in "abcd",
    // the character lands before the d. Only the caption's first character is taken, which drops
    // the space added on font pages.
    s.Insert(AnsiString(button->Caption()[1]), p + 1);
    Memo1->SetText(s);
    if (Memo1->CanFocus())
        Memo1->SetFocus();
    // Replacing the whole text loses the caret, so it is put back just behind the new character.
    Memo1->SetSelStart(p + 1);
}

void TTextInputDialog::CheckBox1Click(TObject*) {
    if (CheckBox1->Checked()) {
        Memo1->SetHeight(MemoShortHeight);
        GroupBox1->SetVisible(true);
    } else {
        GroupBox1->SetVisible(false);
        Memo1->SetHeight(MemoFullHeight - Memo1->Top());
    }
}

void TTextInputDialog::BitBtn1Click(TObject*) {
    // Close sets mrCancel on a modal form, so mrOk has to be assigned after it; in the other order
    // Execute would report a cancel.
    Close();
    SetModalResult(mrOk);
}

void TTextInputDialog::BitBtn2Click(TObject*) {
    Close();
}
