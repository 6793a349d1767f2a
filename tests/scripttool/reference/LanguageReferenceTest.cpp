// The language reference the tool shows and installs: every example in it is
// compiled and run as the debugger runs it, and gives what the page says.
#include "LanguageReference.h"
#include "bcompile.h"
#include "sberr.h"
#include "sbkeywords.h"
#include "sbrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A block shown as typed (.EX to .EE) with the marker comment before it.
struct PageBlock {
    // Stays empty when no marker comment came after the previous block, and EveryBlockSaysWhatItIs
    // then fails on that block.
    std::string kind;
    // Counted from 1 and taken at the .EX line, so a failure message leads straight to the block
    // in the page.
    int line = 0; // of the page source
    std::vector<std::string> lines;
    // Set on example blocks alone; without it the script runs with whatever clock the runtime has
    // by default.
    std::optional<ScriptClockTime> clock;
};

std::vector<std::string> SourceLines(std::string_view source) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in{std::string(source)};
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Marker and clock are carried forward from comment lines until a block uses them. Text between a
// marker and its .EX does not cancel the marker.
std::vector<PageBlock> PageBlocks(std::string_view source) {
    std::vector<PageBlock> blocks;
    const std::vector<std::string> lines = SourceLines(source);
    std::string marker;
    std::optional<ScriptClockTime> clock;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // The prefix is four characters (dot, backslash, quote, space), so substr(4) starts at the
        // comment's first word.
        if (l.rfind(".\\\" ", 0) == 0) {
            std::istringstream words(l.substr(4));
            std::string word;
            words >> word;
            // A clock line leaves the marker alone, so it may stand before or after the example
            // marker it belongs with.
            if (word == "clock") {
                ScriptClockTime t{};
                char dash, colon;
                // The separators go into throwaway characters: "clock 2024-01-05 13:07:09" gives
                // 2024, 1, 5, 13, 7 and 9.
                words >> t.year >> dash >> t.month >> dash >> t.day >> t.hour >> colon >>
                    t.minute >> colon >> t.second;
                clock = t;
            } else {
                // Of several comments before one .EX, the last one's first word wins.
                marker = word;
            }
            continue;
        }
        if (l != ".EX")
            continue;
        PageBlock block;
        block.kind = marker;
        block.line = static_cast<int>(i + 1);
        // A clock waits for the next example. A result block in between neither takes nor clears
        // it.
        if (marker == "example") {
            block.clock = clock;
            clock.reset();
        }
        // Cleared so that a following block without a marker does not inherit this kind.
        marker.clear();
        // Moves the outer index on to the .EE line, so nothing inside a block is read as a marker.
        // A block without .EE runs to the end of the source.
        for (++i; i < lines.size() && lines[i] != ".EE"; ++i)
            block.lines.push_back(ManPlainText(lines[i]));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// For a refused script just the first field is filled and state stays 0, since nothing ran.
struct Outcome {
    std::string refused; // "Line N : text" of a script that does not compile
    // Copied from script_get_error after the run: 1 comes with a text in box, -1 is what the tests
    // expect of a script that ends normally, and 0 means the step limit was reached first.
    int state = 0;
    std::string box; // the run-time error box's text
    std::vector<std::string> log;
    std::vector<int32_t> variables;
};

// The log sink is a lambda without captures, so the lines it gathers must live at namespace scope.
// RunScript empties this before each run.
std::vector<std::string> collected;

// Compiler and runtime work on global state, so one script is compiled and run to its end before
// the next begins.
Outcome RunScript(const std::string& text, const std::vector<std::string>& declared,
                  const std::optional<ScriptClockTime>& clock) {
    Outcome out;
    bc_init();
    // Declared before the first pass, so the script's names resolve, and in page order, which
    // IndexOf relies on when it turns a name into an index.
    for (const std::string& name : declared)
        EXPECT_TRUE(bc_declare_variable(name.c_str())) << name;
    bc_pass1(nullptr, text.c_str(), 1);
    bc_pass2();
    // Checked before the image is made. This early return needs its own bc_close, as the one below
    // is not reached.
    if (bc_get_error() != 0) {
        out.refused = "Line " + std::to_string(script_error_line) + " : " + script_error_text;
        bc_close();
        return out;
    }
    bc_create_image();
    bc_close();
    // Cleared so that values left by the previous example cannot show up in this one.
    std::memset(script_memory, 0, sizeof script_memory);
    collected.clear();
    script_set_log_sink([](const char* line) { collected.emplace_back(line); });
    // The lambda keeps its own copy of the time and returns it on each call, so an example that
    // reads the clock has a fixed result.
    if (clock)
        script_set_clock([t = *clock] { return t; });
    script_reset(0, 0);
    // The limit ends a script that would loop forever. Its state is then still 0, and the test
    // fails on the comparison with -1 instead of hanging.
    for (int i = 0; i < 100000 && script_get_error() == 0; ++i)
        script_step(1);
    // Both hooks are global and would otherwise stay in place for the next script, which may have
    // no clock of its own.
    script_set_clock(nullptr);
    script_set_log_sink(nullptr);
    out.state = script_get_error();
    if (out.state == 1)
        out.box = "Run Time Error At: Line " + std::to_string(script_error_line) + " : " +
                  script_error_text;
    out.log = collected;
    out.variables.assign(script_variables, script_variables + ScriptVariableCount);
    return out;
}

// The last line gets a newline too, so the script text always ends with a complete line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

class LanguageReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read afresh for each test. The names from all declare blocks are then gathered in page
        // order, wherever on the page those blocks stand.
        blocks = PageBlocks(LanguageReferenceSource());
        for (const PageBlock& b : blocks) {
            if (b.kind != "declare")
                continue;
            for (const std::string& l : b.lines) {
                std::istringstream words(l);
                std::string name;
                while (words >> name)
                    declared.push_back(name);
            }
        }
    }
    // The variable's index: the system variables, then the declared ones.
    int IndexOf(const std::string& name) {
        // The first 16 indexes belong to the system variables, so a declared name equal to one of
        // them would never be reached.
        for (int i = 0; i < 16; ++i)
            if (name == SystemVariableNames[i])
                return i;
        const auto at = std::find(declared.begin(), declared.end(), name);
        // The third declared name gets 16 + 2 = 18. An unknown name gives -1, which the caller
        // checks before indexing.
        return at == declared.end() ? -1 : 16 + static_cast<int>(at - declared.begin());
    }

    std::vector<PageBlock> blocks;
    std::vector<std::string> declared;
};

} // namespace

