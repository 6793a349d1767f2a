/*
 * Drives the main window through its ways out: the function-key sequence that brings up a modal
 * form, the close query and the exit command, and then checks the size of the drawn program
 * picture. Message box answers are scripted before the action that asks, and the box count runs on
 * through a test. The window, MyTree and MyPrjData are shared state, so tests set the modified
 * mark or the key counters themselves where the outcome hangs on them.
 */
#include "WindowFixture.h"

using ClosingTest = WindowFixture;

TEST_F(ClosingTest, FunctionKeysThreeTimesShowMarn) {
    int shown = 0;
    // The handler closes the form as soon as it is shown, so that its modal loop ends and the key
    // presses can go on.
    dialogs.OnModal<TMarn>([&](TMarn* m) {
        ++shown;
        m->Close();
    });
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < 10; ++k)
            Press(F()->TreeView, static_cast<Qt::Key>(Qt::Key_F1 + k));
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(dialogs.ModalForms().size(), 1u);
    EXPECT_EQ(dialogs.ModalForms()[0].ClassName, "TMarn");
    EXPECT_EQ(F()->FunctionKeyPasses, 0);
    EXPECT_EQ(F()->FunctionKeysMatched, 0);
}

TEST_F(ClosingTest, AWrongKeyResetsTheSequence) {
    // Expected counters after each key series. The tenth right key completes a pass and sets the
    // match count back to 0, so the eleventh, F1, gives 1 and 1. A second F1 in a row counts as
    // wrong and not as a new start.
    struct {
        std::vector<WORD> keys;
        int matched, passes;
    } cases[] = {
        {{VK_F1, VK_F2, VK_F4}, 0, 0},
        {{VK_F1, VK_F2, VK_F3}, 3, 0},
        {{VK_F1, VK_F1}, 0, 0},
        {{VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F1}, 1, 1},
        {{VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, 'A'}, 0, 0},
    };
    for (auto& c : cases) {
        F()->FunctionKeysMatched = 0;
        F()->FunctionKeyPasses = 0;
        for (WORD k : c.keys) {
            WORD key = k;
            F()->TreeViewKeyDown(F()->TreeView, key, TShiftState());
        }
        EXPECT_EQ(F()->FunctionKeysMatched, c.matched) << c.keys.size();
        EXPECT_EQ(F()->FunctionKeyPasses, c.passes) << c.keys.size();
    }
    EXPECT_TRUE(dialogs.ModalForms().empty());
}

TEST_F(ClosingTest, AModifiedProjectAsksOnceAndCancelKeepsTheWindow) {
    AddKey();
    ASSERT_EQ(MyTree.Modified, 1);
    dialogs.AnswerMessageBox(IDCANCEL);
    F()->Close();
    EXPECT_EQ(Boxes(), 1);
    EXPECT_TRUE(F()->Visible());
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 1);
    // No: the project goes and the window closes.
    dialogs.AnswerMessageBox(IDNO);
    F()->Close();
    // The count includes the cancelled question, so 2 means that each attempt to close asked once.
    EXPECT_EQ(Boxes(), 2);
    EXPECT_FALSE(F()->Visible());
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
}

TEST_F(ClosingTest, ExitDoesNotAskTwice) {
    AddKey();
    dialogs.AnswerMessageBox(IDNO);
    F()->SystemExit->Click();
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(LastBox(), "已修改了工程定义文件，需要保存吗 ?");
    EXPECT_EQ(MyPrjData.CloseConfirmed, 1);
    EXPECT_FALSE(F()->Visible());
    // Starts as false, so the true checked below must come from the handler, which now lets the
    // window go without a second question.
    bool canClose = false;
    F()->FormCloseQuery(F(), canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(Boxes(), 1);
}

TEST_F(ClosingTest, ExitCancelledKeepsEverything) {
    AddKey();
    dialogs.AnswerMessageBox(IDCANCEL);
    F()->SystemExitClick(nullptr);
    EXPECT_EQ(MyPrjData.CloseConfirmed, 0);
    EXPECT_TRUE(F()->Visible());
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 1);
}

TEST_F(ClosingTest, CloseWithAnOpenEditorPutsItBack) {
    const int n = AddKey();
    // AddKey marks the project as modified; without this reset the close query would stop to ask.
    MyTree.Modified = 0;
    Open(0, 2);
    (void)n;
    ASSERT_TRUE(Input()->Visible());
    Input()->SetText("typed");
    bool canClose = false;
    F()->FormCloseQuery(F(), canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(Input()->Visible());
    EXPECT_FALSE(F()->DlyEdit->Visible());
    // The project went without its key, and nothing was asked.
    EXPECT_EQ(MyTree.PrjHeader.KeyCount, 0);
    EXPECT_EQ(Boxes(), 0);
}

// The program's picture, as Marn and the about box show it: its white title
// ends inside the picture with a margin, at either size.
TEST(ProgramPicture, TheTitleIsWholeAtEitherSize) {
    for (const auto& [width, height] : {std::pair{420, 240}, std::pair{265, 145}}) {
        SCOPED_TRACE(width);
        TBitmap picture;
        picture.SetSize(width, height);
        DrawProgramPicture(picture.Canvas(), width, height);
        // Stays -1 when no white pixel is found, which then fails the first check below.
        int right = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (picture.Canvas()->Pixels[x][y] == clWhite)
                    right = std::max(right, x);
        // For the width 420 the title's last white column must lie between 211 and 415, for 265
        // between 133 and 260.
        EXPECT_GT(right, width / 2);
        EXPECT_LT(right, width - 4);
    }
}
