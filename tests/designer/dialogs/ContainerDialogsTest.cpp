// The dialogs of the fixed device, the project, a page and a device, shown
// modally on the fixture's objects.
#include "DialogsFixture.h"

#include "Deviceset.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "Formset.h"
#include "Keyset.h"
#include "Projectset.h"
#include "Sysbuttonset.h"
#include "UndoRecordCount.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace {
// Registers the script for the next modal form of type F, then opens the form, so the script runs
// while ShowModal is still in progress. The lambda holds its own copy of the script. The return
// value is the form's modal result, which is how the tests tell OK from Cancel.
template <class F> int ShowForm(ScriptedDialogs& dialogs, F* form, std::function<void(F*)> script) {
    dialogs.OnModal<F>([script](F* f) {
        // The window is made active and pending events are drained first, so the script starts on
        // a form that has handled its show and focus events.
        QApplication::setActiveWindow(f->Widget());
        QCoreApplication::processEvents();
        script(f);
    });
    return form->ShowModal();
}

// Renders the form's widget to an image in the build directory. Only the success of the save is
// checked; the pixels are not compared with anything.
void SaveScreenshot(TForm* form, const char* name) {
    const QImage image = form->Widget()->grab().toImage();
    EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/" + name));
}

// ---------------------------------------------------------------------------
// Fixed device

class KeysetTest : public DialogsTest {
protected:
    // The project has to exist before a container can be added, so the base SetUp runs first. The
    // dialog is never handed the container directly; the tests point it there through CurrentItem.
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(KeyForm);
        container = Add(Project(), otFixedDevice);
        ASSERT_NE(container, nullptr);
        // Four keys side by side on the 128 x 32 picture of the system keys.
        for (int i = 0; i < 4; ++i) {
            AllProjectObjectBaseClassV0100* key = Add(container, otSysButton);
            ASSERT_NE(key, nullptr);
            // The keys start at x = 4, 34, 64 and 94 and are 24 wide, leaving gaps of 6 pixels,
            // such as 28 to 33. With Top 6 and Height 18 they span y = 6 to 23. The click and
            // pixel positions in the tests below depend on these numbers.
            key->Left = static_cast<int16_t>(4 + 30 * i);
            key->Top = 6;
            key->Width = 24;
            key->Height = 18;
            key->ItemName = AnsiString("键") + IntToStr(i);
            keys.push_back(key);
        }
        Project()->CurrentItem = container;
    }
    // The form goes before the fixture's own objects do, and the global pointer is cleared so that
    // it does not dangle into the next test.
    void TearDown() override {
        delete KeyForm;
        KeyForm = nullptr;
        DialogsTest::TearDown();
    }
    int Show(std::function<void(TKeyForm*)> script) {
        return ShowForm<TKeyForm>(dialogs, KeyForm, script);
    }
    AllProjectObjectBaseClassV0100* container = nullptr;
    // In the order of creation, which is also the order of the form's KeyCopies: keys[1] is the
    // project's object and KeyCopies[1] the copy the dialog edits.
    std::vector<AllProjectObjectBaseClassV0100*> keys;
};

