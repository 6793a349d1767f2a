// The script tool's main window and rename dialog over a reset project, with
// the dialogs scripted.
#pragma once

#include "Btnren.h"
#include "PrjData.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <ostream>

// Texts print as GBK bytes.
static inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << s.str() << '"';
}

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        new TMainForm(nullptr);
        BtnRename = new TBtnRename(nullptr);
        MyPrjData.HistoryCount = 0;
        MyPrjData.DelayTotal = 0;
        MyPrjData.EditText = "";
        MyPrjData.CurrentCodeRow = nullptr;
        MyPrjData.CurrentSlot = nullptr;
        ResetProject(MyTree);
        BuildProjectTree(MyTree);
    }
    void TearDown() override {
        ResetProject(MyTree);
        delete BtnRename;
        BtnRename = nullptr;
        delete MainForm;
        QCoreApplication::processEvents();
    }

    TMainForm* F() { return MainForm; }
    TStringGrid* Grid() { return MainForm->CodeEdit; }
    AnsiString Cell(int c, int r) { return MainForm->CodeEdit->Cells(c, r); }
    int Nodes() { return MainForm->TreeView->Items()->Count(); }
    AnsiString NodeText(int i) { return MainForm->TreeView->Items()->Item(i)->Text(); }
    void Select(int index) { MainForm->SelectNode(index); }
    // Adds a key after the selected node as the menu does and answers its ordinal.
    int AddKey() {
        MainForm->BtnAddClick(nullptr);
        return MainForm->SelectedIndex() - 5;
    }
    BtnDef& Key(int n) { return *MyPrjData.FindSlot(n)->Key; }
    ScriptButton& Script(int n) { return *MyPrjData.FindSlot(n)->Script; }
    // Selects grid cell (c, r) of the shown view.
    void At(int c, int r) {
        Grid()->SetRow(r);
        Grid()->SetCol(c);
    }
    // Stores text into a cell as the cell editor's exit does.
    bool Store(int c, int r, const AnsiString& text, int listIndex = -1) {
        At(c, r);
        MyPrjData.EditText = text;
        const int node = MainForm->SelectedIndex();
        return MyPrjData.StoreCell(MainForm->SelectedLevel(),
                                   MyTree.ViewMode == ViewSerial ? node : node - 5, listIndex, c,
                                   r);
    }
    int Boxes() { return static_cast<int>(dialogs.MessageBoxes().size()); }
    AnsiString LastBox() {
        return dialogs.MessageBoxes().empty() ? AnsiString() : dialogs.MessageBoxes().back().Text;
    }

    ScriptedDialogs dialogs;
};
