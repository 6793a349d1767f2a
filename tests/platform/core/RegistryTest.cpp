/*
 * Checks TRegistry as a store of keys and typed values, kept in one text file per root in a folder
 * below XDG_CONFIG_HOME. The fixture removes that folder before each test, so a test starts with
 * an empty registry and may also write or inspect the files itself. Objects on the same root share
 * the stored content, while each has its own root and open key. A key must be open before values
 * can be written, and relative paths start from it. The later tests turn to the files: their
 * modes, layout, rewriting, damaged lines and writers in several threads.
 */
#include "Classes.h"
#include "FileBytes.h"
#include "Raised.h"
#include "StringLines.h"
#include "Registry.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The leading backslash makes the path absolute, so it means the same key whatever key is open.
const char* kKey = "\\Software\\MarnTechJuboEditor";

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to name the folder the registry itself uses, which the test of the roots compares
        // with vcl::RegistryFile. XDG_CONFIG_HOME must be set, since a path cannot be made from a
        // null pointer.
        folder_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / "m63" / "registry";
        fs::remove_all(folder_);
    }
    fs::path folder_;
};
} // namespace

TEST_F(Registry, TwoObjectsSeeEachOthersWrites) {
    TRegistry a;
    a.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(a.OpenKey(kKey, true));
    a.WriteString("ProductName", "Jubo Editor");
    a.WriteString("背景颜色", "10485760");
    a.WriteInteger("Count", -7);
    a.WriteBool("Flag", true);

    TRegistry b;
    b.SetRootKey(HKEY_LOCAL_MACHINE);
    // Opened without leave to create, so success shows that the key made through a is already
    // visible here.
    ASSERT_TRUE(b.OpenKey(kKey, false));
    EXPECT_EQ(b.ReadString("ProductName"), "Jubo Editor");
    EXPECT_EQ(b.ReadString("背景颜色"), AnsiString("10485760"));
    EXPECT_EQ(b.ReadInteger("Count"), -7);
    EXPECT_TRUE(b.ReadBool("Flag"));

    // a stays open and still sees what b writes afterwards.
    b.WriteString("ProductName", "Changed");
    b.WriteBool("Flag", false);
    // a opened the key before this change, so a copy of the values taken at opening would still
    // give "Jubo Editor".
    EXPECT_EQ(a.ReadString("ProductName"), "Changed");
    EXPECT_FALSE(a.ReadBool("Flag"));
    EXPECT_TRUE(b.DeleteValue("Count"));
    EXPECT_FALSE(a.ValueExists("Count"));
}

TEST_F(Registry, OpenKeyPathsAndCurrentPath) {
    TRegistry r;
    EXPECT_EQ(r.RootKey(), HKEY_CURRENT_USER);
    EXPECT_FALSE(r.OpenKey(kKey, false)); // does not exist yet
    // A failed open with no key open before leaves none open, and the path stays empty.
    EXPECT_EQ(r.CurrentPath(), "");
    ASSERT_TRUE(r.OpenKey(kKey, true));
    // The path is reported without the leading backslash it was opened with.
    EXPECT_EQ(r.CurrentPath(), "Software\\MarnTechJuboEditor");
    ASSERT_TRUE(r.OpenKey("ProjectFile", true)); // relative to the open key
    EXPECT_EQ(r.CurrentPath(), "Software\\MarnTechJuboEditor\\ProjectFile");
    r.WriteString("1", "/tmp/a.MFP");
    // The leading backslash starts again at the root. Without it the path would be looked up below
    // ProjectFile, the key now open.
    ASSERT_TRUE(r.OpenKey("\\Software\\MarnTechJuboEditor\\IconLinkFile", true));
    EXPECT_EQ(r.CurrentPath(), "Software\\MarnTechJuboEditor\\IconLinkFile");
    EXPECT_FALSE(r.OpenKey("Missing", false));
    // A failed open leaves the former key open instead of closing it.
    EXPECT_EQ(r.CurrentPath(), "Software\\MarnTechJuboEditor\\IconLinkFile");

    EXPECT_TRUE(r.KeyExists("\\Software\\MarnTechJuboEditor\\ProjectFile"));
    EXPECT_FALSE(r.KeyExists("ProjectFile")); // relative to IconLinkFile
    r.CloseKey();
    EXPECT_EQ(r.CurrentPath(), "");
    // With no key open, a path without a leading backslash is relative to the root, so both forms
    // reach the same key.
    EXPECT_TRUE(r.KeyExists("Software\\MarnTechJuboEditor\\ProjectFile")); // from the root
    ASSERT_TRUE(r.OpenKey("Software\\MarnTechJuboEditor\\ProjectFile", false));
    EXPECT_EQ(r.ReadString("1"), "/tmp/a.MFP");
}

