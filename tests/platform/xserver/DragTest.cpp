// A press and move on what a widget drags (selected text, a colour well) starts
// Qt's own drag, whose loop waits for the pointer's next events: the drag a test
// does ends with its release, a drop where it is let go; one a widget starts by
// itself later is ended by a DragEnder.
#include "RealEvents.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Ends drags still running after the time given by Escape, as a person would, and
// fails the test: a gesture that hangs in the drag's loop is told, not waited for.
// Escape goes on now and then, for a widget that starts drag after drag.
class DragTimeout {
public:
    explicit DragTimeout(int ms) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (!failed_)
                ADD_FAILURE() << "the drag did not end with the release";
            failed_ = true;
            timer_.setInterval(100);
            if (QWindow* window = QGuiApplication::focusWindow())
                QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Escape, QString(QChar(27)),
                                    Qt::NoModifier);
        });
        timer_.start(ms);
    }

private:
    QTimer timer_;
    bool failed_ = false;
};

struct Shown {
    QWidget window;
    Shown() {
        window.setGeometry(200, 200, 420, 300);
        window.show();
    }
};

// An editor on the shown window holding "moved stays", its first word selected.
QPlainTextEdit* EditorWithAWordSelected(Shown& shown, QRect geometry) {
    auto* editor = new QPlainTextEdit(&shown.window);
    editor->setGeometry(geometry);
    editor->setPlainText(QStringLiteral("moved stays"));
    editor->show();
    if (!real::Activate(editor) ||
        !real::WaitUntil([&] { return shown.window.windowHandle()->isExposed(); }))
        ADD_FAILURE() << "the editor's window is not shown";
    QTextCursor word = editor->textCursor();
    word.setPosition(0);
    word.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(word);
    return editor;
}

// A point inside the selected word.
QPoint OnTheWord(QPlainTextEdit* editor) {
    return editor->cursorRect(editor->textCursor()).center() -
           QPoint(editor->fontMetrics().horizontalAdvance(QStringLiteral("ved")), 0);
}
} // namespace

TEST(Drag, SelectedTextDraggedInAnEditorIsMovedWhereItIsLetGo) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown shown;
    QPlainTextEdit* editor = EditorWithAWordSelected(shown, QRect(10, 10, 400, 280));
    QTextCursor endCursor = editor->textCursor();
    endCursor.movePosition(QTextCursor::End);
    const QPoint from = OnTheWord(editor);
    const QPoint to = editor->cursorRect(endCursor).center() + QPoint(4, 0);
    DragTimeout timeout(5000);
    real::Drag(editor->viewport(), from, to);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral(" staysmoved"));
}

TEST(Drag, AColourDraggedFromTheColourDialogsWellEnds) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown shown;
    QColorDialog dialog(&shown.window);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.show();
    ASSERT_TRUE(real::Activate(&dialog));
    ASSERT_TRUE(real::WaitUntil([&] { return dialog.windowHandle()->isExposed(); }));
    QWidget* well = nullptr;
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("QWellArray") &&
            w->isVisible())
            if (well == nullptr)
                well = w;
    ASSERT_NE(well, nullptr);
    // A well's first cell, dragged onto the next row.
    const QPoint from(8, 8);
    DragTimeout timeout(5000);
    real::Drag(well, from, from + QPoint(30, 30));
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    dialog.hide();
}

// An editor whose selection is dragged out of it scrolls from a timer that takes the
// button as still down: after the gesture's release it starts a drag of its own while
// the test waits. That drag is ended by a release on the editor, and with the screen's
// pointer back on it the editor stops scrolling and starts no more.
TEST(Drag, ADragAWidgetStartsAfterTheGesturesReleaseIsEnded) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown shown;
    QPlainTextEdit* editor = EditorWithAWordSelected(shown, QRect(100, 100, 200, 120));
    QWidget* viewport = editor->viewport();
    const QPoint from = OnTheWord(editor);
    // Out of the editor from the first step on.
    const QPoint to = from - QPoint(80, 80);
    // The screen's pointer stays where the gesture lets go.
    QCursor::setPos(viewport->mapToGlobal(to));
    real::Process(50);
    std::vector<QString> ended;
    real::DragEnder ender([&](const QString& what) { ended.push_back(what); });
    DragTimeout timeout(5000);
    real::Drag(viewport, from, to);
    real::Process(800);
    ASSERT_FALSE(ended.empty());
    const size_t count = ended.size();
    real::Process(400);
    EXPECT_EQ(ended.size(), count) << "the editor goes on starting drags";
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
}

// A drag object whose loop does not run (not started yet, or ended and not yet
// deleted) gets nothing.
TEST(Drag, ADragThatDoesNotRunIsLeftAlone) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown shown;
    QPlainTextEdit* editor = EditorWithAWordSelected(shown, QRect(10, 10, 400, 280));
    auto* drag = new QDrag(editor->viewport());
    drag->setMimeData(new QMimeData());
    std::vector<QString> ended;
    real::DragEnder ender([&](const QString& what) { ended.push_back(what); });
    real::Process(300);
    EXPECT_TRUE(ended.empty()) << ended.front().toStdString();
}
