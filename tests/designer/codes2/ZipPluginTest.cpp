/*
 * Checks the unpacking of zip archives into a folder, directly and through the loadable plugin.
 * Most extraction tests put a "dest" folder and the archive side by side in a temporary root,
 * extract, and compare folder listings, so a file that lands outside "dest" shows up in the root.
 * The plugin test instead writes a request file, and the plugin must be told that file's folder
 * before its extract function is called.
 */
#include "LibraryLoader.h"
#include "TempFolder.h"
#include "ZipExtract.h"
#include "ZipFixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(ZipExtract, HostileEntriesWriteNothingOutside) {
    TempFolder root;
    // One level below the root, so an entry such as "../evil" or "sub/../../evil3" would land in
    // the root, where the listing sees it.
    std::string dest = root / "dest";
    std::string outside = root / "abs";
    ASSERT_EQ(mkdir(dest.c_str(), 0700), 0);
    ASSERT_TRUE(MakeZip(root / "a.zip", {
                                            {"good.ir", "GOOD"},
                                            {"../evil", "EVIL"},
                                            {"..\\evil2", "EVIL"},
                                            {"sub/../../evil3", "EVIL"},
                                            {outside, "ABS"},
                                            {"\\abs2", "ABS"},
                                            {"C:\\evil4", "EVIL"},
                                            {"link", root.Path(), ZipEntry::Link},
                                            {"folder/", "", ZipEntry::Folder},
                                            {"sub\\inner.irl", "INNER"},
                                            {"./dot.ir", "DOT"},
                                        }));
    // Refused entries are skipped and do not make the call fail.
    ASSERT_TRUE(ExtractZipArchive(root / "a.zip", dest));
    EXPECT_EQ(Listing(root.Path()), (std::vector<std::string>{"a.zip", "dest"}));
    // The backslash in "sub\inner.irl" counts as a separator and its folder is made on the way,
    // while the explicit "folder/" entry and the link leave nothing behind.
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"dot.ir", "good.ir", "sub"}));
    EXPECT_EQ(ReadText(dest + "/good.ir"), "GOOD");
    EXPECT_EQ(ReadText(dest + "/sub/inner.irl"), "INNER");
    EXPECT_FALSE(std::filesystem::exists(outside));
    struct stat st;
    ASSERT_EQ(stat((dest + "/good.ir").c_str(), &st), 0);
    // Extracted files can be read and written by their owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ZipExtract, LinksAlreadyInTheFolderAreNotFollowed) {
    TempFolder root;
    std::string dest = root / "dest";
    ASSERT_EQ(mkdir(dest.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root / "elsewhere").c_str(), 0700), 0);
    // The link's target does not exist, so following it would create the file, which the test then
    // looks for. The second link stands in for a parent folder instead of a file.
    ASSERT_EQ(symlink((root / "target").c_str(), (dest + "/file.ir").c_str()), 0);
    ASSERT_EQ(symlink((root / "elsewhere").c_str(), (dest + "/d").c_str()), 0);
    ASSERT_TRUE(MakeZip(root / "a.zip", {{"file.ir", "X"}, {"d/x.ir", "Y"}, {"ok.ir", "Z"}}));
    ASSERT_TRUE(ExtractZipArchive(root / "a.zip", dest));
    EXPECT_FALSE(std::filesystem::exists(root / "target"));
    EXPECT_TRUE(Listing(root / "elsewhere").empty());
    EXPECT_EQ(ReadText(dest + "/ok.ir"), "Z");
    // A link as the destination itself is refused.
    ASSERT_EQ(symlink(dest.c_str(), (root / "destlink").c_str()), 0);
    EXPECT_FALSE(ExtractZipArchive(root / "a.zip", root / "destlink"));
}

TEST(ZipExtract, SizeLimits) {
    TempFolder root;
    std::string dest = root / "dest";
    ASSERT_EQ(mkdir(dest.c_str(), 0700), 0);
    ASSERT_TRUE(MakeZip(root / "a.zip", {{"small.ir", std::string(10, 'a')},
                                         {"big.ir", std::string(11, 'b')},
                                         {"more.ir", std::string(10, 'c')}}));
    ZipLimits limits;
    // An entry of exactly 10 bytes passes; the one of 11 is skipped, and the call still succeeds
    // with the entry after it.
    limits.EntryBytes = 10;
    limits.TotalBytes = 100;
    ASSERT_TRUE(ExtractZipArchive(root / "a.zip", dest, limits));
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"more.ir", "small.ir"}));

    TempFolder second;
    std::string dest2 = second / "dest";
    ASSERT_EQ(mkdir(dest2.c_str(), 0700), 0);
    // The total works differently from the entry limit: small.ir takes 10 of the 15 bytes, more.ir
    // would bring it to 20, and the whole call fails. What was already written stays in the
    // folder.
    limits.TotalBytes = 15;
    EXPECT_FALSE(ExtractZipArchive(root / "a.zip", dest2, limits));
    EXPECT_EQ(Listing(dest2), (std::vector<std::string>{"small.ir"}));
}

