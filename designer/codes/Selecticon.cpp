/*
 * Runs a modal chooser over the icon library of the open project. The caller puts the current icon
 * in IconHandle, shows the form, and takes IconHandle as the new choice when the result is mrOk.
 * FormShow looks up Library and builds BaseSet, the click handlers work on both, and
 * FormCloseQuery drops BaseSet, so the next showing starts afresh. BitBtn3Click does more than
 * choose: it creates an icon in the project, records it for undo and hands it back as the choice.
 */
#include "Selecticon.h"

#include "DoRecords.h"
#include "IconObjects.h"
#include "Iconbaseset.h"
#include "MainForm.h"
#include "ObjectTypes.h"
#include "Option.h"
#include "ProjectObjectBaseClassV0100.h"

#include <cstdio>

TSelectIconForm* SelectIconForm = nullptr;

TSelectIconForm::TSelectIconForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("SelectIconForm");
    SetPosition(poScreenCenter);
    SetBorderIcons(TBorderIcons() << biSystemMenu << biMaximize);
    SetWidth(447);
    SetHeight(469);

    ListView = new TListView(this);
    ListView->SetName("ListView");
    ListView->SetParent(this);
    ListView->SetReadOnly(true);
    CheckBox1 = new TCheckBox(this);
    CheckBox1->SetName("CheckBox1");
    CheckBox1->SetParent(this);
    CheckBox1->SetWidth(120);
    BitBtn3 = new TBitBtn(this);
    BitBtn3->SetName("BitBtn3");
    BitBtn3->SetParent(this);
    BitBtn3->SetBounds(0, 0, 75, 25);
    BitBtn3->SetModalResult(4);
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(0, 0, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(0, 0, 75, 25);
    BitBtn2->SetCancel(true);

    ListView->OnClick = [this](TObject* s) { ListViewClick(s); };
    ListView->OnDblClick = [this](TObject* s) { BitBtn1Click(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    // The buttons were created at 0,0; this first layout gives them their places before any resize
    // event arrives.
    FormResize(this);
}

TSelectIconForm::~TSelectIconForm() {
    // Called here while this class's members still exist; they are gone by the time the base
    // destructor runs.
    DoDestroy();
    if (SelectIconForm == this)
        SelectIconForm = nullptr;
}

void TSelectIconForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("选择图标");
    CheckBox1->SetCaption("小图标显示");
    BitBtn3->SetCaption("添加");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
}

void TSelectIconForm::FormResize(TObject*) {
    // At the initial 447 x 469 the list gets 439 x 393, the buttons sit at top 400, and their left
    // edges are 184 (add), 264 (confirm) and 352 (cancel).
    const int w = Width(), h = Height();
    ListView->SetBounds(0, 0, w - 8, h - 76);
    const int top = ListView->Height() + 7;
    BitBtn1->SetTop(top);
    BitBtn1->SetLeft(w - 183);
    BitBtn2->SetTop(top);
    BitBtn2->SetLeft(w - 95);
    BitBtn3->SetTop(top);
    BitBtn3->SetLeft(w - 263);
    CheckBox1->SetLeft(7);
    CheckBox1->SetTop(ListView->Height() + 11);
}

int TSelectIconForm::SelectedCount() const {
    int count = 0;
    TListItems* items = ListView->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Item(i)->Selected())
            ++count;
    return count;
}

// Returns the first selected item, or nullptr when there is none. BitBtn1Click uses the result
// unchecked because it has already required SelectedCount() to be 1.
TListItem* TSelectIconForm::SelectedItem() const {
    TListItems* items = ListView->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Item(i)->Selected())
            return items->Item(i);
    return nullptr;
}

void TSelectIconForm::FocusList() {
    // SetFocus on a control that cannot take it raises an exception in the VCL, hence the test.
    // Setting the active control as well covers a form that is not yet visible.
    if (ListView->CanFocus())
        ListView->SetFocus();
    SetActiveControl(ListView);
}

void TSelectIconForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    // Looked up on every show, because the project may have changed since the last one.
    Library = nullptr;
    if (MainForm != nullptr && MainForm->Project != nullptr)
        Library = MainForm->Project->FindObjectByType(otIconLib);
    ListView->Items()->Clear();
    if (Library == nullptr) {
        BitBtn1->SetEnabled(false);
        SetModalResult(mrCancel);
        return;
    }
    // A non-null Library proves that MainForm and its project exist, so neither is tested again
    // below.
    BaseSet = std::make_unique<TIconBaseSet>();
    BaseSet->Init(MainForm->LargeImageList, MainForm->SmallImageList, ListView, Library,
                  &Library->ItemCount);
    ListView->SetLargeImages(MainForm->LargeImageList);
    ListView->SetSmallImages(MainForm->SmallImageList);
    BaseSet->FillList();
    if (ListView->Items()->Count() > 0) {
        const int index = BaseSet->IndexOfHandle(IconHandle);
        if (index < ListView->Items()->Count())
            ListView->Items()->Item(index)->SetSelected(true);
    }
    FocusList();
    // Selecting an item from code is not a click, so the confirm button's state is worked out
    // here.
    ListViewClick(this);
}

void TSelectIconForm::ListViewClick(TObject*) {
    BitBtn1->SetEnabled(SelectedCount() == 1);
}

void TSelectIconForm::BitBtn1Click(TObject*) {
    // A double-click also lands here, even with nothing or several items selected, so the disabled
    // button alone is not enough of a guard.
    if (SelectedCount() != 1 || BaseSet == nullptr)
        return;
    IconImageObjectBaseClassV0100* icon = BaseSet->FindByText(SelectedItem()->Caption());
    if (icon == nullptr)
        return;
    // Choosing the icon that is already set counts as a cancel, which spares the caller a
    // pointless change. With IconHandle 12, picking icon 12 gives mrCancel; picking icon 15 stores
    // 15 and gives mrOk.
    if (icon->Handle != IconHandle) {
        IconHandle = icon->Handle;
        SetModalResult(mrOk);
    } else {
        SetModalResult(mrCancel);
    }
}

void TSelectIconForm::BitBtn2Click(TObject*) {
    Close();
}

void TSelectIconForm::CheckBox1Click(TObject*) {
    ListView->SetViewStyle(CheckBox1->Checked() ? vsSmallIcon : vsIcon);
    FocusList();
    ListViewClick(this);
}

void TSelectIconForm::BitBtn3Click(TObject*) {
    // The button's modal result (4) closes the chooser unless this ends with 1.
    auto* project = Library != nullptr
                        ? dynamic_cast<ProjectObjectBaseClassV0100*>(Library->ProjectItem())
                        : nullptr;
    if (project == nullptr)
        return;
    // The property dialog edits this temporary icon, so Library stays untouched until the user
    // confirms. Root and parent are set before the defaults are initialised, the same order
    // TBaseSet::BeginEdit uses.
    auto* temporary = new IconImageObjectBaseClassV0100();
    temporary->RootItem = Library->RootItem;
    temporary->ParentItem = Library;
    temporary->InitNewObjectDefaults();
    char number[16];
    // With 7 icons in the library the name becomes 图标0008. The width is a minimum: a count of 9999
    // gives five digits, which still fit the buffer.
    std::snprintf(number, sizeof number, "%04d", Library->ItemCount + 1);
    temporary->ItemName = AnsiString("图标") + number;

    // The temporary icon is the project's current item only while the dialog is open; the previous
    // one must be back before the temporary is deleted.
    AllProjectObjectBaseClassV0100* selected = project->CurrentItem;
    project->CurrentItem = temporary;
    int result = mrCancel;
    if (temporary->PropertyForm != nullptr)
        result = temporary->PropertyForm->ShowModal();
    project->CurrentItem = selected;
    if (result != mrOk) {
        delete temporary;
        FocusList();
        ListViewClick(this);
        return;
    }
    // A second object goes into the library and then receives the edited values, so the temporary
    // can be deleted on every path.
    auto* icon = new IconImageObjectBaseClassV0100();
    if (!Library->AddItem(icon)) {
        delete temporary;
        FocusList();
        return;
    }
    icon->CopyFrom(temporary);
    project->BeginDoRecord(DoAddObjects);
    project->AddDoBefore(icon);
    project->CommitDoRecord();
    // Closing the property dialog without OK must still ask before losing the icon.
    project->Modified = 1;
    if (MainForm != nullptr) {
        MainForm->RefreshUndoRedo();
        MainForm->AddChildNode(Library, icon, false);
    }
    // Taken from the icon in the library, not from the temporary, which is about to be deleted.
    IconHandle = icon->Handle;
    if (MainForm != nullptr)
        MainForm->RefreshIconList();
    delete temporary;
    SetModalResult(mrOk);
}

void TSelectIconForm::FormCloseQuery(TObject*, bool& CanClose) {
    // BitBtn1Click tests BaseSet for null, so a late click after this point does nothing.
    BaseSet.reset();
    CanClose = true;
}
