// The script tool under a seeded monkey: a new project, then random user
// actions as real events on the real main window and its forms (menus, tool
// buttons, the tree, the grid and its editors, the script editor, the
// debugger, the macro canvas, the memory view), with every box, modal form
// and file dialog answered by a click. A failing seed prints itself and its
// last actions; M63_MONKEY_SEED, M63_MONKEY_SEEDS and M63_MONKEY_ACTIONS
// replay it or run more.
#include "Debug.h"
#include "Gbk.h"
#include "Monkey.h"
#include "PrjData.h"
#include "PrjMacro.h"
#include "RealEvents.h"
#include "ScriptStartup.h"
#include "Unit1.h"
#include "scripttool/ScriptToolForms.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Script lines a person types, most of them valid.
const char* const ScriptLines[] = {
    "PRINT 1",       "A = A + 1", "WHILE 1", "WEND", "FOR I = 1 TO 3", "NEXT",
    "IF A > 2 THEN", "ENDIF",     "PRINT (", "END",  "B = A * 2",      "GOTO 1",
};
// Code texts, valid and not.
const char* const CodeTexts[] = {"12 34", "\"ab\"", "1,2 ab", "FF", "12 \"ab", "zz", "0", ""};

// Performs one random user action per call of Act. A method first looks at what is visible and
// enabled and returns without acting if its target isn't usable, so an action can be a no-op.
// Actions are logged before they are carried out, so that after a crash the last entry names the
// one that was running.
class ScriptMonkey {
public:
    // Keeps references, so both objects must outlive this one. RunSeed hands the same generator to
    // the Answerer, and one seed thus decides the actions and the answers together.
    ScriptMonkey(monkey::Random& random, monkey::ActionLog& log) : random_(random), log_(log) {}

    void Act() {
        // The position in this list is the case number in the switch below; a new entry must be
        // added at the same place in both. The weights add up to 92, so a tool button comes up in
        // 16 of 92 calls. Changing them changes what a known seed does.
        const std::vector<int> weights = {
            10, // a menu command
            16, // a tool button
            12, // a tree node
            6,  // keys or a right click in the tree
            12, // a grid cell
            14, // the open cell editor
            5,  // the script editor
            5,  // the debugger
            5,  // the macro canvas
            3,  // the memory view
            4,  // anything in the window
        };
        switch (random_.Weighted(weights)) {
        case 0:
            MenuCommand();
            break;
        case 1:
            ToolButton();
            break;
        case 2:
            TreeNode();
            break;
        case 3:
            TreeKeys();
            break;
        case 4:
            GridCell();
            break;
        case 5:
            CellEditor();
            break;
        case 6:
            ScriptEditor();
            break;
        case 7:
            Debugger();
            break;
        case 8:
            MacroCanvas();
            break;
        case 9:
            MemoryView();
            break;
        default:
            monkey::ActOn(MainForm->Widget()->window(), random_, log_);
            break;
        }
    }

    // Goes through the real menu like the later actions. RunSeed calls it once before the random
    // part, so that there is a project to work on.
    void NewProject() {
        QMenuBar* bar = MainForm->MainMenu1->MenuBar();
        log_.Add(QStringLiteral("menu ") + monkey::MenuPath(bar, MainForm->NewProject->Action()));
        monkey::ChooseMenu(bar, MainForm->NewProject->Action());
    }

private:
    void MenuCommand() {
        QMenuBar* bar = MainForm->MainMenu1->MenuBar();
        std::vector<QAction*> commands;
        // Exit would end the run; the download window waits for a device.
        for (QAction* a : monkey::MenuCommands(bar))
            if (a != MainForm->SystemExit->Action() && a != MainForm->DownLoad->Action())
                commands.push_back(a);
        // The pick is null when the list is empty.
        QAction* command = random_.Pick(commands);
        if (command == nullptr)
            return;
        log_.Add(QStringLiteral("menu ") + monkey::MenuPath(bar, command));
        monkey::ChooseMenu(bar, command);
    }

