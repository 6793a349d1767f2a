/*
 * Adds the touch button's own controls to the shared key dialog. The constructor points this
 * form's control names at controls the base already made, creates the page switch and three code
 * settings, registers those settings in CodeTab and ends with FormCreate. Edits then take two
 * routes: the page switch writes a property of WorkCopy, while repeat rate, semaphore and key
 * value go straight into BaseSet and mark it modified. A null target is skipped.
 */
#include "Buttonset.h"

#include "MainForm.h"
#include "PanelObjects.h"

#include "SysUtils.h"

TButtonForm* ButtonForm = nullptr;

namespace {
// The initialisers are matched by position, so swapping two strings compiles but gives the names
// to the wrong fields.
const KeySetNames ButtonNames = {"ButtonForm", "GroupBox4", "GroupBox5", "GroupBox1", "GroupBox2",
                                 "GroupBox3",  "Label17",   "Label18",   "GroupBox6", "GroupBox7",
                                 "Label22",    "Label31",   "Label32",   true,        false};
} // namespace

TButtonForm::TButtonForm(TComponent* AOwner) : TKeyCodeSetForm(AOwner, ButtonNames, true) {
    SetCaption("按钮设置");
    GroupBox1 = ReleasedGroup;
    GroupBox2 = PressedGroup;
    GroupBox3 = PreviewGroup;
    GroupBox4 = CaptionGroup;
    GroupBox5 = ShapeGroup;
    GroupBox6 = PositionGroup;
    GroupBox7 = SizeGroup;
    Label17 = ReleasedPreviewLabel;
    Label18 = PressedPreviewLabel;
    Label22 = HeightLabel;
    Label31 = ReleasedIconColorLabel;
    Label32 = PressedIconColorLabel;

    Label21 = MakeLabel(TabSheet2, "Label21", "页切换：", 8, 10);
    ComboBox16 = MakeCombo(TabSheet2, "ComboBox16", 70, 6, 200);
    Label36 = MakeLabel(TabSheet2, "Label36", "重复频率", 210, 276);
    ComboBox9 = MakeCombo(TabSheet2, "ComboBox9", 300, 272, 90);
    Label37 = MakeLabel(TabSheet2, "Label37", "信号量", 8, 306);
    ComboBox10 = MakeCombo(TabSheet2, "ComboBox10", 100, 302, 90);
    Label38 = MakeLabel(TabSheet2, "Label38", "按键值", 210, 306);
    ComboBox11 = MakeCombo(TabSheet2, "ComboBox11", 300, 302, 90);
    // These four stay hidden only until FormCreate, at the end of this constructor, shows them
    // again.
    for (TControl* c : {static_cast<TControl*>(Label37), static_cast<TControl*>(ComboBox10),
                        static_cast<TControl*>(Label38), static_cast<TControl*>(ComboBox11)})
        c->SetVisible(false);
    // FillCodeTab reaches these controls only through CodeTab; an entry left null is skipped
    // there, so it would get no caption or items.
    CodeTab.RepeatLabel = Label36;
    CodeTab.RepeatCombo = ComboBox9;
    CodeTab.SemaphoreLabel = Label37;
    CodeTab.SemaphoreCombo = ComboBox10;
    CodeTab.KeyValueLabel = Label38;
    CodeTab.KeyValueCombo = ComboBox11;

    ComboBox16->OnChange = [this](TObject* s) { ComboBox16Change(s); };
    ComboBox9->OnChange = [this](TObject* s) { ComboBox9Change(s); };
    auto byteCombo = [this](TComboBox* combo, uint8_t TBaseSet::*field) {
        // The combo and field are captured by value because byteCombo's parameters are gone when
        // the handler runs; BaseSet is read afresh at each change.
        combo->OnChange = [this, combo, field](TObject*) {
            if (BaseSet == nullptr)
                return;
            // Text that is not a number stores 0, and the cast keeps the low 8 bits: "12" stores
            // 12, "300" would store 44.
            BaseSet->*field = static_cast<uint8_t>(StrToIntDef(combo->Text(), 0));
            BaseSet->Modified = 1;
        };
    };
    byteCombo(ComboBox10, &TBaseSet::Semaphore);
    byteCombo(ComboBox11, &TBaseSet::KeyValue);
    FormCreate(this);
}

TButtonForm::~TButtonForm() {
    DoDestroy();
}

void TButtonForm::FormCreate(TObject*) {
    SetLookTexts();
    if (MainForm != nullptr)
        MainForm->DrawPositionSizeDiagrams(PositionImage, SizeImage);
    for (TControl* c : {static_cast<TControl*>(Label37), static_cast<TControl*>(ComboBox10),
                        static_cast<TControl*>(Label38), static_cast<TControl*>(ComboBox11)})
        c->SetVisible(true);
    SetCodeTexts();
    SetCaption("按钮设置");
    PageControl1->SetActivePageIndex(0);
    SetActiveControl(Edit1);
}

void TButtonForm::MapControls() {
    MapKeyControls(26, {Entry(Label21, nullptr, ComboBox16, nullptr)});
}

AllProjectObjectBaseClassV0100* TButtonForm::NewWorkCopy() {
    return new KeystokeObjectBaseClassV0100();
}

void TButtonForm::ComboBox16Change(TObject*) {
    DialogModified = 1;
    // The property is found by the caption of Label21, so altering that caption changes which
    // property is written.
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label21->Caption(), ComboBox16->Text());
}

void TButtonForm::ComboBox9Change(TObject*) {
    if (BaseSet == nullptr)
        return;
    // The text itself is stored, not the item index; FillCodeTab later selects the item by
    // comparing this text.
    BaseSet->RepeatRateText = ComboBox9->Text();
    BaseSet->Modified = 1;
}
