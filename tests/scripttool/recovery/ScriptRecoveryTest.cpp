// The script tool's recovery copies, lock and changed-file question, with FQScript run as
// a process.
#include "RecoveryProcessTests.h"

// Gives the shared recovery tests the constants for this program and adds tests of its macro
// projects. Each test starts runs of the program with a list of steps and prepared answers to
// message boxes, then compares box texts, dumped state and bytes. Runs of one test share root_,
// and so macro.PRT and the signals folder, where mark and await steps keep program and test in
// step. A run that is to leave a copy behind is killed only after the copy is known to be written.
const RecoveryProgram kRecoveryProgram = {
    RECOVERY_DRIVER, M63_BINARY_DIR "/bin/FQScript", "FQScript", "DSC", "edit",
    "edit",          "file=\nmodified=0\n",
};

namespace recoverytest {

// The macro projects have copies of their own, "macro-N" in *.PRT form.
class MacroRecoveryTest : public RecoveryProcessTest {
protected:
    // The name has to match the one the driver gives to the file dialogs.
    fs::path MacroFile() const { return root_ / "macro.PRT"; }
    fs::path MacroCopyOf(const std::string& instance) const {
        return CopyOf(instance, "macro-0", "PRT");
    }
    // Reads what the run's last macro-dump wrote, so that step must have been reached first.
    static std::string MacroState(const ProgramRun& run) { return Read(run.Out() / "macro.txt"); }
    static std::string MacroModel(const ProgramRun& run) { return Read(run.Out() / "macro.bin"); }
    // A saved macro project of one key.
    void SaveMacroFile() {
        ProgramRun make(root_, "make", "macro-new,macro-add,macro-save,quit", "");
        ASSERT_TRUE(make.Exited());
        ASSERT_TRUE(fs::exists(MacroFile()));
    }
};

TEST_F(MacroRecoveryTest, ASavedMacroProjectIsRestoredFromItsCopyAndSavedThere) {
    // Saved: its copy goes at the save, nothing is left at a clean exit.
    {
        // The run stops at await:seen because macro-save would remove the copy being inspected,
        // and at await:gone so that the copy's removal is seen to come from the save and not from
        // the exit.
        ProgramRun make(root_, "make",
                        "macro-new,macro-add,mark:copy,await:seen,macro-save,"
                        "macro-dump,mark:saved,await:gone,quit",
                        "");
        std::string copy;
        vcl::RecoveryRecord record;
        ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "copy"); }));
        ASSERT_TRUE(CopyWritten(make, copy, record, "macro-0", "PRT"));
        EXPECT_EQ(record.File, "");
        // The file's existence is the whole signal; its content does not matter.
        std::ofstream(root_ / "signals" / "seen").flush();
        ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "saved"); }));
        EXPECT_SAME_BYTES(Read(MacroFile()), MacroModel(make));
        EXPECT_TRUE(WaitFor([&] { return !fs::exists(MacroCopyOf(make.Instance())); }));
        std::ofstream(root_ / "signals" / "gone").flush();
        ASSERT_TRUE(make.Exited());
        EXPECT_TRUE(Files().empty()) << Files().front();
    }
    vcl::RecoveryRecord record;
    std::string copy;
    {
        // One more key is added to the opened file and not saved, so the copy and the file differ
        // when the run is killed.
        ProgramRun a(root_, "crash", "macro-open,macro-add", "");
        ASSERT_TRUE(CopyWritten(a, copy, record, "macro-0", "PRT"));
        a.Kill();
    }
    EXPECT_EQ(record.File, MacroFile().string());
    // Without this difference the byte comparisons below would also pass if the program had merely
    // opened the old file.
    EXPECT_FALSE(copy == Read(MacroFile()));
    ProgramRun b(root_, "b", "macro-dump,macro-save,quit", U8(u8"是"));
    ASSERT_TRUE(b.Exited()) << b.Boxes();
    EXPECT_NE(b.Boxes().find(U8(u8"文件：") + MacroFile().string()), std::string::npos)
        << b.Boxes();
    // The dump comes before macro-save, so the restored project still counts as modified while
    // already knowing its file.
    EXPECT_EQ(MacroState(b), "file=" + MacroFile().string() + "\nmodified=1\nprojects=1\n");
    EXPECT_SAME_BYTES(MacroModel(b), copy);
    // Its save writes the copy's bytes to the file; save and exit leave nothing behind.
    EXPECT_SAME_BYTES(Read(MacroFile()), copy);
    EXPECT_TRUE(Files().empty()) << Files().front();
}

TEST_F(MacroRecoveryTest, ANeverSavedMacroProjectIsRestoredAsNewAndADiscardingCloseRemovesIt) {
    std::string copy;
    vcl::RecoveryRecord record;
    std::string crashed;
    {
        ProgramRun a(root_, "crash", "macro-new,macro-add,macro-add", "");
        ASSERT_TRUE(CopyWritten(a, copy, record, "macro-0", "PRT"));
        a.Kill();
        crashed = a.Instance();
    }
    // The first answer accepts the restore, the second declines saving at macro-close. The await
    // keeps the project open until its state and copy have been checked.
    ProgramRun b(root_, "b", "macro-dump,mark:restored,await:seen,macro-close,dump", U8(u8"是,否"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "restored"); }));
    EXPECT_NE(b.Boxes().find(U8(u8"从未保存的宏定义")), std::string::npos) << b.Boxes();
    EXPECT_EQ(MacroState(b), "file=\nmodified=1\nprojects=1\n");
    EXPECT_SAME_BYTES(MacroModel(b), copy);
    // The copy is now the new instance's own.
    EXPECT_FALSE(fs::exists(CopyOf(crashed, "macro-0", "PRT")));
    EXPECT_TRUE(fs::exists(MacroCopyOf(b.Instance())));
    std::ofstream(root_ / "signals" / "seen").flush();
    // Steps count from 0, so 4 is the dump after macro-close, and the close is over by then.
    ASSERT_TRUE(b.Done(4)) << b.Boxes();
    EXPECT_NE(b.Boxes().find(U8(u8"需要保存吗")), std::string::npos) << b.Boxes();
    EXPECT_TRUE(WaitFor([&] { return Files().empty(); })) << Files().front();
}

