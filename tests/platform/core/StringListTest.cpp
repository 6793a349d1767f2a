/*
 * Checks what TStringList promises its callers: index rules, text and comma-text conversion, files
 * and streams, sorting, attached objects and change events. Each test builds its own list, often
 * through Fill, acts on it and compares the whole content through Lines, so an unwanted side
 * effect on a neighbouring line shows up too. Tables of cases run the same steps on a fresh list
 * per case. The file tests take a folder from FilesDir, each under its own name, so no state
 * passes from one test to another.
 */
#include "Classes.h"
#include "FileBytes.h"
#include "Raised.h"
#include "StringLines.h"
#include "Gbk.h"
#include "SysUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Appends with the virtual-looking route of a plain Add per line and does not clear first, so a
// sorted list places or drops the lines by its own rules, and the order given here need not be the
// order kept.
void Fill(TStrings& list, const std::vector<std::string>& lines) {
    for (const std::string& s : lines)
        list.Add(AnsiString(s));
}

// A fresh folder below the test's private configuration folder.
fs::path FilesDir(const std::string& name) {
    // XDG_CONFIG_HOME must be set before this runs: getenv gives null otherwise, and a path cannot
    // be built from null.
    fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / "files" / name;
    // Leftovers of an earlier run must go, as one test counts the files in its folder. remove_all
    // does not fail when the folder is missing, so a first run passes as well.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST(StringList, AddReturnsTheIndex) {
    TStringList list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("b"), 1);
    EXPECT_EQ(list.Add(""), 2);
    EXPECT_EQ(list.Count(), 3);
    list.Insert(0, "z");
    list.Insert(4, "end"); // Insert at Count appends
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"z", "a", "b", "", "end"}));
    // The list is z, a, b, "", end here. Deleting index 1 takes out "a" and moves the rest up,
    // then index 0 turns "z" into "y".
    list.Delete(1);
    list.SetStrings(0, "y");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"y", "b", "", "end"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexErrorsNameTheIndex) {
    struct Case {
        const char* what;
        std::function<void(TStringList&)> op;
        const char* message;
    };
    // The list in each case has three lines, so 0 to 2 are valid and 3 is the first bad index.
    // Insert also accepts 3, the position after the last line, so its first bad index is 4.
    const Case cases[] = {
        {"Strings(3)", [](TStringList& l) { l.Strings(3); }, "List index out of bounds (3)"},
        {"Strings(-1)", [](TStringList& l) { l.Strings(-1); }, "List index out of bounds (-1)"},
        {"SetStrings(3)", [](TStringList& l) { l.SetStrings(3, "x"); },
         "List index out of bounds (3)"},
        {"Delete(3)", [](TStringList& l) { l.Delete(3); }, "List index out of bounds (3)"},
        {"Delete(-1)", [](TStringList& l) { l.Delete(-1); }, "List index out of bounds (-1)"},
        {"Insert(4)", [](TStringList& l) { l.Insert(4, "x"); }, "List index out of bounds (4)"},
        {"Insert(-1)", [](TStringList& l) { l.Insert(-1, "x"); }, "List index out of bounds (-1)"},
        {"Objects(3)", [](TStringList& l) { l.Objects(3); }, "List index out of bounds (3)"},
        {"SetObjects(7)", [](TStringList& l) { l.SetObjects(7, nullptr); },
         "List index out of bounds (7)"},
        {"operator[] read", [](TStringList& l) { AnsiString s = l[5]; },
         "List index out of bounds (5)"},
        {"operator[] write", [](TStringList& l) { l[3] = "x"; }, "List index out of bounds (3)"},
        {"const operator[]",
         [](TStringList& l) {
             // A const reference is needed to pick the const overload; subscripting l directly
             // would use the other one.
             const TStrings& c = l;
             c[3];
         },
         "List index out of bounds (3)"},
    };
    for (const Case& c : cases) {
        TStringList list;
        Fill(list, {"a", "b", "c"});
        EXPECT_EQ(MessageOf<EStringListError>([&] { c.op(list); }), c.message) << c.what;
        // A refused call must leave the lines untouched, so the bounds check has to come before
        // any change.
        EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"})) << c.what;
    }
}

