// The label and clock dialogs shown modally on the fixture's objects.
#include "DialogsFixture.h"

#include "Clockset.h"
#include "Labelset.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>
#include <functional>
#include <string>
#include <vector>

namespace {
// Shows the label and clock dialogs modally on objects of the fixture's project and checks their
// texts, their modal results and what reaches the undo history. Show selects the object, queues a
// script for the dialog and then runs it, so a test's checks take place partly inside the script
// while the form is open and partly after it has closed. The tests expect mrOk with one undo step
// after a confirmed change, and mrCancel with no step otherwise. Answers to font dialogs and
// message boxes must be queued before the action that asks for them.
class LabelClockTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(LabelForm);
        Application->CreateForm(ClockSetForm);
    }
    void TearDown() override {
        // The forms go in the reverse order of their creation, while the base fixture is still up,
        // and the global pointers are cleared for the next test.
        delete ClockSetForm;
        ClockSetForm = nullptr;
        delete LabelForm;
        LabelForm = nullptr;
        DialogsTest::TearDown();
    }
    // Shows the dialog of the object with a script; answers the modal result.
    template <class F> int Show(F* dialog, uint16_t type, std::function<void(F*)> script) {
        // The object must be current before ShowModal, which is not told what to edit.
        MainForm->CurrentObject = objects[type];
        dialogs.OnModal<F>([script](F* f) {
            // The window is made active and pending events are handled before the script starts,
            // because the scripts check and move the keyboard focus.
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return dialog->ShowModal();
    }
    // Reduces the recorded boxes to their texts, so that a test can compare number, order and
    // wording in one step.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : dialogs.MessageBoxes())
            texts.push_back(box.Text.str());
        return texts;
    }
};

// The dialogs are not shown here, so these are the texts and sizes the forms have from their
// creation on.
TEST_F(LabelClockTest, FormsCarryTheirTexts) {
    struct Case {
        TPlainObjectSetForm* form;
        const char* caption;
        int width, height;
    } cases[] = {{LabelForm, "标签设置", 632, 370}, {ClockSetForm, "时钟设置", 641, 367}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.form->Caption(), AnsiString(c.caption));
        EXPECT_EQ(c.form->ClientWidth(), c.width);
        EXPECT_EQ(c.form->ClientHeight(), c.height);
        EXPECT_EQ(c.form->Font()->Name(), AnsiString("宋体"));
        EXPECT_EQ(c.form->BitBtn1->Caption(), AnsiString("确认"));
        EXPECT_EQ(c.form->BitBtn2->Caption(), AnsiString("取消"));
        EXPECT_EQ(c.form->BitBtn3->Caption(), AnsiString("取消图标"));
        EXPECT_EQ(c.form->GroupBox1->Caption(), AnsiString("标题"));
        EXPECT_EQ(c.form->GroupBox2->Caption(), AnsiString("外形"));
        EXPECT_EQ(c.form->GroupBox6->Caption(), AnsiString("位 置"));
        EXPECT_EQ(c.form->GroupBox7->Caption(), AnsiString("大 小"));
        for (TLabel* l : {c.form->Label24, c.form->Label25, c.form->Label28, c.form->Label29})
            EXPECT_EQ(l->Caption(), AnsiString("点"));
    }
}