TEST_F(MacroRecoveryTest, ASecondInstanceOpeningTheMacroFileIsToldAndCanLeaveIt) {
    SaveMacroFile();
    // Each run waits for the other: b opens the file only after a has it, and a keeps it open
    // until b has finished.
    ProgramRun a(root_, "a", "macro-open,mark:a-open,await:b-done", "");
    ProgramRun b(root_, "b", "await:a-open,macro-open,macro-dump,mark:b-done", U8(u8"否"));
    ASSERT_TRUE(b.Done(3)) << b.Boxes();
    EXPECT_NE(b.Boxes().find(U8(u8"已在另一个程序窗口中打开（进程 ") + std::to_string(a.Pid()) +
                             U8(u8"）")),
              std::string::npos)
        << b.Boxes();
    // Declining leaves b with no macro project at all, not with an unnamed one.
    EXPECT_EQ(MacroState(b), "file=\nmodified=0\nprojects=0\n");
    EXPECT_EQ(a.Boxes(), "");
}

TEST_F(MacroRecoveryTest, AMacroFileChangedOnDiskByAnotherProgramIsNoticedAtSave) {
    SaveMacroFile();
    // The answer declines the save over the changed file, and the dump after it shows what a still
    // holds.
    ProgramRun a(root_, "a", "macro-open,macro-add,mark:edited,await:changed,macro-save,macro-dump",
                 U8(u8"否"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "edited"); }));
    // The added text makes the file differ both from what a opened and from what a would write, so
    // an overwrite shows in the bytes.
    const std::string other = Read(MacroFile()) + "changed by another program";
    std::ofstream(MacroFile(), std::ios::binary | std::ios::trunc) << other;
    std::ofstream(root_ / "signals" / "changed").flush();
    ASSERT_TRUE(a.Done(5)) << a.Boxes();
    EXPECT_NE(a.Boxes().find(U8(u8"已被其它程序修改")), std::string::npos) << a.Boxes();
    EXPECT_NE(a.Boxes().find(MacroFile().string()), std::string::npos);
    EXPECT_SAME_BYTES(Read(MacroFile()), other);
    // The declined save leaves the edit pending and the file name as it was.
    EXPECT_EQ(MacroState(a), "file=" + MacroFile().string() + "\nmodified=1\nprojects=1\n");
}

TEST_F(MacroRecoveryTest, TwoMacroCopiesAreBothRestoredInOneWindow) {
    // One key against two, so that the two copies have different bytes and can be told apart after
    // the restore.
    const std::string steps[] = {"macro-new,macro-add,macro-dump",
                                 "macro-new,macro-add,macro-add,macro-dump"};
    std::vector<std::string> copies;
    for (const std::string& edit : steps) {
        // The second run keeps the first's copy for later.
        ProgramRun a(root_, "crash" + std::to_string(copies.size()), edit, U8(u8"取消"));
        ASSERT_TRUE(a.Done(2)) << a.Boxes();
        // In the second list step 2 is the second macro-add and the dump follows it, so this also
        // waits until macro.bin is there and the copy has caught up with both keys.
        ASSERT_TRUE(WaitFor([&] {
            return fs::exists(RecordOf(a.Instance(), "macro-0")) &&
                   Read(MacroCopyOf(a.Instance())) == MacroModel(a);
        }));
        a.Kill();
        copies.push_back(MacroModel(a));
    }
    ASSERT_FALSE(copies[0] == copies[1]);
    ProgramRun b(root_, "b", "macro-dump", U8(u8"是,是"));
    ASSERT_TRUE(b.Done(0)) << b.Boxes();
    const std::string boxes = b.Boxes();
    // The first and last places differ only if the text occurs at least twice, once for each copy;
    // if it were missing both would be npos and the check would fail.
    EXPECT_NE(boxes.find(U8(u8"是：恢复")), boxes.rfind(U8(u8"是：恢复"))) << boxes;
    EXPECT_EQ(boxes.find(U8(u8"新窗口")), std::string::npos) << boxes;
    EXPECT_EQ(MacroState(b), "file=\nmodified=1\nprojects=2\n");
    EXPECT_FALSE(fs::exists(b.Out() / "new"));
    // Each is kept by this window now, under a document of its own.
    std::vector<std::string> kept = {Read(CopyOf(b.Instance(), "macro-0", "PRT")),
                                     Read(CopyOf(b.Instance(), "macro-1", "PRT"))};
    // Which copy becomes macro-0 and which macro-1 is left open, so both lists are sorted before
    // they are compared.
    std::sort(kept.begin(), kept.end());
    std::sort(copies.begin(), copies.end());
    EXPECT_TRUE(kept == copies);
}

} // namespace recoverytest