TEST(StringList, IndexErrorIsAnExceptionOfTheLibrary) {
    TStringList list;
    // Catching by the base class shows that EStringListError derives from Exception, while
    // ClassName still has to name the actual type. If nothing is raised, FAIL ends the test.
    try {
        list.Strings(0);
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EStringListError");
        EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
}

TEST(StringList, SubscriptReadsAndWritesTheLine) {
    TStringList list;
    Fill(list, {"one", "two"});
    EXPECT_EQ(list[0], "one");
    EXPECT_EQ(list[1].Length(), 3);
    list[1] = "zwei";
    EXPECT_EQ(list.Strings(1), "zwei");
    // Compound assignment reads the old line and writes the result back through the subscript.
    list[0] += "!";
    EXPECT_EQ(list.Strings(0), "one!");
    list[0] = list[1];
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"zwei", "zwei"}));
    int changes = 0;
    // The handler is attached after the earlier writes, so the count covers just the one
    // assignment that follows.
    list.OnChange = [&](TObject*) { ++changes; };
    list[1] = "x";
    EXPECT_EQ(changes, 1);
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    Fill(list, {"a", "", "名称"});
    EXPECT_EQ(list.Text(), AnsiString("a\r\n\r\n名称\r\n"));
}

TEST(StringList, SetTextSplitsOnCrLfLfAndCr) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A CR followed directly by LF is one break, any other CR or LF is a break of its own. So
    // "a\r\r\nb" is CR then CRLF, giving a, "", b, and "a\n\rb" also has two breaks. A break at
    // the very end closes the last line and adds no empty one: "a\r\n" gives one line, "a\r\n\r\n"
    // two.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"x\r\ny\nz\rw", {"x", "y", "z", "w"}},
        {" lead and trail \r\n", {" lead and trail "}},
    };
    for (const Case& c : cases) {
        TStringList list;
        // An old line is present so that the case fails if SetText appends instead of replacing,
        // even for empty text.
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << "text: " << c.text;
    }
}

TEST(StringList, TextKeepsGbkBytes) {
    // 0x815C and 0x8140 have ASCII trail bytes ('\' and '@').
    std::string gbk = std::string("名称") + "\x81\x5C" + "\x81\x40" + "end";
    TStringList list;
    // The input has no final break, yet Text ends both lines with one, so the round trip adds CRLF
    // at the end.
    list.SetText(AnsiString(gbk + "\r\n" + gbk));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0).str(), gbk);
    EXPECT_EQ(list.Text().str(), gbk + "\r\n" + gbk + "\r\n");
}

TEST(StringList, CommaTextQuotesWhereNeeded) {
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    // A list with a single empty line is written as a pair of quotes, since empty text already
    // means an empty list. Among several lines an empty one needs no quotes: the last line of the
    // fourth case is just what follows the final comma. A quote inside a line is doubled.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c,d", "e\"f", ""}, "\"a b\",\"c,d\",\"e\"\"f\","},
        {{"名称", "x"}, "名称,x"},
    };
    for (const Case& c : cases) {
        TStringList list;
        Fill(list, c.lines);
        EXPECT_EQ(list.CommaText().str(), AnsiString(c.text).str());
        TStringList back;
        back.SetCommaText(list.CommaText());
        EXPECT_EQ(Lines(back), Lines(list)) << c.text;
    }
}

TEST(StringList, SetCommaTextParsesLikeTheLibrary) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Spaces outside quotes separate lines just as commas do, and spaces around a comma are
    // skipped. Two commas in a row, or one at the end, yield an empty line. A missing closing
    // quote lets the line run to the end of the text, and characters right after a closing quote
    // start a new line, so "ab"cd gives ab and cd.
    const Case cases[] = {
        {"a, \"b c\" ,,\"d\"\"e\",", {"a", "b c", "", "d\"e", ""}},
        {"  one two  ", {"one", "two"}},
        {"\"unterminated, text", {"unterminated, text"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << c.text;
    }
}

TEST(StringList, SaveToFileWritesTheGbkBytesAsTheyAre) {
    fs::path dir = FilesDir("save");
    // The file name is GBK too; on disk it is the UTF-8 name.
    AnsiString name = vcl::FromNativePath(dir.string()) + "\\" + AnsiString("列表.txt");
    TStringList list;
    Fill(list, {"按键ID", "", "abc"});
    list.SaveToFile(name);
    // The escapes are the UTF-8 bytes of the name given to SaveToFile in GBK. The backslash in
    // that name must also have been taken as a folder separator, or the file would not be found
    // here.
    fs::path onDisk = dir / "\xE5\x88\x97\xE8\xA1\xA8.txt";
    ASSERT_TRUE(fs::exists(onDisk));
    EXPECT_EQ(ReadBytes(onDisk), AnsiString("按键ID\r\n\r\nabc\r\n").str());

    TStringList back;
    back.LoadFromFile(name);
    EXPECT_EQ(Lines(back), Lines(list));
    // Saving again replaces the content and leaves no temporary file behind.
    list.Delete(0);
    list.SaveToFile(name);
    // With the first line deleted the list starts with its empty line, which leaves only a break
    // at the front.
    EXPECT_EQ(ReadBytes(onDisk), "\r\nabc\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(StringList, LoadFromFileSplitsEveryLineBreak) {
    fs::path dir = FilesDir("load");
    std::string gbk = AnsiString("定时器设置").str();
    // One break of each kind, CRLF, LF and CR, and a last line without any.
    WriteBytes(dir / "mixed.txt", gbk + "\r\nb\nc\rd");
    TStringList list;
    list.Add("replaced");
    list.LoadFromFile(vcl::FromNativePath((dir / "mixed.txt").string()));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{gbk, "b", "c", "d"}));
}

