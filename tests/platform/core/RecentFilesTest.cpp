// Lists of recent files in the registry: the layout both programs keep.
#include "Menus.h"
#include "RecentFiles.h"
#include "Registry.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
const char* kRecentKey = "\\Software\\RecentFilesTest\\ProjectFile";

// Gives each test a list over a key that does not exist yet, and a registry object of its own to
// look at what the list stored.
class RecentFiles : public ::testing::Test {
protected:
    // Removes the parent key, and with it the list's key below it, so nothing from an earlier test
    // or run is left.
    void SetUp() override { Reg().DeleteKey("\\Software\\RecentFilesTest"); }
    // Closes whatever key the previous call left open, so each use starts from the root of the
    // current user.
    TRegistry& Reg() {
        reg_.SetRootKey(HKEY_CURRENT_USER);
        reg_.CloseKey();
        return reg_;
    }
    // The values of the key: the size, then "1".. up to the first missing one.
    std::vector<std::string> Values() {
        std::vector<std::string> values;
        TRegistry& reg = Reg();
        // An empty result means the key is missing, which differs from {"0"}, a list that exists
        // with room for no file.
        if (!reg.OpenKey(kRecentKey, false))
            return values;
        values.push_back(reg.ReadString("FileSaveMaximum").str());
        for (int i = 1; reg.ValueExists(IntToStr(i)); ++i)
            values.push_back(reg.ReadString(IntToStr(i)).str());
        return values;
    }
    vcl::RecentFileList list{HKEY_CURRENT_USER, kRecentKey};
    TRegistry reg_;
};
} // namespace

TEST_F(RecentFiles, TheNewestComesFirstOnceAndTheListKeepsItsSize) {
    int size = -1;
    std::vector<AnsiString> files;
    EXPECT_FALSE(list.Read(size, files));
    list.Add("/p/a.DSC");
    list.Add("/p/b.DSC");
    list.Add("/p/a.DSC");
    // Adding a path again moves it to the front instead of storing it twice. The size 8 was
    // written by the additions, as nothing set it.
    EXPECT_EQ(Values(), (std::vector<std::string>{"8", "/p/a.DSC", "/p/b.DSC"}));
    ASSERT_TRUE(list.Read(size, files));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(files, (std::vector<AnsiString>{"/p/a.DSC", "/p/b.DSC"}));
    for (int i = 0; i < 10; ++i)
        list.Add("/q/" + IntToStr(i));
    // Ten more files go into eight places: 9 down to 2 stay, while 1, 0 and the two older paths
    // drop out.
    EXPECT_EQ(Values(), (std::vector<std::string>{"8", "/q/9", "/q/8", "/q/7", "/q/6", "/q/5",
                                                  "/q/4", "/q/3", "/q/2"}));
    list.Add("");
    EXPECT_EQ(list.Files().size(), 8u);
}

TEST_F(RecentFiles, ANewSizeKeepsTheNewestThatFit) {
    // A missing key gets no size.
    list.SetMaximum(3);
    EXPECT_TRUE(Values().empty());
    for (const char* f : {"c", "b", "a"})
        list.Add(f);
    // The cases run in order on one list. Size 2 drops "c", and 40 is cut to 16 without bringing
    // it back. Then -1 becomes 0 and empties the list.
    const struct {
        int size;
        std::vector<std::string> values;
    } cases[] = {{2, {"2", "a", "b"}}, {40, {"16", "a", "b"}}, {-1, {"0"}}};
    for (const auto& c : cases) {
        list.SetMaximum(c.size);
        EXPECT_EQ(Values(), c.values) << c.size;
    }
    // An unreadable size counts as 8 and is written as 8 on the next addition.
    TRegistry& reg = Reg();
    ASSERT_TRUE(reg.OpenKey(kRecentKey, false));
    reg.WriteString("FileSaveMaximum", "x");
    list.Add("d");
    // Only "d" is there because the last case above had removed the other files.
    EXPECT_EQ(Values(), (std::vector<std::string>{"8", "d"}));
}

TEST_F(RecentFiles, TheMenuHoldsOnePathAnItemAndGivesItBack) {
    TMenuItem menu(nullptr);
    int clicks = 0;
    AnsiString clicked;
    TMenuItem* sub = vcl::AddRecentFilesMenu(
        &menu, nullptr, "Recent", {"/a&b/x.MFP", "/y.MFP"}, [&](TObject* s) {
            ++clicks;
            clicked = vcl::RecentFilePath(dynamic_cast<TMenuItem*>(s));
        });
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->Count(), 2);
    // A single & in a menu caption marks the shortcut letter, so it is doubled for display. The
    // path given back by the click has it once.
    EXPECT_EQ(sub->Items(0)->Caption(), "/a&&b/x.MFP");
    sub->Items(0)->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, "/a&b/x.MFP");
    // With no files there is no submenu: the result is null and the menu keeps the one item from
    // before.
    EXPECT_EQ(vcl::AddRecentFilesMenu(&menu, nullptr, "Recent", {}, nullptr), nullptr);
    EXPECT_EQ(menu.Count(), 1);
}
