/*
 * Drives the code library dialog through its buttons as a user would and checks the tree, the
 * enabled buttons, the messages and the bytes on disk. The fixture writes a small library and
 * hands its path to the shared CodeSltForm, which loads it when shown. Each test passes a script
 * to Show, which runs it while the form is modal. Answers for message boxes, file dialogs and
 * input forms have to be queued before the click that raises them. Results are read from the form
 * after it has closed.
 */
#include "CodesFixture.h"

#include "ControlCodeLibrary.h"

namespace {
// Gives each test a fresh library file of two categories and three codes, together with a copy of
// its bytes for telling whether the dialog wrote to it.
class CodeLibraryDialogTest : public CodesFixture {
protected:
    void SetUp() override {
        CodesFixture::SetUp();
        ControlCodeLibrary library;
        // The names differ across categories and codes alike, since the dialog refuses clashes
        // between the two kinds and Node finds a node by its text alone.
        library.Categories.push_back(
            CodeLibType{"灯光", {CodeLib{"开灯", "\"ON\"0D 0A"}, CodeLib{"关灯", "\"OFF\""}}});
        library.Categories.push_back(CodeLibType{"窗帘", {CodeLib{"拉开", "01 02"}}});
        file = PathOf("lib.clb");
        ASSERT_TRUE(library.Write(file));
        // Read back from disk and not built by hand, so later comparisons hold whatever form Write
        // gives the file.
        original = ReadBytes(file);
        CodeSltForm->LibraryFileName = file;
    }

    // Searches the whole tree in order and returns the first node with this text. A miss is
    // recorded as a failure and gives nullptr, and the test goes on.
    static TTreeNode* Node(const char* text) {
        TTreeNodes* nodes = CodeSltForm->TreeView->Items();
        for (int i = 0; i < nodes->Count(); ++i)
            if (nodes->Item(i)->Text() == AnsiString(text))
                return nodes->Item(i);
        ADD_FAILURE() << "no node " << text;
        return nullptr;
    }
    static void Select(const char* text) { CodeSltForm->TreeView->SetSelected(Node(text)); }
    // The tree as lines of level and text.
    static std::vector<std::string> Tree() {
        // Items are taken in tree order, a parent before its children, so the level in front of
        // each text is enough to pin down the structure.
        std::vector<std::string> lines;
        TTreeNodes* nodes = CodeSltForm->TreeView->Items();
        for (int i = 0; i < nodes->Count(); ++i)
            lines.push_back(std::to_string(nodes->Item(i)->Level()) + " " +
                            nodes->Item(i)->Text().str());
        return lines;
    }
    // Runs a script while the library dialog is shown; answers its result.
    int Show(std::function<void(TCodeSltForm*)> script) {
        // The script has to be registered first, because ShowModal does not return until the form
        // closes. For that reason the scripts here end with a click that closes it.
        dialogs.OnModal<TCodeSltForm>(std::move(script));
        return CodeSltForm->ShowModal();
    }
    // The next definition dialog is filled in and confirmed (or cancelled).
    void NextCode(const char* name, const char* code, bool confirm = true) {
        // Captured by value because the lambda runs only when a later click opens the form, after
        // NextCode has returned. The texts are held as pointers, so they must live until then;
        // literals do.
        dialogs.OnModal<TDefMacro>([=](TDefMacro* f) {
            f->MacroName->SetText(name);
            f->MacroCode->SetText(code);
            user::Click(confirm ? f->BitBtn1 : f->BitBtn2);
        });
    }
    // Queues the answer for the next name input, used for adding as well as renaming a category.
    // The click that opens the input comes after this call.
    void NextName(const char* name) {
        dialogs.OnModal<TEditInputForm>([=](TEditInputForm* f) {
            f->Edit1->SetText(name);
            user::Click(f->BitBtn1);
        });
    }

