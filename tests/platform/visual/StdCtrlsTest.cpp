/*
 * Drives the standard controls from two sides, by calls as a program makes them and by simulated
 * input through the user helpers, and checks which of the two fires which event. Most tests put
 * controls on a ControlHost, attach handlers that write to a local log, act, and compare the log
 * and the control's state with exact values. Handlers capture those locals by reference, so log
 * and control must both live until the last action. Where the wrapper could hide a mistake, the Qt
 * widget beneath is read as well. Text positions and lengths count bytes, with two for a Chinese
 * character and two for a line break.
 */
#include "ControlHost.h"
#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "TestForm.h"
#include "Gbk.h"
#include "StdCtrls.h"

#include "ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Five actions give four entries: the second SetText("12") leaves the text as it is and so fires
// nothing. The handler reads the text back, which shows that the new text is in place before the
// event.
TEST(Edit, OnChangeFiresForEveryChangeOfTheTextAlsoFromTheProgram) {
    ControlHost h;
    auto* edit = h.Add<TEdit>();
    std::vector<AnsiString> seen;
    edit->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, edit);
        seen.push_back(edit->Text());
    };
    edit->SetText("12");
    edit->SetText("12");
    edit->SetText("名称");
    user::Type(edit, "3");
    edit->Clear();
    EXPECT_EQ(seen, (std::vector<AnsiString>{"12", "名称", "名称3", ""}));
}

TEST(Edit, OnKeyPressCanDropOrChangeTheKey) {
    ControlHost h;
    auto* edit = h.Add<TEdit>();
    // The number filter of the property dialogs: digits, backspace and '.' pass.
    edit->OnKeyPress = [](TObject*, char& Key) {
        if (Key == 8 || Key == '.' || (Key >= '0' && Key <= '9'))
            return;
        if (Key == 'o')
            Key = '0';
        else
            Key = 0;
    };
    // Traced through the filter: 1 passes, a is dropped, 2 and the point pass, o turns into 0 and
    // 5 passes, which gives 12.05.
    user::Type(edit, "1a2.o5");
    EXPECT_EQ(edit->Text(), AnsiString("12.05"));
    // Backspace passes the filter as character 8 and removes the 5.
    user::Key(edit, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(edit->Text(), AnsiString("12.0"));
}

TEST(Edit, OnKeyDownSeesVirtualKeysAndClearingOneDropsIt) {
    ControlHost h;
    auto* edit = h.Add<TEdit>();
    edit->SetText("abc");
    std::vector<WORD> keys;
    // Key is a reference, and setting it to 0 stops the edit from acting on the key. Only Delete
    // with Shift is dropped here, so the plain Delete that follows still removes the a.
    edit->OnKeyDown = [&](TObject*, WORD& Key, TShiftState Shift) {
        keys.push_back(Key);
        if (Key == VK_DELETE && Shift.Contains(ssShift))
            Key = 0;
    };
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    // Delete removes what follows the cursor, so at the end of the text it would have nothing to
    // remove.
    line->setCursorPosition(0);
    user::Key(edit, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(edit->Text(), AnsiString("abc"));
    user::Key(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), AnsiString("bc"));
    user::Key(edit, Qt::Key_F2);
    user::Type(edit, "z");
    // Dropped keys are logged too, since the log is written before Key is cleared. A typed z
    // arrives as 'Z', because virtual keys of letters are the capitals.
    EXPECT_EQ(keys, (std::vector<WORD>{VK_DELETE, VK_DELETE, VK_F2, 'Z'}));
}

TEST(Edit, MaxLengthCountsBytesOfWhatIsTyped) {
    ControlHost h;
    auto* edit = h.Add<TEdit>();
    // The a takes one byte and the first 中 two, which fills the limit of 3; the second 中 and the b
    // are refused.
    edit->SetMaxLength(3);
    user::Type(edit, "a");
    user::Key(edit, static_cast<Qt::Key>(0x4E2D), Qt::NoModifier, vcl::ToQString("中"));
    user::Key(edit, static_cast<Qt::Key>(0x4E2D), Qt::NoModifier, vcl::ToQString("中"));
    user::Type(edit, "b");
    EXPECT_EQ(edit->Text(), AnsiString("a中"));
    // The program is not limited.
    edit->SetText("abcdef");
    EXPECT_EQ(edit->Text(), AnsiString("abcdef"));
}

TEST(Edit, SelectionCountsBytes) {
    ControlHost h;
    auto* edit = h.Add<TEdit>();
    edit->SetText("中文ab");
    // Byte 4 lies behind two characters of two bytes each, so the Qt cursor, which counts
    // characters, stands at 2.
    edit->SetSelStart(4);
    EXPECT_EQ(edit->SelStart(), 4);
    EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->cursorPosition(), 2);
    edit->SetSelLength(1);
    EXPECT_EQ(edit->SelText(), AnsiString("a"));
    EXPECT_EQ(edit->SelLength(), 1);
    // Three bytes from byte 2 on cover 文 with two and a with one.
    edit->SetSelStart(2);
    edit->SetSelLength(3);
    EXPECT_EQ(edit->SelText(), AnsiString("文a"));
    EXPECT_EQ(edit->SelLength(), 3);
    edit->SetSelText("X");
    EXPECT_EQ(edit->Text(), AnsiString("中Xb"));
    edit->SelectAll();
    // 中Xb has three characters but four bytes: 2 + 1 + 1.
    EXPECT_EQ(edit->SelLength(), 4);
}

