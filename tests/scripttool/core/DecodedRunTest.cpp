// The decoded run loop against the checked one: the same image, stepped the
// same way, must leave the same context, variables, memory, error and log
// after every call, also for damaged images and statements that fall back.
#include "InterpreterTestSupport.h"
#include "sbfast.h"

#include <cstdio>
#include <random>

namespace {

// What one script_step call leaves behind.
using Snapshot = InterpreterSnapshot;

// Each plan is applied to both loops, so a difference between two traces can only come from the
// decoding switch.
struct StepPlan {
    // An upper limit: Trace leaves sooner once the script has ended or failed and another call
    // changes nothing.
    int calls = 200;
    uint32_t budget = 20000; // codes per call
    bool mixed = false;      // alternate run = 0 and run = 1
};

// Trace puts the shared interpreter globals into one starting state, runs an image and records a
// snapshot after each call. Compare does this twice, with decoding off and on, and looks for the
// first call where the two differ.
class DecodedRun : public InterpreterTest {
protected:
    void TearDown() override {
        // Traces and tests leave the global switch as they last set it, so it goes back on here
        // for the tests that follow.
        script_set_decoding(true);
        InterpreterTest::TearDown();
    }

    Snapshot Take() { return TakeSnapshot(log_); }

    // Loads the image into bc_image and steps it; one snapshot per call.
    std::vector<Snapshot> Trace(const Bytes& image, const StepPlan& plan, bool decoding) {
        // Set before script_reset, so the reset and all calls of this trace see the same mode.
        script_set_decoding(decoding);
        std::memset(script_memory, 0, sizeof script_memory);
        // The file outlives a reset, so its bytes and length are cleared by hand; otherwise the
        // second trace would start with what the first one wrote.
        std::memset(script_file_buffer, 0, sizeof script_file_buffer);
        script_file_length = 0;
        // Before the reset each variable gets a value of its own, 14 at index 2 for instance, in
        // place of what the previous trace left there.
        for (int i = 0; i < ScriptVariableCount; ++i)
            script_variables[i] = i * 7;
        // The image already counts its 64-byte header, so the zeros reach 80 bytes past its end.
        // Damaged code that runs off the end by less than that reads the same zeros in both
        // traces, not the remains of a longer image.
        std::memset(bc_image, 0, 64 + image.size() + 16);
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // zero bytes.
        if (!image.empty())
            std::memcpy(bc_image, image.data(), image.size());
        // The snapshots include the error, so its line and text must not carry over from the
        // previous trace.
        script_error_line = 0;
        script_error_text[0] = 0;
        script_set_step_budget(plan.budget);
        log_.clear();
        script_reset(0, 1);
        std::vector<Snapshot> trace;
        for (int i = 0; i < plan.calls; ++i) {
            // Odd calls go through script_run, even ones through script_step, so the two ways of
            // running have to take over from each other in the middle of a script.
            if (plan.mixed && i % 2) {
                // run = 1 as the debugger's Run, with the budget of a step.
                script_context.work_limit = plan.budget;
                script_run(1, &script_context);
            } else {
                script_step(0);
            }
            trace.push_back(Take());
            // The error is also nonzero at END, where it is -1. At least four calls are made, and
            // the trace ends only when the last two snapshots are equal, so calls after the end
            // are compared too. In a mixed plan those two calls are one of each kind. The test of
            // i comes before trace[i - 1] is read.
            if (script_get_error() != 0 && i > 2 && trace[i - 1] == trace[i])
                break;
        }
        return trace;
    }

    // Both loops give the same trace; returns how many calls it had.
    size_t Compare(const Bytes& image, const StepPlan& plan, const std::string& name) {
        std::vector<Snapshot> checked = Trace(image, plan, false);
        std::vector<Snapshot> decoded = Trace(image, plan, true);
        // Not an ASSERT: with unequal lengths the loop below still runs over the common part and
        // names the first call that differs.
        EXPECT_EQ(checked.size(), decoded.size()) << name;
        for (size_t i = 0; i < std::min(checked.size(), decoded.size()); ++i) {
            if (!(checked[i] == decoded[i])) {
                ADD_FAILURE() << name << ": call " << i << "\n checked " << checked[i].Describe()
                              << "\n decoded " << decoded[i].Describe();
                // Later calls start from a state that already differs, so only the first
                // difference is reported.
                break;
            }
        }
        return checked.size();
    }

