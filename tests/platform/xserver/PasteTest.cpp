// Pasting into the text fields on a real X server: with no program owning the
// clipboard a paste inserts nothing and the program goes on; text that a program
// owns is pasted.
#include "Forms.h"
#include "Gbk.h"
#include "RealEvents.h"
#include "RichEdits.h"
#include "StdCtrls.h"
#include "SynEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct Field {
    const char* name;
    std::function<TWinControl*(TForm*)> make;
};

template <class T> Field FieldOf(const char* name) {
    return {name, [](TForm* form) -> TWinControl* { return new T(form); }};
}

const Field kMultiLine[] = {
    FieldOf<TMemo>("Memo"),
    FieldOf<TRichEdit>("RichEdit"),
    FieldOf<TSynEdit>("SynEdit"),
};
const Field kSingleLine[] = {
    FieldOf<TEdit>("Edit"),
};

// The ways a person pastes with the keyboard and the mouse.
struct Paste {
    const char* name;
    std::function<void(QWidget*)> act;
};
const Paste kPastes[] = {
    {"CtrlV", [](QWidget*) { real::Key(Qt::Key_V, Qt::ControlModifier); }},
    {"ShiftInsert", [](QWidget*) { real::Key(Qt::Key_Insert, Qt::ShiftModifier); }},
    // X11's selection paste.
    {"MiddleClick", [](QWidget* w) { real::Click(w, QPoint(40, 10), Qt::MiddleButton); }},
};

class PasteTest : public ::testing::TestWithParam<Field> {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Gives up what an earlier test put on the clipboard: nobody owns it then.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        form_.SetBounds(100, 100, 320, 200);
        field_ = GetParam().make(&form_);
        field_->SetParent(&form_);
        field_->SetBounds(8, 8, 300, 150);
        form_.Show();
        ASSERT_TRUE(real::Activate(field_->Widget()));
        field_->SetFocus();
        ASSERT_TRUE(real::WaitUntil([this] { return field_->Focused(); }));
        real::Type("abc");
        ASSERT_EQ(Text(), AnsiString("abc"));
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }
    AnsiString Text() { return field_->Text(); }
    QWidget* Widget() { return field_->Widget(); }

    TForm form_{nullptr};
    TWinControl* field_ = nullptr;
};

// The Paste of the field's context menu, opened by a right click: whether it can be
// chosen; chooses it when asked.
bool ContextMenuPaste(QWidget* field, bool choose) {
    bool enabled = false;
    real::Later inMenu([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                       [&] {
                           auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                           QAction* paste = nullptr;
                           for (QAction* a : menu->actions())
                               if (a->objectName() == QStringLiteral("edit-paste"))
                                   paste = a;
                           ASSERT_NE(paste, nullptr);
                           enabled = paste->isEnabled();
                           if (choose && enabled)
                               real::Click(menu, menu->actionGeometry(paste).center());
                           else
                               menu->close();
                       });
    real::Click(field, QPoint(40, 10), Qt::RightButton);
    real::WaitUntil([&] { return inMenu.Done() && !QApplication::activePopupWidget(); });
    return enabled;
}

} // namespace

TEST_P(PasteTest, WithNoClipboardOwnerAPasteInsertsNothing) {
    for (const Paste& paste : kPastes) {
        SCOPED_TRACE(paste.name);
        paste.act(Widget());
        real::Process();
        EXPECT_EQ(Text(), AnsiString("abc"));
    }
    // Typing goes on where it was.
    real::Type("d");
    EXPECT_EQ(Text(), AnsiString("abcd"));
}

TEST_P(PasteTest, AfterTheCopyingProgramLeftAPasteInsertsNothing) {
    real::Key(Qt::Key_A, Qt::ControlModifier);
    real::Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    // As when the program that copied has exited: the clipboard has no owner.
    QGuiApplication::clipboard()->clear();
    real::Key(Qt::Key_End);
    real::Key(Qt::Key_V, Qt::ControlModifier);
    real::Key(Qt::Key_Insert, Qt::ShiftModifier);
    real::Type("d");
    EXPECT_EQ(Text(), AnsiString("abcd"));
}

TEST_P(PasteTest, CopiedTextIsPastedByEveryKey) {
    QGuiApplication::clipboard()->setText(vcl::ToQString("粘贴"));
    real::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), AnsiString("abc粘贴"));
    real::Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Text(), AnsiString("abc粘贴粘贴"));
}

// The text controls of several lines: their own context menu and drops.
using MultiLinePasteTest = PasteTest;

TEST_P(MultiLinePasteTest, TheContextMenuOffersPasteOnlyWhenThereIsSomethingToPaste) {
    EXPECT_FALSE(ContextMenuPaste(Widget(), true));
    EXPECT_EQ(Text(), AnsiString("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    EXPECT_TRUE(ContextMenuPaste(Widget(), true));
    EXPECT_EQ(Text(), AnsiString("abcxy"));
}

TEST_P(MultiLinePasteTest, ADropOfNothingIsRefused) {
    auto* edit = qobject_cast<QPlainTextEdit*>(Widget());
    ASSERT_NE(edit, nullptr);
    QMimeData nothing;
    const QPoint at(40, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit->viewport(), &drop);
    EXPECT_EQ(Text(), AnsiString("abc"));
}

std::string NameOf(const ::testing::TestParamInfo<Field>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(MultiLine, PasteTest, ::testing::ValuesIn(kMultiLine), NameOf);
INSTANTIATE_TEST_SUITE_P(SingleLine, PasteTest, ::testing::ValuesIn(kSingleLine), NameOf);
INSTANTIATE_TEST_SUITE_P(MultiLine, MultiLinePasteTest, ::testing::ValuesIn(kMultiLine), NameOf);