TEST(Edit, PasswordCharMasksAndReadOnlyRefusesTyping) {
    ControlHost h;
    auto* edit = h.Add<TEdit>();
    edit->SetPasswordChar('*');
    EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->echoMode(), QLineEdit::Password);
    edit->SetReadOnly(true);
    user::Type(edit, "x");
    EXPECT_EQ(edit->Text(), AnsiString(""));
}

TEST(ComboBox, OnChangeFiresOnlyOnAChoiceOfTheUser) {
    ControlHost h;
    auto* combo = h.Add<TComboBox>();
    combo->SetStyle(csDropDownList);
    std::vector<std::string> log;
    combo->OnClick = [&](TObject*) {
        log.push_back("click " + std::to_string(combo->ItemIndex()));
    };
    combo->OnChange = [&](TObject*) {
        log.push_back("change " + std::to_string(combo->ItemIndex()));
    };
    // The line break after the last entry ends that entry and does not open a fifth, empty one.
    combo->Items()->SetText("50%\r\n75%\r\n100%\r\n200%\r\n");
    EXPECT_EQ(combo->Items()->Count(), 4);
    // Filling the list selects nothing, and the program's choice fires nothing.
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->Text(), AnsiString("100%"));
    // Setting the text of a pure drop-down list selects the item with that text, here index 1.
    combo->SetText("75%");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_TRUE(log.empty());
    user::Choose(combo, 3);
    // A user's choice fires OnClick before OnChange, and both handlers already see the new index.
    EXPECT_EQ(log, (std::vector<std::string>{"click 3", "change 3"}));
    EXPECT_EQ(combo->Text(), AnsiString("200%"));
    // An index past the four items clears the selection, again without an event.
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(log.size(), 2u);
}