TEST_F(Registry, ReadErrorsAndMissingValues) {
    TRegistry r;
    // No key is open yet. Writing and reading a number raise, each with its own message, but
    // reading a text just gives an empty one.
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.WriteString("x", "1"); }),
              "Failed to set data for 'x'");
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.WriteInteger("x", 1); }),
              "Failed to set data for 'x'");
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.ReadInteger("x"); }),
              "Failed to get data for 'x'");
    EXPECT_EQ(r.ReadString("x"), "");
    EXPECT_FALSE(r.ValueExists("x"));

    ASSERT_TRUE(r.OpenKey(kKey, true));
    r.WriteString("Text", "5");
    r.WriteInteger("Number", 5);
    EXPECT_EQ(r.ReadString("Missing"), "");
    // A missing number raises, where a missing text reads as empty. Callers that want a default
    // for a number must ask ValueExists first or catch the exception.
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.ReadInteger("Missing"); }),
              "Failed to get data for 'Missing'");
    // The stored type decides, not whether the text could be converted: "5" is still no number.
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.ReadInteger("Text"); }),
              "Invalid data type for 'Text'");
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.ReadBool("Text"); }),
              "Invalid data type for 'Text'");
    EXPECT_EQ(MessageOf<ERegistryException>([&] { r.ReadString("Number"); }),
              "Invalid data type for 'Number'");
    // A value may change its type.
    r.WriteString("Number", "now text");
    EXPECT_EQ(r.ReadString("Number"), "now text");
}

TEST_F(Registry, ListingKeysAndValues) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    r.WriteString("Version", "1.0");
    r.WriteString("ProductName", "Jubo Editor");
    r.WriteInteger("Corporation", 1);
    ASSERT_TRUE(r.OpenKey("ProjectFile", true));
    // Given in full because the line before opened ProjectFile. A relative name would create this
    // key below that one.
    ASSERT_TRUE(r.OpenKey(AnsiString(kKey) + "\\IconLinkFile", true));
    ASSERT_TRUE(r.OpenKey(AnsiString(kKey) + "\\macroLinkFile", true));
    // Back to the parent, as both listings below describe the open key.
    ASSERT_TRUE(r.OpenKey(kKey, false));

    TStringList names;
    // An entry left from before shows that the listing replaces the list's content instead of
    // adding to it.
    names.Add("stale");
    r.GetValueNames(&names);
    // Values in the order they were made.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"Version", "ProductName", "Corporation"}));
    // The small m tells the orders apart: sorted by bytes, "macroLinkFile" would come after
    // "ProjectFile".
    r.GetKeyNames(&names);
    // Sub-keys sorted without regard to case, in the case they were made.
    EXPECT_EQ(Lines(names),
              (std::vector<std::string>{"IconLinkFile", "macroLinkFile", "ProjectFile"}));

    r.CloseKey();
    r.GetValueNames(&names);
    // With no key open the list is emptied, not left with the sub-keys of the last call.
    EXPECT_EQ(names.Count(), 0);
}

TEST_F(Registry, DeleteKeyTakesItsSubKeys) {
    TRegistry r;
    // Creates all missing keys on the way, so ProjectFile exists without having been opened
    // itself.
    ASSERT_TRUE(r.OpenKey(AnsiString(kKey) + "\\ProjectFile\\Deeper", true));
    r.WriteString("v", "1");
    ASSERT_TRUE(r.OpenKey(AnsiString(kKey) + "\\IconLinkFile", true));
    ASSERT_TRUE(r.OpenKey(kKey, false));
    r.WriteString("keep", "yes");

    EXPECT_TRUE(r.DeleteKey("ProjectFile")); // relative
    EXPECT_FALSE(r.KeyExists("ProjectFile"));
    // The nested key must go with its parent, while the sibling IconLinkFile and the parent's own
    // value stay.
    EXPECT_FALSE(r.KeyExists(AnsiString(kKey) + "\\ProjectFile\\Deeper"));
    EXPECT_TRUE(r.KeyExists("IconLinkFile"));
    // Deleting a key that is no longer there gives false and does not raise.
    EXPECT_FALSE(r.DeleteKey("ProjectFile"));
    EXPECT_EQ(r.ReadString("keep"), "yes");

    EXPECT_FALSE(r.DeleteValue("missing"));
    EXPECT_TRUE(r.DeleteValue("KEEP"));
    EXPECT_FALSE(r.ValueExists("keep"));

    // Deleting the open key itself: its values are gone and writes fail.
    TRegistry other;
    // Deleted through a second object while r still has the key open, so r cannot have noticed it
    // by its own call.
    EXPECT_TRUE(other.DeleteKey(kKey));
    EXPECT_FALSE(r.ValueExists("keep"));
    EXPECT_THROW(r.WriteString("keep", "again"), ERegistryException);
    // The refused write must not have brought the key back.
    EXPECT_FALSE(other.KeyExists(kKey));
}

