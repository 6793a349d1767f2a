// The script debugger driven from the main window's Debug command: the
// command's log, Reset, Step, Run on its thread, Stop, breakpoints and edits.
#include "Debug.h"
#include "MainThread.h"
#include "ParseNumber.h"
#include "RealEvents.h"
#include "WindowFixture.h"
#include "sbrun.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPlainTextEdit>
#include <QThread>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(TMemo* memo) {
    std::vector<std::string> lines;
    for (int i = 0; i < memo->Lines()->Count(); ++i)
        lines.push_back(memo->Lines()->Strings(i).str());
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The limits are loose on purpose: smoothed red text has few pixels of pure red, but enough that
// are strong in red and weak in green and blue.
bool HasRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb p = image.pixel(x, y); qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90)
                return true;
    return false;
}

class DebuggerTest : public WindowFixture {
protected:
    // The main window has to exist first, as the debugger is opened from its Debug command.
    // DebugForm is a global that the window code uses too, so the tests store their form there.
    void SetUp() override {
        WindowFixture::SetUp();
        DebugForm = new TDebugForm(nullptr);
        DebugForm->SetBounds(0, 0, 900, 620);
        DebugForm->Show();
    }
    // The debugger goes before the main window it was built upon. MyTree lives on after the test,
    // so its variables are freed here, or the next test would start with names already declared.
    void TearDown() override {
        delete DebugForm;
        for (auto& v : MyTree.Variables) {
            v.VariableState = StateFree;
            v.Variable.reset();
        }
        WindowFixture::TearDown();
    }

    // Adds a script through the toolbar and fills in its source. The new node is the selected one,
    // and its index in the tree is five above the slot number that is returned.
    int AddScript(const char* source) {
        F()->ToolButtonAddScriptClick(nullptr);
        const int n = F()->SelectedIndex() - 5;
        MyPrjData.FindSlot(n)->Script->Source = source;
        return n;
    }
    // Slot i of the project turns into script variable 16 + i in the debugger, so slot 4 is
    // checked as variable 20.
    void AddVariable(int i, const char* name, int32_t value = 0) {
        MyTree.Variables[i].VariableState = StateUsed;
        MyTree.Variables[i].Variable = std::make_unique<SingleVariable>();
        MyTree.Variables[i].Variable->Name = name;
        MyTree.Variables[i].Variable->InitialValue = value;
    }
    // Compiles a script and opens the debugger on it; without project
    // variables A, B, C, D, I and V (16-21) are declared.
    void Debug(const char* source) {
        // Only slot 0 is looked at. A test that has declared variables of its own from slot 0 on
        // keeps just those, and a second call in one test adds nothing.
        if (MyTree.Variables[0].VariableState != StateUsed) {
            const char* names[] = {"A", "B", "C", "D", "I", "V"};
            for (int i = 0; i < 6; ++i)
                AddVariable(i, names[i]);
        }
        AddScript(source);
        F()->ToolButtonDebugClick(nullptr);
        ASSERT_TRUE(Contains(LinesOf(F()->Log), "Compile OK !"));
    }
    // Serves the run thread's GUI requests until it has ended.
    void FinishRun() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (DebugForm->Running() && std::chrono::steady_clock::now() < end) {
            // The run thread hands its window work to this thread, so a plain wait would leave
            // both stuck. Each turn serves those requests and then the Qt events.
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        // After 60 seconds the run is stopped as well as reported, so that TearDown does not
        // delete the form under a live thread.
        if (DebugForm->Running()) {
            ADD_FAILURE() << "the run did not end";
            DebugForm->StopRun();
        }
    }
    void Run() {
        DebugForm->RunClick(nullptr);
        FinishRun();
    }
    // Serves a running script until it has written its first log line.
    void WaitForLog() {
        // Used by scripts that loop without end. They print something first, so one log line
        // proves that the run is under way before a test interferes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (DebugForm->Log->Lines()->Count() == 0 && std::chrono::steady_clock::now() < end) {
            vcl::CheckSynchronize(2);
            QCoreApplication::processEvents();
        }
        ASSERT_GT(DebugForm->Log->Lines()->Count(), 0);
    }
    std::vector<std::string> DebugLog() { return LinesOf(DebugForm->Log); }
    // A value counts as changed when what is shown differs from the copy taken before the last
    // step or run.
    bool Changed(int d) { return VariablesShown[d] != VariablesBefore[d]; }
    QImage VariableRow(int d) {
        TListBox* list = DebugForm->VariableList;
        // The row is scrolled into view and the events are served before its place is asked for,
        // because a picture of the widget holds only the rows on show.
        list->SetTopIndex(d);
        QCoreApplication::processEvents();
        const TRect r = list->ItemRect(d);
        EXPECT_GT(r.Bottom, r.Top);
        const QImage all = list->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(r.Left + 2, r.Top + 2, 300, r.Bottom - r.Top);
    }
    // The pointer over listing line n.
    void PointAt(int line) {
        // The toggle command takes no line number but goes by the pointer. This searches downwards
        // for the first pixel row that belongs to the wanted line and moves the pointer there.
        for (int y = 2; y < DebugForm->SynList->Height(); ++y) {
            if (DebugForm->SynList->LineAtPos(60, y) == line) {
                real::MoveTo(DebugForm->SynList->Widget(), QPoint(60, y + 2));
                return;
            }
        }
        ADD_FAILURE() << "line " << line << " is not shown";
    }
    TColor LineColour(int line) {
        bool special = false;
        TColor fg = clNone, bg = clNone;
        // Asks the handler that colours the listing rather than reading pixels. A line that is not
        // special has no colour of its own and gives clNone.
        DebugForm->SynListSpecialLineColors(DebugForm->SynList, line, special, fg, bg);
        return special ? bg : clNone;
    }
};
} // namespace

