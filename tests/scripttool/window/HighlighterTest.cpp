/*
 * Checks the script highlighter twice: alone, as a scanner fed one line at a time, and inside the
 * window, by the colours the editor's text ends up with. The scanner's only memory between lines
 * is its range, which the caller reads after one line and hands back before the next; a text that
 * goes on across a line end depends on it. Token kinds select attributes, and the attributes get
 * their colours in layers, each applied over the last.
 */
#include "SynHighlighterCpp.h"
#include "WindowFixture.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace {
typedef std::vector<std::pair<std::string, int>> Tokens;

// Scans a whole line into pairs of text and kind. The range is set before the line because the
// first token is read under it; the default drops whatever state the line before left behind.
Tokens Scan(TSynCppSyn& h, const std::string& line, int range = rsUnKnown) {
    h.SetRange(range);
    h.SetLine(AnsiString(line), 0);
    Tokens tokens;
    while (!h.GetEol()) {
        tokens.push_back({h.GetToken().str(), h.GetTokenID()});
        // GetTokenPos counts from 0 within the line. The text found there must be the token
        // itself, so a gap or an overlap fails in every test that scans.
        EXPECT_EQ(line.substr(h.GetTokenPos(), h.GetToken().Length()), h.GetToken().str());
        h.Next();
    }
    return tokens;
}

// The tokens that are not blanks.
Tokens Words(TSynCppSyn& h, const std::string& line) {
    Tokens all = Scan(h, line), words;
    for (auto& t : all)
        if (t.second != tkSpace)
            words.push_back(t);
    return words;
}
} // namespace

TEST(HighlighterTest, TokenKinds) {
    TSynCppSyn h(nullptr);
    // Keywords match in either case. 017 is octal, but 019 is unknown as 9 is no octal digit, and
    // a lone 0 is a plain number. A bad ending spoils the whole number: 12ab is one unknown token,
    // not 12 and ab. // starts no comment here; ' and # do.
    struct {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"print X", {{"print", tkKey}, {"X", tkIdentifier}}},
        {"A = B xnor C",
         {{"A", tkIdentifier},
          {"=", tkSymbol},
          {"B", tkIdentifier},
          {"xnor", tkDirective},
          {"C", tkIdentifier}}},
        {"not A", {{"not", tkDirective}, {"A", tkIdentifier}}},
        {"memreadbyte(5)",
         {{"memreadbyte", tkAsm}, {"(", tkSymbol}, {"5", tkNumber}, {")", tkSymbol}}},
        {"GUITEXT 1,2", {{"GUITEXT", tkAsm}, {"1", tkNumber}, {",", tkSymbol}, {"2", tkNumber}}},
        {"' a comment \"x\"", {{"' a comment \"x\"", tkComment}}},
        {"# also", {{"# also", tkComment}}},
        {"//no", {{"/", tkUnknown}, {"/", tkUnknown}, {"no", tkIdentifier}}},
        {"&H1F", {{"&", tkSymbol}, {"H1F", tkIdentifier}}},
        {"0x1F 017 019 1.5 0x",
         {{"0x1F", tkHex},
          {"017", tkOctal},
          {"019", tkUnknown},
          {"1.5", tkFloat},
          {"0x", tkUnknown}}},
        {"1e5 2E-3 .5 3f 7u 7ul 7uu 7ll 12ab 0",
         {{"1e5", tkFloat},
          {"2E-3", tkFloat},
          {".5", tkFloat},
          {"3f", tkFloat},
          {"7u", tkNumber},
          {"7ul", tkNumber},
          {"7uu", tkUnknown},
          {"7ll", tkUnknown},
          {"12ab", tkUnknown},
          {"0", tkNumber}}},
        {"a>>=b<<c->d...e.",
         {{"a", tkIdentifier},
          {">>=", tkSymbol},
          {"b", tkIdentifier},
          {"<<", tkSymbol},
          {"c", tkIdentifier},
          {"->", tkSymbol},
          {"d", tkIdentifier},
          {"...", tkSymbol},
          {"e", tkIdentifier},
          {".", tkSymbol}}},
        {"x != y || z",
         {{"x", tkIdentifier},
          {"!=", tkSymbol},
          {"y", tkIdentifier},
          {"||", tkSymbol},
          {"z", tkIdentifier}}},
        {"label read data restore",
         {{"label", tkIdentifier},
          {"read", tkIdentifier},
          {"data", tkIdentifier},
          {"restore", tkIdentifier}}},
        {"ENDIF Wend", {{"ENDIF", tkKey}, {"Wend", tkKey}}},
        {"@$`", {{"@", tkUnknown}, {"$", tkUnknown}, {"`", tkUnknown}}},
        {"s = \"a\\\"b\\\\\" + 1",
         {{"s", tkIdentifier},
          {"=", tkSymbol},
          {"\"a\\\"b\\\\\"", tkString},
          {"+", tkSymbol},
          {"1", tkNumber}}},
        {"\"open", {{"\"open", tkString}}},
    };
    for (auto& c : cases)
        EXPECT_EQ(Words(h, c.line), c.tokens) << c.line;
    // The last case leaves a text open without a backslash at its end. Such a text stops with its
    // line and is not carried on.
    EXPECT_EQ(h.GetRange(), rsUnKnown);
}