TEST_F(Registry, NamesIgnoreCase) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    r.WriteString("ProductName", "Jubo Editor");

    TRegistry s;
    ASSERT_TRUE(s.OpenKey("\\SOFTWARE\\marntechjuboeditor", false));
    EXPECT_TRUE(s.ValueExists("PRODUCTNAME"));
    EXPECT_EQ(s.ReadString("productname"), "Jubo Editor");
    s.WriteString("PRODUCTNAME", "Other");
    // The path is spelled in yet another case and a key is created below it. The listing of
    // Software further down then shows a single entry, so no second key came into being.
    EXPECT_TRUE(s.OpenKey("\\software\\MARNTECHJUBOEDITOR\\Sub", true));

    TStringList names;
    r.GetValueNames(&names);
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"ProductName"})); // first spelling kept
    EXPECT_EQ(r.ReadString("ProductName"), "Other");
    r.CloseKey();
    ASSERT_TRUE(r.OpenKey("\\Software", false));
    r.GetKeyNames(&names);
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"MarnTechJuboEditor"}));
    // GBK characters are compared whole: a trail byte that looks like a letter is not folded.
    ASSERT_TRUE(r.OpenKey(AnsiString("\x81\x61"), true));
    // The second bytes are 0x61 and 0x41, the codes of "a" and "A". Folding case byte by byte
    // would make these two different characters the same key.
    EXPECT_FALSE(r.KeyExists(AnsiString("\\Software\\\x81\x41")));
    EXPECT_TRUE(r.KeyExists(AnsiString("\\Software\\\x81\x61")));
}

TEST_F(Registry, RootsAreSeparateOwnerOnlyFilesOfTheUser) {
    TRegistry user;
    ASSERT_TRUE(user.OpenKey(kKey, true));
    user.WriteString("Where", "user");
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    // The key was made under the current user's root only, which is the root an object starts
    // with.
    EXPECT_FALSE(machine.KeyExists(kKey));
    ASSERT_TRUE(machine.OpenKey(kKey, true));
    machine.WriteString("Where", "machine");
    EXPECT_EQ(user.ReadString("Where"), "user");

    EXPECT_EQ(vcl::RegistryFile(HKEY_LOCAL_MACHINE), (folder_ / "HKEY_LOCAL_MACHINE").string());
    EXPECT_EQ(vcl::RegistryFile(HKEY_CURRENT_USER), (folder_ / "HKEY_CURRENT_USER").string());
    for (const char* file : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"}) {
        struct stat st {};
        ASSERT_EQ(::stat((folder_ / file).c_str(), &st), 0) << file;
        // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly read
        // and write for the owner.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }
    struct stat dir {};
    ASSERT_EQ(::stat(folder_.c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 07777, 0700u);
    // Nothing but the two stores and the lock file is left behind.
    std::vector<std::string> files;
    // A temporary file left over from writing a store would appear in this listing and break the
    // comparison.
    for (const auto& e : fs::directory_iterator(folder_))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{".lock", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}));

    // A new root closes the open key.
    machine.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(machine.CurrentPath(), "");
    EXPECT_FALSE(machine.ValueExists("Where"));
}

TEST_F(Registry, LooseFolderModeIsTightened) {
    fs::create_directories(folder_);
    // The mode is set explicitly because create_directories applies the process's umask, which
    // could already give a tighter one.
    fs::permissions(folder_, fs::perms(0755));
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    // Opening a key with create set is enough to close the folder to others. No value has to be
    // written.
    EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms(0700));
}