// Confirming without a change has to end like a cancel: the result is mrCancel even though the
// confirm button was clicked, and no undo step appears.
TEST_F(LabelClockTest, OkWithoutAChangeRecordsNothing) {
    for (TPlainObjectSetForm* dialog : {static_cast<TPlainObjectSetForm*>(LabelForm),
                                        static_cast<TPlainObjectSetForm*>(ClockSetForm)}) {
        const uint16_t type = dialog == LabelForm ? otLabel : otTime;
        const int result = Show<TPlainObjectSetForm>(dialog, type, [](TPlainObjectSetForm* f) {
            // The labels hold the property titles once shown.
            EXPECT_EQ(f->Label16->Caption(), AnsiString("名称"));
            EXPECT_EQ(f->Label7->Caption(), AnsiString("标题颜色"));
            EXPECT_EQ(f->Label22->Caption(), AnsiString("高度"));
            EXPECT_EQ(f->ActiveControl(), f->Edit1);
            user::Click(f->BitBtn1);
        });
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(dialog->BaseSet, nullptr); // freed on close
        EXPECT_EQ(dialog->WorkCopy, nullptr);
    }
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LabelClockTest, AFontChangeIsOneStepShownInBothPanels) {
    AllProjectObjectBaseClassV0100* label = objects[otLabel];
    const AnsiString before = label->Font->Name();
    // Stands in for the user in the font dialog; the double click on Panel2 in the script below
    // opens it.
    dialogs.AnswerFontDialog([](TFont& font) {
        font.SetName("黑体");
        font.SetSize(20);
    });
    const int result = Show<TLabelForm>(LabelForm, otLabel, [](TLabelForm* f) {
        user::DoubleClick(f->Panel2);
        EXPECT_EQ(f->Panel2->Text(), AnsiString("黑体 [ 20 ]"));
        EXPECT_EQ(f->Panel1->Font()->Name(), AnsiString("黑体"));
        // Panel1 takes over the chosen typeface but stays at size 10, although 20 was chosen; the
        // real size appears only in the text of Panel2.
        EXPECT_EQ(f->Panel1->Font()->Size(), 10);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(label->Font->Name(), AnsiString("黑体"));
    ASSERT_TRUE(Project()->CanUndo());
    // One undo brings the old font back and leaves nothing more to undo, which proves that the
    // change was a single step.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(label->Font->Name(), before);
    EXPECT_FALSE(Project()->CanUndo());
}

// Tries the lower limit on both dialogs, by height for the label and by width for the clock: 0 is
// refused and 1 is accepted.
TEST_F(LabelClockTest, SmallSizesDownToOnePixel) {
    struct Case {
        TPlainObjectSetForm* dialog;
        uint16_t type;
        bool height;
    } cases[] = {{LabelForm, otLabel, true}, {ClockSetForm, otTime, false}};
    for (const Case& c : cases) {
        // Drops the records of the previous round, so that exactly one message is expected each
        // time.
        dialogs.Clear();
        AllProjectObjectBaseClassV0100* object = objects[c.type];
        const int result = Show<TPlainObjectSetForm>(c.dialog, c.type, [&](TPlainObjectSetForm* f) {
            TEdit* edit = c.height ? f->Edit4 : f->Edit5;
            edit->SetFocus();
            // The value is checked on leaving the field, not while it is set: moving the focus to
            // Edit2 raises the message and brings the focus back.
            edit->SetText("0");
            f->Edit2->SetFocus(); // leaving: refused, the focus comes back
            EXPECT_TRUE(edit->Focused());
            edit->SetText("1");
            f->Edit2->SetFocus();
            EXPECT_TRUE(f->Edit2->Focused());
            user::Click(f->BitBtn1);
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(Messages(), std::vector<std::string>{AnsiString("输入的参数太小！").str()});
        EXPECT_EQ(c.height ? object->Height : object->Width, 1);
    }
}

// The object has no icon here, so the double click on Panel7 must open neither a colour dialog nor
// another form. The single modal form counted is the label dialog itself.
TEST_F(LabelClockTest, IconBackgroundNeedsAnIcon) {
    const int result = Show<TLabelForm>(LabelForm, otLabel, [](TLabelForm* f) {
        user::DoubleClick(f->Panel7);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(dialogs.ColorDialogs().empty());
    EXPECT_TRUE(dialogs.ModalForms().size() == 1u);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(LabelClockTest, TheClockFormatIsOneStep) {
    AllProjectObjectBaseClassV0100* clock = objects[otTime];
    dialogs.AnswerFontDialog([](TFont& font) { font.SetSize(30); });
    const int result = Show<TClockSetForm>(ClockSetForm, otTime, [](TClockSetForm* f) {
        EXPECT_EQ(f->Label1->Caption(), AnsiString("时间显示格式"));
        ASSERT_EQ(f->ComboBox6->Items()->Count(), 3);
        // Looks the entry up by its text, so the test does not depend on the order of the three
        // formats.
        user::Choose(f->ComboBox6, f->ComboBox6->Items()->IndexOf("11:59AM"));
        user::DoubleClick(f->Panel2);
        // Pos counts from 1 and answers 0 when the text is not found, hence the comparison with 0.
        EXPECT_TRUE(f->Panel2->Text().Pos("[ 30 ]") > 0);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    AnsiString format;
    // Property 779 reads back the format chosen in the list, here 11:59AM.
    clock->GetPropertiyValueString(779, format);
    EXPECT_EQ(format, AnsiString("11:59AM"));
    // Format and font size were both changed, yet a single undo empties the history: the dialog
    // records them as one step.
    ASSERT_TRUE(Project()->Undo());
    clock->GetPropertiyValueString(779, format);
    EXPECT_NE(format, AnsiString("11:59AM"));
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(LabelClockTest, ANameConfirmedWithEnterIsApplied) {
    for (TPlainObjectSetForm* dialog : {static_cast<TPlainObjectSetForm*>(LabelForm),
                                        static_cast<TPlainObjectSetForm*>(ClockSetForm)}) {
        const uint16_t type = dialog == LabelForm ? otLabel : otTime;
        AllProjectObjectBaseClassV0100* object = objects[type];
        // Untouched, with a name other than the caption: nothing is recorded.
        object->Content = "别的内容";
        // Guards the case itself: if name and content were equal, writing one over the other by
        // mistake would go unnoticed.
        ASSERT_NE(object->ItemName, object->Content);
        EXPECT_EQ(Show<TPlainObjectSetForm>(dialog, type,
                                            [](TPlainObjectSetForm* f) {
                                                f->Edit1->SetFocus();
                                                // Enter in the name field confirms the dialog. As
                                                // the name was not touched, the result is still
                                                // mrCancel.
                                                user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier,
                                                          "\r");
                                            }),
                  mrCancel);
        EXPECT_FALSE(Project()->CanUndo());
        // A typed name confirmed with Enter on the default button.
        EXPECT_EQ(Show<TPlainObjectSetForm>(dialog, type,
                                            [](TPlainObjectSetForm* f) {
                                                f->Edit1->SetFocus();
                                                f->Edit1->SetText("新名字");
                                                user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier,
                                                          "\r");
                                            }),
                  mrOk);
        EXPECT_EQ(object->ItemName, AnsiString("新名字"));
        // Takes the new name back and checks that this was the only step, so the next dialog
        // starts with an empty history.
        ASSERT_TRUE(Project()->Undo());
        EXPECT_NE(object->ItemName, AnsiString("新名字"));
        EXPECT_FALSE(Project()->CanUndo());
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LabelClockTest, CancelAfterAChangeAsks) {
    // Only the size of this list is used, as the expected number of questions; the two calls below
    // queue the same answers in the same order.
    const std::vector<int> answers = {IDNO, IDYES};
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    const int result = Show<TLabelForm>(LabelForm, otLabel, [](TLabelForm* f) {
        // Any change will do here; without one, cancelling would close the dialog at once and no
        // question would be asked.
        user::Choose(f->ComboBox1, 1);
        user::Click(f->BitBtn2); // No: stays open
        EXPECT_TRUE(f->Visible());
        user::Click(f->BitBtn2); // Yes
    });
    EXPECT_EQ(result, mrCancel);
    ASSERT_EQ(dialogs.MessageBoxes().size(), answers.size());
    // Both clicks ask the question, and only the second answer, yes, closes the dialog and drops
    // the change.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("已经修改了设置！，放弃吗？"));
    EXPECT_FALSE(Project()->CanUndo());
}
} // namespace

namespace {
TEST_F(LabelClockTest, NewObjectsOpenTheirDialogAsPropertyForm) {
    // A project made once the forms exist hands them to its objects.
    UseModel(15);
    EXPECT_EQ(objects[otLabel]->PropertyForm, LabelForm);
    EXPECT_EQ(objects[otTime]->PropertyForm, ClockSetForm);
    // Selected again because UseModel has just made new objects.
    MainForm->CurrentObject = objects[otTime];
    dialogs.OnModal<TClockSetForm>([](TClockSetForm* f) {
        EXPECT_EQ(f->EditedObject, MainForm->CurrentObject);
        user::Click(f->BitBtn2);
    });
    // Opens the dialog through the object's own PropertyForm pointer instead of the global form,
    // which is the path this test is about.
    EXPECT_EQ(objects[otTime]->PropertyForm->ShowModal(), mrCancel);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].Caption, AnsiString("时钟设置"));
}
} // namespace

namespace {
// Saves the form's picture in the build folder; answers how many colours it shows.
size_t Capture(TForm* form, const char* name) {
    QImage image = form->Widget()->grab().toImage();
    // A failed save marks the test as failed but does not stop it, so the colours are still
    // counted.
    EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/" + name));
    std::set<QRgb> colours;
    // Looks at every third pixel in both directions, which is enough for a rough count: an image
    // of 632 by 370 gives 211 by 124 samples. Colours that fall between the samples are missed, so
    // the result is a lower bound.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST_F(LabelClockTest, ScreenshotsOfTheLabelAndClockDialogs) {
    Show<TLabelForm>(LabelForm, otLabel, [](TLabelForm* f) {
        // More than four colours rules out a blank or nearly blank picture; it says nothing about
        // the layout, for which the saved image is there.
        EXPECT_GT(Capture(f, "dialogs_label_form.png"), 4u);
        user::Click(f->BitBtn2);
    });
    Show<TClockSetForm>(ClockSetForm, otTime, [](TClockSetForm* f) {
        EXPECT_GT(Capture(f, "dialogs_clock_form.png"), 4u);
        user::Click(f->BitBtn2);
    });
}
} // namespace
