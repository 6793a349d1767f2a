// Step, Run, breakpoints and Stop pressed in every order, through the calls
// the debugger window makes: each way through a script ends where Step alone
// ends, with the same state, line, message, control stack, variables, memory,
// file and log.
#include "InterpreterTestSupport.h"
#include "sbfast.h"

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace {

using Snapshot = InterpreterSnapshot;

// The order fixes the places in script_variables: A is at 16 and N at 16 + 9, which Reset relies
// on. Add new names at the end, or change the index there too.
const std::vector<std::string>& WayVariables() {
    static const std::vector<std::string> names = {"A", "B", "C", "D", "X",
                                                   "Y", "I", "J", "K", "N"};
    return names;
}

struct WayScript {
    const char* name;
    std::string source;
};

// Every statement the compiler takes and every block kind, with the errors
// they can stop at.
const std::vector<WayScript>& WayScripts() {
    // The sources are compiled as they stand, and "\n" starts a new line, so the breakpoint
    // numbers used by the tests count from 1 within each string.
    static const std::vector<WayScript> scripts = {
        {"assignments and operators",
         "A = 7\nB = -3\nC = A / B + A \\ B * 2 - A % B + (A MOD B) * 7\nD = A << 3 >> 1\n"
         "X = (A AND B) + (A OR 0) + (A BAND B) + (A BOR B) + (A XOR B) + (A EQV B)\n"
         "Y = (A NAND B) + (A NOR B) + (A XNOR B) + NOT A + ~B + -A\n"
         "I = (A > B) + (A < B) + (A == B) + (A >= B) + (A <= B) + (A <> B)\n"
         "J = &H7FFFFFFF + 1\nK = (A && B) + (A || B) + (A & B) + (A | B)"},
        {"IF ELIF ELSEIF ELSE chain",
         "FOR I = 0 TO 5\nIF I == 0\nA = A + 1\nELIF I == 1\nB = B + 1\nELSEIF I == 2\n"
         "C = C + 1\nELIF I == 3\nD = D + 1\nELSE\nX = X + I\nENDIF\nNEXT"},
        {"IF without ELSE, nested IFs",
         "FOR I = 1 TO 6\nIF I > 2\nIF I MOD 2 == 0\nA = A + I\nENDIF\nELSE\nIF I == 1\nB = 5\n"
         "ELSE\nB = B * 3\nENDIF\nENDIF\nNEXT"},
        {"one-line IF", "FOR I = 1 TO 5\nIF I MOD 2 == 0 THEN A = A + I ELSE B = B + I\n"
                        "IF I > 3 THEN C = C + 1\nIF I == 2 THEN GOTO L\nD = D + 1\nL: NEXT"},
        {"FOR without STEP", "FOR I = 1 TO 4\nA = A + I\nNEXT\nB = I"},
        {"FOR with STEP", "FOR I = 1 TO 10 STEP 3\nA = A + I\nNEXT\nB = I"},
        {"FOR with a negative STEP", "FOR I = 6 TO 1 STEP -2\nA = A * 2 + I\nNEXT\nB = I"},
        {"FOR with a STEP from a variable",
         "K = 2\nFOR I = 0 TO 9 STEP K\nK = K + 1\nA = A + I\nNEXT"},
        {"FOR that does not enter", "FOR I = 5 TO 1\nA = 1\nNEXT\nB = I"},
        {"FOR whose limit changes", "N = 8\nFOR I = 1 TO N\nN = N - 1\nA = A + 1\nNEXT"},
        {"nested FOR", "FOR I = 1 TO 3\nFOR J = I TO 3\nA = A + I * J\nNEXT\nB = B + 1\nNEXT"},
        {"one-line FOR", "FOR I = 1 TO 5 DO A = A + I\nB = A"},
        {"WHILE", "WHILE I < 5\nI = I + 1\nA = A + I\nWEND\nB = 1"},
        {"WHILE that does not enter", "WHILE 0\nA = 1\nWEND\nB = 2"},
        {"nested WHILE with one-line DO",
         "WHILE I < 4\nI = I + 1\nWHILE J < I DO J = J + 1\nX = 0\nWHILE X < J DO X = X + 2\n"
         "A = A + X\nWEND"},
        {"REPEAT UNTIL", "REPEAT\nA = A + 3\nUNTIL A > 10\nREPEAT\nB = B + 1\nUNTIL 1"},
        {"EXIT FOR", "FOR I = 1 TO 9\nIF I == 4\nEXIT FOR\nENDIF\nA = A + I\nNEXT\nB = I"},
        {"EXIT from WHILE inside IF",
         "WHILE 1\nI = I + 1\nIF I > 3\nEXIT\nENDIF\nA = A + I\nWEND\nB = I"},
        {"EXIT LOOP from REPEAT",
         "REPEAT\nI = I + 1\nIF I == 3 THEN EXIT LOOP\nA = A + 1\nUNTIL 0\nB = I"},
        {"EXIT FOR from a WHILE in a FOR",
         "FOR I = 1 TO 5\nJ = 0\nWHILE 1\nJ = J + 1\nIF J > I\nEXIT FOR\nENDIF\nIF J == 2\n"
         "EXIT LOOP\nENDIF\nWEND\nA = A + J\nNEXT\nB = I"},
        {"EXIT from a CALL",
         "FOR I = 1 TO 3\nCALL S\nNEXT\nEND\nS: A = A + 1\nIF I == 2\nEXIT\nENDIF\nB = B + 1\n"
         "RETURN"},
        {"GOTO out of blocks",
         "FOR I = 1 TO 4\nWHILE 1\nIF I > 2\nGOTO L\nENDIF\nA = A + 1\nEXIT\nWEND\nNEXT\n"
         "L: B = I\nREPEAT\nFOR J = 1 TO 3\nIF J == 2 THEN GOTO M\nNEXT\nM: C = C + 1\n"
         "UNTIL C > 2"},
        {"GOTO back to the top of a loop",
         "L: I = I + 1\nFOR J = 1 TO 2\nIF I < 3\nGOTO L\nENDIF\nA = A + J\nNEXT"},
        {"THEN GOTO dropping more than held",
         "GOTO L\nWHILE 1\nL: IF 1 THEN GOTO M\nWEND\nM: A = 1"},
        {"WEND under a GOTO that left its WHILE",
         "FOR I = 1 TO 2\nWHILE A < 3\nA = A + 1\nIF 1\nGOTO W\nENDIF\nW: WEND\nNEXT"},
        {"labels and LABEL", "A = 1\nL1:\nLABEL L2\n\nB = 2\nGOTO L3\nC = 9\nL3:\nD = 3"},
        {"label loop with IF ELSE and IF THEN GOTO",
         "L: I = I + 1\nIF I MOD 3 == 0\nA = A + 1\nELSE\nB = B + 1\nENDIF\n"
         "IF I < 9 THEN GOTO L\nC = A + B"},
        {"CALL and RETURN",
         "FOR I = 1 TO 3\nCALL S\nNEXT\nGOTO E\nS: A = A + I\nIF A > 3\nCALL T\nRETURN\nENDIF\n"
         "RETURN\nT: B = B + 1\nRETURN\nE: C = 1"},
        {"recursion",
         "N = 5\nCALL F\nEND\nF: IF N > 0\nA = A + N\nN = N - 1\nCALL F\nENDIF\nRETURN"},
        {"recursion to the CALL limit", "S: D = D + 1 : CALL S"},
        {"recursion in a FOR to the limit", "S: FOR I = 1 TO 2\nD = D + 1\nCALL S\nNEXT"},
        {"nested WHILE to the limit", "S: WHILE 1\nCALL S\nWEND"},
        {"ON GOTO",
         "FOR I = -1 TO 3\nON I GOTO L0, L1\nA = A + 100\nGOTO N\nL0: A = A + 1\nGOTO N\n"
         "L1: A = A + 10\nN: NEXT"},
        {"ON CALL",
         "FOR I = -1 TO 3\nON I CALL S1, S2\nB = B + 1\nNEXT\nEND\nS1: C = C + 1\nRETURN\n"
         "S2: D = D + I\nRETURN"},
        {"PRINT and GUITEXT",
         "FOR I = 1 TO 3\nPRINT I, \"x\", I * 2\nGUITEXT 1, 2, \"t\"\nNEXT\nPRINT \"end\""},
        {"built-ins",
         "FOR I = 1 TO 3\nMEMWRITEBYTE(I, I * 3)\nMEMWRITEWORD(I + 8, I * 300)\n"
         "MEMWRITEDWORD(I + 8, I * 70000)\nA = A + MEMREADBYTE(I) + MEMREADWORD(I + 8)\n"
         "B = MEMREADDWORD(I + 8)\nNEXT\nC = RTCGETTIME()\nD = RTCGETDATE()\n"
         "SYSFILEWRITE(0, 4, 1)\nX = SYSFILEREAD(0, 4, 64)\nIORELAY(1, 1)\nUARTSENDBUF(1, 0, 2)\n"
         "SYSSETFEEDBACK(1, 2)\nY = GUIGETPAGEID(0)"},
        {"separators and DATA",
         "A = 1 : B = 2 : C = A + B\nX = 5 : WHILE X > 0 DO X = X - 1\nDATA 1, 2, 3\nD = C"},
        {"END in a loop", "FOR I = 1 TO 9\nA = A + I\nIF I == 3\nEND\nENDIF\nNEXT\nB = 1"},
        {"END in a SUB", "CALL S\nA = 2\nS: B = 1\nEND\nRETURN"},
        {"division by zero in a loop", "FOR I = 3 TO -3 STEP -1\nA = A + 12 / I\nNEXT"},
        {"division by zero in a condition", "I = 2\nWHILE 10 / I\nI = I - 1\nWEND"},
        {"division by zero in the limit", "C = 3\nFOR I = 1 TO 100 / C\nC = C - 1\nNEXT"},
        {"RETURN without CALL", "A = 1\nRETURN"},
        {"NEXT without FOR", "GOTO L\nFOR I = 1 TO 2\nL: A = 1\nNEXT"},
        {"READ", "A = 1\nREAD B\nC = 1"},
        {"READ #", "A = 1\nREAD #1, B\nC = 1"},
        {"PRINT #", "A = 1\nPRINT #1, A\nC = 1"},
        {"RESTORE", "DATA 1, 2\nA = 1\nRESTORE L\nL: B = 1"},
        {"built-in procedure", "A = 1\nWRITEBYTE 1, 2\nB = 1"},
        {"built-in without parenthesis", "A = 1\nB = MEMREADBYTE 5"},
        {"UARTCONFIG", "A = 1\nB = UARTCONFIG(1, 2)"},
        {"deep expression", "FOR I = 1 TO 2\nA = " +
                                [] {
                                    std::string s;
                                    // Nests 70 parentheses around a 2, which adds up to 72.
                                    // Whether the run gets a value or stops with an error, the
                                    // ways have to agree on it.
                                    for (int i = 0; i < 70; ++i)
                                        s += "1 + (";
                                    s += "2";
                                    for (int i = 0; i < 70; ++i)
                                        s += ")";
                                    return s;
                                }() +
                                "\nNEXT"},
    };
    return scripts;
}

// A stop request at the n-th log line of a run (0: none).
int stop_at_log = 0;

// Drives the interpreter through its global functions and collects its log. Reset brings a script
// to its first line, Step and Run act as button presses, and Expect compares the state reached
// with a reference. A test has to set name_ before Expect, since failures are reported under it.
class DebuggerWays : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        script_set_log_sink([this](const char* line) {
            log_.emplace_back(line);
            // Asking for the stop from inside the log call puts it at a repeatable point of the
            // run. The count goes on from the last Reset, not from the last Run, and the equality
            // lets it fire once.
            if (stop_at_log > 0 && int(log_.size()) == stop_at_log)
                script_request_stop(true);
        });
    }
    void TearDown() override {
        // The stop count and the decoding switch are global and outlive the fixture. A failed
        // ASSERT can leave a test while decoding is off, so both are put back here.
        stop_at_log = 0;
        script_set_decoding(true);
        InterpreterTest::TearDown();
    }

    // The debugger's Reset, with the project's memory and variable values.
    void Reset() {
        // Gives the variables differing start values, for example 40 for A at index 16, so a way
        // that skips an assignment shows up in the snapshot.
        for (int i = 0; i < ScriptVariableCount; ++i)
            script_variables[i] = i * 5 - 40;
        std::memset(script_file_buffer, 0, sizeof script_file_buffer);
        script_file_length = 0;
        script_error_line = 0;
        script_error_text[0] = 0;
        log_.clear();
        // The step after the reset brings the script to its first line, with that line's statement
        // still to run. StepAlone and RestPlaces count on standing there before the first press.
        script_reset(0, 0);
        script_step(0);
        // Written after the reset and the first step, so that the run starts from this pattern
        // whatever those two did to the memory. The cast keeps the low byte: i = 7 gives 259,
        // stored as 3.
        for (int i = 0; i < ScriptMemorySize; ++i)
            script_memory[i] = uint8_t(i * 37);
        // Replaces the 85 that the loop above gave N, and has to come after it.
        script_variables[16 + 9] = 2; // N
    }
    // Step and Run as the window presses them; false once the script has ended.
    bool Step() {
        // A request left over from an earlier Stop would otherwise act on this press.
        script_request_stop(false);
        if (script_get_error() == 0)
            script_step(0);
        // A nonzero value means that the script has ended, normally or by an error. The press that
        // reaches the end therefore returns false as well.
        return script_get_error() == 0;
    }
    // With a stop_log above 0 the sink asks for a stop at that log line. Unlike Step, this calls
    // the interpreter even when the script has ended, and such a call must leave the final state
    // as it is.
    bool Run(const std::vector<int32_t>& breakpoints = {}, int stop_log = 0) {
        script_request_stop(false);
        stop_at_log = stop_log;
        script_step_to_break(breakpoints.data(), int(breakpoints.size()));
        // Disarmed at once, so that later Steps can log without asking for a stop.
        stop_at_log = 0;
        ++runs_;
        return script_get_error() == 0;
    }
    Snapshot End() { return TakeSnapshot(log_); }

    // Step alone from Reset to the end; the number of steps.
    int StepAlone(Snapshot& end, std::set<int>& lines) {
        // Records in lines the places where a Step comes to rest, beginning with the first line,
        // so the breakpoints taken from it lie on lines the script really reaches.
        Reset();
        int steps = 0;
        lines.insert(script_current_line());
        while (steps < StepCap && Step()) {
            ++steps;
            lines.insert(script_current_line());
        }
        end = End();
        return steps + 1;
    }

    void Expect(const Snapshot& reference, const std::string& way) {
        Snapshot got = End();
        // Adds a failure without leaving the test, so the loops around it test HasFailure to stop
        // early.
        if (!(got == reference)) {
            ADD_FAILURE() << name_ << ", " << way << "\n step alone " << reference.Describe()
                          << "\n this way   " << got.Describe();
        }
        ++ways_;
    }

    static constexpr int StepCap = 2000;
    // Ends the loops of a way that makes no progress, such as a Run that keeps stopping on the
    // same breakpoint. The snapshot then is not the final one and Expect reports it. It lies above
    // StepCap, so a script within that limit has presses enough.
    static constexpr int PressCap = 3000;
    std::string name_;
    int ways_ = 0, runs_ = 0;
};