    // A compile error marks the test as failed but does not stop it; the image is returned as it
    // is.
    static Bytes Image(const std::string& source) {
        Compiled c = CompileScript(source);
        EXPECT_EQ(c.error, 0) << source << ": " << c.text;
        return c.image;
    }
};

// Repeat("1 + (", 2) gives "1 + (1 + (", and zero times gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string r;
    for (int i = 0; i < times; ++i)
        r += text;
    return r;
}

// Scripts that reach every decoded statement and every way back to the
// checked path.
const std::vector<std::pair<const char*, std::string>>& Scripts() {
    static const std::vector<std::pair<const char*, std::string>> scripts = {
        {"empty FOR", "FOR I = 1 TO 300\nNEXT\nA = I"},
        {"FOR with arithmetic", "FOR I = 1 TO 200\nA = A + I * 3 MOD 7\nNEXT"},
        {"WHILE with IF/ELSE",
         "I = 0\nWHILE I < 150\nI = I + 1\nIF I MOD 3 == 0\nA = A + 1\nELSE\nB = B + 1\nENDIF\n"
         "WEND"},
        {"one-line loops", "WHILE X < 500 DO X = X + 1\nFOR I = 1 TO 400 DO Y = Y - I"},
        {"FOR with STEP", "FOR I = 50 TO 1 STEP -3\nA = A + I\nNEXT\nFOR I = 1 TO 40 STEP B\nNEXT"},
        {"limit changed in the body", "C = 20\nFOR I = 1 TO C\nC = C - 1\nNEXT"},
        {"short forms at their edges",
         "I = -7\nX = &H80000000\nWHILE I < 7\nI = I + 1\nX = X + -1\nIF I MOD -1 == 0\n"
         "A = A + 1\nENDIF\nIF I MOD -3 == -1\nB = B + 1\nENDIF\nIF X MOD -1 == 0\n"
         "C = C + 1\nENDIF\nWEND\nIF I MOD 0 == 0\nY = 1\nENDIF"},
        {"ELIF chain",
         "FOR I = 0 TO 40\nIF I MOD 4 == 0\nA = A + 1\nELIF I MOD 4 == 1\nB = B + 1\nELSEIF I "
         "MOD 4 == 2\nC = C + 1\nELSE\nX = X + 1\nENDIF\nNEXT"},
        {"REPEAT UNTIL", "REPEAT\nA = A + 2\nUNTIL A > 300\nREPEAT\nB = B + 1\nUNTIL 1"},
        {"CALL RETURN",
         "FOR I = 1 TO 30\nCALL S\nNEXT\nGOTO E\nS: A = A + I\nIF A > 100\nRETURN\nENDIF\n"
         "RETURN\nE: B = 1"},
        {"GOTO out of blocks",
         "FOR I = 1 TO 10\nWHILE 1\nIF I > 5\nGOTO L\nENDIF\nEXIT\nWEND\nNEXT\nL: A = I\nGOTO "
         "M\nM: B = 2"},
        {"ON GOTO and CALL",
         "FOR I = 0 TO 5\nON I GOTO L0, L1\nA = A + 100\nGOTO N\nL0: A = A + 1\nGOTO N\nL1: A = "
         "A + 10\nN: ON I CALL S1, S2\nNEXT\nEND\nS1: B = B + 1\nRETURN\nS2: C = C + 1\nRETURN"},
        {"operators",
         "A = -5\nB = 3\nC = A / B + A \\ B * 2 - A % B + (A MOD B) * 7\nX = A << 3 >> 1\n"
         "Y = (A AND B) + (A OR 0) + (A BAND B) + (A BOR B) + (A XOR B) + (A EQV B)\n"
         "I = (A NAND B) + (A NOR B) + (A XNOR B) + NOT A + ~B + -A + (A > B) + (A < B) + "
         "(A == B) + (A >= B) + (A <= B) + (A <> B) + (A && B) + (A || B) + (A & B) + (A | B)\n"
         "A = A(5) + ((B))\nB = &H7FFFFFFF + 1\nC = &H80000000 / -1"},
        {"division by zero in an assignment", "FOR I = 3 TO -3 STEP -1\nA = 12 / I\nNEXT"},
        {"division by zero in a condition", "I = 2\nWHILE 10 / I\nI = I - 1\nWEND"},
        {"division by zero in the limit", "C = 3\nFOR I = 1 TO 100 / C\nC = C - 1\nNEXT"},
        {"division by zero in the step", "C = 3\nFOR I = 1 TO 100 STEP 10 / C\nC = C - 1\nNEXT"},
        {"division by zero in UNTIL", "I = 3\nREPEAT\nI = I - 1\nUNTIL 5 / I == 9"},
        {"unused division", "I = 2\nWHILE I > -2\nA = (10 / I)(3)\nI = I - 1\nWEND"},
        {"built-in in a limit", "FOR I = 1 TO MEMREADBYTE(0) + 20\nA = A + 1\nNEXT"},
        {"built-ins and PRINT in a loop",
         "FOR I = 1 TO 5\nMEMWRITEBYTE(I, I * 3)\nPRINT 1, I, \"x\"\nA = MEMREADBYTE(I)\nNEXT"},
        {"nested CALLs overflow", "L: CALL L"},
        {"nested IFs overflow", "S: IF 1\nCALL S\nENDIF"},
        {"nested WHILEs overflow", "S: WHILE 1\nCALL S\nWEND"},
        {"nested REPEATs overflow", "S: REPEAT\nCALL S\nUNTIL 0"},
        {"RETURN without CALL", "A = 1\nRETURN"},
        {"WEND after a GOTO", "GOTO L\nWHILE 0\nL: A = 1\nWEND"},
        {"ENDIF after a GOTO", "GOTO L\nIF 1\nL: A = 1\nENDIF"},
        {"ELSE and ELIF without IF", "GOTO L\nIF 1\nL: A = 1\nELIF A\nB = 1\nELSE\nC = 1\nENDIF"},
        {"NEXT without FOR", "GOTO L\nFOR I = 1 TO 2\nL: A = 1\nNEXT"},
        {"UNTIL without REPEAT", "GOTO L\nREPEAT\nL: A = 1\nUNTIL 1"},
        {"GOTO dropping more than held", "IF 1\nGOTO L\nENDIF\nL: WHILE 1\nGOTO M\nWEND\nM: A = 1"},
        {"NEXT under an IF entry", "FOR I = 1 TO 3\nIF 1\nON 0 GOTO L\nENDIF\nL: NEXT"},
        {"statement separators", "A = 1 : B = 2 : C = A + B\nX = 5 : WHILE X > 0 DO X = X - 1"},
        {"label runs", "A = 1\nL1:\nL2:\n\nB = 2\nGOTO L3\nL3:\nC = 3"},
        {"END in the middle", "A = 1\nEND\nB = 2"},
        {"one-line GOTO loop", "L: A = A + 1 : GOTO L"},
        {"label loop with IF THEN GOTO",
         "L: I = I + 1\nIF I MOD 3 == 0\nA = A + 1\nELSE\nB = B + 1\nENDIF\nIF I < 40 THEN GOTO L\n"
         "FOR X = 1 TO 3\nWHILE 1\nIF X > 1 THEN GOTO M\nEXIT\nWEND\nM: NEXT"},
        {"THEN GOTO dropping more than held",
         "GOTO L\nWHILE 1\nL: IF 1 THEN GOTO M\nWEND\nM: A = 1"},
        {"WEND under a GOTO that left its WHILE",
         "FOR I = 1 TO 2\nWHILE A < 3\nA = A + 1\nIF 1\nGOTO W\nENDIF\nW: WEND\nNEXT"},
        // Expressions past the decoded form's bounds, and one past the
        // evaluation stack.
        {"long sum", "FOR I = 1 TO 3\nA = " + Repeat("B + ", 600) + "1\nNEXT"},
        {"deep left operands", "FOR I = 1 TO 3\nA = " + Repeat("I * ", 300) + "1\nNEXT"},
        {"nested parentheses", "A = " + Repeat("1 + (", 60) + "2" + Repeat(")", 60)},
        {"parentheses past the stack", "A = " + Repeat("1 + (", 70) + "2" + Repeat(")", 70)},
    };
    return scripts;
}

