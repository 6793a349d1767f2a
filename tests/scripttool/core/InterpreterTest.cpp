/*
 * Runs whole scripts from source to their end and checks the final variables, the log and the
 * error state. Check does this for one ScriptCase row, and the operator table wraps each
 * expression in an assignment to A and reads A back. The other tests look at what a row cannot
 * show: the depth of the block stack, the line of an error, memory written by side effects and the
 * limit of the evaluation stack. Results lie in globals, so they must be read before the next Run.
 */
#include "InterpreterTestSupport.h"

#include <climits>
#include <utility>

namespace {

using Vars = std::vector<std::pair<int, int32_t>>;
using Lines = std::vector<std::string>;

// A row with three fields expects a normal end: an empty log, state -1 and the end text. Rows for
// failing scripts fill in the rest, with state 1.
struct ScriptCase {
    const char* name;
    std::string source;
    // Pairs of index and expected value; variables not listed are not checked.
    Vars variables;
    // Compared in full, so a logged line that is not listed fails the row.
    Lines log = {};
    int state = -1;
    std::string error = "End of script !";
};

class ScriptRun : public InterpreterTest {
protected:
    void Check(const ScriptCase& c) {
        SCOPED_TRACE(c.name);
        RunResult r = Run(c.source);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.error_text, c.error);
        // Checked after errors too, which shows what ran before the failure: A keeps its 7 when
        // the next line divides by zero.
        for (const auto& [index, value] : c.variables)
            EXPECT_EQ(script_variables[index], value) << "variable " << index;
        EXPECT_EQ(r.log, c.log);
    }
};