// Takes the reference once for each script with decoding off, then replays the script from Reset
// in many mixtures of Step, Run, breakpoints and Stop. A mixture may press as it likes, but it has
// to carry on to the end before Expect, because the reference is the final state.
TEST_F(DebuggerWays, EveryWayEndsAsStepAlone) {
    int scripts = 0;
    for (const WayScript& s : WayScripts()) {
        name_ = s.name;
        Compiled c = CompileScript(s.source, WayVariables());
        ASSERT_EQ(c.error, 0) << s.name << ": " << c.text << " (line " << c.line << ")";
        ++scripts;

        // The checked path alone is the reference; the decoded form must agree.
        script_set_decoding(false);
        Snapshot reference;
        std::set<int> lines;
        const int steps = StepAlone(reference, lines);
        ASSERT_LT(steps, StepCap) << s.name;
        // Nonzero is the ended state. A reference taken in the middle of a run would make the
        // comparisons below meaningless.
        ASSERT_NE(reference.state, 0) << s.name;
        // The newlines in the snapshot's log give the number of points to stop at. A script that
        // logs nothing skips the Stop ways altogether.
        const int log_lines = int(std::count(reference.log.begin(), reference.log.end(), '\n'));
        script_set_decoding(true);
        {
            Snapshot decoded;
            // The lines of the checked run go on being used, so a decoded run that rests elsewhere
            // cannot change which breakpoints are tried.
            std::set<int> ignored;
            StepAlone(decoded, ignored);
            if (!(decoded == reference))
                ADD_FAILURE() << s.name << ", Step alone decoded\n checked " << reference.Describe()
                              << "\n decoded " << decoded.Describe();
        }
        Reset();
        Run();
        Expect(reference, "Run alone");

        // K Steps, then Run.
        for (int k = 0; k <= steps; ++k) {
            Reset();
            for (int i = 0; i < k && Step(); ++i) {
            }
            Run();
            Expect(reference, std::to_string(k) + " steps then Run");
        }

        // The set is sorted, so the cut keeps the 16 lowest lines. The loop over single
        // breakpoints still goes through the whole set.
        std::vector<int32_t> all(lines.begin(), lines.end());
        if (all.size() > 16)
            all.resize(16);
        for (int line : lines) {
            const std::vector<int32_t> at = {line};
            // Run to the breakpoint again and again.
            Reset();
            // Run has to leave the line it stands on before it may stop there again, otherwise the
            // loop would use up its presses without moving. The line is compared only while the
            // script still runs.
            for (int p = 0; p < PressCap && Run(at); ++p)
                ASSERT_EQ(script_current_line(), line) << s.name << " breakpoint " << line;
            Expect(reference, "Run with a breakpoint on line " + std::to_string(line));
            // Run to it, Step, Run to it, Step ...
            Reset();
            // The Step carries out the breakpoint's line, so the next Run starts behind it, where
            // the way above starts on it.
            for (int p = 0; p < PressCap && Run(at) && Step(); ++p) {
            }
            Expect(reference, "Run to line " + std::to_string(line) + " and Step in turn");
            // Run to it, Step j times, Run to the end.
            for (int j = 1; j <= 3; ++j) {
                Reset();
                // A Run that has already reached the end skips the Steps; the Run below then meets
                // a finished script.
                if (Run(at))
                    for (int i = 0; i < j && Step(); ++i) {
                    }
                Run();
                Expect(reference, "Run to line " + std::to_string(line) + ", " + std::to_string(j) +
                                      " steps, Run");
            }
            // Step to the line, then Run with the breakpoint there until the end.
            Reset();
            // The line is one where the reference rested, so it is reached within the cap. For the
            // first line the loop takes no step at all.
            for (int i = 0; i < StepCap && script_current_line() != line && Step(); ++i) {
            }
            Step();
            for (int p = 0; p < PressCap && Run(at); ++p) {
            }
            Expect(reference, "Step past line " + std::to_string(line) + ", Run to it");
        }
        // Breakpoints on every line, Steps between the stops growing.
        for (int k = 0; k < 4; ++k) {
            Reset();
            // The number of Steps after stop p is (p + k) % 4. With k = 1 that is 1, 2, 3, 0, 1
            // and so on, so over the four rounds a given stop is followed by each number from 0 to
            // 3.
            for (int p = 0; p < PressCap && Run(all); ++p)
                for (int i = 0; i < (p + k) % 4 && Step(); ++i) {
                }
            Expect(reference, "breakpoints on every line, " + std::to_string(k));
        }
        // Stop at each log line of the run, then Run, or Step to the end.
        for (int n = 1; n <= log_lines; ++n) {
            Reset();
            if (Run({}, n))
                Run();
            Expect(reference, "Stop at log line " + std::to_string(n) + ", Run");
            Reset();
            // The Steps begin wherever the stop left the script, which need not be the start of a
            // line, and go on until the end.
            if (Run({}, n))
                for (int i = 0; i < StepCap && Step(); ++i) {
                }
            Expect(reference, "Stop at log line " + std::to_string(n) + ", Step");
            Reset();
            // n counts from the Reset, so the stop falls into whichever press writes that log
            // line. The presses after it end at breakpoints alone.
            for (int p = 0; p < PressCap && Run(all, n); ++p) {
            }
            Expect(reference, "Stop at log line " + std::to_string(n) + " with breakpoints");
        }
        // Leaves after the first script with a failure, whose remaining ways have still been
        // reported.
        if (HasFailure())
            break;
    }
    // The counts go into the test report and show how much was covered.
    RecordProperty("scripts", scripts);
    RecordProperty("ways", ways_);
    RecordProperty("runs", runs_);
}