TEST_F(DecodedRun, CompiledScriptsStepAlike) {
    // With 20000 codes a call gets far; with 7 or 1 the budget runs out again and again, so the
    // snapshots also compare where each loop breaks off. 300 calls of one code need not reach the
    // end of a script, as only the traces have to match.
    const StepPlan plans[] = {
        {300, 20000, false}, {300, 20000, true}, {300, 7, false}, {300, 1, true}};
    for (const auto& [name, source] : Scripts()) {
        // The compiler and Trace both write to bc_image, so the image is held in a vector of its
        // own and serves all four plans.
        Bytes image = Image(source);
        for (const StepPlan& plan : plans)
            Compare(image, plan, std::string(name) + " budget " + std::to_string(plan.budget));
    }
}

TEST_F(DecodedRun, DecodedLoopsRunToTheEnd) {
    // The loops above reach END in both modes, with the values the language gives.
    script_set_decoding(true);
    // Compare would accept two loops that are wrong in the same way, so this test checks against
    // values worked out in C++.
    RunResult r = Run("FOR I = 1 TO 300\nA = A + I * 3 MOD 7\nNEXT\nWHILE B < 10 DO B = B + 1");
    EXPECT_EQ(r.state, -1);
    // The product comes before MOD, in the script as in C++: I = 5 adds 15 MOD 7 = 1, where 5 * (3
    // MOD 7) would add 15.
    int expected = 0;
    for (int i = 1; i <= 300; ++i)
        expected += i * 3 % 7;
    EXPECT_EQ(script_variables[VA], expected);
    EXPECT_EQ(script_variables[VB], 10);
    EXPECT_EQ(script_variables[VI], 301);
}

