// The system-key dialog shown modally on a system device with its thirteen keys.
#include "DialogsFixture.h"

#include "BatchCode.h"
#include "Delayinput.h"
#include "FixedKeyContainers.h"
#include "PanelObjects.h"
#include "Selectkeylink.h"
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
// Runs the system-key dialog on a device with four otSysButton keys followed by nine otButton
// keys. The dialog edits copies: KeyCopies[i] stands for keys[i], and it opens on index 4, the
// first otButton. A click on a key in the picture stores the shown settings in their copy and
// moves on, and OK writes all thirteen copies back as one undo step. Scripts that leave with
// Cancel either queue a Yes for the question or reset the change marks first.
class SysButtonsetTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // The delay and link-chooser forms are created too, because the system-key dialog uses
        // them through their globals.
        Application->CreateForm(SysButtonSetForm);
        Application->CreateForm(DelayForm);
        Application->CreateForm(SelectKeyLinkForm);
        device = Add(Project(), otSysDevice);
        ASSERT_NE(device, nullptr);
        // The order of adding is part of the set-up: the dialog refuses a device whose fourth key
        // is not an otSysButton.
        for (int i = 0; i < 4; ++i)
            keys.push_back(Add(device, otSysButton));
        for (int i = 0; i < 9; ++i)
            keys.push_back(Add(device, otButton));
        for (auto* k : keys)
            ASSERT_NE(k, nullptr);
        // This dialog takes its device from the project's current item, so the item has to be set
        // before Show.
        Project()->CurrentItem = device;
    }
    void TearDown() override {
        delete SelectKeyLinkForm;
        SelectKeyLinkForm = nullptr;
        delete DelayForm;
        DelayForm = nullptr;
        delete SysButtonSetForm;
        SysButtonSetForm = nullptr;
        DialogsTest::TearDown();
    }
    int Show(std::function<void(TSysButtonSetForm*)> script) {
        dialogs.OnModal<TSysButtonSetForm>([script](TSysButtonSetForm* f) {
            // The window must be active, and the activation handled, before the script relies on
            // focus.
            QApplication::setActiveWindow(f->Widget());
            QCoreApplication::processEvents();
            script(f);
        });
        return SysButtonSetForm->ShowModal();
    }
    // Reads the bitmap behind the picture rather than the screen, so the result does not depend on
    // what covers the window.
    static TColor PixelAt(TSysButtonSetForm* f, int x, int y) {
        return static_cast<TColor>(f->Image1->Picture()->Bitmap()->Canvas()->Pixels[x][y]);
    }
    // Gives a button a number of delay rows.
    static void FillDelays(AllProjectObjectBaseClassV0100* key, int count) {
        // Writes into the key itself, so it has to run before Show makes its copies. Value 0
        // matters: an entry that also carries a delay value loads as two grid rows, whereas these
        // give one row each.
        for (int i = 0; i < count; ++i) {
            ZR_BatchCodeSingleV0100& e = key->BatchCode->Entries[i];
            e.Kind = bcDelay;
            e.Text = "0500";
            // The length counts bytes, and the four hex digits of the text make two.
            e.Length = 2;
            e.Value = 0;
        }
        key->BatchCode->Count = static_cast<uint16_t>(count);
    }
    AllProjectObjectBaseClassV0100* device = nullptr;
    std::vector<AllProjectObjectBaseClassV0100*> keys;
};

TEST_F(SysButtonsetTest, OpensOnTheFirstButtonFramedInRed) {
    EXPECT_EQ(SysButtonSetForm->BitBtn6->Caption(), AnsiString("添加 OBRU"));
    EXPECT_EQ(SysButtonSetForm->BitBtn4->Caption(), AnsiString("延  迟"));
    EXPECT_EQ(Show([this](TSysButtonSetForm* f) {
                  EXPECT_EQ(f->KeyCopies.size(), 13u);
                  EXPECT_EQ(f->CurrentKey, f->KeyCopies[4]);
                  EXPECT_EQ(f->Edit1->Text(), keys[4]->ItemName);
                  EXPECT_EQ(f->Label16->Caption(), AnsiString("名称"));
                  EXPECT_EQ(f->Label21->Caption(), AnsiString("页切换"));
                  EXPECT_EQ(f->Image1->Width(), 128);
                  EXPECT_EQ(f->Image1->Height(), 128);
                  EXPECT_TRUE(f->Image1->Transparent());
                  // TColor keeps red in its lowest byte, so 255 is pure red.
                  const TColor red = static_cast<TColor>(255);
                  // The frame's corners and edges; its right and bottom edge excluded.
                  for (auto [x, y] : std::vector<std::pair<int, int>>{
                           {15, 106}, {30, 106}, {15, 117}, {30, 117}, {22, 106}, {15, 110}})
                      EXPECT_EQ(PixelAt(f, x, y), red) << x << "," << y;
                  // These points lie just past the frame. It covers x 15 to 30 and y 106 to 117,
                  // so x 31 and y 118 are already outside, as is x 14 on the left.
                  for (auto [x, y] :
                       std::vector<std::pair<int, int>>{{31, 110}, {22, 118}, {14, 110}, {37, 106}})
                      EXPECT_NE(PixelAt(f, x, y), red) << x << "," << y;
                  EXPECT_TRUE(f->GroupBox1->Enabled());
                  EXPECT_TRUE(f->CheckBox1->Enabled());
                  user::Click(f->BitBtn8);
              }),
              mrCancel);
    EXPECT_FALSE(Project()->CanUndo());
    // The copies live as long as the dialog is open and are released when it closes, whatever the
    // result.
    EXPECT_TRUE(SysButtonSetForm->KeyCopies.empty());
}

