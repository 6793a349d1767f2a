// The designer under a seeded monkey: a new project, then random actions of a
// person given as real events (menus, the page windows, the project tree, the
// tool bars, keys), with every box, dialog and file dialog answered by clicks.
// M63_MONKEY_SEED, M63_MONKEY_SEEDS and M63_MONKEY_ACTIONS choose the run
// (scripts/monkey runs more of them).
#include "EventsFixture.h"
#include "Gbk.h"
#include "MainForm.h"
#include "Menus.h"
#include "Monkey.h"
#include "ProjectGlobals.h"
#include "Subwin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QKeySequence>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const monkey::Plan& RunPlan() {
    // Read from the environment once, so the list of seeds and the length of each run come from
    // the same plan.
    static const monkey::Plan plan = monkey::PlanFromEnvironment({1, 4, 250});
    return plan;
}

// One seed gives one test. The page, menu, key and tree actions and the answers to dialogs are
// given the same random_, so adding, removing or reordering a draw changes what an existing seed
// plays.
class DesignerMonkey : public ::testing::TestWithParam<uint64_t> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        log_.Begin(GetParam());
        // Registered before the designer starts, so a crash during start-up can already print the
        // log.
        monkey::PrintOnCrash(&log_);
        stall_ = std::make_unique<monkey::StallWatch>(log_);
        StartDesigner();
    }
    void TearDown() override {
        // Goes first, while the designer it answers for still exists.
        answerer_.reset();
        if (HasFailure())
            std::cerr << log_.Report() << std::endl;
        // The log dies with the fixture, so the crash handler must let go of it here.
        monkey::PrintOnCrash(nullptr);
        EndDesigner();
        // Reset after EndDesigner, so that closing the designer is still watched for a stall.
        stall_.reset();
    }

    void Run(int actions);

private:
    QMenuBar* Bar() { return MainForm->MainMenu->MenuBar(); }
    void Menu(bool adding);
    void OnPage();
    void Keys();
    void Tree();
    void ToolBars();

    std::vector<TSubForm*> PageWindows();

    QTemporaryDir folder_;
    monkey::Random random_{GetParam()};
    monkey::ActionLog log_;
    // Declared after log_ and random_, so these two members are destroyed before what they were
    // built with.
    std::unique_ptr<monkey::StallWatch> stall_;
    std::unique_ptr<monkey::Answerer> answerer_;
};

// Collected anew for each action, because an earlier one may have closed or hidden a window.
// Children of other types are skipped.
std::vector<TSubForm*> DesignerMonkey::PageWindows() {
    std::vector<TSubForm*> windows;
    for (int i = 0; i < MainForm->MDIChildCount(); ++i)
        if (auto* w = dynamic_cast<TSubForm*>(MainForm->MDIChildren(i)))
            if (w->Widget()->isVisible())
                windows.push_back(w);
    return windows;
}

// A command of the menu bar; the adding ones more often, so that projects grow.
void DesignerMonkey::Menu(bool adding) {
    std::vector<QAction*> commands;
    for (QAction* a : monkey::MenuCommands(Bar())) {
        TMenuItem* item = nullptr;
        // Finds the menu item behind the Qt action, as the name and parent needed below belong to
        // the item. An action without an item is still a candidate, except when adding.
        for (int i = 0; i < MainForm->ComponentCount() && item == nullptr; ++i)
            if (auto* m = dynamic_cast<TMenuItem*>(MainForm->Components(i)); m && m->Action() == a)
                item = m;
        // Leaving the program ends the run, not a fault.
        if (item != nullptr && item->Name() == "X1")
            continue;
        const bool isAdding =
            item != nullptr && item->Parent() != nullptr && item->Parent()->Name() == "E1";
        // With adding false the adding commands stay in the list, so they are reached by both
        // kinds of menu turn.
        if (!adding || isAdding)
            commands.push_back(a);
    }
    if (commands.empty())
        return;
    QAction* a = random_.Pick(commands);
    log_.Add(QStringLiteral("menu %1").arg(monkey::MenuPath(Bar(), a)));
    // A menu that does not open is noted in the log and is no failure.
    if (!monkey::ChooseMenu(Bar(), a))
        log_.Add(QStringLiteral("  (the menu did not open)"));
}