    void ToolButton() {
        // Collects the buttons a user could press now from the ten bars. The list is built anew
        // for each action because the previous one may have enabled or hidden some.
        std::vector<TControl*> buttons;
        for (TToolBar* bar :
             {MainForm->ToolBar1, MainForm->ToolBar2, MainForm->ToolBar3, MainForm->ToolBar4,
              MainForm->ToolBar5, MainForm->ToolBar6, MainForm->ToolBar7, MainForm->ToolBar8,
              MainForm->ToolBar9, MainForm->ToolBar10})
            for (int i = 0; i < bar->ButtonCount(); ++i)
                if (TToolButton* b = bar->Buttons(i); b->Visible() && b->Enabled())
                    buttons.push_back(b);
        TControl* button = random_.Pick(buttons);
        if (button == nullptr)
            return;
        log_.Add(QStringLiteral("tool button ") + QString::fromLatin1(button->Name().c_str()) +
                 " " + vcl::ToQString(button->Hint()));
        real::Click(button);
    }

    // Gives a random item and, through index, its position in the iterator's depth-first order.
    // The index goes into the log to name the node; it is left unchanged when the tree is empty.
    QTreeWidgetItem* RandomNode(QTreeWidget* tree, int& index) {
        std::vector<QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            items.push_back(*it);
        if (items.empty())
            return nullptr;
        index = random_.Below(static_cast<int>(items.size()));
        return items[static_cast<size_t>(index)];
    }

    // A random node scrolled into view, and the middle of its row.
    bool RandomNodePoint(QTreeWidget* tree, int& index, QPoint& at) {
        QTreeWidgetItem* item = RandomNode(tree, index);
        if (item == nullptr)
            return false;
        // Must come before the rectangle is read: a row under a collapsed parent has an empty one,
        // and scrolling opens the parents.
        tree->scrollToItem(item);
        // In viewport coordinates, which is why callers click tree->viewport() and not the tree
        // itself.
        at = tree->visualItemRect(item).center();
        return true;
    }