    AnsiString file;
    std::vector<uint8_t> original;
};

// The enabled state of the seven buttons that depend on the selected node, kept together so that
// one comparison covers a whole row of the table.
struct Enabled {
    bool deleteCategory, renameCategory, addCategory, addCode, deleteCode, editCode, confirm;
};

Enabled ButtonsOf(TCodeSltForm* f) {
    // The values are matched to the members by position, so the button order here has to follow
    // the order of declaration in Enabled.
    return {f->Button6->Enabled(), f->Button7->Enabled(), f->Button3->Enabled(),
            f->Button4->Enabled(), f->Button5->Enabled(), f->Button8->Enabled(),
            f->Button1->Enabled()};
}

// Compares member by member; a member added to Enabled must be added here too, or differences in
// it pass unnoticed.
bool operator==(const Enabled& a, const Enabled& b) {
    return a.deleteCategory == b.deleteCategory && a.renameCategory == b.renameCategory &&
           a.addCategory == b.addCategory && a.addCode == b.addCode &&
           a.deleteCode == b.deleteCode && a.editCode == b.editCode && a.confirm == b.confirm;
}
} // namespace

TEST_F(CodeLibraryDialogTest, CaptionsTreeAndTheButtonTableByLevel) {
    EXPECT_EQ(CodeSltForm->Caption(), AnsiString("控制代码选择"));
    EXPECT_EQ(CodeSltForm->Button1->Caption(), AnsiString("确 认"));
    // The button carries no result of its own, so the mrOk seen after the click comes from the
    // form's code and not from the button.
    EXPECT_EQ(CodeSltForm->Button1->ModalResult(), mrNone);
    EXPECT_EQ(CodeSltForm->Button13->Caption(), AnsiString("新建库"));
    Show([this](TCodeSltForm* f) {
        EXPECT_EQ(Tree(), (std::vector<std::string>{"0 " + file.str(), "1 灯光", "2 开灯", "2 关灯",
                                                    "1 窗帘", "2 拉开"}));
        // The root is selected as soon as the form is shown, which is why the first check of the
        // buttons uses the root's row of the table.
        EXPECT_EQ(f->TreeView->Selected(), f->TreeView->Items()->GetFirstNode());
        EXPECT_TRUE(f->Button11->Enabled());
        EXPECT_TRUE(f->Button12->Enabled());
        // One row for each level: a category can be deleted, renamed and given codes; a code can
        // be deleted, edited and confirmed, and a code may also be added next to it; the root only
        // takes new categories.
        struct Case {
            const char* node;
            Enabled expected;
        } cases[] = {
            {"窗帘", {true, true, true, true, false, false, false}},
            {"关灯", {false, false, true, true, true, true, true}},
            {file.c_str(), {false, false, true, false, false, false, false}},
        };
        // Index 2 is the row of the root, so this check breaks if the rows are reordered. It comes
        // before any Select to cover the state on opening.
        EXPECT_TRUE(ButtonsOf(f) == cases[2].expected);
        for (const Case& c : cases) {
            Select(c.node);
            EXPECT_TRUE(ButtonsOf(f) == c.expected) << c.node;
        }
        // 确 认 hands back the selected code.
        Select("开灯");
        user::Click(f->Button1);
    });
    EXPECT_EQ(CodeSltForm->ModalResult(), mrOk);
    EXPECT_EQ(CodeSltForm->ResultName, AnsiString("开灯"));
    EXPECT_EQ(CodeSltForm->ResultCode, AnsiString("\"ON\"0D 0A"));
    EXPECT_TRUE(CodeSltForm->Library.Categories.empty()); // dropped after the close
    EXPECT_EQ(CodeSltForm->LibraryFileName, file);        // kept for the next showing
}

TEST_F(CodeLibraryDialogTest, AShowWithoutALibraryLeavesOnlyNewOpenNewCodeAndCancel) {
    // An empty file name makes the form open without a library, so the tree stays empty.
    CodeSltForm->LibraryFileName = "";
    Show([](TCodeSltForm* f) {
        EXPECT_EQ(f->TreeView->Items()->Count(), 0);
        for (TButton* b : {f->Button11, f->Button12, f->Button3, f->Button4, f->Button5, f->Button6,
                           f->Button7, f->Button8, f->Button1})
            EXPECT_FALSE(b->Enabled()) << b->Name().str();
        for (TButton* b : {f->Button13, f->Button10, f->Button9, f->Button2})
            EXPECT_TRUE(b->Enabled()) << b->Name().str();
        // 新建库: the root of a new library; 保存 and 另存 keep their state.
        user::Click(f->Button13);
        // The new library has only a root with a fixed text, as it has no file yet whose path
        // could stand there.
        EXPECT_EQ(Tree(), (std::vector<std::string>{"0 新建代码库"}));
        EXPECT_TRUE(f->Button3->Enabled());
        // Button11 was disabled on opening and stays so, although adding a category is now
        // allowed.
        EXPECT_FALSE(f->Button11->Enabled());
        user::Click(f->Button2);
    });
    EXPECT_EQ(CodeSltForm->ModalResult(), mrCancel);
}