TEST_F(DebuggerTest, TheDebugCommandLogsWhatItDid) {
    struct Case {
        const char* what;
        std::vector<const char*> names;
        const char* source;
        bool key;
        std::vector<std::string> log;
    };
    // The cases run in this order on one window. The second and third fail before they reach the
    // debugger, so the names left by the first are still there at the end.
    const std::vector<Case> cases = {
        {"two variables",
         {"Speed", "Level"},
         "Speed = 1\nLevel = 2",
         false,
         {"Add Variable = 0002", "Compile OK !"}},
        {"duplicate names", {"Speed", "SPEED"}, "Speed = 1", false, {"Add Variable Error !"}},
        {"a key node", {}, "", true, {"No A Script Button "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        F()->Log->Clear();
        for (size_t i = 0; i < c.names.size(); ++i)
            AddVariable(static_cast<int>(i), c.names[i]);
        if (c.key)
            AddKey();
        else
            AddScript(c.source);
        F()->ToolButtonDebugClick(nullptr);
        EXPECT_EQ(LinesOf(F()->Log), c.log);
        // Frees all slots, or the names of one case would count as duplicates or extra variables
        // in the next.
        for (auto& v : MyTree.Variables)
            v.VariableState = StateFree;
    }
    // The names the debugger labels variables 16 and 17 with.
    EXPECT_EQ(DebugVariableNames[0], "Speed");
    // Still Level, although the second case had SPEED in that slot. A refused set of names does
    // not replace the earlier one.
    EXPECT_EQ(DebugVariableNames[1], "Level");
    EXPECT_EQ(DebugVariableNames[2], "");
    // SubString counts from 1, so this skips the first character of the line. A variable without a
    // name gets its number in hex: 18 becomes Var0012.
    EXPECT_EQ(TDebugForm::VariableLine(16).SubString(2, 15).Trim(), "Speed");
    EXPECT_EQ(TDebugForm::VariableLine(18).SubString(2, 7), "Var0012");
    EXPECT_EQ(TDebugForm::VariableLine(0).SubString(2, 7), "SYSTICK");
}

TEST_F(DebuggerTest, ACompileErrorIsLoggedWithItsLine) {
    // A marker: a reset empties the debugger's log, so the line is still there only if the failed
    // compile left the debugger alone.
    DebugForm->Log->Lines()->Add("old");
    AddVariable(0, "A");
    AddVariable(1, "B");
    AddScript("A = 1\nB = 2\nC = (");
    F()->ToolButtonDebugClick(nullptr);
    const std::vector<std::string> log = LinesOf(F()->Log);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Add Variable = 0002");
    EXPECT_EQ(log[1], "Error At:");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    // The check after it makes sure that some message follows.
    EXPECT_EQ(log[2].rfind("Line 3 : ", 0), 0u) << log[2];
    EXPECT_GT(log[2].size(), std::string("Line 3 : ").size());
    // The debugger is not reset.
    EXPECT_EQ(DebugLog(), std::vector<std::string>{"old"});
}

TEST_F(DebuggerTest, ResetShowsTheFirstCodeLineAndTheProjectMemory) {
    MyTree.MemoryImage[0x25] = 0x41;
    MyTree.MemoryImage[0x26] = 0x90;
    AddVariable(0, "Speed", 7);
    Debug("' start\n\nSpeed = Speed + 1\nEND");
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(LineColour(3), clYellow);
    EXPECT_EQ(LineColour(1), clNone);
    EXPECT_EQ(std::memcmp(MemoryShown, MyTree.MemoryImage, 4096), 0);
    // Shown and previous values are equal after a reset, which is why nothing is marked as
    // changed.
    EXPECT_EQ(std::memcmp(MemoryShown, MemoryBefore, 4096), 0);
    EXPECT_EQ(std::memcmp(VariablesShown, VariablesBefore, sizeof VariablesShown), 0);
    EXPECT_EQ(script_memory[0x25], 0x41);
    EXPECT_EQ(script_variables[16], 7);
    // One heading and 256 rows of 16 bytes, 4096 bytes in all.
    ASSERT_EQ(DebugForm->MemoryList->Items()->Count(), 257);
    const std::string line = DebugForm->MemoryList->Items()->Strings(3).str();
    // Row 0 is the heading, so row 3 holds the bytes from 0x20 on. Byte n of a row stands at
    // column 10 + 4 * n: byte 5 at 30 and byte 6 at 34. The text part starts at column 78.
    EXPECT_EQ(line.substr(3, 4), "0020");
    EXPECT_EQ(line.substr(30, 2), "41");
    EXPECT_EQ(line.substr(34, 2), "90");
    // 0x41 is a character, 0x90 a dot.
    EXPECT_EQ(line.substr(78, 8), ".....A..");
    EXPECT_FALSE(HasRed(VariableRow(16)));
}

TEST_F(DebuggerTest, AChangedValueIsRedUntilTheNextStep) {
    for (int i = 0; i < 5; ++i)
        AddVariable(i, ("V" + std::to_string(i)).c_str());
    // The first step writes V4, which is variable 20, and the next one V0, variable 16. The mark
    // has to move from one to the other, as each step compares only with the values just before
    // it.
    Debug("V4 = 5\nV0 = 1\nV0 = 2\nEND");
    DebugForm->StepClick(nullptr);
    EXPECT_EQ(VariablesShown[20], 5);
    EXPECT_TRUE(Changed(20));
    EXPECT_TRUE(HasRed(VariableRow(20)));
    EXPECT_EQ(DebugForm->VariableList->Items()->Strings(20).SubString(17, 10), "0x00000005");
    DebugForm->StepClick(nullptr);
    EXPECT_FALSE(Changed(20));
    EXPECT_FALSE(HasRed(VariableRow(20)));
    EXPECT_TRUE(Changed(16));
    // The current line is the one to run next, so after two steps it is 3 and the second
    // assignment to V0 is still to come.
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(Boxes(), 0);
}

TEST_F(DebuggerTest, StepAtTheEndShowsTheRunTimeErrorBox) {
    Debug("A = 1\nEND");
    // The first step runs the assignment and is silent. The second meets END, which in stepping is
    // reported by a box like an error.
    DebugForm->StepClick(nullptr);
    EXPECT_EQ(Boxes(), 0);
    DebugForm->StepClick(nullptr);
    ASSERT_EQ(Boxes(), 1);
    const std::string text = LastBox().str();
    EXPECT_EQ(text.rfind("Run Time Error At: Line ", 0), 0u) << text;
    EXPECT_NE(text.find(" : End of script !"), std::string::npos) << text;
    EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "Run Time Error");
    // Again without running anything.
    DebugForm->StepClick(nullptr);
    ASSERT_EQ(Boxes(), 2);
    EXPECT_EQ(LastBox().str(), text);
}

// A run that an error ends shows the box a failed step shows, with the same line
// and text; the log says why each run ended.
TEST_F(DebuggerTest, EveryRunTimeErrorShowsItsBoxInRunAsInStep) {
    struct Case {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {"A = 1\nA = A / 0", 2, "Division by zero"},
        {"A = 7 MOD 0", 1, "Division by zero"},
        {"A = 7 \\ 0", 1, "Division by zero"},
        {"A = 7 % 0", 1, "Division by zero"},
        {"A = 0\nL:\nA = A + 1\nCALL L", 4, "Stack overflow"},
        {"B = 1\nRETURN", 2, "Stack underflow"},
        {"A(1) = 2", 1, "Eval: Variable is NOT an array (Use DIM)"},
        {"A = MEMREADBYTE 5", 1, "Missing '('"},
        {"A = MEMWRITEBYTE(1)", 1, "Core\\Public\\sberr (168): Syntax error!\n"},
        {"A = MEMWRITEBYTE(1; 2)", 1,
         "Core\\Public\\sberr (169): Syntax error. Missing separator ','.\n"},
        {"A = MEMREADBYTE(1; 2)", 1, "Core\\Public\\sberr (170): Missing ')'.\n"},
        {"A = RTCGETTIME(1)", 1, "Missing separator OR parenthesis"},
        {"A = UARTCONFIG(1)", 1, "Unsupported buildin function call 647, please report this bug"},
        {"WRITEBYTE 1", 1, "Unsupported buildin procedure call 314, please report this bug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Debug(c.source);
        const std::string box =
            std::string("Run Time Error At: Line ") + std::to_string(c.line) + " : " + c.message;
        // The bound covers the stack overflow, which takes many rounds of the loop, and still ends
        // the test if an error never comes.
        for (int i = 0; i < 1000 && script_get_error() == 0; ++i)
            DebugForm->StepClick(nullptr);
        // 1 is a run-time error, 0 means the script can go on, and -1 is its regular end.
        ASSERT_EQ(script_get_error(), 1);
        // The box count grows across the cases, so the run is measured against the count right
        // after stepping.
        const int stepped = Boxes();
        ASSERT_GE(stepped, 1);
        EXPECT_EQ(LastBox().str(), box);

        DebugForm->ResetClick(nullptr);
        Run();
        ASSERT_EQ(Boxes(), stepped + 1);
        EXPECT_EQ(LastBox().str(), box);
        EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "Run Time Error");
        const std::vector<std::string> log = DebugLog();
        ASSERT_GE(log.size(), 2u);
        // Some messages end in a line break. The box shows it, but the log line is written without
        // it, so it is cut from the expected text.
        std::string why = c.message;
        while (why.back() == '\n')
            why.pop_back();
        EXPECT_EQ(log[log.size() - 2],
                  "Run ended at line " + std::to_string(c.line) + ": run-time error: " + why);
        EXPECT_EQ(log.back().rfind("Run ", 0), 0u);
        EXPECT_TRUE(DebugForm->ToolButton2->Enabled());
    }
}

TEST_F(DebuggerTest, TheLogSaysWhyARunEnded) {
    // The line before the run's count of lines.
    auto why = [this] {
        // The last line is the count of lines run and the reason stands just before it. With fewer
        // than two lines there is no reason to return.
        const std::vector<std::string> log = DebugLog();
        return log.size() < 2 ? std::string() : log[log.size() - 2];
    };
    Debug("A = 1\nB = 2\nC = 3\nEND");
    AddBreakpoint(2);
    Run();
    EXPECT_EQ(why(), "Run ended at line 2: breakpoint");
    Run();
    EXPECT_EQ(why(), "Run ended at line 4: end of script");
    EXPECT_EQ(Boxes(), 0);
    Debug("PRINT 1, \"x\"\nWHILE 1\nA = A + 1\nWEND");
    DebugForm->RunClick(nullptr);
    WaitForLog();
    DebugForm->ToolButton4Click(nullptr);
    FinishRun();
    // Where the stop hits the loop is a matter of timing, so only the start and the last six
    // characters of the line are compared, not the line number.
    const std::string stopped = why();
    EXPECT_EQ(stopped.rfind("Run ended at line ", 0), 0u) << stopped;
    EXPECT_EQ(stopped.substr(stopped.size() - 6), ": Stop") << stopped;
    EXPECT_EQ(Boxes(), 0);
}

// A script that ends by a jump, an END or an error reached by one names the line it
// ended at, after a Run as after Steps, and the listing marks that line alone.
TEST_F(DebuggerTest, ARunThatEndsNamesAndMarksTheLineItEndedAt) {
    const struct {
        const char* source;
        int line;
        const char* why;
    } cases[] = {
        {"A = 1\nEND\nA = 2", 2, "end of script"},
        {"IF 1\nA = 1\nELSE\nA = 2\nENDIF", 5, "end of script"},
        {"FOR I = 1 TO 3\nIF I == 2 THEN EXIT FOR\nNEXT", 3, "end of script"},
        {"FOR I = 1 TO 3\nIF I == 2\nEXIT FOR\nENDIF\nNEXT", 5, "end of script"},
        {"GOTO L\nA = 1\nL: END\nA = 2", 3, "end of script"},
        {"GOTO L\nA = 1\nL: B = 1 / 0\nA = 2", 3, "run-time error: Division by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Debug(c.source);
        Run();
        const std::vector<std::string> log = DebugLog();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2],
                  "Run ended at line " + std::to_string(c.line) + ": " + c.why);
        EXPECT_EQ(script_current_line(), c.line);
        EXPECT_EQ(LineColour(c.line), clYellow);
        // The line after must stay unmarked, so a position one too far shows up here.
        EXPECT_EQ(LineColour(c.line + 1), clNone);

        DebugForm->ResetClick(nullptr);
        const int boxes = Boxes();
        for (int i = 0; i < 100 && script_get_error() == 0; ++i)
            DebugForm->StepClick(nullptr);
        // Stepping to the end does raise a box, even for a regular end, where the run above only
        // logs it. Exactly one is expected, with the same line number.
        ASSERT_EQ(Boxes(), boxes + 1);
        EXPECT_EQ(
            LastBox().str().rfind("Run Time Error At: Line " + std::to_string(c.line) + " : ", 0),
            0u)
            << LastBox().str();
        EXPECT_EQ(script_current_line(), c.line);
        EXPECT_EQ(LineColour(c.line), clYellow);
    }
}

