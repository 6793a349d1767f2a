// A single-line edit entered from the keyboard or by the program has its whole
// text selected, so that what the user types replaces it; a click into it places
// the caret instead. Driven by real keys and clicks.
#include "TestForm.h"

#include "RealEvents.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
class EditEntry : public ::testing::Test {
protected:
    void SetUp() override {
        form.Edit1->SetText("0x00");
        form.Edit2->SetText("abc");
        form.SetActiveControl(form.Edit1);
        form.Show();
        ASSERT_TRUE(real::Activate(form.Widget()));
        ASSERT_TRUE(real::WaitUntil([this] { return form.Edit1->Focused(); }));
    }
    void TearDown() override { form.Hide(); }

    // All of the edit's text is selected.
    static bool Selected(TEdit* edit) {
        return edit->SelStart() == 0 && edit->SelLength() == edit->Text().Length();
    }

    TNameForm form{nullptr};
};

TEST_F(EditEntry, TypingReplacesTheTextOfAnEditEnteredByKeysOrByTheProgram) {
    // Shown with the focus on it.
    EXPECT_TRUE(Selected(form.Edit1));
    real::Type(QStringLiteral("0x55"));
    EXPECT_EQ(form.Edit1->Text(), "0x55");
    // Tab.
    real::Key(Qt::Key_Tab);
    ASSERT_TRUE(form.Edit2->Focused());
    EXPECT_TRUE(Selected(form.Edit2));
    real::Type(QStringLiteral("-7"));
    EXPECT_EQ(form.Edit2->Text(), "-7");
    // Shift+Tab back.
    real::Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(form.Edit1->Focused());
    EXPECT_TRUE(Selected(form.Edit1));
    // The program.
    form.Edit2->SetFocus();
    EXPECT_TRUE(Selected(form.Edit2));
    real::Type(QStringLiteral("x"));
    EXPECT_EQ(form.Edit2->Text(), "x");
}

TEST_F(EditEntry, AClickIntoAnEditPlacesTheCaretAndKeepsTheText) {
    auto* line = qobject_cast<QLineEdit*>(form.Edit2->Widget());
    ASSERT_NE(line, nullptr);
    // Behind the last character.
    real::Click(line, QPoint(line->width() - 6, line->height() / 2));
    ASSERT_TRUE(form.Edit2->Focused());
    EXPECT_EQ(form.Edit2->SelLength(), 0);
    real::Type(QStringLiteral("d"));
    EXPECT_EQ(form.Edit2->Text(), "abcd");
    // The window activated again gives the focus back without a new entry.
    form.Edit2->SetSelStart(1);
    QWidget other;
    other.resize(100, 60);
    other.show();
    ASSERT_TRUE(real::Activate(&other));
    ASSERT_TRUE(real::Activate(form.Widget()));
    ASSERT_TRUE(real::WaitUntil([this] { return form.Edit2->Focused(); }));
    EXPECT_EQ(form.Edit2->SelLength(), 0);
    EXPECT_EQ(form.Edit2->SelStart(), 1);
}

TEST_F(EditEntry, OnEnterRunsAfterTheSelectionAndMayPlaceTheCaret) {
    form.Edit2->OnEnter = [this](TObject*) {
        EXPECT_TRUE(Selected(form.Edit2));
        form.Edit2->SetSelStart(form.Edit2->Text().Length());
    };
    real::Key(Qt::Key_Tab);
    ASSERT_TRUE(form.Edit2->Focused());
    EXPECT_EQ(form.Edit2->SelLength(), 0);
    real::Type(QStringLiteral("d"));
    EXPECT_EQ(form.Edit2->Text(), "abcd");
    // Without AutoSelect the caret stays where it was.
    form.Edit2->OnEnter = nullptr;
    form.Edit1->SetAutoSelect(false);
    form.Edit1->SetSelStart(2);
    real::Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(form.Edit1->Focused());
    EXPECT_EQ(form.Edit1->SelLength(), 0);
    EXPECT_EQ(form.Edit1->SelStart(), 2);
}

TEST(ComboBoxEntry, TheEditOfADropDownSelectsItsTextWhenEnteredByTheProgram) {
    TNameForm form(nullptr);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(8, 60, 120, 21);
    combo->SetStyle(csDropDown);
    combo->SetText("COM1");
    form.SetActiveControl(form.Edit1);
    form.Show();
    ASSERT_TRUE(real::Activate(form.Widget()));
    ASSERT_TRUE(real::WaitUntil([&] { return form.Edit1->Focused(); }));
    combo->SetFocus();
    EXPECT_EQ(combo->SelStart(), 0);
    EXPECT_EQ(combo->SelLength(), 4);
    real::Type(QStringLiteral("COM2"));
    EXPECT_EQ(combo->Text(), "COM2");
    form.Hide();
}
} // namespace