TEST_F(CodeLibraryDialogTest, CategoriesAreAddedRenamedAndDeleted) {
    Show([this](TCodeSltForm* f) {
        NextName("空调");
        user::Click(f->Button3);
        EXPECT_EQ(f->TreeView->Selected()->Text(), AnsiString("空调"));
        // Set by the accepted name, so the mark is already there when the refused names below are
        // tried.
        EXPECT_TRUE(f->LibraryModified);
        // An empty name, a clash with a code and with a category are dropped.
        NextName("");
        user::Click(f->Button3);
        NextName("拉开");
        user::Click(f->Button3);
        NextName("灯光");
        user::Click(f->Button3);
        // Three names were refused but only two messages came: the empty one is dropped silently,
        // while a clash is reported.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"存在相同的名称", "存在相同的名称"}));
        // A cancelled input changes nothing.
        dialogs.OnModal<TEditInputForm>([](TEditInputForm* e) {
            EXPECT_EQ(e->Caption(), AnsiString("添加代码库分类"));
            // A name that would be accepted is typed first, so that only the cancel can be the
            // reason for nothing being added.
            e->Edit1->SetText("x");
            user::Click(e->BitBtn2);
        });
        user::Click(f->Button3);
        // Renaming may keep the name; another category's name is refused.
        Select("窗帘");
        dialogs.OnModal<TEditInputForm>([](TEditInputForm* e) {
            EXPECT_EQ(e->Caption(), AnsiString("修改代码库分类名称"));
            EXPECT_EQ(e->Edit1->Text(), AnsiString("窗帘"));
            // Confirmed with the text unchanged: the category's own name must not count as a clash
            // with itself.
            user::Click(e->BitBtn1);
        });
        user::Click(f->Button7);
        NextName("灯光");
        user::Click(f->Button7);
        NextName("幕布");
        user::Click(f->Button7);
        // The renamed category keeps its place and its code, and the one added earlier stands at
        // the end.
        EXPECT_EQ(Tree(), (std::vector<std::string>{"0 " + file.str(), "1 灯光", "2 开灯", "2 关灯",
                                                    "1 幕布", "2 拉开", "1 空调"}));
        // Deleting: No keeps it; Yes removes it and selects the node now at its place.
        dialogs.Clear();
        // The messages were cleared just before, so the list checked below holds the questions
        // about deleting only.
        dialogs.AnswerMessageBox(IDNO);
        user::Click(f->Button6);
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->Button6);
        // The same question comes twice because the first answer was No and left the category in
        // place and selected.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"确认删除代码分类：幕布吗?",
                                                        "确认删除代码分类：幕布吗?"}));
        // The deleted category took its code along, so the next category moves up into its place
        // and becomes selected.
        EXPECT_EQ(f->TreeView->Selected()->Text(), AnsiString("空调"));
        // The last node: the selection goes to the new last node.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->Button6);
        // Nothing follows the deleted node this time. The last node left is a code, so the
        // selection moves down a level, from a category to a code.
        EXPECT_EQ(f->TreeView->Selected()->Text(), AnsiString("关灯"));
        ASSERT_EQ(f->Library.Categories.size(), 1u);
        dialogs.AnswerMessageBox(IDNO); // do not save on closing
        user::Click(f->Button2);
    });
    // Five accepted changes were made in the form, but the file is untouched because closing was
    // answered with No.
    EXPECT_EQ(ReadBytes(file), original);
}