TEST_F(DebuggerTest, RunStopsAtABreakpointAndCountsItsLines) {
    Debug("A = 1\nB = 2\nC = 3\nD = 4\nEND");
    EXPECT_EQ(AddBreakpoint(3), 1);
    Run();
    EXPECT_EQ(DebugLog().back(), "Run 2 Lines");
    EXPECT_EQ(script_current_line(), 3);
    // The current line is yellow and a breakpoint red; a line that is both is purple.
    EXPECT_EQ(LineColour(3), clPurple);
    EXPECT_TRUE(DebugForm->ToolButton2->Enabled());
    // From the breakpoint the run goes on to the end, without a box.
    Run();
    EXPECT_NE(script_get_error(), 0);
    EXPECT_EQ(Boxes(), 0);
    // D is the fourth variable, number 19, and is set only by the line behind the breakpoint.
    EXPECT_EQ(script_variables[16 + 3], 4);
    Run();
    // The script has already ended, so a further run executes nothing but still logs its count.
    EXPECT_EQ(DebugLog().back(), "Run 0 Lines");
}

TEST_F(DebuggerTest, ABreakpointOnTheFirstLineStillRunsIt) {
    Debug("A = A + 1\nB = 2\nEND");
    AddBreakpoint(1);
    // A run begins by executing the line it stands on, breakpoint or not. If it checked first, it
    // could never leave a line with a breakpoint.
    Run();
    EXPECT_EQ(VariablesShown[16], 1);
    EXPECT_EQ(VariablesShown[17], 2);
    EXPECT_NE(DebugLog().back(), "Run 0 Lines");
}