// Both handlers are set, and a choice calls just OnSelect. A caller that needs both reactions has
// to make the second one from its OnSelect handler.
TEST(ComboBox, OnSelectTakesThePlaceOfOnChange) {
    ControlHost h;
    auto* combo = h.Add<TComboBox>();
    combo->Items()->Add("a");
    combo->Items()->Add("b");
    int changes = 0, selects = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->OnSelect = [&](TObject*) { ++selects; };
    user::Choose(combo, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(selects, 1);
}

TEST(ComboBox, DropDownEditFiresOnChangeForTypingButNotForTheProgram) {
    ControlHost h;
    auto* combo = h.Add<TComboBox>();
    combo->Items()->Add("COM1");
    combo->Items()->Add("COM2");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), AnsiString(""));
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->SetText("COM9");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(combo->Text(), AnsiString("COM9"));
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), AnsiString("COM2"));
    EXPECT_EQ(changes, 0);
    // With all of COM2 selected the typed X replaces it, and that counts as one change.
    combo->SelectAll();
    user::Type(combo, "X");
    EXPECT_EQ(combo->Text(), AnsiString("X"));
    EXPECT_EQ(changes, 1);
}

TEST(ComboBox, ItemsKeepTheirObjectsAndRefuseBadIndexes) {
    ControlHost h;
    auto* combo = h.Add<TComboBox>();
    // The list stores bare pointers. These point at local variables, so Delete and Clear must not
    // free them.
    int a = 1, b = 2;
    combo->Items()->AddObject("a", &a);
    combo->Items()->AddObject("b", &b);
    // Inserting at 1 moves "b" to index 2, and its object has to move along with it.
    combo->Items()->Insert(1, "between");
    EXPECT_EQ(combo->Items()->Strings(1), AnsiString("between"));
    EXPECT_EQ(combo->Items()->Objects(2), &b);
    // The search ignores case: "B" finds "b".
    EXPECT_EQ(combo->Items()->IndexOf("B"), 2);
    // Three items allow indexes 0 to 2 for reading, so 3 throws, and inserting at 5 would leave a
    // gap.
    EXPECT_THROW(combo->Items()->Strings(3), EStringListError);
    EXPECT_THROW(combo->Items()->Insert(5, "x"), EStringListError);
    combo->Items()->Delete(0);
    EXPECT_EQ(combo->Items()->Count(), 2);
    combo->Items()->Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST(CheckBox, SettingCheckedFiresOnClickAsAUserClickDoes) {
    ControlHost h;
    auto* box = h.Add<TCheckBox>();
    std::vector<bool> clicks;
    box->OnClick = [&](TObject*) { clicks.push_back(box->Checked()); };
    // Only a change of the state fires OnClick: three calls make two entries, and the two clicks
    // that follow add one each.
    box->SetChecked(true);
    box->SetChecked(true);
    box->SetChecked(false);
    user::Click(box);
    user::Click(box);
    EXPECT_EQ(clicks, (std::vector<bool>{true, false, true, false}));
    box->SetEnabled(false);
    user::Click(box);
    EXPECT_EQ(clicks.size(), 4u);
}

TEST(RadioButton, CheckingFiresOnClickAndUnchecksTheSiblings) {
    ControlHost h;
    auto* a = h.Add<TRadioButton>();
    auto* b = h.Add<TRadioButton>();
    auto* panel = h.Add<TPanel>();
    auto* other = new TRadioButton(&h.form);
    other->SetParent(panel);
    // Checked before the handlers are attached, in a group of its own: the buttons outside the
    // panel must not uncheck it.
    other->SetChecked(true);
    std::vector<std::string> log;
    a->OnClick = [&](TObject*) { log.push_back("a"); };
    b->OnClick = [&](TObject*) { log.push_back("b"); };
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    // Another parent is another group.
    EXPECT_TRUE(other->Checked());
    // Unchecking from the program fires nothing. The first click on a then logs it, while the
    // second finds it checked already and logs nothing, which leaves a, b, a.
    b->SetChecked(false);
    user::Click(a);
    user::Click(a);
    EXPECT_TRUE(a->Checked());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Memo, LinesAndTextUseCrLf) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(memo->Lines()->Count(), 0);
    memo->Lines()->Add("Error At:");
    memo->Lines()->Add("Line 3 : 出错");
    // Adding to an empty memo ends each line with a break, yet the text still counts as two lines
    // and not as three with an empty last one.
    EXPECT_EQ(memo->Text(), AnsiString("Error At:\r\nLine 3 : 出错\r\n"));
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(changes, 2);
    memo->SetText("a\r\nb");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    // The text did not end in a break, so Add puts one before the new line and none after it.
    memo->Lines()->Add("c");
    EXPECT_EQ(memo->Text(), AnsiString("a\r\nb\r\nc"));
    memo->Lines()->Insert(0, "top");
    memo->Lines()->SetStrings(1, "A");
    EXPECT_EQ(memo->Text(), AnsiString("top\r\nA\r\nb\r\nc"));
    // Deleting the last line leaves the break that ends the line before it, so the text now ends
    // in one.
    memo->Lines()->Delete(3);
    EXPECT_EQ(memo->Text(), AnsiString("top\r\nA\r\nb\r\n"));
    memo->Lines()->Delete(0);
    EXPECT_EQ(memo->Text(), AnsiString("A\r\nb\r\n"));
    EXPECT_EQ(memo->Lines()->Strings(1), AnsiString("b"));
    // Only indexes 0 and 1 exist: the break at the end makes no third line that could be deleted.
    EXPECT_THROW(memo->Lines()->Delete(2), EStringListError);
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Text(), AnsiString(""));
}

