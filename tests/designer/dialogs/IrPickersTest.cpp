// The IR commands of the code list: learning, IR code files, the IR library
// and typed OBRU codes open their pickers; an accepted answer becomes a row or
// replaces the edited one, anything else leaves the list as it was.
#include "DialogsFixture.h"
#include "GridRows.h"

#include "../codes2/IRFixtures.h"
#include "../codes2/TempFolder.h"
#include "../codes2/ZipFixtures.h"

#include "BatchCode.h"
#include "Buttonset.h"
#include "Ircodeslt.h"
#include "Irlearn.h"
#include "Irlibexploer.h"
#include "Prontoccf.h"
#include "ZRComm.h"

#include <functional>
#include <string>
#include <vector>

namespace {
// Runs the code list's add and edit commands against pickers that are shown modally. A command
// returns only when its picker has closed, so a script for the picker is queued first, then the
// command runs, then the grid, the row records behind it and the Modified flag are compared. The
// last test reaches the same pickers through the buttons of the touch button dialog. The fixture
// writes a small code file and a zipped library to temporary folders, which makes the expected
// codes known byte for byte. This pointer and the folder path below are set in SetUp, so that
// scripts without captures and free functions can reach the running fixture.
ScriptedDialogs* irDialogs_ = nullptr;
std::string folder_;

// The learned-code text of a reply whose code bytes count up from first.
// A learned code the image writer takes, told apart by its first timing pair: the
// marker word, one pair, the pairs' end, one symbol and the symbols' end.
void FillCode(uint8_t* code, int first) {
    // The filler goes in first, because the eight head bytes and the byte at 96 then overwrite
    // parts of it and the rest has to stay 0xFF.
    std::fill(code, code + LearnedCodeBytes, 0xFF);
    // With first = 0x10 the head is FF FE 00 10 00 11 00 26. Codes made from different values of
    // first therefore differ in bytes 3 and 5 only. Keep first below 255, since first + 1 is cut
    // to one byte.
    const uint8_t head[8] = {
        0xFF, 0xFE, 0, static_cast<uint8_t>(first), 0, static_cast<uint8_t>(first + 1), 0, 38};
    std::copy(std::begin(head), std::end(head), code);
    code[96] = 0x1F;
}

// Builds the expected text with FillLearnedCode and HexText instead of a literal, so it covers the
// whole record of LearnedCodeSize bytes. The count is the number the learning form shows in
// UpDown1: 4 for a new code, 3 for the row that is edited later.
std::string LearnedText(int count, int first) {
    uint8_t code[LearnedCodeBytes];
    FillCode(code, first);
    uint8_t record[LearnedCodeSize];
    FillLearnedCode(record, static_cast<uint8_t>(count), code);
    return HexText(record, LearnedCodeSize).str();
}

// What the poll does when the device hands over a code.
void LearnFromDevice(TIRLearnForm* f, int first) {
    // The code starts four bytes into the reply. It has to be in the buffer before
    // BuildLearnedCode is called, which takes no code as an argument.
    FillCode(MyComm.ReplyBuffer + 4, first);
    f->BuildLearnedCode();
}

// Opens the test folder's code file in the IR file picker and confirms a code.
void PickFromFile(TIRCodeSltForm* f, const char* code) {
    // The steps build on each other: the folder fills the file list, the double click on the
    // selected file fills the tree, and only then is there a code node to select.
    f->DirectoryListBox1->SetDirectory(folder_.c_str());
    for (int i = 0; i < f->FileListBox1->ItemCount(); ++i)
        if (f->FileListBox1->Item(i) == "codes.ir")
            f->FileListBox1->SetItemIndex(i);
    user::DoubleClick(f->FileListBox1);
    TTreeNodes* nodes = f->TreeView1->Items();
    // A node matches when its text begins with the code's name, whatever follows it. The loop does
    // not stop at a match, so the last matching node would win; the names in the test file, Good
    // and A[1], cannot be mistaken for each other.
    for (int i = 0; i < nodes->Count(); ++i)
        if (nodes->Item(i)->Text().str().rfind(code, 0) == 0)
            f->TreeView1->SetSelected(nodes->Item(i));
    user::Click(f->BitBtn1);
}

// Fixture for the code list of a touch button: it owns the four picker forms, the files they read
// and the row records that the helper edits through a raw pointer.
class IrPickersTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // Set before any script can run, as the scripts queue their nested answers through this
        // pointer.
        irDialogs_ = &dialogs;
        folder_ = folder.Path();
        Application->CreateForm(IRLearnForm);
        Application->CreateForm(IRCodeSltForm);
        Application->CreateForm(LibExploerForm);
        Application->CreateForm(ProntoCCFForm);
        // The leading 1 and 2 tie each name to its code. Good becomes kind 6 with the code
        // 040004FF0102, and A[1] becomes kind 7 with 050002FF0A0B0C; the 4 and the 2 come back as
        // the third byte of those codes.
        Bytes headed = HeadedFile({{1, "Good"}, {2, "A[1]"}},
                                  {{1, 6, 4, {0x01, 0x02}}, {2, 7, 2, {0x0A, 0x0B, 0x0C}}});
        // Sealing works on the finished bytes, so it has to follow the last change to them and
        // come before the write.
        SealHeaded(headed);
        WriteFile(folder / "codes.ir", headed.b);

