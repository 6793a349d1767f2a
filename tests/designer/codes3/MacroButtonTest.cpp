// The macro dialog: a macro's name and code list.
#include "LibraryFixture.h"

#include "Baseset.h"
#include "Grids.h"

namespace {
// Drives the macro dialog through its name field, code grid and buttons, and checks what reaches
// the macro afterwards. A test makes a macro the project's current item, queues message box
// answers and a callback, and calls ShowModal; the callback acts as the user and has to end the
// dialog. The returned value tells a real change (mrOk) from none or a refusal (mrCancel).
// AddCommands lists the five buttons that are enabled and disabled together at the row limit.
std::vector<TControl*> AddCommands(TMacroButtonForm* f) {
    return {f->BitBtn3, f->BitBtn4, f->BitBtn5, f->BitBtn8, f->BitBtn6};
}
} // namespace

TEST_F(LibraryFixture, MacroDialogShowsNameCodesAndNeverItsHiddenButtons) {
    AllProjectObjectBaseClassV0100* empty = AddMacro("空宏");
    AllProjectObjectBaseClassV0100* filled = AddMacro("三行", 3);
    struct Case {
        AllProjectObjectBaseClassV0100* macro;
        int gridRows;
        bool deleteEnabled;
    };
    // The grid counts its heading row: three codes give 4 rows. An empty macro still shows 2, the
    // heading and one blank row.
    for (const Case& c : {Case{empty, 2, false}, Case{filled, 4, true}}) {
        Project()->CurrentItem = c.macro;
        dialogs.OnModal<TMacroButtonForm>([&](TMacroButtonForm* f) {
            EXPECT_EQ(f->Caption(), AnsiString("宏定义"));
            EXPECT_EQ(f->Label1->Caption(), AnsiString("名称"));
            EXPECT_EQ(f->Edit1->Text(), c.macro->ItemName);
            EXPECT_EQ(f->StringGrid->RowCount(), c.gridRows);
            EXPECT_EQ(f->StringGrid->Cells(0, 0), AnsiString("类型"));
            // The current row is empty in an empty list: nothing to delete.
            EXPECT_EQ(f->BitBtn7->Enabled(), c.deleteEnabled);
            for (TControl* command : AddCommands(f))
                EXPECT_TRUE(command->Enabled()) << command->Name().str();
            EXPECT_EQ(f->BitBtn8->Caption(), AnsiString("红外码库"));
            EXPECT_EQ(f->BitBtn6->Caption(), AnsiString("延  迟"));
            EXPECT_EQ(f->BitBtn7->Caption(), AnsiString("删 除"));
            EXPECT_FALSE(f->Button1->Visible());
            EXPECT_FALSE(f->Button8->Visible());
            // Updating the row buttons with true must not bring the two hidden buttons back.
            f->UpdateRowButtons(true);
            EXPECT_FALSE(f->Button1->Visible());
            EXPECT_FALSE(f->Button8->Visible());
            f->BitBtn2Click(f->BitBtn2);
        });
        EXPECT_EQ(MacroButtonForm->ShowModal(), mrCancel);
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LibraryFixture, MacroDialogAtTheRowLimitDisablesEveryAddUntilARowIsDeleted) {
    // 255 codes and the heading fill the grid to 256 rows, the limit this test is about.
    AllProjectObjectBaseClassV0100* macro = AddMacro("满", 255);
    Project()->CurrentItem = macro;
    // Queued ahead because the delete click below asks at once, inside the modal callback.
    dialogs.AnswerMessageBox(IDYES); // 确认删除控制码吗？
    dialogs.OnModal<TMacroButtonForm>([](TMacroButtonForm* f) {
        ASSERT_EQ(f->StringGrid->RowCount(), 256);
        for (TControl* command : AddCommands(f))
            EXPECT_FALSE(command->Enabled()) << command->Name().str();
        EXPECT_FALSE(f->Button1->Enabled());
        EXPECT_FALSE(f->Button8->Enabled());
        // Row 0 is the heading, so grid row 10 is the tenth code, "0A00".
        f->StringGrid->SetRow(10);
        EXPECT_TRUE(f->BitBtn7->Enabled());
        user::Click(f->BitBtn7);
        // One row below the limit is enough to enable the add buttons again.
        EXPECT_EQ(f->StringGrid->RowCount(), 255);
        for (TControl* command : AddCommands(f))
            EXPECT_TRUE(command->Enabled()) << command->Name().str();
        f->BitBtn1Click(f->BitBtn1);
    });
    EXPECT_EQ(MacroButtonForm->ShowModal(), mrOk);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"确认删除控制码吗？"}));
    // The tenth delay (0A00) went; the others stay in order.
    const std::string codes = CodesOf(macro);
    // The leading dot and the line end pin the search to a whole code line, so "0A00" inside a
    // longer code would not count.
    EXPECT_EQ(codes.find(".0A00\r\n"), std::string::npos);
    EXPECT_NE(codes.find(".0900\r\n"), std::string::npos);
    EXPECT_NE(codes.find(".0B00\r\n"), std::string::npos);
    ASSERT_NE(macro->BatchCode, nullptr);
    EXPECT_EQ(macro->BatchCode->Count, 254);
}

