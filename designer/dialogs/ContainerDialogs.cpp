/*
 * Holds the steps shared by dialogs that edit the keys of a container. TakeContainerKeys collects
 * the keys after checking their types, FindKeyAt turns a point into an index in such a list, and
 * ApplyKeyCopies writes edited copies back by the same index. KeyNameMapEntry and FillMappedEntry
 * connect properties to controls, and the last two helpers handle colours and grid layout.
 */
#include "ContainerDialogs.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "MainForm.h"
#include "ProjectObjectBaseClassV0100.h"

#include "Option.h"

#include "ExtCtrls.h"
#include "Forms.h"
#include "Grids.h"
#include "StdCtrls.h"

#include <algorithm>

int FindKeyAt(const std::vector<AllProjectObjectBaseClassV0100*>& keys, int x, int y) {
    for (size_t i = 0; i < keys.size(); ++i) {
        const AllProjectObjectBaseClassV0100* k = keys[i];
        // The right and bottom edges are excluded, so touching keys never both match: Left 10 and
        // Width 20 cover x from 10 to 29. Where keys overlap, the earlier one wins.
        if (k != nullptr && k->Left <= x && x < k->Left + k->Width && k->Top <= y &&
            y < k->Top + k->Height)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<AllProjectObjectBaseClassV0100*>
TakeContainerKeys(AllProjectObjectBaseClassV0100* container, const std::vector<int>& types,
                  const char* method) {
    std::vector<AllProjectObjectBaseClassV0100*> keys;
    AllProjectObjectBaseClassV0100* child = container != nullptr ? container->FirstItem : nullptr;
    for (int type : types) {
        // The parent test stops the walk when NextItem leads out of the container.
        if (child == nullptr || child->ItemType != type || child->ParentItem != container)
            break;
        keys.push_back(child);
        child = child->NextItem;
    }
    // An early stop leaves the list short: with three types and a mismatch at the second, one key
    // was collected, so the warning appears and the caller gets nothing rather than a partial
    // list.
    if (keys.size() == types.size())
        return keys;
    Application->MessageBox(AnsiString("按键容器中的按键与预期的排列不符，不能编辑。\r\n") + method,
                            "System Warning", MB_OK);
    return {};
}

void FillMappedEntry(AllProjectObjectBaseClassV0100* object, const ControlMapEntry& entry,
                     const AnsiString& title, const AnsiString& value) {
    if (entry.TitleHolder != nullptr)
        entry.TitleHolder->SetCaption(title);
    if (entry.ValueEdit != nullptr)
        entry.ValueEdit->SetText(value);
    if (entry.ChoiceCombo != nullptr) {
        const PropertiyEditDataStruct edit = object->EditTypeSelect(title);
        // The items must be replaced before the index is looked up, or the position would refer to
        // the old list.
        entry.ChoiceCombo->Items()->SetText(edit.Choices);
        // Several choices leave the edit value empty: the shown value stands in.
        entry.ChoiceCombo->SetItemIndex(
            entry.ChoiceCombo->Items()->IndexOf(edit.ValueText.IsEmpty() ? value : edit.ValueText));
    }
    if (entry.ValuePanel != nullptr)
        entry.ValuePanel->SetText(value);
    if (entry.ValueDisplay != nullptr)
        entry.ValueDisplay->SetText(value);
}

void ApplyDialogColors(TForm* form) {
    form->SetColor(OptionForm != nullptr ? OptionForm->FormColor : clBtnFace);
    form->Font()->SetColor(OptionForm != nullptr ? OptionForm->FormTextColor : clBlack);
}

void FitTwoColumnGrid(TStringGrid* grid, int scrollRows, int lookAhead) {
    TCanvas* canvas = grid->Canvas();
    // TextWidth measures with the canvas font, so it must first match the font of the grid.
    canvas->Font()->Assign(*grid->Font());
    int widest = 0;
    for (int r = 0; r < grid->RowCount(); ++r)
        widest = std::max(widest, canvas->TextWidth(grid->Cells(0, r)));
    const int w = widest + 32;
    grid->SetColWidths(0, w);
    // With a grid 300 wide and a widest text of 68, column 0 gets 100 and column 1 gets 196, or
    // 178 from scrollRows rows on.
    grid->SetColWidths(1, grid->Width() - w - (grid->RowCount() < scrollRows ? 4 : 22));
    if (grid->Row() - grid->TopRow() > lookAhead)
        grid->SetTopRow(grid->TopRow() + 1);
}

bool KeyNameMapEntry(int index, TLabel* nameTitle, TEdit* name, TLabel* pageTitle, TComboBox* page,
                     ControlMapEntry& entry) {
    if (index < 0 || index > 9)
        return false;
    // Clears what the caller's entry held before, so indexes 2 to 9 return true with no controls
    // and FillMappedEntry has nothing to fill.
    entry = ControlMapEntry();
    if (index == 0) {
        entry.TitleHolder = nameTitle;
        entry.ValueEdit = name;
    } else if (index == 1) {
        entry.TitleHolder = pageTitle;
        entry.ChoiceCombo = page;
    }
    return true;
}

void ApplyKeyCopies(const std::vector<AllProjectObjectBaseClassV0100*>& keys,
                    const std::vector<AllProjectObjectBaseClassV0100*>& copies) {
    ProjectObjectBaseClassV0100* project = MainForm != nullptr ? MainForm->Project : nullptr;
    if (project == nullptr)
        return;
    project->BeginDoRecord(DoChangeObjects);
    for (size_t i = 0; i < keys.size() && i < copies.size(); ++i) {
        // The order matters: the key is recorded before CopyFrom overwrites it and again
        // afterwards, so the step holds both states.
        project->AddDoBefore(keys[i]);
        keys[i]->CopyFrom(copies[i]);
        project->SetDoAfter(keys[i]);
    }
    project->CommitDoRecord();
    MainForm->RefreshUndoRedo();
}
