// A seeded monkey: random user actions given as real events (RealEvents.h),
// with whatever opens modally answered by clicks, and the last actions kept
// so that a failing seed can be told and replayed.
//
// A program's monkey test builds on these parts: it takes its Plan from the
// environment, runs each seed with a Random of that seed, logs every action
// it does in an ActionLog, keeps an Answerer alive while it acts and a
// StallWatch for the whole seed, and prints the log's Report when the test has
// failed. PrintOnCrash prints it on a fatal signal or a sanitizer report too.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;
class QObject;
class QTimer;
class QWidget;

namespace real {
class DragEnder;
}

namespace monkey {

// Seeds FirstSeed .. FirstSeed + Seeds - 1, Actions actions each. The
// environment overrides the defaults: M63_MONKEY_SEED (the first seed),
// M63_MONKEY_SEEDS (how many), M63_MONKEY_ACTIONS (actions per seed).
struct Plan {
    uint64_t FirstSeed = 1;
    int Seeds = 1;
    int Actions = 100;
};
Plan PlanFromEnvironment(Plan defaults);

// The seeded choices of one run.
class Random {
public:
    explicit Random(uint64_t seed) : seed_(seed), engine_(seed) {}
    uint64_t Seed() const { return seed_; }
    // 0 .. n - 1; 0 when n <= 0.
    int Below(int n);
    // lo .. hi, both included.
    int Between(int lo, int hi);
    bool Chance(int percent);
    // An index chosen with the given weights (0 when all are 0).
    int Weighted(const std::vector<int>& weights);
    template <class T> T Pick(const std::vector<T>& items) {
        return items.empty() ? T()
                             : items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
    }
    // A point inside the rectangle.
    QPoint PointIn(const QRect& rect);
    // Text a person might type: letters, digits, spaces and some signs, or a number.
    QString Text(int maxLength);

private:
    uint64_t seed_;
    std::mt19937_64 engine_;
};

// The last actions of a run, each with the time since the run began.
// M63_MONKEY_VERBOSE=1 prints every action as it is done. Count and Report
// may be called from another thread.
class ActionLog {
public:
    explicit ActionLog(size_t keep = 60) : keep_(keep) {}
    void Begin(uint64_t seed);
    void Add(const QString& what);
    uint64_t Seed() const { return seed_; }
    int Count() const { return count_; }
    // The seed, the number of actions and the last ones, with how to replay.
    std::string Report() const;

private:
    size_t keep_;
    QElapsedTimer clock_;
    uint64_t seed_ = 0;
    std::atomic<int> count_ = 0;
    mutable std::mutex mutex_;
    std::deque<std::string> last_;
};

// The log printed to stderr when the process dies of a fatal signal or a
// sanitizer report (null: none).
void PrintOnCrash(const ActionLog* log);

// Fails a run that stops while it lives: when the log gets no action for a
// minute (M63_MONKEY_STALL_SECONDS sets another limit), the main thread's stack
// (by gdb) and the log are printed to stderr and the process aborts, instead of
// the seed hanging in some loop until the run's time-out.
class StallWatch {
public:
    explicit StallWatch(const ActionLog& log);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

private:
    void Watch(const ActionLog& log, int seconds);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// A point for the log: "x,y".
QString At(QPoint point);
// A short description of a widget for the log: class, name and text.
QString Describe(const QWidget* widget);

// The visible, enabled widgets below root (root included) that match.
std::vector<QWidget*> VisibleWidgets(QWidget* root,
                                     const std::function<bool(QWidget*)>& match = nullptr);
// The commands of a menu bar a person can reach: visible, enabled items that
// open no sub-menu, with the visible enabled menus above them.
std::vector<QAction*> MenuCommands(QMenuBar* bar);
// The path of menu captions to a command, for the log.
QString MenuPath(QMenuBar* bar, QAction* command);
// Chooses the command by clicks: its menu on the bar, the sub-menus, the item.
// Returns false when a menu did not open as asked (it is closed again).
bool ChooseMenu(QMenuBar* bar, QAction* command);

// Whether typed text lands in the widget: a line edit, a text editor, a spin box,
// an editable combo box.
bool TakesText(const QWidget* widget);
// A paste into the field as a person does it: a click into it, then Ctrl+V,
// Shift+Insert or a middle click (X11's selection). Now and then the clipboard's
// owner goes away first, as when the program that copied has exited, so that on a
// real X server the paste meets a clipboard nobody owns.
void PasteInto(QWidget* field, Random& random, ActionLog& log);

// One random action on a widget of the window (menu bars left out): a click, a
// double click, a right click, a drag, typed text, a paste into a text field or a
// key, given as real events.
void ActOn(QWidget* window, Random& random, ActionLog& log);

// Answers every message box, modal window, file dialog and popup menu that
// opens while it lives, from whatever event loop runs then: a message box by
// a click on one of its buttons, a file dialog with a name in the folder (an
// existing one or a new one, with the dialog's extension) or Cancel, a popup
// menu by a click on one of its items or Escape, any other modal window by a
// few random actions inside it and then a click on one of its buttons (later
// the closing ones only, then Escape, then the close box). A window that stays
// open through all of that fails the test. A drag that a widget starts by
// itself is ended (real::DragEnder) and logged.
class Answerer {
public:
    Answerer(Random& random, ActionLog& log, QString folder);
    ~Answerer();
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

    // Asked first for each step on a modal window (not a message box or file
    // dialog): true when it has acted on the window itself.
    std::function<bool(QWidget* window, int attempt)> Custom;
    // Inner actions a modal window gets before its buttons, at most.
    int InnerActions = 3;
    // Whether a modal window is open or a step on one is pending.
    bool Busy() const;
    // Waits (up to the time given) until nothing modal is open.
    bool WaitIdle(int timeoutMs = 20000);
    // How many windows it has answered.
    int Answered() const { return answered_; }

private:
    void Tick();
    void Step(QWidget* window);
    void AnswerFileDialog(QFileDialog* dialog, int attempt);
    void AnswerPopup(QMenu* menu);
    void AnswerWindow(QWidget* window, int attempt);

    Random& random_;
    ActionLog& log_;
    QString folder_;
    QTimer* timer_;
    bool pending_ = false;
    int answered_ = 0;
    // The steps on each window since it was last shown: a window opened again
    // before the timer saw none open starts anew.
    std::map<QWidget*, int> attempts_;
    std::unique_ptr<QObject> shown_;
    QPointer<QWidget> last_;
    QPointer<QWidget> acting_;
    std::unique_ptr<real::DragEnder> drags_;
};

} // namespace monkey
