/*
 * Edits the device that is the project's current item. FormShow pairs the device's property titles
 * and values with controls by list position, through GetMapEntry, and takes private copies of the
 * font and colour. The pickers opened by double-clicking a panel change only those copies. OK
 * walks the same titles again, writes the controls back into the device between the calls that
 * open and commit an undo record, then redraws the title bands of its pages; cancel writes no
 * property. FormClose drops the font copy, so FormShow has to run before each use.
 */
#include "Deviceset.h"

#include "Color.h"
#include "ContainerDialogs.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "FormObjectBaseClassV0100.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Classes.h"
#include "Dialogs.h"
#include "SysUtils.h"

TDeviceForm* DeviceForm = nullptr;

namespace {
// Counts list positions 0 to 7, including 1 and 2, which have no control here. A case added to
// GetMapEntry past 7 stays unreachable until this grows.
constexpr int MapCount = 8;
}

// The form owns every control made here, so the destructor does not delete them. FormCreate comes
// last because it sets the buttons' captions and needs the buttons to exist.
TDeviceForm::TDeviceForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("DeviceForm");
    SetCaption("设备属性设置");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(300);
    SetClientHeight(214);

    auto label = [this](const char* name, const char* caption, int y) {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(12);
        l->SetTop(y + 4);
        return l;
    };
    auto panel = [this](const char* name, int y) {
        auto* p = new TPanel(this);
        p->SetName(name);
        p->SetParent(this);
        p->SetBevelOuter(bvLowered);
        p->SetBounds(100, y, 188, 20);
        // A panel does not take the focus on a click by itself, so the handler asks for it.
        p->OnClick = [p](TObject*) { p->SetFocus(); };
        return p;
    };
    auto combo = [this](const char* name, int y) {
        auto* c = new TComboBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetStyle(csDropDown);
        c->SetBounds(100, y, 188, 20);
        return c;
    };
    Label1 = label("Label1", "名称：", 10);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(100, 10, 188, 20);
    Label2 = label("Label2", "字体：", 38);
    Panel1 = panel("Panel1", 38);
    Label3 = label("Label3", "字体颜色：", 66);
    Panel2 = panel("Panel2", 66);
    Label4 = label("Label4", "设备地址:", 94);
    ComboBox1 = combo("ComboBox1", 94);
    Label5 = label("Label5", "显示状态条:", 122);
    ComboBox2 = combo("ComboBox2", 122);
    Label6 = label("Label6", "ID:", 150);
    ComboBox3 = combo("ComboBox3", 150);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(120, 182, 80, 24);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(208, 182, 80, 24);
    BitBtn2->SetCancel(true);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    Panel1->OnDblClick = [this](TObject* s) { Panel1DblClick(s); };
    Panel2->OnDblClick = [this](TObject* s) { Panel2DblClick(s); };
    Edit1->OnKeyPress = [this](TObject* s, char& k) { Edit1KeyPress(s, k); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FormCreate(this);
}

TDeviceForm::~TDeviceForm() {
    DoDestroy();
    // The font copy has no owner and must be deleted by hand. After FormClose the pointer is null,
    // and deleting null does nothing.
    delete DialogFont;
}

void TDeviceForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    SetCaption("设备属性设置");
}

// The result tells whether the index is in range, not whether it has a control. Positions 1 and 2
// give true with an empty entry, so the callers' loops pass over them instead of ending there.
bool TDeviceForm::GetMapEntry(int index, ControlMapEntry& entry) const {
    if (index < 0 || index >= MapCount)
        return false;
    // The callers reuse one entry for the whole loop; a pointer left from the previous position
    // would send a value to the wrong control.
    entry = ControlMapEntry();
    switch (index) {
    case 0:
        entry.TitleHolder = Label1;
        entry.ValueEdit = Edit1;
        break;
    case 3:
        entry.TitleHolder = Label2;
        entry.ValuePanel = Panel1;
        break;
    case 4:
        entry.TitleHolder = Label3;
        entry.ValuePanel = Panel2;
        break;
    case 5:
        entry.TitleHolder = Label4;
        entry.ChoiceCombo = ComboBox1;
        break;
    case 6:
        entry.TitleHolder = Label5;
        entry.ChoiceCombo = ComboBox2;
        break;
    case 7:
        entry.TitleHolder = Label6;
        entry.ChoiceCombo = ComboBox3;
        break;
    default:
        break;
    }
    return true;
}

void TDeviceForm::FormShow(TObject*) {
    ApplyDialogColors(this);
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    Device = project != nullptr ? project->CurrentItem : nullptr;
    // Without a current item there is nothing to fill in. The OK handler tests Device again for
    // the same reason.
    if (Device == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    TStringList titles, values;
    titles.SetText(Device->GetPropertiesList());
    values.SetText(Device->ShowPropertiesResultString());
    ControlMapEntry entry;
    // Ends with the shorter of the title list and the map: with 5 titles the last position filled
    // is 4, the colour panel. A title without a value gets an empty string.
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i) {
        const AnsiString title = titles.Strings(i);
        const AnsiString value = i < values.Count() ? values.Strings(i) : AnsiString();
        if (entry.TitleHolder != nullptr)
            entry.TitleHolder->SetCaption(title);
        if (entry.ValueEdit != nullptr)
            entry.ValueEdit->SetText(value);
        if (entry.ValuePanel == Panel1) {
            // A fresh copy for each showing lets the font picker change it while the device keeps
            // its own font until OK. A device without a font shows a default TFont.
            delete DialogFont;
            DialogFont = new TFont();
            if (Device->Font != nullptr)
                DialogFont->Assign(*Device->Font);
            Panel1->SetText(DialogFont->Name());
        } else if (entry.ValuePanel == Panel2) {
            Panel2->SetText("");
            // ColorValue keeps the raw property value for writing back; only the panel gets the
            // converted one. The mask keeps the low 24 bits, so a draw colour of 0xFF102030
            // becomes 0x102030.
            ColorValue = Device->TitleColor;
            Panel2->SetColor(static_cast<TColor>(Device->GetDrawColor(ColorValue) & 0xFFFFFF));
        }
        if (entry.ChoiceCombo != nullptr)
            FillMappedEntry(Device, entry, title, value);
    }
}

