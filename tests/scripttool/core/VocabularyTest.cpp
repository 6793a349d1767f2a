/*
 * Holds the script language's vocabulary and byte code layout to literal expected values. The
 * table tests compare rows by position and, where a table has a lookup function, send the same
 * word through it, so a reordered row and a broken search both show up. The later tests cover what
 * the tables alone can't show: how lookups treat case, length and a trailing '$', how a code turns
 * back into a name, which codes separate, and how many bytes a code takes. The tests share no
 * state and can run in any order.
 */
#include "sbkeywords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Counts rows up to the first one whose name is empty. The tables must end in such a row, because
// nothing else stops the loop. It is a template because the row types differ; they need only a
// name that can be indexed.
template <typename Row> int RowCount(const Row* rows) {
    int n = 0;
    while (rows[n].name[0])
        ++n;
    return n;
}

TEST(Vocabulary, KeywordTableHasEveryWordInOrder) {
    struct Expected {
        const char* name;
        int code;
    };
    // ELIF and ELSEIF share 0x1C, so a word leads to one code but a code does not always lead back
    // to one word.
    const Expected rows[] = {
        {"END", 0x28},    {"PRINT", 0x1A}, {"GUITEXT", 0x80}, {"ON", 0x64},     {"LABEL", 0x12},
        {"GOTO", 0x17},   {"IF", 0x1B},    {"THEN", 0x4E},    {"ELSE", 0x1D},   {"ELIF", 0x1C},
        {"ELSEIF", 0x1C}, {"ENDIF", 0x1E}, {"FOR", 0x1F},     {"TO", 0x4C},     {"STEP", 0x4D},
        {"NEXT", 0x20},   {"WHILE", 0x21}, {"WEND", 0x22},    {"REPEAT", 0x23}, {"UNTIL", 0x24},
        {"READ", 0x32},   {"DATA", 0x33},  {"RESTORE", 0x34}, {"EXIT", 0x26},   {"CALL", 0x29},
        {"RETURN", 0x18}, {"$i32", 0x01},  {"$r64", 0x02},    {"$str", 0x03},   {"$log", 0x0A},
        {"$cmp", 0x0B},   {"$add", 0x07},  {"$mul", 0x08},    {"$pow", 0x0C},   {"$unr", 0x09},
        {"$var", 0x04},   {"$tln", 0x15},  {"$lpr", 0x0D},    {"$rpr", 0x0E},   {"$crv", 0x39},
        {"$sep", 0x50},   {"$biF", 0x10},  {"$biP", 0x25},    {"$exF", 0x0F},   {"$exP", 0x36},
        {"$ret", 0x38},   {"$udp", 0x37},  {"$udf", 0x11},
    };
    // Asserted rather than expected: a shorter table ends the test here, before the loop can index
    // past its rows.
    ASSERT_EQ(RowCount(KeywordTable), 48);
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(KeywordTable[i].name, rows[i].name);
        EXPECT_EQ(KeywordTable[i].code, rows[i].code);
        EXPECT_EQ(keyword_lookup(rows[i].name), rows[i].code);
        // Sixteen bytes per name leave room for fifteen characters and the terminating zero.
        EXPECT_EQ(sizeof KeywordTable[i].name, 16u);
    }
}

