// Real events for tests that act as a person does: keys and mouse go through
// Qt's window system interface to whatever window and widget hold the focus,
// modal forms and message boxes run their own loops, and a box is answered by
// clicking its real button. Nothing here calls a handler of the program.
//
// A test that opens something modal arranges beforehand what is done inside
// it (RunWhen, BoxAnswers), then does the action that opens it; the action
// returns once the modal loop has ended.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <ostream>
#include <QStringList>
#include <Qt>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QObject;
class QTimer;
class QWidget;
class QWindow;
class TControl;
class TForm;

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace real {

// Lets Qt run for the given time: timers, posted events, paints.
void Process(int ms = 0);
// Processes events until the condition holds or the time is up; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the action once the condition holds, from whatever event loop runs then
// (a modal form's or a message box's). A condition that never holds within the
// time fails the test; Cancel stops the wait.
class Later {
public:
    Later(std::function<bool()> condition, std::function<void()> action, int timeoutMs = 5000);
    ~Later();
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;
    bool Done() const { return done_; }
    void Cancel();

private:
    std::function<bool()> condition_;
    std::function<void()> action_;
    QTimer* timer_;
    int left_;
    bool done_ = false;
};

// The shown top-level form of class F, or null.
TForm* ShownForm(const std::function<bool(TForm*)>& match);
template <class F> F* Shown() {
    return static_cast<F*>(ShownForm([](TForm* f) { return dynamic_cast<F*>(f) != nullptr; }));
}
// The visible top-level widget with the given window title, or null.
QWidget* WindowTitled(const QString& title);
// The window that has the keyboard focus (the active one), or null.
QWindow* FocusWindow();
// The widget that gets the next key: the focus window's focus widget, or the window itself.
QWidget* KeyTarget();

// Makes the top-level window of the widget the active one and waits for it: on
// platforms without a window manager the test asks for the activation a person's
// click on the frame would give.
bool Activate(QWidget* widget);

// A key press and release as the keyboard sends them, to the focus window.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Only the press, or only the release (a held modifier).
void KeyDown(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void KeyUp(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types text, one key per character.
void Type(const QString& text);

// Mouse actions at a point of a widget (its top-left is 0, 0), sent to the
// top-level window under it as the pointer would.
void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A double click whose first click opens a modal window, as the window system
// delivers it: the second press and release come within the double-click time,
// where the pointer is, to the window then under it (the new one); then, still in
// the modal window's loop, the action runs.
void DoubleClickOpening(QWidget* widget, QPoint at, const std::function<void()>& then);
// Press at one point, move there in steps, release. A drag that a widget starts
// on the way (Qt's own, with its own loop) ends with that release; one it starts
// after the release is left to a DragEnder.
void Drag(QWidget* widget, QPoint from, QPoint to);
// The pointer's single steps, for gestures that the helpers above do not
// cover: it moves to a point (with the buttons it holds), a button goes down or
// up at a point. The screen cursor follows the pointer; a press or release away
// from where the pointer is moves it there first, as the window system does.
void MoveTo(QWidget* widget, QPoint at);
void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void Release(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
// The same at a control's widget; the centre when no point is given.
void Click(TControl* control);
void Click(TControl* control, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(TControl* control, QPoint at);

// A click on the close box of the widget's window, as the window manager passes it
// on: on X11 a WM_DELETE_WINDOW message sent to the window through the X server, which
// reaches the program even while a modal window blocks that window; elsewhere the
// window's close.
void CloseBox(QWidget* widget);

// The visible message box whose text contains the given text, or null.
QMessageBox* MessageBoxWith(const QString& text);
// Clicks the box's button with this caption (accelerator marks ignored).
bool ClickButton(QWidget* box, const QString& caption);
// The captions of the box's buttons.
QStringList ButtonCaptions(QWidget* box);

// Records every message box that is shown and answers each by clicking the
// button with the next queued caption. A box with no answer queued fails the
// test and is closed by its Escape button.
class BoxAnswers {
public:
    BoxAnswers();
    ~BoxAnswers();
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    void Answer(const QString& caption) { answers_.push_back(caption); }
    // The texts of the boxes shown so far, in order.
    const std::vector<QString>& Texts() const { return texts_; }
    int Count(const QString& text) const;
    void Clear() { texts_.clear(); }

private:
    class Filter;
    friend class Filter;
    void Shown(QMessageBox* box);
    std::unique_ptr<Filter> filter_;
    std::deque<QString> answers_;
    std::vector<QString> texts_;
};

// Counts the paint events a widget gets.
class PaintCounter {
public:
    explicit PaintCounter(QWidget* widget);
    ~PaintCounter();
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int Count() const { return count_; }
    void Reset() { count_ = 0; }

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
    int count_ = 0;
};

// Ends a modal window that will not close by its buttons: a dialog is
// rejected, a form loses its close query and gets mrCancel, anything else is closed.
void ForceClose(QWidget* modal);

// Ends, while it lives, every drag of Qt's (a loop of its own that waits for the
// button's release or Escape) that starts outside the steps of Drag, from whatever
// loop runs then. A widget's timer that takes the button as still down (a text
// editor scrolling its selection) can start one after the gesture's release was
// sent, and its loop would wait for a release nobody sends. The drag gets that
// release on the widget it started from, the screen's pointer moved there as the
// window system does (the editor stops scrolling once the pointer is back on it),
// and Escape when the release does not end it; `ended` is told what was sent.
class DragEnder {
public:
    explicit DragEnder(std::function<void(const QString&)> ended = nullptr);
    ~DragEnder();
    DragEnder(const DragEnder&) = delete;
    DragEnder& operator=(const DragEnder&) = delete;

private:
    void End();

    std::function<void(const QString&)> ended_;
    QTimer* timer_;
    std::unique_ptr<QObject> probe_;
    bool pending_ = false;
    int tries_ = 0;
};

// Ends modal loops a test left open: a message box or modal form that stays open
// for a whole period of the time given is closed, with every one shown after it, and
// the test fails, so that a fault is reported instead of hanging the run. One that
// merely happens to be open as a period ends (a slow machine) is left alone.
class Watchdog {
public:
    explicit Watchdog(int ms = 10000);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    QTimer* timer_;
    QPointer<QWidget> seen_;
    bool closing_ = false;
};

} // namespace real