TEST_F(DebuggerTest, StepAndRunInAnyOrderEndAsStepAlone) {
    // The FOR loop leaves A = 15 and B = 10. The WHILE loop then takes B through 9, 8 and 5 to 4,
    // using both branches of the IF, and PRINT writes the characters 79 and 68.
    Debug("A = 0\nB = 0\nFOR I = 1 TO 5\nA = A + I\nB = B + 2\nNEXT\n"
          "WHILE B > 4\nIF B MOD 4 == 0\nB = B - 3\nELSE\nB = B - 1\nENDIF\nWEND\n"
          "PRINT 1, A + 64, B + 64");
    // The interpreter's end and its log lines (without the run summaries).
    struct End {
        int state, line;
        std::string message;
        std::vector<int32_t> variables;
        std::vector<std::string> log;
        // Compares every member, so two ways through the script are equal only if state, line,
        // message, variables and log all agree.
        bool operator==(const End&) const = default;
    };
    // The log length right after the latest reset. Lines before it belong to an earlier round and
    // are left out of the comparison.
    size_t from = 0;
    auto reset = [&] {
        DebugForm->ResetClick(nullptr);
        from = DebugLog().size();
    };
    auto end = [&] {
        End e{script_get_error(),
              script_current_line(),
              script_error_text,
              std::vector<int32_t>(VariablesShown, VariablesShown + 1024),
              {}};
        const std::vector<std::string> log = DebugLog();
        // Lines that begin with "Run " tell how often and how far the script was run. They differ
        // from round to round by design and are skipped.
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind("Run ", 0) != 0)
                e.log.push_back(log[i]);
        return e;
    };
    auto step = [&](int times) {
        // Stops as soon as the script has ended or failed, since one more step would raise a
        // further box.
        for (int i = 0; i < times && script_get_error() == 0; ++i)
            DebugForm->StepClick(nullptr);
    };
    reset();
    step(200);
    // The reference for every mix that follows: the script done by steps alone, ending regularly
    // with A = 1 + 2 + 3 + 4 + 5 = 15.
    const End alone = end();
    ASSERT_EQ(alone.state, -1);
    ASSERT_EQ(alone.variables[16], 15);

    // Step into the FOR loop, onto its NEXT and beyond, then Run.
    for (int k = 1; k <= 12; ++k) {
        reset();
        step(k);
        Run();
        EXPECT_TRUE(end() == alone) << k << " steps, then Run";
    }
    // Step, then Run from breakpoint to breakpoint (NEXT, the ELSE branch, WEND).
    for (int line : {6, 12, 14}) {
        reset();
        step(3);
        AddBreakpoint(line);
        for (int i = 0; i < 50 && script_get_error() == 0; ++i) {
            Run();
            // No error state after a run means that it was the breakpoint that ended it, so the
            // current line must be that of the breakpoint.
            if (script_get_error() == 0) {
                EXPECT_EQ(script_current_line(), line);
            }
        }
        EXPECT_TRUE(end() == alone) << "breakpoint on " << line;
        // Run to the breakpoint and Step in turn.
        reset();
        AddBreakpoint(line);
        // The step takes the script off the breakpoint before the next run. The bound of 50 rounds
        // ends the test should the script never finish.
        for (int i = 0; i < 50 && script_get_error() == 0; ++i) {
            Run();
            step(1);
        }
        EXPECT_TRUE(end() == alone) << "Run and Step in turn, breakpoint on " << line;
    }
}