TEST(StringList, FileErrors) {
    fs::path dir = FilesDir("errors");
    AnsiString missing = vcl::FromNativePath((dir / "missing.txt").string());
    TStringList list;
    list.Add("kept");
    EXPECT_EQ(MessageOf<EFOpenError>([&] { list.LoadFromFile(missing); }),
              "Cannot open file \"" + missing.str() + "\"");
    // A failed load must keep the old lines, so the list may be emptied only after the file has
    // been opened.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"kept"}));

    // The parent folder "no" does not exist, and saving must not create it.
    AnsiString noFolder = vcl::FromNativePath((dir / "no" / "such.txt").string());
    EXPECT_EQ(MessageOf<EFCreateError>([&] { list.SaveToFile(noFolder); }),
              "Cannot create file \"" + noFolder.str() + "\"");
    // An existing folder used as the file name has to fail with the same error class.
    AnsiString folder = vcl::FromNativePath(dir.string());
    EXPECT_EQ(MessageOf<EFCreateError>([&] { list.SaveToFile(folder); }),
              "Cannot create file \"" + folder.str() + "\"");
}

TEST(StringList, StreamsFromThePositionToTheEnd) {
    TMemoryStream stream;
    stream.WriteBuffer("skip|a\r\nb", 9);
    // Skips the five bytes of "skip|", so loading sees only the four bytes "a\r\nb" and must end
    // at position 9.
    stream.SetPosition(5);
    TStringList list;
    list.LoadFromStream(&stream);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(stream.Position(), 9);

    TMemoryStream out;
    out.WriteBuffer("<", 1);
    list.SaveToStream(&out);
    // One byte was there before, and the lines a and b take three bytes each with their breaks: 1
    // + 3 + 3 = 7. Saving writes at the current position and does not overwrite the "<".
    ASSERT_EQ(out.Size(), 7);
    EXPECT_EQ(std::string(static_cast<const char*>(out.Memory()), 7), "<a\r\nb\r\n");
}

TEST(StringList, IndexOfIgnoresCase) {
    TStringList list;
    Fill(list, {"Alpha", "beta", "名称"});
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    EXPECT_EQ(list.IndexOf("Beta"), 1);
    EXPECT_EQ(list.IndexOf("名称"), 2);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
    // A GBK character whose trail byte is a letter is not folded: 0x8161 is not 0x8141.
    list.Add(AnsiString("\x81\x61"));
    EXPECT_EQ(list.IndexOf(AnsiString("\x81\x41")), -1);
    EXPECT_EQ(list.IndexOf(AnsiString("\x81\x61")), 3);
}

TEST(StringList, SortedListsKeepOrderAndHandleDuplicates) {
    struct Case {
        TDuplicates duplicates;
        int addIndex; // what Add("b") returns
        int count;    // lines afterwards
        bool raises;
    };
    // The list holds a, B, c when "b" arrives, and the comparison ignores case, so "b" equals the
    // line at index 1. dupIgnore returns that index and adds nothing, dupAccept inserts there and
    // makes four lines. The -1 in the dupError row is not read, because that case raises.
    const Case cases[] = {
        {dupIgnore, 1, 3, false},
        {dupAccept, 1, 4, false},
        {dupError, -1, 3, true},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.duplicates);
        EXPECT_EQ(list.Add("c"), 0);
        EXPECT_EQ(list.Add("a"), 0);
        EXPECT_EQ(list.Add("B"), 1);
        if (c.raises) {
            EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add("b"); }),
                      "String list does not allow duplicates");
        } else {
            EXPECT_EQ(list.Add("b"), c.addIndex);
        }
        EXPECT_EQ(list.Count(), c.count);
        // Only the two ends are compared, which leaves open whether "b" or "B" comes first when
        // both are kept.
        EXPECT_EQ(list.Strings(0), "a");
        EXPECT_EQ(list.Strings(list.Count() - 1), "c");
    }
}

