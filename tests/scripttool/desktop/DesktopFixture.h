// The script tool's main window as the program makes it, shown and active on a
// real X server, driven by real keys and mouse.
#pragma once

#include "Gbk.h"
#include "PrjData.h"
#include "RealEvents.h"
#include "ScriptStartup.h"
#include "Unit1.h"
#include "scripttool/ScriptToolForms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::fill(std::begin(MyTree.MemoryImage), std::end(MyTree.MemoryImage), uint8_t{0});
        MyPrjData.HistoryCount = 0;
        for (AnsiString& text : MyPrjData.CodeHistory)
            text = "";
        CreateScriptForms();
        ASSERT_NE(MainForm, nullptr);
        MainForm->SetBounds(0, 0, 780, 560);
        MainForm->Show();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
    }
    void TearDown() override {
        MyPrjData.CloseConfirmed = 0;
        MyTree.Modified = 0;
        ResetProject(MyTree);
        MyPrjData.InputAccepted = 1;
        FreeScriptToolForms();
    }

public:
    // The point in the middle of a grid cell, in the grid widget's coordinates.
    static QPoint CellPoint(int col, int row) {
        const TRect r = MainForm->CodeEdit->CellRect(col, row);
        return QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2);
    }
    // Clicks the tree node with this absolute index (4 memory, 6 the first slot).
    static void ClickNode(int index) {
        auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView->Widget());
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItemIterator it(tree);
        for (int i = 0; i < index && *it != nullptr; ++i)
            ++it;
        ASSERT_NE(*it, nullptr);
        real::Click(tree->viewport(), tree->visualItemRect(*it).center());
    }
    // Chooses a menu command by clicking the menu bar, then the item.
    static void ChooseMenu(TMenuItem* menu, TMenuItem* item) {
        QMenuBar* bar = MainForm->MainMenu1->MenuBar();
        ASSERT_NE(bar, nullptr);
        real::Click(bar, bar->actionGeometry(menu->Action()).center());
        QMenu* popup = menu->Action()->menu();
        ASSERT_TRUE(real::WaitUntil([popup] { return popup->isVisible(); }));
        real::Click(popup, popup->actionGeometry(item->Action()).center());
    }
    static QAbstractItemView* MemoryView() {
        return qobject_cast<QAbstractItemView*>(MainForm->MemoryList->Widget());
    }
    // Clicks byte k of memory row 0, which opens its entry box.
    static void ClickByte(int k) {
        const int w = MainForm->MemoryList->Canvas()->TextWidth("0");
        const int h = MainForm->MemoryList->ItemHeight();
        real::Click(MemoryView()->viewport(), QPoint((10 + 4 * k) * w + w, h + h / 2));
        ASSERT_TRUE(real::WaitUntil([] { return MainForm->MemoryEdit->Focused(); }));
    }
    static QPlainTextEdit* ScriptEditor() {
        auto* editor = qobject_cast<QPlainTextEdit*>(MainForm->SynEdit->Widget());
        return editor != nullptr ? editor
                                 : MainForm->SynEdit->Widget()->findChild<QPlainTextEdit*>();
    }

protected:
    real::Watchdog watchdog;
};