TEST_F(DebuggerTest, StopEndsEndlessLoops) {
    // The second script loops within one line, so Stop must take effect inside a line and not just
    // between lines.
    const std::vector<std::pair<const char*, const char*>> loops = {
        {"multi-line", "WHILE 1\nA = A + 1\nPRINT 1, \"x\"\nWEND"},
        {"one line", "PRINT 1, \"x\"\nWHILE 1 DO A = A + 1"},
    };
    for (const auto& [what, source] : loops) {
        SCOPED_TRACE(what);
        Debug(source);
        DebugForm->RunClick(nullptr);
        ASSERT_TRUE(DebugForm->Running());
        WaitForLog();
        // What could disturb the script is off during a run, and only Stop stays on. FinishRun has
        // to serve the end of the run before the buttons come back.
        EXPECT_FALSE(DebugForm->ToolButton1->Enabled());
        EXPECT_FALSE(DebugForm->ToolButton3->Enabled());
        EXPECT_FALSE(DebugForm->View1->Enabled());
        EXPECT_TRUE(DebugForm->ToolButton4->Enabled());
        DebugForm->ToolButton4Click(nullptr);
        FinishRun();
        EXPECT_EQ(DebugLog().back().rfind("Run ", 0), 0u);
        // Being stopped is no error and no end: the script could go on from here.
        EXPECT_EQ(script_get_error(), 0);
        EXPECT_TRUE(DebugForm->ToolButton1->Enabled());
        EXPECT_TRUE(DebugForm->View1->Enabled());
    }
}

TEST_F(DebuggerTest, TheLinesOfARunArriveInOrderOnTheGuiThread) {
    Debug("FOR I = 1 TO 40\nPRINT 1, I + 64\nNEXT\nV = 9");
    // If a change did come from the run thread, record would be called from two threads at once,
    // so the list is locked.
    std::mutex mutex;
    std::vector<bool> onGui;
    auto record = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        onGui.push_back(QThread::currentThread() == qApp->thread());
    };
    auto* log = qobject_cast<QPlainTextEdit*>(DebugForm->Log->Widget());
    ASSERT_NE(log, nullptr);
    // A direct connection calls record in the thread that made the change. A queued one would move
    // the call to the receiver's thread and hide a wrong one.
    QObject::connect(log->document(), &QTextDocument::contentsChanged, log, record,
                     Qt::DirectConnection);
    for (TListBox* list : {DebugForm->VariableList, DebugForm->MemoryList}) {
        auto* view = qobject_cast<QAbstractItemView*>(list->Widget());
        ASSERT_NE(view, nullptr);
        QObject::connect(view->model(), &QAbstractItemModel::dataChanged, view, record,
                         Qt::DirectConnection);
    }
    Run();
    const std::vector<std::string> lines = DebugLog();
    // 40 printed lines, the reason for the end and the count of lines.
    ASSERT_EQ(lines.size(), 42u) << ::testing::PrintToString(lines);
    for (int i = 0; i < 40; ++i) {
        // The loop counter starts at 1, so the first value is 65, printed as 41 in hex and as the
        // character A. The last is 104, which is 68 and h.
        const int v = i + 1 + 64;
        EXPECT_EQ(lines[i], std::string("Print Com_1: ") + HexDigitChar(v >> 4) + HexDigitChar(v) +
                                "----" + static_cast<char>(v));
    }
    EXPECT_EQ(lines[40], "Run ended at line 4: end of script");
    EXPECT_EQ(lines.back().rfind("Run ", 0), 0u);
    EXPECT_EQ(VariablesShown[16 + 5], 9);
    // Without any recorded change the loop below would pass without checking a thing.
    ASSERT_FALSE(onGui.empty());
    for (bool gui : onGui)
        EXPECT_TRUE(gui);
}

