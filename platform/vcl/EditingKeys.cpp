/*
 * Watches the whole application's events and keeps undo and redo keys with the focused text
 * editor. Qt first asks about such a key with a ShortcutOverride event; the filter accepts it, so
 * the key comes back as an ordinary KeyPress instead of firing a short cut. At the KeyPress the
 * widget's own key handling does the work, except that Ctrl+Y becomes a direct call of redo where
 * the platform does not bind it.
 */
#include "EditingKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vcl {
namespace {

enum class EditingKey { None, Undo, Redo, CtrlY };

EditingKey EditingKeyOf(const QKeyEvent* e) {
    // The keypad bit is dropped, and the rest must match exactly: Ctrl+Alt+Z is no editing key.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Z && mods == Qt::ControlModifier)
        return EditingKey::Undo;
    if (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return EditingKey::Redo;
    if (e->key() == Qt::Key_Y && mods == Qt::ControlModifier)
        return EditingKey::CtrlY;
    return EditingKey::None;
}

// The widget whose text the keys edit when they come to this one: the widget
// itself, or the edit of a drop-down or spin box that passes its keys on; null
// when it edits no text.
QWidget* TextEditorOf(QObject* o) {
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->isReadOnly() ? nullptr : e;
    if (auto* e = qobject_cast<QPlainTextEdit*>(o))
        return e->isReadOnly() ? nullptr : e;
    if (auto* e = qobject_cast<QTextEdit*>(o))
        return e->isReadOnly() ? nullptr : e;
    // The inner edit goes through the QLineEdit branch again, so a read-only one gives null; so
    // does a spin box without a direct QLineEdit child, as qobject_cast accepts null.
    if (auto* c = qobject_cast<QComboBox*>(o))
        return c->isEditable() ? TextEditorOf(c->lineEdit()) : nullptr;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(o))
        return s->isReadOnly()
                   ? nullptr
                   : TextEditorOf(s->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly));
    return nullptr;
}

class EditingKeysFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        const EditingKey key = EditingKeyOf(ke);
        if (key == EditingKey::None || !watched->isWidgetType())
            return false;
        QWidget* editor = TextEditorOf(watched);
        // A key event that a widget ignores climbs to its parents and passes this filter again for
        // each; the focus test drops those repeats.
        if (editor == nullptr || !static_cast<QWidget*>(watched)->hasFocus())
            return false;
        if (type == QEvent::ShortcutOverride) {
            // The key press then comes to the editor instead of a short cut.
            ke->accept();
            return true;
        }
        if (key != EditingKey::CtrlY || ke->matches(QKeySequence::Redo))
            return false;
        // The three editor classes share no base class with redo, but each has it as a slot, so it
        // is called by name.
        QMetaObject::invokeMethod(editor, "redo", Qt::DirectConnection);
        ke->accept();
        return true;
    }
};

} // namespace

void KeepEditingKeysInTextEditors(QApplication* app) {
    const QString name = QStringLiteral("vcl_EditingKeys");
    // The object name marks the filter as installed, so a second call changes nothing. The
    // application is its parent and deletes it.
    if (app == nullptr || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* filter = new EditingKeysFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace vcl
