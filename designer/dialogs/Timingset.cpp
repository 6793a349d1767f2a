#include "Timingset.h"

#include "MainForm.h"
#include "PanelObjects.h"

TTimingSetForm* TimingSetForm = nullptr;

namespace {
const KeySetNames TimingNames = {"TimingSetForm", "GroupBox3", "GroupBox4", "GroupBox5",
                                 "GroupBox6",     "GroupBox7", "Label21",   "Label22",
                                 "GroupBox1",     "GroupBox2", "Label17",   "Label31",
                                 "Label32",       true,        false};
} // namespace

TTimingSetForm::TTimingSetForm(TComponent* AOwner) : TKeyCodeSetForm(AOwner, TimingNames, false) {
    SetCaption("定时器设置");
    GroupBox1 = PositionGroup;
    GroupBox2 = SizeGroup;
    GroupBox3 = CaptionGroup;
    GroupBox4 = ShapeGroup;
    GroupBox5 = ReleasedGroup;
    GroupBox6 = PressedGroup;
    GroupBox7 = PreviewGroup;
    Label17 = HeightLabel;
    Label21 = ReleasedPreviewLabel;
    Label22 = PressedPreviewLabel;
    Label31 = ReleasedIconColorLabel;
    Label32 = PressedIconColorLabel;
    FormCreate(this);
}

TTimingSetForm::~TTimingSetForm() {
    DoDestroy();
}

void TTimingSetForm::FormCreate(TObject*) {
    SetLookTexts();
    if (MainForm != nullptr)
        MainForm->DrawPositionSizeDiagrams(PositionImage, SizeImage);
    TabSheet2->SetCaption("控制码");
    BitBtn5->SetCaption("照明码");
    BitBtn6->SetCaption("红外学习");
    BitBtn7->SetCaption("红外码文件");
    BitBtn12->SetCaption("红外码库");
    BitBtn8->SetCaption("延  迟");
    BitBtn9->SetCaption("按钮连接");
    BitBtn10->SetCaption("删 除");
    BitBtn11->SetCaption("添加 OBRU");
    SetCaption("定时器设置");
    PageControl1->SetActivePageIndex(0);
    SetActiveControl(Edit1);
}

void TTimingSetForm::MapControls() {
    BaseSet->AllocControlMap(20, true);
    const ControlMapEntry none;
    const ControlMapEntry normal[20] = {Entry(Label30, nullptr, ComboBox6, nullptr),
                                        Entry(Label16, Edit1, nullptr, nullptr),
                                        Entry(Label1, nullptr, nullptr, Panel1),
                                        Entry(Label2, nullptr, ComboBox1, nullptr),
                                        Entry(Label3, nullptr, nullptr, Panel2),
                                        Entry(Label5, nullptr, nullptr, Panel3),
                                        Entry(Label26, nullptr, nullptr, Panel14),
                                        Entry(Label4, nullptr, ComboBox2, nullptr),
                                        Entry(Label6, nullptr, ComboBox3, nullptr),
                                        Entry(Label19, Edit2, nullptr, nullptr),
                                        Entry(Label20, Edit3, nullptr, nullptr),
                                        Entry(Label17, Edit4, nullptr, nullptr),
                                        Entry(Label23, Edit5, nullptr, nullptr),
                                        Entry(Label7, nullptr, ComboBox4, nullptr),
                                        none,
                                        Entry(Label8, nullptr, ComboBox5, nullptr),
                                        Entry(Label9, nullptr, nullptr, Panel4),
                                        Entry(Label10, nullptr, nullptr, Panel5),
                                        Entry(Label11, nullptr, nullptr, Panel6),
                                        Entry(Label31, nullptr, nullptr, Panel7)};
    ControlMapEntry pressed[20];
    pressed[5] = Entry(Label12, nullptr, nullptr, Panel8);
    pressed[6] = Entry(Label27, nullptr, nullptr, Panel15);
    pressed[16] = Entry(Label13, nullptr, nullptr, Panel9);
    pressed[17] = Entry(Label14, nullptr, nullptr, Panel10);
    pressed[18] = Entry(Label15, nullptr, nullptr, Panel11);
    pressed[19] = Entry(Label32, nullptr, nullptr, Panel12);
    for (int i = 0; i < 20; ++i)
        BaseSet->SetControlMapEntry(i, normal[i], &pressed[i]);
}

AllProjectObjectBaseClassV0100* TTimingSetForm::NewWorkCopy() {
    return new TimingObjectBaseClassV0100();
}