TEST_F(LibraryFixture, MacroDialogOkWithoutAChangeReturnsTwoAndWritesNothing) {
    AllProjectObjectBaseClassV0100* macro = AddMacro("不变", 2);
    const std::string before = CodesOf(macro);
    Project()->CurrentItem = macro;
    dialogs.OnModal<TMacroButtonForm>([](TMacroButtonForm* f) { f->BitBtn1Click(f->BitBtn1); });
    // OK was pressed, yet the answer is mrCancel, which is 2: with nothing changed the dialog
    // reports that there is nothing to take over.
    EXPECT_EQ(MacroButtonForm->ShowModal(), mrCancel);
    EXPECT_EQ(macro->ItemName, AnsiString("不变"));
    EXPECT_EQ(CodesOf(macro), before);
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_EQ(Project()->Modified, 0);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LibraryFixture, MacroDialogAppliesANameConfirmedWithEnter) {
    AllProjectObjectBaseClassV0100* macro = AddMacro("旧名", 1);
    const std::string codes = CodesOf(macro);
    Project()->CurrentItem = macro;
    dialogs.OnModal<TMacroButtonForm>([](TMacroButtonForm* f) {
        // The test depends on this focus. Enter has to arrive while the name field has not been
        // left, so the typed name is not yet confirmed by a focus change.
        ASSERT_EQ(f->ActiveControl(), f->Edit1);
        f->Edit1->SetText("Enter");
        // Enter presses the default button while the name still has the focus.
        user::Key(f->Edit1, Qt::Key_Return, Qt::NoModifier, "\r");
    });
    EXPECT_EQ(MacroButtonForm->ShowModal(), mrOk);
    EXPECT_EQ(macro->ItemName, AnsiString("Enter"));
    EXPECT_EQ(macro->Content, AnsiString("Enter"));
    EXPECT_EQ(CodesOf(macro), codes);
    // The dialog records no undo step of its own.
    EXPECT_FALSE(Project()->CanUndo());
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(LibraryFixture, MacroDialogCloseQueryYesClosesNoKeepsItOpen) {
    AllProjectObjectBaseClassV0100* macro = AddMacro("问", 1);
    Project()->CurrentItem = macro;
    // Answers are used in the order queued: No for the first CloseQuery in the script, Yes for the
    // second.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerMessageBox(IDYES);
    dialogs.OnModal<TMacroButtonForm>([](TMacroButtonForm* f) {
        // A name typed and not yet left counts as a change.
        f->Edit1->SetText("改");
        EXPECT_FALSE(f->CloseQuery());
        EXPECT_TRUE(f->Visible());
        // Yes only permits closing. The form stays open until BitBtn2 below ends it, and that asks
        // a third time.
        EXPECT_TRUE(f->CloseQuery());
        f->BitBtn2Click(f->BitBtn2);
    });
    // Registering the callback above ran nothing yet, so this answer still joins the queue in
    // time. It is third in line and serves the BitBtn2 click.
    dialogs.AnswerMessageBox(IDYES);
    EXPECT_EQ(MacroButtonForm->ShowModal(), mrCancel);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 3u);
    for (const RecordedMessageBox& box : dialogs.MessageBoxes()) {
        EXPECT_EQ(box.Text, AnsiString("已经修改了设置！，放弃吗？"));
        EXPECT_EQ(box.Caption, AnsiString("系统警告"));
    }
    // The typed name was given up, so the macro keeps its own.
    EXPECT_EQ(macro->ItemName, AnsiString("问"));
}