TEST_F(DebuggerTest, DebugDuringARunStopsItFirst) {
    Debug("WHILE 1\nPRINT 1, \"x\"\nWEND");
    DebugForm->RunClick(nullptr);
    WaitForLog();
    // The command is given while the script still runs. It must end the run before it loads the
    // script anew, and no late line of the old run may turn up in the emptied log.
    F()->ToolButtonDebugClick(nullptr);
    EXPECT_FALSE(DebugForm->Running());
    EXPECT_EQ(script_current_line(), 1);
    EXPECT_TRUE(DebugForm->ToolButton3->Enabled());
    EXPECT_TRUE(DebugLog().empty());
}

TEST_F(DebuggerTest, MemoryAndVariableEditsTakeNumbers) {
    Debug("A = 1\nEND");
    struct Case {
        const char* text;
        bool stored;
        int32_t value;
    };
    // Mouse positions are worked out from the width of one character and the height of one row, so
    // the clicks do not depend on the font.
    const int w = DebugForm->MemoryList->Canvas()->TextWidth("0");
    const int h = DebugForm->MemoryList->ItemHeight();
    // Only the low byte is stored: 0x1FF gives 0xFF and -7 gives 0xF9. Octal reading stops at the
    // first digit that does not fit, so &O19 is 1.
    const std::vector<Case> bytes = {
        {"0x1FF", true, 0xFF}, {"12.5", false, 0}, {"&B101", true, 5},
        {"&O19", true, 1},     {"-7", true, 0xF9},
    };
    for (const Case& c : bytes) {
        SCOPED_TRACE(c.text);
        // Both copies get the same known value, so a refused text can be seen to have changed
        // neither.
        script_memory[0x12] = 0x33;
        MemoryShown[0x12] = 0x33;
        // Row 2 (line 1), column of byte 2.
        DebugForm->MemoryListMouseDown(nullptr, mbLeft, {}, (10 + 8) * w + 1, 2 * h + 1);
        ASSERT_EQ(DebugForm->SelectedByte, 0x12);
        DebugForm->MemoryListDblClick(nullptr);
        ASSERT_TRUE(DebugForm->MemoryEdit->Visible());
        EXPECT_EQ(DebugForm->MemoryEdit->Text(), "0x33");
        DebugForm->MemoryEdit->SetText(c.text);
        // Enter confirms the edit. The key is a variable because the handler is given it by name
        // and not as a constant.
        char key = '\r';
        const int boxes = Boxes();
        DebugForm->MemoryEditKeyPress(nullptr, key);
        // A text that is no number is refused aloud and stays in the editor.
        EXPECT_EQ(DebugForm->MemoryEdit->Visible(), !c.stored);
        EXPECT_EQ(Boxes(), boxes + (c.stored ? 0 : 1));
        if (!c.stored) {
            EXPECT_EQ(DebugForm->MemoryEdit->Text(), c.text);
            EXPECT_EQ(LastBox(), AnsiString("\"") + c.text + "\" 不是有效的数值");
            EXPECT_EQ(dialogs.MessageBoxes().back().Caption, "系统警告");
        }
        EXPECT_EQ(script_memory[0x12], c.stored ? c.value : 0x33);
        EXPECT_EQ(MemoryShown[0x12], c.stored ? c.value : 0x33);
        EXPECT_EQ(MemoryBefore[0x12] != MemoryShown[0x12], c.stored);
    }
    // The header line selects nothing.
    DebugForm->MemoryListMouseDown(nullptr, mbLeft, {}, 20 * w, 1);
    EXPECT_EQ(DebugForm->SelectedByte, -1);

    // The minus sign has no effect before 0x, so -0x10 stores 16, while the decimal -12 keeps its
    // sign. Variables hold 32 bits, so nothing is cut down here.
    const std::vector<Case> values = {
        {"-0x10", true, 16}, {"-&H10", false, 0}, {"-12", true, -12}, {"7.5", false, 0}};
    const int vh = DebugForm->VariableList->ItemHeight();
    for (const Case& c : values) {
        SCOPED_TRACE(c.text);
        script_variables[20] = 99;
        VariablesShown[20] = 99;
        DebugForm->VariableList->SetTopIndex(18);
        QCoreApplication::processEvents();
        // The list may not scroll as far as asked, so the real first row is read back and the
        // click is placed relative to it.
        const int top = DebugForm->VariableList->TopIndex();
        DebugForm->VariableListMouseDown(nullptr, mbLeft, {}, 5, (20 - top) * vh + 1);
        ASSERT_EQ(DebugForm->SelectedVariable, 20);
        DebugForm->VariableListDblClick(nullptr);
        EXPECT_EQ(DebugForm->VariableEdit->Text(), "0x00000063");
        DebugForm->VariableEdit->SetText(c.text);
        char key = '\r';
        const int boxes = Boxes();
        DebugForm->VariableEditKeyPress(nullptr, key);
        EXPECT_EQ(DebugForm->VariableEdit->Visible(), !c.stored);
        EXPECT_EQ(Boxes(), boxes + (c.stored ? 0 : 1));
        EXPECT_EQ(script_variables[20], c.stored ? c.value : 99);
        EXPECT_EQ(VariablesShown[20], c.stored ? c.value : 99);
    }
}