TEST_F(SysButtonsetTest, AClickOnAKeyPicksItAndOneBesideChangesNothing) {
    Show([this](TSysButtonSetForm* f) {
        f->Edit1->SetText("键零");
        // Button 0 again: its edits go into its copy and it is shown again.
        user::ClickAt(f->Image1, 20, 110);
        EXPECT_EQ(f->CurrentKey, f->KeyCopies[4]);
        EXPECT_EQ(f->KeyCopies[4]->ItemName, AnsiString("键零"));
        EXPECT_EQ(f->Edit1->Text(), AnsiString("键零"));
        // Beside every key.
        f->Edit1->SetText("别的");
        // No key lies at this point, so the click does not store the edit: the copy still has the
        // earlier name until the next click hits a key.
        user::ClickAt(f->Image1, 64, 50);
        EXPECT_EQ(f->CurrentKey, f->KeyCopies[4]);
        EXPECT_EQ(f->KeyCopies[4]->ItemName, AnsiString("键零"));
        // Button 3.
        user::ClickAt(f->Image1, 100, 110);
        // Button 3 is the fourth otButton, hence copy 4 + 3 = 7. Leaving button 0 is what stores
        // its pending name.
        EXPECT_EQ(f->CurrentKey, f->KeyCopies[7]);
        EXPECT_EQ(f->KeyCopies[4]->ItemName, AnsiString("别的"));
        // The red frame has moved with the choice, and the old place must have been repainted
        // without it.
        EXPECT_EQ(PixelAt(f, 96, 106), static_cast<TColor>(255));
        EXPECT_NE(PixelAt(f, 15, 106), static_cast<TColor>(255));
        f->Image1MouseMove(f->Image1, TShiftState(), 100, 110);
        EXPECT_EQ(f->Image1->Cursor(), crHandPoint);
        f->Image1MouseMove(f->Image1, TShiftState(), 5, 5);
        EXPECT_EQ(f->Image1->Cursor(), crArrow);
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn9);
    });
    // Cancel with Yes: the real keys are untouched.
    EXPECT_NE(keys[4]->ItemName, AnsiString("别的"));
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(SysButtonsetTest, KeyIdOnlyDisablesOnlyTheListAndItsButtons) {
    Show([](TSysButtonSetForm* f) {
        const std::vector<TControl*> list = {f->StringGrid, f->BitBtn1, f->BitBtn2, f->BitBtn3,
                                             f->BitBtn10,   f->BitBtn4, f->BitBtn5, f->BitBtn6,
                                             f->MoveUp,     f->MoveDown};
        // ComboBox7 works the opposite way to the list: it is enabled while CheckBox1 is checked
        // and disabled otherwise.
        EXPECT_FALSE(f->ComboBox7->Enabled());
        f->CheckBox1->SetChecked(true);
        for (TControl* c : list)
            EXPECT_FALSE(c->Enabled()) << c->Name().str();
        // Checked apart from list, because list is also expected to come back on below and no such
        // claim is made for BitBtn7.
        EXPECT_FALSE(f->BitBtn7->Enabled());
        for (TControl* c :
             std::vector<TControl*>{f->ComboBox7, f->CheckBox1, f->CheckBox2, f->ComboBox8,
                                    f->ComboBox9, f->Edit1, f->ComboBox16, f->GroupBox1})
            EXPECT_TRUE(c->Enabled()) << c->Name().str();
        f->CheckBox1->SetChecked(false);
        for (TControl* c : list)
            EXPECT_TRUE(c->Enabled()) << c->Name().str();
        EXPECT_FALSE(f->ComboBox7->Enabled());
        // Resets the change mark, since no answer to a question is queued for the Cancel that
        // follows.
        f->BaseSet->Modified = 0;
        user::Click(f->BitBtn9);
    });
}