TEST_F(DebuggerWays, TheWaysMeetTheSameDecodedForm) {
    // The decoded form one way builds serves the next without a Reset between:
    // Step into a FOR body, Run to the NEXT, Step, Run to the end.
    const char* source = "FOR I = 1 TO 5\nA = A + I\nB = B + A\nNEXT\nC = A + B";
    ASSERT_EQ(CompileScript(source, WayVariables()).error, 0);
    script_set_decoding(false);
    Snapshot reference;
    std::set<int> lines;
    StepAlone(reference, lines);
    script_set_decoding(true);
    for (int k = 1; k <= 8; ++k) {
        Reset();
        for (int i = 0; i < k && Step(); ++i) {
        }
        Run({4});
        EXPECT_EQ(script_current_line(), 4);
        Step();
        Run();
        Expect(reference, std::to_string(k) + " steps, Run to NEXT, Step, Run");
    }
}

// Loops of every shape, long enough for a Stop pressed while they run.
struct StopScript {
    // Goes into the failure messages.
    const char* name;
    std::string source;
    // A line loops by itself: a Stop may end within it.
    bool line_loops = false;
};

const std::vector<StopScript>& StopScripts() {
    // The sources set their counters to 0 themselves, because Reset leaves other values there. The
    // loops make about 20000 passes, nested ones as 200 times 100, which gives a Stop from another
    // thread time to arrive.
    static const std::vector<StopScript> scripts = {
        {"WHILE 1 left by EXIT",
         "I = 0 : A = 0\nWHILE 1\nI = I + 1\nA = A + 1\nIF I >= 20000 THEN EXIT\nWEND\nB = 1"},
        {"WHILE with a condition", "I = 0 : A = 0\nWHILE I < 20000\nI = I + 1\nA = A + 1\nWEND"},
        {"FOR", "A = 0 : B = 0\nFOR I = 1 TO 20000\nA = A + 1\nB = B + 1\nNEXT"},
        {"REPEAT UNTIL", "A = 0 : B = 0\nREPEAT\nA = A + 1\nB = B + 1\nUNTIL A >= 20000"},
        {"label and IF THEN GOTO",
         "A = 0 : B = 0\nL: A = A + 1\nB = B + 1\nIF A < 20000 THEN GOTO L"},
        {"GOTO back to a label line",
         "A = 0 : B = 0\nL:\nA = A + 1\nB = B + 1\nIF A >= 20000 THEN GOTO E\nGOTO L\nE: C = 1"},
        {"WHILE in a FOR",
         "A = 0 : B = 0\nFOR I = 1 TO 200\nJ = 0\nWHILE J < 100\nJ = J + 1\nA = A + 1\nWEND\n"
         "B = B + 1\nNEXT"},
        {"CALL in a FOR",
         "A = 0 : B = 0\nFOR I = 1 TO 20000\nCALL S\nB = B + 1\nNEXT\nEND\nS: A = A + 1\nRETURN"},
        {"IF ELSE in a WHILE",
         "I = 0 : A = 0 : B = 0\nWHILE I < 20000\nI = I + 1\nIF I MOD 2 == 0\nA = A + 1\nELSE\n"
         "B = B + 1\nENDIF\nWEND"},
        {"one-line loops in a FOR",
         "A = 0 : B = 0\nFOR K = 1 TO 200\nFOR I = 1 TO 100 DO A = A + 1\nWHILE B < A DO B = B + "
         "1\n"
         "NEXT",
         true},
        {"separators in a WHILE",
         "I = 0 : A = 0 : B = 0\nWHILE I < 20000\nI = I + 1 : A = A + 1\nB = B + 1\nWEND"},
    };
    return scripts;
}

