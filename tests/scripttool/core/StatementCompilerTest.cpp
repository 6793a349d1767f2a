/*
 * Compiles short scripts and compares the byte code, the image, the error text and the error line
 * with exact expected values; no script is run here. Most tests go through CompileScript and
 * compare its result with an Asm chain, shown as hex so that a mismatch can be read, or with a row
 * of an ErrorCase table. The compiler state, the last image and the error text are globals that
 * outlive a compile, and several tests depend on that. Tests that call the bc_ functions
 * themselves therefore start with bc_init and finish with bc_close.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Spells out all bytes by hand instead of using Asm, so it also holds if an Asm helper and the
// compiler were wrong in the same way. The empty variable list leaves the 16 system variables as
// the whole count.
TEST(ScriptImage, GoldenPrintOne) {
    Compiled r = CompileScript("PRINT 1", {});
    ASSERT_EQ(r.error, 0) << r.text;
    const Bytes code = {0x15, 0x01, 0x00, 0x1A, 0x01, 0x01, 0x00, 0x00, 0x00, 0x14, 0x14, 0x27};
    EXPECT_EQ(Hex(r.code), Hex(code));
    Bytes header = {
        0x4A, 0x00, 0x01, 0x00, // 'J', reserved, 1
        0x00, 0x00, 0x01, 0x00, // 0x10000
        0x03, 0x00, 0x00, 0x00, // 3
        0x4C, 0x00, 0x00, 0x00, // total size 64 + 12
        0x0C, 0x00, 0x00, 0x00, // code length
        0x10, 0x00, 0x00, 0x00, // 16 variables
        0x00, 0x00, 0x00, 0x00, // no label table
        0x0C, 0x00, 0x00, 0x00, // end of main code
    };
    // Eight fields of four bytes make 32 bytes; 32 filler bytes bring the header to the 64 at
    // which the code starts.
    header.insert(header.end(), 32, 0xFF);
    Bytes image = header;
    image.insert(image.end(), code.begin(), code.end());
    EXPECT_EQ(Hex(r.image), Hex(image));
}

// Checks the header against a script with a DATA line, where the end of main code and the code
// length differ. Without DATA they are equal, as in the golden image.
TEST(ScriptImage, VariableCountAndDataBehindTheEnd) {
    Compiled r = CompileScript("DATA 7\nPRINT 1");
    ASSERT_EQ(r.error, 0) << r.text;
    ScriptImageHeader h;
    std::memcpy(&h, r.image.data(), 64);
    // 16 system variables plus the six default ones. They are counted although the script uses
    // none of them.
    EXPECT_EQ(h.variable_count, 22u);
    EXPECT_EQ(h.code_length, r.code.size());
    EXPECT_EQ(h.total_size, 64 + r.code.size());
    // End of main code is just behind 0x27; the DATA constants follow.
    ASSERT_LT(h.end_of_main, r.code.size());
    // The check before this one keeps end_of_main inside the code, so the index and the range
    // below are valid.
    EXPECT_EQ(r.code[h.end_of_main - 1], 0x27);
    EXPECT_EQ(Hex(Bytes(r.code.begin() + h.end_of_main, r.code.end())),
              Hex(E().i32(7).eoc().build()));
}

// bc_image is a global that keeps the last successful image. This test shows that neither the
// compile passes nor bc_create_image touch it once an error is set.
TEST(ScriptImage, FailedCompileKeepsTheLastImage) {
    Compiled good = CompileScript("A = 5");
    ASSERT_EQ(good.error, 0);
    // This compile succeeds and replaces the image of A = 5, so its image is the one that has to
    // survive below.
    Compiled bad = CompileScript("A = ");
    ASSERT_EQ(bad.error, 0); // an empty expression compiles
    // The length comes from the compile that wrote bc_image last: the 64 header bytes plus its
    // code.
    Bytes before(bc_image, bc_image + 64 + bad.code.size());
    Compiled failed = CompileScript("GOTO NOWHERE");
    ASSERT_NE(failed.error, 0);
    EXPECT_EQ(Hex(Bytes(bc_image, bc_image + before.size())), Hex(before));
    // Even a stray call after a failure keeps it.
    bc_init();
    // CompileScript skips bc_create_image when there is an error, so the passes are called by hand
    // here to reach that call with the error still set.
    bc_pass1(nullptr, "GOTO NOWHERE", 1);
    bc_pass2();
    ASSERT_NE(bc_get_error(), 0);
    bc_create_image();
    bc_close();
    EXPECT_EQ(Hex(Bytes(bc_image, bc_image + before.size())), Hex(before));
}

// One row of the snippet table: the name appears in failure output, the source is compiled with
// the default variables, and the code is the full expected result up to the last byte.
struct Snippet {
    const char* name;
    std::string source;
    Bytes code;
};

// Builds the table row by row. An expression ends with its own 0x14, and pass 2 closes the main
// code with one more 0x14 and 0x27, so a script that ends in an expression shows two 0x14 in a
// row. Offsets count from the start of the code, and a mark set right after line(1) is 3.
std::vector<Snippet> Snippets() {
    std::vector<Snippet> s;
    s.push_back({"assignment, any case", "a = 1",
                 E().line(1).let(VA).i32(1).eoc().eoc().raw({0x27}).build()});
    // The lower-case keyword is found, while the text in quotes keeps its bytes. A string literal
    // is 0x03, its length as a word, then the characters, so "Hi" takes five bytes.
    s.push_back(
        {"print keeps quoted case", "print 1, \"Hi\"",
         E().line(1).raw({0x1A}).i32(1).sep(',').str("Hi").eoc().eoc().raw({0x27}).build()});
    // There is no expression, so no expression end is written either; the single 0x14 is the
    // closing one of pass 2.
    s.push_back({"print alone", "PRINT", E().line(1).raw({0x1A}).eoc().raw({0x27}).build()});
    s.push_back(
        {"question mark", "?2", E().line(1).raw({0x1A}).i32(2).eoc().eoc().raw({0x27}).build()});
    // PRINT # has a statement code of its own, 0x41 instead of 0x1A, and the # is kept as a
    // separator in front of the file argument.
    s.push_back(
        {"print #", "PRINT #1, 2",
         E().line(1).raw({0x41}).sep('#').i32(1).sep(',').i32(2).eoc().eoc().raw({0x27}).build()});
    s.push_back({"guitext", "GUITEXT 1, 2, \"t\"",
                 E().line(1)
                     .raw({0x80})
                     .i32(1)
                     .sep(',')
                     .i32(2)
                     .sep(',')
                     .str("t")
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back({"continuation", "X = 1 + &\n2",
                 E().line(1)
                     .line(2)
                     .let(VX)
                     .i32(1)
                     .push()
                     .i32(2)
                     .pop()
                     .op(7, 0)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back({"continuation joins without a blank", "L1: END\nGOTO L&\n1",
                 E().line(1)
                     .at("L1")
                     .raw({0x28})
                     .line(2)
                     .line(3)
                     .raw({0x17})
                     .ref("L1")
                     .raw({0})
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back({"comment ending in & swallows the next line", "' note &\nPRINT 1\nPRINT 2",
                 E().line(1).line(3).raw({0x1A}).i32(2).eoc().eoc().raw({0x27}).build()});
    // Skipped lines still count, so the first marker carries 5 and not 1. Error lines and run-time
    // lines thus stay those of the source text.
    s.push_back({"comments and blank lines get no marker", "' one\n# two\n\n   \nPRINT 1",
                 E().line(5).raw({0x1A}).i32(1).eoc().eoc().raw({0x27}).build()});
    // The carriage return, the leading blanks and the tab must be gone before compiling, as they
    // leave nothing in the code.
    s.push_back(
        {"CR LF and leading blanks", "  A = 1\r\n\tB = 2\r\n",
         E().line(1).let(VA).i32(1).eoc().line(2).let(VB).i32(2).eoc().eoc().raw({0x27}).build()});
    // The label is placed behind the marker of its own line. A jump to 10 lands on the print code
    // at offset 3 and does not pass the marker again.
    s.push_back({"number label", "10 PRINT 1\nGOTO 10",
                 E().line(1)
                     .at("10")
                     .raw({0x1A})
                     .i32(1)
                     .eoc()
                     .line(2)
                     .raw({0x17})
                     .ref("10")
                     .raw({0})
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back(
        {"LABEL statement", "LABEL HERE\nGOTO HERE",
         E().line(1).at("H").line(2).raw({0x17}).ref("H").raw({0}).eoc().raw({0x27}).build()});
    // CALL is followed by the target alone, without the drop count that GOTO carries.
    s.push_back({"label alone", "L1:\nCALL L1",
                 E().line(1).at("L").line(2).raw({0x29}).ref("L").eoc().raw({0x27}).build()});
    s.push_back(
        {"statement separators", "A = 1 : B = 2",
         E().line(1).let(VA).i32(1).eoc().eoc().let(VB).i32(2).eoc().eoc().raw({0x27}).build()});
    // A colon with nothing in front of it on the line leaves no 0x14, in contrast to one between
    // two statements.
    s.push_back(
        {"leading colon", ": A = 1", E().line(1).let(VA).i32(1).eoc().eoc().raw({0x27}).build()});
    // The result is the code of A = A + 2 * 3. The product is nested inside the sum by the push
    // and pop pairs, so A is held while 2 * 3 is worked out.
    s.push_back({"add assign", "A += 2 * 3",
                 E().line(1)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(2)
                     .push()
                     .i32(3)
                     .pop()
                     .op(8, 4)
                     .pop()
                     .op(7, 0)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The right side is appended as plain text and not put in parentheses, so this means A = A * B
    // + 1. With A = 2 and B = 3 the result is 7, not the 8 of 2 * (3 + 1).
    s.push_back({"multiply assign without parentheses", "A *= B + 1",
                 E().line(1)
                     .let(VA)
                     .var(VA)
                     .push()
                     .var(VB)
                     .pop()
                     .op(8, 4)
                     .push()
                     .i32(1)
                     .pop()
                     .op(7, 0)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // Each form expands to a variable, an operand and one operator. Subtraction shares class 7
    // with addition, the three divisions are 5, 6 and 7 of class 8, and & and | are 0x12 and 0x11
    // of class 0x0A.
    s.push_back({"other compound assignments", "A -= 1\nA /= 2\nA \\= 3\nA %= 4\nA &= 5\nA |= 6",
                 E().line(1)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(1)
                     .pop()
                     .op(7, 1)
                     .eoc()
                     .line(2)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(2)
                     .pop()
                     .op(8, 5)
                     .eoc()
                     .line(3)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(3)
                     .pop()
                     .op(8, 6)
                     .eoc()
                     .line(4)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(4)
                     .pop()
                     .op(8, 7)
                     .eoc()
                     .line(5)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(5)
                     .pop()
                     .op(0x0A, 0x12)
                     .eoc()
                     .line(6)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(6)
                     .pop()
                     .op(0x0A, 0x11)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // Expands like += 1 and -= 1, so the code has a full literal 1 and no special increment
    // operator.
    s.push_back({"increment and decrement", "A++\nB--",
                 E().line(1)
                     .let(VA)
                     .var(VA)
                     .push()
                     .i32(1)
                     .pop()
                     .op(7, 0)
                     .eoc()
                     .line(2)
                     .let(VB)
                     .var(VB)
                     .push()
                     .i32(1)
                     .pop()
                     .op(7, 1)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The target is written out because Asm::let has no place for a subscript. The index stands
    // between 0x0D and 0x0E, and the assignment sign 0x0B 0x3D comes after the closing one.
    s.push_back({"subscripted assignment", "A(1) = 5",
                 E().line(1)
                     .raw({0x16})
                     .var(VA)
                     .raw({0x0D})
                     .i32(1)
                     .raw({0x0E, 0x0B, 0x3D})
                     .i32(5)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // Both names resolve without being declared: system variables take the indexes 0 to 15, which
    // is why the first declared one is 16.
    s.push_back({"system variable", "SYSTICK = IRCHANNEL",
                 E().line(1).let(0).var(15).eoc().eoc().raw({0x27}).build()});
    // A function used as a statement is 0x10 with its number as a word, and its parentheses are
    // kept in the code as 0x0D and 0x0E.
    s.push_back({"built-in function statement", "MEMWRITEBYTE(0, 5)",
                 E().line(1)
                     .raw({0x10})
                     .word(641)
                     .raw({0x0D})
                     .i32(0)
                     .sep(',')
                     .i32(5)
                     .raw({0x0E})
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // A procedure uses 0x25 instead of 0x10, and its argument follows directly without any
    // parentheses.
    s.push_back({"built-in procedure", "WRITEBYTE 1",
                 E().line(1).raw({0x25}).word(314).i32(1).eoc().eoc().raw({0x27}).build()});
    // The 5 is dropped without an error. END takes no expression, so the one 0x14 is again the
    // closing one.
    s.push_back(
        {"END ignores its rest", "END 5", E().line(1).raw({0x28}).eoc().raw({0x27}).build()});
    s.push_back({"RETURN", "RETURN", E().line(1).raw({0x18}).eoc().raw({0x27}).build()});
    // DATA lines leave their markers in the main code, and the constants go behind 0x27. The main
    // code is 22 bytes long and each constant takes 6, five for the literal and one for 0x14.
    // Three constants stand before label L, so RESTORE L gets 22 + 18 = 40. The sign and the &H
    // form are resolved at compile time into -2 and 16.
    s.push_back({"DATA, RESTORE and READ", "DATA 1, -2, &H10\nL: DATA 3\nRESTORE L\nREAD X",
                 E().line(1)
                     .line(2)
                     .line(3)
                     .raw({0x34})
                     .word(22 + 18)
                     .line(4)
                     .raw({0x32})
                     .var(VX)
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .i32(1)
                     .eoc()
                     .i32(-2)
                     .eoc()
                     .i32(16)
                     .eoc()
                     .i32(3)
                     .eoc()
                     .build()});
    // As with PRINT, the # form has its own statement code, 0x40 instead of 0x32.
    s.push_back({"READ #", "READ #1",
                 E().line(1).raw({0x40}).sep('#').i32(1).eoc().eoc().raw({0x27}).build()});
    // Each block head holds two offsets: the end of its own head and the next partner on the same
    // level. The chain goes IF, ELIF, ELSE, ENDIF, and ENDIF points back to IF. Here IF at offset
    // 3 holds 12, where its condition ends, and 32, where ELIF starts. The IF condition is
    // followed by two 0x14 but the ELIF condition by one, and 0x4E marks a THEN at the end of the
    // line.
    s.push_back({"block IF with ELIF and ELSE",
                 "IF X THEN\nA = 1\nELIF Y\nA = 2\nELSE\nA = 3\nENDIF",
                 E().line(1)
                     .at("if")
                     .block(0x1B, "if_a", "elif")
                     .var(VX)
                     .raw({0x4E})
                     .at("if_a")
                     .eoc()
                     .eoc()
                     .line(2)
                     .let(VA)
                     .i32(1)
                     .eoc()
                     .line(3)
                     .at("elif")
                     .block(0x1C, "elif_a", "else")
                     .var(VY)
                     .at("elif_a")
                     .eoc()
                     .line(4)
                     .let(VA)
                     .i32(2)
                     .eoc()
                     .line(5)
                     .at("else")
                     .block(0x1D, "else_a", "endif")
                     .at("else_a")
                     .line(6)
                     .let(VA)
                     .i32(3)
                     .eoc()
                     .line(7)
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The block form does not need THEN; without it the 0x4E is missing and the rest stays the
    // same. With no ELSE present, the second offset of ELIF leads straight to ENDIF.
    s.push_back({"ELSEIF is ELIF", "IF X\nELSEIF Y\nENDIF",
                 E().line(1)
                     .at("if")
                     .block(0x1B, "if_a", "elif")
                     .var(VX)
                     .at("if_a")
                     .eoc()
                     .eoc()
                     .line(2)
                     .at("elif")
                     .block(0x1C, "elif_a", "endif")
                     .var(VY)
                     .at("elif_a")
                     .eoc()
                     .line(3)
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back({"one-line IF with ELSE", "IF X THEN Y = 1 ELSE Y = 2",
                 E().line(1)
                     .at("if")
                     .block(0x1B, "if_a", "else")
                     .var(VX)
                     .at("if_a")
                     .eoc()
                     .eoc()
                     .let(VY)
                     .i32(1)
                     .eoc()
                     .eoc()
                     .at("else")
                     .block(0x1D, "else_a", "endif")
                     .at("else_a")
                     .eoc()
                     .let(VY)
                     .i32(2)
                     .eoc()
                     .eoc()
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // A number after THEN becomes a GOTO. The jump leaves the IF that encloses it, so the drop
    // count is 1, while the same GOTO outside any block would have 0.
    s.push_back({"one-line IF with a line number", "100 END\nIF X THEN 100",
                 E().line(1)
                     .at("L")
                     .raw({0x28})
                     .line(2)
                     .at("if")
                     .block(0x1B, "if_a", "endif")
                     .var(VX)
                     .at("if_a")
                     .eoc()
                     .eoc()
                     .raw({0x17})
                     .ref("L")
                     .raw({1})
                     .eoc()
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The whole rest of the line belongs to THEN. The generated ENDIF comes after B = 2, so a
    // false condition skips both assignments.
    s.push_back({"one-line IF with separators in THEN", "IF X THEN A = 1 : B = 2",
                 E().line(1)
                     .at("if")
                     .block(0x1B, "if_a", "endif")
                     .var(VX)
                     .at("if_a")
                     .eoc()
                     .eoc()
                     .let(VA)
                     .i32(1)
                     .eoc()
                     .eoc()
                     .let(VB)
                     .i32(2)
                     .eoc()
                     .eoc()
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The colon after THEN makes this a block that needs its own ENDIF, and 0x4E is written as for
    // a THEN at the line end. The third 0x14 behind the condition comes from the colon.
    s.push_back({"THEN followed by a colon is a block IF", "IF X THEN : A = 1\nENDIF",
                 E().line(1)
                     .at("if")
                     .block(0x1B, "if_a", "endif")
                     .var(VX)
                     .raw({0x4E})
                     .at("if_a")
                     .eoc()
                     .eoc()
                     .eoc()
                     .let(VA)
                     .i32(1)
                     .eoc()
                     .line(2)
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // DO ends the head, and the WEND is generated behind the body, with no marker of its own. The
    // 0x14 in the comparison is the number of the operator, not an expression end, so code that
    // walks these bytes has to know the length of each element.
    s.push_back({"WHILE ... DO on one line", "WHILE X > 0 DO X--",
                 E().line(1)
                     .at("w")
                     .block(0x21, "wa", "wend")
                     .var(VX)
                     .push()
                     .i32(0)
                     .pop()
                     .op(0x0B, 0x14)
                     .at("wa")
                     .eoc()
                     .let(VX)
                     .var(VX)
                     .push()
                     .i32(1)
                     .pop()
                     .op(7, 1)
                     .eoc()
                     .at("wend")
                     .block(0x22, "wea", "w")
                     .at("wea")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The head keeps the loop variable, the start, 0x4C for TO and the limit; the '=' is checked
    // but leaves no byte. NEXT is generated behind the body and points back to the FOR at offset
    // 3.
    s.push_back({"FOR ... DO on one line", "FOR I = 1 TO 3 DO A = A + I",
                 E().line(1)
                     .at("f")
                     .block(0x1F, "fa", "next")
                     .var(VI)
                     .i32(1)
                     .raw({0x4C})
                     .i32(3)
                     .at("fa")
                     .eoc()
                     .let(VA)
                     .var(VA)
                     .push()
                     .var(VI)
                     .pop()
                     .op(7, 0)
                     .eoc()
                     .at("next")
                     .block(0x20, "na", "f")
                     .at("na")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The second 0x14 that follows the condition in the THEN form is missing here, and one more
    // stands behind the ENDIF instead. The two forms therefore differ in layout and cannot share
    // one expected code.
    s.push_back({"IF ... DO on one line", "IF X DO A = 1",
                 E().line(1)
                     .at("if")
                     .block(0x1B, "if_a", "endif")
                     .var(VX)
                     .at("if_a")
                     .eoc()
                     .let(VA)
                     .i32(1)
                     .eoc()
                     .at("endif")
                     .block(0x1E, "endif_a", "if")
                     .at("endif_a")
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back({"FOR with TO and STEP", "FOR I = 1 TO 10 STEP 2\nA = A + I\nNEXT I",
                 E().line(1)
                     .at("f")
                     .block(0x1F, "fa", "next")
                     .var(VI)
                     .i32(1)
                     .raw({0x4C})
                     .i32(10)
                     .raw({0x4D})
                     .i32(2)
                     .at("fa")
                     .eoc()
                     .line(2)
                     .let(VA)
                     .var(VA)
                     .push()
                     .var(VI)
                     .pop()
                     .op(7, 0)
                     .eoc()
                     .line(3)
                     .at("next")
                     .block(0x20, "na", "f")
                     .at("na")
                     .eoc()
                     .raw({0x27})
                     .build()});
    s.push_back({"REPEAT and UNTIL with EXIT LOOP", "REPEAT\nEXIT LOOP\nUNTIL A > 3",
                 E().line(1)
                     .at("r")
                     .block(0x23, "ra", "until")
                     .at("ra")
                     .line(2)
                     .raw({0x26, 0x60})
                     .line(3)
                     .at("until")
                     .block(0x24, "ua", "r")
                     .var(VA)
                     .push()
                     .i32(3)
                     .pop()
                     .op(0x0B, 0x14)
                     .at("ua")
                     .eoc()
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The second byte tells the kinds of EXIT apart: 0x54 for FOR and 0 when no kind is given. The
    // comment behind the plain EXIT must not be taken for a kind.
    s.push_back({"EXIT FOR and plain EXIT", "FOR I = 1 TO 2\nEXIT FOR\nEXIT ' why\nNEXT",
                 E().line(1)
                     .at("f")
                     .block(0x1F, "fa", "next")
                     .var(VI)
                     .i32(1)
                     .raw({0x4C})
                     .i32(2)
                     .at("fa")
                     .eoc()
                     .line(2)
                     .raw({0x26, 0x54})
                     .line(3)
                     .raw({0x26, 0x00})
                     .line(4)
                     .at("next")
                     .block(0x20, "na", "f")
                     .at("na")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The jump table stands before the selector expression. Its head holds the offset behind the
    // expression, a zero word, the jump code, the number of targets and the targets. With two
    // targets the selector starts at 14 and ends at 17, the value of the first offset. The targets
    // have no drop count of their own.
    s.push_back({"ON GOTO", "ON X GOTO L1, L2\nL1: END\nL2: END",
                 E().line(1)
                     .raw({0x19})
                     .ref("sel")
                     .word(0)
                     .raw({0x17, 2})
                     .ref("L1")
                     .ref("L2")
                     .var(VX)
                     .at("sel")
                     .eoc()
                     .eoc()
                     .line(2)
                     .at("L1")
                     .raw({0x28})
                     .line(3)
                     .at("L2")
                     .raw({0x28})
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The same layout with the CALL code 0x29 in place of 0x17. The selector can be a full
    // expression, since its end is given by the offset and not by a fixed size.
    s.push_back({"ON CALL", "ON A + 1 CALL L1\nL1: RETURN",
                 E().line(1)
                     .raw({0x19})
                     .ref("sel")
                     .word(0)
                     .raw({0x29, 1})
                     .ref("L1")
                     .var(VA)
                     .push()
                     .i32(1)
                     .pop()
                     .op(7, 0)
                     .at("sel")
                     .eoc()
                     .eoc()
                     .line(2)
                     .at("L1")
                     .raw({0x18})
                     .eoc()
                     .raw({0x27})
                     .build()});
    // The drop count is the level of the GOTO minus the level of the label: 2 - 0 = 2, for the
    // open WHILE and the open IF. A smaller count would leave entries of blocks that are no longer
    // running on the control stack.
    s.push_back({"GOTO out of two blocks drops two entries",
                 "L0: A = 1\nWHILE X\nIF Y\nGOTO L0\nENDIF\nWEND",
                 E().line(1)
                     .at("L0")
                     .let(VA)
                     .i32(1)
                     .eoc()
                     .line(2)
                     .at("w")
                     .block(0x21, "wa", "wend")
                     .var(VX)
                     .at("wa")
                     .eoc()
                     .line(3)
                     .at("if")
                     .block(0x1B, "ia", "endif")
                     .var(VY)
                     .at("ia")
                     .eoc()
                     .eoc()
                     .line(4)
                     .raw({0x17})
                     .ref("L0")
                     .raw({2})
                     .line(5)
                     .at("endif")
                     .block(0x1E, "ea", "if")
                     .at("ea")
                     .line(6)
                     .at("wend")
                     .block(0x22, "wea", "w")
                     .at("wea")
                     .eoc()
                     .raw({0x27})
                     .build()});
    // Here the difference is 0 - 1 = -1, and the count stays at 0 because there is no entry to
    // drop. The jump does not create the entry of the WHILE it enters.
    s.push_back({"GOTO into a deeper block drops nothing", "GOTO IN\nWHILE X\nIN: A = 1\nWEND",
                 E().line(1)
                     .raw({0x17})
                     .ref("IN")
                     .raw({0})
                     .line(2)
                     .at("w")
                     .block(0x21, "wa", "wend")
                     .var(VX)
                     .at("wa")
                     .eoc()
                     .line(3)
                     .at("IN")
                     .let(VA)
                     .i32(1)
                     .eoc()
                     .line(4)
                     .at("wend")
                     .block(0x22, "wea", "w")
                     .at("wea")
                     .eoc()
                     .raw({0x27})
                     .build()});
    return s;
}

// Uses EXPECT so that one wrong snippet does not hide the others, and the trace adds its name to
// the failure.
TEST(StatementCompiler, SnippetTable) {
    for (const Snippet& s : Snippets()) {
        SCOPED_TRACE(s.name);
        Compiled r = CompileScript(s.source);
        EXPECT_EQ(r.error, 0) << r.text;
        EXPECT_EQ(Hex(r.code), Hex(s.code));
    }
}

// Compares two compiles with each other instead of with fixed bytes, so it holds for any encoding
// as long as the case makes no difference.
TEST(StatementCompiler, CaseDoesNotMatterOutsideQuotes) {
    EXPECT_EQ(Hex(CompileScript("a = b + 1").code), Hex(CompileScript("A = B + 1").code));
    EXPECT_EQ(Hex(CompileScript("For i = 1 To 2\nNext").code),
              Hex(CompileScript("FOR I = 1 TO 2\nNEXT").code));
    // NEXT ignores what follows it.
    EXPECT_EQ(Hex(CompileScript("FOR I = 1 TO 2\nNEXT I").code),
              Hex(CompileScript("FOR I = 1 TO 2\nNEXT").code));
}

struct ErrorCase {
    const char* source;
    const char* text;
    int line;
};

// Each source has to stop with error code 1 and exactly this text and line. When several
// unsupported commands occur, the message of the last one is expected.
TEST(StatementCompiler, ErrorTable) {
    std::string labels = "ON X GOTO L0";
    for (int i = 1; i < 256; ++i)
        labels += ", L" + std::to_string(i);
    // The loop above gives L0 to L255, 256 targets and so one more than the limit of 255. A row of
    // the table keeps a pointer into labels, so the string must not change from here on.
    const ErrorCase cases[] = {
        {"PRINT 1\nSUB A\nPRINT 2", "Unknown command: SUB", 0},
        {"FUNC F", "Unknown command: FUNC", 0},
        {"DEF X", "Unknown command: DEF", 0},
        {"OPTION BASE 1", "Unknown command: OPTION", 0},
        {"#INC: \"file", "#INC: Missing \"", 0},
        {"#INC: \"file\"", "Unknown command: #INC:", 0},
        {"SUB A\nOPTION X", "Unknown command: OPTION", 0}, // the last message stands
        {"PRINT 1\nREM text", "Unknown command: REM", 2},
        {"PRINT = 1", "PRINT: is keyword (left side)", 1},
        {"THEN", "THEN: Wrong position", 1},
        {"TO 5", "TO: Wrong position", 1},
        {"STEP", "STEP: Wrong position", 1},
        {"A <<= 1", "Not support operator: <<=", 1},
        {"A ^= 2", "Not support operator: '^'", 1},
        {"A(1)", "LET/CONST/APPEND: Missing '='", 1},
        {"A((1) = 2)", "Array: Missing ')', (left side of expression)", 1},
        {"A(1)) = (2", "Array: Missing '(', (left side of expression)", 1},
        {"A(1)B = 2", "Array: syntax error", 1},
        {"EXIT NOW", "Use EXIT [FOR|LOOP|SUB|FUNC]", 1},
        {"EXIT STEP", "Use EXIT [FOR|LOOP|SUB|FUNC]", 1},
        {"ON X", "ON WHAT?", 1},
        {"ON X GOTO", "ON WHAT?", 1},
        {labels.c_str(), "Paremeters limit: 255", 1},
        {"FOR I 1 TO 2", "FOR: Missing '=' ", 1},
        {"FOR 1 = 1 TO 2", "FOR: 1 is not a variable", 1},
        {"FOR _I = 1 TO 2", "FOR: _I is not a variable", 1},
        {"FOR A(1) = 1 TO 2", "FOR: A is an array. Arrays are not allowed", 1},
        {"FOR Q = 1 TO 2", "Wrong variable name: Q", 1},
        {"Q = 1", "Wrong variable name: Q", 1},
        {"PRINT \"open", "Expression: Missing (\"), string remains open", 1},
        {"PRINT (1", "Expression: Missing ')'", 1},
        {"PRINT 1)", "Expression: Missing '('", 1},
        {"PRINT 1\nA = 1 + &", "'&' on the last line!", 2},
        {"DATA \"x\"", "Not support string data", 1},
        {"DATA 1.5", "Not support float data", 1},
        {"DATA X", "Error on numeric expression", 1},
        {"DATA 1 2", "Error on numeric expression", 1},
        {"DATA &Z", "Error on numeric expression", 1},
        {"A = 1 DO B = 2", "Invalid use of DO keyword", 1},
        {"A = B = C", "Unknown operator: '='", 1},
        {"A = \"x\"", "Not support string data", 1},
        {"A = (1", "Expression: Missing ')'", 1},
        {"A = PRINT", "Statement PRINT must be on the left side (the first keyword of the line)",
         1},
        {"A = 123456789", "Not support float data: ' 123456789 '", 1},
        {"A = 1.0", "Not support float data: ' 1.0 '", 1},
        {"A = $i32", "Unknown operator: '$'", 1},
        {"\nGOTO NOWHERE", "Wrong label name: NOWHERE", 2},
        {"CALL NOWHERE", "Wrong label name: NOWHERE", 1},
        {"ON X GOTO L1, NOWHERE\nL1: END", "Wrong label name: NOWHERE", 1},
        {"RESTORE NOWHERE", "Wrong label name: NOWHERE", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        // A successful compile leaves the old message in place. Setting a foreign code and text
        // first makes sure that what is compared below comes from this compile and not from the
        // previous row.
        script_set_error(-5, "stale");
        Compiled r = CompileScript(c.source);
        EXPECT_EQ(r.error, 1);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.line, c.line);
    }
}

TEST(StatementCompiler, SubAnywhereCompilesNothing) {
    Compiled r = CompileScript("PRINT 1\nSUB A\nPRINT 2");
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(Hex(r.code), "14"); // only the closing end code
}

// The text and line are valid just when the error code is not 0, so callers have to test the code
// first. After the good compile they still describe Q = 1.
TEST(StatementCompiler, SuccessKeepsTheOldErrorGlobals) {
    CompileScript("Q = 1");
    ASSERT_EQ(std::string(script_error_text), "Wrong variable name: Q");
    Compiled r = CompileScript("A = 1");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.text, "Wrong variable name: Q");
    EXPECT_EQ(r.line, 1);
}

// Names are trimmed and upper-cased before they are stored, and a known name returns true without
// taking a new index. The indexes therefore follow the order of the first declarations, starting
// at 16.
TEST(StatementCompiler, DeclaringVariables) {
    bc_init();
    EXPECT_EQ(bc_state.variable_count, 16);
    EXPECT_TRUE(bc_declare_variable("count"));
    EXPECT_EQ(bc_find_variable("COUNT"), 16);
    EXPECT_TRUE(bc_declare_variable("COUNT")); // already there
    EXPECT_TRUE(bc_declare_variable("systick"));
    // COUNT was declared twice and SYSTICK is a system variable, so three calls used up one index.
    EXPECT_EQ(bc_state.variable_count, 17);
    EXPECT_TRUE(bc_declare_variable("  _x1$  "));
    EXPECT_EQ(bc_find_variable("_X1$"), 17);
    EXPECT_TRUE(bc_declare_variable("变量"));
    EXPECT_EQ(bc_find_variable("变量"), 18);
    // At most 32 characters of a name count.
    EXPECT_TRUE(bc_declare_variable("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    // The declared name has 36 characters; the first 32 are the 26 letters and 012345. Two names
    // that differ only after that are the same variable.
    EXPECT_EQ(bc_find_variable("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), 19);
    // Checked before the bad names below, because an error stays set until the next bc_init.
    EXPECT_EQ(bc_get_error(), 0);

    // A name may not start with a digit and may not be empty. Both calls return false and set the
    // message, here without any script text being compiled.
    EXPECT_FALSE(bc_declare_variable("1X"));
    EXPECT_EQ(std::string(script_error_text), "Wrong variable name: 1X");
    EXPECT_FALSE(bc_declare_variable(""));
    EXPECT_EQ(std::string(script_error_text), "Wrong variable name: ");
    bc_close();

    // 1024 variables in all: a 1025th would share an index with another.
    bc_init();
    // The loop declares 1008 names, which with the 16 system variables makes 1024 and uses the
    // indexes 16 to 1023.
    for (int i = 16; i < 1024; ++i)
        ASSERT_TRUE(bc_declare_variable(("V" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(bc_get_error(), 0);
    EXPECT_FALSE(bc_declare_variable("ONEMORE"));
    EXPECT_EQ(std::string(script_error_text), "Too many variables: ONEMORE");
    // Known names are looked up before the limit is checked, so this returns true with the table
    // full and the error above still set.
    EXPECT_TRUE(bc_declare_variable("V1023")); // known names still resolve
    bc_close();
}

// The second byte, 0x61, is the code of the letter a. Upper-casing byte by byte would make it 0x41
// and so turn the character into another one; the lead byte 0x81 has to protect it.
TEST(StatementCompiler, GbkNamesKeepTheirBytes) {
    // A GBK trail byte in the a-z range is not upper-cased.
    const std::string name = "\x81\x61";
    // The list replaces the default variables, so this name is the first declared one and gets
    // index 16.
    Compiled r = CompileScript(name + " = 1", {name});
    ASSERT_EQ(r.error, 0) << r.text;
    EXPECT_EQ(Hex(r.code), Hex(E().line(1).let(16).i32(1).eoc().eoc().raw({0x27}).build()));
}

TEST(BlockMatching, ErrorTable) {
    const ErrorCase cases[] = {
        {"IF X", "IF: Missing ELIF/ELSE/ENDIF on the same level", 1},
        {"PRINT 1\nENDIF", "ENDIF: Missing IF on the same level", 2},
        {"IF X\nELSE", "(ELSE) IF: Missing ENDIF on the same level", 2},
        {"IF X\nELIF Y", "IF: Missing ELIF/ELSE/ENDIF on the same level", 2},
        {"FOR I = 1\nNEXT", "FOR: Missing TO", 1},
        {"FOR I = 1 TO 2", "FOR: Missing NEXT on the same level", 1},
        {"FOR I = 1\nNEXT\nA = 1 TO 2", "FOR: Missing TO", 1}, // the TO behind the NEXT
        {"A = 1\nNEXT", "NEXT: Missing FOR on the same level", 2},
        {"WHILE X", "WHILE: Missing WEND on the same level", 1},
        {"WEND", "WEND: Missing WHILE on the same level", 1},
        {"REPEAT", "REPEAT: Missing UNTIL on the same level", 1},
        {"UNTIL X", "UNTIL: Missing REPEAT on the same level", 1},
        {"WHILE X\nIF Y\nWEND\nENDIF", "WHILE: Missing WEND on the same level", 1},
        {"WHILE X DO", "WHILE: Missing WEND on the same level", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Pass 2 writes its report to stderr. The capture has to start before the compile and be
        // fetched before the next row, because googletest allows one capture at a time.
        testing::internal::CaptureStderr();
        Compiled r = CompileScript(c.source);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.error, 1);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.line, c.line);
        // A missing TO is left out of this check; every other row must also print the table of
        // block statements.
        if (std::string(c.text) != "FOR: Missing TO") {
            EXPECT_NE(err.find("--- Pass 2 - stack ---"), std::string::npos) << err;
        }
    }
}

TEST(BlockMatching, DiagnosticReport) {
    testing::internal::CaptureStderr();
    Compiled r = CompileScript("WHILE X\nIF Y\nWEND\nENDIF");
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.error, 1);
    // WHILE at 3 (level 1); IF at 15 (level 2); WEND at 28 (level 2); ENDIF at 36 (level 1)
    const std::string expected =
        "\nWEND found on level 2 (@28) instead of 1 (@3+)\n"
        "--- Pass 2 - stack ------------------------------------------------------\n"
        "     i           Command          Section   Addr   Line Level BlkID Count\n"
        ">>   0:            WHILE             Main      3      1     1     1     1\n"
        "     1:               IF             Main     15      2     2     2     1\n"
        "     2:             WEND             Main     28      3     2     2     1\n"
        "     3:            ENDIF             Main     36      4     1     2     1\n"
        "--- Sum -----------------------------------------------------------------\n"
        "           WHILE -     1\n"
        "              IF -     1\n"
        "            WEND -     1\n"
        "           ENDIF -     1\n";
    EXPECT_EQ(err, expected);

    // Two FOR against one NEXT leave a difference of 1, which the hint names. Only the hint is
    // searched for, so the rest of the report may change.
    testing::internal::CaptureStderr();
    CompileScript("FOR I = 1 TO 2\nFOR I = 1 TO 3\nNEXT");
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Hint: Missing 1 NEXT or there is/are 1 more FOR\n"), std::string::npos)
        << err;
    // The opposite case: two WEND against one WHILE. The hint then names the closing statement as
    // the one too many.
    testing::internal::CaptureStderr();
    CompileScript("WHILE X\nWEND\nWEND");
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Hint: There is/are 1 more WEND or missing 1 WHILE\n"), std::string::npos)
        << err;
}

// The limit applies to the statement after continuation lines are joined. The failing line is the
// physical line at which the text grew too long.
TEST(CompilerLimits, StatementOfMoreThan4095Characters) {
    // PRINT, the blank and the opening quote are 7 characters; with 4087 x and the closing quote
    // that is exactly 4095, the longest statement allowed.
    std::string fits = "PRINT \"" + std::string(4087, 'x') + "\"";
    ASSERT_EQ(fits.size(), 4095u);
    Compiled r = CompileScript("PRINT 1\n" + fits);
    EXPECT_EQ(r.error, 0) << r.text;

    // One x more gives 4096 characters, the first length that is refused.
    std::string over = "PRINT \"" + std::string(4088, 'x') + "\"";
    r = CompileScript("PRINT 1\n" + over);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.text, "STATEMENT TOO LONG (more than 4095 characters)");

    // Joined lines count together.
    std::string joined =
        "PRINT \"" + std::string(3000, 'x') + "\", &\n\"" + std::string(1500, 'y') + "\"";
    r = CompileScript("PRINT 1\n" + joined);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.text, "STATEMENT TOO LONG (more than 4095 characters)");

    std::string pending = "PRINT \"" + std::string(4100, 'x') + "\", &\n1";
    r = CompileScript(pending);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.line, 1);
}

// Offsets in the code are 16-bit words, so the code must not grow beyond 65535 bytes.
TEST(CompilerLimits, CodeOfMoreThan65535Bytes) {
    // Every "PRINT 1" line is 10 bytes: marker, 0x1A, literal, 0x14.
    std::string fits;
    for (int i = 0; i < 6553; ++i)
        fits += "PRINT 1\n";
    Compiled r = CompileScript(fits);
    ASSERT_EQ(r.error, 0) << r.text;
    // 6553 lines of 10 bytes are 65530, plus the closing 0x14 and 0x27.
    EXPECT_EQ(r.code.size(), 65532u);
    // Kept for the check that the failed compile below leaves bc_image as it is.
    Bytes good = r.image;

    std::string over = fits + "PRINT 1\nPRINT 1\n";
    r = CompileScript(over);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.line, 6554);
    EXPECT_EQ(r.text, "CODE TOO BIG (more than 65535 bytes)");
    EXPECT_EQ(Hex(Bytes(bc_image, bc_image + good.size())), Hex(good));

    // The end code of pass 2 and the DATA constants count as well.
    std::string data = fits.substr(0, fits.size() - 8 * 2) + "DATA 1, 2, 3, 4, 5\n";
    // Two PRINT lines of 8 characters are cut off, which leaves 65510 bytes. The DATA marker and
    // the closing codes bring that to 65515, which fits; five constants of 6 bytes make it 65545.
    // The error thus comes from the constants that are added at the end.
    r = CompileScript(data);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.text, "CODE TOO BIG (more than 65535 bytes)");
}

// Messages quote words of the script, so their length depends on the input. The text holds at most
// 4095 characters, and longer ones are cut instead of refused.
TEST(ErrorMessages, LongWordsAreBounded) {
    // A 4000-character word fits the statement and its message.
    std::string word(4000, 'Q');
    // The message is 17 + 4000 = 4017 characters long and still complete.
    Compiled r = CompileScript("PRINT 1\n" + word);
    EXPECT_EQ(r.error, 1);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.text, "Unknown command: " + word);

    // The same word is taken for a variable when it stands in an expression, so another message
    // has to hold it.
    r = CompileScript("A = " + word);
    EXPECT_EQ(r.text, "Wrong variable name: " + word);

    // Longer texts given straight to the statement compiler are cut to the buffer.
    bc_init();
    std::string longer(6000, 'Z');
    // The direct call goes around the limit of 4095 characters for a script statement, so a word
    // of 6000 gets as far as the message. Uncut, the message would have 6017 characters.
    script_compile_statement(longer.c_str());
    EXPECT_EQ(bc_get_error(), 1);
    std::string text = script_error_text;
    EXPECT_EQ(text.size(), 4095u);
    EXPECT_EQ(text, ("Unknown command: " + longer).substr(0, 4095));
    bc_close();

    // ... without splitting a GBK character.
    bc_init();
    // The single A moves the cut into the middle of a character. The prefix and the A are 18
    // bytes, which leaves 4077 for two-byte characters: 2038 whole ones and one byte over. Without
    // the A, 4078 bytes would hold 2039 characters exactly.
    std::string gbk = "A";
    for (int i = 0; i < 3000; ++i)
        gbk += "变";
    script_compile_statement(gbk.c_str());
    text = script_error_text;
    // 18 + 2038 * 2 = 4094, one byte less than the buffer could hold, because the half character
    // is left out.
    EXPECT_EQ(text.size(), 4094u);
    EXPECT_EQ(text.substr(text.size() - 2), "变");
    bc_close();
}

// Appends past the first 1024 bytes and reads everything back, first on a bare buffer and then
// through a whole compile.
TEST(CompilerMemory, BufferGrowsWithoutLoss) {
    CodeBuffer b;
    code_buffer_create(&b);
    EXPECT_EQ(b.capacity, 1024u);
    for (int i = 0; i < 1100; ++i)
        bc_add_byte(&b, uint8_t(i));
    // Byte 1025 no longer fits, so the capacity has doubled once. The values repeat every 256
    // bytes, as the counter is cut to 8 bits.
    EXPECT_EQ(b.capacity, 2048u);
    EXPECT_EQ(b.length, 1100u);
    for (int i = 0; i < 1100; ++i)
        ASSERT_EQ(b.data[i], uint8_t(i));
    // The block behind the buffer must have grown as well, not just the capacity field.
    EXPECT_EQ(MemPtrSize(b.block), 2048u);
    code_buffer_free(&b);

    // A script whose code crosses 1024 bytes.
    std::string script;
    for (int i = 0; i < 120; ++i)
        script += "A = " + std::to_string(i) + "\n";
    // 120 lines of 15 bytes and the two closing ones are 1802 bytes, so the code buffer has to
    // grow during pass 1.
    Compiled r = CompileScript(script);
    ASSERT_EQ(r.error, 0);
    ASSERT_GT(r.code.size(), 1024u);
    for (int i = 0; i < 120; ++i) {
        Bytes line = E().line(i + 1).let(VA).i32(i).eoc().build();
        // Every line takes 15 bytes: marker 3, target 6, literal 5 and end 1. Line i therefore
        // starts at 15 * i, and the line with i = 68 covers offsets 1020 to 1034, across the point
        // where the buffer grows.
        ASSERT_EQ(Hex(Bytes(r.code.begin() + 15 * i, r.code.begin() + 15 * i + 15)), Hex(line));
    }
}

// Covers the two stores beneath the compiler: blocks that know their size, and tables of records
// that are reached through small handles.
TEST(CompilerMemory, SizedBlocksAndRecordTables) {
    void* p = mem_alloc(10);
    EXPECT_EQ(MemPtrSize(p), 10u);
    std::memcpy(p, "0123456789", 10);
    // The result is assigned back because the block may move. Shrinking to 4 keeps the first four
    // bytes, and after growing to 100 just those four are compared, as the others have no defined
    // content.
    p = mem_realloc(p, 4);
    EXPECT_EQ(MemPtrSize(p), 4u);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    p = mem_realloc(p, 100);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    mem_free(p);

    // Handles count from 1, which leaves 0 free to mean that no table could be opened.
    int handles[RecordTableSlots];
    for (int i = 0; i < RecordTableSlots; ++i) {
        handles[i] = rec_table_open();
        EXPECT_EQ(handles[i], i + 1);
    }
    // Every slot is taken by the loop above, so this call must fail without disturbing the open
    // tables.
    EXPECT_EQ(rec_table_open(), 0); // 15 at once
    // Each write goes to the index right behind the last record, so the table has to grow as it is
    // filled. The values are multiples of 7, which tells a record apart from its index.
    for (int i = 0; i < 40; ++i) {
        uint32_t v = uint32_t(i * 7);
        rec_table_write(handles[0], i, &v, 4);
    }
    EXPECT_EQ(rec_table_count(handles[0]), 40);
    for (int i = 0; i < 40; ++i) {
        uint32_t v = 0;
        rec_table_read(handles[0], i, &v, 4);
        EXPECT_EQ(v, uint32_t(i * 7));
    }
    // The slots have to be given back before bc_init below, since the label list of the compiler
    // is such a table itself.
    for (int h : handles)
        rec_table_close(h);

    // Label 0, only referred to.
    bc_init();
    // Asking for an unknown label creates its record, so a jump can refer to a label that is
    // placed later. Both positions stay 0xFFFF until the label is found in the source.
    EXPECT_EQ(bc_label_index("start"), 0);
    LabelRecord label;
    rec_table_read(bc_state.labels, 0, &label, sizeof label);
    EXPECT_STREQ(label.name, "start");
    EXPECT_EQ(int(label.position), 0xFFFF);
    EXPECT_EQ(int(label.data_position), 0xFFFF);
    // The second request finds the record made by the first and returns the same index, so all
    // references to a label share one record.
    EXPECT_EQ(bc_label_index("start"), 0);
    bc_close();
}

} // namespace