TEST(Vocabulary, OperatorAndSpecialWords) {
    struct Expected {
        const char* name;
        int cls, op;
    };
    const Expected ops[] = {{"AND", 0x0A, 0x0A}, {"OR", 0x0A, 0x0B},  {"BAND", 0x0A, 0x12},
                            {"BOR", 0x0A, 0x11}, {"XOR", 0x0A, 0x13}, {"NOT", 0x09, 0x03},
                            {"MOD", 0x08, 0x08}, {"EQV", 0x0A, 0x0C}, {"NAND", 0x0A, 0x0E},
                            {"NOR", 0x0A, 0x0F}, {"XNOR", 0x0A, 0x10}};
    ASSERT_EQ(RowCount(OperatorTable), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(ops[i].name);
        EXPECT_STREQ(OperatorTable[i].name, ops[i].name);
        // The lookup packs both numbers into one int, class in the high byte and operator in the
        // low one: NOT gives 0x09 * 256 + 0x03 = 0x0903.
        EXPECT_EQ(operator_lookup(ops[i].name), ops[i].cls * 256 + ops[i].op);
    }
    struct Special {
        const char* name;
        int code;
    };
    // FOR is 0x54 here but 0x1F in the keyword table, so the code depends on which lookup is
    // asked. STEP, THEN and TO have the same code in both.
    const Special specials[] = {{"FOR", 0x54},  {"LOOP", 0x60}, {"STEP", 0x4D},
                                {"THEN", 0x4E}, {"DO", 0x4F},   {"TO", 0x4C}};
    ASSERT_EQ(RowCount(SpecialWordTable), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(specials[i].name);
        EXPECT_STREQ(SpecialWordTable[i].name, specials[i].name);
        EXPECT_EQ(special_word_lookup(specials[i].name), specials[i].code);
    }
}

TEST(Vocabulary, BuiltinsAndSystemVariables) {
    const char* functions[] = {
        "MEMREADBYTE",    "MEMREADWORD",   "MEMREADDWORD",   "MEMWRITEBYTE",    "MEMWRITEWORD",
        "MEMWRITEDWORD",  "UARTCOUNT",     "UARTREAD",       "UARTSENDBUF",     "UARTCONFIG",
        "SYSSETFEEDBACK", "SYSSOFTBUTTON", "SYSGETFEEDBACK", "IORELAY",         "GUIGETDEVICEID",
        "GUIGETPAGEID",   "GUIPAGEFLIP",   "RTCGETTIME",     "RTCSETTIME",      "RTCGETDATE",
        "RTCSETDATE",     "SYSFILEREAD",   "SYSFILEWRITE",   "SYSWAKEUP",       "IOGETIOSTATUS",
        "LEDFLASH",       "NETRESET",      "NETCLOSE",       "NETOPEN",         "NETWRITE",
        "NETREAD",        "NETGETCRC",     "SYSSETFONTSIZE", "SYSSETBACKLIGHT", "SYSDELAYBUTTON",
        "NVRAMREAD",      "NVRAMWRITE",    "SYSENABLESLEEP", "SYSDISABLESLEEP"};
    ASSERT_EQ(RowCount(BuiltinFunctionTable), 39);
    for (int i = 0; i < 39; ++i) {
        SCOPED_TRACE(functions[i]);
        EXPECT_STREQ(BuiltinFunctionTable[i].name, functions[i]);
        // Ids follow the row order without gaps, from 638 for MEMREADBYTE to 638 + 38 = 676 for
        // SYSDISABLESLEEP. A row inserted in the middle would shift the id of each row after it.
        EXPECT_EQ(BuiltinFunctionTable[i].id, 638 + i);
        EXPECT_EQ(builtin_function_lookup(functions[i]), 638 + i);
    }
    ASSERT_EQ(RowCount(BuiltinProcedureTable), 1);
    EXPECT_EQ(builtin_procedure_lookup("WRITEBYTE"), 314);

    const char* sys[] = {"SYSTICK",   "BUTTON_ID", "BUTTON_FLAG", "SYSSTATUS",
                         "SYS_VAR_4", "SYS_VAR_5", "SYS_VAR_6",   "SYS_VAR_7",
                         "SYS_VAR_8", "SYS_VAR_9", "SYS_VAR_A",   "SYS_VAR_B",
                         "SYS_VAR_C", "SYS_VAR_D", "SYS_VAR_E",   "IRCHANNEL"};
    // These are bare names with no code beside them, so the position in the array is what gets
    // checked.
    for (int i = 0; i < 16; ++i)
        EXPECT_STREQ(SystemVariableNames[i], sys[i]);
}

