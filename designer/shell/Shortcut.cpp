/*
 * Offers a small fixed set of choices for one property and hands the chosen one back as text. The
 * constructor builds six radio buttons once; each showing reads the property id and current text
 * from the project's edit record, then labels, shows and checks the buttons needed. The confirm
 * button turns the checked button back into text in the same record. The captions are themselves
 * the stored values, so the texts used when showing and when confirming must match exactly.
 */
#include "Shortcut.h"

#include "MainForm.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"
#include "PropertiyEditData.h"
#include "Screen.h"

#include <vector>

Tzrshortcut* zrshortcut = nullptr;

namespace {
const char* const ShapeCaptions[6] = {"无外框线", "直角矩形", "圆角矩形",
                                      "椭圆形",   "半圆形",   "三维式"};
const char* const WidthCaptions[4] = {"无", "薄", "中", "厚"};
} // namespace

Tzrshortcut::Tzrshortcut(TComponent* AOwner) : TForm(AOwner) {
    SetName("zrshortcut");
    SetBorderStyle(bsDialog);
    SetClientWidth(192);
    SetClientHeight(176);
    Font()->SetName("宋体");

    RadioGroup1 = new TRadioGroup(this);
    RadioGroup1->SetName("RadioGroup1");
    RadioGroup1->SetParent(this);
    RadioGroup1->SetBounds(8, 4, 176, 97);
    TRadioButton** radios[6] = {&RadioButton1, &RadioButton2, &RadioButton3,
                                &RadioButton4, &RadioButton5, &RadioButton6};
    // Buttons lie 32 apart and are 33 high, and the group heights in FormShow follow from that:
    // the second ends at 89 of 97, the fourth at 153 of 177, the sixth at 217 of 225.
    for (int i = 0; i < 6; ++i) {
        auto* r = new TRadioButton(this);
        r->SetName(AnsiString("RadioButton") + IntToStr(i + 1));
        r->SetParent(this);
        r->SetBounds(24, 24 + 32 * i, 153, 33);
        *radios[i] = r;
    }
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetCaption("确认");
    BitBtn1->SetBounds(56, 112, 81, 25);
    BitBtn1->SetDefault(true);
    BitBtn1->SetModalResult(mrYes);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

Tzrshortcut::~Tzrshortcut() {
    DoDestroy();
    // Cleared only if the global still points to this form, so destroying another instance leaves
    // it alone.
    if (zrshortcut == this)
        zrshortcut = nullptr;
}

TRadioButton* Tzrshortcut::Radio(int i) const {
    TRadioButton* const radios[6] = {RadioButton1, RadioButton2, RadioButton3,
                                     RadioButton4, RadioButton5, RadioButton6};
    return radios[i];
}

void Tzrshortcut::FormShow(TObject*) {
    Project = MainForm != nullptr ? MainForm->Project : nullptr;
    if (Project == nullptr)
        return;
    const TPoint at = Mouse->CursorPos();
    SetLeft(at.x);
    SetTop(at.y);
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // The form is reused, and an earlier showing may have used more buttons than this one needs.
    for (int i = 0; i < 6; ++i)
        Radio(i)->SetVisible(false);
    const AnsiString value = Project->EditData.ValueText;
    AnsiString caption;
    int windowHeight = 176, groupHeight = 97, buttonTop = 112;
    std::vector<const char*> captions;
    // A text that matches no choice leaves the first button checked.
    int checked = 0;
    switch (Project->EditData.PropertyId) {
    case ptPressedState:
    case ptFilterIconBaseColor:
        caption = Project->EditData.PropertyId == ptPressedState ? "按下状态" : "过滤图标底色";
        captions = {"否", "是"};
        checked = value == "是" ? 1 : 0;
        break;
    case ptShapeStyle:
        caption = "外形";
        captions = {"二维方式", "阴影方式"};
        checked = value == "阴影方式" ? 1 : 0;
        break;
    case ptButtonShape:
        caption = "按钮外形";
        windowHeight = 303, groupHeight = 225, buttonTop = 240;
        captions.assign(ShapeCaptions, ShapeCaptions + 6);
        for (int i = 0; i < 6; ++i)
            if (value == ShapeCaptions[i])
                checked = i;
        break;
    // Any property id not named above is treated as a border width, here and in BitBtn1Click; a
    // new choice property needs a case in both.
    default:
        caption = "边框宽度";
        windowHeight = 255, groupHeight = 177, buttonTop = 192;
        captions.assign(WidthCaptions, WidthCaptions + 4);
        checked = value == "厚" ? 3 : value == "中" ? 2 : value == "薄" ? 1 : 0;
        break;
    }
    SetCaption(caption);
    RadioGroup1->SetCaption(caption);
    SetHeight(windowHeight);
    RadioGroup1->SetHeight(groupHeight);
    BitBtn1->SetTop(buttonTop);
    for (size_t i = 0; i < captions.size(); ++i) {
        TRadioButton* r = Radio(static_cast<int>(i));
        r->SetCaption(captions[i]);
        r->SetVisible(true);
    }
    Radio(checked)->SetChecked(true);
}

void Tzrshortcut::BitBtn1Click(TObject*) {
    if (Project != nullptr) {
        for (int i = 0; i < 6; ++i)
            Radio(i)->SetVisible(false);
        const uint16_t id = Project->EditData.PropertyId;
        AnsiString value;
        if (id == ptPressedState || id == ptFilterIconBaseColor)
            value = RadioButton2->Checked() ? "是" : "否";
        else if (id == ptShapeStyle)
            value = RadioButton2->Checked() ? "阴影方式" : "二维方式";
        else if (id == ptButtonShape) {
            // The first shape stands unless one of the other five buttons is checked. Hiding the
            // buttons above did not change their checked state.
            value = ShapeCaptions[0];
            for (int i = 1; i < 6; ++i)
                if (Radio(i)->Checked())
                    value = ShapeCaptions[i];
        } else {
            value = RadioButton4->Checked()   ? "厚"
                    : RadioButton3->Checked() ? "中"
                    : RadioButton2->Checked() ? "薄"
                                              : "无";
        }
        // Only the text is written back; the property id stays as it was. Without a project the
        // button merely closes the form.
        Project->EditData.ValueText = value;
    }
    Close();
}