void DesignerMonkey::OnPage() {
    std::vector<TSubForm*> windows = PageWindows();
    if (windows.empty())
        return;
    TSubForm* window = random_.Pick(windows);
    QWidget* image = window->EditImage->Widget();
    // Mostly within the page at the shown zoom, sometimes anywhere in the window.
    QRect area(0, 0, MainForm->PageToScreen(ScreenWidth), MainForm->PageToScreen(ScreenHeight));
    // Leaves just the part of the page that is on view, in the image's own coordinates. If nothing
    // of it shows, the whole image is used below.
    area = area.intersected(image->visibleRegion().boundingRect());
    if (area.isEmpty() || random_.Chance(10))
        area = image->rect();
    const QPoint at = random_.PointIn(area);
    // Often a short move of at most 40 pixels each way, which may leave the area. Drawn for clicks
    // too, although just the plain drag uses it.
    const QPoint to = random_.Chance(70)
                          ? at + QPoint(random_.Between(-40, 40), random_.Between(-40, 40))
                          : random_.PointIn(area);
    const QString name = vcl::ToQString(window->Caption());
    // The weights add up to 100, and their positions are the case numbers; the sixth one falls to
    // default.
    switch (random_.Weighted({40, 12, 10, 25, 8, 5})) {
    case 0:
        log_.Add(QStringLiteral("click page window at %1").arg(monkey::At(at)));
        real::Click(image, at);
        break;
    case 1:
        log_.Add(QStringLiteral("double click page window at %1").arg(monkey::At(at)));
        real::DoubleClick(image, at);
        break;
    case 2:
        log_.Add(QStringLiteral("right click page window at %1").arg(monkey::At(at)));
        real::Click(image, at, Qt::RightButton);
        break;
    case 3:
        log_.Add(
            QStringLiteral("drag in page window %1 to %2").arg(monkey::At(at), monkey::At(to)));
        real::Drag(image, at, to);
        break;
    case 4: {
        // Shift-clicks add to the selection; Shift is released at the end.
        log_.Add(QStringLiteral("shift click page window at %1").arg(monkey::At(at)));
        real::KeyDown(Qt::Key_Shift);
        real::Click(image, at, Qt::LeftButton, Qt::ShiftModifier);
        real::KeyUp(Qt::Key_Shift);
        break;
    }
    default: {
        // Onto another page window: a drag between windows.
        TSubForm* other = random_.Pick(windows);
        QWidget* target = other->EditImage->Widget();
        // The drag takes both points in the coordinates of the widget it starts from, so the end
        // goes by way of the common top-level window. It may come out negative or past the image's
        // size. The pick can also be the starting window itself.
        const QPoint end = target->mapTo(image->window(), random_.PointIn(target->rect()));
        const QPoint endInImage = image->mapFrom(image->window(), end);
        log_.Add(QStringLiteral("drag from page window %1 to %2")
                     .arg(name, vcl::ToQString(other->Caption())));
        real::Drag(image, at, endInImage);
        break;
    }
    }
}

void DesignerMonkey::Keys() {
    struct Stroke {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int weight;
    };
    // The weights sum to 46 and the four arrows hold 24 of them, so about half of the strokes are
    // arrow keys.
    static const Stroke strokes[] = {
        {Qt::Key_Left, Qt::NoModifier, 6},    {Qt::Key_Right, Qt::NoModifier, 6},
        {Qt::Key_Up, Qt::NoModifier, 6},      {Qt::Key_Down, Qt::NoModifier, 6},
        {Qt::Key_Delete, Qt::NoModifier, 4},  {Qt::Key_C, Qt::ControlModifier, 3},
        {Qt::Key_V, Qt::ControlModifier, 3},  {Qt::Key_W, Qt::ControlModifier, 2},
        {Qt::Key_F4, Qt::ControlModifier, 1}, {Qt::Key_Escape, Qt::NoModifier, 2},
        {Qt::Key_Return, Qt::NoModifier, 2},  {Qt::Key_Tab, Qt::NoModifier, 2},
        {Qt::Key_F1, Qt::NoModifier, 1},      {Qt::Key_Z, Qt::ControlModifier, 2},
    };
    // Kept in the order of strokes, since the drawn index is used on that array.
    std::vector<int> weights;
    for (const Stroke& s : strokes)
        weights.push_back(s.weight);
    const Stroke& s = strokes[random_.Weighted(weights)];
    if (real::FocusWindow() == nullptr || !real::FocusWindow()->isVisible()) {
        // Keys go to no window: a person clicks one first.
        QWidget* bar = MainForm->StatusBar1->Widget();
        log_.Add(QStringLiteral("no window has the focus: click the status bar"));
        real::Click(bar, bar->rect().center());
        // If the click gave no window the focus, the stroke is dropped.
        if (real::FocusWindow() == nullptr)
            return;
    }
    // Ctrl is the one modifier named here because the table uses no other; a new one needs its own
    // text to keep the log readable.
    log_.Add(QStringLiteral("key %1%2")
                 .arg(s.modifiers & Qt::ControlModifier ? QStringLiteral("Ctrl+") : QString())
                 .arg(QKeySequence(s.key).toString()));
    real::Key(s.key, s.modifiers);
}