TEST_F(DecodedRun, LoopStatementsAreDecoded) {
    // Every statement these loops reach runs in the decoded form.
    script_set_decoding(true);
    for (const char* source :
         {"FOR I = 1 TO 30\nA = A + I * 3 MOD 7\nNEXT",
          "WHILE I < 30\nI = I + 1\nIF I MOD 3 == 0\nA = A + 1\nELSE\nB = B + 1\nENDIF\nWEND",
          "REPEAT\nCALL S\nUNTIL A > 5\nEND\nS: A = A + 1\nRETURN",
          "L: I = I + 1\nIF I MOD 3 == 0\nA = A + 1\nELSE\nB = B + 1\nENDIF\nIF I < 30 THEN GOTO "
          "L"}) {
        SCOPED_TRACE(source);
        Load(source);
        // The scripts must run before the table is looked at, as the check is about statements
        // they reach. The cap of 200 keeps a script that never ends from hanging the test.
        for (int i = 0; i < 200 && script_get_error() == 0; ++i)
            script_step(0);
        int decoded = 0;
        for (uint32_t p = 0; p < script_context.code_size; ++p) {
            // Indexed by code offset; it is null where no statement has been entered, such as at
            // offsets inside a statement.
            const ScriptFastOp* op = script_decoded.op_at[p];
            if (op == nullptr)
                continue;
            ++decoded;
            // The FOR and the end code are left to the checked path.
            uint8_t code = script_context.code[p];
            if (code != CODE_FOR && code != CODE_STOP && code != CODE_END) {
                // This one shared entry hands a statement to the checked path, so finding it at
                // another code means that the statement was not decoded.
                EXPECT_NE(op, &script_decoded.checked) << "offset " << p;
            }
        }
        // Without this floor an empty table would pass, since the loop above would have nothing to
        // check.
        EXPECT_GE(decoded, 5);
    }
}

