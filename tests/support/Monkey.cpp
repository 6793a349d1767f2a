#include "Monkey.h"
#include "Controls.h"
#include "Forms.h"
#include "Gbk.h"
#include "RealEvents.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {
uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        return fallback;
    char* end = nullptr;
    unsigned long long n = std::strtoull(v, &end, 10);
    return end != nullptr && *end == '\0' ? n : fallback;
}

QString Plain(QString caption) {
    static const QRegularExpression accel(QStringLiteral("\\(&.\\)"));
    caption.remove(accel);
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

bool Usable(const QWidget* w) {
    return w != nullptr && w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0;
}

// Push buttons of a window: what closes or answers it.
std::vector<QAbstractButton*> PushButtons(QWidget* window) {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (Usable(b) && !b->isCheckable() && qobject_cast<QCheckBox*>(b) == nullptr &&
            qobject_cast<QRadioButton*>(b) == nullptr && b->window() == window)
            buttons.push_back(b);
    return buttons;
}

bool Closing(const QString& caption) {
    static const QStringList captions = {
        QStringLiteral("OK"),   QStringLiteral("Cancel"), QStringLiteral("Close"),
        QStringLiteral("Yes"),  QStringLiteral("No"),     QStringLiteral("确定"),
        QStringLiteral("取消"), QStringLiteral("关闭"),   QStringLiteral("是"),
        QStringLiteral("否"),   QStringLiteral("退出"),   QStringLiteral("确认"),
        QStringLiteral("返回"), QStringLiteral("完成")};
    const QString plain = Plain(caption);
    for (const QString& c : captions)
        if (plain.compare(c, Qt::CaseInsensitive) == 0 || plain.startsWith(c))
            return true;
    return false;
}

// The path of menus from the bar's (or a menu's) actions down to the command.
bool FindPath(const QList<QAction*>& actions, QAction* command, std::vector<QAction*>& path) {
    for (QAction* a : actions) {
        if (a == command) {
            path.push_back(a);
            return true;
        }
        if (QMenu* sub = a->menu()) {
            path.push_back(a);
            if (FindPath(sub->actions(), command, path))
                return true;
            path.pop_back();
        }
    }
    return false;
}

void Commands(const QList<QAction*>& actions, std::vector<QAction*>& out) {
    for (QAction* a : actions) {
        if (!a->isVisible() || !a->isEnabled() || a->isSeparator())
            continue;
        if (QMenu* sub = a->menu())
            Commands(sub->actions(), out);
        else
            out.push_back(a);
    }
}

const monkey::ActionLog* g_crashLog = nullptr;
// The log is printed once, by whatever reports first.
std::atomic<bool> g_printed = false;

// The menus ChooseMenu is opening: the answerer leaves those alone.
std::vector<QPointer<QMenu>> g_choosing;

bool BeingChosen(QWidget* popup) {
    for (const QPointer<QMenu>& m : g_choosing)
        if (m.data() == popup)
            return true;
    return false;
}

void PrintReport(const monkey::ActionLog& log) {
    if (g_printed.exchange(true))
        return;
    const std::string report = log.Report();
    std::fprintf(stderr, "\n%s\n", report.c_str());
    std::fflush(stderr);
}

void PrintCrashLog() {
    if (g_crashLog != nullptr)
        PrintReport(*g_crashLog);
}

// The main thread's stack on stderr, from gdb attached to this process.
void PrintMainThreadStack() {
    // Where Yama lets a process be traced by its ancestors only.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    const char* const argv[] = {
        "gdb",  "-p",  pid.c_str(),          "-batch", "-nx",
        "-q",   "-ex", "set pagination off", "-ex",    "thread apply 1 backtrace",
        nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int error =
        posix_spawnp(&child, "gdb", &files, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        std::fprintf(stderr, "(no stack: gdb: %s)\n", std::strerror(error));
        return;
    }
    // A gdb that does not come back within a minute is given up.
    for (int i = 0; i < 600; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

#if !defined(__SANITIZE_ADDRESS__)
void OnFatalSignal(int sig) {
    PrintCrashLog();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers hand every text they print here: a report (also one of
// undefined behaviour, which stops the program without the death callback)
// gets the log beside it.
extern "C" void __sanitizer_on_print(const char* text) {
    if (text != nullptr &&
        (std::strstr(text, "runtime error") != nullptr || std::strstr(text, "ERROR: ") != nullptr))
        PrintCrashLog();
}
#endif

// ---------------------------------------------------------------------------

monkey::Plan monkey::PlanFromEnvironment(Plan defaults) {
    Plan plan = defaults;
    plan.FirstSeed = EnvNumber("M63_MONKEY_SEED", defaults.FirstSeed);
    plan.Seeds =
        static_cast<int>(EnvNumber("M63_MONKEY_SEEDS", static_cast<uint64_t>(defaults.Seeds)));
    plan.Actions =
        static_cast<int>(EnvNumber("M63_MONKEY_ACTIONS", static_cast<uint64_t>(defaults.Actions)));
    return plan;
}

int monkey::Random::Below(int n) {
    if (n <= 0)
        return 0;
    return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(engine_));
}

int monkey::Random::Between(int lo, int hi) {
    if (hi <= lo)
        return lo;
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

bool monkey::Random::Chance(int percent) {
    return Below(100) < percent;
}

int monkey::Random::Weighted(const std::vector<int>& weights) {
    int total = 0;
    for (int w : weights)
        total += std::max(0, w);
    int r = Below(total);
    for (size_t i = 0; i < weights.size(); ++i) {
        r -= std::max(0, weights[i]);
        if (r < 0)
            return static_cast<int>(i);
    }
    return 0;
}

QPoint monkey::Random::PointIn(const QRect& rect) {
    return QPoint(Between(rect.left(), rect.right()), Between(rect.top(), rect.bottom()));
}

QString monkey::Random::Text(int maxLength) {
    static const QString chars =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_");
    QString text;
    if (Chance(30)) {
        text = QString::number(Between(-5, 300));
    } else {
        const int n = Between(0, maxLength);
        for (int i = 0; i < n; ++i)
            text += chars[Below(static_cast<int>(chars.size()))];
    }
    return text;
}

// ---------------------------------------------------------------------------

void monkey::ActionLog::Begin(uint64_t seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    seed_ = seed;
    count_ = 0;
    last_.clear();
    clock_.start();
}

void monkey::ActionLog::Add(const QString& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int count = ++count_;
    std::string line = std::to_string(count) + " (" + std::to_string(clock_.elapsed()) +
                       " ms): " + what.toStdString();
    static const bool verbose = EnvNumber("M63_MONKEY_VERBOSE", 0) != 0;
    if (verbose)
        std::fprintf(stderr, "%s\n", line.c_str());
    last_.push_back(std::move(line));
    while (last_.size() > keep_)
        last_.pop_front();
}

std::string monkey::ActionLog::Report() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::ostringstream out;
    out << "monkey seed " << seed_ << ", " << count_ << " steps; the last ones:\n";
    for (const std::string& s : last_)
        out << "  " << s << "\n";
    out << "replay: M63_MONKEY_SEED=" << seed_ << " M63_MONKEY_SEEDS=1 M63_MONKEY_ACTIONS=<n>";
    return out.str();
}

void monkey::PrintOnCrash(const ActionLog* log) {
    static bool installed = false;
    g_crashLog = log;
    if (installed)
        return;
    installed = true;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(PrintCrashLog);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnFatalSignal);
#endif
}

// ---------------------------------------------------------------------------

monkey::StallWatch::StallWatch(const ActionLog& log) {
    const int seconds = static_cast<int>(EnvNumber("M63_MONKEY_STALL_SECONDS", 60));
    thread_ = std::thread([this, &log, seconds] { Watch(log, seconds); });
}

monkey::StallWatch::~StallWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void monkey::StallWatch::Watch(const ActionLog& log, int seconds) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    int count = log.Count();
    Clock::time_point last = Clock::now();
    while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
        if (log.Count() != count) {
            count = log.Count();
            last = Clock::now();
        } else if (Clock::now() - last >= std::chrono::seconds(seconds)) {
            std::fprintf(stderr, "\nmonkey: no action for %d s; the main thread's stack:\n",
                         seconds);
            std::fflush(stderr);
            PrintMainThreadStack();
            PrintReport(log);
            std::abort();
        }
    }
}

// ---------------------------------------------------------------------------

QString monkey::At(QPoint point) {
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

QString monkey::Describe(const QWidget* widget) {
    if (widget == nullptr)
        return QStringLiteral("<none>");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (const TControl* c = vcl::ControlOfWidget(widget))
        text += QLatin1Char(' ') + QString::fromLatin1(c->ClassName()) + QLatin1Char(' ') +
                vcl::ToQString(c->Name());
    else if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    QString caption;
    if (auto* b = qobject_cast<const QAbstractButton*>(widget))
        caption = b->text();
    else if (widget->isWindow())
        caption = widget->windowTitle();
    if (!caption.isEmpty())
        text += QStringLiteral(" \"") + Plain(caption) + QLatin1Char('"');
    return text;
}

std::vector<QWidget*> monkey::VisibleWidgets(QWidget* root,
                                             const std::function<bool(QWidget*)>& match) {
    std::vector<QWidget*> found;
    if (!Usable(root))
        return found;
    auto consider = [&](QWidget* w) {
        if (Usable(w) && w->window() == root->window() && (!match || match(w)))
            found.push_back(w);
    };
    consider(root);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Hidden ancestors hide the widget too.
        bool shown = true;
        for (QWidget* p = w; p != nullptr && p != root; p = p->parentWidget())
            if (!p->isVisible() || !p->isEnabled()) {
                shown = false;
                break;
            }
        if (shown)
            consider(w);
    }
    return found;
}

std::vector<QAction*> monkey::MenuCommands(QMenuBar* bar) {
    std::vector<QAction*> out;
    if (bar != nullptr && bar->isVisible())
        Commands(bar->actions(), out);
    return out;
}

QString monkey::MenuPath(QMenuBar* bar, QAction* command) {
    std::vector<QAction*> path;
    if (bar == nullptr || !FindPath(bar->actions(), command, path))
        return Plain(command->text());
    QStringList parts;
    for (QAction* a : path)
        parts << Plain(a->text());
    return parts.join(QStringLiteral(" > "));
}

bool monkey::ChooseMenu(QMenuBar* bar, QAction* command) {
    std::vector<QAction*> path;
    if (bar == nullptr || !FindPath(bar->actions(), command, path) || path.size() < 2)
        return false;
    const size_t outer = g_choosing.size();
    for (QAction* a : path)
        if (a->menu() != nullptr)
            g_choosing.emplace_back(a->menu());
    struct Done {
        size_t outer;
        ~Done() { g_choosing.resize(outer); }
    } done{outer};
    auto closeMenus = [] {
        for (int i = 0; i < 8 && QApplication::activePopupWidget() != nullptr; ++i)
            real::Key(Qt::Key_Escape);
    };
    QRect r = bar->actionGeometry(path.front());
    if (r.isEmpty())
        return false;
    real::Click(bar, r.center());
    QMenu* menu = path.front()->menu();
    for (size_t i = 1; i < path.size(); ++i) {
        if (!real::WaitUntil([menu] { return menu->isVisible(); }, 1000)) {
            closeMenus();
            return false;
        }
        QAction* a = path[i];
        // The menu's handlers may have changed its items as it opened.
        if (!a->isVisible() || !a->isEnabled()) {
            closeMenus();
            return false;
        }
        QRect ar = menu->actionGeometry(a);
        if (ar.isEmpty()) {
            closeMenus();
            return false;
        }
        QPointer<QMenu> alive(menu);
        real::MoveTo(menu, ar.center());
        if (alive.isNull() || !menu->isVisible()) {
            closeMenus();
            return false;
        }
        real::Click(menu, ar.center());
        if (i + 1 < path.size())
            menu = a->menu();
    }
    return true;
}

bool monkey::TakesText(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

void monkey::PasteInto(QWidget* field, Random& random, ActionLog& log) {
    QPointer<QWidget> alive(field);
    QWidget* area = field;
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(field))
        area = scroll->viewport();
    const QPoint at = random.PointIn(area->rect());
    if (random.Chance(40)) {
        log.Add(QStringLiteral("the clipboard's owner leaves"));
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }
    const QString what = Describe(field);
    static const struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        const char* name;
    } keys[] = {{Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
                {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"}};
    const int way = random.Below(3);
    if (way == 2) {
        log.Add(QStringLiteral("middle click %1 at %2").arg(what, At(at)));
        real::Click(area, at, Qt::MiddleButton);
        return;
    }
    log.Add(QStringLiteral("click %1 at %2, %3").arg(what, At(at), QLatin1String(keys[way].name)));
    real::Click(area, at);
    if (!alive.isNull() && field->hasFocus())
        real::Key(keys[way].key, keys[way].modifier);
}

void monkey::ActOn(QWidget* window, Random& random, ActionLog& log) {
    // Menu bars are driven through ChooseMenu, which leaves out the commands that end
    // the program; a click and typed letters here could reach them by their accelerators.
    std::vector<QWidget*> widgets =
        VisibleWidgets(window, [](QWidget* w) { return qobject_cast<QMenuBar*>(w) == nullptr; });
    if (widgets.empty())
        return;
    QWidget* w = random.Pick(widgets);
    QPointer<QWidget> alive(w);
    QRect area = w->rect();
    if (auto* tabs = qobject_cast<QTabBar*>(w); tabs != nullptr && tabs->count() > 0)
        area = tabs->tabRect(random.Below(tabs->count()));
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        // Items sit in the viewport.
        w = view->viewport();
        area = w->rect();
    }
    const QPoint at = random.PointIn(area);
    const QString what = Describe(w);
    std::vector<QWidget*> fields;
    for (QWidget* f : widgets)
        if (TakesText(f))
            fields.push_back(f);
    switch (random.Weighted({50, 10, 8, 8, 16, fields.empty() ? 0 : 6, 8})) {
    case 0:
        log.Add(QStringLiteral("click %1 at %2").arg(what, At(at)));
        real::Click(w, at);
        break;
    case 1:
        log.Add(QStringLiteral("double click %1 at %2").arg(what, At(at)));
        real::DoubleClick(w, at);
        break;
    case 2:
        log.Add(QStringLiteral("right click %1 at %2").arg(what, At(at)));
        real::Click(w, at, Qt::RightButton);
        break;
    case 3: {
        const QPoint to = random.PointIn(w->rect().adjusted(-20, -20, 20, 20));
        log.Add(QStringLiteral("drag %1 from %2 to %3").arg(what, At(at), At(to)));
        real::Drag(w, at, to);
        break;
    }
    case 4: {
        const QString text = random.Text(8);
        log.Add(QStringLiteral("click %1 and type \"%2\"").arg(what, text));
        real::Click(w, at);
        if (alive.isNull() || !w->isVisible())
            break;
        if (random.Chance(50))
            real::Key(Qt::Key_A, Qt::ControlModifier);
        real::Type(text);
        break;
    }
    case 5:
        PasteInto(random.Pick(fields), random, log);
        break;
    default: {
        static const Qt::Key keys[] = {Qt::Key_Return,    Qt::Key_Tab,   Qt::Key_Escape,
                                       Qt::Key_Up,        Qt::Key_Down,  Qt::Key_Left,
                                       Qt::Key_Right,     Qt::Key_Space, Qt::Key_Delete,
                                       Qt::Key_Backspace, Qt::Key_Home,  Qt::Key_End};
        const Qt::Key key = keys[random.Below(static_cast<int>(std::size(keys)))];
        log.Add(QStringLiteral("key %1").arg(static_cast<int>(key), 0, 16));
        real::Key(key);
        break;
    }
    }
}

// ---------------------------------------------------------------------------

namespace {
// Calls back when a window is shown.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void(QWidget*)> shown) : shown_(std::move(shown)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            shown_(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> shown_;
};
} // namespace

monkey::Answerer::Answerer(Random& random, ActionLog& log, QString folder)
    : random_(random), log_(log), folder_(std::move(folder)), timer_(new QTimer()),
      shown_(std::make_unique<ShowWatch>([this](QWidget* w) { attempts_.erase(w); })),
      drags_(std::make_unique<real::DragEnder>([this](const QString& what) { log_.Add(what); })) {
    timer_->setInterval(30);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Tick(); });
    timer_->start();
}

