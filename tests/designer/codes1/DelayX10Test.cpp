/*
 * Tests the delay entry dialog and the X10 code dialog, after a direct check of the two functions
 * that turn delay text into tenths of a second and back. A dialog test puts its input into the
 * form object, queues a script with dialogs.OnModal and then calls ShowModal, during which the
 * script types and clicks. The script has to be queued first and has to close the form, since
 * ShowModal returns only after that. Results are read from the same form object afterwards, and
 * the message boxes from dialogs or Messages().
 */
#include "CodesFixture.h"

TEST(DelayText, ParsedAsWholeSecondsAndAFraction) {
    // The two sides of the point are read as separate numbers, so leading zeros do not count:
    // "1.05" is 1 and 5, which makes 15 tenths, while "1.10" has a fraction of 10 and is refused.
    // A missing side counts as zero, so "." gives 0 and ".5" gives 5. The long inputs show that
    // the value decides and not the number of digits: many zeros before a 1 still give 10, twenty
    // nines are refused.
    struct Case {
        const char* text;
        int tenths; // -1: refused
    } cases[] = {
        {"1", 10},
        {"9", 90},
        {"12", -1},
        {"0", 0},
        {"0.0", 0},
        {"2.", 20},
        {".5", 5},
        {".", 0},
        {"1.5", 15},
        {"1.05", 15},
        {"1.10", -1},
        {"9.9", 99},
        {"10.", -1},
        {"1.2.", -1},
        {"09", 90},
        {"a", -1},
        {"1.a", -1},
        {"", -1},
        {"00000000000000000000001", 10},
        {"1.00000000000000000000009", 19},
        {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        // An optional keeps a parsed zero apart from a refusal; the dialog needs both, because it
        // accepts 0 while typing and rejects it at OK.
        std::optional<int> value = ParseDelayText(c.text);
        if (c.tenths < 0)
            EXPECT_FALSE(value.has_value()) << c.text;
        else
            EXPECT_EQ(value, std::optional<int>(c.tenths)) << c.text;
    }
    // The digit before the point is written even when it is zero, so 1 tenth becomes "0.1".
    EXPECT_EQ(DelayShownText(15), AnsiString("1.5"));
    EXPECT_EQ(DelayShownText(1), AnsiString("0.1"));
    EXPECT_EQ(DelayShownText(99), AnsiString("9.9"));
}

TEST_F(CodesFixture, DelayCaptionsAndShownValues) {
    EXPECT_EQ(DelayForm->Caption(), AnsiString("延迟时间"));
    EXPECT_EQ(DelayForm->Label2->Caption(), AnsiString("范围：[0.1秒 ... 9.9秒]"));
    EXPECT_EQ(DelayForm->Label3->Caption(), AnsiString("秒"));
    EXPECT_EQ(DelayForm->Memo1->Alignment(), taRightJustify);
    EXPECT_EQ(DelayForm->Font()->Name(), AnsiString("宋体"));
    EXPECT_EQ(DelayForm->BitBtn1->ModalResult(), mrNone);
    // Stored values outside 1 to 99 tenths are shown as the nearer limit: 0 appears as 0.1 and 150
    // as 9.9.
    struct Case {
        uint16_t tenths;
        const char* shown;
    } cases[] = {{0, "0.1"}, {1, "0.1"}, {15, "1.5"}, {99, "9.9"}, {150, "9.9"}};
    for (const Case& c : cases) {
        DelayForm->DelayTenths = c.tenths;
        DelayForm->DelayNewEntry = false;
        dialogs.OnModal<TDelayForm>([&](TDelayForm* f) {
            EXPECT_EQ(f->Memo1->Text(), AnsiString(c.shown)) << c.tenths;
            // Filling the memo must not count as an edit, even where the value was brought into
            // range. Otherwise Cancel would ask whether to discard changes, and the check for no
            // message boxes below would fail.
            EXPECT_FALSE(f->Modified);
            EXPECT_EQ(f->ActiveControl(), f->Memo1);
            EXPECT_EQ(f->Memo1->SelStart(), 0);
            user::Click(f->BitBtn2);
        });
        EXPECT_EQ(DelayForm->ShowModal(), mrCancel);
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodesFixture, TypingIntoTheDelayField) {
    DelayForm->DelayTenths = 1;
    DelayForm->DelayNewEntry = true;
    dialogs.OnModal<TDelayForm>([](TDelayForm* f) {
        TMemo* memo = f->Memo1;
        // Emptied first, so that the typed characters make up the whole text.
        memo->SetText("");
        // 1, then 2: twelve seconds is refused and the text put back.
        user::Type(memo, "12");
        EXPECT_EQ(memo->Text(), AnsiString("1"));
        // The caret must return behind the 1 as well, or the next character would land in front of
        // it.
        EXPECT_EQ(memo->SelStart(), 1);
        // CurrentTenths follows the accepted text, so the refused 12 leaves it at one second.
        EXPECT_EQ(f->CurrentTenths, 10);
        // Letters and the paste key are dropped; the point passes.
        user::Type(memo, "x.");
        user::Key(memo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(memo->Text(), AnsiString("1."));
        user::Type(memo, "5");
        EXPECT_EQ(f->CurrentTenths, 15);
        // A second point is refused.
        user::Type(memo, ".");
        EXPECT_EQ(memo->Text(), AnsiString("1.5"));
        user::Key(memo, Qt::Key_Backspace);
        EXPECT_EQ(memo->Text(), AnsiString("1."));
        // A trailing point adds nothing: "1." is one second again, and the following 7 makes it 17
        // tenths.
        EXPECT_EQ(f->CurrentTenths, 10);
        user::Type(memo, "7");
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(DelayForm->ShowModal(), mrOk);
    EXPECT_EQ(DelayForm->DelayTenths, 17);
}

TEST_F(CodesFixture, ZeroOrEmptyIsRefusedAtConfirm) {
    DelayForm->DelayTenths = 5;
    DelayForm->DelayNewEntry = true;
    dialogs.OnModal<TDelayForm>([](TDelayForm* f) {
        f->Memo1->SetText("");
        user::Type(f->Memo1, "0");
        // Zero has to be accepted while typing because it can be the start of 0.5; only the
        // confirm button refuses it.
        EXPECT_EQ(f->Memo1->Text(), AnsiString("0"));
        user::Click(f->BitBtn1);
        // A result of mrNone keeps the dialog open, so the script can go on with the next bad
        // text.
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->Memo1->SetText("0.0");
        user::Click(f->BitBtn1);
        f->Memo1->SetText("");
        user::Click(f->BitBtn1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        // This equals the 5 tenths set before the dialog opened, yet the result is mrOk: with
        // DelayNewEntry set, an unchanged value still counts as entered.
        f->Memo1->SetText(".5");
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(DelayForm->ShowModal(), mrOk);
    EXPECT_EQ(DelayForm->DelayTenths, 5);
    // One message for each refused confirm: "0", "0.0" and the empty text.
    EXPECT_EQ(Messages(), (std::vector<std::string>(3, "输入的延迟时间错误!")));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
}

TEST_F(CodesFixture, EditingADelay) {
    // With DelayNewEntry off, confirming counts as a change only if the value differs. The
    // comparison is by value and not by text: "2." is 20 tenths, the same as the stored 20, so
    // confirming it ends in mrCancel like an untouched dialog.
    struct Case {
        const char* what;
        const char* typed; // null: left as shown
        int answer;        // of the close question, 0 when none is expected
        bool confirm;
        int result;
        uint16_t tenths;
    } cases[] = {
        {"unchanged confirm", nullptr, 0, true, mrCancel, 20},
        {"same value typed again", "2.", 0, true, mrCancel, 20},
        {"changed confirm", "3", 0, true, mrOk, 30},
        {"changed cancel, keep editing", "4", IDNO, false, mrCancel, 20},
        {"changed cancel, discard", "4", IDYES, false, mrCancel, 20},
    };
    for (const Case& c : cases) {
        // Drops the message boxes recorded for the previous case, because the checks at the end of
        // the loop expect just this case's messages.
        dialogs.Clear();
        // Set again for each case, since the confirmed change to 3 seconds leaves 30 behind.
        DelayForm->DelayTenths = 20;
        DelayForm->DelayNewEntry = false;
        dialogs.OnModal<TDelayForm>([&](TDelayForm* f) {
            if (c.typed != nullptr) {
                f->Memo1->SetText("");
                user::Type(f->Memo1, c.typed);
            }
            // The answer is queued before the click, because the question opens while the click is
            // still being handled.
            if (c.answer != 0)
                dialogs.AnswerMessageBox(c.answer);
            user::Click(c.confirm ? f->BitBtn1 : f->BitBtn2);
            if (c.answer == IDNO) {
                EXPECT_TRUE(f->Visible()) << c.what;
                // Answering no leaves the form open. Going back to 20 tenths removes the change,
                // so the second Cancel closes without asking again and one message remains.
                f->Memo1->SetText("2.0");
                user::Click(f->BitBtn2);
            }
        });
        EXPECT_EQ(DelayForm->ShowModal(), c.result) << c.what;
        EXPECT_EQ(DelayForm->DelayTenths, c.tenths) << c.what;
        if (c.answer != 0)
            EXPECT_EQ(Messages(), (std::vector<std::string>{"已经修改了设置！，放弃吗？"}))
                << c.what;
        else
            EXPECT_TRUE(dialogs.MessageBoxes().empty()) << c.what;
    }
}

TEST_F(CodesFixture, X10BoxesHoldTheirEntries) {
    EXPECT_EQ(X10CodeSltForm->Caption(), AnsiString("照明码设置"));
    EXPECT_EQ(X10CodeSltForm->Label1->Caption(), AnsiString("房间码："));
    EXPECT_EQ(X10CodeSltForm->Label2->Caption(), AnsiString(" 单元码："));
    EXPECT_EQ(X10CodeSltForm->Label3->Caption(), AnsiString(" 功能码："));
    EXPECT_EQ(X10CodeSltForm->Label4->Caption(), AnsiString("名称"));
    EXPECT_EQ(X10CodeSltForm->Font()->Name(), AnsiString("宋体"));
    auto items = [](TComboBox* box) {
        std::vector<std::string> texts;
        for (int i = 0; i < box->Items()->Count(); ++i)
            texts.push_back(box->Items()->Strings(i).str());
        return texts;
    };
    // The order matters as much as the texts, because callers exchange item indices with this
    // form: index 15 is "P" here and "16" in the next box.
    EXPECT_EQ(items(X10CodeSltForm->ComboBox1),
              (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                                        "M", "N", "O", "P"}));
    EXPECT_EQ(items(X10CodeSltForm->ComboBox2),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
                                        "12", "13", "14", "15", "16"}));
    EXPECT_EQ(items(X10CodeSltForm->ComboBox3),
              (std::vector<std::string>{"无", "开", "关", "明", "暗", "全开", "全关"}));
    // This style allows no free text, so a choice can be described by its index alone.
    for (TComboBox* box :
         {X10CodeSltForm->ComboBox1, X10CodeSltForm->ComboBox2, X10CodeSltForm->ComboBox3})
        EXPECT_EQ(box->Style(), csDropDownList);
}

TEST_F(CodesFixture, X10ConfirmNeedsAFunction) {
    X10CodeSltForm->Edit1->SetText("");
    X10CodeSltForm->ComboBox1->SetItemIndex(0);
    X10CodeSltForm->ComboBox2->SetItemIndex(0);
    // Index 0 is the "no function" entry, which must leave the confirm button disabled when the
    // form opens.
    X10CodeSltForm->ComboBox3->SetItemIndex(0);
    dialogs.OnModal<TX10CodeSltForm>([](TX10CodeSltForm* f) {
        EXPECT_FALSE(f->BitBtn1->Enabled());
        EXPECT_EQ(f->ActiveControl(), f->Edit1);
        for (int function = 1; function <= 6; ++function) {
            user::Choose(f->ComboBox3, function);
            EXPECT_TRUE(f->BitBtn1->Enabled()) << function;
        }
        user::Choose(f->ComboBox3, 0);
        EXPECT_FALSE(f->BitBtn1->Enabled());
        user::Choose(f->ComboBox1, 15);
        user::Choose(f->ComboBox2, 15);
        user::Choose(f->ComboBox3, 6);
        user::Type(f->Edit1, "hall");
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(X10CodeSltForm->ShowModal(), mrOk);
    // The form has no separate result fields in use here; the controls keep the choice after
    // closing and are read directly.
    EXPECT_EQ(X10CodeSltForm->ComboBox1->ItemIndex(), 15);
    EXPECT_EQ(X10CodeSltForm->ComboBox2->ItemIndex(), 15);
    EXPECT_EQ(X10CodeSltForm->ComboBox3->ItemIndex(), 6);
    EXPECT_EQ(X10CodeSltForm->Edit1->Text(), AnsiString("hall"));
}

TEST_F(CodesFixture, X10IndicesSetByTheCallerDecideTheConfirmButton) {
    // Only 1 to 6 name a function. 7 and 255 lie beyond the seven entries and must disable the
    // button just as 0 does, without the user touching the box.
    struct Case {
        int function;
        bool enabled;
    } cases[] = {{0, false}, {1, true}, {6, true}, {7, false}, {255, false}};
    for (const Case& c : cases) {
        X10CodeSltForm->ComboBox3->SetItemIndex(c.function);
        dialogs.OnModal<TX10CodeSltForm>([&](TX10CodeSltForm* f) {
            EXPECT_EQ(f->BitBtn1->Enabled(), c.enabled) << c.function;
            user::Click(f->BitBtn2);
        });
        EXPECT_EQ(X10CodeSltForm->ShowModal(), mrCancel);
    }
}