TEST_F(SysButtonsetTest, AddsSwitchOffAt255RowsAndOnAfterADelete) {
    FillDelays(keys[4], 254);
    Show([this](TSysButtonSetForm* f) {
        // RowCount is one more than the number of code rows, so 254 delays give 255. One more row
        // brings it to 256, the point at which adding is switched off.
        ASSERT_EQ(f->StringGrid->RowCount(), 255);
        EXPECT_TRUE(f->BitBtn4->Enabled());
        f->StringGrid->SetRow(f->StringGrid->RowCount() - 1);
        // The script for the inner dialog is registered before the click, because BitBtn4 opens
        // that dialog and waits for it.
        dialogs.OnModal<TDelayForm>([](TDelayForm* d) { user::Click(d->BitBtn1); });
        user::Click(f->BitBtn4);
        EXPECT_EQ(f->StringGrid->RowCount(), 256);
        for (TControl* c :
             std::vector<TControl*>{f->BitBtn1, f->BitBtn2, f->BitBtn3, f->BitBtn10, f->BitBtn4,
                                    f->BitBtn5, f->BitBtn6, f->Button1, f->Button4, f->Button10})
            EXPECT_FALSE(c->Enabled()) << c->Name().str();
        // Deleting has to stay possible on a full list, as it is the way back below the limit.
        EXPECT_TRUE(f->BitBtn7->Enabled());
        // This Yes confirms the deletion; the second one, further down, answers the question on
        // Cancel.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn7);
        EXPECT_EQ(f->StringGrid->RowCount(), 255);
        EXPECT_TRUE(f->BitBtn4->Enabled());
        EXPECT_TRUE(f->BitBtn1->Enabled());
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn9);
    });
}

TEST_F(SysButtonsetTest, AKeyWithoutRowsStoresItsKeySettingsButNoCodeBlock) {
    Show([this](TSysButtonSetForm* f) {
        // An empty grid is recognised by IsEmptyList and not by a row count of zero.
        ASSERT_TRUE(TBaseSet::IsEmptyList(f->StringGrid));
        f->CheckBox2->SetChecked(true);
        user::Choose(f->ComboBox8, 7);
        // StoreKey is called directly to look at what it writes into the copy, both the text list
        // and the plain fields, without closing the dialog.
        ASSERT_TRUE(f->StoreKey());
        const AnsiString text = f->CurrentKey->CodeTextList->Text();
        EXPECT_EQ(text.Pos("[BatchCode]"), 0) << text.str();
        // Each setting is a block of its title, its values with a leading dot, and a lone dot as
        // the end mark. The checked CheckBox2 gives the Yes in the second block, and entry 7 of
        // ComboBox8 gives ".7".
        EXPECT_EQ(text, AnsiString("按键ID\r\n.否\r\n.0\r\n.\r\n使用自锁功能\r\n.是\r\n.\r\n"
                                   "分组号\r\n.7\r\n.\r\n"));
        EXPECT_EQ(text.Pos("信号量"), 0);
        EXPECT_EQ(text.Pos("按键值"), 0);
        EXPECT_EQ(f->CurrentKey->Latching, 1);
        EXPECT_EQ(f->CurrentKey->GroupOrKind, 7);
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn9);
    });
}

TEST_F(SysButtonsetTest, ARowIsStoredAsOneCodeBlock) {
    FillDelays(keys[4], 1);
    Show([](TSysButtonSetForm* f) {
        ASSERT_TRUE(f->StoreKey());
        const AnsiString text = f->CurrentKey->CodeTextList->Text();
        // Pos counts from 1, so the result 1 means that the code block opens the text. Its lines
        // are the entry's text, value and kind, and the key-ID block follows directly.
        EXPECT_EQ(
            text.Pos("[BatchCode]\r\n.0500\r\n.0\r\n." + IntToStr(bcDelay) + "\r\n.\r\n按键ID"), 1)
            << text.str();
        f->BaseSet->Modified = 0;
        // Changed and BaseSet->Modified are separate marks; both are reset so that Cancel closes
        // without a question.
        f->Changed = 0;
        user::Click(f->BitBtn9);
    });
    EXPECT_EQ(keys[4]->BatchCode->Count, 1);
}