monkey::Answerer::~Answerer() {
    delete timer_;
}

bool monkey::Answerer::Busy() const {
    return pending_ || QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr;
}

bool monkey::Answerer::WaitIdle(int timeoutMs) {
    // A choice posted by the last action (a menu's) runs first.
    real::Process(0);
    return real::WaitUntil([this] { return !Busy(); }, timeoutMs);
}

void monkey::Answerer::Tick() {
    if (pending_)
        return;
    QWidget* window = QApplication::activePopupWidget();
    if (window != nullptr && BeingChosen(window))
        return;
    if (window == nullptr)
        window = QApplication::activeModalWidget();
    if (window == nullptr || !window->isVisible()) {
        attempts_.clear();
        return;
    }
    // A step on this window is under way (its events are being handled).
    if (window == acting_.data())
        return;
    // The step runs from a call of its own, so that a window it opens gets
    // answered by this timer from that window's loop.
    pending_ = true;
    QPointer<QWidget> alive(window);
    QTimer::singleShot(0, timer_, [this, alive] {
        pending_ = false;
        if (!alive.isNull() && alive->isVisible())
            Step(alive.data());
    });
}

void monkey::Answerer::Step(QWidget* window) {
    if (window != last_.data())
        ++answered_;
    last_ = window;
    QPointer<QWidget> before = acting_;
    acting_ = window;
    struct Restore {
        QPointer<QWidget>& acting;
        QPointer<QWidget> before;
        ~Restore() { acting = before; }
    } restore{acting_, before};
    const int attempt = ++attempts_[window];
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        AnswerPopup(menu);
        return;
    }
    if (window->windowFlags().testFlag(Qt::Popup)) {
        // A list that drops down (a combo box's): an item, or Escape.
        auto* view = window->findChild<QAbstractItemView*>();
        if (view != nullptr && view->model() != nullptr && view->model()->rowCount() > 0 &&
            attempt < 3 && random_.Chance(80)) {
            const int row = random_.Below(view->model()->rowCount());
            const QRect r = view->visualRect(view->model()->index(row, 0));
            if (!r.isEmpty() && view->viewport()->rect().contains(r.center())) {
                log_.Add(QStringLiteral("  pick row %1 of the list").arg(row));
                real::Click(view->viewport(), r.center());
                return;
            }
        }
        log_.Add(QStringLiteral("  Escape the popup"));
        real::Key(Qt::Key_Escape);
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        std::vector<QAbstractButton*> buttons = PushButtons(box);
        if (buttons.empty() || attempt > 5) {
            log_.Add(QStringLiteral("  box \"%1\": closed").arg(box->text()));
            box->reject();
            return;
        }
        QAbstractButton* b = random_.Pick(buttons);
        log_.Add(QStringLiteral("  box \"%1\": %2").arg(box->text(), Plain(b->text())));
        real::Click(b, b->rect().center());
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(window)) {
        AnswerFileDialog(files, attempt);
        return;
    }
    if (Custom && Custom(window, attempt))
        return;
    AnswerWindow(window, attempt);
}

