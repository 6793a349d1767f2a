/*
 * Tests the dialog that browses folders for infrared code files and picks one code from them. The
 * fixture writes good, damaged and unwanted files to a temporary folder, and Show points the open
 * form at it before running a test's script. Opening a file loads a library and fills the tree;
 * confirming a code node copies name, code and type into the Result fields. Those are read after
 * ShowModal has returned, when the library itself has been released.
 */
#include "FormHelpers.h"
#include "IRCodeTree.h"
#include "IRFixtures.h"
#include "Ircodeslt.h"
#include "ScriptedDialogs.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {
// Creates the form and the test files for each test and deletes the form again in TearDown.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(IRCodeSltForm);
        // Four named codes but only three records: "Empty" has none, and "Delay" has type 3.
        // Neither can be confirmed, which leaves "Good" and "A[1]" as usable codes.
        Bytes headed = HeadedFile(
            {{1, "Good"}, {2, "Delay"}, {3, "A[1]"}, {4, "Empty"}},
            {{1, 6, 4, {0x01, 0x02}}, {2, 3, 4, {0x05, 0x00}}, {3, 7, 2, {0x0A, 0x0B, 0x0C}}});
        SealHeaded(headed);
        WriteFile(folder / "codes.ir", headed.b);
        Bytes bad = headed;
        // One bit is flipped after sealing, which is enough for the file to be refused on opening.
        bad.b[40] ^= 1;
        WriteFile(folder / "bad.ir", bad.b);
        // The upper-case extension checks that the file mask ignores case.
        WriteFile(folder / "UPPER.IRL",
                  AMXHeader("Amx", "Tv", "r").append(AMXRecord("Power", 1, {0x0010, 0x0020})).b);
        // These last three must stay out of the file list: the text file fails the mask, while the
        // hidden file and the symbolic link would match it by name.
        WriteFile(folder / "notes.txt", {'x'});
        WriteFile(folder / ".hidden.ir", headed.b);
        symlink((folder / "codes.ir").c_str(), (folder / "link.ir").c_str());
    }
    void TearDown() override { delete IRCodeSltForm; }

    // Shows the form on the test folder, opens a file by double click, runs the script.
    int Show(std::function<void(TIRCodeSltForm*)> script) {
        dialogs.OnModal<TIRCodeSltForm>([this, script](TIRCodeSltForm* f) {
            // Set once the form is open, because showing it goes to the folder of the previous
            // use.
            f->DirectoryListBox1->SetDirectory(folder.Path().c_str());
            script(f);
        });
        return IRCodeSltForm->ShowModal();
    }
    // Selects the named file and double-clicks the list. The name has to be listed, otherwise the
    // click acts on whatever was selected before.
    static void Open(TIRCodeSltForm* f, const char* name) {
        for (int i = 0; i < f->FileListBox1->ItemCount(); ++i)
            if (f->FileListBox1->Item(i) == name)
                f->FileListBox1->SetItemIndex(i);
        user::DoubleClick(f->FileListBox1);
    }
    // Members are destroyed after TearDown, so the folder outlasts the form that reads from it.
    TempFolder folder;
    ScriptedDialogs dialogs;
};
} // namespace

TEST_F(Browser, CreatedWithItsCaptionsAndMask) {
    TIRCodeSltForm* f = IRCodeSltForm;
    EXPECT_EQ(f->Caption(), "红外码库文件");
    EXPECT_EQ(f->Label1->Caption(), "厂商：");
    EXPECT_EQ(f->Label2->Caption(), "设备：");
    EXPECT_EQ(f->Label3->Caption(), "备注：");
    EXPECT_EQ(f->BitBtn1->Caption(), "确认");
    EXPECT_EQ(f->BitBtn2->Caption(), "取消");
    EXPECT_EQ(f->Font()->Name(), "宋体");
    EXPECT_FALSE(f->FilterComboBox1->Visible());
    EXPECT_EQ(f->FilterComboBox1->Mask(), "*.ir;*.irl;");
    EXPECT_EQ(f->TreeImageList->Count(), 3);
}

