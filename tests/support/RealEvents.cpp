#include "RealEvents.h"
#include "Controls.h"
#include "Forms.h"

#include <QAbstractButton>
#include <QCursor>
#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {
// A key's text as the keyboard gives it: the character of a printable key.
QString KeyText(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        QChar c(static_cast<char16_t>(key));
        return (modifiers & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(static_cast<char16_t>(key)));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    default:
        return QString();
    }
}

// The keys that a modifier state stands for, pressed before the key itself.
std::vector<Qt::Key> ModifierKeys(Qt::KeyboardModifiers modifiers) {
    std::vector<Qt::Key> keys;
    if (modifiers & Qt::ShiftModifier)
        keys.push_back(Qt::Key_Shift);
    if (modifiers & Qt::ControlModifier)
        keys.push_back(Qt::Key_Control);
    if (modifiers & Qt::AltModifier)
        keys.push_back(Qt::Key_Alt);
    return keys;
}

Qt::KeyboardModifier ModifierOf(Qt::Key key) {
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

QWindow* WindowFor(QWidget* widget, QPoint& at) {
    QWidget* top = widget->window();
    at = widget->mapTo(top, at);
    QWindow* window = top->windowHandle();
    if (window == nullptr || !top->isVisible())
        ADD_FAILURE() << "the widget is on no shown window";
    return window;
}

QString Plain(QString caption) {
    static const QRegularExpression accel(QStringLiteral("\\(&.\\)"));
    caption.remove(accel);
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}
} // namespace

void real::Process(int ms) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    } while (clock.elapsed() < ms);
}

bool real::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

// ---------------------------------------------------------------------------

real::Later::Later(std::function<bool()> condition, std::function<void()> action, int timeoutMs)
    : condition_(std::move(condition)), action_(std::move(action)), timer_(new QTimer()),
      left_(timeoutMs) {
    timer_->setInterval(10);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        if (done_)
            return;
        if (condition_()) {
            done_ = true;
            timer_->stop();
            action_();
            return;
        }
        left_ -= timer_->interval();
        if (left_ <= 0) {
            timer_->stop();
            ADD_FAILURE() << "what a step waited for did not happen";
        }
    });
    timer_->start();
}

real::Later::~Later() {
    delete timer_;
}

void real::Later::Cancel() {
    timer_->stop();
}

// ---------------------------------------------------------------------------

TForm* real::ShownForm(const std::function<bool(TForm*)>& match) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* form = dynamic_cast<TForm*>(vcl::ControlOfWidget(w)))
            if (form->Widget() == w && match(form))
                return form;
    }
    return nullptr;
}

QWidget* real::WindowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

QWindow* real::FocusWindow() {
    return QGuiApplication::focusWindow();
}

namespace {
// The window a key goes to: the focus window. Where the platform left the
// activation on a window that has gone (offscreen: a closed popup), the key
// goes where the keyboard of a desktop sends it: the open popup, else the
// modal window, else the active one.
QWindow* KeyWindow() {
    QWindow* focus = real::FocusWindow();
    if (focus != nullptr && focus->isVisible())
        return focus;
    QWidget* fallback = QApplication::activePopupWidget();
    if (fallback == nullptr)
        fallback = QApplication::activeModalWidget();
    if (fallback == nullptr)
        fallback = QApplication::activeWindow();
    if (fallback == nullptr || fallback->windowHandle() == nullptr)
        return focus;
    fallback->windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    return fallback->windowHandle();
}
} // namespace

QWidget* real::KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr)
        return focus;
    return QApplication::activeWindow();
}

bool real::Activate(QWidget* widget) {
    QWidget* top = widget->window();
    top->activateWindow();
    if (QWindow* w = top->windowHandle())
        w->requestActivate();
    return WaitUntil([top] { return QApplication::activeWindow() == top; }, 2000);
}

void real::CloseBox(QWidget* widget) {
    QWidget* top = widget->window();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr || top->windowHandle() == nullptr) {
        if (QWindow* w = top->windowHandle())
            w->close();
        return;
    }
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = static_cast<xcb_window_t>(top->windowHandle()->winId());
    m.type = atom("WM_PROTOCOLS");
    m.data.data32[0] = atom("WM_DELETE_WINDOW");
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

// ---------------------------------------------------------------------------

namespace {
bool ShownFocusWindow() {
    QWindow* focus = real::FocusWindow();
    return focus != nullptr && focus->isVisible();
}

// Whether a window manager frames the program's windows (and so moves the focus).
bool WindowManaged() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && !w->frameMargins().isNull())
            return true;
    return false;
}

// When the focused window has been hidden (a dialog or a box closed), the window
// manager gives the focus to another window a moment later, as a person sees it
// before typing: keys wait for that, as for an activation.
void AwaitFocusWindow() {
    if (!ShownFocusWindow() && WindowManaged())
        real::WaitUntil(ShownFocusWindow, 5000);
}

