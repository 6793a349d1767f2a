// Where the keys go in a dialog, driven by real keys: a focused control that is
// disabled takes the focus with it, a focused button takes Enter, Tab stops only
// where typing can land, Escape needs an enabled cancel button, and a window
// with a fixed border keeps its size.
#include "TestForm.h"

#include "RealEvents.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
bool DrawnAsDefault(TButton* button) {
    return static_cast<QPushButton*>(button->Widget())->isDefault();
}

// Shows the form modally and runs the steps once its window is active with the
// focus on Edit1; returns the modal result.
int RunModal(TNameForm& form, const std::function<void()>& steps) {
    form.SetActiveControl(form.Edit1);
    real::Later inside([&form] { return form.Visible() && form.Edit1->Focused(); },
                       [&form, &steps] {
                           steps();
                           // Whatever the steps left open ends here.
                           if (form.Visible() && form.ModalResult() == mrNone)
                               form.SetModalResult(mrAbort);
                       });
    return form.ShowModal();
}

TEST(KeyboardFocus, ADisabledControlTakesTheFocusWithItAndEnterReachesTheDefaultButton) {
    TNameForm form(nullptr);
    const int result = RunModal(form, [&form] {
        real::Type(QStringLiteral("ab"));
        form.Edit1->SetEnabled(false);
        EXPECT_EQ(real::KeyTarget(), form.Widget()) << "no other control has the focus";
        EXPECT_FALSE(form.Edit2->Focused());
        EXPECT_FALSE(form.BitBtn2->Focused());
        EXPECT_TRUE(DrawnAsDefault(form.BitBtn1));
        real::Key(Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form.Result, AnsiString("ab"));
    EXPECT_EQ(form.Log.back(), "FormClose");
}

TEST(KeyboardFocus, EscapeAfterTheFocusedControlWasDisabledReachesTheCancelButton) {
    TNameForm form(nullptr);
    const int result = RunModal(form, [&form] {
        real::Key(Qt::Key_Tab);
        ASSERT_TRUE(form.Edit2->Focused());
        form.Edit2->SetEnabled(false);
        EXPECT_EQ(real::KeyTarget(), form.Widget());
        real::Key(Qt::Key_Escape);
    });
    EXPECT_EQ(result, mrCancel);
}

// The cancel button takes Escape only while it is enabled.
TEST(KeyboardFocus, EscapeClicksTheCancelButtonOnlyWhileItIsEnabled) {
    TNameForm form(nullptr);
    bool openAfterEscape = false;
    const int result = RunModal(form, [&] {
        form.BitBtn2->SetEnabled(false);
        real::Key(Qt::Key_Escape);
        openAfterEscape = form.Visible() && form.ModalResult() == mrNone;
        form.BitBtn2->SetEnabled(true);
        real::Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(result, mrCancel);
}

// A button with the focus is drawn as the default and Enter clicks it; the
// default button is drawn so again once the focus is on no button.
TEST(KeyboardFocus, AFocusedButtonTakesEnterAndIsDrawnAsTheDefault) {
    TNameForm form(nullptr);
    bool cancelDrawnWhenFocused = false, okDrawnWhenCancelFocused = true;
    bool okDrawnAfterLeaving = false;
    const int result = RunModal(form, [&] {
        EXPECT_TRUE(DrawnAsDefault(form.BitBtn1));
        EXPECT_FALSE(DrawnAsDefault(form.BitBtn2));
        // Edit2, the check box, 确认, 取消.
        for (int i = 0; i < 4; ++i)
            real::Key(Qt::Key_Tab);
        ASSERT_TRUE(form.BitBtn2->Focused());
        cancelDrawnWhenFocused = DrawnAsDefault(form.BitBtn2);
        okDrawnWhenCancelFocused = DrawnAsDefault(form.BitBtn1);
        real::Key(Qt::Key_Tab);
        ASSERT_TRUE(form.Edit1->Focused());
        okDrawnAfterLeaving = DrawnAsDefault(form.BitBtn1) && !DrawnAsDefault(form.BitBtn2);
        real::Key(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(form.BitBtn2->Focused());
        real::Key(Qt::Key_Return);
    });
    EXPECT_TRUE(cancelDrawnWhenFocused);
    EXPECT_FALSE(okDrawnWhenCancelFocused);
    EXPECT_TRUE(okDrawnAfterLeaving);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(std::count(form.Log.begin(), form.Log.end(), "BitBtn1Click"), 0);
}

// Tab goes through the controls that take typing or clicks: not the panel and
// group box that hold them, nor a hidden control.
TEST(KeyboardFocus, TabSkipsGroupBoxesPanelsAndHiddenControls) {
    TNameForm form(nullptr);
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetBounds(140, 56, 110, 28);
    group->SetCaption("编码");
    auto* memo = new TMemo(&form);
    memo->SetParent(group);
    memo->SetBounds(4, 12, 100, 14);
    auto* hidden = new TEdit(&form);
    hidden->SetParent(form.Panel1);
    hidden->SetBounds(4, 6, 60, 20);
    hidden->SetVisible(false);
    EXPECT_FALSE(group->TabStop());
    EXPECT_FALSE(form.Panel1->TabStop());
    std::vector<TWinControl*> reached;
    RunModal(form, [&] {
        const std::vector<TWinControl*> controls = {form.Edit1, form.Edit2,   form.CheckBox1,
                                                    group,      memo,         form.Panel1,
                                                    hidden,     form.BitBtn1, form.BitBtn2};
        for (int i = 0; i < 6; ++i) {
            real::Key(Qt::Key_Tab);
            for (TWinControl* c : controls)
                if (c->Focused())
                    reached.push_back(c);
        }
    });
    const std::vector<TWinControl*> expected = {form.Edit2,   form.CheckBox1, form.BitBtn1,
                                                form.BitBtn2, memo,           form.Edit1};
    EXPECT_EQ(reached, expected);
}

// A window whose border is fixed has one size, which the program may still change,
// and no maximise or minimise button; a sizeable one is not held.
TEST(KeyboardFocus, AFixedBorderHoldsTheWindowsSize) {
    struct Case {
        TFormBorderStyle style;
        bool fixed;
    } cases[] = {{bsDialog, true},
                 {bsSingle, true},
                 {bsToolWindow, true},
                 {bsSizeable, false},
                 {bsSizeToolWin, false}};
    for (const Case& c : cases) {
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetBorderIcons(TBorderIcons() << biSystemMenu << biMaximize);
        form.SetClientWidth(300);
        form.SetClientHeight(200);
        form.Show();
        QWidget* w = form.Widget();
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed) << c.style;
        EXPECT_EQ(w->size(), QSize(300, 200)) << c.style;
        if (c.fixed) {
            EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint) << c.style;
            EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint) << c.style;
            w->resize(500, 400);
            EXPECT_EQ(w->size(), QSize(300, 200)) << c.style;
        }
        form.SetClientWidth(320);
        EXPECT_EQ(w->size(), QSize(320, 200)) << c.style;
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed) << c.style;
        form.Hide();
    }
}
} // namespace
