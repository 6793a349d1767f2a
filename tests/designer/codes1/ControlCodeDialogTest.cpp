/*
 * Checks the rules for control-code texts as plain functions and then in the dialogs, along with
 * the results, questions and colours of those dialogs. Two rules work together: a filter judges
 * each key while typing, and a check judges the whole text on confirming. Dialog tests queue their
 * script and message-box answers before ShowModal, which runs the script while the form is open
 * and then returns the modal result. What the form should start with is set before that call as
 * well.
 */
#include "CodesFixture.h"

#include <QApplication>
#include <QClipboard>

namespace {
// A code text and whether it keeps to the input rules; a key typed behind a
// text and whether it passes the filter.
struct TextCase {
    const char* text;
    bool accepted;
};
// The key is a character code: 8 is Backspace, 13 Return and 22 Ctrl+V.
struct KeyCase {
    const char* before;
    char key;
    bool passes;
};
} // namespace

TEST(ControlCodeText, TheRulesOfTheCodeTextAndTheKeyFilter) {
    const TextCase texts[] = {
        // A quoted string may hold a comma and a blank; bytes split by blanks.
        {"\"a, b\" 0D 0A", true},
        // Bytes split by a comma, as the dialog's hint says.
        {"\"a, b\" 0D,0A", true},
        {"01,02", true},
        // Single-quoted strings pass as well.
        {"'abc' 41", true},
        // A quote without its partner.
        {"\"abc", false},
        {"'abc", false},
        // Two strings one after the other, and with a blank between them.
        {"\"a\"\"b\"", false},
        {"\"a\" \"b\"", true},
        // Line breaks between the parts.
        {"\"ON\"\r\n0D 0A\r\n", true},
        // "%" and "." pass the filter but not the check.
        {"12 %", false},
        {"1.5", false},
        {"g1", false},
        {"\"g\" 0a Ff", true},
        {"", true},
    };
    // The check takes line breaks between the parts although the filter stops a Return typed
    // there, so a text that was not typed key by key can still hold them.
    for (const TextCase& c : texts)
        EXPECT_EQ(CheckControlCodeText(c.text), c.accepted) << c.text;

    // An odd number of double quotes in front of the key means it falls inside a string, where
    // letters such as g and a Return pass. After "x" the count is 2 and g is dropped; one more
    // quote makes it 3 and g passes. The last case has a quote behind a Chinese character, which
    // must still be counted.
    const KeyCase keys[] = {
        {"\"a\" 0D", ',', true}, {"\"a", ',', true},     {"", 'g', false}, {"\"", 'g', true},
        {"\"x\"", 'g', false},   {"\"x\"\"", 'g', true}, {"", '%', true},  {"", '.', true},
        {"", '\'', true},        {"", 8, true},          {"", 13, false},  {"\"", 13, true},
        {"", 22, false},         {"", '"', true},        {"", ' ', true},  {"", 'F', true},
        {"", 'a', true},         {"", '9', true},        {"", 'G', false}, {"灯\"", 'z', true},
    };
    for (const KeyCase& c : keys)
        EXPECT_EQ(FilterControlCodeKey(c.before, c.key), c.passes)
            << c.before << " + " << static_cast<int>(c.key);
}

