// The script tool's main window as the program makes it (constructor and
// FormCreate), with the rename dialog and the picture window, dialogs scripted.
#pragma once

#include "Btnren.h"
#include "PrjData.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds this overload by the argument's type and uses it to print a failed comparison
// as quoted text instead of raw bytes.
static inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << s.str() << '"';
}

// GoogleTest builds a new object for each test, so the scripted dialogs are in place before SetUp
// and outlast TearDown. The project data is global and survives the object, so it is reset by
// hand.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::fill(std::begin(MyTree.MemoryImage), std::end(MyTree.MemoryImage), 0);
        MyPrjData.HistoryCount = 0;
        MyPrjData.EditText = "";
        MyPrjData.CurrentCodeRow = nullptr;
        MyPrjData.CurrentSlot = nullptr;
        // The pointer stays local, yet F() reads MainForm, so creating the form is what sets that
        // global. Both dialogs exist before DoCreate runs.
        auto* form = new TMainForm(nullptr);
        BtnRename = new TBtnRename(nullptr);
        Marn = new TMarn(nullptr);
        form->DoCreate();
        form->SetBounds(0, 0, 900, 640);
        form->Show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        ResetProject(MyTree);
        MyTree.CodeMode = 0;
        delete Marn;
        Marn = nullptr;
        delete BtnRename;
        BtnRename = nullptr;
        delete MainForm;
        QCoreApplication::processEvents();
    }

    TMainForm* F() { return MainForm; }
    TStringGrid* Grid() { return MainForm->CodeEdit; }
    TComboBox* Input() { return MainForm->CodeInput; }
    AnsiString Cell(int c, int r) { return MainForm->CodeEdit->Cells(c, r); }
    void Select(int index) { MainForm->SelectNode(index); }
    int AddKey() {
        MainForm->BtnAddClick(nullptr);
        // Relies on the click leaving the new key selected. Six fixed nodes come first, so the
        // first key, at index 6, returns 1.
        return MainForm->SelectedIndex() - 5;
    }
    // The slot is dereferenced unchecked, so n must be an existing key, as returned by AddKey.
    // Writing through the reference bypasses the grid.
    BtnDef& Key(int n) { return *MyPrjData.FindSlot(n)->Key; }
    void At(int c, int r) {
        Grid()->SetRow(r);
        Grid()->SetCol(c);
    }
    // A double click on cell (c, r) as the grid's handler gets it.
    void Open(int c, int r) {
        At(c, r);
        MainForm->CodeEditDblClick(Grid());
    }
    void Press(TControl* control, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        user::Key(control, key, m);
    }
    int Boxes() { return static_cast<int>(dialogs.MessageBoxes().size()); }
    // Gives an empty string when no box was shown, so use Boxes() to tell that from a box without
    // text.
    AnsiString LastBox() {
        return dialogs.MessageBoxes().empty() ? AnsiString() : dialogs.MessageBoxes().back().Text;
    }

    ScriptedDialogs dialogs;
};

// A file of the screenshot folder, the folder made when missing.
inline QString ShotPath(const char* name) {
    // M63_BINARY_DIR has to be a string literal for this joining to compile. The result of mkpath
    // is ignored; a folder that could not be made shows up when the caller's save fails.
    QDir dir(QStringLiteral(M63_BINARY_DIR "/screenshots/scripttool"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QString::fromLatin1(name));
}
