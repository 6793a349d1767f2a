/*
 * Builds the property dialog for a data object by adding two combo boxes, display mode and group
 * number, to the plain object dialog. The constructor creates and connects them before FormCreate
 * runs. MapControls then ties sixteen entries to title labels and value controls, and the change
 * handlers pass BaseSet the same label and combo pairs.
 */
#include "Dataobjset.h"

#include "Baseset.h"

#include "PanelObjects.h"

TDataObjForm* DataObjForm = nullptr;

namespace {
ControlMapEntry Entry(TLabel* title, TEdit* edit, TComboBox* combo, TPanel* panel) {
    // Fields not set here keep the defaults of ControlMapEntry; a nullptr argument means the entry
    // has no control of that kind.
    ControlMapEntry e;
    e.TitleHolder = title;
    e.ValueEdit = edit;
    e.ChoiceCombo = combo;
    e.ValuePanel = panel;
    return e;
}
} // namespace

TDataObjForm::TDataObjForm(TComponent* AOwner)
    : TPlainObjectSetForm(AOwner, "DataObjForm", 632, 370) {
    Label1->SetCaption("显示方式：");
    ComboBox4 = MakeCombo(GroupBox1, "ComboBox4", 90, 18, 200);
    Label35 = MakeLabel(this, "Label35", "分组号:", 330, 14);
    ComboBox8 = MakeCombo(this, "ComboBox8", 400, 10, 100);
    ComboBox4->OnChange = [this](TObject* s) { ComboBox4Change(s); };
    ComboBox8->OnChange = [this](TObject* s) { ComboBox8Change(s); };
    FocusOnClick(ComboBox4);
    FocusOnClick(ComboBox8);
    // Called here rather than left to the base constructor, because virtual calls reach this
    // class's overrides only once the base part is built.
    FormCreate(this);
}

TDataObjForm::~TDataObjForm() {
    DoDestroy();
}

void TDataObjForm::SetTexts() {
    // The base runs first so that the caption set below is the one that remains.
    TPlainObjectSetForm::SetTexts();
    SetCaption("数值显示设置");
}

void TDataObjForm::MapControls() {
    // The array position becomes the entry index, so inserting a line shifts every later entry.
    // Label1 with ComboBox4, for example, is entry 1.
    const ControlMapEntry map[16] = {
        Entry(Label16, Edit1, nullptr, nullptr),    // 名称
        Entry(Label1, nullptr, ComboBox4, nullptr), // 数值显示方式
        Entry(Label2, nullptr, ComboBox1, nullptr), // 对齐方式
        Entry(Label3, nullptr, nullptr, Panel2),    // 字体
        Entry(Label7, nullptr, nullptr, Panel16),   // 标题颜色
        Entry(Label26, nullptr, nullptr, Panel14),  // 图标
        Entry(Label4, nullptr, ComboBox2, nullptr), // 图标对齐方式
        Entry(Label6, nullptr, ComboBox3, nullptr), // 过滤图标底色
        Entry(Label19, Edit2, nullptr, nullptr),    // 顶坐标
        Entry(Label20, Edit3, nullptr, nullptr),    // 左坐标
        Entry(Label22, Edit4, nullptr, nullptr),    // 高度
        Entry(Label23, Edit5, nullptr, nullptr),    // 宽度
        Entry(Label8, nullptr, ComboBox5, nullptr), // 按钮外形
        Entry(Label10, nullptr, nullptr, Panel5),   // 背景色
        Entry(Label31, nullptr, nullptr, Panel7),   // 图标底色
        Entry(Label35, nullptr, ComboBox8, nullptr) // 反馈ID
    };
    // The map is allocated before any entry is set, and its size must agree with the array and the
    // loop bound.
    BaseSet->AllocControlMap(16, false);
    for (int i = 0; i < 16; ++i)
        BaseSet->SetControlMapEntry(i, map[i]);
}

AllProjectObjectBaseClassV0100* TDataObjForm::NewWorkCopy() {
    return new DataObjectBaseClassV0100();
}

void TDataObjForm::ComboBox4Change(TObject*) {
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label1, ComboBox4);
}

void TDataObjForm::ComboBox8Change(TObject*) {
    // Pass the label mapped with this combo in MapControls (entry 15), as it tells BaseSet which
    // title the choice belongs to.
    if (BaseSet != nullptr)
        BaseSet->ComboChange(Label35, ComboBox8);
}