TEST_F(SysButtonsetTest, AnEmptiedNameComesBack) {
    const AnsiString name = keys[4]->ItemName;
    EXPECT_EQ(Show([&](TSysButtonSetForm* f) {
                  f->Edit1->SetFocus();
                  // The enter and exit handlers are called directly, so the check does not depend
                  // on focus events. Entering must come first, while the edit still shows the name
                  // that is to be restored.
                  f->Edit1Enter(f->Edit1);
                  f->Edit1->SetText("");
                  f->Edit1Exit(f->Edit1);
                  EXPECT_EQ(f->Edit1->Text(), name);
                  // This time the edit is emptied and confirmed without being left first. OK has
                  // to bring the name back as well, yet it counts the edit as a change and returns
                  // mrOk.
                  f->Edit1->SetText("");
                  user::Click(f->BitBtn8);
              }),
              mrOk);
    EXPECT_EQ(keys[4]->ItemName, name);
}

TEST_F(SysButtonsetTest, OneNameEditIsOneStepOfAllThirteenKeys) {
    std::vector<AnsiString> before;
    for (auto* k : keys)
        before.push_back(k->ItemName);
    // A position that differs from the table, used to show that OK overwrites it and that undo
    // brings it back.
    keys[0]->Top = 3;
    EXPECT_EQ(Show([](TSysButtonSetForm* f) {
                  f->Edit1->SetText("电源");
                  user::Click(f->BitBtn8);
              }),
              mrOk);
    EXPECT_EQ(keys[4]->ItemName, AnsiString("电源"));
    // The bounds of the table come with the copies.
    EXPECT_EQ(keys[0]->Top, 20000);
    EXPECT_EQ(keys[4]->Left, 15);
    // One name was edited, yet the record holds all thirteen keys before and after, because the
    // whole set is written back together.
    const UndoRecordSummary record = NewestUndoRecord(Project());
    EXPECT_EQ(record.Code, DoChangeObjects);
    EXPECT_EQ(record.Befores, 13);
    EXPECT_EQ(record.Afters, 13);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_FALSE(Project()->CanUndo());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i]->ItemName, before[i]) << i;
    // Undo restores the bounds along with the names, so the marker from the start is back.
    EXPECT_EQ(keys[0]->Top, 3);
}

TEST_F(SysButtonsetTest, CancelAfterAnEditAsksAndNoKeepsTheDialog) {
    EXPECT_EQ(Show([this](TSysButtonSetForm* f) {
                  f->Edit1->SetText("新名");
                  dialogs.AnswerMessageBox(IDNO);
                  // CloseQuery is called directly: with No it must refuse to close and leave both
                  // the typed text and the copies alone.
                  EXPECT_FALSE(f->CloseQuery());
                  ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
                  EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
                            AnsiString("已经修改了设置！，放弃吗？"));
                  EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
                  EXPECT_EQ(f->Edit1->Text(), AnsiString("新名"));
                  EXPECT_EQ(f->KeyCopies.size(), 13u);
                  dialogs.AnswerMessageBox(IDYES);
                  user::Click(f->BitBtn9);
              }),
              mrCancel);
    EXPECT_NE(keys[4]->ItemName, AnsiString("新名"));
    EXPECT_FALSE(Project()->CanUndo());
}

TEST_F(SysButtonsetTest, MoreThan256RowsAreRefusedForAPickAndForOk) {
    // Entries that carry a delay load as two rows each.
    for (int i = 0; i < 200; ++i) {
        // Value 5 is the delay that turns each entry into two rows, so 200 entries give 400 rows
        // and a RowCount of 401. The limit therefore applies to grid rows, not to entries.
        ZR_BatchCodeSingleV0100& e = keys[4]->BatchCode->Entries[i];
        e.Kind = bcControlCode;
        e.Text = "01";
        e.Length = 1;
        e.Value = 5;
    }
    keys[4]->BatchCode->Count = 200;
    Show([this](TSysButtonSetForm* f) {
        ASSERT_EQ(f->StringGrid->RowCount(), 401);
        f->Edit1->SetText("改名");
        user::ClickAt(f->Image1, 100, 110);
        // The pick stores the shown key first; as that fails, the dialog stays on the old key
        // instead of losing its rows.
        EXPECT_EQ(f->CurrentKey, f->KeyCopies[4]);
        user::Click(f->BitBtn8);
        // mrNone keeps a modal dialog open, so the refused OK leaves the user in the editor.
        EXPECT_EQ(f->ModalResult(), mrNone);
        // One message comes from the refused pick and one from the refused OK.
        ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
        for (const RecordedMessageBox& box : dialogs.MessageBoxes()) {
            EXPECT_EQ(box.Text, AnsiString("控制码不能超过256个 !"));
            EXPECT_EQ(box.Caption, AnsiString("系统警告"));
        }
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn9);
    });
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(keys[4]->BatchCode->Count, 200);
}

