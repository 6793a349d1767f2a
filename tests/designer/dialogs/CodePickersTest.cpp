// The code-list commands open their pickers; an accepted answer becomes a row,
// anything else leaves the list as it was.
#include "DialogsFixture.h"
#include "GridRows.h"

#include "BatchCode.h"
#include "ControlCodeLibrary.h"
#include "Controlcodeslt.h"
#include "Delayinput.h"
#include "Macrodefine.h"
#include "Selectkeylink.h"
#include "X10codeslt.h"

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace {
// The test's scripted dialogs, for the picker scripts of the case tables.
ScriptedDialogs* codeDialogs_ = nullptr;

// The grid is loaded from a button without codes, so each test starts with the blank row. A script
// for the picker has to be registered before the command that opens it.
class CodePickersTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // The scripts in the case tables reach the dialogs through this pointer and so need not
        // capture the fixture.
        codeDialogs_ = &dialogs;
        // As at start-up, so that each form's creation handler runs.
        Application->CreateForm(DefMacro);
        Application->CreateForm(CodeSltForm);
        Application->CreateForm(X10CodeSltForm);
        Application->CreateForm(DelayForm);
        Application->CreateForm(SelectKeyLinkForm);
        // The button and the rows are made ready before Begin and LoadCodeList, which work on
        // both.
        button = objects[otKeystoke];
        button->HasKeyId = 0;
        rows.resize(CodeRowsAllocated);
        Begin(otKeystoke, true);
        grid = form->StringGrid;
        helper->LoadCodeList(grid, rows.data());
    }
    void TearDown() override {
        // Deletes the pickers in the reverse order of their creation and nulls each global. The
        // base fixture goes last.
        for (TForm** f :
             {reinterpret_cast<TForm**>(&SelectKeyLinkForm), reinterpret_cast<TForm**>(&DelayForm),
              reinterpret_cast<TForm**>(&X10CodeSltForm), reinterpret_cast<TForm**>(&CodeSltForm),
              reinterpret_cast<TForm**>(&DefMacro)}) {
            delete *f;
            *f = nullptr;
        }
        codeDialogs_ = nullptr;
        DialogsTest::TearDown();
    }
    // Adds a row through a command while the picker runs a script.
    using Command = std::function<void(TBaseSet*, TStringGrid*, EditCtlCode*)>;
    // A Command wraps a pointer to a TBaseSet method, so its first argument is the object to call
    // it on, here helper.
    void AddThrough(const Command& command) { command(helper, grid, rows.data()); }
    // An empty list also has two grid rows, so the blank row has to be ruled out before the
    // headings are subtracted.
    int DataRows() const { return TBaseSet::IsEmptyList(grid) ? 0 : grid->RowCount() - 1; }
    // Puts rows into the grid as the add commands do.
    void Put(std::vector<EditCtlCode> list) {
        // AddRow inserts after the current row and then selects the new one, so the rows end up in
        // the order of the list.
        for (const EditCtlCode& row : list)
            helper->AddRow(grid, rows.data(), row);
        // Adding sets the flag. Clearing it lets a test see whether its own command changed
        // anything.
        helper->Modified = 0;
    }

    AllProjectObjectBaseClassV0100* button = nullptr;
    TStringGrid* grid = nullptr;
    std::vector<EditCtlCode> rows;
};

// ---------------------------------------------------------------------------
// Adding rows

