/*
 * Drives the interpreter step by step and checks where it stops, what has run by then and how it
 * reports its end. Load takes source and LoadCode raw bytes; script_step then executes the
 * resulting image. A step normally stops at a line marker, before that line runs, so a statement's
 * effect shows after the following step. The state is global, and changes made by hand to bc_image
 * count from the next script_reset. Error state 0 lets the script go on, -1 is the normal end, 1 a
 * run-time error and -32 no image.
 */
#include "InterpreterTestSupport.h"

#include <climits>

namespace {

class InterpreterLoop : public InterpreterTest {};

TEST_F(InterpreterLoop, ResetAndFirstStep) {
    // Filled with 7 so that a cleared variable can be told from one that was left alone.
    for (int32_t& v : script_variables)
        v = 7;
    Load("' comment\n\nA = 1\nB = 2");
    EXPECT_EQ(script_get_error(), 0);
    EXPECT_EQ(script_current_line(), 0);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(script_variables[i], 0) << i;
    EXPECT_EQ(script_variables[22], 7); // beyond the image's variable count
    script_step(0);
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(script_variables[VA], 0);

    // keep = 1 keeps the values.
    script_variables[VB] = 42;
    script_reset(0, 1);
    EXPECT_EQ(script_variables[VB], 42);
    script_reset(0, 0);
    EXPECT_EQ(script_variables[VB], 0);
}

TEST_F(InterpreterLoop, StepWithRunStopsAtEveryMarker) {
    Load("A = 1\n\nB = 2");
    script_step(1);
    EXPECT_EQ(script_current_line(), 1);
    EXPECT_EQ(script_variables[VA], 0);
    script_step(1);
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(script_variables[VA], 1);
    EXPECT_EQ(script_variables[VB], 0);
    script_step(1);
    EXPECT_EQ(script_variables[VB], 2);
    EXPECT_EQ(script_get_error(), -1);
    EXPECT_EQ(std::string(script_error_text), "End of script !");
}

TEST_F(InterpreterLoop, StepPassesMarkerRuns) {
    // A label line and a code line: run = 0 passes both markers at once.
    Load("L1:\nA = 1");
    script_step(0);
    EXPECT_EQ(script_current_line(), 2);
    Load("L1:\nA = 1");
    script_step(1);
    EXPECT_EQ(script_current_line(), 1);
    script_step(1);
    EXPECT_EQ(script_current_line(), 2);
    EXPECT_EQ(script_variables[VA], 0);

    // A continuation line has a marker of its own.
    Load("A = 1 + &\n2\nB = A");
    script_step(0);
    EXPECT_EQ(script_current_line(), 2);
    script_step(0);
    EXPECT_EQ(script_variables[VA], 3);
    EXPECT_EQ(script_current_line(), 3);
}

TEST_F(InterpreterLoop, EndCheckCanPassAMarker) {
    // "A =" has no expression: its end check passes line 2's marker and goes on.
    Load("A =\nB = 2\nC = 3");
    script_step(1);
    EXPECT_EQ(script_current_line(), 1);
    script_step(1);
    EXPECT_EQ(script_variables[VB], 2);
    EXPECT_EQ(script_current_line(), 3);
    EXPECT_EQ(script_variables[VC], 0);
}

TEST_F(InterpreterLoop, AfterAnErrorAStepOnlyMovesOn) {
    Load("A = 1 / 0\nB = 1");
    script_step(1);
    script_step(1);
    ASSERT_EQ(script_get_error(), 1);
    uint32_t ip = script_context.ip;
    ASSERT_EQ(script_context.code[ip], 0x15);
    // It moves past line 2's marker; the line stays the one the error is on.
    script_step(1);
    EXPECT_EQ(script_get_error(), 1);
    EXPECT_EQ(script_context.ip, ip + 3);
    EXPECT_EQ(script_current_line(), 1);
    EXPECT_EQ(script_variables[VB], 0);
    EXPECT_EQ(std::string(script_error_text), "Division by zero");
}

TEST_F(InterpreterLoop, NoImage) {
    // A 0 in the first byte counts as no image. The buffer is global, so the byte is put back at
    // the end.
    uint8_t saved = bc_image[0];
    bc_image[0] = 0;
    script_reset(0, 0);
    EXPECT_EQ(script_get_error(), -32);
    script_step(1);
    EXPECT_EQ(script_get_error(), -32);
    bc_image[0] = saved;
}

TEST_F(InterpreterLoop, DivisionOverflowWraps) {
    // Run under the sanitizers: no trap and no report.
    RunResult r = Run("B = &H80000000\nC = -1\nA = B / C\nX = B MOD C\nY = B \\ C\nI = B % C");
    EXPECT_EQ(r.state, -1);
    EXPECT_EQ(script_variables[VA], INT_MIN);
    EXPECT_EQ(script_variables[VX], 0);
    EXPECT_EQ(script_variables[VY], INT_MIN);
    EXPECT_EQ(script_variables[VI], 0);
    // INT_MAX squared is 2^62 - 2^32 + 1, whose low 32 bits are 1. The loop passes its two values,
    // wraps to the smallest int, which is below the limit again, and leaves on the fourth pass.
    r = Run("A = &H80000000\nA = A - 1\nB = -A\nC = A * A\nFOR I = &H7FFFFFFE TO &H7FFFFFFF\nX = X "
            "+ 1\n"
            "IF X > 3 THEN EXIT FOR\nNEXT");
    EXPECT_EQ(r.state, -1) << r.error_text;
    EXPECT_EQ(script_variables[VA], INT_MAX);
    EXPECT_EQ(script_variables[VB], -INT_MAX);
    EXPECT_EQ(script_variables[VC], 1);
    // The FOR variable wraps past the largest value and the loop goes on.
    EXPECT_EQ(script_variables[VX], 4);
}

TEST_F(InterpreterLoop, StepBudgetEndsAOneLineLoop) {
    script_set_step_budget(1000);
    Load("L: GOTO L");
    script_step(0);
    EXPECT_EQ(script_current_line(), 1);
    log_.clear();
    script_step(0);
    EXPECT_EQ(script_get_error(), 0);
    EXPECT_EQ(script_current_line(), 1);
    EXPECT_EQ(log_, std::vector<std::string>{"Step limit reached !"});

    Load("WHILE 1 DO X = X + 1");
    script_step(0);
    script_step(0);
    // Kept to show that the next step takes up the loop where the budget cut it, instead of
    // starting over.
    int32_t first = script_variables[VX];
    EXPECT_GT(first, 0);
    script_step(0);
    EXPECT_GT(script_variables[VX], first);
    EXPECT_EQ(script_get_error(), 0);
}

TEST_F(InterpreterLoop, BudgetDoesNotBoundRunMode) {
    script_set_step_budget(10);
    Load("WHILE X < 5000 DO X = X + 1");
    script_step(1);
    script_step(1);
    EXPECT_EQ(script_variables[VX], 5000);
    for (const std::string& line : log_)
        EXPECT_NE(line, "Step limit reached !");
}

TEST_F(InterpreterLoop, StopEndsAOneLineLoop) {
    Load("WHILE 1 DO SYSWAKEUP()");
    int calls = 0;
    // The sink is called from inside the running step, so the request arrives while the loop is
    // busy. Exactly 50 calls show that no further pass runs after it.
    script_set_log_sink([&](const char*) {
        if (++calls == 50)
            script_request_stop(true);
    });
    script_step(1);
    script_step(1);
    EXPECT_EQ(calls, 50);
    EXPECT_EQ(script_get_error(), 0);
    EXPECT_EQ(script_current_line(), 1);
    // While the request stands nothing runs; withdrawn, the loop goes on.
    script_step(1);
    EXPECT_EQ(calls, 50);
    script_request_stop(false);
    script_set_log_sink([&](const char*) {
        if (++calls == 80)
            script_request_stop(true);
    });
    script_step(1);
    EXPECT_EQ(calls, 80);
    // A standing request holds back later steps, so it is withdrawn here.
    script_request_stop(false);
}

TEST_F(InterpreterLoop, VariableCountZeroClearsOne) {
    script_variables[0] = 5;
    script_variables[1] = 6;
    // A count of 0 is taken as 1: variable 0 is cleared and variable 1 keeps its 6.
    LoadCode({0x27}, 0);
    EXPECT_EQ(script_context.variable_count, 1);
    EXPECT_EQ(script_variables[0], 0);
    EXPECT_EQ(script_variables[1], 6);
}

TEST_F(InterpreterLoop, HeaderIsBounded) {
    for (int32_t& v : script_variables)
        v = 3;
    LoadCode({0x16, 0x04, 0x10, 0x00, 0x0B, 0x3D, 0x01, 0x05, 0x00, 0x00, 0x00, 0x14, 0x27}, 5000);
    EXPECT_EQ(script_context.variable_count, 1024);
    EXPECT_EQ(script_variables[1023], 0);

    // A code size past the image is cut to what the image holds.
    uint32_t huge = 0xFFFFFFF0;
    // The header holds the code size in four bytes at offset 16 and the label count at offset 24.
    std::memcpy(bc_image + 16, &huge, 4);
    script_reset(0, 0);
    EXPECT_EQ(script_context.code_size, CodeBufferLimit);
    // A label count past the image leaves no code.
    std::memcpy(bc_image + 24, &huge, 4);
    script_reset(0, 0);
    EXPECT_EQ(script_context.code_size, 0u);
    script_step(1);
    EXPECT_EQ(script_get_error(), 1);
    EXPECT_EQ(std::string(script_error_text), "SEG:CODE[0]=00");
}

struct CodeCase {
    const char* name;
    Bytes code;
    const char* error;
};

TEST_F(InterpreterLoop, DamagedAndUnproducedCodes) {
    // The code of "A =" up to its expression, six bytes long, so a tail starts at index 6. In the
    // first row the tail fills 6 to 8, and the read past it is reported at 9.
    const Bytes let_a = {0x16, 0x04, 0x10, 0x00, 0x0B, 0x3D};
    auto with = [&](Bytes tail) {
        Bytes b = let_a;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const CodeCase cases[] = {
        {"operand past the end", with({0x01, 0x05, 0x00}), "SEG:CODE[9]=00"},
        {"string operand past the end", with({0x03, 0x40, 0x00}), "Not support string data"},
        {"float literal", with({0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0x14, 0x27}),
         "Not support float data"},
        {"text in an expression", with({0x03, 0x01, 0x00, 'x', 0x14, 0x27}),
         "Not support string data"},
        {"power", with({0x0C, '^', 0x14, 0x27}), "Not support operator"},
        {"unknown comparison", with({0x0B, 0x20, 0x14, 0x27}), "Not support operator"},
        {"external function", with({0x0F, 0, 0, 0, 0, 0x14, 0x27}), "Not support operator"},
        {"user function", with({0x11, 0, 0, 0, 0, 0x14, 0x27}), "UNKNOWN FUNC=17"},
        {"pop from an empty stack", with({0x06, 0x14, 0x27}), "Stack underflow"},
        {"unknown statement code", {0x30, 0x14, 0x27}, "SEG:CODE[1]=14"},
        {"assignment to a literal", {0x16, 0x01, 0, 0, 0, 0, 0x14, 0x27}, "NOT A VARIABLE"},
        {"FOR without a variable",
         {0x1F, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0x14, 0x27},
         "NOT A VARIABLE"},
        {"FOR without TO",
         {0x1F, 0x0D, 0, 0x0D, 0, 0x04, 0x10, 0x00, 0x01, 1, 0, 0, 0, 0x14, 0x27},
         "Core\\Public\\sberr (168): Syntax error!\n"},
        {"ON of an unknown kind",
         {0x19, 0x0C, 0x00, 0x00, 0x00, 0x55, 0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0x14, 0x14, 0x27},
         "ON x: INTERNAL ERROR"},
        {"running off the end", {0x17, 0x40, 0x00, 0x00}, "SEG:CODE[64]=00"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadCode(c.code);
        // Stops at the first state other than 0. The limit of 10 makes a row that reports nothing
        // fail below instead of stepping on.
        for (int i = 0; i < 10 && script_get_error() == 0; ++i)
            script_step(1);
        EXPECT_EQ(script_get_error(), 1);
        EXPECT_EQ(std::string(script_error_text), c.error);
    }
}

} // namespace