TEST(ZipExtract, DefaultEntryLimitIsSixteenMiB) {
    TempFolder root;
    std::string dest = root / "dest";
    ASSERT_EQ(mkdir(dest.c_str(), 0700), 0);
    // One byte more than 16777216, so just this entry is skipped.
    ASSERT_TRUE(MakeZip(root / "a.zip",
                        {{"over.ir", std::string((16u << 20) + 1, '\0')}, {"ok.ir", "ok"}}));
    ASSERT_TRUE(ExtractZipArchive(root / "a.zip", dest));
    EXPECT_EQ(Listing(dest), (std::vector<std::string>{"ok.ir"}));
}

TEST(ZipExtract, UnreadableArchiveFails) {
    TempFolder root;
    std::string dest = root / "dest";
    ASSERT_EQ(mkdir(dest.c_str(), 0700), 0);
    // Begins with the signature of a zip entry but ends before any complete header. The second
    // call covers a file that does not exist.
    WriteFile(root / "bad.zip", {'P', 'K', 3, 4, 0, 0});
    EXPECT_FALSE(ExtractZipArchive(root / "bad.zip", dest));
    EXPECT_FALSE(ExtractZipArchive(root / "none.zip", dest));
}

TEST(ZipExtract, RequestNeedsBothNames) {
    ZipRequest r;
    ASSERT_TRUE(ParseZipRequest("[UnCompressFile]\r\nShowProgressBar=0\r\nZipFileName=/a/b.Zip\r\n"
                                "DestDir=/w/tmpZip\r\n",
                                r));
    EXPECT_EQ(r.ZipFileName, "/a/b.Zip");
    EXPECT_EQ(r.DestDir, "/w/tmpZip");
    ZipRequest other;
    // Both names are present here but under another section, while the next request has the right
    // section and lacks DestDir.
    EXPECT_FALSE(ParseZipRequest("[Other]\r\nZipFileName=/a\r\nDestDir=/b\r\n", other));
    EXPECT_FALSE(ParseZipRequest("[UnCompressFile]\r\nZipFileName=/a\r\n", other));
}

TEST(ZipPlugin, LoadsFromThePluginFolderAndExtractsAsRequested) {
    // The build tree is laid out as the install: bin/ and lib/m63/.
    EXPECT_EQ(win32::PluginPath("Zip.dll"), std::string(M63_BINARY_DIR) + "/lib/m63/libZip.so");
    // A plugin is named by its bare file name; a name with a folder part gives no path, and
    // LoadLibraryA refuses it too.
    EXPECT_EQ(win32::PluginPath("../Zip.dll"), "");
    EXPECT_EQ(win32::PluginPath("/lib/Zip.dll"), "");
    EXPECT_EQ(LoadLibraryA("NoSuchPlugin.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("sub/Zip.dll"), nullptr);

    HMODULE module = LoadLibraryA("Zip.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "CompressFile"), nullptr);
    // The cast is not checked by anything, so these types must match the functions the plugin
    // exports.
    auto extract = reinterpret_cast<BOOL (*)()>(GetProcAddress(module, "ExtractFileToDir"));
    auto setFolder =
        reinterpret_cast<void (*)(const char*)>(GetProcAddress(module, "SetRequestFolder"));
    ASSERT_NE(extract, nullptr);
    ASSERT_NE(setFolder, nullptr);

    TempFolder root;
    ASSERT_TRUE(MakeZip(root / "lib.zip", {{"a.ir", "A"}}));
    ASSERT_EQ(mkdir((root / "out").c_str(), 0700), 0);
    std::string ini = "[UnCompressFile]\r\nShowProgressBar=0\r\nZipFileName=" + (root / "lib.zip") +
                      "\r\nDestDir=" + (root / "out") + "\r\n";
    WriteFile(root / "Zip.Ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    // The same request fails until the plugin is given the folder that holds Zip.Ini. Only the low
    // byte of the result is looked at in both calls.
    setFolder("");
    EXPECT_EQ(extract() & 0xFF, 0);
    setFolder(root.Path().c_str());
    EXPECT_NE(extract() & 0xFF, 0);
    EXPECT_EQ(ReadText(root / "out/a.ir"), "A");
    // Last, because both function pointers lead into the module.
    EXPECT_TRUE(FreeLibrary(module));
}
