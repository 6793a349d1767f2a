/*
 * Moves the code list and key settings from a TBaseSet into whichever controls a dialog lists in
 * CodeTabControls, and keeps the commands enabled to match. FillCodeTab loads everything and ends
 * in ApplyKeyIdOnly, which switches between key-ID and code-list use and calls RefreshCodeGrid for
 * the finer rules. The remaining functions create the grid, paint its header and connect row
 * commands to clicks.
 */
#include "CodeTab.h"

#include "Grids.h"
#include "Option.h"
#include "StdCtrls.h"
#include "SysUtils.h"

void SelectChoice(TComboBox* combo, const AnsiString& items, const AnsiString& value) {
    if (combo == nullptr)
        return;
    combo->Items()->SetText(items);
    const int index = combo->Items()->IndexOf(value);
    // A value missing from the items shows the first one without changing the helper: "4次/秒"
    // selects index 2, while "3次/秒" is not found (-1) and shows "无".
    combo->SetItemIndex(index >= 0 ? index : 0);
}

void FillCodeTab(TBaseSet* helper, const CodeTabControls& tab, EditCtlCode* rows) {
    helper->LoadCodeList(tab.Grid, rows);
    const std::pair<TLabel*, const char*> labels[] = {
        {tab.KeyIdLabel, "按键ID"},     {tab.LatchingLabel, "使用自锁功能"},
        {tab.GroupLabel, "分组号"},     {tab.RepeatLabel, "重复频率"},
        {tab.SemaphoreLabel, "信号量"}, {tab.KeyValueLabel, "按键值"}};
    for (const auto& [label, text] : labels)
        if (label != nullptr)
            label->SetCaption(text);
    // The key-ID check box and combo are used without a null test, so each dialog must supply
    // them; the latching check box is optional.
    tab.KeyIdCheck->SetChecked(helper->KeyIdEnabled != 0);
    SelectChoice(tab.KeyIdCombo, helper->KeyIdChoices, IntToStr(helper->KeyId));
    if (tab.LatchingCheck != nullptr)
        tab.LatchingCheck->SetChecked(helper->Latching != 0);
    SelectChoice(tab.GroupCombo, helper->ByteChoices, IntToStr(helper->GroupNumber));
    SelectChoice(tab.SemaphoreCombo, helper->ByteChoices, IntToStr(helper->Semaphore));
    SelectChoice(tab.KeyValueCombo, helper->ByteChoices, IntToStr(helper->KeyValue));
    SelectChoice(tab.RepeatCombo, "无\r\n8次/秒\r\n4次/秒\r\n2次/秒\r\n1次/秒",
                 helper->RepeatRateText);
    // Must follow LoadCodeList, since the enabling looks at the rows now in the grid.
    ApplyKeyIdOnly(helper, tab);
}

void ApplyKeyIdOnly(TBaseSet* helper, const CodeTabControls& tab) {
    // The sense is inverted: KeyIdEnabled = 1 gives enable = false, so the code commands go off
    // and the key-ID combo goes on.
    const bool enable = helper->KeyIdEnabled == 0;
    for (TControl* c : tab.VisibleCommands)
        c->SetEnabled(enable);
    for (TControl* c : {tab.Delete, tab.MoveUp, tab.MoveDown, static_cast<TControl*>(tab.Grid)})
        if (c != nullptr)
            c->SetEnabled(enable);
    tab.KeyIdCombo->SetEnabled(!enable);
    // Runs after the blanket enabling above, because it switches add and delete commands off again
    // where the grid's contents do not allow them.
    if (enable)
        RefreshCodeGrid(helper, tab, TBaseSet::CanAddRows(tab.Grid));
}

void RefreshCodeGrid(TBaseSet* helper, const CodeTabControls& tab, bool enable) {
    // Without this return, a refresh after a grid change would re-enable commands that
    // ApplyKeyIdOnly switched off.
    if (helper->KeyIdEnabled != 0)
        return;
    for (TControl* c : tab.AddCommands)
        c->SetEnabled(enable);
    // An empty first cell marks the selected row as holding nothing to delete.
    if (tab.Delete != nullptr)
        tab.Delete->SetEnabled(!tab.Grid->Cells(0, tab.Grid->Row()).IsEmpty());
    if (tab.SaveMacro != nullptr)
        tab.SaveMacro->SetEnabled(!TBaseSet::IsEmptyList(tab.Grid));
}

void DrawCodeGridHeader(TStringGrid* grid, int col, int row, const TRect& rect) {
    if (row != 0)
        return;
    TCanvas* canvas = grid->Canvas();
    canvas->Font()->SetColor(OptionForm != nullptr ? OptionForm->FormTextColor : clBlack);
    canvas->Brush()->SetColor(OptionForm != nullptr ? OptionForm->FormColor : clBtnFace);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    const AnsiString text = grid->Cells(col, row);
    const int w = canvas->TextWidth(text);
    // In a cell 100 wide, text 40 wide starts at 30; text 120 wide starts at 0, so its beginning
    // stays visible.
    const int x = w < rect.Width() ? (rect.Width() - w) / 2 : 0;
    canvas->TextOut(rect.Left + x, rect.Top + 2, text);
}

TStringGrid* MakeCodeGrid(TComponent* owner, TWinControl* parent, int x, int y, int w, int h) {
    auto* grid = new TStringGrid(owner);
    grid->SetName("StringGrid");
    grid->SetParent(parent);
    grid->SetBounds(x, y, w, h);
    grid->SetColCount(3);
    grid->SetFixedCols(0);
    grid->SetRowCount(2);
    grid->SetDefaultRowHeight(18);
    grid->SetScrollBars(ssVertical);
    // The local options are a copy, so the added flag takes effect only once they are set back.
    TGridOptions options = grid->Options();
    options << goRowSelect;
    grid->SetOptions(options);
    return grid;
}

void WireCodeRowCommand(TControl* control, TBaseSet* const& helper, TStringGrid* grid,
                        EditCtlCode* const& rows, CodeRowCommand run, std::function<void()> after) {
    // Helper and rows are captured by reference to the caller's own pointers, so pass variables
    // that outlive the control, never temporaries.
    control->OnClick = [&helper, grid, &rows, run, after](TObject*) {
        if (helper == nullptr || rows == nullptr)
            return;
        (helper->*run)(grid, rows);
        if (after)
            after();
    };
}