    void TreeNode() {
        auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView->Widget());
        int index = 0;
        QPoint at;
        if (!RandomNodePoint(tree, index, at))
            return;
        if (random_.Chance(85)) {
            log_.Add(QStringLiteral("tree click node %1").arg(index));
            real::Click(tree->viewport(), at);
        } else {
            log_.Add(QStringLiteral("tree double click node %1").arg(index));
            real::DoubleClick(tree->viewport(), at);
        }
    }

    // A right click, a paste with Ctrl+V or a navigation key, with equal chances. The keyboard
    // cases click the node first so that the tree has the focus.
    void TreeKeys() {
        auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView->Widget());
        int index = 0;
        QPoint at;
        if (!RandomNodePoint(tree, index, at))
            return;
        switch (random_.Below(3)) {
        case 0:
            log_.Add(QStringLiteral("tree right click node %1").arg(index));
            real::Click(tree->viewport(), at, Qt::RightButton);
            break;
        case 1:
            log_.Add(QStringLiteral("tree click node %1, Ctrl+V").arg(index));
            real::Click(tree->viewport(), at);
            real::Key(Qt::Key_V, Qt::ControlModifier);
            break;
        default: {
            const Qt::Key keys[] = {Qt::Key_Up,  Qt::Key_Down, Qt::Key_Home,
                                    Qt::Key_End, Qt::Key_F1,   Qt::Key_Return};
            const Qt::Key key = keys[random_.Below(6)];
            log_.Add(QStringLiteral("tree click node %1, key %2").arg(index).arg(int(key), 0, 16));
            real::Click(tree->viewport(), at);
            real::Key(key);
            break;
        }
        }
    }

    // The middle of a cell, moved by 2 pixels each way: a cell from 0, 0 to 20, 18 gives 12, 11.
    QPoint CellPoint(int col, int row) {
        const TRect r = MainForm->CodeEdit->CellRect(col, row);
        return QPoint(2 + (r.Left + r.Right) / 2, 2 + (r.Top + r.Bottom) / 2);
    }

    void GridCell() {
        TStringGrid* grid = MainForm->CodeEdit;
        if (!grid->Widget()->isVisible() || grid->Width() < 8 || grid->Height() < 8)
            return;
        // One past the last row on view, limited by the row count. With 100 rows, top row 10 and
        // 20 visible, this is 30 and the row is drawn from 10 to 29. The inner min keeps the lower
        // bound from passing the upper one when the top row lies beyond the end.
        const int rows = std::min(grid->RowCount(), grid->TopRow() + grid->VisibleRowCount());
        const int row =
            rows > 0 ? random_.Between(std::min(grid->TopRow(), rows - 1), rows - 1) : 0;
        const int col = random_.Below(4);
        const QPoint at = CellPoint(col, row);
        // A column may lie outside a narrow grid, and a click there would land on some other
        // widget or on none.
        if (at.x() >= grid->Width() || at.y() >= grid->Height())
            return;
        switch (random_.Weighted({4, 6, 2, 1})) {
        case 0:
            log_.Add(QStringLiteral("grid click cell %1,%2").arg(col).arg(row));
            real::Click(grid, at);
            break;
        case 1:
            log_.Add(QStringLiteral("grid double click cell %1,%2").arg(col).arg(row));
            real::DoubleClick(grid, at);
            break;
        case 2:
            log_.Add(QStringLiteral("grid right click cell %1,%2").arg(col).arg(row));
            real::Click(grid, at, Qt::RightButton);
            break;
        default:
            log_.Add(QStringLiteral("grid click cell %1,%2, Enter").arg(col).arg(row));
            real::Click(grid, at);
            real::Key(Qt::Key_Return);
            break;
        }
    }

    // Works on whichever cell editor is open. The delay lists come first; the text editor is tried
    // only when they are hidden. If neither is open the action does nothing.
    void CellEditor() {
        if (MainForm->DlyEdit->Visible()) {
            TComboBox* lists[] = {MainForm->MSlt, MainForm->SSlt, MainForm->MSSlt};
            TComboBox* list = lists[random_.Below(3)];
            log_.Add(
                QStringLiteral("delay editor %1").arg(QString::fromLatin1(list->Name().c_str())));
            real::Click(list);
            // Moves the choice in the opened list, then either accepts it with Enter or drops it
            // with Escape.
            real::Key(random_.Chance(50) ? Qt::Key_Down : Qt::Key_Up);
            real::Key(random_.Chance(70) ? Qt::Key_Return : Qt::Key_Escape);
            if (random_.Chance(50)) {
                log_.Add(QStringLiteral("grid click away from the delay editor"));
                real::Click(MainForm->CodeEdit, CellPoint(0, 0));
            }
            return;
        }
        // Key events name no target and go to the widget with the focus, so a visible editor
        // without the focus isn't enough.
        if (!MainForm->CodeInput->Visible() || !MainForm->CodeInput->Focused())
            return;
        // Case 0 types, 1 to 5 pick a key from the table below, and 6 pastes. The weights sum to
        // 15, so typing comes up 6 times in 15 and Enter 3 times.
        const int choice = random_.Weighted({6, 3, 2, 1, 1, 1, 1});
        switch (choice) {
        case 0: {
            // The 8 is the number of entries in CodeTexts and has to change with it: too small
            // leaves texts unused, too large reads past the array.
            const QString text = random_.Chance(70)
                                     ? QString::fromLatin1(CodeTexts[random_.Below(8)])
                                     : random_.Text(8);
            log_.Add(QStringLiteral("editor types \"%1\"").arg(text));
            real::Type(text);
            break;
        }
        case 6:
            monkey::PasteInto(MainForm->CodeInput->Widget(), random_, log_);
            break;
        default: {
            static const struct {
                Qt::Key key;
                const char* name;
            } keys[] = {{Qt::Key_Return, "Enter"},
                        {Qt::Key_Escape, "Escape"},
                        {Qt::Key_Tab, "Tab"},
                        {Qt::Key_Down, "Down"},
                        {Qt::Key_Up, "Up"}};
            // Shifted by one because choice 0 is the typing: choice 1 is Enter and choice 5 is Up.
            const auto& k = keys[choice - 1];
            log_.Add(QStringLiteral("editor %1").arg(QLatin1String(k.name)));
            real::Key(k.key);
            break;
        }
        }
    }

    // Needs the script view to be showing. A quarter of the actions paste; the rest type one to
    // three lines, each ended with Enter, so that programs build up over several calls.
    void ScriptEditor() {
        if (MyTree.ViewMode != ViewScript || !MainForm->SynEdit->Widget()->isVisible() ||
            MainForm->SynEdit->Height() < 8)
            return;
        if (random_.Chance(25)) {
            monkey::PasteInto(MainForm->SynEdit->Widget(), random_, log_);
            return;
        }
        log_.Add(QStringLiteral("script editor click"));
        real::Click(MainForm->SynEdit);
        const int lines = random_.Between(1, 3);
        for (int i = 0; i < lines; ++i) {
            // The 12 matches the entries in ScriptLines and must be kept equal to their number.
            const QString line = QString::fromLatin1(ScriptLines[random_.Below(12)]);
            log_.Add(QStringLiteral("script editor types \"%1\"").arg(line));
            real::Type(line);
            real::Key(Qt::Key_Return);
        }
    }

    // Presses the main window's debug button when the debugger isn't open, and in 30 of 100 calls
    // even when it is. Otherwise it works one of the debugger's own controls.
    void Debugger() {
        if (DebugForm == nullptr || !DebugForm->Visible() || random_.Chance(30)) {
            if (MainForm->ToolButtonDebug->Enabled()) {
                log_.Add(QStringLiteral("Debug Script"));
                real::Click(MainForm->ToolButtonDebug);
            }
            return;
        }
        // Brings the debugger to the front so that it takes the input; the main window is made
        // active again at the end for the next action.
        real::Activate(DebugForm->Widget());
        switch (random_.Weighted({4, 2, 3, 1, 2})) {
        case 0:
            log_.Add(QStringLiteral("debugger Step"));
            real::Click(DebugForm->ToolButton2);
            break;
        case 1:
            log_.Add(QStringLiteral("debugger Run"));
            real::Click(DebugForm->ToolButton3);
            break;
        case 2:
            log_.Add(QStringLiteral("debugger Stop"));
            real::Click(DebugForm->ToolButton4);
            break;
        case 3:
            log_.Add(QStringLiteral("debugger Reset"));
            real::Click(DebugForm->ToolButton1);
            break;
        default: {
            TControl* list = DebugForm->SynList;
            // The max keeps the range valid for a list lower than 8 pixels, where the height less
            // 4 would fall below 4.
            const QPoint at(60, random_.Between(4, std::max(4, list->Height() - 4)));
            log_.Add(QStringLiteral("debugger double click listing at %1").arg(at.y()));
            real::DoubleClick(list->Widget(), at);
            break;
        }
        }
        if (random_.Chance(20)) {
            log_.Add(QStringLiteral("debugger anything"));
            monkey::ActOn(DebugForm->Widget()->window(), random_, log_);
        }
        real::Activate(MainForm->Widget());
    }

    // Aims at one of the first three keys of the top row: x is 52, 144 or 236, and y is 32. There
    // may be no key at that point, in which case the action hits the empty canvas.
    void MacroCanvas() {
        TImage* canvas = MainForm->PaintBox;
        if (canvas->Width() < 8)
            return;
        // The keys sit in a grid of 92 x 52 from 12, 12.
        const QPoint key(12 + 92 * random_.Below(3) + 40, 12 + 20);
        switch (random_.Weighted({3, 2, 3})) {
        case 0:
            log_.Add(QStringLiteral("macro canvas click %1,%2").arg(key.x()).arg(key.y()));
            real::Click(canvas, key);
            break;
        case 1:
            log_.Add(QStringLiteral("macro canvas double click %1,%2").arg(key.x()).arg(key.y()));
            real::DoubleClick(canvas, key);
            break;
        default: {
            // A drag from the key onto a cell of the grid.
            TStringGrid* grid = MainForm->CodeEdit;
            // Rows 1 to 6, fewer if the grid is shorter; the max still gives row 1 when the grid
            // has a single row.
            const int row = random_.Between(1, std::max(1, std::min(grid->RowCount() - 1, 6)));
            const QPoint target =
                grid->Widget()->mapTo(canvas->Widget()->window(), CellPoint(3, row));
            // The drag takes both of its ends in canvas coordinates, but the target belongs to the
            // grid. The point therefore goes from the grid to the shared window and from there to
            // the canvas, and may well lie outside the canvas.
            const QPoint to = canvas->Widget()->mapFrom(canvas->Widget()->window(), target);
            log_.Add(QStringLiteral("macro canvas drag %1,%2 to grid row %3")
                         .arg(key.x())
                         .arg(key.y())
                         .arg(row));
            real::Drag(canvas->Widget(), key, to);
            break;
        }
        }
    }

    void MemoryView() {
        TListBox* list = MainForm->MemoryList;
        if (MyTree.ViewMode != ViewMemory || list->Width() < 8)
            return;
        // Positions are counted in character widths. With a width of 8 and a draw of 2, x is (10 +
        // 8) * 8 + 8 = 152.
        const int w = list->Canvas()->TextWidth("0");
        const QPoint at((10 + 4 * random_.Below(16)) * w + w,
                        list->ItemHeight() * random_.Between(1, 6) + list->ItemHeight() / 2);
        log_.Add(QStringLiteral("memory double click %1,%2").arg(at.x()).arg(at.y()));
        real::DoubleClick(list->Widget(), at);
        // The double click doesn't have to open the editor; typing without it would send the keys
        // elsewhere.
        if (MainForm->MemoryEdit->Visible()) {
            const QString text = random_.Chance(70)
                                     ? QStringLiteral("0x%1").arg(random_.Below(256), 0, 16)
                                     : random_.Text(5);
            log_.Add(QStringLiteral("memory types \"%1\", Enter").arg(text));
            // Moves the caret behind the text already there, so that the typed text is added to
            // it.
            real::Key(Qt::Key_End);
            real::Type(text);
            real::Key(Qt::Key_Return);
        }
    }

    monkey::Random& random_;
    monkey::ActionLog& log_;
};

