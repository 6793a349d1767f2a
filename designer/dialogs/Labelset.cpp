/*
 * Turns the shared plain-object dialog into the one for labels by adding a caption panel, tying
 * property slots to controls and supplying the label object to edit. The base form drives it: on
 * each show it calls MapControls and then NewWorkCopy.
 */
#include "Labelset.h"

#include "Baseset.h"

#include "PanelObjects.h"

TLabelForm* LabelForm = nullptr;

TLabelForm::TLabelForm(TComponent* AOwner) : TPlainObjectSetForm(AOwner, "LabelForm", 632, 370) {
    Panel1 = MakePanel(GroupBox1, "Panel1", 90, 18, 200);
    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    FocusOnClick(Panel1);
    // Called here and not in the base constructor, where the virtual SetTexts would not yet reach
    // this class's version.
    FormCreate(this);
}

TLabelForm::~TLabelForm() {
    DoDestroy();
}

void TLabelForm::SetTexts() {
    TPlainObjectSetForm::SetTexts();
    SetCaption("标签设置");
}

void TLabelForm::MapControls() {
    auto entry = [](TLabel* title, TEdit* edit, TComboBox* combo, TPanel* panel) {
        ControlMapEntry e;
        e.TitleHolder = title;
        e.ValueEdit = edit;
        e.ChoiceCombo = combo;
        e.ValuePanel = panel;
        return e;
    };
    // A row's position is its slot number: slot 0 is the name, slot 8 the top coordinate. Slot 15
    // has no controls.
    const ControlMapEntry map[16] = {
        entry(Label16, Edit1, nullptr, nullptr),    // 名称
        entry(Label1, nullptr, nullptr, Panel1),    // 内容
        entry(Label2, nullptr, ComboBox1, nullptr), // 对齐方式
        entry(Label3, nullptr, nullptr, Panel2),    // 字体
        entry(Label7, nullptr, nullptr, Panel16),   // 标题颜色
        entry(Label26, nullptr, nullptr, Panel14),  // 图标
        entry(Label4, nullptr, ComboBox2, nullptr), // 图标对齐方式
        entry(Label6, nullptr, ComboBox3, nullptr), // 过滤图标底色
        entry(Label19, Edit2, nullptr, nullptr),    // 顶坐标
        entry(Label20, Edit3, nullptr, nullptr),    // 左坐标
        entry(Label22, Edit4, nullptr, nullptr),    // 高度
        entry(Label23, Edit5, nullptr, nullptr),    // 宽度
        entry(Label8, nullptr, ComboBox5, nullptr), // 按钮外形
        entry(Label10, nullptr, nullptr, Panel5),   // 背景色
        entry(Label31, nullptr, nullptr, Panel7),   // 图标底色
        ControlMapEntry(),                          // 锁定属性
    };
    BaseSet->AllocControlMap(16, false);
    for (int i = 0; i < 16; ++i)
        BaseSet->SetControlMapEntry(i, map[i]);
}

AllProjectObjectBaseClassV0100* TLabelForm::NewWorkCopy() {
    return new LabelObjectBaseClassV0100();
}

void TLabelForm::Panel1DblClick(TObject*) {
    // The work copy is needed because its font is passed to the caption editor.
    if (BaseSet != nullptr && WorkCopy != nullptr)
        BaseSet->EditCaption(Panel1, Label1->Caption(), WorkCopy->Font);
}
