/*
 * Drives the macro key dialogs through their handlers and buttons: the control code memo, the icon
 * loader, the IR code slots, the IR setting and the learning form. Modal dialogs and file dialogs
 * are answered by handlers and paths that must be queued before the click that opens them. IR
 * codes travel as slot text of three characters a byte, 1842 for each code, with code A in the
 * first half and code B in the second. Tests that share the global dialogs set SlotText or the
 * memo themselves instead of relying on an earlier test.
 */
#include "CodeText.h"
#include "IrHexText.h"
#include "IrLibraryFile.h"
#include "MacroFixture.h"
#include "PrjFile.h"

namespace macro_dialogs_test {
using namespace macrotest;

namespace {
// One code of n bytes as slot text: E0 first, then the given bytes at 18-19
// and 30-31, the rest 0x11, filled with "FF " up to 614 groups.
AnsiString CodeText(int n, uint16_t field18, uint16_t setting, uint8_t type = 0xE0) {
    uint8_t code[614];
    std::memset(code, 0x11, sizeof code);
    code[0] = type;
    code[18] = field18 >> 8;
    code[19] = field18 & 0xFF;
    code[30] = setting >> 8;
    code[31] = setting & 0xFF;
    AnsiString text = BytesToHexText(code, n);
    for (int i = n; i < 614; ++i)
        text += "FF ";
    return text;
}

// 1842 characters of "FF " groups, which hold code A's place when only code B is present.
const AnsiString Empty = EmptyIrSlot();
} // namespace

using MacroDialogsTest = MacroFixture;

TEST_F(MacroDialogsTest, TheCodeMemoFiltersKeys) {
    const struct {
        const char* before;
        char key;
        bool passes;
    } cases[] = {
        // A comma separates bytes, as the memo's hint says; a semicolon does not.
        {"", '0', true},     {"", 'a', true},         {"", 'F', true},    {"", ' ', true},
        {"", '"', true},     {"01", ',', true},       {"", ';', false},   {"", 'g', false},
        {"", 'Z', false},    {"", '\b', true},        {"", '.', true},    {"\"ab", ',', true},
        {"\"ab", 'Z', true}, {"\"ab\" ", 'Z', false}, {"01", '\r', true},
    };
    for (const auto& c : cases) {
        DefMacro->MacroCode->SetText(c.before);
        // The verdict depends on the text before the caret, so the caret is put at the end. An
        // open quote lets 'Z' through; once the quote is closed it is refused.
        DefMacro->MacroCode->SetSelStart(AnsiString(c.before).Length());
        char key = c.key;
        DefMacro->MacroCodeKeyPress(nullptr, key);
        // The handler takes the key by reference and sets it to 0 to swallow it.
        EXPECT_EQ(key != 0, c.passes) << c.before << " + " << int(c.key);
    }
}

TEST_F(MacroDialogsTest, OkChecksTheCodeWithoutItsLineBreaks) {
    // Joined across the break, "01 0" and "2" read as 01 02, and a text of breaks alone counts as
    // empty, which is valid.
    const struct {
        const char* code;
        bool valid;
    } cases[] = {{"01 0\r\n2", true},
                 {"\r\n\r\n", true},
                 {"\"AT\"\r\n0D", true},
                 {"GG", false},
                 {"01 0\r\n2G", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A valid code closes the dialog.
        DefMacro->Show();
        dialogs.Clear();
        // Marker values show whether the handler wrote the exchange fields: a refused code must
        // leave them alone.
        M().ExchangeName = "before";
        M().ExchangeCode = "before";
        DefMacro->MacroName->SetText("名");
        DefMacro->MacroCode->SetText(c.code);
        DefMacro->MacroOkClick(nullptr);
        if (c.valid) {
            EXPECT_EQ(Boxes(), 0);
            EXPECT_FALSE(DefMacro->Visible());
            EXPECT_EQ(M().ExchangeName, "名");
            // The breaks are ignored only for the check; the code is handed back with them.
            EXPECT_EQ(M().ExchangeCode, c.code);
        } else {
            EXPECT_EQ(LastBox(), "输入的控制码错误，请按输入规则输入控制码");
            EXPECT_EQ(M().ExchangeCode, "before");
            EXPECT_TRUE(DefMacro->Visible());
        }
    }
    // The last case is refused and leaves the dialog open, so it is closed here for the tests that
    // follow.
    DefMacro->Hide();
}

TEST_F(MacroDialogsTest, EditingANewKeyAsksItsKind) {
    F()->NewMacroPrjClick(nullptr);
    F()->AddMacroClick(nullptr);
    // Control code, accepted.
    dialogs.OnModal<TChoiceIRCtrl>([](TChoiceIRCtrl* d) { user::Click(d->Button1); });
    dialogs.OnModal<TDefMacro>([](TDefMacro* d) {
        EXPECT_EQ(d->MacroName->Text(), "宏按键001");
        d->MacroName->SetText("开\r\n关");
        d->MacroCode->SetText("AA 55");
        user::Click(d->MacroOk);
    });
    // One click opens two dialogs in turn, first the choice of kind and then the editor for that
    // kind, so both handlers are queued beforehand.
    F()->RenMacroClick(nullptr);
    MacroDef& key = M().Keys[0];
    EXPECT_EQ(key.Type, MacroControlCode);
    EXPECT_EQ(key.Name, "开\r\n关");
    EXPECT_EQ(key.Code, "AA 55");
    EXPECT_EQ(MyPrjData.EditText, "AA 55");
    // The edit leaves this flag set, and the next press clears it without pressing the key.
    EXPECT_EQ(M().IgnoreNextPress, 1);
    // The next press is ignored once.
    M().MacroMouseDown(key.Left + 5, key.Top + 5, mbLeft);
    EXPECT_EQ(M().KeyPressed, 0);
    EXPECT_EQ(M().IgnoreNextPress, 0);

    // A second key: IR chosen, dialog cancelled: the type is taken all the same.
    F()->AddMacroClick(nullptr);
    dialogs.OnModal<TChoiceIRCtrl>([](TChoiceIRCtrl* d) { user::Click(d->Button2); });
    dialogs.OnModal<TIRMacroDef>([](TIRMacroDef* d) {
        EXPECT_EQ(d->IRName->Text(), "宏按键002");
        EXPECT_EQ(d->IRFileName->Text(), "无有效红外码");
        d->IRName->SetText("changed");
        user::Click(d->IRCancel);
    });
    F()->RenMacroClick(nullptr);
    // The kind is stored as soon as it is chosen, while the cancelled editor's name "changed" is
    // dropped.
    EXPECT_EQ(M().Keys[1].Type, MacroIrCode);
    EXPECT_EQ(M().Keys[1].Name, "宏按键002");
    // Two edits with two dialogs each.
    EXPECT_EQ(dialogs.ModalForms().size(), 4u);
}

TEST_F(MacroDialogsTest, AnIconFilesFirstImageIsLoaded) {
    NewProjectWithKeys({{"A", "01"}, {"B", "02"}});
    WriteAll(dir / "good.ico", IconFile(IconImage()));
    WriteAll(dir / "outside.ico", IconFile(IconImage(), 4096));
    // The garbage has the length of a real image, so the file's directory still fits and only the
    // decoding can fail.
    Bytes garbage(IconImage().size(), 0x5A);
    WriteAll(dir / "garbage.ico", IconFile(garbage));
    for (int key : {0, 1}) {
        // The icon goes to the current key. The loop ends on key 1, which is why the failing files
        // below are checked against that key.
        M().CurrentKey = static_cast<uint16_t>(key);
        dialogs.AnswerFileDialog(Path("good.ico"));
        DefMacro->AddIconClick(nullptr);
        EXPECT_EQ(M().Keys[key].IconData, IconImage());
        ASSERT_TRUE(M().Keys[key].Icon);
    }
    EXPECT_EQ(dialogs.FileDialogs().back().Filter, "图标文件 (*.ico)|*.ico");
    EXPECT_EQ(Boxes(), 0);
    // Drawn centred in the dialog's box: red left half, green right half.
    TPaintBox* box = DefMacro->IconPaint;
    // The 32-pixel icon is centred, so offset 4 falls in its left half and offset 28 in its right
    // half.
    const int left = (box->Width() - 32) / 2, top = (box->Height() - 32) / 2;
    EXPECT_EQ(box->Canvas()->Pixels[left + 4][top + 16], RGB(255, 0, 0));
    EXPECT_EQ(box->Canvas()->Pixels[left + 28][top + 16], RGB(0, 255, 0));
    // An entry outside the file: the read box, the icon kept.
    dialogs.AnswerFileDialog(Path("outside.ico"));
    DefMacro->AddIconClick(nullptr);
    EXPECT_EQ(LastBox(), "文件读操作错误，请检查文件的正确性");
    EXPECT_EQ(M().Keys[1].IconData, IconImage());
    EXPECT_TRUE(M().Keys[1].Icon);
    // An image that does not decode: no icon.
    dialogs.AnswerFileDialog(Path("garbage.ico"));
    DefMacro->AddIconClick(nullptr);
    // Unlike the read error above, which keeps the old icon, a failed decoding clears both the
    // icon and its bytes.
    EXPECT_FALSE(M().Keys[1].Icon);
    EXPECT_TRUE(M().Keys[1].IconData.empty());
    // Deleting clears the box.
    M().CurrentKey = 0;
    DefMacro->DelIconClick(nullptr);
    EXPECT_FALSE(M().Keys[0].Icon);
    EXPECT_EQ(box->Canvas()->Pixels[left + 4][top + 16], ColorToRGB(box->Color()));
}

TEST_F(MacroDialogsTest, PuttingAndDeletingCodes) {
    const AnsiString a = CodeText(230, 0, 1), b = CodeText(614, 0, 2, 0xE3);
    TIRMacroDef* d = IRMacroDef;
    // Code B on an empty slot: code A becomes "FF " groups.
    d->SlotText = "";
    EXPECT_TRUE(d->PutIrCode(1, b));
    EXPECT_EQ(d->SlotText, Empty + b);
    // Flag 2 stands for code B alone; both codes together give 3.
    EXPECT_EQ(IrCodeFlags(d->SlotText), 2);
    // Code A into it keeps B.
    EXPECT_TRUE(d->PutIrCode(0, a));
    EXPECT_EQ(d->SlotText, a + b);
    // The padding of code A is not counted: the slot text has 1228 groups, but the codes hold 844
    // bytes.
    EXPECT_EQ(IrCodeByteCount(d->SlotText), 230 + 614);
    // A text that is not one code changes nothing.
    EXPECT_FALSE(d->PutIrCode(0, a.SubString(1, 1841)));
    EXPECT_EQ(LastBox(), "无有效红外码");
    EXPECT_EQ(d->SlotText, a + b);
    // Deleting A keeps the length; deleting B cuts to A.
    d->DeleteIrCode(0);
    // Code B is found by its position, so deleting A has to leave a filler of the same length in
    // front of it.
    EXPECT_EQ(d->SlotText, Empty + b);
    EXPECT_EQ(d->IRFileName->Text(), "B_Code 红外码有效");
    d->SlotText = a + b;
    d->DeleteIrCode(1);
    EXPECT_EQ(d->SlotText, a);
    EXPECT_EQ(d->IRFileName->Text(), "A_Code 红外码有效");
    d->DeleteIrCode(0);
    // With no code left the text becomes empty instead of a run of fillers.
    EXPECT_EQ(d->SlotText, "");
    EXPECT_EQ(d->IRFileName->Text(), "无有效红外码");
    // Code A on a one-code slot replaces it.
    d->SlotText = b;
    EXPECT_TRUE(d->PutIrCode(0, a));
    EXPECT_EQ(d->SlotText, a);
}

TEST_F(MacroDialogsTest, ACodeFromAnIrFile) {
    uint8_t code[230];
    // Differing byte values make a shifted or cut copy show up in the comparison.
    for (int i = 0; i < 230; ++i)
        code[i] = static_cast<uint8_t>(i == 0 ? 0xE0 : i);
    WriteAll(dir / "tv.IR", MakeIrLibraryFile("电视", 230, code));
    TIRMacroDef* d = IRMacroDef;
    d->SlotText = "";
    dialogs.AnswerFileDialog(Path("tv.IR"));
    user::Click(d->IRFile);
    EXPECT_EQ(dialogs.FileDialogs().back().Filter, "红外码库文件 (*.IR)|*.IR");
    EXPECT_EQ(d->IRName->Text(), "电视");
    EXPECT_EQ(d->FileCodeLength, 230u);
    // The file's 230 bytes are filled up with 384 groups to the full 614.
    EXPECT_EQ(d->SlotText, BytesToHexText(code, 230) + Empty.SubString(1, 384 * 3));
    EXPECT_EQ(d->IRFileName->Text(), "A_Code 红外码有效");
    // The same file as code B.
    dialogs.AnswerFileDialog(Path("tv.IR"));
    user::Click(d->BIRFile);
    // Two codes of 1842 characters each.
    EXPECT_EQ(d->SlotText.Length(), 3684);
    EXPECT_EQ(IrCodeFlags(d->SlotText), 3);
    // A file that is refused leaves the codes as they are.
    WriteAll(dir / "bad.IR", Bytes(300, 0));
    const AnsiString before = d->SlotText;
    dialogs.Clear();
    dialogs.AnswerFileDialog(Path("bad.IR"));
    user::Click(d->IRFile);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(d->SlotText, before);
    EXPECT_EQ(d->IRName->Text(), "电视");
    // A length the file does not hold is refused before the code is read.
    uint8_t full[614];
    std::memset(full, 0x33, sizeof full);
    full[0] = 0xE3;
    Bytes cut = MakeIrLibraryFile("长", 614, full);
    // The file now has 486 bytes in all, fewer than the 614 its code is said to have.
    cut.resize(256 + 230);
    WriteAll(dir / "cut.IR", cut);
    dialogs.Clear();
    dialogs.AnswerFileDialog(Path("cut.IR"));
    user::Click(d->BIRFile);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(d->SlotText, before);
}

TEST_F(MacroDialogsTest, TheSettingOfACode) {
    TIRMacroDef* d = IRMacroDef;
    const struct {
        // Stored values outside 1 to 4 are shown as the nearest one allowed: 9 as 4 and 0 as 1.
        uint16_t stored;
        const char* shown;
    } cases[] = {{9, "4"}, {0, "1"}, {3, "3"}};
    for (const auto& c : cases) {
        d->SlotText = CodeText(230, 0, c.stored);
        // The text was set directly, so the status is refreshed by hand before the setting is
        // edited.
        ShowIrCodeStatus(d->SlotText);
        AnsiString shown;
        dialogs.OnModal<TIRCodeEdit>([&](TIRCodeEdit* e) {
            shown = e->ComboBox1->Text();
            user::Click(e->IRCancel);
        });
        d->EditIrCodeSetting(0);
        EXPECT_EQ(shown, c.shown) << c.stored;
        // Cancelling keeps the stored value, even the 9 that was shown as 4.
        EXPECT_EQ(d->SlotText, CodeText(230, 0, c.stored));
    }
    // The buttons follow the setting field of each code.
    d->SlotText = CodeText(230, 0, 9) + CodeText(230, 0xFFFF, 9);
    ShowIrCodeStatus(d->SlotText);
    EXPECT_TRUE(d->IREdit->Enabled());
    EXPECT_FALSE(d->BIREdit->Enabled());
    // Accepting the shown 4 writes 4; choosing 2 changes only bytes 30-31.
    dialogs.OnModal<TIRCodeEdit>([](TIRCodeEdit* e) { user::Click(e->IROK); });
    d->EditIrCodeSetting(0);
    EXPECT_EQ(d->SlotText.SubString(1, 1842), CodeText(230, 0, 4));
    dialogs.OnModal<TIRCodeEdit>([](TIRCodeEdit* e) {
        // Item indexes start at 0, so index 1 is the entry "2".
        e->ComboBox1->SetItemIndex(1);
        user::Click(e->IROK);
    });
    d->EditIrCodeSetting(0);
    const AnsiString changed = d->SlotText.SubString(1, 1842);
    // Byte 30 starts at character 30 x 3 + 1 = 91, and two bytes take six characters.
    EXPECT_EQ(changed.SubString(91, 6), "00 02 ");
    EXPECT_EQ(changed, CodeText(230, 0, 2));
    // Code B starts at character 1843 and must not change when code A's setting does.
    EXPECT_EQ(d->SlotText.SubString(1843, 1842), CodeText(230, 0xFFFF, 9));
}

TEST_F(MacroDialogsTest, TheSettingDialogTakesOneToFour) {
    TIRCodeEdit* e = IRCodeEdit;
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"1", true}, {"4", true}, {"5", false}, {"0", false}};
    for (const auto& c : cases) {
        // The filler 0x11 shows whether a refused value still wrote to the code.
        std::memset(e->SettingCode, 0x11, sizeof e->SettingCode);
        e->ComboBox1->SetText(c.text);
        e->IROKClick(nullptr);
        EXPECT_EQ(e->SettingAccepted, c.accepted) << c.text;
        if (c.accepted) {
            // The setting is stored high byte first, and for 1 to 4 the high byte is 0.
            EXPECT_EQ(e->SettingCode[30], 0);
            EXPECT_EQ(e->SettingCode[31], StrToInt(c.text));
        } else {
            EXPECT_EQ(e->SettingCode[31], 0x11);
        }
    }
    // A text that is no number fails the conversion.
    e->ComboBox1->SetText("x");
    EXPECT_THROW(e->IROKClick(nullptr), EConvertError);
}