TEST(Vocabulary, LookupRules) {
    struct Case {
        // The four lookups have the same signature, so one loop can run them all; -1 is their
        // shared answer for an unknown word.
        int (*lookup)(const char*);
        const char* word;
        int expected;
    };
    const Case cases[] = {
        {keyword_lookup, "PRINT$", 0x1A}, // trailing '$' ignored
        {keyword_lookup, "print", -1},    // exact case
        {keyword_lookup, "PRINTX", -1},
        {keyword_lookup, "ELSEIF", 0x1C},
        {keyword_lookup, "", -1},
        {keyword_lookup, "AVERYLONGWORDINDEEDMORETHANSIXTEEN", -1},
        {builtin_function_lookup, "MEMREADBYTE$", 638},
        {builtin_function_lookup, "memreadbyte", -1},
        {builtin_procedure_lookup, "WRITEBYTE$", -1}, // no '$' rule here
        {special_word_lookup, "FOR$", -1},
        {special_word_lookup, "NEXT", -1},
        {operator_lookup, "XNOR", 0x0A10},
        {operator_lookup, "NOR", 0x0A0F},
        {operator_lookup, "AND$", -1},
        {operator_lookup, "and", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.lookup(c.word), c.expected);
    }
}

TEST(Vocabulary, CodeNames) {
    // 0x1C must come back as ELIF, the earlier of the two rows that share it. A code with no name
    // is shown in decimal within parentheses, so 0x99 becomes "(153)".
    const std::pair<int, const char*> cases[] = {
        {0x1C, "ELIF"}, {0x15, "$tln"}, {0x64, "ON"},    {0x12, "LABEL"}, {0x1E, "ENDIF"},
        {0x50, "$sep"}, {0x11, "$udf"}, {0x99, "(153)"}, {0x27, "(39)"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(code_name(code), name) << code;
}

TEST(Vocabulary, SeparatorCodes) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        // Four single codes and the run 0x4C to 0x59, both ends included, make 18 separators. TO,
        // STEP, THEN and $sep fall inside that run.
        bool expected =
            c == 0x14 || c == 0x15 || c == 0x2B || c == 0x3C || (c >= 0x4C && c <= 0x59);
        EXPECT_EQ(is_separator_code(uint8_t(c)), expected) << c;
    }
}

TEST(Vocabulary, CodeLengths) {
    struct Case {
        Bytes code;
        uint32_t length;
    };
    // Each row holds exactly one code, so the expected length is also the size of its bytes. A
    // string (0x03) carries a two-byte length, low byte first: 2, 0 gives 1 + 2 + 2 = 5. In the
    // last row a length of 9 would need 12 bytes, but only 4 exist, so the result stops at 4.
    const Case cases[] = {
        {{0x01, 0, 0, 0, 0}, 5},
        {{0x02, 0, 0, 0, 0, 0, 0, 0, 0}, 9},
        {{0x03, 2, 0, 'a', 'b'}, 5},
        {{0x04, 1, 0}, 3},
        {{0x05}, 1},
        {{0x0B, 0x16}, 2},
        {{0x10, 0x7E, 0x02}, 3},
        {{0x15, 1, 0}, 3},
        {{0x17, 0, 0, 0}, 4},
        {{0x19, 0, 0, 0, 0, 0x17, 2, 1, 0, 2, 0}, 11},
        {{0x1B, 0, 0, 0, 0}, 5},
        {{0x26, 0x54}, 2},
        {{0x29, 0, 0}, 3},
        {{0x39, 2, 0, 0, 0, 0}, 6},
        {{0x3A, 1, 0, 0, 0}, 5},
        {{0x50, ','}, 2},
        {{0x80}, 1},
        {{0x0F, 0, 0, 0, 0}, 5},
        {{0x03, 9, 0, 'a'}, 4}, // cut at the end of the code
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_length(c.code.data(), uint32_t(c.code.size()), 0), c.length)
            << int(c.code[0]);
}

} // namespace
