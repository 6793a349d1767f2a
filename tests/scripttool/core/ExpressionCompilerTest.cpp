/*
 * Checks how an expression text becomes postfix byte code, which texts are refused with which
 * message, and how number literals are read. Most tests go through CompileExpression, which opens
 * the compiler, compiles one text and copies the outcome out before closing it. One test compiles
 * a two-line script to see the line, text and console output of a conversion error, and one calls
 * bc_parse_literal directly. The compiler keeps its state in the global bc_state, so the order of
 * calls in CompileExpression matters.
 */
#include "ScriptTestSupport.h"

#include "bctext.h"
#include "sberr.h"

#include <gtest/gtest.h>

namespace {

// Compiles one expression text with the default variables; the code it appends.
struct ExprResult {
    int error;
    std::string text;
    // Empty for blank text and for the texts in the Errors table, but a refused DO leaves its
    // finished expression here.
    Bytes code;
};

// Runs one bc_init to bc_close session per call and returns everything by value. With strings
// false, a quoted text in the expression is an error.
ExprResult CompileExpression(const std::string& text, bool strings = false) {
    bc_init();
    // Names are looked up while the text is compiled, so the variables must be declared first; an
    // undeclared name ends in "Wrong variable name".
    for (const std::string& v : DefaultVariables())
        bc_declare_variable(v.c_str());
    bc_state.strings_allowed = strings;
    script_compile_expression(text.c_str());
    // The bytes are copied out of bc_state here, because its buffer must not be read after
    // bc_close.
    ExprResult r{bc_get_error(), script_error_text,
                 Bytes(bc_state.code.data, bc_state.code.data + bc_state.code.length)};
    bc_close();
    return r;
}

struct ExprCase {
    const char* text;
    Bytes expected; // the 0x14 behind the expression included
};

// The code works on one current value and a stack: an operand loads the value, push saves it, and
// pop with an operator joins the saved left side with the current right side. For 1 + 2 * 3 the 1
// and the 2 are pushed and the 3 is loaded; the first pop joins 2 and 3 to 6, the second joins 1
// and 6 to 7.
TEST(ExpressionCompiler, PostfixTable) {
    // These bytes name an operator class, and the second argument of op() picks the operator
    // inside it. A class can span precedence levels or spellings: ADD holds + (0) and - (1) but
    // also << (0x1C) and >> (0x1D). AND and && give the same bytes, as do => and >=, while % (7)
    // and MOD (8) stay apart.
    const int ADD = 0x07, MUL = 0x08, UNR = 0x09, LOG = 0x0A, CMP = 0x0B;
    // Parentheses stay in the code as 0x0D and 0x0E, even when doubled or empty, and a unary
    // operator follows its operand without push or pop. A() drops its empty pair, while A(5) and
    // RTCGETTIME() keep theirs. A call is 0x10, the function number as a word, then the arguments;
    // [1] takes the same form under number 604.
    const ExprCase cases[] = {
        // the worked example
        {"1 + 2 * 3",
         E().i32(1).push().i32(2).push().i32(3).pop().op(MUL, 4).pop().op(ADD, 0).eoc().build()},
        {"1 * 2 + 3",
         E().i32(1).push().i32(2).pop().op(MUL, 4).push().i32(3).pop().op(ADD, 0).eoc().build()},
        // left associative
        {"A - B - C",
         E().var(VA).push().var(VB).pop().op(ADD, 1).push().var(VC).pop().op(ADD, 1).eoc().build()},
        // unary binds tighter than every binary operator
        {"-A*B", E().var(VA).op(UNR, 1).push().var(VB).pop().op(MUL, 4).eoc().build()},
        {"NOT A AND B", E().var(VA).op(UNR, 3).push().var(VB).pop().op(LOG, 0x0A).eoc().build()},
        {"2 * -3", E().i32(2).push().i32(3).op(UNR, 1).pop().op(MUL, 4).eoc().build()},
        {"+A", E().var(VA).op(UNR, 0).eoc().build()},
        {"~A", E().var(VA).op(UNR, 2).eoc().build()},
        {"!A", E().var(VA).op(UNR, 3).eoc().build()},
        {"- -A", E().var(VA).op(UNR, 1).op(UNR, 1).eoc().build()},
        {"-(A + 1)", E().raw({0x0D})
                         .var(VA)
                         .push()
                         .i32(1)
                         .pop()
                         .op(ADD, 0)
                         .raw({0x0E})
                         .op(UNR, 1)
                         .eoc()
                         .build()},
        // comparisons bind tighter than AND
        {"1 < 2 AND 3 < 4", E().i32(1)
                                .push()
                                .i32(2)
                                .pop()
                                .op(CMP, 0x15)
                                .push()
                                .i32(3)
                                .push()
                                .i32(4)
                                .pop()
                                .op(CMP, 0x15)
                                .pop()
                                .op(LOG, 0x0A)
                                .eoc()
                                .build()},
        {"A + 1 > B * 2", E().var(VA)
                              .push()
                              .i32(1)
                              .pop()
                              .op(ADD, 0)
                              .push()
                              .var(VB)
                              .push()
                              .i32(2)
                              .pop()
                              .op(MUL, 4)
                              .pop()
                              .op(CMP, 0x14)
                              .eoc()
                              .build()},
        {"(1 + 2) * 3", E().raw({0x0D})
                            .i32(1)
                            .push()
                            .i32(2)
                            .pop()
                            .op(ADD, 0)
                            .raw({0x0E})
                            .push()
                            .i32(3)
                            .pop()
                            .op(MUL, 4)
                            .eoc()
                            .build()},
        {"((A))", E().raw({0x0D, 0x0D}).var(VA).raw({0x0E, 0x0E}).eoc().build()},
        {"()", E().raw({0x0D, 0x0E}).eoc().build()},
        // every operator symbol and word
        {"A / B", E().var(VA).push().var(VB).pop().op(MUL, 5).eoc().build()},
        {"A \\ B", E().var(VA).push().var(VB).pop().op(MUL, 6).eoc().build()},
        {"A % B", E().var(VA).push().var(VB).pop().op(MUL, 7).eoc().build()},
        {"A MOD B", E().var(VA).push().var(VB).pop().op(MUL, 8).eoc().build()},
        {"A << B", E().var(VA).push().var(VB).pop().op(ADD, 0x1C).eoc().build()},
        {"A >> B", E().var(VA).push().var(VB).pop().op(ADD, 0x1D).eoc().build()},
        {"A > B", E().var(VA).push().var(VB).pop().op(CMP, 0x14).eoc().build()},
        {"A < B", E().var(VA).push().var(VB).pop().op(CMP, 0x15).eoc().build()},
        {"A == B", E().var(VA).push().var(VB).pop().op(CMP, 0x16).eoc().build()},
        {"A >= B", E().var(VA).push().var(VB).pop().op(CMP, 0x17).eoc().build()},
        {"A => B", E().var(VA).push().var(VB).pop().op(CMP, 0x17).eoc().build()},
        {"A <= B", E().var(VA).push().var(VB).pop().op(CMP, 0x18).eoc().build()},
        {"A =< B", E().var(VA).push().var(VB).pop().op(CMP, 0x18).eoc().build()},
        {"A <> B", E().var(VA).push().var(VB).pop().op(CMP, 0x19).eoc().build()},
        {"A != B", E().var(VA).push().var(VB).pop().op(CMP, 0x19).eoc().build()},
        {"A && B", E().var(VA).push().var(VB).pop().op(LOG, 0x0A).eoc().build()},
        {"A || B", E().var(VA).push().var(VB).pop().op(LOG, 0x0B).eoc().build()},
        {"A & B", E().var(VA).push().var(VB).pop().op(LOG, 0x12).eoc().build()},
        {"A | B", E().var(VA).push().var(VB).pop().op(LOG, 0x11).eoc().build()},
        {"A AND B", E().var(VA).push().var(VB).pop().op(LOG, 0x0A).eoc().build()},
        {"A OR B", E().var(VA).push().var(VB).pop().op(LOG, 0x0B).eoc().build()},
        {"A BAND B", E().var(VA).push().var(VB).pop().op(LOG, 0x12).eoc().build()},
        {"A BOR B", E().var(VA).push().var(VB).pop().op(LOG, 0x11).eoc().build()},
        {"A XOR B", E().var(VA).push().var(VB).pop().op(LOG, 0x13).eoc().build()},
        {"A EQV B", E().var(VA).push().var(VB).pop().op(LOG, 0x0C).eoc().build()},
        {"A NAND B", E().var(VA).push().var(VB).pop().op(LOG, 0x0E).eoc().build()},
        {"A NOR B", E().var(VA).push().var(VB).pop().op(LOG, 0x0F).eoc().build()},
        {"A XNOR B", E().var(VA).push().var(VB).pop().op(LOG, 0x10).eoc().build()},
        // OR is on the AND level, so it binds as loosely as AND, from the left
        {"A OR B AND C", E().var(VA)
                             .push()
                             .var(VB)
                             .pop()
                             .op(LOG, 0x0B)
                             .push()
                             .var(VC)
                             .pop()
                             .op(LOG, 0x0A)
                             .eoc()
                             .build()},
        // built-in calls and variables with parentheses
        {"MEMREADBYTE(5)", E().raw({0x10}).word(638).raw({0x0D}).i32(5).raw({0x0E}).eoc().build()},
        {"MEMWRITEBYTE(1, A + 1)", E().raw({0x10})
                                       .word(641)
                                       .raw({0x0D})
                                       .i32(1)
                                       .sep(',')
                                       .var(VA)
                                       .push()
                                       .i32(1)
                                       .pop()
                                       .op(ADD, 0)
                                       .raw({0x0E})
                                       .eoc()
                                       .build()},
        {"RTCGETTIME()", E().raw({0x10}).word(655).raw({0x0D, 0x0E}).eoc().build()},
        {"MEMREADBYTE 5", E().raw({0x10}).word(638).i32(5).eoc().build()},
        {"MEMREADBYTE$(1)", E().raw({0x10}).word(638).raw({0x0D}).i32(1).raw({0x0E}).eoc().build()},
        {"A()", E().var(VA).eoc().build()},
        {"A(5)", E().var(VA).raw({0x0D}).i32(5).raw({0x0E}).eoc().build()},
        {"[1]", E().raw({0x10}).word(604).raw({0x0D}).i32(1).raw({0x0E}).eoc().build()},
        {"SYSTICK + IRCHANNEL", E().var(0).push().var(15).pop().op(ADD, 0).eoc().build()},
        // lists, separator words and comments
        {"1, 2; 3 # 4", E().i32(1).sep(',').i32(2).sep(';').i32(3).sep('#').i32(4).eoc().build()},
        {"1 TO 10 STEP 2", E().i32(1).raw({0x4C}).i32(10).raw({0x4D}).i32(2).eoc().build()},
        {"X THEN", E().var(VX).raw({0x4E}).eoc().build()},
        {"A ' comment", E().var(VA).eoc().build()},
        {"(1, 2)", E().raw({0x0D}).i32(1).sep(',').i32(2).raw({0x0E}).eoc().build()},
        // literals in expressions
        {"&H7FFFFFFF + 1", E().i32(0x7FFFFFFF).push().i32(1).pop().op(ADD, 0).eoc().build()},
        {"0x10", E().i32(16).eoc().build()},
        {"&X10", E().i32(16).eoc().build()},
        {"12345678", E().i32(12345678).eoc().build()},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        ExprResult r = CompileExpression(c.text);
        EXPECT_EQ(r.error, 0) << r.text;
        // Both sides go through Hex so that a mismatch prints as readable bytes.
        EXPECT_EQ(Hex(r.code), Hex(c.expected));
    }
}

// Not even the closing 0x14 is written for blank text, so it differs from an expression by its
// code length alone.
TEST(ExpressionCompiler, EmptyTextEmitsNothing) {
    EXPECT_TRUE(CompileExpression("").code.empty());
    EXPECT_TRUE(CompileExpression("   ").code.empty());
}

TEST(ExpressionCompiler, TextLiteralsOnlyWhereAllowed) {
    // The separator ends the number before it without a 0x14 of its own; one 0x14 closes the whole
    // list.
    ExprResult r = CompileExpression("1, \"Hi\"", true);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(Hex(r.code), Hex(E().i32(1).sep(',').str("Hi").eoc().build()));
    r = CompileExpression("\"x\"");
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.text, "Not support string data");
}