TEST_F(MacroDialogsTest, LearningReplacesTheName) {
    TIRMacroDef* d = IRMacroDef;
    d->SlotText = "";
    d->IRName->SetText("旧名");
    // The handler plays the device's part by filling in the form's result fields: 230 code bytes,
    // 0xFF after them, and the valid flag.
    dialogs.OnModal<TIRLearnForm>([](TIRLearnForm* l) {
        EXPECT_EQ(l->IRNameInput->Text(), "旧名");
        EXPECT_EQ(l->CodeName, "旧名");
        std::memset(l->CodeBuffer, 0xFF, sizeof l->CodeBuffer);
        std::memset(l->CodeBuffer, 0x22, 230);
        l->CodeBuffer[0] = 0xE0;
        l->CodeValid = 1;
        l->CodeName = "新名";
    });
    user::Click(d->BIRLearn);
    EXPECT_EQ(d->IRName->Text(), "新名");
    EXPECT_EQ(d->FileCodeName, "新名");
    // Learning code B into an empty slot puts a filler in code A's place, so the text has the
    // length of two codes but only flag 2.
    EXPECT_EQ(d->SlotText.Length(), 3684);
    EXPECT_EQ(IrCodeFlags(d->SlotText), 2);
    // A run without a valid code leaves the codes.
    const AnsiString before = d->SlotText;
    dialogs.OnModal<TIRLearnForm>([](TIRLearnForm* l) {
        l->CodeValid = 0;
        l->CodeName = "新名";
    });
    user::Click(d->IRLearn);
    // The code buffer counts only with the valid flag set, so neither code changes here.
    EXPECT_EQ(d->SlotText, before);
}

TEST_F(MacroDialogsTest, AcceptingTheIrDialogHandsBackNameAndCodes) {
    NewProjectWithKeys({{"k", ""}});
    // With the type already set, the edit goes straight to the IR dialog; no answer for the choice
    // of kind is queued.
    M().Keys[0].Type = MacroIrCode;
    const AnsiString code = CodeText(614, 0, 1);
    dialogs.OnModal<TIRMacroDef>([&](TIRMacroDef* d) {
        EXPECT_EQ(d->IRFileName->Text(), "无有效红外码");
        // Fills code A without a file or a learning run; OK then copies the slot text and the name
        // into the key.
        d->PutIrCode(0, code);
        d->IRName->SetText("ir key");
        user::Click(d->IROK);
    });
    F()->RenMacroClick(nullptr);
    EXPECT_EQ(M().Keys[0].Code, code);
    EXPECT_EQ(M().Keys[0].Name, "ir key");
    EXPECT_EQ(M().Keys[0].Type, MacroIrCode);
}

} // namespace macro_dialogs_test