// A shown memo of a few lines that gains more, as a log does: each added
// line is shown, an inserted one too.
TEST(Memo, AnAddedLineIsShown) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    memo->SetBounds(0, 0, 200, 60);
    memo->SetReadOnly(true);
    memo->SetScrollBars(ssVertical);
    h.form.Show();
    auto* editor = qobject_cast<QPlainTextEdit*>(memo->Widget());
    ASSERT_NE(editor, nullptr);
    // cursorRect gives viewport coordinates, so a negative top means the line has scrolled out
    // above, and a bottom beyond the viewport's height that it lies below.
    auto shown = [&](int line) {
        QTextCursor at(editor->document()->findBlockByNumber(line));
        const QRect r = editor->cursorRect(at);
        return r.top() >= 0 && r.bottom() <= editor->viewport()->height();
    };
    for (int i = 0; i < 30; ++i) {
        memo->Lines()->Add(AnsiString("line ") + IntToStr(i));
        EXPECT_TRUE(shown(i)) << i;
    }
    // Thirty lines do not fit into 60 pixels, so the first one has left the view. Without this
    // check the test could pass in a memo that never had to scroll.
    EXPECT_FALSE(shown(0));
    memo->Lines()->Insert(1, "second");
    EXPECT_TRUE(shown(1));
    memo->Lines()->Add("last");
    // Thirty lines, the inserted one and this one make 32, so the last has index 31.
    EXPECT_TRUE(shown(31));
}

TEST(Memo, SelectionCountsALineBreakAsTwoBytes) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    memo->SetText("中\r\nab");
    // 中 and the line break take two bytes each, so "ab" starts at byte 4.
    memo->SetSelStart(4);
    memo->SetSelLength(2);
    EXPECT_EQ(memo->SelText(), AnsiString("ab"));
    EXPECT_EQ(memo->SelStart(), 4);
    memo->SetSelStart(0);
    // Five bytes reach over 中 with two, the break with two and the a with one.
    memo->SetSelLength(5);
    EXPECT_EQ(memo->SelText(), AnsiString("中\r\na"));
}

TEST(Memo, TakesEnterAndTabWhenAskedAndLimitsTypedBytes) {
    ControlHost h;
    auto* memo = h.Add<TMemo>();
    auto* ok = new TButton(&h.form);
    ok->SetParent(&h.form);
    // A default button is on the form because it is what Enter would click if the memo let the key
    // go.
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    memo->SetWantTabs(true);
    // The limit of 6 is used up by ab with 2, the line break with 2, the tab with 1 and c with 1;
    // the d no longer fits.
    memo->SetMaxLength(6);
    user::Type(memo, "ab\r");
    user::Key(memo, Qt::Key_Tab, Qt::NoModifier, "\t");
    user::Type(memo, "cd");
    // Enter stayed in the memo; the default button was not clicked.
    EXPECT_EQ(h.form.ModalResult(), mrNone);
    EXPECT_EQ(memo->Text(), AnsiString("ab\r\n\tc"));
}

