/*
 * Checks how typed hexadecimal words become a code string, first through the text functions alone
 * and then through the dialog that uses them. The text tests follow the path from normalising and
 * reading words, through the check, to building the code. The form tests share a fixture that
 * creates the global form, resets its fields and queues a script before showing it modally. The
 * script edits and clicks while the dialog is open, and the test then reads the result, the built
 * code and the recorded message boxes.
 */
#include "Prontoccf.h"

#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {
// Checks and builds; the message on failure, else the code text.
AnsiString Code(const AnsiString& text, int repeat) {
    // The check fills the words that the build step reads, so the order is fixed. The "fail: "
    // prefix makes a refused text show up as a mismatch that carries its message.
    ProntoWords words;
    AnsiString message;
    if (!CheckProntoWords(text, words, message))
        return "fail: " + message;
    return BuildProntoCode(words, repeat);
}
} // namespace

TEST(ProntoText, ExactVectors) {
    struct Case {
        AnsiString text;
        int repeat;
        // The first byte counts the bytes after the first two: 16 bytes in all give 0E, 20 give
        // 12. The third byte is the repeat count, then FF, then the words with their low byte
        // first, so 0156 becomes 5601.
        const char* code;
    } cases[] = {
        {"0000 006D 0001 0000 0010 0020", 4, "0E0004FF00006D000100000010002000"},
        {"0000 006d 0001 0000 0010 0020", 4, "0E0004FF00006D000100000010002000"},
        {"0000 006D 0002 0000 0156 00AB 0015 0040", 1, "120001FF00006D00020000005601AB0015004000"},
        {"0000 0067 0000 0001 0010 0020", 15, "0E000FFF000067000000010010002000"},
        // The missing bursts repeat the last one.
        {"0000 006D 0002 0000 0010 0020", 4, "120004FF00006D00020000001000200020002000"},
        // Words after the 2n-th are ignored.
        {"0000 006D 0001 0000 0010 0020 0030 0040", 4, "0E0004FF00006D000100000010002000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code(c.text, c.repeat), c.code) << c.text.c_str();
}

TEST(ProntoText, NormalisingPadsAndSplitsGroups) {
    // Groups shorter than four digits are padded with zeros on the left and longer ones are cut
    // into fours from the left, so "12345" gives 1234 and 0005. Other characters separate groups.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"6d 22 2 2", "006D 0022 0002 0002"},
        {"0000006D00220002", "0000 006D 0022 0002"},
        {"12345", "1234 0005"},
        {"  a.b%c'\r\nD  ", "000A 000B 000C 000D"},
        {"xyz", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseProntoText(c.in), c.out) << c.in;
    // pos carries the reading place from one call to the next; after the two words the third call
    // returns false.
    int pos = 0;
    uint16_t w = 0;
    AnsiString t = NormaliseProntoText("6d 22");
    ASSERT_TRUE(ReadProntoWord(t, pos, w));
    EXPECT_EQ(w, 0x6D);
    ASSERT_TRUE(ReadProntoWord(t, pos, w));
    EXPECT_EQ(w, 0x22);
    EXPECT_FALSE(ReadProntoWord(t, pos, w));
}

TEST(ProntoText, ChecksInTheirOrderWithTheirMessages) {
    // Gives two words per pair, each with a leading space, so the result can be appended straight
    // to the four leading words.
    auto bursts = [](int pairs, const char* word) {
        AnsiString s;
        for (int i = 0; i < 2 * pairs; ++i)
            s += AnsiString(" ") + word;
        return s;
    };
    // The cases sit on both sides of each limit: 0031 is 49 and fails, 0032 is 50 and passes, 012C
    // is 300 and passes. The pair count is the sum of the third and fourth words, with 250 the
    // most allowed. The upper burst limit depends on the second word: 0568 gives 1384 x 300 x 241
    // = 100063200 and is refused, 0567 gives 99990900 and passes.
    struct Case {
        AnsiString text;
        const char* message; // "" passes
    } cases[] = {
        {"0000 006D 0001", "参数错误!"},
        {"0003 006D 0001 0000 0010 0010", "参数错误!"},
        {"0002 006D 0001 0000 0010 0010", ""},
        {"0000 0031 0001 0000 0010 0010", "第二字数值范围 50 - 300 !"},
        {"0000 0032 0001 0000 0010 0010", ""},
        {"0000 012C 0001 0000 0010 0010", ""},
        {"0000 012D 0001 0000 0010 0010", "第二字数值范围 50 - 300 !"},
        {"0000 006D 0000 0000 0010 0010", "红外码数据太少!"},
        {"0000 006D 00FA 0000" + bursts(250, "0010"), ""},
        {"0000 006D 00FA 0001" + bursts(251, "0010"), "红外码数据太多!"},
        {"0000 006D 0001 0000 0001 0010", "红外码数据太小!"},
        {"0000 006D 0001 0000", "红外码数据太小!"},
        {"0000 012C 0001 0000 0568 0010", "红外码数据太大!"},
        {"0000 012C 0001 0000 0567 0010", ""},
        // In 32 bits E80D x 012C x 241 wraps to a small number.
        {"0000 012C 0001 0000 E80D 0010", "红外码数据太大!"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left by the previous one cannot satisfy the
        // comparison.
        ProntoWords words;
        AnsiString message;
        bool ok = CheckProntoWords(c.text, words, message);
        EXPECT_EQ(ok, *c.message == 0) << c.text.c_str();
        EXPECT_EQ(message, c.message) << c.text.c_str();
    }
    // The message starts with text in it to show that the failing call itself overwrites it.
    ProntoWords words;
    AnsiString message = "x";
    EXPECT_FALSE(CheckProntoWords("", words, message));
    EXPECT_EQ(message, "");
}

TEST(ProntoText, KeyFilters) {
    // Besides hex digits and separators the filter lets through backspace, Enter and the control
    // characters of Ctrl+C and Ctrl+V, so copying and pasting by keyboard keep working.
    for (char c : std::string("0123456789abcdefABCDEF%'. \b\r\x03\x16"))
        EXPECT_TRUE(ProntoMemoKeyAllowed(c)) << int(c);
    for (char c : std::string("gGzZ-+,;\t\x01"))
        EXPECT_FALSE(ProntoMemoKeyAllowed(c)) << int(c);

    // The filter judges the text the key would produce, not the key alone. '5' after "1" gives 15
    // and passes, '9' gives 19 and fails, '1' before "6" gives 16 and fails. With "15" selected,
    // '7' replaces both digits and passes.
    struct Case {
        const char* text;
        int selStart, selLength;
        char key;
        bool allowed;
    } cases[] = {
        {"1", 1, 0, '5', true},  {"1", 1, 0, '9', false},  {"", 0, 0, '9', true},
        {"1", 1, 0, 'a', false}, {"15", 2, 0, '\b', true}, {"15", 0, 2, '7', true},
        {"6", 0, 0, '1', false}, {"", 0, 0, '0', true},    {"1", 0, 0, '\r', true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProntoRepeatKeyAllowed(c.text, c.selStart, c.selLength, c.key), c.allowed)
            << c.text << " " << c.key;
}

// The form is reached through a global pointer, so it is created before each test and deleted
// after it; no text or flag passes from one test to the next.
class ProntoForm : public ::testing::Test {
protected:
    void SetUp() override { Application->CreateForm(ProntoCCFForm); }
    void TearDown() override { delete ProntoCCFForm; }
    // Prepares a new code as the code-list grid does and shows the form.
    int Show(std::function<void(TProntoCCFForm*)> script) {
        ProntoCCFForm->Edit1->SetText("");
        ProntoCCFForm->Memo1->SetText("");
        ProntoCCFForm->UpDown1->SetPosition(4);
        ProntoCCFForm->Edit2->SetText("4");
        // ShowModal returns only once the dialog has closed, so the script must be queued before
        // it.
        dialogs.OnModal<TProntoCCFForm>(script);
        return ProntoCCFForm->ShowModal();
    }
    ScriptedDialogs dialogs;
};

TEST_F(ProntoForm, CreatedWithItsCaptions) {
    EXPECT_EQ(ProntoCCFForm->Caption(), "输入 OBRU 格式数据");
    EXPECT_EQ(ProntoCCFForm->Label1->Caption(), "输入 OBRU 格式数据");
    EXPECT_EQ(ProntoCCFForm->Label3->Caption(), "重复次数");
    EXPECT_EQ(ProntoCCFForm->BitBtn1->Caption(), "确认");
    EXPECT_EQ(ProntoCCFForm->BitBtn2->Caption(), "取消");
    EXPECT_EQ(ProntoCCFForm->Font()->Name(), "宋体");
    EXPECT_EQ(ProntoCCFForm->UpDown1->Min(), 1);
    EXPECT_EQ(ProntoCCFForm->UpDown1->Max(), 15);
}

TEST_F(ProntoForm, ConfirmBuildsTheCode) {
    int result = Show([](TProntoCCFForm* f) {
        f->Memo1->SetText("0000 006D 0001 0000 0010 0020");
        f->Edit1->SetText("Power");
        // One step up from the 4 set by Show; it appears as the 05 in the third byte of the code.
        f->UpDown1->ClickButton(btNext);
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ProntoCCFForm->ProntoCode, "0E0005FF00006D000100000010002000");
    EXPECT_EQ(ProntoCCFForm->Edit1->Text(), "Power");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ProntoForm, ConfirmWithoutChangeReturnsTwo) {
    // With nothing changed, the confirm button closes the dialog as a cancel, whose value is 2,
    // and does not complain about the missing data.
    EXPECT_EQ(Show([](TProntoCCFForm* f) { user::Click(f->BitBtn1); }), mrCancel);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ProntoForm, FailedCheckAndMissingNameKeepTheDialogOpen) {
    // Three confirms in one showing: the first fails on the second word, 49, the next on the
    // missing name, and the last closes the dialog. A result of mrNone is what keeps it open in
    // between.
    int result = Show([](TProntoCCFForm* f) {
        f->Memo1->SetText("0000 0031 0001 0000 0010 0020");
        f->Edit1->SetText("A");
        user::Click(f->BitBtn1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->Memo1->SetText("0000 006D 0001 0000 0010 0020");
        f->Edit1->SetText("");
        user::Click(f->BitBtn1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->Edit1->SetText("B");
        f->Edit2->SetText("");
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "第二字数值范围 50 - 300 !");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, "必须输入名称!");
    // An empty repeat count becomes 4.
    EXPECT_EQ(ProntoCCFForm->Edit2->Text(), "4");
    EXPECT_EQ(ProntoCCFForm->ProntoCode, "0E0004FF00006D000100000010002000");
}

TEST_F(ProntoForm, TypedZeroRepeatCountGivesOne) {
    int result = Show([](TProntoCCFForm* f) {
        f->Memo1->SetText("0000 006D 0001 0000 0010 0020");
        f->Edit1->SetText("Z");
        // The key filter lets a single 0 through, so it can reach the confirm step, where it is
        // raised to 1 and not replaced by the default of 4.
        f->Edit2->SetText("0");
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ProntoCCFForm->ProntoCode, "0E0001FF00006D000100000010002000");
}

TEST_F(ProntoForm, TypingIsFiltered) {
    Show([](TProntoCCFForm* f) {
        f->Edit2->SetText("1");
        // The caret goes behind the "1", so '9' would make 19 and is dropped, while '2' makes 12.
        f->Edit2->SetSelStart(1);
        user::Type(f->Edit2, "9a");
        EXPECT_EQ(f->Edit2->Text(), "1");
        user::Type(f->Edit2, "2");
        EXPECT_EQ(f->Edit2->Text(), "12");
        user::Type(f->Memo1, "6dxg 22");
        EXPECT_EQ(f->Memo1->Text(), "6d 22");
        // Without this, the cancel button would ask about the changes, and no answer is queued.
        f->Modified = false;
        user::Click(f->BitBtn2);
    });
}

TEST_F(ProntoForm, CancelWhileModifiedAsks) {
    // The answers are used in this order: No keeps the dialog open and still modified, Yes closes
    // it and clears the flag.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    int result = Show([](TProntoCCFForm* f) {
        f->Edit1->SetText("x");
        user::Click(f->BitBtn2);
        EXPECT_TRUE(f->Modified);
        user::Click(f->BitBtn2);
    });
    EXPECT_EQ(result, mrCancel);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "已经修改了设置！，放弃吗？");
    EXPECT_FALSE(ProntoCCFForm->Modified);
}
