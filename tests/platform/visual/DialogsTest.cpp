/*
 * Message, file, colour and font dialogs are run here without a user. A ScriptedDialogs object
 * answers in place of the real windows: answers queued on it are used up in order, one for each
 * call, and it records the requests for the test to read afterwards. The filter conversion is
 * called directly, and the last test opens a real QMessageBox, because only a real window has a
 * width to measure.
 */
#include "Dialogs.h"
#include "Forms.h"
#include "Gbk.h"
#include "RealEvents.h"
#include "TestForm.h"

#include "ScriptedDialogs.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(MessageBox, AnsweredByTheScript) {
    ScriptedDialogs dialogs;
    dialogs.AnswerMessageBox(IDNO);
    EXPECT_EQ(Application->MessageBox("已经修改了设置！，放弃吗？", "系统警告", MB_YESNO), IDNO);
    // Without an answer the first button answers.
    EXPECT_EQ(Application->MessageBox("x", "y", MB_YESNOCANCEL), IDYES);
    // Both calls are recorded, including the one that had no scripted answer.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_YESNO);
}

TEST(OpenDialog, ExecuteReturnsTheScriptedNameWithTheDefaultExtension) {
    ScriptedDialogs dialogs;
    TComponent owner(nullptr);
    auto* open = new TOpenDialog(&owner);
    open->SetFilter("工程文件 (*.MFP)|*.MFP|所有文件 (*.*)|*.*");
    open->SetDefaultExt("MFP");
    open->SetTitle("打开工程");
    open->SetInitialDir("C:\\Projects");
    open->SetFileName("old.MFP");
    dialogs.AnswerFileDialog("/tmp/新工程");
    // The 2 is the filter the user is taken to have picked; the name has its own extension, so MFP
    // is not added.
    dialogs.AnswerFileDialog("/tmp/b.txt", 2);
    dialogs.CancelFileDialog();
    ASSERT_TRUE(open->Execute());
    EXPECT_EQ(open->FileName(), AnsiString("/tmp/新工程.MFP"));
    EXPECT_EQ(open->FilterIndex(), 1);
    ASSERT_TRUE(open->Execute());
    EXPECT_EQ(open->FileName(), AnsiString("/tmp/b.txt"));
    EXPECT_EQ(open->FilterIndex(), 2);
    // Cancelling leaves the name from the last accepted call in place.
    EXPECT_FALSE(open->Execute());
    EXPECT_EQ(open->FileName(), AnsiString("/tmp/b.txt"));
    // No answer left: cancelled.
    EXPECT_FALSE(open->Execute());

    ASSERT_EQ(dialogs.FileDialogs().size(), 4u);
    const vcl::FileDialogRequest& first = dialogs.FileDialogs()[0];
    EXPECT_FALSE(first.Save);
    EXPECT_EQ(first.Title, AnsiString("打开工程"));
    EXPECT_EQ(first.Filter, AnsiString("工程文件 (*.MFP)|*.MFP|所有文件 (*.*)|*.*"));
    EXPECT_EQ(first.InitialDir, AnsiString("C:\\Projects"));
    // The request holds the dialog's state as Execute began, so it shows the old name and not the
    // answer.
    EXPECT_EQ(first.FileName, AnsiString("old.MFP"));
    // The third request starts from filter 2, which the second answer chose.
    EXPECT_EQ(dialogs.FileDialogs()[2].FilterIndex, 2);
}

TEST(SaveDialog, IsASaveRequest) {
    ScriptedDialogs dialogs;
    TSaveDialog save(nullptr);
    save.SetDefaultExt("XJP");
    dialogs.AnswerFileDialog("/tmp/out.bin");
    ASSERT_TRUE(save.Execute());
    // A name with an extension keeps it.
    EXPECT_EQ(save.FileName(), AnsiString("/tmp/out.bin"));
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
}