TEST_F(ScriptRun, Statements) {
    // GOTO L0 leaves a WHILE and an IF open on each pass; kept entries would overflow the block
    // stack long before A reaches 300. A = 1, 2 and A = 1 TO 2 store the 1 first and fail in the
    // check behind the statement. Numbers in messages can be the code met there: 4C is TO, and 44
    // is the comma of a surplus argument.
    const ScriptCase cases[] = {
        {"assignment", "A = 5\nB = A * 2 + 1", {{VA, 5}, {VB, 11}}},
        {"compound assignments",
         "A = 10\nA += 5\nA -= 3\nA *= 2 + 1\nB = 7\nB /= 2\nC = 7\nC %= 4\nX = 6\nX &= 3\n"
         "Y = 6\nY |= 1\nI = 5\nI++\nI++\nI--",
         {{VA, 25}, {VB, 3}, {VC, 3}, {VX, 2}, {VY, 7}, {VI, 6}}},
        {"system variables", "SYSTICK = 3\nIRCHANNEL = SYSTICK + 1", {{0, 3}, {15, 4}}},
        {"IF 0 / ELIF 1 / ELIF 1 / ELSE runs the first ELIF only",
         "IF 0\nA = 1\nELIF 1\nA = 2\nELIF 1\nA = 3\nELSE\nA = 4\nENDIF\nB = 1",
         {{VA, 2}, {VB, 1}}},
        {"ELSE", "IF 0\nA = 1\nELSE\nA = 4\nENDIF", {{VA, 4}}},
        {"IF taken skips ELSE", "IF 2\nA = 1\nELSE\nA = 4\nENDIF", {{VA, 1}}},
        {"one-line IF and ELSE",
         "X = 1\nIF X THEN Y = 1 ELSE Y = 2\nIF 0 THEN A = 1 ELSE A = 2",
         {{VY, 1}, {VA, 2}}},
        {"one-line IF with a line number",
         "A = 1\nIF A THEN 100\nA = 5\n100 B = A",
         {{VA, 1}, {VB, 1}}},
        {"FOR runs three times and ends at 4",
         "FOR I = 1 TO 3\nA = A + I\nB = B + 1\nNEXT",
         {{VA, 6}, {VB, 3}, {VI, 4}}},
        {"empty FOR ends at limit + step", "FOR I = 5 TO 1\nB = B + 1\nNEXT", {{VB, 0}, {VI, 6}}},
        {"FOR with a negative STEP", "FOR I = 3 TO 1 STEP -1\nB = B + 1\nNEXT", {{VB, 3}, {VI, 0}}},
        {"FOR over a range wider than 32 bits",
         "X = -20000000 * 100\nY = 20000000 * 100\nFOR I = X TO Y\nB = B + 1\nEXIT FOR\nNEXT",
         {{VB, 1}, {VI, -2000000000}}},
        {"the limit is evaluated at every NEXT",
         "C = 2\nFOR I = 1 TO C\nB = B + 1\nC = 4\nNEXT",
         {{VB, 4}, {VI, 5}}},
        {"the step is evaluated at every NEXT",
         "C = 1\nFOR I = 1 TO 10 STEP C\nB = B + 1\nC = 5\nNEXT",
         {{VB, 2}, {VI, 11}}},
        {"FOR ... DO", "FOR I = 1 TO 3 DO A = A + I", {{VA, 6}, {VI, 4}}},
        {"WHILE", "WHILE A < 5\nA = A + 1\nWEND", {{VA, 5}}},
        {"WHILE 0 skips the body", "WHILE 0\nA = 1\nWEND\nB = 1", {{VA, 0}, {VB, 1}}},
        {"WHILE ... DO", "A = 3\nWHILE A > 0 DO A--", {{VA, 0}}},
        {"REPEAT", "REPEAT\nA = A + 1\nUNTIL A >= 3", {{VA, 3}}},
        {"EXIT inside IF inside WHILE",
         "WHILE 1\nA = A + 1\nIF A == 3\nEXIT\nENDIF\nWEND\nB = 1",
         {{VA, 3}, {VB, 1}}},
        {"EXIT LOOP leaves REPEAT",
         "REPEAT\nA = A + 1\nIF A == 2 THEN EXIT LOOP\nUNTIL 0\nB = 1",
         {{VA, 2}, {VB, 1}}},
        {"EXIT FOR drops the WHILE inside",
         "FOR I = 1 TO 10\nWHILE 1\nEXIT FOR\nWEND\nNEXT\nB = I",
         {{VB, 1}, {VI, 1}}},
        {"EXIT leaves a CALL", "CALL S\nA = 1\nEND\nS: EXIT\nB = 1", {{VA, 1}, {VB, 0}}},
        {"CALL and RETURN", "CALL S\nA = A + 10\nEND\nS: A = 1\nRETURN", {{VA, 11}}},
        {"ON 0 GOTO takes the first",
         "ON 0 GOTO L1, L2\nA = 9\nEND\nL1: A = 1\nEND\nL2: A = 2",
         {{VA, 1}}},
        {"ON 1 GOTO takes the second",
         "ON 1 GOTO L1, L2\nA = 9\nEND\nL1: A = 1\nEND\nL2: A = 2",
         {{VA, 2}}},
        {"ON 2 GOTO goes on", "ON 2 GOTO L1, L2\nA = 9\nEND\nL1: A = 1\nEND\nL2: A = 2", {{VA, 9}}},
        {"ON -1 GOTO goes on",
         "ON -1 GOTO L1, L2\nA = 9\nEND\nL1: A = 1\nEND\nL2: A = 2",
         {{VA, 9}}},
        {"ON CALL returns behind the statement",
         "ON 1 CALL S1, S2\nB = 5\nEND\nS1: A = 1\nRETURN\nS2: A = 2\nRETURN",
         {{VA, 2}, {VB, 5}}},
        {"GOTO out of two blocks drops their entries",
         "L0: A = A + 1\nWHILE A < 300\nIF 1\nGOTO L0\nENDIF\nWEND",
         {{VA, 300}}},
        {"END stops", "A = 1\nEND\nA = 2", {{VA, 1}}},
        {"parentheses after a variable only group", "A = B(5)", {{VA, 5}}},
        {"labels and comments", "' start\nL1: A = 1\n# note\nB = 2 ' two", {{VA, 1}, {VB, 2}}},
        {"statement separators", "A = 1 : B = A + 1 : C = B + 1", {{VA, 1}, {VB, 2}, {VC, 3}}},
        {"built-in function statement", "MEMWRITEBYTE(7, 65)\nA = MEMREADBYTE(7)", {{VA, 65}}},
        {"RETURN without CALL", "RETURN", {}, {}, 1, "Stack underflow"},
        {"division by zero", "A = 7\nA = 1 / 0", {{VA, 7}}, {}, 1, "Division by zero"},
        {"MOD by zero", "A = 1 MOD 0", {}, {}, 1, "Division by zero"},
        {"subscripted assignment",
         "A(1) = 5",
         {},
         {},
         1,
         "Eval: Variable is NOT an array (Use DIM)"},
        {"READ has no operation", "READ X", {}, {}, 1, "SEG:CODE[4]=04"},
        {"procedures are refused",
         "WRITEBYTE 1",
         {},
         {},
         1,
         "Unsupported buildin procedure call 314, please report this bug"},
        {"a separator behind a statement",
         "A = 1, 2",
         {{VA, 1}},
         {},
         1,
         "COMMAND SEPARATOR ',' FOUND!"},
        {"a stray code behind a statement",
         "A = 1 TO 2",
         {{VA, 1}},
         {},
         1,
         "PARAM COUNT ERROR @14=4C"},
        {"built-in without parenthesis", "X = MEMREADBYTE 5", {}, {}, 1, "Missing '('"},
        {"UARTCONFIG is refused",
         "A = UARTCONFIG(1)",
         {},
         {},
         1,
         "Unsupported buildin function call 647, please report this bug"},
        {"brackets call no function",
         "A = [1]",
         {},
         {},
         1,
         "Unsupported buildin function call 604, please report this bug"},
        {"one-argument call with two",
         "A = MEMREADBYTE(1, 2)",
         {},
         {},
         1,
         "Core\\Public\\sberr (170): Missing ')'.\n"},
        {"no-argument call with one",
         "A = RTCGETTIME(5)",
         {},
         {"rtcGetTime Hour = 13 : Minute = 45 : Second = 7"},
         1,
         "Missing separator OR parenthesis"},
        {"missing second argument",
         "A = MEMWRITEBYTE(1)",
         {},
         {},
         1,
         "Core\\Public\\sberr (168): Syntax error!\n"},
        {"empty first argument",
         "A = MEMWRITEBYTE(, 2)",
         {},
         {},
         1,
         "Core\\Public\\sberr (168): Syntax error!\n"},
        {"wrong separator",
         "A = MEMWRITEBYTE(1; 2)",
         {},
         {},
         1,
         "Core\\Public\\sberr (169): Syntax error. Missing separator ','.\n"},
        {"one argument too many", "A = MEMWRITEBYTE(1, 2, 3)", {}, {}, 1, "UNKNOWN FUNC=44"},
    };
    for (const ScriptCase& c : cases)
        Check(c);
}

