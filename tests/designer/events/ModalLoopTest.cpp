// The real modal loops of a dialog and of a message box, driven by keys and clicks.
#include "EventsFixture.h"
#include "Option.h"

#include <QMessageBox>

namespace {
using ModalLoop = EventsFixture;

TEST_F(ModalLoop, EscapeClosesTheOptionsDialog) {
    real::Later escape([] { return real::Shown<TOptionForm>() != nullptr; },
                       [] { real::Key(Qt::Key_Escape); });
    Choose("O3");
    EXPECT_TRUE(escape.Done());
    EXPECT_FALSE(OptionForm->Visible());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ModalLoop, MessageBoxIsAnsweredByItsButton) {
    boxes.Answer(QStringLiteral("否"));
    int answer = Application->MessageBox("question?", "m63", MB_YESNO);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], QStringLiteral("question?"));
}
} // namespace