TEST_F(CodeLibraryDialogTest, CodesAreAddedEditedAndDeleted) {
    Show([this](TCodeSltForm* f) {
        // Added with the category node selected: the new code's node is selected.
        Select("窗帘");
        NextCode("合上", "03");
        user::Click(f->Button4);
        EXPECT_EQ(f->TreeView->Selected()->Text(), AnsiString("合上"));
        // The parent is checked as well, since the text alone would not show which category
        // received the code.
        EXPECT_EQ(f->TreeView->Selected()->Parent()->Text(), AnsiString("窗帘"));
        // A cancelled definition, an empty name or code, and clashes are dropped.
        NextCode("x", "01", false);
        user::Click(f->Button4);
        NextCode("", "01");
        user::Click(f->Button4);
        NextCode("y", "");
        user::Click(f->Button4);
        NextCode("开灯", "01");
        user::Click(f->Button4);
        // Only the first of the five attempts counted: the category had one code and now has two.
        EXPECT_EQ(f->Library.Categories[1].Codes.size(), 2u);
        // An edited code may keep its name; another code's or a category's is refused.
        Select("开灯");
        dialogs.OnModal<TDefMacro>([](TDefMacro* d) {
            // The form opens filled with the stored name and code, so the script can change the
            // code alone and leave the name standing.
            EXPECT_EQ(d->MacroName->Text(), AnsiString("开灯"));
            EXPECT_EQ(d->MacroCode->Text(), AnsiString("\"ON\"0D 0A"));
            d->MacroCode->SetText("\"ON\"");
            user::Click(d->BitBtn1);
        });
        user::Click(f->Button8);
        // Confirming with the name unchanged is not treated as a clash with itself, and the new
        // code text is stored.
        EXPECT_EQ(f->Library.Categories[0].Codes[0].Code, AnsiString("\"ON\""));
        NextCode("关灯", "01");
        user::Click(f->Button8);
        NextCode("窗帘", "01");
        user::Click(f->Button8);
        NextCode("亮", "02");
        user::Click(f->Button8);
        // The cancelled definition asked before it dropped its texts.
        EXPECT_EQ(Messages(),
                  (std::vector<std::string>{"已经修改了设置！，放弃吗？", "存在相同的名称",
                                            "存在相同的名称", "存在相同的名称"}));
        // The rename reaches both the tree node and the entry in the library; the two refused
        // names before it left no trace in either.
        EXPECT_EQ(f->TreeView->Selected()->Text(), AnsiString("亮"));
        EXPECT_EQ(f->Library.Categories[0].Codes[0].Name, AnsiString("亮"));
        EXPECT_EQ(f->Library.Categories[0].Codes[0].Code, AnsiString("02"));
        // Deleting a code.
        Select("关灯");
        dialogs.Clear();
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->Button5);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"确认删除代码：关灯吗?"}));
        // The node that moves into the deleted code's place is the next category, so the selection
        // can change its level here too.
        EXPECT_EQ(f->TreeView->Selected()->Text(), AnsiString("窗帘"));
        EXPECT_EQ(Tree(), (std::vector<std::string>{"0 " + file.str(), "1 灯光", "2 亮", "1 窗帘",
                                                    "2 拉开", "2 合上"}));
        // Closing asks; Yes writes the file.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->Button2);
    });
    // Answering Yes saves the library but still counts as cancelling the dialog, because no code
    // was handed back.
    EXPECT_EQ(CodeSltForm->ModalResult(), mrCancel);
    // A separate library object reads the file, so the check rests on what was written and not on
    // what the form still holds in memory.
    ControlCodeLibrary read;
    ASSERT_EQ(read.Load(file), ControlCodeLibrary::LoadResult::Loaded);
    ASSERT_EQ(read.Categories.size(), 2u);
    EXPECT_EQ(read.Categories[0].Codes.size(), 1u);
    EXPECT_EQ(read.Categories[1].Codes[1].Name, AnsiString("合上"));
}

