/*
 * Builds the value bar's property dialog by adding its own panels, labels and combos to the rows
 * inherited from the plain object dialog. The constructor makes and wires the controls first and
 * calls FormCreate last. MapControls hands BaseSet a table that pairs each title label with its
 * input control, and later double-clicks and combo changes go to BaseSet with that same label.
 * BaseSet and WorkCopy are shared with the base dialog and are tested for null before use.
 */
#include "Volumnbarset.h"

#include "Baseset.h"

#include "PanelObjects.h"

TVolumnBarlForm* VolumnBarlForm = nullptr;

namespace {
// Each row passes its title and exactly one input control; the null arguments show which kinds of
// input the row lacks.
ControlMapEntry VolumnbarsetEntry(TLabel* title, TEdit* edit, TComboBox* combo, TPanel* panel) {
    ControlMapEntry e;
    e.TitleHolder = title;
    e.ValueEdit = edit;
    e.ChoiceCombo = combo;
    e.ValuePanel = panel;
    return e;
}
} // namespace

TVolumnBarlForm::TVolumnBarlForm(TComponent* AOwner)
    : TPlainObjectSetForm(AOwner, "VolumnBarlForm", 632, 370, false) {
    Panel1 = MakePanel(GroupBox1, "Panel1", 90, 18, 200);
    // The bar's rows take the places of the icon rows.
    Label4->SetCaption("数值条颜色：");
    // A label's top lies 4 below that of its control: 74 beside Panel3 at 70, as 152 beside
    // ComboBox4 at 148.
    Label4->SetTop(74);
    Panel3 = MakePanel(GroupBox2, "Panel3", 90, 70, 200);
    // Titles the inherited ComboBox2, which is why ComboBox2Title returns this label.
    Label5 = MakeLabel(GroupBox2, "Label5", "最大值：", 8, 100);
    Label6->SetCaption("最小值：");
    Label9 = MakeLabel(GroupBox2, "Label9", "显示方向：", 8, 152);
    ComboBox4 = MakeCombo(GroupBox2, "ComboBox4", 90, 148, 200);
    Label35 = MakeLabel(this, "Label35", "分组号:", 330, 14);
    ComboBox8 = MakeCombo(this, "ComboBox8", 400, 10, 100);

    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    Panel3->OnDblClick = [this](TObject* s) { Panel3DblClick(s); };
    ComboBox4->OnChange = [this](TObject* s) { ComboBox4Change(s); };
    ComboBox8->OnChange = [this](TObject* s) { ComboBox8Change(s); };
    // The list's element type is spelled out because panels and combos have different pointer
    // types and could not be deduced as one.
    for (TWinControl* c : std::initializer_list<TWinControl*>{Panel1, Panel3, ComboBox4, ComboBox8})
        FocusOnClick(c);
    // Must stay last: the controls above then exist, and virtual calls made from here reach this
    // class's overrides.
    FormCreate(this);
}

TVolumnBarlForm::~TVolumnBarlForm() {
    // Called from this destructor, while this class's overrides are still in force.
    DoDestroy();
}

void TVolumnBarlForm::SetTexts() {
    // The base texts go first so that the caption set here is the one that stays.
    TPlainObjectSetForm::SetTexts();
    SetCaption("数值条设置");
}

void TVolumnBarlForm::MapControls() {
    // The size 16 is repeated in AllocControlMap and in the loop; a new row has to change all
    // three.
    const ControlMapEntry map[16] = {
        VolumnbarsetEntry(Label16, Edit1, nullptr, nullptr),    // 名称
        VolumnbarsetEntry(Label1, nullptr, nullptr, Panel1),    // 内容
        VolumnbarsetEntry(Label2, nullptr, ComboBox1, nullptr), // 对齐方式
        VolumnbarsetEntry(Label3, nullptr, nullptr, Panel2),    // 字体
        VolumnbarsetEntry(Label7, nullptr, nullptr, Panel16),   // 标题颜色
        VolumnbarsetEntry(Label19, Edit2, nullptr, nullptr),    // 顶坐标
        VolumnbarsetEntry(Label20, Edit3, nullptr, nullptr),    // 左坐标
        VolumnbarsetEntry(Label22, Edit4, nullptr, nullptr),    // 高度
        VolumnbarsetEntry(Label23, Edit5, nullptr, nullptr),    // 宽度
        VolumnbarsetEntry(Label8, nullptr, ComboBox5, nullptr), // 按钮外形
        VolumnbarsetEntry(Label10, nullptr, nullptr, Panel5),   // 背景色
        VolumnbarsetEntry(Label4, nullptr, nullptr, Panel3),    // 数值条颜色
        VolumnbarsetEntry(Label5, nullptr, ComboBox2, nullptr), // 最大值
        VolumnbarsetEntry(Label6, nullptr, ComboBox3, nullptr), // 最小值
        VolumnbarsetEntry(Label9, nullptr, ComboBox4, nullptr), // 显示方向
        VolumnbarsetEntry(Label35, nullptr, ComboBox8, nullptr) // 反馈ID
    };
    BaseSet->AllocControlMap(16, false);
    for (int i = 0; i < 16; ++i)
        BaseSet->SetControlMapEntry(i, map[i]);
}

AllProjectObjectBaseClassV0100* TVolumnBarlForm::NewWorkCopy() {
    // Allocates a new object per call and keeps no pointer to it, so the caller takes it over.
    return new VolumeBarObjectClassV0100();
}

void TVolumnBarlForm::Panel1DblClick(TObject*) {
    // WorkCopy is tested too because its Font is passed on; the colour handler below needs BaseSet
    // alone.
    if (BaseSet != nullptr && WorkCopy != nullptr)
        BaseSet->EditCaption(Panel1, Label1->Caption(), WorkCopy->Font);
}

void TVolumnBarlForm::Panel3DblClick(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->PickColor(Panel3, Label4->Caption(), false);
}

void TVolumnBarlForm::ComboBox4Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label9, ComboBox4);
}

void TVolumnBarlForm::ComboBox8Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label35, ComboBox8);
}