TEST_F(CodesFixture, DefinitionDialogCaptionsAndLimits) {
    EXPECT_EQ(DefMacro->Caption(), AnsiString("定义控制代码"));
    EXPECT_EQ(DefMacro->StaticText1->Caption(), AnsiString("代码名称"));
    EXPECT_EQ(DefMacro->MCodeGroup->Caption(), AnsiString("代码编码"));
    EXPECT_EQ(DefMacro->StaticText2->Caption(), AnsiString("1、引号内为字符串--\"123Tessarigon\""));
    EXPECT_EQ(DefMacro->StaticText3->Caption(), AnsiString("2、16进制数据以空格或逗号分割"));
    EXPECT_EQ(DefMacro->StaticText4->Caption(),
              AnsiString("3、合法的16进制数据包括( 0-9、A-F、a-f )"));
    EXPECT_EQ(DefMacro->BitBtn1->Caption(), AnsiString("确认"));
    EXPECT_EQ(DefMacro->BitBtn2->Caption(), AnsiString("取消"));
    // The button does not close the dialog by itself, which leaves room to refuse a bad text and
    // stay open.
    EXPECT_EQ(DefMacro->BitBtn1->ModalResult(), mrNone);
    EXPECT_TRUE(DefMacro->BitBtn1->Default());
    EXPECT_TRUE(DefMacro->BitBtn2->Cancel());
    // The same figure is the longest text that ControlCodeLibrary::Build accepts.
    EXPECT_EQ(DefMacro->MacroName->MaxLength(), 65535);
    EXPECT_EQ(DefMacro->MacroCode->MaxLength(), 65535);
    EXPECT_FALSE(DefMacro->MacroCode->WordWrap());
    EXPECT_EQ(DefMacro->MacroCode->ScrollBars(), ssBoth);
    EXPECT_EQ(EditInputForm->Font()->Name(), AnsiString("宋体"));
    EXPECT_EQ(EditInputForm->BitBtn1->Caption(), AnsiString("确认"));
    EXPECT_EQ(EditInputForm->BitBtn2->Caption(), AnsiString("取消"));
}