        // The form must exist by now, and the path must be set before a test opens the library
        // picker.
        LibExploerForm->LibraryFolder = library.Path().c_str();
        // The last field, sony.ir, has to equal the name of the entry packed into the zip below,
        // as it is what links the description to its codes.
        Bytes ldt = LibDescribe({{"电视", "Sony", "KV-1", "sony.ir"}});
        SealLibDescribe(ldt);
        WriteFile(library / "MyIRLibDescribe.ldt", ldt.b);
        Bytes sony = TaggedStart();
        sony.append(Tagged(0xF3, "Sony")).append(Tagged(0x01, "Power")).raw({0x02, 0xFF});
        sony.raw({0x06, 0x01, 0xAA, 0xBB, 0xCC, 0x35, 0x00});
        // A failed assertion here ends SetUp and keeps the test body from running, so no test
        // meets a null grid or an empty rows vector.
        ASSERT_TRUE(MakeZip(library / "TessarigonIRLib.Zip",
                            {{"sony.ir", std::string(sony.b.begin(), sony.b.end())}}));

        button = objects[otKeystoke];
        button->HasKeyId = 0;
        // Sized once, before the first use of rows.data(). The helper gets that raw pointer with
        // each call, and the vector is not resized again during a test.
        rows.resize(CodeRowsAllocated);
        Begin(otKeystoke, true);
        grid = form->StringGrid;
        helper->LoadCodeList(grid, rows.data());
    }
    void TearDown() override {
        // Deletes the pickers in the reverse order of their creation, before the base fixture is
        // taken down, and clears the global pointers so that the next test does not find a deleted
        // form.
        for (TForm** f :
             {reinterpret_cast<TForm**>(&ProntoCCFForm), reinterpret_cast<TForm**>(&LibExploerForm),
              reinterpret_cast<TForm**>(&IRCodeSltForm), reinterpret_cast<TForm**>(&IRLearnForm)}) {
            delete *f;
            *f = nullptr;
        }
        // The scripted dialogs belong to this fixture object, which ends with the test, so the
        // pointer must not outlive it.
        irDialogs_ = nullptr;
        DialogsTest::TearDown();
    }
    using Command = std::function<void(TBaseSet*, TStringGrid*, EditCtlCode*)>;
    // An empty list still has two grid rows, the heading and a blank one. RowCount() - 1 alone
    // would answer 1 for it, which is why IsEmptyList is asked first.
    int DataRows() const { return TBaseSet::IsEmptyList(grid) ? 0 : grid->RowCount() - 1; }
    // Fills the list through the helper, so grid and records agree, then clears Modified so that a
    // later check sees only what the edit itself did.
    void Put(std::vector<EditCtlCode> list) {
        for (const EditCtlCode& row : list)
            helper->AddRow(grid, rows.data(), row);
        helper->Modified = 0;
    }

    // Members are built before SetUp and destroyed after TearDown, so both folders outlast the
    // forms that read from them.
    TempFolder folder, library;
    AllProjectObjectBaseClassV0100* button = nullptr;
    TStringGrid* grid = nullptr;
    // The record of grid row n is rows[n - 1], because grid row 0 is the heading.
    std::vector<EditCtlCode> rows;
};