TEST_F(CodeLibraryDialogTest, NewCodeIsHandedBackWithoutStoringIt) {
    Show([this](TCodeSltForm* f) {
        NextCode("", "");
        user::Click(f->Button9);
        // Without a code text there is nothing to hand back, so the dialog stays open and the next
        // click can try again.
        EXPECT_EQ(f->ModalResult(), mrNone);
        // A code without a name is accepted here, unlike with Button4, because it is returned to
        // the caller and not stored under a name.
        NextCode("", "\"X\"");
        user::Click(f->Button9);
    });
    EXPECT_EQ(CodeSltForm->ModalResult(), mrOk);
    EXPECT_EQ(CodeSltForm->ResultName, AnsiString(""));
    EXPECT_EQ(CodeSltForm->ResultCode, AnsiString("\"X\""));
    EXPECT_EQ(ReadBytes(file), original);
    // Nothing was added to the library, so closing does not ask about saving.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodeLibraryDialogTest, AnUnchangedSaveWritesNothing) {
    // A headerless body on disk: any write would add the header.
    const std::vector<uint8_t> body = {0x01, 0x00, 0x01, 0x00, 'a', 0x00, 0x00};
    // Replaces the file the fixture wrote; the form reads it only when it is shown.
    WriteBytes(file, body);
    Show([](TCodeSltForm* f) {
        user::Click(f->Button11);
        user::Click(f->Button2);
    });
    EXPECT_EQ(ReadBytes(file), body);
    // For an unchanged library Button11 does not even ask, whereas Button12 in the next test does.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodeLibraryDialogTest, SaveAsWritesTheNewFileAndSaveThenTheOldOne) {
    AnsiString other = PathOf("other");
    // The name is given without an extension, and the file is expected under the name with .clb
    // added.
    AnsiString written = PathOf("other.clb");
    Show([&](TCodeSltForm* f) {
        // Unchanged: 另存 still asks, and Yes leads to the save dialog.
        dialogs.AnswerMessageBox(IDYES);
        dialogs.AnswerFileDialog(other);
        user::Click(f->Button12);
        EXPECT_EQ(ReadBytes(written), original);
        // Saving under another name does not move the form to that file, so the save further down
        // still goes to the old one.
        EXPECT_EQ(f->LibraryFileName, file);
        EXPECT_FALSE(f->LibraryModified);
        EXPECT_EQ(f->TreeView->Items()->GetFirstNode()->Text(), file);
        // A change, then 保存: the old file gets it.
        NextName("新类");
        user::Click(f->Button3);
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->Button11);
        // A save does not clear the mark: closing asks again; No closes.
        dialogs.AnswerMessageBox(IDNO);
        user::Click(f->Button2);
    });
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, AnsiString("代码库文件 (*.clb)|*.clb"));
    // The same question comes from three places: saving under another name, saving, and closing.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"已经修改了代码库，要保存吗？",
                                                    "已经修改了代码库，要保存吗？",
                                                    "已经修改了代码库，要保存吗？"}));
    // The low four bits of the flags hold the set of buttons; the icon and the default button lie
    // above them and are left out.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags & 0xF, MB_YESNOCANCEL);
    ControlCodeLibrary read;
    ASSERT_EQ(read.Load(file), ControlCodeLibrary::LoadResult::Loaded);
    EXPECT_EQ(read.Categories.size(), 3u);
    // The copy was written before the category was added, so it must still equal the original
    // bytes.
    EXPECT_EQ(ReadBytes(written), original);
}

TEST_F(CodeLibraryDialogTest, SaveAsOverAnExistingFileAsksUntilANameIsSettled) {
    AnsiString taken = PathOf("taken.clb");
    WriteBytes(taken, {'x'});
    AnsiString fresh = PathOf("fresh.CLB.bak");
    Show([&](TCodeSltForm* f) {
        dialogs.AnswerMessageBox(IDYES); // save?
        // The chosen name does not exist, but with the extension changed it becomes taken.clb,
        // which does, so the question about overwriting comes up.
        dialogs.AnswerFileDialog(PathOf("taken.txt"));
        dialogs.AnswerMessageBox(IDNO); // overwrite? no: ask for another name
        dialogs.AnswerFileDialog(taken);
        // Cancel ends the whole operation, whereas No above led back to the file dialog.
        dialogs.AnswerMessageBox(IDCANCEL); // overwrite? cancel: nothing written
        user::Click(f->Button12);
        EXPECT_EQ(ReadBytes(taken), (std::vector<uint8_t>{'x'}));
        dialogs.AnswerMessageBox(IDYES);
        dialogs.AnswerFileDialog(taken);
        dialogs.AnswerMessageBox(IDYES); // overwrite
        user::Click(f->Button12);
        // With Yes the old content is replaced completely; the single byte 'x' is gone.
        EXPECT_EQ(ReadBytes(taken), original);
        // The extension is forced on the file name only.
        dialogs.AnswerMessageBox(IDYES);
        dialogs.AnswerFileDialog(fresh);
        user::Click(f->Button12);
        user::Click(f->Button2);
    });
    // Only the part after the last dot is replaced, so .bak turns into .clb and the .CLB in the
    // middle stays.
    EXPECT_EQ(ReadBytes(PathOf("fresh.CLB.clb")), original);
    // Three boxes for the first click (save, overwrite, overwrite), two for the second and one for
    // the third. After a No only the file dialog returns, not the question about saving.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 6u);
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, AnsiString("文件已存在，覆盖这个文件吗 ?"));
}