TEST_F(DecodedRun, StopRequestHoldsBeforeADecodedStatement) {
    script_set_decoding(true);
    Load("WHILE 1 DO X = X + 1");
    // WHILE 1 has no end, so the script is still running when the stop is requested, wherever this
    // call returned.
    script_step(0);
    script_request_stop(true);
    int32_t before = script_variables[VX];
    // Kept beside X because a stop taken after the WHILE condition would leave X alone but could
    // move ip.
    uint32_t ip = script_context.ip;
    script_step(1);
    EXPECT_EQ(script_variables[VX], before);
    EXPECT_EQ(script_context.ip, ip);
    // The request stays set until it is taken back, and would hold up the next script.
    script_request_stop(false);
}

TEST_F(DecodedRun, ImageOverwrittenWithoutReset) {
    // A compile into bc_image under a loaded context: the run goes on over
    // the new bytes, as the checked loop reads them.
    auto trace = [&](bool decoding) {
        script_set_decoding(decoding);
        // Cleared in both rounds because the snapshots compare the error as well.
        script_error_line = 0;
        script_error_text[0] = 0;
        Load("A = 1\nB = 2\nC = 3\nX = 4\nY = 5");
        std::vector<Snapshot> t;
        script_step(0);
        script_step(0);
        // Taken before the overwrite, so a difference in the first two steps shows at index 0 and
        // is not blamed on the new bytes.
        t.push_back(Take());
        // The sources differ only in their constants, so the variables tell which bytes a
        // statement was read from: 3 in C comes from the old image, 30 from the new one. Entries
        // decoded from the old bytes must not be used any more.
        Compiled other = CompileScript("A = 10\nB = 20\nC = 30\nX = 40\nY = 50");
        EXPECT_EQ(other.error, 0);
        for (int i = 0; i < 6; ++i) {
            script_step(0);
            t.push_back(Take());
        }
        return t;
    };
    std::vector<Snapshot> checked = trace(false);
    std::vector<Snapshot> decoded = trace(true);
    // An ASSERT, because the loop below indexes both traces by the length of the first.
    ASSERT_EQ(checked.size(), decoded.size());
    for (size_t i = 0; i < checked.size(); ++i)
        EXPECT_TRUE(checked[i] == decoded[i]) << i << "\n checked " << checked[i].Describe()
                                              << "\n decoded " << decoded[i].Describe();
}

// How the debugger's Run is pressed: its breakpoint lines, the work limit of
// each call, and a stop requested when the log has so many lines (0: never;
// -1: before the run starts).
struct RunPlan {
    std::vector<int32_t> breakpoints;
    uint32_t budget;
    int stop_at_log = 0;
};