void TDeviceForm::Panel1DblClick(TObject*) {
    auto* dialog = Device != nullptr ? Device->FontDialog : nullptr;
    if (dialog == nullptr || DialogFont == nullptr)
        return;
    dialog->SetFont(DialogFont);
    dialog->SetOptions(TFontDialogOptions());
    // Cancel returns before the Assign, so the font chosen earlier stays.
    if (!dialog->Execute())
        return;
    DialogFont->Assign(*dialog->Font());
    Panel1->SetText(DialogFont->Name());
}

void TDeviceForm::Panel2DblClick(TObject*) {
    if (Device == nullptr)
        return;
    if (ProjectType == 5) {
        // The cast gives null when the device carries another kind of picker, and the double-click
        // then does nothing.
        auto* dialog = dynamic_cast<TColorDialog*>(Device->ColorDialog);
        if (dialog == nullptr)
            return;
        dialog->SetColor(static_cast<TColor>(ColorValue));
        if (!dialog->Execute())
            return;
        ColorValue = static_cast<uint32_t>(dialog->Color());
        Panel2->SetColor(dialog->Color());
        return;
    }
    // The palette pickers are forms that leave their answer in the edit record.
    auto* picker = dynamic_cast<TForm*>(Device->ColorDialog);
    if (picker == nullptr)
        return;
    // No transparent choice for a property of a dialog.
    if (auto* palette = dynamic_cast<TzrColorDialog*>(picker))
        palette->ShowTransparent = 0;
    // FormShow put the property's title into Label3, so the caption serves as the key. ValueText
    // is set after this call, which makes the picker start from the colour pending in the dialog
    // even if the device still holds another.
    Device->EditTypeSelect(Label3->Caption());
    // The picker starts from the dialog's colour and a cancel leaves it as it is.
    Device->ProjectEditData().ValueText = IntToStr(static_cast<long long>(ColorValue));
    picker->ShowModal();
    ColorValue = static_cast<uint32_t>(StrToIntDef(Device->ProjectEditData().ValueText, 0));
    Panel2->SetColor(static_cast<TColor>(Device->GetDrawColor(ColorValue) & 0xFFFFFF));
}

void TDeviceForm::Edit1KeyPress(TObject*, char& Key) {
    if (Key == '\r') {
        // Zeroing the key keeps the edit from handling Enter as well.
        Key = 0;
        BitBtn1Click(BitBtn1);
    }
}

void TDeviceForm::BitBtn1Click(TObject*) {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    if (project == nullptr || Device == nullptr) {
        SetModalResult(mrCancel);
        return;
    }
    // The order matters: the before state is taken ahead of the first change, the after state
    // behind the last one, and the commit closes the step.
    project->BeginDoRecord(DoChangeObjects);
    project->AddDoBefore(Device);
    TStringList titles;
    titles.SetText(Device->GetPropertiesList());
    ControlMapEntry entry;
    for (int i = 0; i < titles.Count() && GetMapEntry(i, entry); ++i) {
        const AnsiString title = titles.Strings(i);
        // An empty box writes nothing, and the property keeps its old value.
        if (entry.ValueEdit != nullptr && !entry.ValueEdit->Text().IsEmpty())
            Device->SetPropertiy(title, entry.ValueEdit->Text());
        // Font and colour go straight into the device's fields from the dialog's copies, because
        // the panels only display them.
        if (entry.ValuePanel == Panel1 && DialogFont != nullptr && Device->Font != nullptr)
            Device->Font->Assign(*DialogFont);
        if (entry.ValuePanel == Panel2)
            Device->TitleColor = ColorValue;
        // An index of -1 means no list entry is selected; the property is then left alone.
        if (entry.ChoiceCombo != nullptr && entry.ChoiceCombo->ItemIndex() >= 0)
            Device->SetPropertiy(title, entry.ChoiceCombo->Text());
    }
    project->SetDoAfter(Device);
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
    // The pages' title bands show the device's name.
    AllProjectObjectBaseClassV0100* p = Device->FirstItem;
    for (int i = 0; i < Device->ItemCount && p != nullptr; ++i, p = p->NextItem)
        if (p->ItemType == otForm && p->PageWindow != nullptr)
            static_cast<FormObjectBaseClassV0100*>(p)->DrawTitleBand();
    SetModalResult(mrOk);
}

void TDeviceForm::BitBtn2Click(TObject*) {
    SetModalResult(mrCancel);
}

void TDeviceForm::FormClose(TObject*, TCloseAction&) {
    delete DialogFont;
    // FormShow and the destructor delete this pointer again, so it must not keep the old address.
    DialogFont = nullptr;
}
