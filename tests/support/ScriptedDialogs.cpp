/*
 * Replaces five dialog hooks with lambdas that log each call and then take the next entry from a
 * queue of scripted answers, so code that opens a dialog gets its result without a person. A test
 * queues its answers before the code under test opens the dialog; each kind of dialog has its own
 * queue, used first in, first out. The constructor keeps the earlier hooks and the destructor puts
 * them back. The user functions drive controls by sending Qt events straight to the widget or by
 * triggering its signals. Events are handled before the send returns, so a handler may have
 * destroyed the widget by then.
 */
#include "ScriptedDialogs.h"
#include "Controls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WinTypes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {
// The low four bits of the flags hold the button set, so icon and default-button bits are masked
// off: MB_YESNO (4) with a question icon (0x20) is 0x24, which masks to 4 and gives IDYES. OK and
// OK/Cancel boxes take the default case.
int FirstButton(int flags) {
    switch (flags & 0x0F) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

// Qt's held-button state describes the moment after the event, so a press reports the left button
// as down and a release reports none.
void SendMouse(QWidget* w, QEvent::Type type, QPointF pos) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Qt has one key code per letter, equal to the capital's ASCII code, so 'c' becomes Key_A + 2 =
// Key_C and 'C' reaches the same key through the last line.
Qt::Key KeyOfChar(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    if (c == '\r' || c == '\n')
        return Qt::Key_Return;
    if (c == '\b')
        return Qt::Key_Backspace;
    if (c == '\t')
        return Qt::Key_Tab;
    if (c == 27)
        return Qt::Key_Escape;
    // Printable ASCII keeps its code as the Qt key.
    return static_cast<Qt::Key>(static_cast<unsigned char>(c));
}
} // namespace

ScriptedDialogs::ScriptedDialogs() {
    // The lambdas capture this, so the hooks may stay installed only as long as this object lives.
    previous_ = vcl::SetMessageBoxHook(
        [this](const AnsiString& text, const AnsiString& caption, int flags) {
            boxes_.push_back({text, caption, flags});
            if (answers_.empty())
                return FirstButton(flags);
            int id = answers_.front();
            answers_.pop_front();
            return id;
        });
    previousFile_ = vcl::SetFileDialogHook([this](vcl::FileDialogRequest& request) {
        // Logged before the answer is written into the request, so the record keeps the values the
        // dialog was opened with.
        fileDialogs_.push_back(request);
        if (fileAnswers_.empty())
            return false;
        auto answer = fileAnswers_.front();
        fileAnswers_.pop_front();
        // A queued nullopt is an explicit cancel: it uses up one turn, so answers queued after it
        // still meet the right dialog.
        if (!answer)
            return false;
        request.FileName = answer->FileName;
        if (answer->FilterIndex != 0)
            request.FilterIndex = answer->FilterIndex;
        request.Files = answer->Files;
        return true;
    });
    previousColor_ = vcl::SetColorDialogHook([this](TColor& color) {
        colorDialogs_.push_back(color);
        if (colorAnswers_.empty())
            return false;
        auto answer = colorAnswers_.front();
        colorAnswers_.pop_front();
        if (!answer)
            return false;
        color = *answer;
        return true;
    });
    previousFont_ = vcl::SetFontDialogHook([this](TFont& font) {
        fontDialogs_.push_back(font.Name());
        if (fontAnswers_.empty())
            return false;
        auto edit = fontAnswers_.front();
        fontAnswers_.pop_front();
        // An empty function is the cancel marker in this queue.
        if (!edit)
            return false;
        edit(font);
        return true;
    });
    previousModal_ = vcl::SetModalFormHook([this](TForm* form) {
        forms_.push_back({form->ClassName(), form->Caption()});
        if (formScripts_.empty())
            return;
        // The script is copied out and removed before it runs, so a second modal form opened from
        // inside it takes the next script rather than the same one.
        auto script = formScripts_.front();
        formScripts_.pop_front();
        script(form);
    });
}

// Nested instances must be destroyed in reverse order of creation, or a hook that captures a dead
// object would be put back.
ScriptedDialogs::~ScriptedDialogs() {
    vcl::SetMessageBoxHook(std::move(previous_));
    vcl::SetFileDialogHook(std::move(previousFile_));
    vcl::SetColorDialogHook(std::move(previousColor_));
    vcl::SetFontDialogHook(std::move(previousFont_));
    vcl::SetModalFormHook(std::move(previousModal_));
}