// One seed: the program's forms, a new project, the actions, the forms freed.
void RunSeed(uint64_t seed, int actions) {
    // Declared first, so the folder is removed last, after the objects that use it are gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    monkey::Random random(seed);
    monkey::ActionLog log;
    log.Begin(seed);
    // Hands over a pointer to a local log, which is taken back near the end of this function
    // before the log is destroyed.
    monkey::PrintOnCrash(&log);
    monkey::StallWatch stall(log);
    // MyPrjData is global and outlives a seed. Without an empty history a seed would start from
    // what the previous one typed and could not be replayed alone.
    MyPrjData.HistoryCount = 0;
    for (AnsiString& text : MyPrjData.CodeHistory)
        text = "";
    CreateScriptForms();
    ASSERT_NE(MainForm, nullptr);
    MainForm->SetBounds(0, 0, 900, 700);
    MainForm->Show();
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    {
        // Lives for this block only: it answers the boxes the actions open and is gone before the
        // forms are freed.
        monkey::Answerer answerer(random, log, folder.path());
        ScriptMonkey acts(random, log);
        acts.NewProject();
        answerer.WaitIdle();
        // Stops at the first failure, so the end of the log shows the actions that led to it.
        for (int i = 0; i < actions && !::testing::Test::HasFailure(); ++i) {
            // With no active window the key events would have no receiver.
            if (QApplication::activeWindow() == nullptr)
                real::Activate(MainForm->Widget());
            acts.Act();
            // The next action may start only when the boxes and modal forms of this one are
            // closed.
            EXPECT_TRUE(answerer.WaitIdle()) << "a window stayed open";
            EXPECT_TRUE(MainForm->Visible());
        }
        // A script still running would go on using forms that are about to be freed.
        if (DebugForm != nullptr)
            DebugForm->StopRun();
        answerer.WaitIdle();
    }
    if (::testing::Test::HasFailure())
        ADD_FAILURE() << log.Report();
    monkey::PrintOnCrash(nullptr);
    // The globals are put back for the next seed while the forms still exist; freeing the forms
    // comes last. MacroFixture tears down in the same order.
    MyPrjData.CloseConfirmed = 0;
    MyTree.Modified = 0;
    ResetProject(MyTree);
    MyPrjData.InputAccepted = 1;
    MyPrjMacro.ResetPrjMacro();
    FreeScriptToolForms();
}

} // namespace

// Runs consecutive seeds beginning at the plan's first one and stops after a seed that failed, so
// its report isn't followed by others. Each seed creates and frees its own forms.
TEST(ScriptToolMonkey, RandomRealEventsLeaveNoFault) {
    const monkey::Plan plan = monkey::PlanFromEnvironment({1, 3, 250});
    for (int s = 0; s < plan.Seeds && !HasFailure(); ++s) {
        SCOPED_TRACE(::testing::Message() << "seed " << plan.FirstSeed + s);
        RunSeed(plan.FirstSeed + s, plan.Actions);
    }
}
