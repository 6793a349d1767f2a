/*
 * Lets the user pick two numbers, KeyIdStart and KeyIdStep, that live in MainForm. FormCreate
 * fills both combo lists once, FormShow selects the entries for MainForm's present values, and
 * BitBtn1Click writes the chosen ones back and closes. Closing the dialog in another way leaves
 * the values as FormShow left them.
 */
#include "Shortcutid.h"

#include "MainForm.h"

#include "SysUtils.h"

TzrShortCutID* zrShortCutID = nullptr;

namespace {
constexpr int MaxKeyIdStart = 8000;
constexpr int MaxKeyIdStep = 16;
} // namespace

TzrShortCutID::TzrShortCutID(TComponent* AOwner) : TForm(AOwner) {
    SetName("zrShortCutID");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(210);
    SetClientHeight(112);
    auto label = [this](const char* name, const char* caption, int top) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetBounds(16, top, 60, 12);
        return l;
    };
    auto combo = [this](const char* name, int top) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetStyle(csOwnerDrawFixed);
        c->SetItemHeight(16);
        c->SetBounds(80, top, 110, 22);
        return c;
    };
    Label1 = label("Label1", "起始值:", 20);
    ComboBox1 = combo("ComboBox1", 16);
    Label2 = label("Label2", "步  长:", 52);
    ComboBox2 = combo("ComboBox2", 48);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetCaption("确认");
    BitBtn1->SetBounds(115, 80, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    FormCreate(this);
}

TzrShortCutID::~TzrShortCutID() {
    DoDestroy();
}

// Both lists start at 0 without gaps, so an item's index equals its number: index 1 is "1".
// FormShow relies on this when it passes a value straight in as the index.
void TzrShortCutID::FormCreate(TObject*) {
    TStringList items;
    for (int i = 0; i <= MaxKeyIdStart; ++i)
        items.Add(IntToStr(i));
    ComboBox1->Items()->Assign(items);
    items.Clear();
    for (int i = 0; i <= MaxKeyIdStep; ++i)
        items.Add(IntToStr(i));
    ComboBox2->Items()->Assign(items);
    ComboBox1->SetItemIndex(1);
    ComboBox2->SetItemIndex(1);
}

// Values too large are corrected in MainForm itself, so they change even if the dialog is then
// closed without BitBtn1: a start of 8001 becomes 1, a step of 20 becomes 16.
void TzrShortCutID::FormShow(TObject*) {
    SetCaption("按键ID");
    if (MainForm == nullptr)
        return;
    // A start past the list begins again at 1; a step past it keeps the largest.
    if (MainForm->KeyIdStart > MaxKeyIdStart)
        MainForm->KeyIdStart = 1;
    if (MainForm->KeyIdStep > MaxKeyIdStep)
        MainForm->KeyIdStep = MaxKeyIdStep;
    ComboBox1->SetItemIndex(MainForm->KeyIdStart);
    ComboBox2->SetItemIndex(MainForm->KeyIdStep);
}

// Takes both values; the dialog still ends as closed.
void TzrShortCutID::BitBtn1Click(TObject*) {
    if (MainForm != nullptr) {
        // Text that is no number keeps MainForm's value.
        MainForm->KeyIdStart = StrToIntDef(ComboBox1->Text(), MainForm->KeyIdStart);
        MainForm->KeyIdStep = StrToIntDef(ComboBox2->Text(), MainForm->KeyIdStep);
    }
    Close();
}