// A window just shown modally is made active by the platform a moment later,
// as a person sees it before typing: keys wait for that activation.
void AwaitModalActivation() {
    QCoreApplication::processEvents();
    AwaitFocusWindow();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->windowHandle() == nullptr ||
        QApplication::activePopupWidget() != nullptr)
        return;
    QWindow* focus = real::FocusWindow();
    if (focus == nullptr || !focus->isVisible())
        return;
    QWindow* window = modal->windowHandle();
    real::WaitUntil([window] { return real::FocusWindow() == window; }, 1000);
}

void SendKey(bool press, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    AwaitModalActivation();
    QWindow* window = KeyWindow();
    if (window == nullptr) {
        // The release of a key whose press closed the last window goes nowhere.
        if (press)
            ADD_FAILURE() << "no window has the keyboard focus";
        return;
    }
    QTest::sendKeyEvent(press ? QTest::Press : QTest::Release, window, key, KeyText(key, modifiers),
                        modifiers);
    QCoreApplication::processEvents();
}
} // namespace

void real::KeyDown(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    SendKey(true, key, modifiers | ModifierOf(key));
}

void real::KeyUp(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    SendKey(false, key, modifiers & ~Qt::KeyboardModifiers(ModifierOf(key)));
}

void real::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Modifiers are keys too: pressed first, released last.
    std::vector<Qt::Key> held = ModifierKeys(modifiers);
    Qt::KeyboardModifiers state;
    for (Qt::Key k : held) {
        state |= ModifierOf(k);
        SendKey(true, k, state);
    }
    SendKey(true, key, modifiers);
    SendKey(false, key, modifiers);
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        state &= ~Qt::KeyboardModifiers(ModifierOf(*it));
        SendKey(false, *it, state);
    }
}

void real::Type(const QString& text) {
    for (QChar c : text) {
        AwaitModalActivation();
        QWindow* window = KeyWindow();
        if (window == nullptr) {
            ADD_FAILURE() << "no window has the keyboard focus";
            return;
        }
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        if (c.isLetter() && c.unicode() < 128) {
            key = static_cast<Qt::Key>(c.toUpper().unicode());
            if (c.isUpper())
                modifiers = Qt::ShiftModifier;
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            key = static_cast<Qt::Key>(c.unicode());
        }
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), modifiers);
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------------------

namespace {
// A person's next click comes later than a double click's second one, also when the
// last click opened a modal window and its release has not returned yet (QTest moves
// its clock past the double-click time only then).
void NewGesture() {
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}
} // namespace

void real::Click(QWidget* widget, QPoint at, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
    QPointer<QWidget> alive(widget);
    QWindow* window = WindowFor(widget, at);
    if (window == nullptr)
        return;
    NewGesture();
    QTest::mouseMove(window, at);
    QTest::mousePress(window, button, modifiers, at);
    QTest::mouseRelease(window, button, modifiers, at);
    QCoreApplication::processEvents();
}

void real::DoubleClick(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers) {
    QWindow* window = WindowFor(widget, at);
    if (window == nullptr)
        return;
    NewGesture();
    QTest::mouseMove(window, at);
    QTest::mouseDClick(window, Qt::LeftButton, modifiers, at);
    QCoreApplication::processEvents();
}

void real::DoubleClickOpening(QWidget* widget, QPoint at, const std::function<void()>& then) {
    QPoint local = at;
    QWindow* window = WindowFor(widget, local);
    if (window == nullptr)
        return;
    const QPoint global = widget->mapToGlobal(at);
    QPointer<QWidget> opener = widget->window();
    NewGesture();
    QTest::mouseMove(window, local);
    Later second(
        [opener] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal != opener && modal->isVisible() &&
                   FocusWindow() == modal->windowHandle();
        },
        [global, then] {
            QWidget* top = QApplication::topLevelAt(global);
            if (top == nullptr || top->windowHandle() == nullptr) {
                ADD_FAILURE() << "no window under the pointer";
                return;
            }
            QWindow* under = top->windowHandle();
            const QPoint p = under->mapFromGlobal(global);
            // The first release has not moved QTest's clock on yet: this press
            // comes a moment after it.
            QTest::mousePress(under, Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseRelease(under, Qt::LeftButton, Qt::NoModifier, p);
            QCoreApplication::processEvents();
            then();
        });
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, local);
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.Done()) << "the first click opened no modal window";
}

namespace {
// Whether a widget has started a drag (Qt's QDrag, which runs a loop of its own
// until the button is released or Escape is pressed).
bool Dragging() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->findChild<QDrag*>() != nullptr)
            return true;
    return false;
}

// Gestures of Drag whose release is still to come: a drag that starts meanwhile is theirs.
int g_gesturesHolding = 0;
} // namespace