TEST_F(DebuggerTest, EditsDoNotOpenDuringARun) {
    Debug("WHILE 1\nPRINT 1, \"x\"\nWEND");
    const int w = DebugForm->MemoryList->Canvas()->TextWidth("0");
    const int h = DebugForm->MemoryList->ItemHeight();
    // Selects a byte before the run starts, so the double click during the run is turned down
    // because of the run and not for want of a selection. The same selection opens the editor
    // afterwards.
    DebugForm->MemoryListMouseDown(nullptr, mbLeft, {}, 10 * w + 1, h + 1);
    DebugForm->RunClick(nullptr);
    WaitForLog();
    DebugForm->MemoryListDblClick(nullptr);
    EXPECT_FALSE(DebugForm->MemoryEdit->Visible());
    DebugForm->ToolButton4Click(nullptr);
    FinishRun();
    DebugForm->MemoryListDblClick(nullptr);
    EXPECT_TRUE(DebugForm->MemoryEdit->Visible());
}

TEST_F(DebuggerTest, BreakpointsToggleAndAreLimitedToSixteen) {
    Debug("A = 1\nB = 2\nC = 3\nEND");
    PointAt(2);
    DebugForm->ToggleClick(nullptr);
    EXPECT_TRUE(IsBreakpoint(2));
    EXPECT_EQ(LineColour(2), clRed);
    DebugForm->ToggleClick(nullptr);
    EXPECT_FALSE(IsBreakpoint(2));
    EXPECT_EQ(LineColour(2), clNone);
    for (int line = 1; line <= 16; ++line)
        EXPECT_EQ(AddBreakpoint(line + 10), 1);
    PointAt(3);
    // With the table full the toggle adds nothing, and AddBreakpoint tells the same by returning
    // 0.
    DebugForm->ToggleClick(nullptr);
    EXPECT_FALSE(IsBreakpoint(3));
    EXPECT_EQ(AddBreakpoint(40), 0);
    DebugForm->DeleteAllClick(nullptr);
    EXPECT_FALSE(IsBreakpoint(11));
}

TEST_F(DebuggerTest, ADoubleClickTogglesTheLineUnderThePointer) {
    Debug("A = 1\nB = 2\nC = 3\nEND");
    DebugForm->Show();
    QCoreApplication::processEvents();
    const int y = DebugForm->SynList->Height() / 2;
    int line = 0;
    for (int probe = 4; probe < DebugForm->SynList->Height() && line != 2; ++probe) {
        line = DebugForm->SynList->LineAtPos(60, probe);
        if (line == 2) {
            user::DoubleClickAt(DebugForm->SynList, 60, probe);
            break;
        }
    }
    ASSERT_EQ(line, 2) << y;
    EXPECT_TRUE(IsBreakpoint(2));
}

TEST_F(DebuggerTest, ViewCommandsReload) {
    MyTree.MemoryImage[5] = 0x11;
    AddVariable(0, "Speed", 3);
    Debug("Speed = 8\nEND");
    // The step sets Speed to 8, and memory is changed by hand after it. Both now differ from the
    // project, so each reload has something to undo.
    DebugForm->StepClick(nullptr);
    script_memory[5] = 0x22;
    DebugForm->MemoryClick(nullptr);
    EXPECT_EQ(script_memory[5], 0x11);
    DebugForm->Variables1Click(nullptr);
    EXPECT_EQ(script_variables[16], 3);
    EXPECT_EQ(VariablesShown[16], 3);
    AddBreakpoint(2);
    // Loading the source again drops the breakpoints and goes back to the first line. The variable
    // stays at 3, the project's initial value that the command before it brought back.
    DebugForm->SourceClick(nullptr);
    EXPECT_FALSE(IsBreakpoint(2));
    EXPECT_EQ(script_current_line(), 1);
    EXPECT_EQ(script_get_error(), 0);
    // The variables keep their values.
    EXPECT_EQ(script_variables[16], 3);
}

TEST_F(DebuggerTest, Screenshot) {
    MyTree.MemoryImage[0] = 0x4D;
    AddVariable(0, "Count");
    Debug(
        "' a loop\nFOR Count = 1 TO 3\nMEMWRITEBYTE(Count, Count * 3)\nPRINT 1, Count\nNEXT\nEND");
    DebugForm->Show();
    AddBreakpoint(5);
    for (int i = 0; i < 4; ++i)
        DebugForm->StepClick(nullptr);
    QCoreApplication::processEvents();
    const QImage shot = DebugForm->Widget()->grab().toImage();
    EXPECT_TRUE(shot.save(ShotPath("debugger.png")));
    EXPECT_TRUE(HasRed(shot.convertToFormat(QImage::Format_RGB32)));
}