TEST(HighlighterTest, BlanksAndLineEnds) {
    TSynCppSyn h(nullptr);
    EXPECT_EQ(Scan(h, " \t a"), (Tokens{{" \t ", tkSpace}, {"a", tkIdentifier}}));
    // The two characters of a line end are separate blank tokens, not one.
    EXPECT_EQ(Scan(h, "a\r\n"), (Tokens{{"a", tkIdentifier}, {"\r", tkSpace}, {"\n", tkSpace}}));
    EXPECT_TRUE(Scan(h, "").empty());
}

TEST(HighlighterTest, ATextContinuesAcrossLines) {
    TSynCppSyn h(nullptr);
    // The scanned line ends in a single backslash; that, with the text still open, sets the
    // continued range.
    EXPECT_EQ(Scan(h, "t = \"abc\\"), (Tokens{{"t", tkIdentifier},
                                              {" ", tkSpace},
                                              {"=", tkSymbol},
                                              {" ", tkSpace},
                                              {"\"abc\\", tkString}}));
    ASSERT_EQ(h.GetRange(), rsStringContinued);
    // No quote opens this line: only the range passed in makes it a text. Its own final backslash
    // carries the text on once more.
    EXPECT_EQ(Scan(h, "more\\", rsStringContinued), (Tokens{{"more\\", tkString}}));
    EXPECT_EQ(h.GetRange(), rsStringContinued);
    // The closing quote ends the text in mid-line and the rest is scanned normally, so the range
    // falls back to rsUnKnown.
    EXPECT_EQ(Scan(h, "def\" + 1", rsStringContinued), (Tokens{{"def\"", tkString},
                                                               {" ", tkSpace},
                                                               {"+", tkSymbol},
                                                               {" ", tkSpace},
                                                               {"1", tkNumber}}));
    EXPECT_EQ(h.GetRange(), rsUnKnown);
}

TEST(HighlighterTest, AGbkPairIsOneUnknownToken) {
    TSynCppSyn h(nullptr);
    // "中文" outside quotes, then inside a text and a comment.
    EXPECT_EQ(Scan(h, "\xD6\xD0\xCE\xC4"),
              (Tokens{{"\xD6\xD0", tkUnknown}, {"\xCE\xC4", tkUnknown}}));
    EXPECT_EQ(Words(h, "\"\xD6\xD0\" ' \xCE\xC4"),
              (Tokens{{"\"\xD6\xD0\"", tkString}, {"' \xCE\xC4", tkComment}}));
    // A trail byte that is a backslash does not escape the quote.
    EXPECT_EQ(Words(h, "\"\x95\x5C\" a"),
              (Tokens{{"\"\x95\x5C\"", tkString}, {"a", tkIdentifier}}));
}