void monkey::Answerer::AnswerPopup(QMenu* menu) {
    std::vector<QAction*> items;
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            items.push_back(a);
    if (items.empty() || random_.Chance(15)) {
        log_.Add(QStringLiteral("  Escape the menu"));
        real::Key(Qt::Key_Escape);
        return;
    }
    QAction* a = random_.Pick(items);
    const QRect r = menu->actionGeometry(a);
    log_.Add(QStringLiteral("  menu item %1").arg(Plain(a->text())));
    if (r.isEmpty()) {
        real::Key(Qt::Key_Escape);
        return;
    }
    QPointer<QMenu> alive(menu);
    real::MoveTo(menu, r.center());
    if (!alive.isNull() && menu->isVisible())
        real::Click(menu, r.center());
}

void monkey::Answerer::AnswerFileDialog(QFileDialog* dialog, int attempt) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QAbstractButton* cancel = box != nullptr ? box->button(QDialogButtonBox::Cancel) : nullptr;
    if (attempt > 3 || random_.Chance(30)) {
        log_.Add(QStringLiteral("  file dialog \"%1\": Cancel").arg(dialog->windowTitle()));
        if (cancel != nullptr && Usable(cancel))
            real::Click(cancel, cancel->rect().center());
        else
            dialog->reject();
        return;
    }
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    QString ext = QStringLiteral("dat");
    QRegularExpressionMatch m = pattern.match(dialog->selectedNameFilter());
    if (m.hasMatch())
        ext = m.captured(1);
    QString name;
    if (dialog->acceptMode() == QFileDialog::AcceptOpen && random_.Chance(70)) {
        const QStringList existing =
            QDir(folder_).entryList({QStringLiteral("*.") + ext}, QDir::Files);
        if (!existing.isEmpty())
            name = existing[random_.Below(static_cast<int>(existing.size()))];
    }
    if (name.isEmpty())
        name = QStringLiteral("m%1.%2").arg(random_.Below(6)).arg(ext);
    const QString path = QDir(folder_).filePath(name);
    log_.Add(QStringLiteral("  file dialog \"%1\": %2").arg(dialog->windowTitle(), name));
    dialog->setDirectory(folder_);
    dialog->selectFile(path);
    QAbstractButton* accept = nullptr;
    if (box != nullptr)
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                accept = b;
    if (accept != nullptr && Usable(accept))
        real::Click(accept, accept->rect().center());
    else
        static_cast<QDialog*>(dialog)->accept();
}