TEST_F(LanguageReferenceTest, EveryBlockSaysWhatItIs) {
    const std::set<std::string> kinds = {"example", "log",     "variables", "error",
                                         "refused", "declare", "text"};
    // Guards against a parser that finds few or no blocks, since the loop below would pass on an
    // empty list.
    ASSERT_GT(blocks.size(), 40u);
    for (const PageBlock& b : blocks)
        EXPECT_TRUE(kinds.count(b.kind)) << "page line " << b.line << ": '" << b.kind << "'";
    EXPECT_FALSE(declared.empty());
}

// The blocks after an example, up to the next example, are its results. Kinds without a branch
// here, such as text and declare, are passed over.
TEST_F(LanguageReferenceTest, EveryExampleGivesWhatThePageSays) {
    int examples = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (blocks[k].kind != "example")
            continue;
        ++examples;
        const PageBlock& example = blocks[k];
        // Puts the script itself into each failure message, which otherwise would show just the
        // values that differ.
        SCOPED_TRACE("example at page line " + std::to_string(example.line) + ":\n" +
                     Joined(example.lines));
        const Outcome out = RunScript(Joined(example.lines), declared, example.clock);
        // Set by a refused or error block. Without one the script must compile and end normally,
        // even if the page shows no log or variables for it.
        bool failureStated = false;
        for (size_t r = k + 1; r < blocks.size() && blocks[r].kind != "example"; ++r) {
            const PageBlock& result = blocks[r];
            if (result.kind == "log") {
                EXPECT_EQ(out.log, result.lines) << "page line " << result.line;
            } else if (result.kind == "variables") {
                for (const std::string& l : result.lines) {
                    char name[64] = {};
                    long value = 0;
                    // The width 63 leaves room for the terminator in name[64]. A line such as "A =
                    // 5" must yield both items, or the page itself is malformed.
                    ASSERT_EQ(std::sscanf(l.c_str(), "%63s = %ld", name, &value), 2) << l;
                    const int index = IndexOf(name);
                    ASSERT_GE(index, 0) << name;
                    // at() throws on an index beyond the copied variables, so a bad index fails
                    // the test rather than reading past the end.
                    EXPECT_EQ(out.variables.at(index), value) << l;
                }
            } else if (result.kind == "refused") {
                failureStated = true;
                // One line exactly, which also makes the lines[0] below valid.
                ASSERT_EQ(result.lines.size(), 1u);
                EXPECT_EQ(out.refused, result.lines[0]);
            } else if (result.kind == "error") {
                failureStated = true;
                ASSERT_EQ(result.lines.size(), 1u);
                EXPECT_EQ(out.state, 1);
                EXPECT_EQ(out.box, result.lines[0]);
            }
        }
        if (!failureStated) {
            // Compared first because a refused script also has state 0; the compiler's message
            // then appears in the failure.
            EXPECT_EQ(out.refused, "");
            EXPECT_EQ(out.state, -1) << out.box;
        }
    }
    EXPECT_GT(examples, 20);
}