// A block must take its entry off the stack however it is left, or a long loop would pile entries
// up until it overflows.
TEST_F(ScriptRun, StackDepthsAfterBlocks) {
    Run("WHILE 0\nA = 1\nWEND");
    EXPECT_EQ(script_context.stack_depth, 0);
    Run("WHILE 1\nA = A + 1\nIF A == 3\nEXIT\nENDIF\nWEND");
    EXPECT_EQ(script_context.stack_depth, 0);
    Run("FOR I = 1 TO 3\nIF I == 2\nA = 1\nELSE\nB = 1\nENDIF\nNEXT");
    EXPECT_EQ(script_context.stack_depth, 0);
    // Each CALL pushes an entry that no RETURN takes off, so the depth grows by one per call until
    // 255 are held and the next is refused.
    RunResult r = Run("L: CALL L");
    EXPECT_EQ(r.error_text, "Stack overflow");
    EXPECT_EQ(script_context.stack_depth, 255);
    EXPECT_EQ(r.state, 1);
}

TEST_F(ScriptRun, ErrorLineIsTheLineOfTheStatement) {
    RunResult r = Run("GOTO L\nA = 1\nL:\nB = 1 / 0");
    EXPECT_EQ(r.error_line, 4);
    EXPECT_EQ(r.error_text, "Division by zero");
    // A label shares the marker of its line: the jump lands behind it.
    r = Run("GOTO L\nA = 1\nL: B = 1 / 0");
    EXPECT_EQ(r.error_line, 3);
    EXPECT_EQ(r.error_text, "Division by zero");
    r = Run("A = 1\nB = 2\nEND");
    EXPECT_EQ(r.error_line, 3);
    EXPECT_EQ(r.state, -1);
}

struct ValueCase {
    const char* text;
    int32_t value;
};