void real::Drag(QWidget* widget, QPoint from, QPoint to) {
    QPoint end = to;
    QWindow* window = WindowFor(widget, from);
    if (window == nullptr)
        return;
    end = widget->mapTo(widget->window(), end);
    QPointer<QWindow> alive(window);
    NewGesture();
    QTest::mouseMove(window, from);
    // The press, the moves and the release, one after another. A widget that starts
    // a drag on a move runs the drag's loop inside that step, where the window
    // system's pointer would go on: the steps left are sent from that loop, and
    // the release ends the drag (a drop where it is let go).
    const int steps = 4;
    int next = 0;
    struct Holding {
        bool held = true;
        Holding() { ++g_gesturesHolding; }
        ~Holding() { Let(); }
        void Let() {
            if (held)
                --g_gesturesHolding;
            held = false;
        }
    } holding;
    const auto step = [&] {
        const int i = next++;
        if (i > steps)
            holding.Let();
        if (alive.isNull())
            return;
        if (i == 0)
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        else if (i <= steps)
            QTest::mouseMove(window, from + (end - from) * i / steps);
        else
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
    };
    QTimer rest;
    rest.setInterval(20);
    QObject::connect(&rest, &QTimer::timeout, &rest, [&] {
        if (!Dragging())
            return;
        rest.stop();
        while (next <= steps + 1)
            step();
    });
    rest.start();
    while (next <= steps + 1)
        step();
    rest.stop();
    QCoreApplication::processEvents();
}

namespace {
// Puts the screen cursor on the point; on a platform without a pointer of its
// own this is also the move event the window under it gets.
void PlaceCursor(QWidget* widget, QPoint at) {
    const QPoint global = widget->mapToGlobal(at);
    if (QCursor::pos() != global)
        QCursor::setPos(global);
    QCoreApplication::processEvents();
}
} // namespace

namespace {
// A mouse event at a point of the widget, the screen cursor placed there first so that
// code that reads the cursor sees the pointer where the event is.
void MouseAt(QWidget* widget, QPoint at, const std::function<void(QWindow*, QPoint)>& send) {
    QPointer<QWidget> alive(widget);
    PlaceCursor(widget, at);
    if (alive.isNull())
        return;
    QWindow* window = WindowFor(widget, at);
    if (window == nullptr)
        return;
    send(window, at);
    QCoreApplication::processEvents();
}
} // namespace

void real::MoveTo(QWidget* widget, QPoint at) {
    MouseAt(widget, at, [](QWindow* window, QPoint p) { QTest::mouseMove(window, p); });
}

void real::Press(QWidget* widget, QPoint at, Qt::MouseButton button) {
    NewGesture();
    MouseAt(widget, at, [button](QWindow* window, QPoint p) {
        QTest::mousePress(window, button, Qt::NoModifier, p);
    });
}

void real::Release(QWidget* widget, QPoint at, Qt::MouseButton button) {
    MouseAt(widget, at, [button](QWindow* window, QPoint p) {
        QTest::mouseRelease(window, button, Qt::NoModifier, p);
    });
}

void real::Click(TControl* control) {
    QWidget* w = control->Widget();
    Click(w, w->rect().center());
}

void real::Click(TControl* control, QPoint at, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
    Click(control->Widget(), at, button, modifiers);
}

void real::DoubleClick(TControl* control, QPoint at) {
    DoubleClick(control->Widget(), at);
}

// ---------------------------------------------------------------------------

QMessageBox* real::MessageBoxWith(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            if (box->isVisible() && box->text().contains(text))
                return box;
    return nullptr;
}

QStringList real::ButtonCaptions(QWidget* box) {
    QStringList captions;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisible())
            captions << Plain(b->text());
    return captions;
}

bool real::ClickButton(QWidget* box, const QString& caption) {
    const QString wanted = Plain(caption);
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && Plain(b->text()) == wanted) {
            Click(b, b->rect().center());
            return true;
        }
    return false;
}

class real::BoxAnswers::Filter : public QObject {
public:
    explicit Filter(BoxAnswers* owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                if (box->isWindow())
                    owner_->Shown(box);
        return false;
    }

private:
    BoxAnswers* owner_;
};