// Messages are compared whole, quotes and blanks included. A number with more than 8 digits, a
// point or an exponent is reported as float, while one that runs into a letter or a second point
// is a numeric error. A surplus ) gives the same message as a missing one.
TEST(ExpressionCompiler, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {"123456789", "Not support float data: ' 123456789 '"},
        {"1.0", "Not support float data: ' 1.0 '"},
        {"2E5", "Not support float data: ' 2E5 '"},
        {"12A", "Error on numeric expression"},
        {"1.2.3", "Error on numeric expression"},
        {"A ^ 2", "Not support operator: '^'"},
        {"A = B", "Unknown operator: '='"},
        {"A @ B", "Unknown operator: '@'"},
        {"$I32", "Unknown operator: '$'"},
        {"PRINT", "Statement PRINT must be on the left side (the first keyword of the line)"},
        {"WRITEBYTE",
         "Statement WRITEBYTE must be on the left side (the first keyword of the line)"},
        {"NOWHERE + 1", "Wrong variable name: NOWHERE"},
        {"(1", "Missing ')'"},
        {"1)", "Missing ')'"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        ExprResult r = CompileExpression(text);
        EXPECT_EQ(r.error, 1);
        EXPECT_EQ(r.text, message);
        // A refused text leaves no code, even where a good operand came first, as the A in A ^ 2.
        EXPECT_TRUE(r.code.empty()) << Hex(r.code);
    }
}