TEST_F(SysButtonsetTest, TheLinkChooserKnowsTheShownKey) {
    Show([this](TSysButtonSetForm* f) {
        // The chooser is given the handle of the real key, not that of the copy being edited.
        EXPECT_EQ(SelectKeyLinkForm->OwnerHandle, keys[4]->Handle);
        user::ClickAt(f->Image1, 80, 110);
        // A click on button 2 leads to index 4 + 2 = 6, and Rebuild is set so that the chooser's
        // content follows the new key.
        EXPECT_EQ(SelectKeyLinkForm->OwnerHandle, keys[6]->Handle);
        EXPECT_EQ(SelectKeyLinkForm->Rebuild, 1);
        f->Changed = 0;
        f->BaseSet->Modified = 0;
        user::Click(f->BitBtn9);
    });
}

TEST_F(SysButtonsetTest, AnotherArrangementIsRefused) {
    // The first case breaks the count. The second keeps thirteen keys, because one is appended for
    // the one removed, but every later key moves up and an otButton lands at index 3, so the types
    // have to be checked as well.
    struct Case {
        const char* what;
        int drop;     // index of the key taken out
        uint16_t add; // type added at the end, 0 none
    } cases[] = {{"twelve keys", 12, 0}, {"a button in the fourth place", 3, otButton}};
    for (const Case& c : cases) {
        device->DeleteItem(keys[c.drop]);
        if (c.add != 0) {
            ASSERT_NE(Add(device, c.add), nullptr);
        }
        // Drops the messages of the previous case; otherwise the count of one below would fail in
        // the second round.
        dialogs.Clear();
        // The script contains no click: a refused device leaves the dialog without copies, and it
        // ends by itself with mrCancel.
        EXPECT_EQ(Show([](TSysButtonSetForm* f) { EXPECT_TRUE(f->KeyCopies.empty()); }), mrCancel)
            << c.what;
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("System Warning"));
        const AnsiString text = dialogs.MessageBoxes()[0].Text;
        // The message must name the method it comes from, on a line after the first.
        EXPECT_GT(text.Pos("\r\nTSysButtonSetForm::FormShow"), 0) << text.str();
        EXPECT_FALSE(Project()->CanUndo()) << c.what;
        // Put the thirteen keys back for the next case.
        while (device->ItemCount > 0)
            device->DeleteItem(device->FirstItem);
        // The old pointers refer to deleted items and must go before the new keys are appended, so
        // that index and key match again.
        keys.clear();
        for (int i = 0; i < 4; ++i)
            keys.push_back(Add(device, otSysButton));
        for (int i = 0; i < 9; ++i)
            keys.push_back(Add(device, otButton));
    }
}

TEST_F(SysButtonsetTest, ThePanelPictureOutlinesTheKeysThatLieOnIt) {
    TImage* panel = MainForm->W284Panel;
    ASSERT_EQ(panel->Width(), 128);
    ASSERT_EQ(panel->Height(), 128);
    EXPECT_EQ(MainForm->SubSysBtnImage->Width(), 128);
    TCanvas* canvas = panel->Picture()->Bitmap()->Canvas();
    auto at = [canvas](int x, int y) { return static_cast<TColor>(canvas->Pixels[x][y]); };
    for (int row = 0; row < 4; ++row) {
        const KeyPositionRow& r = KeyPositionTable[row];
        // The corner of the first key serves as the reference colour, so the test fixes no
        // particular outline colour.
        EXPECT_EQ(at(r.Left, r.Top), at(KeyPositionTable[0].Left, KeyPositionTable[0].Top)) << row;
        // Right and Bottom are exclusive: the last outlined pixel is at Right - 1, Bottom - 1, and
        // the pixel at Right no longer belongs to the outline.
        EXPECT_EQ(at(r.Right - 1, r.Bottom - 1), at(r.Left, r.Top)) << row;
        EXPECT_NE(at(r.Left + 5, r.Top + 6), at(r.Left, r.Top)) << row;
        EXPECT_NE(at(r.Right, r.Top + 6), at(r.Left, r.Top)) << row;
    }
}

TEST_F(SysButtonsetTest, ScreenshotOfTheSystemKeyDialog) {
    Show([](TSysButtonSetForm* f) {
        const QImage image = f->Widget()->grab().toImage();
        // Saved into the build directory for viewing; the test checks that writing succeeds, not
        // how the picture looks.
        EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/dialogs_sysbutton_form.png"));
        user::Click(f->BitBtn9);
    });
}
} // namespace