real::BoxAnswers::BoxAnswers() : filter_(std::make_unique<Filter>(this)) {
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

real::BoxAnswers::~BoxAnswers() {
    QCoreApplication::instance()->removeEventFilter(filter_.get());
}

int real::BoxAnswers::Count(const QString& text) const {
    int n = 0;
    for (const QString& t : texts_)
        n += t.contains(text) ? 1 : 0;
    return n;
}

void real::BoxAnswers::Shown(QMessageBox* box) {
    texts_.push_back(box->text());
    QString answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    QPointer<QMessageBox> alive(box);
    // A person reads the box first: the click comes from the box's own loop.
    QTimer::singleShot(20, filter_.get(), [alive, answer] {
        if (alive.isNull() || !alive->isVisible())
            return;
        if (answer.isEmpty()) {
            ADD_FAILURE() << "a message box nobody expected: " << alive->text().toStdString();
            alive->reject();
            return;
        }
        if (!ClickButton(alive.data(), answer)) {
            ADD_FAILURE() << "the box has no button " << answer.toStdString() << " but "
                          << ButtonCaptions(alive.data()).join(QLatin1Char('|')).toStdString();
            alive->reject();
        }
    });
}

// ---------------------------------------------------------------------------

class real::PaintCounter::Filter : public QObject {
public:
    explicit Filter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    int& count_;
};

real::PaintCounter::PaintCounter(QWidget* widget) : filter_(std::make_unique<Filter>(count_)) {
    widget->installEventFilter(filter_.get());
}

real::PaintCounter::~PaintCounter() = default;

// ---------------------------------------------------------------------------

namespace {
// Whether a drag's loop runs: Qt's drag takes every shortcut override while it does
// (so that no shortcut fires), also one sent to an object nobody else knows.
bool DragLoopRuns(QObject* probe) {
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    override.ignore();
    return QCoreApplication::sendEvent(probe, &override) && override.isAccepted();
}

// The shown widget a drag started from, or null.
QWidget* DragSource() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QDrag* drag : top->findChildren<QDrag*>())
            if (auto* source = qobject_cast<QWidget*>(drag->source());
                source != nullptr && source->isVisible())
                return source;
    return nullptr;
}
} // namespace

real::DragEnder::DragEnder(std::function<void(const QString&)> ended)
    : ended_(std::move(ended)), timer_(new QTimer()), probe_(std::make_unique<QObject>()) {
    timer_->setInterval(50);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        if (pending_ || g_gesturesHolding > 0)
            return;
        if (!DragLoopRuns(probe_.get())) {
            tries_ = 0;
            return;
        }
        // From a call of its own, so that a drag that starts from what it sends
        // (a drop that opens a window) is seen by this timer too.
        pending_ = true;
        QTimer::singleShot(0, timer_, [this] {
            pending_ = false;
            End();
        });
    });
    timer_->start();
}

real::DragEnder::~DragEnder() {
    delete timer_;
}

void real::DragEnder::End() {
    if (g_gesturesHolding > 0 || !DragLoopRuns(probe_.get()))
        return;
    const int attempt = ++tries_;
    QWidget* source = DragSource();
    if (attempt == 1 && source != nullptr) {
        if (ended_)
            ended_(QStringLiteral("a drag no gesture holds: release on %1")
                       .arg(QLatin1String(source->metaObject()->className())));
        Release(source, source->rect().center());
        if (!DragLoopRuns(probe_.get()))
            tries_ = 0;
        return;
    }
    // Told once: a drag that Escape does not end either adds nothing more to the
    // log, so that a watch on it sees the run stall.
    if (attempt <= 2 && ended_)
        ended_(QStringLiteral("a drag no gesture holds: Escape"));
    QWindow* window = KeyWindow();
    if (window == nullptr && source != nullptr)
        window = source->window()->windowHandle();
    if (window == nullptr)
        return;
    QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Escape, QString(QChar(27)), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Escape, QString(QChar(27)), Qt::NoModifier);
}

// ---------------------------------------------------------------------------

namespace {
// Tells when a widget it watches is hidden.
class HideWatch : public QObject {
public:
    HideWatch(QObject* parent, std::function<void(QObject*)> hidden)
        : QObject(parent), hidden_(std::move(hidden)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            hidden_(watched);
        return false;
    }

private:
    std::function<void(QObject*)> hidden_;
};
} // namespace

real::Watchdog::Watchdog(int ms) : timer_(new QTimer()) {
    timer_->setSingleShot(false);
    timer_->setInterval(ms);
    // A window shown again since the last look is another showing.
    auto* hides = new HideWatch(timer_, [this](QObject* hidden) {
        if (hidden == seen_.data())
            seen_ = nullptr;
    });
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, hides] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            seen_ = nullptr;
            return;
        }
        if (!closing_ && modal != seen_.data()) {
            seen_ = modal;
            modal->installEventFilter(hides);
            return;
        }
        closing_ = true;
        ADD_FAILURE() << "a modal window was left open: " << modal->windowTitle().toStdString();
        timer_->setInterval(200);
        ForceClose(modal);
    });
    timer_->start();
}

void real::ForceClose(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else if (auto* form = dynamic_cast<TForm*>(vcl::ControlOfWidget(modal))) {
        form->OnCloseQuery = nullptr;
        form->SetModalResult(mrCancel);
    } else {
        modal->close();
    }
}

real::Watchdog::~Watchdog() {
    delete timer_;
}
