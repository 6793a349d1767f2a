// The numeric display and value bar dialogs shown modally on the fixture's
// objects.
#include "DialogsFixture.h"

#include "Dataobjset.h"
#include "Textinput.h"
#include "Volumnbarset.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace {
// Drives the two property dialogs through their controls and compares what the edited object ends
// up holding, what the dialog returned and what can be undone. SetUp puts both global forms on top
// of the project built by the base fixture, and TearDown removes them first. A test goes through
// Show, which makes one object current, runs a script inside the modal loop and hands back the
// modal result. Value then reads the object's property by title. Most scripts finish with BitBtn1
// to confirm or BitBtn2 to dismiss, because Show returns only once the dialog has closed.
class DataobjsetTest : public DialogsTest {
protected:
    void SetUp() override {
        // The base goes first: it creates OptionForm and fills objects, so the project and its
        // objects exist before either dialog is created.
        DialogsTest::SetUp();
        Application->CreateForm(DataObjForm);
        Application->CreateForm(VolumnBarlForm);
    }
    void TearDown() override {
        // Both dialogs go before the base tears down OptionForm and the model. The globals are
        // cleared so that no pointer to a deleted form is left for the next test.
        delete VolumnBarlForm;
        VolumnBarlForm = nullptr;
        delete DataObjForm;
        DataObjForm = nullptr;
        DialogsTest::TearDown();
    }
    // F may be the concrete form or the shared base TPlainObjectSetForm, which lets one script
    // serve both dialogs. The type must be one that BuildProject creates: objects is a map, so
    // indexing it with another type inserts a null pointer and makes that the current object.
    template <class F> int Show(F* dialog, uint16_t type, std::function<void(F*)> script) {
        MainForm->CurrentObject = objects[type];
        dialogs.OnModal<F>([script](F* f) {
            // Activating the window and draining pending events lets the focus settle before the
            // script runs; scripts check ActiveControl and depend on fields being entered and
            // left.
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return dialog->ShowModal();
    }
    // An unknown title gives an empty string instead of a failure, so a mistyped title shows up
    // only in the comparison that follows.
    AnsiString Value(uint16_t type, const char* title) {
        return PropertyValue(objects[type], title);
    }
};

// Checks the forms as created, without showing them or giving them an object.
TEST_F(DataobjsetTest, FormsCarryTheirTexts) {
    EXPECT_EQ(DataObjForm->Caption(), AnsiString("数值显示设置"));
    EXPECT_EQ(VolumnBarlForm->Caption(), AnsiString("数值条设置"));
    // The casts give both list elements the same type; without them the braced list would mix two
    // pointer types and its element type could not be deduced.
    for (TPlainObjectSetForm* f : {static_cast<TPlainObjectSetForm*>(DataObjForm),
                                   static_cast<TPlainObjectSetForm*>(VolumnBarlForm)}) {
        EXPECT_EQ(f->Font()->Name(), AnsiString("宋体"));
        EXPECT_EQ(f->GroupBox1->Caption(), AnsiString("标题"));
        EXPECT_EQ(f->GroupBox2->Caption(), AnsiString("外形"));
        EXPECT_EQ(f->GroupBox6->Caption(), AnsiString("位 置"));
        EXPECT_EQ(f->GroupBox7->Caption(), AnsiString("大 小"));
        EXPECT_EQ(f->Label28->Caption(), AnsiString("点"));
    }
    EXPECT_EQ(DataObjForm->BitBtn3->Caption(), AnsiString("取消图标"));
    // The value bar has no icon controls.
    for (const char* name : {"BitBtn3", "Panel14", "Panel7", "Label26", "Label31"})
        EXPECT_EQ(VolumnBarlForm->FindComponent(name), nullptr) << name;
}

TEST_F(DataobjsetTest, SignedDisplayBecomesUnsignedInOneStep) {
    // The starting value is written straight to the object, outside the dialog. It leaves no undo
    // step, which the last check of this test depends on.
    ASSERT_TRUE(objects[otData]->SetPropertiy("数值显示方式", "-128 - +127"));
    EXPECT_EQ(Show<TDataObjForm>(DataObjForm, otData,
                                 [](TDataObjForm* f) {
                                     EXPECT_EQ(f->Label1->Caption(), AnsiString("数值显示方式"));
                                     EXPECT_EQ(f->ComboBox4->Text(), AnsiString("-128 - +127"));
                                     ASSERT_EQ(f->ComboBox4->Items()->Count(), 2);
                                     // The entry is looked up by its text, so the test does not
                                     // depend on the order of the two choices.
                                     user::Choose(f->ComboBox4,
                                                  f->ComboBox4->Items()->IndexOf("0 - 255"));
                                     user::Click(f->BitBtn1);
                                 }),
              mrOk);
    EXPECT_EQ(Value(otData, "数值显示方式"), AnsiString("0 - 255"));
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Value(otData, "数值显示方式"), AnsiString("-128 - +127"));
    // One Undo restored the signed range and emptied the list, so the confirmed dialog recorded
    // exactly one step.
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(DataobjsetTest, FeedbackIdOffersZeroTo254) {
    for (TPlainObjectSetForm* dialog : {static_cast<TPlainObjectSetForm*>(DataObjForm),
                                        static_cast<TPlainObjectSetForm*>(VolumnBarlForm)}) {
        const uint16_t type = dialog == DataObjForm ? otData : otVolumeBar;
        // The combo and title label are fetched through the concrete form pointers, since the
        // script receives its dialog only as the common base type.
        TComboBox* combo =
            dialog == DataObjForm ? DataObjForm->ComboBox8 : VolumnBarlForm->ComboBox8;
        TLabel* title = dialog == DataObjForm ? DataObjForm->Label35 : VolumnBarlForm->Label35;
        // Capturing title and combo by reference works because Show does not return before the
        // script has run. The modal result is ignored here; only the offered choices matter.
        Show<TPlainObjectSetForm>(dialog, type, [&](TPlainObjectSetForm* f) {
            EXPECT_EQ(title->Caption(), AnsiString("反馈ID"));
            // Items run from 0 to 254, which makes 255 entries with each index equal to its
            // number. The count is asserted first so that Strings(254) is not reached on a shorter
            // list.
            ASSERT_EQ(combo->Items()->Count(), 255);
            EXPECT_EQ(combo->Items()->Strings(0), AnsiString("0"));
            EXPECT_EQ(combo->Items()->Strings(254), AnsiString("254"));
            user::Click(f->BitBtn2);
        });
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(DataobjsetTest, UnchangedNameStoresNothing) {
    // The content is made to differ from the name, so a dialog that compared or stored the wrong
    // one of the two would report a change.
    objects[otData]->Content = "别的内容";
    EXPECT_EQ(Show<TDataObjForm>(DataObjForm, otData,
                                 [](TDataObjForm* f) {
                                     EXPECT_EQ(f->ActiveControl(), f->Edit1);
                                     f->Edit2->SetFocus(); // leaves the name unchanged
                                     EXPECT_EQ(f->DialogModified, 0);
                                     f->Edit1->SetFocus();
                                     // Confirming with nothing modified is expected to return
                                     // mrCancel, not mrOk, so a caller can tell from the result
                                     // that there is nothing to store.
                                     user::Click(f->BitBtn1);
                                 }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(DataobjsetTest, ANameConfirmedWithEnterIsOneStep) {
    struct Case {
        TPlainObjectSetForm* dialog;
        uint16_t type;
    } cases[] = {{DataObjForm, otData}, {VolumnBarlForm, otVolumeBar}};
    for (const Case& c : cases) {
        AllProjectObjectBaseClassV0100* object = objects[c.type];
        object->Content = "别的内容";
        // Untouched, the name differing from the caption: nothing recorded.
        EXPECT_EQ(Show<TPlainObjectSetForm>(c.dialog, c.type,
                                            [](TPlainObjectSetForm* f) {
                                                f->Edit1->SetFocus();
                                                // Return is sent with its "\r" text, as a real key
                                                // press carries it, and closes the dialog without a
                                                // click on BitBtn1.
                                                user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier,
                                                          "\r");
                                            }),
                  mrCancel);
        EXPECT_FALSE(Project()->CanUndo());
        EXPECT_EQ(Show<TPlainObjectSetForm>(c.dialog, c.type,
                                            [](TPlainObjectSetForm* f) {
                                                f->Edit1->SetFocus();
                                                f->Edit1->SetText("新名字");
                                                user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier,
                                                          "\r");
                                            }),
                  mrOk);
        EXPECT_EQ(object->ItemName, AnsiString("新名字"));
        ASSERT_TRUE(Project()->Undo());
        EXPECT_NE(object->ItemName, AnsiString("新名字"));
        // The undo list must be empty again here, because the second case repeats the check that
        // an untouched dialog records nothing.
        EXPECT_FALSE(Project()->CanUndo());
    }
}

TEST_F(DataobjsetTest, IconBackgroundNeedsAnIcon) {
    EXPECT_EQ(Show<TDataObjForm>(DataObjForm, otData,
                                 [](TDataObjForm* f) {
                                     // The data object has been given no icon, so the double click
                                     // must not open a colour dialog. With nothing changed,
                                     // confirming then yields mrCancel.
                                     user::DoubleClick(f->Panel7);
                                     user::Click(f->BitBtn1);
                                 }),
              mrCancel);
    EXPECT_TRUE(dialogs.ColorDialogs().empty());
}

TEST_F(DataobjsetTest, ValueBarSettingsAreOneStepAndShownAgain) {
    // This replaces the project and refills objects, so it has to come before the first Value
    // call; a value read earlier would belong to the former object.
    UseModel(14);
    const AnsiString before = Value(otVolumeBar, "最大值");
    // The answer is queued before the dialog opens, because the double click on Panel3 asks for a
    // colour in the middle of the script.
    dialogs.AnswerColorDialog(static_cast<TColor>(0x123456));
    EXPECT_EQ(Show<TVolumnBarlForm>(
                  VolumnBarlForm, otVolumeBar,
                  [](TVolumnBarlForm* f) {
                      EXPECT_EQ(f->Label5->Caption(), AnsiString("最大值"));
                      EXPECT_EQ(f->Label6->Caption(), AnsiString("最小值"));
                      EXPECT_EQ(f->Label9->Caption(), AnsiString("显示方向"));
                      EXPECT_EQ(f->Label4->Caption(), AnsiString("数值条颜色"));
                      EXPECT_EQ(f->ComboBox4->Items()->Count(), 4);
                      user::Choose(f->ComboBox2, f->ComboBox2->Items()->IndexOf("200"));
                      // The minimum is not checked against the maximum.
                      user::Choose(f->ComboBox3, f->ComboBox3->Items()->IndexOf("250"));
                      user::Choose(f->ComboBox4, f->ComboBox4->Items()->IndexOf("向左"));
                      user::DoubleClick(f->Panel3);
                      user::Click(f->BitBtn1);
                  }),
              mrOk);
    EXPECT_EQ(Value(otVolumeBar, "最大值"), AnsiString("200"));
    EXPECT_EQ(Value(otVolumeBar, "最小值"), AnsiString("250"));
    EXPECT_EQ(Value(otVolumeBar, "显示方向"), AnsiString("向左"));
    // Colours are kept as decimal text: 0x123456 is 1048576 + 131072 + 12288 + 1024 + 80 + 6 =
    // 1193046.
    EXPECT_EQ(Value(otVolumeBar, "数值条颜色"), AnsiString("1193046"));
    // A second showing proves that the controls are filled from the stored object. It is dismissed
    // with BitBtn2, so it adds no undo step before the check below.
    Show<TVolumnBarlForm>(VolumnBarlForm, otVolumeBar, [](TVolumnBarlForm* f) {
        EXPECT_EQ(f->ComboBox2->Text(), AnsiString("200"));
        EXPECT_EQ(f->ComboBox3->Text(), AnsiString("250"));
        EXPECT_EQ(f->ComboBox4->Text(), AnsiString("向左"));
        EXPECT_EQ(f->Panel3->Text(), AnsiString("1193046"));
        EXPECT_EQ(f->Panel3->Color(), static_cast<TColor>(0x123456));
        user::Click(f->BitBtn2);
    });
    // Four properties were changed, yet a single Undo has to empty the list; the maximum stands
    // for the group when the old value is compared.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Value(otVolumeBar, "最大值"), before);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(DataobjsetTest, HeightAndWidthDownToOne) {
    struct Case {
        TPlainObjectSetForm* dialog;
        uint16_t type;
    } cases[] = {{DataObjForm, otData}, {VolumnBarlForm, otVolumeBar}};
    for (const Case& c : cases) {
        EXPECT_EQ(Show<TPlainObjectSetForm>(c.dialog, c.type,
                                            [](TPlainObjectSetForm* f) {
                                                f->Edit4->SetFocus();
                                                f->Edit4->SetText("1");
                                                f->Edit5->SetFocus();
                                                f->Edit5->SetText("1");
                                                // Moving on to Edit2 makes Edit5 lose the focus, as
                                                // Edit4 did just before, so both numbers have been
                                                // entered and left by the time BitBtn1 is clicked.
                                                f->Edit2->SetFocus();
                                                user::Click(f->BitBtn1);
                                            }),
                  mrOk);
        EXPECT_EQ(objects[c.type]->Height, 1);
        EXPECT_EQ(objects[c.type]->Width, 1);
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(DataobjsetTest, TheValueBarsCaptionGoesThroughTheCaptionInput) {
    // Only this test needs the caption input, so it is created here and deleted at the end by
    // hand; the fixture's TearDown does not cover it.
    Application->CreateForm(TextInputDialog);
    EXPECT_EQ(Show<TVolumnBarlForm>(VolumnBarlForm, otVolumeBar,
                                    [this](TVolumnBarlForm* f) {
                                        EXPECT_EQ(f->Label1->Caption(), AnsiString("内容"));
                                        // The handler for the inner dialog is registered before
                                        // the double click, since that click opens the caption
                                        // input modally and comes back only after it has closed.
                                        dialogs.OnModal<TTextInputDialog>([](TTextInputDialog* t) {
                                            t->Memo1->SetText("音量");
                                            user::Click(t->BitBtn1);
                                        });
                                        user::DoubleClick(f->Panel1);
                                        // The panel shows the new caption while the dialog is
                                        // still open; the object's Content is checked after
                                        // BitBtn1 has confirmed it.
                                        EXPECT_EQ(f->Panel1->Text(), AnsiString("音量"));
                                        user::Click(f->BitBtn1);
                                    }),
              mrOk);
    EXPECT_EQ(objects[otVolumeBar]->Content, AnsiString("音量"));
    delete TextInputDialog;
    TextInputDialog = nullptr;
}

TEST_F(DataobjsetTest, NewObjectsOpenTheirDialogs) {
    // The objects from SetUp were made before the two forms existed. Rebuilding the project now
    // creates objects while DataObjForm and VolumnBarlForm are already set.
    UseModel(15);
    EXPECT_EQ(objects[otData]->PropertyForm, DataObjForm);
    EXPECT_EQ(objects[otVolumeBar]->PropertyForm, VolumnBarlForm);
}

TEST_F(DataobjsetTest, ScreenshotsOfTheNumericDisplayAndValueBarDialogs) {
    Show<TDataObjForm>(DataObjForm, otData, [](TDataObjForm* f) {
        // The check covers only that the image could be written; no pixels are compared. The file
        // name is fixed, so a later run overwrites the picture.
        EXPECT_TRUE(f->Widget()->grab().toImage().save(QString(M63_BINARY_DIR) +
                                                       "/dialogs_numeric_display_form.png"));
        user::Click(f->BitBtn2);
    });
    Show<TVolumnBarlForm>(VolumnBarlForm, otVolumeBar, [](TVolumnBarlForm* f) {
        EXPECT_TRUE(f->Widget()->grab().toImage().save(QString(M63_BINARY_DIR) +
                                                       "/dialogs_value_bar_form.png"));
        user::Click(f->BitBtn2);
    });
}
} // namespace