// Results are signed 32-bit values and wrap: 65536 * 65536 is 2^32 and gives 0. Division truncates
// toward zero and a remainder takes the sign of the left side, so -7 / 2 is -3 and -7 % 2 is -1. A
// shift uses the low five bits of its count: 33 acts as 1, and -1 as 31.
TEST_F(ScriptRun, Operators) {
    // AND, OR and NOT give 0 or 1, while BAND, BOR, XOR and ~ work on the bits. The negated forms
    // invert the whole 32-bit result: 6 EQV 3 is ~5 = -6, 6 NAND 3 is ~2 = -3 and 6 NOR 3 is ~7 =
    // -8.
    const ValueCase cases[] = {
        {"7 / 2", 3},
        {"-7 / 2", -3},
        {"7 \\ 2", 3},
        {"-7 \\ 2", -3},
        {"-7 % 2", -1},
        {"7 MOD -2", 1},
        {"-7 MOD 2", -1},
        {"7 % 3", 1},
        {"1 << 33", 2},
        {"1 << 31", INT_MIN},
        {"-8 >> 1", -4},
        {"-1 >> 31", -1},
        {"1 << -1", INT_MIN},
        {"&H7FFFFFFF + 1", INT_MIN},
        {"&H80000000 - 1", INT_MAX},
        {"&H7FFFFFFF * 2", -2},
        {"65536 * 65536", 0},
        {"-&H80000000", INT_MIN},
        {"&H80000000 / -1", INT_MIN},
        {"&H80000000 \\ -1", INT_MIN},
        {"&H80000000 MOD -1", 0},
        {"&H80000000 % -1", 0},
        {"&H80000000 / 1", INT_MIN},
        {"5 AND 2", 1},
        {"5 AND 0", 0},
        {"0 OR 0", 0},
        {"0 OR 3", 1},
        {"5 && 2", 1},
        {"0 || 2", 1},
        {"5 BAND 2", 0},
        {"5 BOR 2", 7},
        {"6 & 3", 2},
        {"6 | 3", 7},
        {"6 XOR 3", 5},
        {"NOT 5", 0},
        {"NOT 0", 1},
        {"!0", 1},
        {"~5", -6},
        {"6 EQV 3", -6},
        {"6 XNOR 3", -6},
        {"6 NAND 3", -3},
        {"6 NOR 3", -8},
        {"3 > 2", 1},
        {"2 > 3", 0},
        {"2 < 3", 1},
        {"3 < 3", 0},
        {"3 == 3", 1},
        {"3 == 4", 0},
        {"3 >= 3", 1},
        {"2 >= 3", 0},
        {"3 <= 2", 0},
        {"2 <= 2", 1},
        {"2 <> 3", 1},
        {"3 != 3", 0},
        {"+5", 5},
        {"- -5", 5},
        {"-(2 + 3) * 2", -10},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"10 - 2 - 3", 5},
        {"100 / 10 / 5", 2},
        {"1 < 2 AND 3 < 4", 1},
        {"2 * 3 == 6 OR 0", 1},
        {"MEMREADBYTE(0) + 1", 1},
        {"UARTCOUNT(UARTREAD(3)) * 2", 14},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult r = Run(std::string("A = ") + c.text);
        // Needed beside the value check: a script that fails before it assigns can leave A at 0,
        // which some rows expect.
        EXPECT_EQ(r.error_text, "End of script !");
        EXPECT_EQ(script_variables[VA], c.value);
    }
}

TEST_F(ScriptRun, ComparisonsAreExactOnSignedValues) {
    // The large values are products because a decimal literal has at most 8 digits. B is
    // -2000000000 and C is 2000000000, so B - C wraps to a positive number; comparing by the sign
    // of the difference would call B the larger one.
    Run("B = -20000000 * 100\nC = 20000000 * 100\nA = B < C\nX = C < B\nY = B - C");
    EXPECT_EQ(script_variables[VA], 1);
    EXPECT_EQ(script_variables[VX], 0);
    EXPECT_EQ(script_variables[VY], 294967296); // -4000000000 wrapped
}

// The left side already settles both results, yet the right side has to run; the two bytes in
// script_memory prove that the calls were made.
TEST_F(ScriptRun, NoShortCut) {
    Run("A = 0 AND MEMWRITEBYTE(0, 9)\nB = 1 OR MEMWRITEBYTE(1, 8)");
    EXPECT_EQ(script_variables[VA], 0);
    EXPECT_EQ(script_variables[VB], 1);
    EXPECT_EQ(script_memory[0], 9);
    EXPECT_EQ(script_memory[1], 8);
}

// 63 pending operands work; the 64th overflows the evaluation stack.
TEST_F(ScriptRun, EvaluationStackDepth) {
    // nested(2) is A = 1 + (1 + (1)), so the value is depth + 1. Each plus pushes its left
    // operand, which waits for the parentheses behind it, so depth operands are pending at the
    // innermost 1.
    auto nested = [](int depth) {
        std::string text = "A = 1";
        for (int i = 0; i < depth; ++i)
            text += " + (1";
        text += std::string(depth, ')');
        return text;
    };
    RunResult r = Run(nested(63));
    EXPECT_EQ(r.state, -1);
    EXPECT_EQ(script_variables[VA], 64);
    r = Run(nested(64));
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.error_text, "EVAL: STACK OVERFLOW");
}

} // namespace