namespace {
// A file's identity and times: the same only when the file was not written or replaced.
std::string Stamp(const fs::path& file) {
    // A replaced file normally has another inode, and a write in place or a change of mode moves
    // the change time. Nanoseconds are included because the steps compared are only milliseconds
    // apart.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}
} // namespace

TEST_F(Registry, AStoreIsRewrittenOnlyWhenItsContentChanges) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    r.WriteString("Name", "value");
    r.WriteInteger("Count", 3);
    const fs::path file = folder_ / "HKEY_CURRENT_USER";
    const std::string written = Stamp(file);
    // Writing a text or number that is already stored, or opening an existing key with create set,
    // must leave the file untouched.
    const std::function<void()> same[] = {
        [&] { r.WriteString("Name", "value"); },
        [&] { r.WriteInteger("Count", 3); },
        [&] { EXPECT_TRUE(r.OpenKey(kKey, true)); },
        [&] { EXPECT_FALSE(r.DeleteKey("\Software\NoSuchKey")); },
    };
    for (size_t i = 0; i < std::size(same); ++i) {
        // Lets the clock of the file system move on, so that a rewrite would really get a
        // different time.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        same[i]();
        EXPECT_EQ(Stamp(file), written) << "write " << i;
    }
    r.WriteString("Name", "other");
    EXPECT_NE(Stamp(file), written);
    EXPECT_EQ(r.ReadString("Name"), "other");
    // A store others may read is written again owner-only even when its content stays.
    fs::permissions(file, fs::perms(0644));
    // The same write left the file alone while its mode was right. Now the mode 0644 alone causes
    // the rewrite.
    r.WriteString("Name", "other");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(Registry, AProcessThatKeepsItUnwrittenSeesItsChangesAndWritesNothing) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    r.WriteString("Name", "value");
    const std::string stamp = Stamp(folder_ / "HKEY_CURRENT_USER");
    const std::string bytes = ReadBytes(folder_ / "HKEY_CURRENT_USER");
    // The switch to an unwritten registry is made in a child process, so it does not affect this
    // process or the tests that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        vcl::KeepRegistryUnwritten();
        TRegistry c;
        // The child gathers its results in ok and reports them by exit status, as a failed
        // expectation there would not reach the parent. It leaves by _exit, which skips exit
        // handlers and the buffered output copied by fork.
        bool ok = c.OpenKey(kKey, false) && c.ReadString("Name") == "value";
        c.WriteString("Name", "changed");
        ok = ok && c.OpenKey("\Software\New", true);
        c.WriteInteger("Count", 4);
        TRegistry machine;
        // A root that has no file yet is covered too: its first key and value must not create one.
        machine.SetRootKey(HKEY_LOCAL_MACHINE);
        ok = ok && machine.OpenKey(kKey, true);
        machine.WriteString("Name", "machine");
        // A new object has to see the changed text, so the unwritten changes belong to the process
        // and not to c.
        TRegistry again;
        ok = ok && again.OpenKey(kKey, false) && again.ReadString("Name") == "changed" &&
             again.OpenKey("\Software\New", false) && again.ReadInteger("Count") == 4;
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so a child ended by a signal also
    // fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The stamp would give away even a rewrite with the same bytes, which comparing the content
    // alone would miss.
    EXPECT_EQ(Stamp(folder_ / "HKEY_CURRENT_USER"), stamp);
    EXPECT_EQ(ReadBytes(folder_ / "HKEY_CURRENT_USER"), bytes);
    EXPECT_FALSE(fs::exists(folder_ / "HKEY_LOCAL_MACHINE"));
}

TEST_F(Registry, StoreFileLayout) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\M63", true));
    // The quote and the percent sign have roles in the file, so they are stored as %22 and %25.
    r.WriteString("Name", "a \"quoted\" 100%");
    r.WriteInteger("Size", 8);
    // Numbers are written as unsigned 32-bit values: -1 becomes 4294967296 - 1 = 4294967295.
    r.WriteInteger("Minus", -1);
    // A key without values still gets its header line, or it would be lost when the file is read
    // again.
    ASSERT_TRUE(r.OpenKey("Empty", true));
    ASSERT_TRUE(r.OpenKey("\\Software\\M63\\Sub", true));
    // An empty value name is allowed. The line break and the control byte become %0D, %0A and %01,
    // which keeps each value on one line.
    r.WriteString("", std::string("line1\r\nline2\x01", 13));
    r.WriteString("名称", "宋体");
    // Keys come after their parent, and values stand in the order they were written. The Chinese
    // name and text appear as their AnsiString bytes, without escapes.
    std::string expected = std::string("; m63 registry\n"
                                       "[Software]\n"
                                       "[Software\\M63]\n"
                                       "\"Name\"=sz:\"a %22quoted%22 100%25\"\n"
                                       "\"Size\"=dword:8\n"
                                       "\"Minus\"=dword:4294967295\n"
                                       "[Software\\M63\\Empty]\n"
                                       "[Software\\M63\\Sub]\n"
                                       "\"\"=sz:\"line1%0D%0Aline2%01\"\n") +
                           "\"" + AnsiString("名称").str() + "\"=sz:\"" + AnsiString("宋体").str() +
                           "\"\n";
    EXPECT_EQ(ReadBytes(folder_ / "HKEY_CURRENT_USER"), expected);
}