// The first key is selected on opening. Unlike the project and page dialogs, which end with
// mrCancel when OK finds no change, this one returns mrOk and still leaves the undo history empty.
TEST_F(KeysetTest, OkWithoutChangeIsOneAndRecordsNothing) {
    // The image is as large as the key picture, so a mouse position on it can be read directly as
    // a key coordinate.
    EXPECT_EQ(KeyForm->Image1->Width(), 128);
    EXPECT_EQ(KeyForm->Image1->Height(), 32);
    EXPECT_EQ(Show([this](TKeyForm* f) {
                  EXPECT_EQ(f->Caption(), AnsiString("按键设置"));
                  EXPECT_EQ(f->CurrentKey, f->KeyCopies[0]);
                  EXPECT_EQ(f->Edit1->Text(), keys[0]->ItemName);
                  EXPECT_EQ(f->Label16->Caption(), AnsiString("名称"));
                  EXPECT_EQ(f->Label21->Caption(), AnsiString("页切换"));
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Picking another key must first store the name being typed in the copy of the key that is left.
// The project's keys change only on OK, and the undo record then covers all four keys although one
// was renamed.
TEST_F(KeysetTest, ARenamedKeyAndAPickAreOneStepOfFourKeys) {
    EXPECT_EQ(Show([](TKeyForm* f) {
                  // x = 40 lies in key 1 (34 to 57) and, further down, x = 100 lies in key 3 (94
                  // to 117); both y values are within 6 to 23.
                  user::ClickAt(f->Image1, 40, 10);
                  ASSERT_EQ(f->CurrentKey, f->KeyCopies[1]);
                  f->Edit1->SetText("菜单");
                  user::ClickAt(f->Image1, 100, 20);
                  EXPECT_EQ(f->CurrentKey, f->KeyCopies[3]);
                  EXPECT_EQ(f->KeyCopies[1]->ItemName, AnsiString("菜单"));
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_EQ(keys[1]->ItemName, AnsiString("菜单"));
    const UndoRecordSummary record = NewestUndoRecord(Project());
    EXPECT_EQ(record.Code, DoChangeObjects);
    EXPECT_EQ(record.Befores, 4);
    EXPECT_EQ(record.Afters, 4);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(keys[1]->ItemName, AnsiString("键1"));
}

// In this dialog No does not return to editing: it applies the change and closes with mrOk. The
// Yes case comes first because it leaves the key and the history untouched for the No case.
TEST_F(KeysetTest, CancelAsksYesDiscardsNoAppliesAndEndsWithOne) {
    struct Case {
        int answer;
        int result;
        const char* name;
    } cases[] = {{IDYES, mrCancel, "键0"}, {IDNO, mrOk, "确定键"}};
    for (const Case& c : cases) {
        // Drops the message box of the previous round, so that the count of one below belongs to
        // this case alone.
        dialogs.Clear();
        EXPECT_EQ(Show([&](TKeyForm* f) {
                      f->Edit1->SetText("确定键");
                      // The answer is queued before the click because the question is asked, and
                      // has to be answered, inside the click.
                      dialogs.AnswerMessageBox(c.answer);
                      user::Click(f->BitBtn2);
                  }),
                  c.result)
            << c.answer;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("已经修改了设置！，放弃吗？"));
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
        EXPECT_EQ(keys[0]->ItemName, AnsiString(c.name));
        EXPECT_EQ(Project()->CanUndo(), c.answer == IDNO);
    }
}

TEST_F(KeysetTest, TheHandIsShownOverAKeyAndTheCurrentKeyIsMarked) {
    Show([](TKeyForm* f) {
        f->Image1MouseMove(f->Image1, TShiftState(), 40, 10);
        EXPECT_EQ(f->Image1->Cursor(), crHandPoint);
        // Key 0 starts at 4 and is 24 wide, so x = 28 is the first column outside it: the right
        // edge is exclusive. The next check uses y = 28, which is below the last key row, 23.
        f->Image1MouseMove(f->Image1, TShiftState(), 28, 10);
        EXPECT_EQ(f->Image1->Cursor(), crArrow);
        f->Image1MouseMove(f->Image1, TShiftState(), 40, 28);
        EXPECT_EQ(f->Image1->Cursor(), crArrow);
        // The current key filled in aqua, the others in white, inside their outlines.
        TCanvas* canvas = f->Image1->Picture()->Bitmap()->Canvas();
        auto at = [canvas](int x, int y) { return static_cast<TColor>(canvas->Pixels[x][y]); };
        // TColor keeps blue in the high byte and red in the low one, so 0xFFFF00 is full blue and
        // green without red. The point (10, 14) is inside key 0, (40, 14) inside key 1, and (4, 6)
        // is the corner of key 0's outline.
        EXPECT_EQ(at(10, 14), static_cast<TColor>(0xFFFF00));
        EXPECT_EQ(at(40, 14), static_cast<TColor>(0xFFFFFF));
        EXPECT_EQ(at(4, 6), clBlack);
        user::Click(f->BitBtn1);
    });
}

// With a key missing the dialog must not build any copies. The script presses no button, yet the
// result is mrCancel, and the refusal shows up as a single message box.
TEST_F(KeysetTest, ThreeKeysAreRefused) {
    container->DeleteItem(keys[3]);
    EXPECT_EQ(Show([](TKeyForm* f) { EXPECT_TRUE(f->KeyCopies.empty()); }), mrCancel);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("System Warning"));
    // Pos counts from 1 and returns 0 when nothing is found, so a value above 0 means that the
    // text names the method on a line of its own start.
    EXPECT_GT(dialogs.MessageBoxes()[0].Text.Pos("\r\nTKeyForm::FormShow"), 0);
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(KeysetTest, ScreenshotOfTheFixedDeviceDialog) {
    Show([](TKeyForm* f) {
        SaveScreenshot(f, "dialogs_key_form.png");
        user::Click(f->BitBtn1);
    });
}

// ---------------------------------------------------------------------------
// Project

class ProjectsetTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(PrjSetForm);
        // The project is itself an item that can be current, and this dialog edits it rather than
        // one of its children.
        Project()->CurrentItem = Project();
    }
    void TearDown() override {
        delete PrjSetForm;
        PrjSetForm = nullptr;
        DialogsTest::TearDown();
    }
    int Show(std::function<void(TPrjSetForm*)> script) {
        return ShowForm<TPrjSetForm>(dialogs, PrjSetForm, script);
    }
};

// Cells takes the column first and the row second: column 0 holds the titles, column 1 the values.
// OK without a change ends with mrCancel here and records nothing.
TEST_F(ProjectsetTest, TheGridListsNineRowsLeavingRoomForTheScrollBar) {
    EXPECT_EQ(Show([](TPrjSetForm* f) {
                  const std::vector<std::string> titles = {"工程文件名", "用户版本号", "内容",
                                                           "屏幕宽度",   "屏幕高度",   "彩色数目",
                                                           "配色表",     "子对象数量", "锁定属性"};
                  ASSERT_EQ(f->StringGrid->RowCount(), 9);
                  for (int r = 0; r < 9; ++r)
                      EXPECT_EQ(f->StringGrid->Cells(0, r), AnsiString(titles[r].c_str())) << r;
                  EXPECT_EQ(f->StringGrid->ColWidths(1),
                            f->StringGrid->Width() - f->StringGrid->ColWidths(0) - 22);
                  EXPECT_EQ(f->Label1->Caption(), AnsiString("开机页"));
                  EXPECT_EQ(f->Label16->Caption(), AnsiString("名称"));
                  // The entries stand for device addresses, with the address one above the index:
                  // a later test picks index 4 and gets address 5.
                  EXPECT_EQ(f->ComboBox2->Items()->Count(), 254);
                  EXPECT_EQ(f->ComboBox3->Items()->Count(), 2);
                  user::Click(f->BitBtn1);
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
}

// Enter refreshes the file name in the grid, with the extension added, but must not close the
// dialog, hence mrNone. In the device dialog the same key acts as OK. The typed name counts as a
// change, so leaving by Cancel needs a Yes.
TEST_F(ProjectsetTest, EnterInTheNameShowsTheFileNameAndKeepsTheDialog) {
    Show([this](TPrjSetForm* f) {
        f->Edit2->SetFocus();
        f->Edit2->SetText("客厅");
        user::Key(f->Edit2, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(f->StringGrid->Cells(1, 0), AnsiString("客厅.MFP"));
        EXPECT_EQ(f->ModalResult(), mrNone);
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn2);
    });
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(ProjectsetTest, OkAfterAChangeWritesTheFourPropertiesInOneStep) {
    // Starts at 1 so that the 0 expected after OK shows that the lock was really written. This
    // direct assignment is not an undo step of its own.
    Project()->Locked = 1;
    const AnsiString oldName = Project()->ItemName;
    EXPECT_EQ(Show([](TPrjSetForm* f) {
                  f->Edit2->SetText("新工程");
                  user::Choose(f->ComboBox2, 4);
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_EQ(Project()->ItemName, AnsiString("新工程"));
    EXPECT_EQ(Project()->DeviceAddress, 5);
    EXPECT_EQ(Project()->Locked, 0);
    const UndoRecordSummary record = NewestUndoRecord(Project());
    EXPECT_EQ(record.Code, DoChangeObjects);
    EXPECT_EQ(record.Befores, 1);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Project()->ItemName, oldName);
    // One Undo empties the history, which shows that name, address and lock were recorded
    // together.
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(ProjectsetTest, TypedStatusTextOfNoItemIsNotWritten) {
    const uint16_t flags = Project()->StatusBarFlags;
    Show([](TPrjSetForm* f) {
        // Text that matches no entry gives ItemIndex -1, while matching text selects its entry.
        // The unmatched text is set again at the end so that OK meets the -1.
        f->ComboBox3->SetText("也许");
        EXPECT_EQ(f->ComboBox3->ItemIndex(), -1);
        f->ComboBox3->SetText("否");
        EXPECT_EQ(f->ComboBox3->ItemIndex(), f->ComboBox3->Items()->IndexOf("否"));
        f->ComboBox3->SetText("也许");
        // Set by hand so that OK takes the writing path. The undo step checked at the end proves
        // that it did, and the unchanged flags then show that index -1 was skipped rather than
        // stored.
        f->Changed = 1;
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(Project()->StatusBarFlags, flags);
    EXPECT_TRUE(Project()->CanUndo());
}

TEST_F(ProjectsetTest, ScreenshotOfTheProjectDialog) {
    Show([](TPrjSetForm* f) {
        SaveScreenshot(f, "dialogs_project_form.png");
        user::Click(f->BitBtn2);
    });
}

// ---------------------------------------------------------------------------
// Page

class FormsetTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(FormSetForm);
        Project()->CurrentItem = page;
    }
    void TearDown() override {
        delete FormSetForm;
        FormSetForm = nullptr;
        DialogsTest::TearDown();
    }
    int Show(std::function<void(TFormSetForm*)> script) {
        return ShowForm<TFormSetForm>(dialogs, FormSetForm, script);
    }
    // copy() gives the image pixels of its own, so a later redraw of the same bitmap cannot alter
    // a picture kept for comparison.
    static QImage Miniature(TFormSetForm* f) {
        return f->Image1->Picture()->Bitmap()->Surface().copy();
    }
    // An unchecked downcast to reach the grid and colour members; it holds as long as the
    // fixture's page really is a form object.
    FormObjectBaseClassV0100* Page() const { return static_cast<FormObjectBaseClassV0100*>(page); }
};

// The upper limit is enforced while typing and the lower one on leaving the field. For "40" the 4
// is accepted, then 40 exceeds 32, so a message appears and "4" remains. An empty field or "0"
// gives no message and becomes "1" on exit.
TEST_F(FormsetTest, SpacingIsOneToThirtyTwo) {
    struct Case {
        const char* typed;
        const char* shown; // after leaving the field
        bool refused;
    } cases[] = {{"40", "4", true},   {"", "1", false},  {"0", "1", false},
                 {"32", "32", false}, {"33", "3", true}, {"7", "7", false}};
    Show([&](TFormSetForm* f) {
        for (const Case& c : cases) {
            dialogs.Clear();
            f->Edit1->SetFocus();
            f->Edit1->SetText("");
            user::Type(f->Edit1, c.typed);
            // The exit handler is called directly, so the correction to the minimum runs without
            // moving the focus elsewhere.
            f->Edit1Exit(f->Edit1);
            EXPECT_EQ(f->Edit1->Text(), AnsiString(c.shown)) << c.typed;
            EXPECT_EQ(dialogs.MessageBoxes().size(), c.refused ? 1u : 0u) << c.typed;
            if (c.refused) {
                EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("参数不能超过32 !"));
                EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
            }
        }
        // Letters never reach the field.
        user::Type(f->Edit1, "a");
        EXPECT_EQ(f->Edit1->Text(), AnsiString("7"));
        user::Click(f->BitBtn1);
    });
    // The value of the last table row, "7"; the letter check above expects it too, so a row added
    // at the end changes both.
    EXPECT_EQ(Page()->GridSpacingX, 7);
}

// Of the three models tried, only 14 shows the grid colour panel with its label and prints a text
// on the background panel. The background colour itself is shown for all three.
TEST_F(FormsetTest, PanelsFollowTheProjectType) {
    struct Case {
        uint16_t model;
        bool gridColour;
        bool backText;
    } cases[] = {{13, false, false}, {14, true, true}, {15, false, false}};
    for (const Case& c : cases) {
        UseModel(c.model);
        // Selected again after each change of model, so the dialog opens on the page whatever the
        // switch did to the selection.
        Project()->CurrentItem = page;
        Show([&](TFormSetForm* f) {
            EXPECT_EQ(f->Panel2->Visible(), c.gridColour) << c.model;
            EXPECT_EQ(f->Label4->Visible(), c.gridColour) << c.model;
            EXPECT_EQ(f->Panel1->Text().IsEmpty(), !c.backText) << c.model;
            if (c.gridColour) {
                EXPECT_EQ(f->Panel2->Text(), IntToStr(static_cast<int>(Page()->GridColor)));
                EXPECT_EQ(f->Panel2->Color(), static_cast<TColor>(Page()->GridColor));
            }
            // The mask drops the top byte of the drawing colour, leaving the three colour bytes
            // that the panel shows.
            EXPECT_EQ(f->Panel1->Color(),
                      static_cast<TColor>(Page()->GetDrawColor(Page()->BackColor) & 0xFFFFFF));
            user::Click(f->BitBtn2);
        });
    }
}

// The page id controls depend on the parent: hidden for the page directly under the project,
// visible for one inside a device. The two grid rows, width and height, are the same in both
// cases.
TEST_F(FormsetTest, APageUnderTheProjectShowsNoPageId) {
    auto* device = Add(Project(), otDevice);
    ASSERT_NE(device, nullptr);
    auto* inner = Add(device, otForm);
    ASSERT_NE(inner, nullptr);
    for (auto [p, shown] : {std::pair{page, false}, std::pair{inner, true}}) {
        Project()->CurrentItem = p;
        Show([&](TFormSetForm* f) {
            EXPECT_EQ(f->ComboBox3->Visible(), shown);
            EXPECT_EQ(f->Label6->Visible(), shown);
            EXPECT_EQ(f->StringGrid->RowCount(), 2);
            EXPECT_EQ(f->StringGrid->Cells(0, 0), AnsiString("宽度"));
            EXPECT_EQ(f->StringGrid->Cells(0, 1), AnsiString("高度"));
            user::Click(f->BitBtn2);
        });
    }
}

// Each step is compared with the picture left by the step before it, not with the first one, so a
// step is judged on its own effect. Name and snapping must leave the miniature as it is.
TEST_F(FormsetTest, TheMiniatureFollowsSpacingGridAndColoursOnly) {
    Show([this](TFormSetForm* f) {
        QImage last = Miniature(f);
        struct Step {
            const char* what;
            std::function<void()> run;
            bool changes;
        } steps[] = {
            {"name",
             [f] {
                 f->Edit2->SetText("别名");
                 f->Edit2Exit(f->Edit2);
             },
             false},
            {"move by grid", [f] { user::Choose(f->ComboBox2, 1); }, false},
            {"spacing",
             [f] {
                 f->Edit1->SetText("9");
                 f->Edit1Exit(f->Edit1);
             },
             true},
            {"grid display", [f] { user::Choose(f->ComboBox1, 1); }, true},
            {"background colour",
             [f] {
                 // The property is addressed by the caption of its label, so the caption doubles
                 // as the property name. Writing to WorkCopy directly goes past the controls,
                 // which is why the preview is redrawn by hand afterwards.
                 f->WorkCopy->SetPropertiy(f->Label10->Caption(), "255");
                 f->DrawPagePreview();
             },
             true},
        };
        for (const Step& s : steps) {
            s.run();
            const QImage now = Miniature(f);
            EXPECT_EQ(now != last, s.changes) << s.what;
            last = now;
        }
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn2);
    });
}

// Model 14 is used because it is the one that shows the grid colour panel. The first OK, without
// any change, has to end with mrCancel and an empty history; only the second writes.
TEST_F(FormsetTest, OkWritesEveryMappedPropertyInOneStep) {
    UseModel(14);
    Project()->CurrentItem = page;
    Page()->Locked = 1;
    EXPECT_EQ(Show([](TFormSetForm* f) { user::Click(f->BitBtn1); }), mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    // Queued before the form opens and used by the double click on Panel2. The panel prints the
    // colour in decimal: 0x123456 is 18 * 65536 + 52 * 256 + 86 = 1193046.
    dialogs.AnswerColorDialog(static_cast<TColor>(0x123456));
    EXPECT_EQ(Show([](TFormSetForm* f) {
                  f->Edit2->SetText("主页");
                  f->Edit2Exit(f->Edit2);
                  f->Edit3->SetText("12");
                  f->Edit3Exit(f->Edit3);
                  user::Choose(f->ComboBox1, 2);
                  user::Choose(f->ComboBox2, 1);
                  f->Panel2DblClick(f->Panel2);
                  EXPECT_EQ(f->Panel2->Text(), AnsiString("1193046"));
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_EQ(Page()->ItemName, AnsiString("主页"));
    EXPECT_EQ(Page()->GridSpacingY, 12);
    EXPECT_EQ(Page()->GridKind, 2);
    // Entry 1 of ComboBox2 stores 0, so index and value differ here, whereas entry 2 of ComboBox1
    // is stored as GridKind 2.
    EXPECT_EQ(Page()->SnapToGrid, 0);
    EXPECT_EQ(Page()->GridColor, 0x123456u);
    EXPECT_EQ(Page()->Locked, 0);
    const UndoRecordSummary record = NewestUndoRecord(Project());
    EXPECT_EQ(record.Code, DoChangeObjects);
    EXPECT_EQ(record.Befores, 1);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Page()->GridSpacingY, 4);
}

// No means stay in the dialog here, while the key dialog applies the change on No. CloseQuery is
// called directly to see the refusal, and a Yes is then needed to get out through Cancel.
TEST_F(FormsetTest, CancelWithAChangeAsksAndNoKeepsTheDialog) {
    Show([this](TFormSetForm* f) {
        user::Choose(f->ComboBox2, 1);
        dialogs.AnswerMessageBox(IDNO);
        EXPECT_FALSE(f->CloseQuery());
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("已经修改了设置！，放弃吗？"));
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn2);
    });
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(FormsetTest, ScreenshotOfThePageDialog) {
    Show([](TFormSetForm* f) {
        SaveScreenshot(f, "dialogs_page_form.png");
        user::Click(f->BitBtn2);
    });
}

// ---------------------------------------------------------------------------
// Device

class DevicesetTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(DeviceForm);
        device = Add(Project(), otDevice);
        ASSERT_NE(device, nullptr);
        Project()->CurrentItem = device;
    }
    void TearDown() override {
        delete DeviceForm;
        DeviceForm = nullptr;
        DialogsTest::TearDown();
    }
    int Show(std::function<void(TDeviceForm*)> script) {
        return ShowForm<TDeviceForm>(dialogs, DeviceForm, script);
    }
    AllProjectObjectBaseClassV0100* device = nullptr;
};

// The caption of Label3 is checked before and after opening because showing the form replaces the
// designed text with the property's name. This dialog records an undo step on OK even if nothing
// was edited, unlike the other three.
TEST_F(DevicesetTest, OkWithoutChangeRecordsOneStepAndEndsWithOne) {
    EXPECT_EQ(DeviceForm->Label3->Caption(), AnsiString("字体颜色："));
    const AnsiString name = device->ItemName;
    EXPECT_EQ(Show([](TDeviceForm* f) {
                  EXPECT_EQ(f->Label1->Caption(), AnsiString("名称"));
                  EXPECT_EQ(f->Label3->Caption(), AnsiString("标题颜色"));
                  EXPECT_EQ(f->Panel2->Text(), AnsiString());
                  user::Click(f->BitBtn1);
              }),
              mrOk);
    EXPECT_EQ(device->ItemName, name);
    const UndoRecordSummary record = NewestUndoRecord(Project());
    EXPECT_EQ(record.Code, DoChangeObjects);
    EXPECT_EQ(record.Befores, 1);
    EXPECT_EQ(record.Afters, 1);
    EXPECT_TRUE(Project()->CanUndo());
}

// An empty name is not stored: OK leaves the old one in place.
TEST_F(DevicesetTest, AnEmptiedNameIsKept) {
    const AnsiString name = device->ItemName;
    Show([](TDeviceForm* f) {
        f->Edit1->SetText("");
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(device->ItemName, name);
}

TEST_F(DevicesetTest, EnterInTheNameActsAsOk) {
    EXPECT_EQ(Show([](TDeviceForm* f) {
                  f->Edit1->SetFocus();
                  f->Edit1->SetText("客厅设备");
                  user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
                  EXPECT_EQ(f->ModalResult(), mrOk);
              }),
              mrOk);
    EXPECT_EQ(device->ItemName, AnsiString("客厅设备"));
}

TEST_F(DevicesetTest, TypedTextOfNoItemStoresNothingAndTheFontKeepsItsEffects) {
    const uint16_t address = device->DeviceAddress;
    // The device starts underlined and the scripted font dialog returns bold alone. Both effects
    // are expected at the end, so the chosen style is added to the existing one instead of
    // replacing it.
    device->Font->SetStyle(TFontStyles() << fsUnderline);
    dialogs.AnswerFontDialog([](TFont& font) {
        font.SetName("黑体");
        font.SetStyle(TFontStyles() << fsBold);
    });
    Show([](TDeviceForm* f) {
        // Matches no entry of the address list, so OK must leave DeviceAddress as it was.
        f->ComboBox1->SetText("九百");
        f->Panel1DblClick(f->Panel1);
        EXPECT_EQ(f->Panel1->Text(), AnsiString("黑体"));
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(device->DeviceAddress, address);
    EXPECT_EQ(device->Font->Name(), AnsiString("黑体"));
    EXPECT_TRUE(device->Font->Style().Contains(fsBold));
    EXPECT_TRUE(device->Font->Style().Contains(fsUnderline));
}

TEST_F(DevicesetTest, ScreenshotOfTheDeviceDialog) {
    Show([](TDeviceForm* f) {
        SaveScreenshot(f, "dialogs_device_form.png");
        user::Click(f->BitBtn2);
    });
}
// ---------------------------------------------------------------------------
// The environment block

class ContainerFormsWiringTest : public DialogsTest {
protected:
    // Treats the five differently typed globals alike, as TForm pointers, so one loop can delete
    // each form and clear its global before the project is torn down.
    void TearDown() override {
        for (TForm** f :
             {reinterpret_cast<TForm**>(&KeyForm), reinterpret_cast<TForm**>(&PrjSetForm),
              reinterpret_cast<TForm**>(&FormSetForm), reinterpret_cast<TForm**>(&DeviceForm),
              reinterpret_cast<TForm**>(&SysButtonSetForm)}) {
            delete *f;
            *f = nullptr;
        }
        DialogsTest::TearDown();
    }
};

// All five forms are created before the model is chosen and the objects are added, so the globals
// already hold real forms when PropertyForm is set up and compared.
TEST_F(ContainerFormsWiringTest, EachContainerOpensItsOwnDialog) {
    Application->CreateForm(KeyForm);
    Application->CreateForm(PrjSetForm);
    Application->CreateForm(FormSetForm);
    Application->CreateForm(DeviceForm);
    Application->CreateForm(SysButtonSetForm);
    UseModel(15);
    EXPECT_EQ(Project()->PropertyForm, PrjSetForm);
    const std::pair<uint16_t, TForm*> kinds[] = {{otForm, FormSetForm},
                                                 {otDevice, DeviceForm},
                                                 {otSysDevice, SysButtonSetForm},
                                                 {otFixedDevice, KeyForm}};
    for (const auto& [type, form] : kinds) {
        AllProjectObjectBaseClassV0100* object = Add(Project(), type);
        ASSERT_NE(object, nullptr) << type;
        // The defaults are applied before the check, so PropertyForm is compared in the state of a
        // fully initialised new object.
        object->InitNewObjectDefaults();
        EXPECT_EQ(object->PropertyForm, form) << type;
    }
}
} // namespace