// Compares script_run_to_break with the loop of single script_run(1) calls that it stands for. A
// press is one use of Run, and its result is the snapshot at its end together with the number of
// calls it took.
class RunToBreak : public DecodedRun {
protected:
    // Presses Run up to presses times; each press ends as the loop of
    // script_run(1) calls ends (by_entry false) or by script_run_to_break.
    std::vector<std::pair<Snapshot, uint32_t>> Presses(const Bytes& image, const RunPlan& plan,
                                                       bool decoding, bool by_entry) {
        script_set_decoding(decoding);
        std::memset(script_memory, 0, sizeof script_memory);
        for (int i = 0; i < ScriptVariableCount; ++i)
            script_variables[i] = i * 3;
        std::memset(bc_image, 0, 64 + image.size() + 16);
        std::memcpy(bc_image, image.data(), image.size());
        script_error_line = 0;
        script_error_text[0] = 0;
        log_.clear();
        // Takes the place of the usual sink, so that a stop can arrive while a statement is
        // running. It holds plan by reference and must be replaced before this method returns.
        script_set_log_sink([this, &plan](const char* line) {
            log_.emplace_back(line);
            // The log only grows during the presses, so equality asks for the stop once, at
            // exactly that line; the next press takes the request back.
            if (plan.stop_at_log > 0 && int(log_.size()) == plan.stop_at_log)
                script_request_stop(true);
        });
        script_reset(0, 1);
        // With no breakpoints this may be null, which goes with a count of 0.
        const int32_t* lines = plan.breakpoints.data();
        const int count = int(plan.breakpoints.size());
        auto is_break = [&](int32_t line) {
            return std::find(plan.breakpoints.begin(), plan.breakpoints.end(), line) !=
                   plan.breakpoints.end();
        };
        std::vector<std::pair<Snapshot, uint32_t>> presses;
        // The cap is for scripts that never end and for small budgets; END and errors leave
        // earlier, as both make the error nonzero.
        for (int press = 0; press < 40 && script_get_error() == 0; ++press) {
            // With -1 each press starts with the stop already requested. The loop below still
            // makes one call before it looks, so it counts 1, and script_run_to_break has to
            // return the same.
            script_request_stop(plan.stop_at_log == -1);
            script_context.work_limit = plan.budget;
            uint32_t calls = 0;
            if (by_entry) {
                calls = script_run_to_break(&script_context, lines, count);
            } else {
                // The reference behaviour, spelled out: call, then look for a reason to stop.
                while (script_get_error() == 0) {
                    ++calls;
                    // A true left by the previous press would otherwise end this one after its
                    // first call.
                    script_context.work_limit_reached = false;
                    script_run(1, &script_context);
                    // The line is tested only after a call, so a press that begins on a breakpoint
                    // moves off it first and does not stop there again at once.
                    if (script_context.work_limit_reached || script_context.stop_requested.load() ||
                        is_break(script_current_line()))
                        break;
                }
            }
            presses.emplace_back(Take(), calls);
        }
        script_request_stop(false);
        // The usual sink returns here, before the reference to plan can go stale.
        script_set_log_sink([this](const char* line) { log_.emplace_back(line); });
        return presses;
    }
};