TEST(Label, AutoSizeFollowsTheCaptionAndAccelCharsAreHidden) {
    ControlHost h;
    auto* label = h.Add<TLabel>();
    // A single ampersand is hidden and a double one shows as one, so the label reads "Name &
    // more".
    label->SetCaption("&Name && more");
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->text(), QString("Name & more"));
    int w = label->Width();
    label->SetCaption("&Name && more and more");
    EXPECT_GT(label->Width(), w);
    label->SetAutoSize(false);
    label->SetWidth(20);
    label->SetCaption("long long long");
    EXPECT_EQ(label->Width(), 20);
    int clicks = 0;
    label->OnClick = [&](TObject*) { ++clicks; };
    user::Click(label);
    EXPECT_EQ(clicks, 1);
}

// An ampersand is dropped and the character after it is kept, even if that is another ampersand.
// In "&&&x" the first pair gives one &, the third is dropped and x stays; one at the very end just
// disappears.
TEST(Label, StripAccelChars) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"&File", "File"}, {"a&&b", "a&b"},
                 {"&&&x", "&x"},    {"新建工程(&N)", "新建工程(N)"},
                 {"", ""},          {"end&", "end"}};
    for (const Case& c : cases)
        EXPECT_EQ(vcl::StripAccelChars(c.in), AnsiString(c.out)) << c.in;
}

TEST(Control, MouseEventsGiveClientCoordinatesAndTheButton) {
    ControlHost h;
    auto* panel = h.Add<TPanel>();
    // The middle of a 100 by 50 panel is 50,25 in its own coordinates. In the form's it would be
    // 60,35, so the offset of 10 shows up any mix of the two.
    panel->SetBounds(10, 10, 100, 50);
    std::vector<std::string> log;
    panel->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                      std::to_string(y) + (s.Contains(ssDouble) ? " double" : ""));
    };
    panel->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    panel->OnClick = [&](TObject*) { log.push_back("click"); };
    panel->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
    user::DoubleClick(panel);
    // The second press gives OnDblClick first and then OnMouseDown with ssDouble, and its release
    // gives no second OnClick.
    EXPECT_EQ(log, (std::vector<std::string>{"down 0 50,25", "click", "up 50,25", "dblclick",
                                             "down 0 50,25 double", "up 50,25"}));
}

TEST(Button, ClickSetsTheFormsModalResultThenFiresOnClick) {
    ControlHost h;
    auto* button = h.Add<TButton>();
    // Starts at -1 so that a handler that never ran cannot be mistaken for a result.
    TModalResult seen = -1;
    button->SetModalResult(mrYes);
    button->OnClick = [&](TObject*) { seen = h.form.ModalResult(); };
    user::Click(button);
    EXPECT_EQ(seen, mrYes);
    // A button without a modal result resets it.
    button->SetModalResult(mrNone);
    user::Click(button);
    EXPECT_EQ(h.form.ModalResult(), mrNone);
}

TEST(BitBtn, KindGivesCaptionModalResultDefaultAndCancel) {
    struct Case {
        TBitBtnKind kind;
        const char* caption;
        TModalResult result;
        bool isDefault, isCancel;
    } cases[] = {
        {bkOK, "OK", mrOk, true, false},
        {bkCancel, "Cancel", mrCancel, false, true},
        {bkYes, "&Yes", mrYes, true, false},
        {bkNo, "&No", mrNo, false, true},
        {bkClose, "&Close", mrNone, false, false},
        {bkAbort, "Abort", mrAbort, false, false},
        {bkRetry, "&Retry", mrRetry, false, false},
        {bkIgnore, "&Ignore", mrIgnore, false, false},
        {bkAll, "&All", mrAll, false, false},
    };
    ControlHost h;
    // The buttons stay on one form, so several default and cancel kinds gather there. Each is
    // therefore checked right after its SetKind, and the streamed kind names the row that failed.
    for (const Case& c : cases) {
        auto* b = h.Add<TBitBtn>();
        b->SetKind(c.kind);
        EXPECT_EQ(b->Caption(), AnsiString(c.caption)) << c.kind;
        EXPECT_EQ(b->ModalResult(), c.result) << c.kind;
        EXPECT_EQ(b->Default(), c.isDefault) << c.kind;
        EXPECT_EQ(b->Cancel(), c.isCancel) << c.kind;
    }
}