// Where a call stops: its place, its line, its control stack and the
// script's variables.
std::vector<int32_t> RestPlace() {
    // The variables are part of the key, so a stop at the right place with one assignment lost or
    // done twice does not match a recorded state. The first 16 variables are left out.
    std::vector<int32_t> key = {int32_t(script_context.ip), script_context.line,
                                script_context.stack_depth};
    key.insert(key.end(), script_variables + 16, script_variables + 16 + WayVariables().size());
    return key;
}

// The places where the calls of Run return, found by running on the checked
// path alone; they tell where each line's code lies.
struct RestPlaces {
    // Built by one full run of the script and then used to judge the stops of decoded runs. Add
    // records a state at the start of a line, and Fault compares the present state with what was
    // recorded.
    std::set<std::vector<int32_t>> places;
    std::map<int, uint32_t> line_start; // IP behind the line's marker
    std::set<uint32_t> markers;

    // Call it only while the script stands directly behind a line marker. The marker takes three
    // bytes, so its own address is ip - 3; from any other place the line limits used by Fault
    // would be wrong.
    void Add() {
        places.insert(RestPlace());
        line_start[script_context.line] = script_context.ip;
        markers.insert(script_context.ip - 3);
    }
    // Where the interpreter stands now, a fault or empty.
    std::string Fault(bool line_loops) const {
        const uint32_t ip = script_context.ip;
        const int line = script_context.line;
        const auto start = line_start.find(line);
        if (start == line_start.end())
            return "line " + std::to_string(line) + " has no marker";
        // At the start of a line the whole state must be one that was recorded. A line that loops
        // by itself can be there with its loop half done, a state no recorded rest has, so it goes
        // on to the range check.
        if (ip == start->second && !line_loops)
            return places.count(RestPlace()) != 0 ? "" : "a state no call of Run reaches";
        // Within a line (a loop of its own): the code up to the next marker,
        // with a statement still to run before it.
        const auto next = markers.upper_bound(start->second);
        const uint32_t end = next == markers.end() ? script_context.code_size : *next;
        if (ip < start->second || ip >= end)
            return "ip " + std::to_string(ip) + " is outside the line's code";
        // Looks for a byte other than an end mark or a filler; the first one found means that
        // something on the line is left to run. If there is none, the interpreter should already
        // be showing the next line.
        for (uint32_t p = ip; p < end; ++p)
            if (script_context.code[p] != CODE_EOC && script_context.code[p] != CODE_NOP12 &&
                script_context.code[p] != CODE_NOP13)
                return "";
        return "the line has ended";
    }
};