TEST(HighlighterTest, AttributesOfEachLayer) {
    TSynCppSyn h(nullptr);
    ASSERT_EQ(h.AttrCount(), 14);
    EXPECT_EQ(h.Attribute(0), h.AsmAttri);
    EXPECT_EQ(h.Attribute(13), h.DirecAttri);
    EXPECT_TRUE(h.CommentAttri->Style().Contains(fsItalic));
    EXPECT_TRUE(h.KeyAttri->Style().Contains(fsBold));
    // These are the constructor's own values, before either colour layer is applied.
    EXPECT_EQ(h.SpaceAttri->Foreground(), clWindow);
    EXPECT_EQ(h.AsmAttri->Foreground(), clNone);
    EXPECT_EQ(h.GetDefaultAttribute(SYN_ATTR_COMMENT), h.CommentAttri);
    EXPECT_EQ(h.GetDefaultAttribute(SYN_ATTR_KEYWORD), h.KeyAttri);
    EXPECT_EQ(h.GetDefaultAttribute(SYN_ATTR_WHITESPACE), h.SpaceAttri);
    // 52 letters, ten digits and the underscore make 63.
    EXPECT_EQ(h.GetIdentChars().Length(), 63);

    TMainForm::ApplyFormHighlighterValues(&h);
    EXPECT_EQ(h.AsmAttri->Foreground(), clNavy);
    EXPECT_EQ(h.CommentAttri->Foreground(), clGray);
    EXPECT_FALSE(h.CommentAttri->Style().Contains(fsItalic));
    EXPECT_EQ(h.KeyAttri->Foreground(), clBlue);
    EXPECT_EQ(h.StringAttri->Foreground(), clFuchsia);
    EXPECT_EQ(h.CharAttri->Foreground(), clPurple);
    // A TColor has red in its lowest byte: 16384 is 0x004000, green 64, and 33023 is 0x0080FF, red
    // 255 with green 128.
    EXPECT_EQ(h.SymbolAttri->Foreground(), static_cast<TColor>(16384));
    EXPECT_EQ(h.DirecAttri->Foreground(), static_cast<TColor>(33023));

    TMainForm::ApplyWindowHighlighterColours(&h);
    EXPECT_EQ(h.AsmAttri->Foreground(), RGB(0, 64, 0));
    EXPECT_TRUE(h.AsmAttri->Style().Contains(fsBold));
    EXPECT_EQ(h.CommentAttri->Foreground(), RGB(0, 128, 0));
    EXPECT_EQ(h.StringAttri->Foreground(), RGB(128, 128, 128));
    EXPECT_EQ(h.KeyAttri->Foreground(), RGB(0, 0, 255));
    EXPECT_EQ(h.HexAttri->Foreground(), RGB(255, 0, 0));
    // The second layer does not set this attribute, so the form's colour must survive it. The
    // editor test below sees it again as QColor(255, 128, 0).
    EXPECT_EQ(h.DirecAttri->Foreground(), static_cast<TColor>(33023));
}

using EditorColoursTest = WindowFixture;

TEST_F(EditorColoursTest, TheEditorShowsTheRunTimeColours) {
    F()->ToolButtonAddScriptClick(nullptr);
    F()->SynEdit->SetText("print \"a\\\r\nb\" ' note\r\nmemreadbyte(0x1F) xor 1");
    auto* edit = dynamic_cast<QPlainTextEdit*>(F()->SynEdit->Widget());
    ASSERT_NE(edit, nullptr);
    // Lets any highlighting put off to the event loop run before the formats are read.
    QCoreApplication::processEvents();
    // Reads the format ranges laid over a block, with line and position counted from 0. Where no
    // range covers the position it returns an empty format, whose black matches none of the
    // expected colours.
    auto formatAt = [&](int line, int pos) {
        QTextBlock block = edit->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (pos >= r.start && pos < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(0, 0).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(0, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(0, 7).foreground().color(), QColor(128, 128, 128));
    // The text goes on in line 2, then the comment.
    EXPECT_EQ(formatAt(1, 0).foreground().color(), QColor(128, 128, 128));
    EXPECT_EQ(formatAt(1, 4).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(2, 0).foreground().color(), QColor(0, 64, 0));
    EXPECT_EQ(formatAt(2, 0).fontWeight(), QFont::Bold);
    // memreadbyte takes positions 0 to 10 and the bracket 11, so 0x1F starts at 12 and xor at 18.
    EXPECT_EQ(formatAt(2, 12).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(2, 18).foreground().color(), QColor(255, 128, 0));
}