TEST(BitBtn, CloseKindClosesTheFormWithoutOnClick) {
    ControlHost h;
    auto* b = h.Add<TBitBtn>();
    b->SetKind(bkClose);
    bool clicked = false;
    b->OnClick = [&](TObject*) { clicked = true; };
    // The form has to be visible first, or the check that the click closed it would prove nothing.
    h.form.Show();
    user::Click(b);
    EXPECT_FALSE(h.form.Visible());
    EXPECT_FALSE(clicked);
}

TEST(SpeedButton, GroupedButtonsStayDownOneAtATime) {
    ControlHost h;
    auto* a = h.Add<TSpeedButton>();
    auto* b = h.Add<TSpeedButton>();
    auto* plain = h.Add<TSpeedButton>();
    // Buttons with the same group index release each other, while the plain one has no index set
    // and does not stay down.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    int clicks = 0;
    for (TSpeedButton* s : {a, b, plain})
        s->OnClick = [&](TObject*) { ++clicks; };
    user::Click(a);
    EXPECT_TRUE(a->Down());
    user::Click(b);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
    // Without AllowAllUp a down button stays down.
    user::Click(b);
    EXPECT_TRUE(b->Down());
    b->SetAllowAllUp(true);
    user::Click(b);
    EXPECT_FALSE(b->Down());
    user::Click(plain);
    EXPECT_FALSE(plain->Down());
    // Five clicks, five events: OnClick also fires for the click on b that left it down.
    EXPECT_EQ(clicks, 5);
}

TEST(Panel, CaptionIsDrawnInTheMiddleInTheFontColour) {
    ControlHost h;
    auto* panel = h.Add<TPanel>();
    panel->SetBounds(0, 0, 80, 30);
    panel->SetColor(clWhite);
    panel->SetBevelOuter(bvLowered);
    panel->Font()->SetColor(clBlue);
    panel->Font()->SetSize(12);
    panel->SetCaption("MMM");
    // RGB32 gives each pixel full opacity, so it can be compared with qRgb values directly.
    QImage img = panel->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(0, 0, 255)) {
                ++blue;
                EXPECT_GT(x, 10);
                EXPECT_LT(x, 70);
            }
    EXPECT_GT(blue, 20);
    // The lowered bevel: shadow at the top left, highlight at the bottom right.
    EXPECT_EQ(img.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(img.pixel(79, 29), qRgb(255, 255, 255));
}

TEST(GroupBox, AlignedChildrenStayBelowTheCaption) {
    ControlHost h;
    auto* group = h.Add<TGroupBox>();
    group->SetCaption("键盘");
    group->SetBounds(0, 0, 100, 100);
    auto* memo = new TMemo(&h.form);
    memo->SetParent(group);
    memo->SetAlign(alClient);
    EXPECT_GT(memo->Top(), 8);
    // The frame takes 2 pixels on each side: 100 - 2 - 2 leaves a width of 96, and the bottom edge
    // lies at 100 - 2 = 98. At the top the caption needs more, so the memo starts lower there.
    EXPECT_EQ(memo->Left(), 2);
    EXPECT_EQ(memo->Width(), 96);
    EXPECT_EQ(memo->Top() + memo->Height(), 98);
}