// DO ends the expression; its body needs a block word to close.
TEST(ExpressionCompiler, DoWithoutBlockWord) {
    // The expression is complete when DO is met, so its bytes and the 0x14 stay in the code
    // although the call reports an error.
    ExprResult r = CompileExpression("A DO B = 1");
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.text, "Invalid use of DO keyword");
    EXPECT_EQ(Hex(r.code), Hex(E().var(VA).eoc().build()));
    // With nothing behind it DO is ignored.
    r = CompileExpression("A DO");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(Hex(r.code), Hex(E().var(VA).eoc().build()));
}

// The converter's own checks: the flag grows and the current line and text are set.
TEST(ExpressionCompiler, InternalErrorsSetLineAndText) {
    // The rows break on an operator where an operand is due, or on something else where a ) or a
    // separator is due. TO is no argument separator, so (1 TO 2) fails like (1 2).
    const std::pair<const char*, const char*> cases[] = {
        {"A = > 1", "EXPR: SYNTAX ERROR (1st OP)"},
        {"A = (1 2)", "EXPR: MISSING ')'"},
        {"A = MEMREADBYTE(1 2)", "EXPR: MISSING ')'"},
        {"A = MEMREADBYTE(1 TO 2)", "EXPR: MISSING ')'"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        // Plants an older error, so that a text left over from before cannot meet the checks
        // below.
        script_set_error(99, "older");
        // The report goes to stdout, so the capture must be open before the compile starts.
        testing::internal::CaptureStdout();
        Compiled r = CompileScript(std::string("PRINT 1\n") + text);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(r.error, 0);
        EXPECT_EQ(r.line, 2);
        EXPECT_EQ(r.text, message);
        EXPECT_NE(out.find(std::string("C Core\\Compile\\ceval:")), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(", : 2, ") + message + " (CS:IP="), std::string::npos)
            << out;
        EXPECT_TRUE(r.image.empty());
    }
}