TEST_F(DebuggerWays, StopInEveryLoopShapeMarksTheNextLineToRun) {
    // The fixed seed repeats the sequence of draws, but they are scaled by the measured run time,
    // so the places where the script stops still vary.
    std::mt19937 random(67);
    for (const StopScript& s : StopScripts()) {
        name_ = s.name;
        Compiled c = CompileScript(s.source, WayVariables());
        ASSERT_EQ(c.error, 0) << s.name << ": " << c.text << " (line " << c.line << ")";
        script_set_decoding(false);
        Reset();
        RestPlaces rests;
        rests.Add();
        while (script_get_error() == 0) {
            // Calls the interpreter directly, without the step cap, as these scripts take far more
            // than 2000 steps. The state is recorded only while the script runs, since at the end
            // it no longer stands behind a marker.
            script_step(1);
            if (script_get_error() == 0)
                rests.Add();
        }
        const Snapshot reference = End();
        script_set_decoding(true);

        // Run in a thread of its own, Stop after a while, as the window does.
        auto run_and_stop = [&](std::chrono::microseconds after) {
            // Cleared before the thread starts. Clearing it later could wipe out the request made
            // below, and the script would run on to its end.
            script_request_stop(false);
            std::thread run([] { script_step_to_break(nullptr, 0); });
            const auto until = std::chrono::steady_clock::now() + after;
            // Waits by polling the clock, because a sleep may last much longer than the few
            // microseconds asked for.
            while (std::chrono::steady_clock::now() < until) {
            }
            script_request_stop(true);
            // The interpreter's state is global, so it is read or changed again only when the
            // thread has finished.
            run.join();
        };
        Reset();
        // With no wait the request may come before the thread has entered the interpreter. Where
        // it stops is not checked here, only that a following Run still reaches the reference.
        run_and_stop(std::chrono::microseconds(0));
        Run();
        Expect(reference, "Stop at once, Run");
        // Moments of Stop spread over the time a whole Run takes.
        Reset();
        const auto t0 = std::chrono::steady_clock::now();
        Run();
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - t0);
        // Each draw is divided by four below, so the four waits of one round add up to no more
        // than a whole run. With 2000 microseconds measured, a wait is at most 500.
        std::uniform_int_distribution<int64_t> moment(0, std::max<int64_t>(1, whole.count()));

        int stopped = 0;
        for (int k = 0; k < 40; ++k) {
            Reset();
            // Stop, then Step; stopped again and again within one run.
            for (int press = 0; press < 4 && script_get_error() == 0; ++press) {
                run_and_stop(std::chrono::microseconds(moment(random) / 4));
                // The script ended before the Stop came, which is no failure but does not count as
                // a stop either.
                if (script_get_error() != 0)
                    break;
                ++stopped;
                const int line = script_current_line();
                if (const std::string fault = rests.Fault(s.line_loops); !fault.empty()) {
                    ADD_FAILURE() << s.name << ": after Stop at line " << line << " ip "
                                  << script_context.ip << ": " << fault;
                    break;
                }
                // False means that this Step ended the script, so there is no resting place to
                // check; the final comparison still follows.
                if (!Step())
                    break;
                // The place has to be right after the Step too, as the Step may have started in
                // the middle of a line.
                if (const std::string fault = rests.Fault(s.line_loops); !fault.empty()) {
                    ADD_FAILURE() << s.name << ": Step after a Stop at line " << line << ": "
                                  << fault;
                    break;
                }
            }
            // Finishes what the stops left. A statement lost or repeated at one of them would show
            // in the counters, which reach 20000 in the plain FOR script.
            Run();
            Expect(reference, "Stop and Step in turn, Run");
            if (HasFailure())
                break;
        }
        // If the script had ended before each Stop, no place would have been checked and the test
        // would pass without testing anything.
        EXPECT_GT(stopped, 0) << s.name << ": no Stop came before the end";
        if (HasFailure())
            break;
    }
}

} // namespace