void monkey::Answerer::AnswerWindow(QWidget* window, int attempt) {
    const QString title = window->windowTitle();
    if (attempt <= InnerActions && random_.Chance(60)) {
        log_.Add(QStringLiteral("  in \"%1\":").arg(title));
        // Text fields are where a paste lands: a dialog with some gets one now and then.
        std::vector<QWidget*> fields = VisibleWidgets(window, TakesText);
        if (!fields.empty() && random_.Chance(35))
            PasteInto(random_.Pick(fields), random_, log_);
        else
            ActOn(window, random_, log_);
        return;
    }
    if (attempt < 12) {
        std::vector<QAbstractButton*> buttons = PushButtons(window);
        if (attempt >= 7) {
            std::vector<QAbstractButton*> closing;
            for (QAbstractButton* b : buttons)
                if (Closing(b->text()))
                    closing.push_back(b);
            buttons = closing;
        }
        if (!buttons.empty()) {
            QAbstractButton* b = random_.Pick(buttons);
            log_.Add(QStringLiteral("  \"%1\": button %2").arg(title, Plain(b->text())));
            real::Click(b, b->rect().center());
            return;
        }
    }
    if (attempt < 16) {
        log_.Add(QStringLiteral("  \"%1\": Escape").arg(title));
        real::Key(Qt::Key_Escape);
        return;
    }
    if (attempt < 20) {
        log_.Add(QStringLiteral("  \"%1\": close box").arg(title));
        window->close();
        return;
    }
    ADD_FAILURE() << "a modal window could not be closed: " << title.toStdString();
    real::ForceClose(window);
}