TEST_F(CodePickersTest, EachAddCommandOpensItsPickerAndMakesItsRow) {
    // The library is written to a temporary directory that goes away with the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ControlCodeLibrary library;
    library.Categories.push_back(CodeLibType{"灯光", {CodeLib{"开灯", "\"ON\"0D 0A"}}});
    const AnsiString file = vcl::FromNativePath(dir.filePath("lib.clb").toStdString());
    ASSERT_TRUE(library.Write(file));
    // Set before the picker is shown, so that its tree is built from the one-code library written
    // above.
    CodeSltForm->LibraryFileName = file;

    const uint32_t pageHandle = page->Handle;
    AllProjectObjectBaseClassV0100* target = objects[otTiming];
    // Names the edited button as the owner of new links and asks the link picker to rebuild its
    // lists.
    TBaseSet::SetLinkOwner(1, button->Handle);

    // Each case pairs a command with the script for its picker. The remaining fields are the row
    // that must come out, both as stored and as shown.
    struct Case {
        const char* what;
        Command command;
        std::function<void()> script;
        uint8_t kind;
        std::string name, code;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"control code", &TBaseSet::AddCodeRow,
         [] {
             // For a new code both fields have to be empty. The code text is stored as typed,
             // quoted part and spaces included.
             codeDialogs_->OnModal<TDefMacro>([](TDefMacro* f) {
                 EXPECT_TRUE(f->MacroName->Text().IsEmpty());
                 EXPECT_TRUE(f->MacroCode->Text().IsEmpty());
                 f->MacroName->SetText("电源");
                 f->MacroCode->SetText("\"PW\" 0D");
                 user::Click(f->BitBtn1);
             });
         },
         bcControlCode, AnsiString("电源").str(), "\"PW\" 0D", Cells("代码", "电源", "\"PW\" 0D")},
        {"library code", &TBaseSet::AddLibraryCodeRow,
         [] {
             codeDialogs_->OnModal<TCodeSltForm>([](TCodeSltForm* f) {
                 TTreeNodes* nodes = f->TreeView->Items();
                 // The code's node is found by its text, so the test does not depend on its
                 // position in the tree.
                 for (int i = 0; i < nodes->Count(); ++i)
                     if (nodes->Item(i)->Text() == AnsiString("开灯"))
                         f->TreeView->SetSelected(nodes->Item(i));
                 user::Click(f->Button1);
             });
         },
         bcControlCode, AnsiString("开灯").str(), "\"ON\"0D 0A",
         Cells("代码", "开灯", "\"ON\"0D 0A")},
        {"X10", &TBaseSet::AddX10Row,
         [] {
             // A new code starts at the first entry of each list. The choices 2, 4 and 5 are
             // stored as 00, function 05, unit 04, house 02, while the cell shows unit 5 because
             // it counts from one.
             codeDialogs_->OnModal<TX10CodeSltForm>([](TX10CodeSltForm* f) {
                 EXPECT_TRUE(f->Edit1->Text().IsEmpty());
                 EXPECT_EQ(f->ComboBox1->ItemIndex(), 0);
                 EXPECT_EQ(f->ComboBox2->ItemIndex(), 0);
                 EXPECT_EQ(f->ComboBox3->ItemIndex(), 0);
                 f->Edit1->SetText("客厅");
                 user::Choose(f->ComboBox1, 2);
                 user::Choose(f->ComboBox2, 4);
                 user::Choose(f->ComboBox3, 5);
                 user::Click(f->BitBtn1);
             });
         },
         bcX10, AnsiString("客厅").str(), "00050402",
         Cells("电器照明码", "客厅", "房间码：C 单元码：5 功能码：全开")},
        {"delay", &TBaseSet::AddDelayRow,
         [] {
             // A new delay starts at one tenth. The typed 1.5 becomes 15 tenths, 0x000F, stored in
             // the spaced form "0F 00 " that new rows use.
             codeDialogs_->OnModal<TDelayForm>([](TDelayForm* f) {
                 EXPECT_EQ(f->DelayTenths, 1);
                 EXPECT_TRUE(f->DelayNewEntry);
                 EXPECT_EQ(f->Memo1->Text(), AnsiString("0.1"));
                 f->Memo1->SetText("1.5");
                 user::Click(f->BitBtn1);
             });
         },
         bcDelay, "", "0F 00 ", Cells("延迟时间", "", "1.5秒")},
        {"link",
         &TBaseSet::AddKeyLinkRow,
         [pageHandle, target] {
             codeDialogs_->OnModal<TSelectKeyLinkForm>([pageHandle, target](TSelectKeyLinkForm* f) {
                 EXPECT_TRUE(f->LinkText.IsEmpty());
                 TTreeNodes* nodes = f->TreeView->Items();
                 // The page is selected first because the list view shows the objects of the
                 // selected page. Page and objects are found by the handle in their titles, so
                 // their order does not matter.
                 for (int i = 0; i < nodes->Count(); ++i)
                     if (AllProjectObjectBaseClassV0100::GetTitleObjectHandle(
                             nodes->Item(i)->Text()) == pageHandle)
                         f->TreeView->SetSelected(nodes->Item(i));
                 TListItems* items = f->ListView->Items();
                 for (int i = 0; i < items->Count(); ++i)
                     if (AllProjectObjectBaseClassV0100::GetTitleObjectHandle(
                             items->Item(i)->Caption()) == target->Handle)
                         items->Item(i)->SetSelected(true);
                 user::Click(f->BitBtn1);
             });
         },
         bcLink,
         "",
         target->GetObjectTitle().str(),
         {AnsiString("按钮连接").str(), "", target->GetObjectTitle().str()}},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the command runs, so that the check below proves that exactly one more form
        // was shown.
        const size_t shown = dialogs.ModalForms().size();
        helper->Modified = 0;
        // Only registers the script. It runs when the command shows its picker.
        c.script();
        AddThrough(c.command);
        ASSERT_EQ(dialogs.ModalForms().size(), shown + 1);
        ++added;
        // Asserted, since the count is used below as the row number and to index rows. Each add
        // goes below the previous one, so the new row is always the last.
        ASSERT_EQ(DataRows(), added);
        EXPECT_EQ(grid->Row(), added);
        const EditCtlCode& row = rows[static_cast<size_t>(added - 1)];
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.name.str(), c.name);
        EXPECT_EQ(row.code.str(), c.code);
        EXPECT_EQ(Row(grid, added), c.cells);
        EXPECT_EQ(helper->Modified, 1);
    }
    // The flag was set while the delay picker ran for the new row. It has to be cleared
    // afterwards, or a later edit would be treated as a new entry.
    EXPECT_FALSE(DelayForm->DelayNewEntry);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(CodePickersTest, CancelledOrEmptyAnswersAddNothing) {
    struct Case {
        const char* what;
        Command command;
        std::function<void()> script;
    };
    const std::vector<Case> cases = {
        {"code cancelled", &TBaseSet::AddCodeRow,
         [] {
             // The code field was changed, so cancelling asks whether to discard it. The answer is
             // queued before the click.
             codeDialogs_->OnModal<TDefMacro>([](TDefMacro* f) {
                 f->MacroCode->SetText("01");
                 codeDialogs_->AnswerMessageBox(IDYES); // discard the change
                 user::Click(f->BitBtn2);
             });
         }},
        {"code unchanged", &TBaseSet::AddCodeRow,
         [] { codeDialogs_->OnModal<TDefMacro>([](TDefMacro* f) { user::Click(f->BitBtn1); }); }},
        {"code with a name only", &TBaseSet::AddCodeRow,
         [] {
             // A name without a code is confirmed here, yet no row may come of it.
             codeDialogs_->OnModal<TDefMacro>([](TDefMacro* f) {
                 f->MacroName->SetText("空");
                 user::Click(f->BitBtn1);
             });
         }},
        {"library cancelled", &TBaseSet::AddLibraryCodeRow,
         [] {
             codeDialogs_->OnModal<TCodeSltForm>([](TCodeSltForm* f) { user::Click(f->Button2); });
         }},
        {"X10 cancelled", &TBaseSet::AddX10Row,
         [] {
             codeDialogs_->OnModal<TX10CodeSltForm>([](TX10CodeSltForm* f) {
                 user::Choose(f->ComboBox3, 1);
                 user::Click(f->BitBtn2);
             });
         }},
        {"delay cancelled", &TBaseSet::AddDelayRow,
         [] {
             // The typed 2 is a valid delay, so only the cancel keeps it out of the list.
             codeDialogs_->OnModal<TDelayForm>([](TDelayForm* f) {
                 f->Memo1->SetText("2");
                 user::Click(f->BitBtn2);
             });
         }},
        {"link cancelled", &TBaseSet::AddKeyLinkRow,
         [] {
             codeDialogs_->OnModal<TSelectKeyLinkForm>(
                 [](TSelectKeyLinkForm* f) { user::Click(f->BitBtn2); });
         }},
        {"link with nothing chosen", &TBaseSet::AddKeyLinkRow,
         [] {
             // Confirming without a selected object does not close the picker, so the script needs
             // the second click to end the modal loop.
             codeDialogs_->OnModal<TSelectKeyLinkForm>([](TSelectKeyLinkForm* f) {
                 user::Click(f->BitBtn1); // no item selected: stays open
                 user::Click(f->BitBtn2);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t shown = dialogs.ModalForms().size();
        helper->Modified = 0;
        c.script();
        AddThrough(c.command);
        // The picker must have been shown, so the unchanged list below is due to the answer and
        // not to a command that did nothing.
        EXPECT_EQ(dialogs.ModalForms().size(), shown + 1);
        EXPECT_TRUE(TBaseSet::IsEmptyList(grid));
        EXPECT_EQ(grid->RowCount(), 2);
        EXPECT_EQ(helper->Modified, 0);
    }
}

TEST_F(CodePickersTest, TheLinkOwnerIsNeverListed) {
    TBaseSet::SetLinkOwner(1, button->Handle);
    // Naming an owner also sets the rebuild flag, so lists made for an earlier owner are not used
    // again.
    EXPECT_EQ(SelectKeyLinkForm->Rebuild, 1);
    EXPECT_EQ(SelectKeyLinkForm->OwnerHandle, button->Handle);
    const uint32_t pageHandle = page->Handle, owner = button->Handle;
    // No list has -1 items, so the final check also fails if the script never ran.
    int listed = -1;
    dialogs.OnModal<TSelectKeyLinkForm>([&](TSelectKeyLinkForm* f) {
        TTreeNodes* nodes = f->TreeView->Items();
        for (int i = 0; i < nodes->Count(); ++i)
            if (AllProjectObjectBaseClassV0100::GetTitleObjectHandle(nodes->Item(i)->Text()) ==
                pageHandle)
                f->TreeView->SetSelected(nodes->Item(i));
        TListItems* items = f->ListView->Items();
        listed = items->Count();
        for (int i = 0; i < items->Count(); ++i)
            EXPECT_NE(
                AllProjectObjectBaseClassV0100::GetTitleObjectHandle(items->Item(i)->Caption()),
                owner);
        user::Click(f->BitBtn2);
    });
    helper->AddKeyLinkRow(grid, rows.data());
    // Every panel object of the page but the edited button.
    EXPECT_EQ(listed, 7);
}

TEST_F(CodePickersTest, AddCommandsOpenNothingAtTheRowLimit) {
    std::vector<EditCtlCode> many;
    // With the heading row this reaches the limit exactly. The delays run from 1 to 99 tenths and
    // start over, so none is zero, which would have an empty text.
    for (int i = 0; i < CodeGridRowLimit - 1; ++i)
        many.push_back(TBaseSet::MakeRow(bcDelay, "", TBaseSet::DelayCode(i % 99 + 1, true)));
    Put(many);
    ASSERT_EQ(grid->RowCount(), CodeGridRowLimit);
    // The picker would add a row if it opened, because confirming the preset delay is accepted. An
    // unchanged row count therefore shows that the command stopped before it.
    dialogs.OnModal<TDelayForm>([](TDelayForm* f) { user::Click(f->BitBtn1); });
    helper->AddDelayRow(grid, rows.data());
    EXPECT_EQ(grid->RowCount(), CodeGridRowLimit);
}

// ---------------------------------------------------------------------------
// Editing rows

TEST_F(CodePickersTest, EditingARowPresetsItsPickerAndTakesTheAnswer) {
    TBaseSet::SetLinkOwner(1, button->Handle);
    AllProjectObjectBaseClassV0100* target = objects[otTime];
    // Rows 1 to 4 have one kind for each picker that an edit can open, in the order of the cases
    // below.
    Put({TBaseSet::MakeRow(bcControlCode, "旧", "01 02"),
         TBaseSet::MakeRow(bcX10, "灯", "00050402"), TBaseSet::MakeRow(bcDelay, "", "0F 00 "),
         TBaseSet::MakeRow(bcLink, "", objects[otLabel]->GetObjectTitle())});
    struct Case {
        const char* what;
        int row;
        std::function<void()> script;
        uint8_t kind;
        std::string name, code;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"control code", 1,
         [] {
             // An edit starts from the row's own name and code, unlike an add, which starts empty.
             codeDialogs_->OnModal<TDefMacro>([](TDefMacro* f) {
                 EXPECT_EQ(f->MacroName->Text(), AnsiString("旧"));
                 EXPECT_EQ(f->MacroCode->Text(), AnsiString("01 02"));
                 f->MacroName->SetText("新");
                 f->MacroCode->SetText("03");
                 user::Click(f->BitBtn1);
             });
         },
         bcControlCode, AnsiString("新").str(), "03", Cells("代码", "新", "03")},
        {"X10", 2,
         [] {
             codeDialogs_->OnModal<TX10CodeSltForm>([](TX10CodeSltForm* f) {
                 EXPECT_EQ(f->Edit1->Text(), AnsiString("灯"));
                 EXPECT_EQ(f->ComboBox1->ItemIndex(), 2);
                 EXPECT_EQ(f->ComboBox2->ItemIndex(), 4);
                 EXPECT_EQ(f->ComboBox3->ItemIndex(), 5);
                 // The last house and unit, both index 15, give 0F 0F, and function 6 gives 06, so
                 // the code is "00060F0F". The name was not touched and has to survive.
                 user::Choose(f->ComboBox1, 15);
                 user::Choose(f->ComboBox2, 15);
                 user::Choose(f->ComboBox3, 6);
                 user::Click(f->BitBtn1);
             });
         },
         bcX10, AnsiString("灯").str(), "00060F0F",
         Cells("电器照明码", "灯", "房间码：P 单元码：16 功能码：全关")},
        {"delay", 3,
         [] {
             // The row's 0F 00 is read back as 15 tenths, shown as 1.5. The new 2.5 is 25 tenths,
             // 0x19, and an edit stores it without spaces as "1900".
             codeDialogs_->OnModal<TDelayForm>([](TDelayForm* f) {
                 EXPECT_EQ(f->DelayTenths, 15);
                 EXPECT_FALSE(f->DelayNewEntry);
                 EXPECT_EQ(f->Memo1->Text(), AnsiString("1.5"));
                 f->Memo1->SetText("2.5");
                 user::Click(f->BitBtn1);
             });
         },
         bcDelay, "", "1900", Cells("延迟时间", "", "2.5秒")},
        {"link",
         4,
         [target] {
             // The picker takes its target from the handle in the row's title. The script selects
             // no page, so the target's page has to be preset for its objects to be listed.
             codeDialogs_->OnModal<TSelectKeyLinkForm>([target](TSelectKeyLinkForm* f) {
                 EXPECT_EQ(f->TargetHandle,
                           AllProjectObjectBaseClassV0100::GetTitleObjectHandle(f->LinkText));
                 TListItems* items = f->ListView->Items();
                 // Every item is set explicitly, which also deselects the old target. Otherwise
                 // two objects could be selected at once.
                 for (int i = 0; i < items->Count(); ++i)
                     items->Item(i)->SetSelected(
                         AllProjectObjectBaseClassV0100::GetTitleObjectHandle(
                             items->Item(i)->Caption()) == target->Handle);
                 user::Click(f->BitBtn1);
             });
         },
         bcLink,
         "",
         target->GetObjectTitle().str(),
         {AnsiString("按钮连接").str(), "", target->GetObjectTitle().str()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EditCodeRow works on the current row and picks the dialog by that row's kind.
        grid->SetRow(c.row);
        helper->Modified = 0;
        c.script();
        helper->EditCodeRow(grid, rows.data());
        const EditCtlCode& row = rows[static_cast<size_t>(c.row - 1)];
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.name.str(), c.name);
        EXPECT_EQ(row.code.str(), c.code);
        EXPECT_EQ(Row(grid, c.row), c.cells);
        EXPECT_EQ(helper->Modified, 1);
    }
    // An edit replaces its row in place, so the list is still four rows long.
    EXPECT_EQ(DataRows(), 4);
}

TEST_F(CodePickersTest, CancelledEditsLeaveTheRow) {
    Put({TBaseSet::MakeRow(bcControlCode, "旧", "01 02"),
         TBaseSet::MakeRow(bcX10, "灯", "00050402"), TBaseSet::MakeRow(bcDelay, "", "0F 00 "),
         TBaseSet::MakeRow(bcLink, "", objects[otLabel]->GetObjectTitle())});
    // The cells are saved first, because each edit is compared with the row as it was.
    std::vector<std::vector<std::string>> before;
    for (int r = 1; r <= 4; ++r)
        before.push_back(Row(grid, r));
    // One script for each row, in row order. The control code and delay pickers are confirmed
    // unchanged and the other two cancelled, and both ways have to count as no edit.
    const std::vector<std::function<void()>> scripts = {
        [] { codeDialogs_->OnModal<TDefMacro>([](TDefMacro* f) { user::Click(f->BitBtn1); }); },
        [] {
            codeDialogs_->OnModal<TX10CodeSltForm>(
                [](TX10CodeSltForm* f) { user::Click(f->BitBtn2); });
        },
        [] { codeDialogs_->OnModal<TDelayForm>([](TDelayForm* f) { user::Click(f->BitBtn1); }); },
        [] {
            codeDialogs_->OnModal<TSelectKeyLinkForm>(
                [](TSelectKeyLinkForm* f) { user::Click(f->BitBtn2); });
        },
    };
    for (int r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        grid->SetRow(r);
        const size_t shown = dialogs.ModalForms().size();
        scripts[static_cast<size_t>(r - 1)]();
        helper->EditCodeRow(grid, rows.data());
        EXPECT_EQ(dialogs.ModalForms().size(), shown + 1);
        EXPECT_EQ(Row(grid, r), before[static_cast<size_t>(r - 1)]);
        // The flag is never reset inside the loop, so a change made by an earlier row would also
        // show up here.
        EXPECT_EQ(helper->Modified, 0);
    }
    // A delay rewritten by an edit would read "0F00". The spaces show that the stored code was not
    // replaced, which the cell text cannot tell since both forms look the same there.
    EXPECT_EQ(rows[2].code, AnsiString("0F 00 "));
}

TEST_F(CodePickersTest, TheEmptyRowOpensNothing) {
    // The blank row is selected like any other, so EditCodeRow itself has to notice that it holds
    // no code.
    grid->SetRow(1);
    helper->EditCodeRow(grid, rows.data());
    EXPECT_TRUE(dialogs.ModalForms().empty());
    EXPECT_TRUE(TBaseSet::IsEmptyList(grid));
    EXPECT_EQ(helper->Modified, 0);
}
} // namespace