TEST_F(RunToBreak, StopsWhereTheLoopOfLineCallsStops) {
    // The rows give breakpoint lines, budget and stop. They cover free runs, breakpoints, budgets
    // that run out between breakpoints, a stop from the first or third log line, and a stop that
    // is there from the start.
    const RunPlan plans[] = {
        {{}, 100000},    {{3}, 100000},  {{2, 4, 7}, 50},   {{}, 7},          {{5}, 100000, 1},
        {{}, 100000, 3}, {{1, 3}, 1, 0}, {{2}, 100000, -1}, {{6, 6, 9}, 300},
    };
    for (const auto& [name, source] : Scripts()) {
        Bytes image = Image(source);
        for (size_t k = 0; k < std::size(plans); ++k) {
            const RunPlan& plan = plans[k];
            // The slowest and plainest way serves as the measure: checked path, one script_run
            // call per line.
            auto reference = Presses(image, plan, false, false);
            std::string what = std::string(name) + " plan " + std::to_string(k);
            // The remaining three combinations, so that a failure tells whether decoding, the
            // entry or only the two together are to blame.
            for (auto [decoding, by_entry] :
                 {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
                auto got = Presses(image, plan, decoding, by_entry);
                EXPECT_EQ(reference.size(), got.size()) << what;
                for (size_t i = 0; i < std::min(reference.size(), got.size()); ++i) {
                    // The call count is compared too, so script_run_to_break must not only stop at
                    // the same place but also report how many line calls it replaced.
                    if (!(reference[i].first == got[i].first) ||
                        reference[i].second != got[i].second) {
                        ADD_FAILURE()
                            << what << " decoding " << decoding << " entry " << by_entry
                            << ": press " << i << "\n loop  " << reference[i].first.Describe()
                            << " calls " << reference[i].second << "\n other "
                            << got[i].first.Describe() << " calls " << got[i].second;
                        break;
                    }
                }
            }
        }
        // One failing script is enough; its plans have all been tried by now.
        if (HasFailure())
            break;
    }
}

TEST_F(RunToBreak, RunsALoopInOneCallAndStopsAtItsBreakpoint) {
    // Without breakpoints one call runs to END, standing for the calls of
    // script_run(1) that return at each line.
    const char* source = "FOR I = 1 TO 100\nA = A + I\nNEXT\nB = A";
    Load(source);
    script_context.work_limit = 0;
    uint32_t line_calls = 0;
    while (script_get_error() == 0) {
        script_run(1, &script_context);
        ++line_calls;
    }
    // The body alone is passed 100 times and each pass takes at least one call.
    EXPECT_GT(line_calls, 100u);
    Load(source);
    // The number counted above is the expected result, so the test holds no figure of its own for
    // calls per line.
    EXPECT_EQ(script_run_to_break(&script_context, nullptr, 0), line_calls);
    EXPECT_EQ(script_get_error(), -1);
    // The sum 1 + 2 + ... + 100.
    EXPECT_EQ(script_variables[VB], 5050);
    // A breakpoint on the body stops before its first and its next pass.
    Load(source);
    const int32_t body[] = {2};
    // The stop comes before the line runs, so A is still 0 although the FOR has been passed.
    EXPECT_EQ(script_run_to_break(&script_context, body, 1), 2u);
    EXPECT_EQ(script_current_line(), 2);
    EXPECT_EQ(script_variables[VA], 0);
    EXPECT_EQ(script_run_to_break(&script_context, body, 1), 2u);
    EXPECT_EQ(script_current_line(), 2);
    EXPECT_EQ(script_variables[VA], 1);
    EXPECT_EQ(script_variables[VI], 2);
    // After END nothing runs.
    Load("A = 1");
    EXPECT_EQ(script_run_to_break(&script_context, nullptr, 0), 2u);
    // The error is already -1, so no call is made and the count is 0, just as the loop of line
    // calls would not be entered.
    EXPECT_EQ(script_run_to_break(&script_context, nullptr, 0), 0u);
    EXPECT_EQ(script_get_error(), -1);
}

// Damaged images: compiled scripts with bytes changed, cut short or lengthened,
// and code of random bytes.
TEST_F(DecodedRun, DamagedImagesStepAlike) {
    // A fixed seed gives the same images in each run, so a round number in a failure message is
    // enough to find the image again.
    std::mt19937 random(20261214);
    std::vector<Bytes> images;
    for (const auto& [name, source] : Scripts())
        images.push_back(Image(source));
    // Random code may loop forever, so both plans are small: at most 60 calls. Even rounds take
    // the first plan and odd rounds the second.
    const StepPlan plans[] = {{60, 50, true}, {60, 1000, false}};
    for (int round = 0; round < 1500; ++round) {
        Bytes image = images[random() % images.size()];
        // The code follows a 64-byte header; the damage below starts at offset 64.
        size_t code_size = image.size() - 64;
        // Kinds 0 and 1 change bytes, 2 cuts the code short and 3 replaces it. An image with too
        // little code for its kind falls through to the last branch, which also keeps the modulo
        // from dividing by zero.
        int kind = int(random() % 4);
        if (kind < 2 && code_size > 0) {
            int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i) {
                size_t at = 64 + random() % code_size;
                // About one change in three takes any byte; the others stay between 0 and 41.
                image[at] = random() % 3 == 0 ? uint8_t(random()) : uint8_t(random() % 0x2A);
            }
        } else if (kind == 2 && code_size > 1) {
            // The new code length lies between 0 and code_size - 1, so the image is always shorter
            // and may have no code at all.
            image.resize(64 + random() % code_size);
        } else {
            // Between 1 and 48 bytes, which can be shorter or longer than the code that was there;
            // the header is kept.
            code_size = 1 + random() % 48;
            image.resize(64 + code_size);
            for (size_t i = 64; i < image.size(); ++i)
                image[i] = random() % 2 ? uint8_t(random() % 0x2A) : uint8_t(random());
        }
        // The header takes the new length at offset 16, so it agrees with the bytes that are
        // really there and the damage stays in the code.
        uint32_t length = uint32_t(image.size() - 64);
        std::memcpy(image.data() + 16, &length, 4);
        Compare(image, plans[round % 2], "round " + std::to_string(round));
        if (HasFailure())
            break;
    }
}

} // namespace