struct LiteralCase {
    const char* text;
    BcLiteralKind kind;
    // Compared for LiteralInteger only; the 0 in float and error rows is a filler.
    int32_t value;
    // Where pos must end: behind the literal and its white space, or on the offending character in
    // the error rows. "12A" gives 2, the index of the A.
    size_t consumed;
};

// Decimal numbers are limited by length, not by value: 00000001 has 8 characters and is 1, while
// 000000001 has 9 and is a float. Prefixed numbers keep their low 32 bits instead, so &HFFFFFFFF
// is -1. In binary and octal a digit out of range is passed without changing the value: &B102
// reads 1 and 0 and stays at 2. A letter there is an error, and &H without digits is 0.
TEST(ExpressionCompiler, LiteralRules) {
    const LiteralCase cases[] = {
        {"0", LiteralInteger, 0, 1},
        {"7 ", LiteralInteger, 7, 2}, // white space behind is passed
        {"12345678", LiteralInteger, 12345678, 8},
        {"00000001", LiteralInteger, 1, 8},
        {"123456789", LiteralFloat, 0, 9},
        {"000000001", LiteralFloat, 0, 9}, // longer than 8 characters
        {"1.0", LiteralFloat, 0, 3},
        {".5", LiteralFloat, 0, 2},
        {"1E5", LiteralFloat, 0, 3},
        {"1E+5", LiteralFloat, 0, 4},
        {"2e-3", LiteralFloat, 0, 4},
        {"1.2.3", LiteralError, 0, 3},
        {"12A", LiteralError, 0, 2},
        {"&H7FFFFFFF", LiteralInteger, 0x7FFFFFFF, 10},
        {"&HFFFFFFFF", LiteralInteger, -1, 10},
        {"&H123456789", LiteralInteger, 0x23456789, 11}, // the low 32 bits
        {"&Hff", LiteralInteger, 255, 4},
        {"&HG", LiteralError, 0, 2},
        {"0x10", LiteralInteger, 16, 4},
        {"0X1f", LiteralInteger, 31, 4},
        {"&X10", LiteralInteger, 16, 4},
        {"0x1G", LiteralError, 0, 3},
        {"&B101", LiteralInteger, 5, 5},
        {"&B102", LiteralInteger, 2, 5}, // '2' is read but not counted
        {"0b11", LiteralInteger, 3, 4},
        {"&O17", LiteralInteger, 15, 4},
        {"&O19", LiteralInteger, 1, 4},
        {"0o7", LiteralInteger, 7, 3},
        {"&B12A", LiteralError, 0, 4},
        {"&Z1", LiteralError, 0, 1},
        {"&H", LiteralInteger, 0, 2},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.text);
        // pos is both the start of reading and the place reached, so it goes back to 0 for each
        // row.
        size_t pos = 0;
        int32_t value = 0;
        std::string text;
        BcLiteralKind kind = bc_parse_literal(c.text, pos, value, text);
        EXPECT_EQ(kind, c.kind);
        if (c.kind == LiteralInteger) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(pos, c.consumed);
    }
}

} // namespace