TEST_F(Browser, LoadsAFileAndPicksACodeByItsNodeData) {
    int result = Show([](TIRCodeSltForm* f) {
        std::vector<std::string> files;
        for (int i = 0; i < f->FileListBox1->ItemCount(); ++i)
            files.push_back(f->FileListBox1->Item(i).str());
        EXPECT_EQ(files, (std::vector<std::string>{"bad.ir", "codes.ir", "UPPER.IRL"}));
        Open(f, "codes.ir");
        EXPECT_EQ(f->StaticText1->Caption(), "Maker");
        EXPECT_EQ(f->StaticText2->Caption(), "VCR");
        EXPECT_EQ(f->StaticText3->Caption(), "remark");
        // The root node shows the full path of the file. The nodes below it add the code's
        // position, counted from 0 in eight digits, to its name.
        std::string root = (f->DirectoryListBox1->Directory() + "/codes.ir").str();
        EXPECT_EQ(TreeNodes(f->TreeView1),
                  (std::vector<std::pair<std::string, int>>{{root, 1},
                                                            {"Good - [00000000]", 0},
                                                            {"Delay - [00000001]", 2},
                                                            {"A[1] - [00000002]", 0},
                                                            {"Empty - [00000003]", 2}}));
        EXPECT_TRUE(f->TreeView1->Items()->Item(0)->Expanded());
        EXPECT_FALSE(f->BitBtn1->Enabled());

        // A type-3 code is no IR code: it cannot be confirmed.
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(2));
        EXPECT_FALSE(f->BitBtn1->Enabled());
        // The handler is called directly, since a disabled button takes no click. It has to refuse
        // by itself, and this call causes the single message box checked below.
        f->BitBtn1Click(f->BitBtn1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(4));
        EXPECT_FALSE(f->BitBtn1->Enabled());
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(0));
        EXPECT_FALSE(f->BitBtn1->Enabled());
        // This name contains a bracket of its own, so taking the number from the node's text could
        // pick code 1. The result must be the record at position 2.
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(3));
        EXPECT_TRUE(f->BitBtn1->Enabled());
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "无有效红外码");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    EXPECT_EQ(IRCodeSltForm->ResultName, "A[1]");
    // The first two bytes, low byte first, are 5: the number of bytes after them, namely 02, FF
    // and the three data bytes.
    EXPECT_EQ(IRCodeSltForm->ResultCode, "050002FF0A0B0C");
    EXPECT_EQ(IRCodeSltForm->ResultType, 7);
    EXPECT_EQ(IRCodeSltForm->IRLibrary, nullptr);
}

TEST_F(Browser, DoubleClickConfirmsOnANodeAndNotOnTheRoot) {
    int result = Show([](TIRCodeSltForm* f) {
        Open(f, "UPPER.IRL");
        ASSERT_EQ(f->TreeView1->Items()->Count(), 2);
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(0));
        QPoint root = NodeTextPoint(f->TreeView1, 0);
        // The double click handler gets no position, so the mouse-down before it supplies the
        // point that decides whether a node was hit.
        f->TreeView1MouseDown(f->TreeView1, mbLeft, TShiftState(), root.x(), root.y());
        f->TreeView1DblClick(f->TreeView1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(1));
        QPoint code = NodeTextPoint(f->TreeView1, 1);
        // Beside the node's text nothing happens.
        f->TreeView1MouseDown(f->TreeView1, mbLeft, TShiftState(), f->TreeView1->Width() - 30,
                              code.y());
        f->TreeView1DblClick(f->TreeView1);
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->TreeView1MouseDown(f->TreeView1, mbLeft, TShiftState(), code.x(), code.y());
        f->TreeView1DblClick(f->TreeView1);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(IRCodeSltForm->ResultName, "Power");
    // The length is 10 here, for 04, FF and eight more bytes. The last four are the record's two
    // words, 0x0010 and 0x0020, low byte first.
    EXPECT_EQ(IRCodeSltForm->ResultCode, "0A0004FF0400000010002000");
    EXPECT_EQ(IRCodeSltForm->ResultType, 9);
}

TEST_F(Browser, RefusedFileShowsTheMessageAndKeepsTheTexts) {
    Show([](TIRCodeSltForm* f) {
        Open(f, "codes.ir");
        // The failed load clears the tree and releases the library of the first file, but the
        // maker's name from that file stays on display.
        Open(f, "bad.ir");
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        EXPECT_EQ(f->StaticText1->Caption(), "Maker");
        EXPECT_EQ(f->IRLibrary, nullptr);
        user::Click(f->BitBtn2);
    });
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "无有效红外码");
}

TEST_F(Browser, ShowStartsEmptyInTheFolderOfThePreviousUse) {
    Show([](TIRCodeSltForm* f) {
        Open(f, "codes.ir");
        user::Click(f->BitBtn2);
    });
    // Queued without Show, which would set the folder itself and hide whether the form had
    // remembered it.
    dialogs.OnModal<TIRCodeSltForm>([this](TIRCodeSltForm* f) {
        EXPECT_EQ(f->DirectoryListBox1->Directory(), folder.Path().c_str());
        EXPECT_EQ(f->FileListBox1->ItemCount(), 3);
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        EXPECT_EQ(f->StaticText1->Caption(), "");
        EXPECT_FALSE(f->BitBtn1->Enabled());
        user::Click(f->BitBtn2);
    });
    EXPECT_EQ(IRCodeSltForm->ShowModal(), mrCancel);
}

TEST_F(Browser, Screenshot) {
    Show([](TIRCodeSltForm* f) {
        Open(f, "codes.ir");
        // Selects a usable code, so the picture shows the form as it looks just before confirming.
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(1));
        SaveScreenshot(f->Widget(), "ir-code-file-browser.png");
        user::Click(f->BitBtn2);
    });
}