TEST_F(CodeLibraryDialogTest, ClosingAModifiedLibraryWithYesNoAndCancel) {
    // The answer given on closing, whether the form then closes and whether the file changes. Only
    // Yes writes.
    struct Case {
        int answer;
        bool closes;
        bool written;
    } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
    for (const Case& c : cases) {
        // Restored on each round, so that a file written in one case cannot make the next one look
        // changed, whatever the order of the rows.
        WriteBytes(file, original);
        dialogs.Clear();
        Show([&](TCodeSltForm* f) {
            NextName("加");
            user::Click(f->Button3);
            dialogs.AnswerMessageBox(c.answer);
            user::Click(f->Button2);
            EXPECT_EQ(f->Visible(), !c.closes) << c.answer;
            // After Cancel the form is still open and the change still pending, so a second close
            // answered with No is needed for ShowModal to return.
            if (!c.closes) {
                dialogs.AnswerMessageBox(IDNO);
                user::Click(f->Button2);
            }
        });
        EXPECT_EQ(CodeSltForm->ModalResult(), mrCancel);
        // Compares changed or unchanged with the expectation, so an unwanted write fails as surely
        // as a missing one.
        EXPECT_EQ(ReadBytes(file) != original, c.written) << c.answer;
    }
}

TEST_F(CodeLibraryDialogTest, OpeningFilesFromTheDialog) {
    AnsiString bad = PathOf("bad.clb");
    std::vector<uint8_t> damaged = original;
    // Flips a single bit in a copy of a good file, which is enough to have it refused. The index
    // requires the file to be at least 41 bytes long.
    damaged[40] ^= 1;
    WriteBytes(bad, damaged);
    AnsiString cut = PathOf("cut.clb");
    WriteBytes(cut, {0x01, 0x00, 0x09, 0x00, 'a'});
    AnsiString second = PathOf("second.clb");
    ControlCodeLibrary one;
    // A category without codes is valid and has to survive being written and opened.
    one.Categories.push_back(CodeLibType{"仅", {}});
    ASSERT_TRUE(one.Write(second));
    Show([&](TCodeSltForm* f) {
        // A refused header changes nothing.
        dialogs.AnswerFileDialog(bad);
        user::Click(f->Button10);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"非法的代码码库文件"}));
        // The fixture's library is still shown: the root, two categories and three codes.
        EXPECT_EQ(f->TreeView->Items()->Count(), 6);
        EXPECT_EQ(f->LibraryFileName, file);
        // Another library.
        dialogs.AnswerFileDialog(second);
        user::Click(f->Button10);
        EXPECT_EQ(Tree(), (std::vector<std::string>{"0 " + second.str(), "1 仅"}));
        EXPECT_EQ(f->LibraryFileName, second);
        // A body that fails: no library any more.
        dialogs.AnswerFileDialog(cut);
        user::Click(f->Button10);
        // A file refused at its header left the old library in place, but here the old one is
        // already gone when reading fails, so the tree is empty.
        EXPECT_EQ(f->TreeView->Items()->Count(), 0);
        EXPECT_FALSE(f->LibraryPresent);
        EXPECT_FALSE(f->Button3->Enabled());
        EXPECT_FALSE(f->Button11->Enabled());
        // The name is still that of the last library that opened, not of the file that failed.
        EXPECT_EQ(f->LibraryFileName, second);
        user::Click(f->Button2);
    });
    ASSERT_EQ(dialogs.FileDialogs().size(), 3u);
    EXPECT_FALSE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, AnsiString("代码库文件 (*.clb)|*.clb"));
}

TEST_F(CodeLibraryDialogTest, NamesOverTheFileLimitAreDropped) {
    // 65536 characters, one more than a 16-bit length can express.
    const std::string tooLong(65536, 'a');
    Show([&](TCodeSltForm* f) {
        Select("灯光");
        dialogs.OnModal<TDefMacro>([&](TDefMacro* d) {
            // The name is short and valid, so the length of the code text is the only reason left
            // for dropping the entry.
            d->MacroName->SetText("long");
            d->MacroCode->SetText(AnsiString(tooLong));
            user::Click(d->BitBtn1);
        });
        user::Click(f->Button4);
        EXPECT_EQ(f->Library.Categories[0].Codes.size(), 2u);
        // A dropped entry does not mark the library as changed, so the close below needs no answer
        // about saving.
        EXPECT_FALSE(f->LibraryModified);
        user::Click(f->Button2);
    });
}