TEST_F(Registry, EveryByteOfNamesAndTextsRoundTrips) {
    std::string valueName;
    std::string keyName;
    // Zero is left out because it ends a text, and the backslash is left out of the key name
    // because it separates keys.
    for (int c = 1; c < 256; ++c) {
        valueName += static_cast<char>(c);
        if (c != '\\')
            keyName += static_cast<char>(c);
    }
    // The ending "%41" must come back as three characters. If the percent sign were not escaped on
    // writing, it would be read as "A".
    std::string text = valueName + AnsiString("名称").str() + "%41";
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(AnsiString("\\") + AnsiString(keyName), true));
        r.WriteString(AnsiString(valueName), AnsiString(text));
        r.WriteInteger("n", 0x7FFFFFFF);
    }
    TRegistry r;
    // A lone backslash opens the root itself, whose sub-keys are then listed.
    ASSERT_TRUE(r.OpenKey("\\", false));
    TStringList names;
    r.GetKeyNames(&names);
    // One entry, equal to the whole name: no byte in it was taken for a separator or a line end.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{keyName}));
    ASSERT_TRUE(r.OpenKey(AnsiString(keyName), false));
    r.GetValueNames(&names);
    EXPECT_EQ(Lines(names), (std::vector<std::string>{valueName, "n"}));
    EXPECT_EQ(r.ReadString(AnsiString(valueName)).str(), text);
    EXPECT_EQ(r.ReadInteger("n"), 0x7FFFFFFF);
}

TEST_F(Registry, TextEndsAtAZeroByte) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    r.WriteString("z", AnsiString(std::string("abc\0def", 7)));
    // The seven bytes are cut at the zero, so "def" is dropped. The value name below is shortened
    // to "na" in the same way.
    EXPECT_EQ(r.ReadString("z"), "abc");
    r.WriteString(AnsiString(std::string("na\0me", 5)), "v");
    EXPECT_EQ(r.ReadString("na"), "v");
}

TEST_F(Registry, DamagedLinesAreSkipped) {
    fs::create_directories(folder_);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the registry reads it. The header ending in a carriage return is still accepted. "b"
    // is too large for 32 bits, "c" has a broken escape and "d" an unknown type.
    std::ofstream(folder_ / "HKEY_CURRENT_USER", std::ios::binary) << "garbage line\n"
                                                                      "[Software\\Good]\r\n"
                                                                      "\"a\"=sz:\"1\"\n"
                                                                      "\"b\"=dword:99999999999\n"
                                                                      "\"c\"=sz:\"%G1\"\n"
                                                                      "\"d\"=unknown:1\n"
                                                                      "\"e\"=dword:12\n"
                                                                      "[Bad%Z]\n"
                                                                      "\"f\"=sz:\"lost\"\n";
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\Good", false));
    TStringList names;
    r.GetValueNames(&names);
    // "f" is missing too: after a header that cannot be read, values are not added to the key
    // before it.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"a", "e"}));
    EXPECT_EQ(r.ReadString("a"), "1");
    EXPECT_EQ(r.ReadInteger("e"), 12);
    // The next write keeps what was readable.
    r.WriteString("g", "new");
    TRegistry s;
    ASSERT_TRUE(s.OpenKey("\\Software\\Good", false));
    EXPECT_EQ(s.ReadString("a"), "1");
    EXPECT_EQ(s.ReadString("g"), "new");
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
    {
        TRegistry r;
        // The key is made before the threads start, because they open it without create.
        ASSERT_TRUE(r.OpenKey(kKey, true));
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // Each thread has its own object, so what they share is the store and not an open key.
            TRegistry r;
            if (!r.OpenKey(kKey, false))
                return;
            // The names do not overlap: thread 0 writes 0 to 24 and thread 3 writes 300 to 324.
            // With nothing lost there are 4 * 25 = 100 values, and a thread that could not open
            // the key shows up as missing ones.
            for (int i = 0; i < 25; ++i)
                r.WriteInteger(IntToStr(t * 100 + i), t * 100 + i);
        });
    for (std::thread& w : writers)
        w.join();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, false));
    TStringList names;
    r.GetValueNames(&names);
    EXPECT_EQ(names.Count(), 100);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(r.ReadInteger(IntToStr(t * 100 + i)), t * 100 + i);
}