// Every statement word and built-in function has an example of its own.
TEST_F(LanguageReferenceTest, EveryStatementAndBuiltInHasAnExample) {
    std::set<std::string> words;
    for (const PageBlock& b : blocks) {
        if (b.kind != "example")
            continue;
        // Taken by value, because the loop below rewrites the line's characters.
        for (std::string l : b.lines) {
            // What is not a letter, digit, underscore or question mark becomes a space, and
            // letters become capitals: "print 1,abc" yields PRINT, 1 and ABC. A word inside a
            // string or script comment counts as well.
            for (char& c : l)
                c = (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?')
                        ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                        : ' ';
            std::istringstream in(l);
            std::string w;
            while (in >> w)
                words.insert(w);
        }
    }
    std::vector<std::string> wanted;
    // Each of these tables ends with a row whose name is empty. Keyword names starting with $ are
    // not asked for.
    for (const KeywordRow* k = KeywordTable; k->name[0] != '\0'; ++k)
        if (k->name[0] != '$')
            wanted.emplace_back(k->name);
    for (const BuiltinRow* b = BuiltinFunctionTable; b->name[0] != '\0'; ++b)
        wanted.emplace_back(b->name);
    for (const BuiltinRow* b = BuiltinProcedureTable; b->name[0] != '\0'; ++b)
        wanted.emplace_back(b->name);
    for (const OperatorRow* o = OperatorTable; o->name[0] != '\0'; ++o)
        wanted.emplace_back(o->name);
    for (const std::string& w : wanted)
        EXPECT_TRUE(words.count(w)) << w << " has no example";
}

// The page the help window shows: headings, examples and every section.
TEST_F(LanguageReferenceTest, ThePageRendersWithItsSectionsAndExamples) {
    const QString html = ManPageHtml(LanguageReferenceSource());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<h1>FQSCRIPT-LANGUAGE(7)</h1>")));
    for (const char* section : {"<h2>NAME</h2>", "<h2>OPERATORS</h2>", "<h2>ERRORS</h2>",
                                "<h3>System variables</h3>", "<b>PRINT</b>"})
        EXPECT_TRUE(html.contains(QString::fromLatin1(section))) << section;
    // Quotes must come out as entities inside the pre element, or the page would carry raw script
    // text as markup.
    EXPECT_TRUE(html.contains(QStringLiteral("<pre>PRINT 1, &quot;Hello&quot;</pre>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Print Com_1: 48 65 6C 6C 6F----Hello")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("\xE5\x8F\x98\xE9\x87\x8F"))); // 变量
    // Neither a font escape nor a comment opener may be left in the result; either would mean the
    // renderer passed page source through.
    EXPECT_FALSE(html.contains(QStringLiteral("\\f")));
    EXPECT_FALSE(html.contains(QStringLiteral(".\\\"")));
}

// Escapes as a reader sees them.
TEST(ManPlainText, ResolvesEscapesAndDropsFonts) {
    // The last row keeps the space before the comment: text is cut from the backslash and quote
    // onward, not trimmed.
    const struct {
        const char* roff;
        const char* plain;
    } cases[] = {
        {"A \\-= 4", "A -= 4"},
        {"\\&' a comment", "' a comment"},
        {"7 \\e 2", "7 \\ 2"},
        {"\\fBPRINT\\fP \\fIport\\fR, x", "PRINT port, x"},
        {"Unknown operator: \\(aq=\\(aq", "Unknown operator: '='"},
        {"x \\\" comment", "x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManPlainText(c.roff), c.plain) << c.roff;
}
