#include "Buttonset.h"

#include "MainForm.h"
#include "PanelObjects.h"

#include "SysUtils.h"

TButtonForm* ButtonForm = nullptr;

namespace {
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
    for (TControl* c : {static_cast<TControl*>(Label37), static_cast<TControl*>(ComboBox10),
                        static_cast<TControl*>(Label38), static_cast<TControl*>(ComboBox11)})
        c->SetVisible(false);
    CodeTab.RepeatLabel = Label36;
    CodeTab.RepeatCombo = ComboBox9;
    CodeTab.SemaphoreLabel = Label37;
    CodeTab.SemaphoreCombo = ComboBox10;
    CodeTab.KeyValueLabel = Label38;
    CodeTab.KeyValueCombo = ComboBox11;

    ComboBox16->OnChange = [this](TObject* s) { ComboBox16Change(s); };
    ComboBox9->OnChange = [this](TObject* s) { ComboBox9Change(s); };
    auto byteCombo = [this](TComboBox* combo, uint8_t TBaseSet::*field) {
        combo->OnChange = [this, combo, field](TObject*) {
            if (BaseSet == nullptr)
                return;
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
    TabSheet2->SetCaption("控制码");
    BitBtn5->SetCaption("照明码");
    BitBtn6->SetCaption("红外学习");
    BitBtn7->SetCaption("红外码文件");
    BitBtn12->SetCaption("红外码库");
    BitBtn8->SetCaption("延  迟");
    BitBtn9->SetCaption("按钮连接");
    BitBtn10->SetCaption("添加 OBRU");
    BitBtn11->SetCaption("删 除");
    SetCaption("按钮设置");
    PageControl1->SetActivePageIndex(0);
    SetActiveControl(Edit1);
}

void TButtonForm::MapControls() {
    BaseSet->AllocControlMap(26, true);
    const ControlMapEntry none;
    const ControlMapEntry normal[21] = {
        Entry(Label30, nullptr, ComboBox6, nullptr),  Entry(Label16, Edit1, nullptr, nullptr),
        Entry(Label21, nullptr, ComboBox16, nullptr), Entry(Label1, nullptr, nullptr, Panel1),
        Entry(Label2, nullptr, ComboBox1, nullptr),   Entry(Label3, nullptr, nullptr, Panel2),
        Entry(Label5, nullptr, nullptr, Panel3),      Entry(Label26, nullptr, nullptr, Panel14),
        Entry(Label4, nullptr, ComboBox2, nullptr),   Entry(Label6, nullptr, ComboBox3, nullptr),
        Entry(Label19, Edit2, nullptr, nullptr),      Entry(Label20, Edit3, nullptr, nullptr),
        Entry(Label22, Edit4, nullptr, nullptr),      Entry(Label23, Edit5, nullptr, nullptr),
        Entry(Label7, nullptr, ComboBox4, nullptr),   none,
        Entry(Label8, nullptr, ComboBox5, nullptr),   Entry(Label9, nullptr, nullptr, Panel4),
        Entry(Label10, nullptr, nullptr, Panel5),     Entry(Label11, nullptr, nullptr, Panel6),
        Entry(Label31, nullptr, nullptr, Panel7)};
    ControlMapEntry pressed[21];
    pressed[6] = Entry(Label12, nullptr, nullptr, Panel8);
    pressed[7] = Entry(Label27, nullptr, nullptr, Panel15);
    pressed[17] = Entry(Label13, nullptr, nullptr, Panel9);
    pressed[18] = Entry(Label14, nullptr, nullptr, Panel10);
    pressed[19] = Entry(Label15, nullptr, nullptr, Panel11);
    pressed[20] = Entry(Label32, nullptr, nullptr, Panel12);
    for (int i = 0; i < 21; ++i)
        BaseSet->SetControlMapEntry(i, normal[i], &pressed[i]);
}

AllProjectObjectBaseClassV0100* TButtonForm::NewWorkCopy() {
    return new KeystokeObjectBaseClassV0100();
}

void TButtonForm::ComboBox16Change(TObject*) {
    DialogModified = 1;
    if (WorkCopy != nullptr)
        WorkCopy->SetPropertiy(Label21->Caption(), ComboBox16->Text());
}

void TButtonForm::ComboBox9Change(TObject*) {
    if (BaseSet == nullptr)
        return;
    BaseSet->RepeatRateText = ComboBox9->Text();
    BaseSet->Modified = 1;
}