// ---------------------------------------------------------------------------
// Adding rows

TEST_F(IrPickersTest, EachIRAddCommandOpensItsPickerAndMakesItsRow) {
    // One add command with the script that answers its picker and the row it should leave. In the
    // expected codes the first byte is the number of data bytes plus two: the two bytes 01 02 give
    // 04, and the twelve bytes of the OBRU code give 0E.
    struct Case {
        const char* what;
        Command command;
        std::function<void()> script;
        uint8_t kind;
        std::string name, code;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"learned IR", &TBaseSet::AddLearnedIRRow,
         [] {
             // Leaves values of an earlier use in the form. The checks inside the script then
             // prove that the add command clears them, not merely that a new form starts empty.
             IRLearnForm->IRPrompt->SetText("旧提示");
             IRLearnForm->IRNameInput->SetText("旧");
             IRLearnForm->EditMode = 1;
             irDialogs_->OnModal<TIRLearnForm>([](TIRLearnForm* f) {
                 EXPECT_EQ(f->UpDown1->Position(), 4);
                 EXPECT_EQ(f->Edit2->Text(), AnsiString("4"));
                 EXPECT_TRUE(f->IRPrompt->Text().IsEmpty());
                 EXPECT_TRUE(f->IRNameInput->Text().IsEmpty());
                 EXPECT_EQ(f->EditMode, 0);
                 EXPECT_EQ(f->CodeValid, 0);
                 // The first value 0x10 and the position 4 checked above together make the
                 // expected LearnedText(4, 0x10).
                 LearnFromDevice(f, 0x10);
                 f->IRNameInput->SetText("电视开");
                 user::Click(f->BitBtn4);
             });
         },
         bcLearnedIR, AnsiString("电视开").str(), LearnedText(4, 0x10),
         Cells("红外码", "电视开", "红外码有效")},
        {"IR file code", &TBaseSet::AddIRFileRow,
         [] {
             irDialogs_->OnModal<TIRCodeSltForm>(
                 [](TIRCodeSltForm* f) { PickFromFile(f, "Good"); });
         },
         6, "Good", "040004FF0102", Cells("红外码", "Good", "红外码有效")},
        {"IR file OBRU code", &TBaseSet::AddIRFileRow,
         [] {
             irDialogs_->OnModal<TIRCodeSltForm>(
                 [](TIRCodeSltForm* f) { PickFromFile(f, "A[1]"); });
         },
         7, "A[1]", "050002FF0A0B0C", Cells("OBRU 控制码", "A[1]", "OBRU 码有效")},
        {"IR library code", &TBaseSet::AddIRLibraryRow,
         [] {
             irDialogs_->OnModal<TLibExploerForm>([](TLibExploerForm* f) {
                 // Index 1 is the second node of the tree; the expected row shows that it is the
                 // code Power, not the heading above it.
                 f->TreeView1->SetSelected(f->TreeView1->Items()->Item(1));
                 user::Click(f->BitBtn1);
             });
         },
         8, "Power", "060003FFAABBCC35", Cells("红外码", "Power", "红外码有效")},
        {"OBRU", &TBaseSet::AddOBRURow,
         [] {
             // Stale input again, with position 9, so that the empty fields and the 4 seen by the
             // script must come from the command.
             ProntoCCFForm->Edit1->SetText("旧");
             ProntoCCFForm->Memo1->SetText("0000");
             ProntoCCFForm->UpDown1->SetPosition(9);
             irDialogs_->OnModal<TProntoCCFForm>([](TProntoCCFForm* f) {
                 EXPECT_TRUE(f->Edit1->Text().IsEmpty());
                 EXPECT_TRUE(f->Memo1->Text().IsEmpty());
                 EXPECT_EQ(f->UpDown1->Position(), 4);
                 EXPECT_EQ(f->Edit2->Text(), AnsiString("4"));
                 // Each word is stored low byte first: 006D becomes 6D00 and 0010 becomes 1000.
                 // The six words give twelve bytes, which follow 0E0004FF, where 04 is the
                 // position of UpDown1.
                 f->Memo1->SetText("0000 006D 0001 0000 0010 0020");
                 f->Edit1->SetText("投影");
                 user::Click(f->BitBtn1);
             });
         },
         bcPronto, AnsiString("投影").str(), "0E0004FF00006D000100000010002000",
         Cells("OBRU 控制码", "投影", "OBRU 码有效")},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record of shown forms grows through the whole test, so a case compares with the
        // count taken just before it.
        const size_t shown = dialogs.ModalForms().size();
        helper->Modified = 0;
        c.script();
        c.command(helper, grid, rows.data());
        // Stops the test if no picker opened, since the script would stay queued and could answer
        // a later case.
        ASSERT_EQ(dialogs.ModalForms().size(), shown + 1);
        ++added;
        // The rows pile up from case to case, each new one going below the others and taking the
        // grid's cursor.
        ASSERT_EQ(DataRows(), added);
        EXPECT_EQ(grid->Row(), added);
        const EditCtlCode& row = rows[static_cast<size_t>(added - 1)];
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.name.str(), c.name);
        EXPECT_EQ(row.code.str(), c.code);
        EXPECT_EQ(Row(grid, added), c.cells);
        EXPECT_EQ(helper->Modified, 1);
    }
    // Checked once for the whole table: none of the five accepted answers may raise a message box.
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// Covers closing a picker by its cancel button and also confirming without usable input. In both
// cases the list must stay empty and Modified must stay 0.
TEST_F(IrPickersTest, CancelledIRPickersAddNothing) {
    struct Case {
        const char* what;
        Command command;
        std::function<void()> script;
    };
    const std::vector<Case> cases = {
        {"learning cancelled", &TBaseSet::AddLearnedIRRow,
         [] {
             irDialogs_->OnModal<TIRLearnForm>([](TIRLearnForm* f) {
                 LearnFromDevice(f, 1);
                 f->IRNameInput->SetText("x");
                 // The answer is queued before the click, because the question is asked while the
                 // click is still being handled.
                 irDialogs_->AnswerMessageBox(IDYES); // give up the changes
                 user::Click(f->BitBtn5);
             });
         }},
        {"learning without a code", &TBaseSet::AddLearnedIRRow,
         [] {
             irDialogs_->OnModal<TIRLearnForm>([](TIRLearnForm* f) {
                 f->IRNameInput->SetText("x");
                 // Calls the handler directly. A name without a code must leave ModalResult at
                 // mrNone, so the form is still open and the script has to close it by cancelling.
                 f->BitBtn4Click(f->BitBtn4); // refused: stays open
                 EXPECT_EQ(f->ModalResult(), mrNone);
                 irDialogs_->AnswerMessageBox(IDYES);
                 user::Click(f->BitBtn5);
             });
         }},
        {"IR file cancelled", &TBaseSet::AddIRFileRow,
         [] {
             irDialogs_->OnModal<TIRCodeSltForm>(
                 [](TIRCodeSltForm* f) { user::Click(f->BitBtn2); });
         }},
        {"IR library cancelled", &TBaseSet::AddIRLibraryRow,
         [] {
             irDialogs_->OnModal<TLibExploerForm>([](TLibExploerForm* f) {
                 f->TreeView1->SetSelected(f->TreeView1->Items()->Item(1));
                 user::Click(f->BitBtn2);
             });
         }},
        {"OBRU unchanged", &TBaseSet::AddOBRURow,
         [] {
             // Confirms a form in which nothing was typed; this counts as no answer, so no row is
             // made.
             irDialogs_->OnModal<TProntoCCFForm>(
                 [](TProntoCCFForm* f) { user::Click(f->BitBtn1); });
         }},
        {"OBRU cancelled", &TBaseSet::AddOBRURow,
         [] {
             irDialogs_->OnModal<TProntoCCFForm>([](TProntoCCFForm* f) {
                 f->Memo1->SetText("0000 006D 0001 0000 0010 0020");
                 f->Edit1->SetText("x");
                 irDialogs_->AnswerMessageBox(IDYES);
                 user::Click(f->BitBtn2);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t shown = dialogs.ModalForms().size();
        helper->Modified = 0;
        c.script();
        c.command(helper, grid, rows.data());
        EXPECT_EQ(dialogs.ModalForms().size(), shown + 1);
        EXPECT_TRUE(TBaseSet::IsEmptyList(grid));
        // Two rows are the heading and the blank row of an empty list, so this also catches a row
        // that was added without content.
        EXPECT_EQ(grid->RowCount(), 2);
        EXPECT_EQ(helper->Modified, 0);
    }
}

// ---------------------------------------------------------------------------
// Editing rows

TEST_F(IrPickersTest, EditingIRRowsPresetsThePickersAndWritesBack) {
    // The count 3 differs from the 4 that a new code starts with, so finding 3 in the picker
    // proves that it was read from the row.
    const std::string learned = LearnedText(3, 0x40);
    // The order matters: the row numbers in the cases below are positions in this list, counted
    // from 1.
    Put({TBaseSet::MakeRow(bcLearnedIR, "电视", learned.c_str()),
         TBaseSet::MakeRow(6, "Good", "040004FF0102"),
         TBaseSet::MakeRow(7, "A[1]", "050002FF0A0B0C"),
         TBaseSet::MakeRow(bcPronto, "投影", "0E0004FF00006D000100000010002000"),
         TBaseSet::MakeRow(8, "Power", "060003FFAABBCC35")});
    struct Case {
        const char* what;
        int row;
        std::function<void()> script;
        uint8_t kind;
        std::string name, code;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"learned IR renamed", 1,
         [learned] {
             // The text is captured by value, so the stored script keeps its own copy and does not
             // depend on the local variable.
             irDialogs_->OnModal<TIRLearnForm>([learned](TIRLearnForm* f) {
                 EXPECT_EQ(f->UpDown1->Position(), 3);
                 EXPECT_EQ(f->Edit2->Text(), AnsiString("3"));
                 EXPECT_EQ(f->IRPrompt->Text().Trim(), AnsiString("已定义红外码!"));
                 EXPECT_EQ(f->IRNameInput->Text(), AnsiString("电视"));
                 EXPECT_EQ(f->CodeText.str(), learned);
                 EXPECT_EQ(f->EditMode, 1);
                 EXPECT_TRUE(f->BitBtn4->Enabled());
                 f->IRNameInput->SetText("电视关");
                 user::Click(f->BitBtn4);
             });
         },
         bcLearnedIR, AnsiString("电视关").str(), learned, Cells("红外码", "电视关", "红外码有效")},
        {"IR file row takes an OBRU code", 2,
         [] {
             // Editing may change the kind of a row: this one goes from 6 to 7 and the next one
             // from 7 to 6, so name, code and cells must be replaced together.
             irDialogs_->OnModal<TIRCodeSltForm>(
                 [](TIRCodeSltForm* f) { PickFromFile(f, "A[1]"); });
         },
         7, "A[1]", "050002FF0A0B0C", Cells("OBRU 控制码", "A[1]", "OBRU 码有效")},
        {"OBRU file row takes an IR code", 3,
         [] {
             irDialogs_->OnModal<TIRCodeSltForm>(
                 [](TIRCodeSltForm* f) { PickFromFile(f, "Good"); });
         },
         6, "Good", "040004FF0102", Cells("红外码", "Good", "红外码有效")},
        {"typed OBRU", 4,
         [] {
             irDialogs_->OnModal<TProntoCCFForm>([](TProntoCCFForm* f) {
                 EXPECT_EQ(f->Edit1->Text(), AnsiString("投影"));
                 // The picker turns the stored bytes back into words: the leading 0E0004FF is left
                 // out and 6D00 reads 006D again.
                 EXPECT_EQ(f->Memo1->Text().Trim(), AnsiString("0000 006D 0001 0000 0010 0020"));
                 EXPECT_EQ(f->UpDown1->Position(), 4);
                 EXPECT_EQ(f->Edit2->Text(), AnsiString("4"));
                 // Only the last two words change, to 0011 and 0022. The length and the position
                 // stay the same, so the new code keeps its start 0E0004FF and ends in 11002200.
                 f->Memo1->SetText("0000 006D 0001 0000 0011 0022");
                 user::Click(f->BitBtn1);
             });
         },
         bcPronto, AnsiString("投影").str(), "0E0004FF00006D000100000011002200",
         Cells("OBRU 控制码", "投影", "OBRU 码有效")},
        {"library IR row opens the file picker", 5,
         [] {
             // A library row of kind 8 is edited with the file picker, not the library picker, and
             // becomes a file row of kind 6.
             irDialogs_->OnModal<TIRCodeSltForm>(
                 [](TIRCodeSltForm* f) { PickFromFile(f, "Good"); });
         },
         6, "Good", "040004FF0102", Cells("红外码", "Good", "红外码有效")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EditCodeRow gets no row number; it works on the row that the grid's cursor is on.
        grid->SetRow(c.row);
        helper->Modified = 0;
        const size_t shown = dialogs.ModalForms().size();
        c.script();
        helper->EditCodeRow(grid, rows.data());
        EXPECT_EQ(dialogs.ModalForms().size(), shown + 1);
        const EditCtlCode& row = rows[static_cast<size_t>(c.row - 1)];
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.name.str(), c.name);
        EXPECT_EQ(row.code.str(), c.code);
        EXPECT_EQ(Row(grid, c.row), c.cells);
        EXPECT_EQ(helper->Modified, 1);
    }
    // Five rows before and after: edits replace a row in place and never append one.
    EXPECT_EQ(DataRows(), 5);
}

TEST_F(IrPickersTest, CancelledOrUnchangedIREditsLeaveTheRow) {
    const std::string learned = LearnedText(3, 0x40);
    Put({TBaseSet::MakeRow(bcLearnedIR, "电视", learned.c_str()),
         TBaseSet::MakeRow(6, "Good", "040004FF0102"),
         TBaseSet::MakeRow(bcPronto, "投影", "0E0004FF00006D000100000010002000"),
         TBaseSet::MakeRow(7, "A[1]", "050002FF0A0B0C")});
    // Takes copies of the cells and codes before any picker opens, so each row is compared with
    // its own earlier state.
    std::vector<std::vector<std::string>> before;
    std::vector<std::string> codes;
    for (int r = 1; r <= 4; ++r) {
        before.push_back(Row(grid, r));
        codes.push_back(rows[static_cast<size_t>(r - 1)].code.str());
    }
    const std::vector<std::function<void()>> scripts = {
        // Accepting an unchanged learned code answers 2.
        [] { irDialogs_->OnModal<TIRLearnForm>([](TIRLearnForm* f) { user::Click(f->BitBtn4); }); },
        [] {
            irDialogs_->OnModal<TIRCodeSltForm>([](TIRCodeSltForm* f) { user::Click(f->BitBtn2); });
        },
        [] {
            irDialogs_->OnModal<TProntoCCFForm>([](TProntoCCFForm* f) { user::Click(f->BitBtn1); });
        },
        [] {
            irDialogs_->OnModal<TIRCodeSltForm>([](TIRCodeSltForm* f) { user::Click(f->BitBtn2); });
        },
    };
    // Script r - 1 belongs to row r, so the scripts must stay in the order of the rows given to
    // Put.
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        grid->SetRow(r);
        const size_t shown = dialogs.ModalForms().size();
        scripts[static_cast<size_t>(r - 1)]();
        helper->EditCodeRow(grid, rows.data());
        EXPECT_EQ(dialogs.ModalForms().size(), shown + 1);
        EXPECT_EQ(Row(grid, r), before[static_cast<size_t>(r - 1)]);
        EXPECT_EQ(rows[static_cast<size_t>(r - 1)].code.str(), codes[static_cast<size_t>(r - 1)]);
        // Modified is not reset inside this loop; Put cleared it once, so a change made by any
        // earlier row would also show here.
        EXPECT_EQ(helper->Modified, 0);
    }
}

// ---------------------------------------------------------------------------
// The touch button dialog's buttons

TEST_F(IrPickersTest, TheButtonDialogsIRButtonsOpenTheirPickers) {
    Application->CreateForm(ButtonForm);
    // Chosen before the dialog is shown, since ShowModal takes no object.
    MainForm->CurrentObject = button;
    // The script runs inside the button dialog's own modal loop, and each picker opens as a second
    // modal form on top of it.
    dialogs.OnModal<TButtonForm>([this](TButtonForm* f) {
        struct Case {
            TControl* button;
            const char* picker;
            std::function<void()> cancel;
        };
        const std::vector<Case> cases = {
            {f->BitBtn6, "TIRLearnForm",
             [] {
                 irDialogs_->OnModal<TIRLearnForm>(
                     [](TIRLearnForm* p) { user::Click(p->BitBtn5); });
             }},
            {f->BitBtn7, "TIRCodeSltForm",
             [] {
                 irDialogs_->OnModal<TIRCodeSltForm>(
                     [](TIRCodeSltForm* p) { user::Click(p->BitBtn2); });
             }},
            {f->BitBtn12, "TLibExploerForm",
             [] {
                 irDialogs_->OnModal<TLibExploerForm>(
                     [](TLibExploerForm* p) { user::Click(p->BitBtn2); });
             }},
            {f->BitBtn10, "TProntoCCFForm",
             [] {
                 irDialogs_->OnModal<TProntoCCFForm>(
                     [](TProntoCCFForm* p) { user::Click(p->BitBtn2); });
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.picker);
            // Queues the cancel first, because the click on the next line does not return until
            // the picker is closed.
            c.cancel();
            user::Click(c.button);
            // The newest record is the picker just opened; the button dialog itself was recorded
            // before it.
            EXPECT_EQ(dialogs.ModalForms().back().ClassName, AnsiString(c.picker));
            EXPECT_TRUE(TBaseSet::IsEmptyList(f->StringGrid));
        }
        // An answer becomes a row of the dialog's grid.
        irDialogs_->OnModal<TIRCodeSltForm>([](TIRCodeSltForm* p) { PickFromFile(p, "Good"); });
        user::Click(f->BitBtn7);
        EXPECT_EQ(Row(f->StringGrid, 1), Cells("红外码", "Good", "红外码有效"));
        // The added row is a change to give up, so the answer is ready before the dialog is
        // cancelled.
        dialogs.AnswerMessageBox(IDYES);
        user::Click(f->BitBtn2);
    });
    ButtonForm->ShowModal();
    // Six forms: the button dialog, four cancelled pickers and the file picker that was accepted.
    EXPECT_EQ(dialogs.ModalForms().size(), 6u);
    delete ButtonForm;
    ButtonForm = nullptr;
}
} // namespace