TEST_F(DebuggerTest, ClosingEitherWindowEndsARunFirst) {
    Debug("WHILE 1\nPRINT 1, \"x\"\nWEND");
    DebugForm->RunClick(nullptr);
    WaitForLog();
    DebugForm->Close();
    EXPECT_FALSE(DebugForm->Running());
    EXPECT_EQ(DebugLog().back().rfind("Run ", 0), 0u);

    // Closing only hides the form, so the same object can be shown again and run once more.
    DebugForm->Show();
    DebugForm->RunClick(nullptr);
    ASSERT_TRUE(DebugForm->Running());
    // Keeps the close query from asking about unsaved changes, so the test needs no scripted
    // answer.
    MyTree.Modified = 0;
    bool canClose = false;
    F()->FormCloseQuery(F(), canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(DebugForm->Running());
}

TEST_F(DebuggerTest, StepIsBoundedByTheStepBudget) {
    // The budget is not part of the form and would carry over to other tests. It is put back
    // before the checks, so a failed one cannot leave the small value behind.
    const uint32_t budget = script_step_budget();
    script_set_step_budget(5000);
    // The second line never ends by itself, so without a limit a single step on it would hang the
    // window's thread.
    Debug("A = 1\nWHILE 1 DO A = A + 1");
    DebugForm->StepClick(nullptr);
    DebugForm->StepClick(nullptr);
    script_set_step_budget(budget);
    EXPECT_TRUE(Contains(DebugLog(), "Step limit reached !"));
    // A value above 1 shows that the loop really ran for a while before the limit ended the step.
    EXPECT_GT(VariablesShown[16], 1);
}

TEST(DebuggerPlaceTest, BesideTheMainWindowClearOfItsMenus) {
    struct Case {
        const char* what;
        // The strip is the part of the main window with its menus, the area the debugger should
        // leave free.
        TRect screen, main, strip;
        TPoint size;
        TRect place;
    };
    // The debugger is not made smaller than this. In the last case only 150 pixels remain below
    // the strip, so it keeps its 300 and covers part of the strip, from 300 to 600.
    const TPoint least(400, 300);
    // Beside the main window comes first: on the right from 900 to 1802, on the left from 1000 -
    // 902 = 98. Failing that it goes to the lower right corner, 1280 - 902 = 378 and 1024 - 645 =
    // 379. With the main window low on the screen it goes above the strip, cut to 500 high. On a
    // small screen it is cut to the 800 width and starts below the strip at 100.
    const std::vector<Case> cases = {
        {"room on the right",
         {0, 0, 1920, 1080},
         {0, 0, 900, 670},
         {0, 0, 900, 110},
         {902, 645},
         {900, 0, 1802, 645}},
        {"room on the left",
         {0, 0, 1920, 1080},
         {1000, 0, 1900, 670},
         {1000, 0, 1900, 110},
         {902, 645},
         {98, 0, 1000, 645}},
        {"start size",
         {0, 0, 1280, 1024},
         {0, 0, 902, 668},
         {0, 0, 902, 110},
         {902, 645},
         {378, 379, 1280, 1024}},
        {"maximised",
         {0, 0, 1280, 1024},
         {0, 0, 1280, 1024},
         {0, 0, 1280, 110},
         {902, 645},
         {378, 379, 1280, 1024}},
        {"low on the screen",
         {0, 0, 1280, 1024},
         {0, 500, 900, 1024},
         {0, 500, 900, 580},
         {902, 645},
         {378, 0, 1280, 500}},
        {"no room whole",
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 0, 800, 100},
         {908, 647},
         {0, 100, 800, 600}},
        {"smaller than its least",
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         {0, 0, 800, 450},
         {908, 647},
         {0, 300, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRect r = DebuggerPlace(c.screen, c.main, c.strip, c.size, least);
        EXPECT_EQ(r, c.place) << r.Left << "," << r.Top << " " << r.Right << "," << r.Bottom;
    }
}

TEST_F(DebuggerTest, TheWindowAsCreated) {
    EXPECT_EQ(DebugForm->Caption(), "oGren Script Debugger V1.0");
    EXPECT_EQ(DebugForm->Step1->ShortCut(), ShortCut(VK_F8, {}));
    EXPECT_EQ(DebugForm->Run1->ShortCut(), ShortCut(VK_F5, {}));
    EXPECT_EQ(DebugForm->ToolButton1->Hint(), "Reset");
    EXPECT_EQ(DebugForm->ToolButton4->Hint(), "Stop");
    EXPECT_TRUE(DebugForm->SynList->ReadOnly());
    EXPECT_EQ(DebugForm->SynList->TabWidth(), 4);
    EXPECT_TRUE(DebugForm->SynList->Gutter()->ShowLineNumbers());
    EXPECT_EQ(DebugForm->SynList->Highlighter(), DebugForm->SynColor);
    EXPECT_FALSE(DebugForm->MemoryEdit->Visible());
    EXPECT_FALSE(DebugForm->VariableEdit->Visible());
    // Already set while nothing runs, so a new form starts out in the stopped state.
    EXPECT_TRUE(StopRequested);
}