// Texts set before the dialog opens do not count as a change. Confirming them unaltered gives
// mrCancel, which is 2, so a caller sees no difference from a real cancel.
TEST_F(CodesFixture, ConfirmWithoutAChangeReturnsTwo) {
    DefMacro->MacroName->SetText("开灯");
    DefMacro->MacroCode->SetText("\"ON\"");
    dialogs.OnModal<TDefMacro>([](TDefMacro* f) {
        EXPECT_FALSE(f->Modified);
        EXPECT_EQ(f->ActiveControl(), f->MacroName);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(DefMacro->ShowModal(), mrCancel);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodesFixture, TypedCodeIsFilteredCheckedAndHandedBackAsTyped) {
    DefMacro->MacroName->SetText("");
    DefMacro->MacroCode->SetText("");
    dialogs.OnModal<TDefMacro>([this](TDefMacro* f) {
        user::Type(f->MacroName, "On");
        TMemo* code = f->MacroCode;
        code->SetFocus();
        // g is dropped outside a string, taken inside one; the comma that
        // separates bytes is taken everywhere.
        user::Type(code, "\"g,\"g,0D");
        // The first g and comma are inside the quotes and stay; the g behind the closing quote is
        // dropped, while the comma and 0D pass.
        EXPECT_EQ(code->Text(), AnsiString("\"g,\",0D"));
        user::Key(code, Qt::Key_Return);
        EXPECT_EQ(code->Text(), AnsiString("\"g,\",0D"));
        // A line break typed inside a string goes in.
        code->SetText("\"a");
        // The caret goes behind both characters, so the opening quote stands before it and the
        // Return counts as typed inside a string.
        code->SetSelStart(2);
        user::Key(code, Qt::Key_Return);
        user::Type(code, "\" 0A");
        EXPECT_EQ(code->Text(), AnsiString("\"a\r\n\" 0A"));
        // A "." passes the filter; the check refuses it and the dialog stays.
        user::Type(code, ".");
        user::Click(f->BitBtn1);
        EXPECT_EQ(Messages(),
                  (std::vector<std::string>{"输入的控制码错误，请按输入规则输入控制码"}));
        EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
        EXPECT_TRUE(HasFocus(code));
        EXPECT_EQ(f->ModalResult(), mrNone);
        // Removing the "." leaves a text the check accepts, so the second click closes with mrOk.
        // The line break inside the string is no obstacle.
        user::Key(code, Qt::Key_Backspace);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(DefMacro->ShowModal(), mrOk);
    EXPECT_EQ(DefMacro->MacroName->Text(), AnsiString("On"));
    EXPECT_EQ(DefMacro->MacroCode->Text(), AnsiString("\"a\r\n\" 0A"));
}

TEST_F(CodesFixture, CtrlVIsBlockedOutsideAString) {
    // z is no hex digit, so the text is only fit for the inside of a string.
    QApplication::clipboard()->setText("zz");
    DefMacro->MacroCode->SetText("");
    dialogs.OnModal<TDefMacro>([](TDefMacro* f) {
        f->MacroCode->SetFocus();
        user::Key(f->MacroCode, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->MacroCode->Text(), AnsiString(""));
        user::Type(f->MacroCode, "\"");
        user::Key(f->MacroCode, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f->MacroCode->Text(), AnsiString("\"zz"));
        user::Click(f->BitBtn2);
        // Modified: the question; No keeps the dialog open.
        EXPECT_EQ(f->ModalResult(), mrNone);
        user::Click(f->BitBtn2);
    });
    // The answers are used in order: No for the first click on cancel, Yes for the second, which
    // then closes the dialog.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    EXPECT_EQ(DefMacro->ShowModal(), mrCancel);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("已经修改了设置！，放弃吗？"));
    // The low four bits of the flags hold the button set; the mask removes icon and other bits.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags & 0xF, MB_YESNO);
}

TEST_F(CodesFixture, CancelWithoutChangesAsksNothing) {
    // Escape acts as the cancel button, and with nothing modified no question comes up.
    dialogs.OnModal<TDefMacro>([](TDefMacro* f) { user::Key(f->MacroName, Qt::Key_Escape); });
    EXPECT_EQ(DefMacro->ShowModal(), mrCancel);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodesFixture, NameInputReturnsOneForEnterAndTwoForCancel) {
    EditInputForm->SetCaption("添加代码库分类");
    EditInputForm->Edit1->SetText("");
    dialogs.OnModal<TEditInputForm>([](TEditInputForm* f) {
        EXPECT_EQ(f->ActiveControl(), f->Edit1);
        user::Type(f->Edit1, "abc");
        user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
    });
    EXPECT_EQ(EditInputForm->ShowModal(), mrOk);
    EXPECT_EQ(EditInputForm->Edit1->Text(), AnsiString("abc"));
    dialogs.OnModal<TEditInputForm>([](TEditInputForm* f) { user::Click(f->BitBtn2); });
    EXPECT_EQ(EditInputForm->ShowModal(), mrCancel);
    // Nothing is typed this time, yet confirming gives mrOk, unlike the definition dialog, which
    // treats an unchanged confirm as a cancel.
    dialogs.OnModal<TEditInputForm>([](TEditInputForm* f) { user::Click(f->BitBtn1); });
    EXPECT_EQ(EditInputForm->ShowModal(), mrOk);
}

TEST_F(CodesFixture, FormsTakeTheOptionColoursOnShow) {
    // The forms already exist at this point, so they show the new colours only if they fetch them
    // on being shown and not when created.
    OptionForm->FormColor = clTeal;
    OptionForm->FormTextColor = clYellow;
    std::vector<TForm*> forms = {DefMacro,  EditInputForm, X10CodeSltForm,
                                 DelayForm, CodeSltForm,   SelectKeyLinkForm};
    for (TForm* form : forms) {
        dialogs.OnModalForm([](TForm* f) {
            EXPECT_EQ(f->Color(), clTeal) << f->ClassName();
            EXPECT_EQ(f->Font()->Color(), clYellow) << f->ClassName();
            f->SetModalResult(mrCancel);
        });
        form->ShowModal();
    }
    // The colour checks sit inside the scripts, so a form that did not open would skip them
    // silently; the count catches that.
    EXPECT_EQ(dialogs.ModalForms().size(), forms.size());
}
