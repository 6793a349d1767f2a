// The script tool's recovery copies, lock and changed-file question, with FQScript run as
// a process.
#include "RecoveryProcessTests.h"

const RecoveryProgram kRecoveryProgram = {
    RECOVERY_DRIVER, M63_BINARY_DIR "/bin/FQScript", "FQScript", "DSC", "edit",
    "edit",          "file=\nmodified=0\n",
};

namespace recoverytest {

// The macro projects have copies of their own, "macro-N" in *.PRT form.
class MacroRecoveryTest : public RecoveryProcessTest {
protected:
    fs::path MacroFile() const { return root_ / "macro.PRT"; }
    fs::path MacroCopyOf(long pid) const { return CopyOf(pid, "macro-0", "PRT"); }
    static std::string MacroState(const ProgramRun& run) { return Read(run.Out() / "macro.txt"); }
    static std::string MacroModel(const ProgramRun& run) { return Read(run.Out() / "macro.bin"); }
};

TEST_F(MacroRecoveryTest, ASavedMacroProjectIsRestoredFromItsCopyAndSavedThere) {
    // Saved: its copy goes at the save, nothing is left at a clean exit.
    {
        ProgramRun make(root_, "make", "macro-new,macro-add,mark:copy,await:seen,macro-save,"
                                       "macro-dump,mark:saved,await:gone,quit",
                        "");
        std::string copy;
        vcl::RecoveryRecord record;
        ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "copy"); }));
        ASSERT_TRUE(CopyWritten(make, copy, record, "macro-0", "PRT"));
        EXPECT_EQ(record.File, "");
        std::ofstream(root_ / "signals" / "seen").flush();
        ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "saved"); }));
        EXPECT_SAME_BYTES(Read(MacroFile()), MacroModel(make));
        EXPECT_TRUE(WaitFor([&] { return !fs::exists(MacroCopyOf(make.Pid())); }));
        std::ofstream(root_ / "signals" / "gone").flush();
        ASSERT_TRUE(make.Exited());
        EXPECT_TRUE(Files().empty()) << Files().front();
    }
    vcl::RecoveryRecord record;
    std::string copy;
    {
        ProgramRun a(root_, "crash", "macro-open,macro-add", "");
        ASSERT_TRUE(CopyWritten(a, copy, record, "macro-0", "PRT"));
        a.Kill();
    }
    EXPECT_EQ(record.File, MacroFile().string());
    EXPECT_FALSE(copy == Read(MacroFile()));
    ProgramRun b(root_, "b", "macro-dump,macro-save,quit", U8(u8"是"));
    ASSERT_TRUE(b.Exited()) << b.Boxes();
    EXPECT_NE(b.Boxes().find(U8(u8"文件：") + MacroFile().string()), std::string::npos)
        << b.Boxes();
    EXPECT_EQ(MacroState(b), "file=" + MacroFile().string() + "\nmodified=1\nprojects=1\n");
    EXPECT_SAME_BYTES(MacroModel(b), copy);
    // Its save writes the copy's bytes to the file; save and exit leave nothing behind.
    EXPECT_SAME_BYTES(Read(MacroFile()), copy);
    EXPECT_TRUE(Files().empty()) << Files().front();
}

TEST_F(MacroRecoveryTest, ANeverSavedMacroProjectIsRestoredAsNewAndADiscardingCloseRemovesIt) {
    std::string copy;
    vcl::RecoveryRecord record;
    long crashed = 0;
    {
        ProgramRun a(root_, "crash", "macro-new,macro-add,macro-add", "");
        ASSERT_TRUE(CopyWritten(a, copy, record, "macro-0", "PRT"));
        a.Kill();
        crashed = a.Pid();
    }
    ProgramRun b(root_, "b", "macro-dump,mark:restored,await:seen,macro-close,dump",
                 U8(u8"是,否"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "signals" / "restored"); }));
    EXPECT_NE(b.Boxes().find(U8(u8"从未保存的宏定义")), std::string::npos) << b.Boxes();
    EXPECT_EQ(MacroState(b), "file=\nmodified=1\nprojects=1\n");
    EXPECT_SAME_BYTES(MacroModel(b), copy);
    // The copy is now the new instance's own.
    EXPECT_FALSE(fs::exists(CopyOf(crashed, "macro-0", "PRT")));
    EXPECT_TRUE(fs::exists(MacroCopyOf(b.Pid())));
    std::ofstream(root_ / "signals" / "seen").flush();
    ASSERT_TRUE(b.Done(4)) << b.Boxes();
    EXPECT_NE(b.Boxes().find(U8(u8"需要保存吗")), std::string::npos) << b.Boxes();
    EXPECT_TRUE(WaitFor([&] { return Files().empty(); })) << Files().front();
}

} // namespace recoverytest