void ScriptedDialogs::AnswerFileDialog(const AnsiString& fileName, int filterIndex) {
    fileAnswers_.emplace_back(FileAnswer{fileName, filterIndex, {}});
}

// The first name also becomes FileName, and index 0 leaves the request's filter as it was. An
// empty list still accepts the dialog, with an empty name, unlike a cancel.
void ScriptedDialogs::AnswerFileDialogFiles(const std::vector<AnsiString>& fileNames) {
    fileAnswers_.emplace_back(
        FileAnswer{fileNames.empty() ? AnsiString() : fileNames.front(), 0, fileNames});
}

void ScriptedDialogs::CancelFileDialog() {
    fileAnswers_.emplace_back(std::nullopt);
}

void ScriptedDialogs::AnswerColorDialog(TColor color) {
    colorAnswers_.emplace_back(color);
}

void ScriptedDialogs::CancelColorDialog() {
    colorAnswers_.emplace_back(std::nullopt);
}

void ScriptedDialogs::AnswerFontDialog(std::function<void(TFont&)> edit) {
    fontAnswers_.push_back(std::move(edit));
}

void ScriptedDialogs::CancelFontDialog() {
    fontAnswers_.push_back(nullptr);
}

void ScriptedDialogs::OnModalForm(std::function<void(TForm*)> script) {
    formScripts_.push_back(std::move(script));
}

// ---------------------------------------------------------------------------

void user::Click(TControl* control) {
    QWidget* w = control->Widget();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->click();
        return;
    }
    QPointF centre(w->width() / 2.0, w->height() / 2.0);
    // QPointer turns null when the widget is destroyed, so the release is skipped if the press
    // freed it.
    QPointer<QWidget> alive(w);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        if (alive)
            SendMouse(w, t, centre);
}

void user::DoubleClick(TControl* control) {
    QWidget* w = control->Widget();
    QPointF centre(w->width() / 2.0, w->height() / 2.0);
    QPointer<QWidget> alive(w);
    // Qt reports the second press of a double click as a MouseButtonDblClick, hence four events
    // with a single plain press.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        if (alive)
            SendMouse(w, t, centre);
}

namespace {
void SendMouseAt(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
    // A move is caused by no button, yet still lists the held one, which is how a widget
    // recognises a drag.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

// Unlike Click, this sends raw mouse events even to a button, so position, button and modifiers
// reach the widget.
void user::ClickAt(TControl* control, int x, int y, Qt::MouseButton button,
                   Qt::KeyboardModifiers modifiers) {
    QWidget* w = control->Widget();
    QPointer<QWidget> alive(w);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        if (alive)
            SendMouseAt(w, t, QPointF(x, y), button, modifiers);
}

void user::DoubleClickAt(TControl* control, int x, int y) {
    QWidget* w = control->Widget();
    QPointer<QWidget> alive(w);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        if (alive)
            SendMouseAt(w, t, QPointF(x, y), Qt::LeftButton, Qt::NoModifier);
}

void user::DragAt(TControl* control, int x1, int y1, int x2, int y2) {
    QWidget* w = control->Widget();
    QPointer<QWidget> alive(w);
    SendMouseAt(w, QEvent::MouseButtonPress, QPointF(x1, y1), Qt::LeftButton, Qt::NoModifier);
    if (alive)
        SendMouseAt(w, QEvent::MouseMove, QPointF(x2, y2), Qt::LeftButton, Qt::NoModifier);
    if (alive)
        SendMouseAt(w, QEvent::MouseButtonRelease, QPointF(x2, y2), Qt::LeftButton,
                    Qt::NoModifier);
}

void user::Choose(TComboBox* combo, int index) {
    auto* w = static_cast<QComboBox*>(combo->Widget());
    w->setCurrentIndex(index);
    // Setting the index from code does not emit activated, so it is emitted by hand, even when the
    // index is unchanged.
    w->activated(index);
}

void user::Type(TControl* control, const AnsiString& text) {
    for (char c : text.str()) {
        // The cast keeps a byte above 127 from turning negative where char is signed.
        QString t(QChar(static_cast<unsigned char>(c)));
        Qt::KeyboardModifiers mods = (c >= 'A' && c <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
        Key(control, KeyOfChar(c), mods, t);
    }
}

void user::Key(TControl* control, Qt::Key key, Qt::KeyboardModifiers modifiers,
               const QString& text) {
    QWidget* w = control->Widget();
    QPointer<QWidget> alive(w);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w, &press);
    // The key may have freed the control.
    if (alive.isNull())
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(w, &release);
}