void DesignerMonkey::Tree() {
    auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView2->Widget());
    if (tree == nullptr || !tree->isVisible())
        return;
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        const QRect r = tree->visualItemRect(*it);
        // Rows inside collapsed nodes have an empty rectangle, and rows scrolled out of view miss
        // the viewport. Neither could be clicked by a person.
        if (!r.isEmpty() && tree->viewport()->rect().intersects(r))
            items.push_back(*it);
    }
    if (items.empty())
        return;
    QTreeWidgetItem* item = random_.Pick(items);
    // Clipped to the viewport, so the centre of a half-hidden row is still a point that can be
    // hit.
    const QRect r = tree->visualItemRect(item).intersected(tree->viewport()->rect());
    const QPoint at = r.center();
    const QString text = item->text(0);
    switch (random_.Weighted({45, 20, 15, 20})) {
    case 0:
        log_.Add(QStringLiteral("click tree node %1").arg(text));
        real::Click(tree->viewport(), at);
        break;
    case 1:
        log_.Add(QStringLiteral("double click tree node %1").arg(text));
        real::DoubleClick(tree->viewport(), at);
        break;
    case 2:
        log_.Add(QStringLiteral("right click tree node %1").arg(text));
        real::Click(tree->viewport(), at, Qt::RightButton);
        break;
    default: {
        // May be the same node, which makes it a drop onto itself.
        QTreeWidgetItem* onto = random_.Pick(items);
        const QPoint to = tree->visualItemRect(onto).center();
        log_.Add(QStringLiteral("drag tree node %1 onto %2").arg(text, onto->text(0)));
        real::Drag(tree->viewport(), at, to);
        break;
    }
    }
}

void DesignerMonkey::ToolBars() {
    std::vector<QWidget*> buttons =
        monkey::VisibleWidgets(MainForm->ControlBar1->Widget(),
                               [](QWidget* w) { return qobject_cast<QToolButton*>(w) != nullptr; });
    if (buttons.empty())
        return;
    QWidget* b = random_.Pick(buttons);
    log_.Add(QStringLiteral("tool button %1 %2").arg(monkey::Describe(b), b->toolTip()));
    real::Click(b, b->rect().center());
}

void DesignerMonkey::Run(int actions) {
    // Has to exist before the first command, since a new project may already open a box that needs
    // an answer.
    answerer_ = std::make_unique<monkey::Answerer>(random_, log_, folder_.path());
    log_.Add(QStringLiteral("menu new project"));
    monkey::ChooseMenu(Bar(), MainForm->NewPrj->Action());
    for (int i = 0; i < actions && !HasFailure(); ++i) {
        // Checked before anything else uses MainForm in this round. ADD_FAILURE does not leave the
        // loop, hence the break.
        if (MainForm == nullptr || !MainForm->Visible()) {
            ADD_FAILURE() << "the main window is gone";
            break;
        }
        // Asked again each round, as an action may open or close the project.
        const bool project = MainForm->Project != nullptr;
        // Actions that need a project weigh 0 without one. With a project the weights sum to 92,
        // 34 of them for the page; without one they sum to 52, 20 of them for a new project.
        switch (random_.Weighted({8, project ? 14 : 0, project ? 34 : 0, 12, project ? 12 : 0, 8, 4,
                                  project ? 0 : 20})) {
        case 0:
            Menu(false);
            break;
        case 1:
            Menu(true);
            break;
        case 2:
            OnPage();
            break;
        case 3:
            Keys();
            break;
        case 4:
            Tree();
            break;
        case 5:
            ToolBars();
            break;
        case 6:
            monkey::ActOn(MainForm->Widget(), random_, log_);
            break;
        default:
            log_.Add(QStringLiteral("menu new project"));
            monkey::ChooseMenu(Bar(), MainForm->NewPrj->Action());
            break;
        }
        // Ends the round before the next action is drawn, so that actions and answers do not
        // overlap.
        answerer_->WaitIdle();
    }
}

TEST_P(DesignerMonkey, RandomActionsLeaveTheDesignerWhole) {
    Run(RunPlan().Actions);
}

std::vector<uint64_t> Seeds() {
    std::vector<uint64_t> seeds;
    // Consecutive seeds: FirstSeed 1 with Seeds 4 gives 1, 2, 3 and 4.
    for (int i = 0; i < RunPlan().Seeds; ++i)
        seeds.push_back(RunPlan().FirstSeed + static_cast<uint64_t>(i));
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, DesignerMonkey, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                             // Named by the seed and not by its position, so a failing test tells
                             // which seed to run again.
                             return "seed" + std::to_string(info.param);
                         });

} // namespace
