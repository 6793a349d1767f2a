// A press and move on what a widget drags (selected text, a colour well) starts
// Qt's own drag, whose loop waits for the pointer's next events: the drag a test
// does ends with its release, a drop where it is let go.
#include "RealEvents.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {
// Ends a drag still running after the time given by Escape, as a person would, and
// fails the test: a gesture that hangs in the drag's loop is told, not waited for.
class DragTimeout {
public:
    explicit DragTimeout(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [] {
            ADD_FAILURE() << "the drag did not end with the release";
            if (QWindow* window = QGuiApplication::focusWindow())
                QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Escape, QString(QChar(27)),
                                    Qt::NoModifier);
        });
        timer_.start(ms);
    }

private:
    QTimer timer_;
};

struct Shown {
    QWidget window;
    Shown() {
        window.setGeometry(200, 200, 420, 300);
        window.show();
    }
};
} // namespace

TEST(Drag, SelectedTextDraggedInAnEditorIsMovedWhereItIsLetGo) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Shown shown;
    auto* editor = new QPlainTextEdit(&shown.window);
    editor->setGeometry(10, 10, 400, 280);
    editor->setPlainText(QStringLiteral("moved stays"));
    editor->show();
    ASSERT_TRUE(real::Activate(editor));
    ASSERT_TRUE(real::WaitUntil([&] { return shown.window.windowHandle()->isExposed(); }));
    QTextCursor word = editor->textCursor();
    word.setPosition(0);
    word.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(word);
    QTextCursor endCursor = editor->textCursor();
    endCursor.movePosition(QTextCursor::End);
    const QPoint from = editor->cursorRect(word).center() -
                        QPoint(editor->fontMetrics().horizontalAdvance(QStringLiteral("ved")), 0);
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