TEST(StringList, SortedListRefusesPositionalChanges) {
    TStringList list;
    Fill(list, {"b", "a"});
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, "x"); }),
              "Operation not allowed on sorted list");
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.SetStrings(0, "x"); }),
              "Operation not allowed on sorted list");
    // Delete stays allowed on a sorted list, as removing a line cannot break the order.
    list.Delete(0);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b"}));
    // Turning Sorted off keeps the order and allows Insert again.
    list.SetSorted(false);
    list.Insert(1, "a");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b", "a"}));
}

TEST(StringList, FindGivesTheInsertionPoint) {
    TStringList list;
    list.SetSorted(true);
    Fill(list, {"b", "d", "f"});
    struct Case {
        const char* s;
        bool found;
        int index;
    };
    // For a missing line the index is where it would be inserted: "e" belongs between d at 1 and f
    // at 2, so it gets 2, and "g" gets 3, the line count.
    const Case cases[] = {{"a", false, 0}, {"b", true, 0}, {"D", true, 1},
                          {"e", false, 2}, {"f", true, 2}, {"g", false, 3}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the check fails if Find leaves the index unset on
        // a miss.
        int index = -5;
        EXPECT_EQ(list.Find(c.s, index), c.found) << c.s;
        EXPECT_EQ(index, c.index) << c.s;
        EXPECT_EQ(list.IndexOf(c.s), c.found ? c.index : -1) << c.s;
    }
    // With duplicates accepted Find gives the first of equal lines.
    TStringList dups;
    dups.SetSorted(true);
    dups.SetDuplicates(dupAccept);
    Fill(dups, {"x", "x", "x", "a"});
    int index = -1;
    EXPECT_TRUE(dups.Find("x", index));
    // The sorted lines are a, x, x, x, which puts the first "x" at 1.
    EXPECT_EQ(index, 1);
}

TEST(StringList, ObjectsTravelWithTheirLines) {
    // The integers only lend their addresses; the test compares pointers and never reads through
    // them.
    int one = 1, two = 2, three = 3;
    TStringList list;
    list.AddObject("c", &three);
    list.AddObject("a", &one);
    list.InsertObject(1, "b", &two);
    EXPECT_EQ(list.Objects(0), &three);
    EXPECT_EQ(list.Objects(1), &two);
    // Sorting turns c, b, a into a, b, c, and each object has to move along with its line.
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.Objects(0), &one);
    EXPECT_EQ(list.Objects(1), &two);
    EXPECT_EQ(list.Objects(2), &three);
    list.Delete(0);
    EXPECT_EQ(list.Objects(0), &two);
    list.SetObjects(0, nullptr);
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.Add("z"), 2);
    EXPECT_EQ(list.Objects(2), nullptr);
}

TEST(StringList, AssignAndAddStringsCopyLinesAndObjects) {
    int tag = 7;
    TStringList source;
    source.AddObject("x", &tag);
    source.Add("y");
    TStringList target;
    target.Add("old");
    target.Assign(source);
    EXPECT_EQ(Lines(target), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(target.Objects(0), &tag);
    target.AddStrings(source);
    EXPECT_EQ(Lines(target), (std::vector<std::string>{"x", "y", "x", "y"}));
    // Adding a list to itself must stop after the original four lines; a loop that checked the
    // growing count would never end.
    target.AddStrings(target);
    EXPECT_EQ(target.Count(), 8);
    // Clearing the target first would also empty the source here, so self-assignment has to keep
    // all eight lines.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 8);
    // A sorted target sorts what it takes.
    TStringList sorted;
    sorted.SetSorted(true);
    // The source holds x and y four times each. The sorted list, with its duplicates setting left
    // alone, drops the repeats and keeps two lines.
    sorted.Assign(target);
    EXPECT_EQ(Lines(sorted), (std::vector<std::string>{"x", "y"}));
}

TEST(StringList, OnChangeFiresPerChangeOrOncePerUpdate) {
    TStringList list;
    int changes = 0;
    TObject* sender = nullptr;
    list.OnChange = [&](TObject* s) {
        ++changes;
        sender = s;
    };
    list.Add("a");
    list.Insert(0, "b");
    list.SetStrings(0, "c");
    list.Delete(1);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(sender, &list);

    changes = 0;
    list.BeginUpdate();
    // Updates nest: the first EndUpdate only closes the inner level and stays silent, and the
    // second reports both additions as one change.
    list.BeginUpdate();
    list.Add("x");
    list.Add("y");
    list.EndUpdate();
    EXPECT_EQ(changes, 0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);

    changes = 0;
    // Replacing the old lines with three new ones counts as a single change, without an explicit
    // BeginUpdate.
    list.SetText("1\r\n2\r\n3");
    EXPECT_EQ(changes, 1);
    list.Clear();
    EXPECT_EQ(changes, 2);
    list.Clear(); // nothing to clear: no change
    EXPECT_EQ(changes, 2);
}