TEST(OpenDialog, FilterBecomesQtNameFilters) {
    // A filter is a row of title and pattern pairs split by |, and semicolons between patterns
    // become spaces. The patterns are added even when the title already names them, hence "(*.bmp)
    // (*.bmp)". A title without a pattern gets *, and an empty filter gives an empty list.
    struct Case {
        const char* filter;
        std::vector<AnsiString> expected;
    } cases[] = {
        {"", {}},
        {"Bitmaps (*.bmp)|*.bmp", {"Bitmaps (*.bmp) (*.bmp)"}},
        {"Pictures|*.bmp;*.jpg|All|*.*", {"Pictures (*.bmp *.jpg)", "All (*.*)"}},
        {"Odd", {"Odd (*)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::FilterToNameFilters(c.filter), c.expected) << c.filter;
}

TEST(ColorDialog, ExecuteThroughTheHook) {
    ScriptedDialogs dialogs;
    TColorDialog dialog(nullptr);
    dialog.SetColor(clRed);
    dialogs.AnswerColorDialog(clBlue);
    dialogs.CancelColorDialog();
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), clBlue);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), clBlue);
    // The record holds the colour each call opened with: red first, then the blue that the first
    // answer left in the dialog.
    EXPECT_EQ(dialogs.ColorDialogs(), (std::vector<TColor>{clRed, clBlue}));
}

TEST(FontDialog, ExecuteThroughTheHook) {
    ScriptedDialogs dialogs;
    TFontDialog dialog(nullptr);
    TFont start;
    start.SetName("宋体");
    dialog.SetFont(&start);
    // The answer edits the font the dialog was given, so the name, which it does not touch, stays
    // 宋体.
    dialogs.AnswerFontDialog([](TFont& f) {
        f.SetSize(14);
        TFontStyles s;
        s << fsBold;
        f.SetStyle(s);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Font()->Name(), AnsiString("宋体"));
    EXPECT_EQ(dialog.Font()->Size(), 14);
    EXPECT_TRUE(dialog.Font()->Style().Contains(fsBold));
    // No answer is left, so this call is cancelled, yet it still counts as the second request.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialogs.FontDialogs().size(), 2u);
}

TEST(FileDialog, AScriptedAnswerOfSeveralNamesListsThemInOrder) {
    ScriptedDialogs dialogs;
    TOpenDialog dialog(nullptr);
    dialog.SetOptions(TOpenOptions() << ofAllowMultiSelect << ofFileMustExist);
    dialogs.AnswerFileDialogFiles({"a.bmp", "b.bmp", "c.bmp"});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files(), (std::vector<AnsiString>{"a.bmp", "b.bmp", "c.bmp"}));
    EXPECT_EQ(dialog.FileName(), AnsiString("a.bmp"));
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].AllowMultiSelect);
    // A later single answer replaces the earlier list.
    dialogs.AnswerFileDialog("d.bmp");
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files(), (std::vector<AnsiString>{"d.bmp"}));
}

// A message box shown as the programs show it, with its real loop: the box is
// wide enough for its caption beside the title bar's icon and buttons (about
// a line's height each) and for its text on one line when it is short.
TEST(MessageBox, IsAsWideAsItsCaptionAndItsText) {
    // A long caption over "x" and the caption "x" over a long text test the two widths apart, so
    // neither can hide a failure of the other.
    const struct {
        const char* caption;
        const char* text;
    } cases[] = {
        {"编译完成", "编译完成"},
        {"编译未完成", "编译未完成"},
        {"系统警告", "x"},
        {"Message Box", "OK"},
        {"Run Time Error", "Run Time Error At: Line 12 : Division by zero"},
        {"x", "已经修改了设置！，放弃吗？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString text = vcl::ToQString(c.text);
        int width = 0, needed_caption = 0, needed_text = 0;
        // Set up before the call, because MessageBox does not return until its box is closed. The
        // first function tells when the box is there, the second measures and answers it.
        real::Later answer([&] { return real::MessageBoxWith(text) != nullptr; },
                           [&] {
                               QMessageBox* box = real::MessageBoxWith(text);
                               const QFontMetrics metrics(box->font());
                               // Measured before the click, since the click ends the box; the
                               // results go to variables outside so they can be checked
                               // afterwards.
                               width = box->width();
                               // With a line height of 16, this asks for 64 pixels beyond the
                               // caption's own width.
                               needed_caption = metrics.horizontalAdvance(box->windowTitle()) +
                                                4 * metrics.height();
                               needed_text = metrics.horizontalAdvance(text);
                               real::ClickButton(box, QStringLiteral("OK"));
                           });
        EXPECT_EQ(Application->MessageBox(c.text, c.caption, MB_OK), IDOK);
        // Without this check an answer that never ran would leave all three numbers at 0, and the
        // comparisons below would pass.
        ASSERT_TRUE(answer.Done());
        EXPECT_GE(width, needed_caption);
        EXPECT_GE(width, needed_text);
    }
}
