/*
 * Tests the reading of a library description and the form that shows it. The first tests run on
 * byte images in memory; the fixture then writes a description and an archive into a temporary
 * library folder. On show, the form lists the described devices, unpacks the archive into a work
 * folder and loads the selected row's code file into the tree. Library files must therefore be in
 * place before Show. Scripts run while the form is modal and end by clicking one of its buttons.
 */
#include "FormHelpers.h"
#include "IRCodeFiles.h"
#include "IRFixtures.h"
#include "Irlibexploer.h"
#include "ScriptedDialogs.h"
#include "TempFolder.h"
#include "ZipFixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

// --- the library description ---

TEST(LibDescribe, ReadsCompleteRecordsOnly) {
    // The stated count is 3 but two records are present, so the count is an upper limit and not a
    // promise.
    Bytes b = LibDescribe({{"TV", "Sony", "KV-1", "sony.ir"}, {"DVD", "LG", "D2", "lg.irl"}}, 3);
    SealLibDescribe(b);
    ASSERT_TRUE(CheckLibDescribeBytes(b.data(), b.size()));
    LibDescribeLists lists;
    ASSERT_TRUE(ReadLibDescribeBytes(b.data(), b.size(), lists));
    ASSERT_EQ(lists.Files.Count(), 2);
    EXPECT_EQ(lists.Kinds[1], "DVD");
    EXPECT_EQ(lists.Makers[0], "Sony");
    EXPECT_EQ(lists.Names[1], "D2");
    EXPECT_EQ(lists.Files[0], "sony.ir");

    // A record cut inside its third string is dropped.
    Bytes cut = LibDescribe({{"TV", "Sony", "KV-1", "sony.ir"}});
    cut.u16(2).str("AB").u16(1).str("C").u16(40).str("short");
    // Offset 28 holds the record count; 2 makes the reader try the cut record. Sealing has to
    // follow, or the checksum would not fit. The same lists held two entries before, so the result
    // 1 also shows that a read replaces their content.
    cut.put32(28, 2);
    SealLibDescribe(cut);
    ASSERT_TRUE(ReadLibDescribeBytes(cut.data(), cut.size(), lists));
    EXPECT_EQ(lists.Files.Count(), 1);

    Bytes empty = LibDescribe({});
    SealLibDescribe(empty);
    // The 36-byte header plus 256 bytes that stand before the first record.
    ASSERT_EQ(empty.size(), 292u);
    ASSERT_TRUE(CheckLibDescribeBytes(empty.data(), empty.size()));
    ASSERT_TRUE(ReadLibDescribeBytes(empty.data(), empty.size(), lists));
    EXPECT_EQ(lists.Files.Count(), 0);

    // A huge record count reads only what is there.
    Bytes many = LibDescribe({{"a", "b", "c", "d"}}, 0xFFFFFFFF);
    SealLibDescribe(many);
    ASSERT_TRUE(ReadLibDescribeBytes(many.data(), many.size(), lists));
    EXPECT_EQ(lists.Files.Count(), 1);
}

TEST(LibDescribe, CheckFailsOnAnyDifference) {
    Bytes good = LibDescribe({{"TV", "Sony", "KV-1", "sony.ir"}});
    SealLibDescribe(good);
    Bytes changed = good, longer = good, magic = good, sum = good;
    // The copies differ from the sealed file in one place each: a record byte past offset 292, the
    // size at 24, the magic and the checksum. They are not sealed again, since that would fit the
    // header to the change.
    changed.b[300] ^= 1;
    longer.put32(24, good.size() + 1);
    magic.b[3] = 'x';
    sum.b[33] ^= 1;
    Bytes headerOnly;
    headerOnly.b.assign(good.b.begin(), good.b.begin() + 36);
    // Sealing fits size and checksum to the 36 bytes, so the check passes, yet the read fails
    // because the 256 bytes after the header are absent. A passed check does not promise a
    // readable file.
    SealLibDescribe(headerOnly);
    EXPECT_TRUE(CheckLibDescribeBytes(headerOnly.data(), headerOnly.size()));
    LibDescribeLists lists;
    EXPECT_FALSE(ReadLibDescribeBytes(headerOnly.data(), headerOnly.size(), lists));
    Bytes tiny;
    // At 35 bytes the header itself is one byte short.
    tiny.b.assign(good.b.begin(), good.b.begin() + 35);
    for (const Bytes* b : {&changed, &longer, &magic, &sum, &tiny})
        EXPECT_FALSE(CheckLibDescribeBytes(b->data(), b->size()));
}

TEST(LibDescribe, CommandNamesMustBeBareFileNames) {
    // Two dots are refused only as the whole name, so "..x" passes.
    for (const char* name : {"a.ir", "A B.irl", "..x", "x.."})
        EXPECT_TRUE(IsBareFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "..\\x", "/etc/passwd", "sub/a.ir", "c:\\a"})
        EXPECT_FALSE(IsBareFileName(name)) << name;
}

TEST(LibDescribe, RequestTextBytes) {
    // Lines end in CR LF, the last one included, and both paths go in unchanged.
    EXPECT_EQ(ZipRequestText("/opt/m63/TessarigonIRLib.Zip", "/run/w/tmpZip"),
              "[UnCompressFile]\r\nShowProgressBar=0\r\nZipFileName=/opt/m63/TessarigonIRLib.Zip"
              "\r\nDestDir=/run/w/tmpZip\r\n");
}

// --- the form ---

namespace {
// The five devices cover the outcomes of a row: two readable files, a name that leaves the folder,
// a file with bad content and a file the archive lacks.
class Explorer : public ::testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(LibExploerForm);
        LibExploerForm->LibraryFolder = library.Path().c_str();
        Bytes ldt = LibDescribe({{"电视", "Sony", "KV-1", "sony.ir"},
                                 {"DVD", "LG", "D2", "lg.irl"},
                                 {"VCR", "Evil", "E", "../x"},
                                 {"VCR", "Bad", "B", "bad.ir"},
                                 {"VCR", "None", "N", "none.ir"}});
        SealLibDescribe(ldt);
        WriteFile(library / "MyIRLibDescribe.ldt", ldt.b);
        Bytes sony = TaggedStart();
        sony.append(Tagged(0xF3, "Sony")).append(Tagged(0x01, "Power")).raw({0x02, 0xFF});
        sony.raw({0x06, 0x01, 0xAA, 0xBB, 0xCC, 0x35, 0x00});
        Bytes lg = AMXHeader().append(AMXRecord("Play", 1, {0x0010, 0x0020}));
        auto text = [](const Bytes& b) { return std::string(b.b.begin(), b.b.end()); };
        // The last three entries would leave the unpack folder: a parent path, an absolute path
        // into the library and a link. Had the absolute one been written, abs.ir would show up in
        // TearDown's listing.
        ASSERT_TRUE(
            MakeZip(library / "TessarigonIRLib.Zip", {{"sony.ir", text(sony)},
                                                      {"lg.irl", text(lg)},
                                                      {"bad.ir", "not a code file"},
                                                      {"../x", text(sony)},
                                                      {"/" + (library / "abs.ir"), text(sony)},
                                                      {"link.ir", "/etc/passwd", ZipEntry::Link}}));
    }
    void TearDown() override {
        // The form is deleted first, so the listing shows the library as the form finally leaves
        // it.
        delete LibExploerForm;
        EXPECT_EQ(Listing(library.Path()),
                  (std::vector<std::string>{"MyIRLibDescribe.ldt", "TessarigonIRLib.Zip"}));
    }
    // The script is registered before ShowModal, which returns only when the form closes. A
    // failing ASSERT inside a script leaves the script alone; the test body after Show still runs.
    int Show(std::function<void(TLibExploerForm*)> script) {
        dialogs.OnModal<TLibExploerForm>(script);
        return LibExploerForm->ShowModal();
    }
    static std::vector<std::string> Row(TStringGrid* grid, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < grid->ColCount(); ++c)
            cells.push_back(grid->Cells(c, row).str());
        return cells;
    }
    static void ClickRow(TLibExploerForm* f, int row) {
        // Moving the current row is what a click does, and fires OnClick.
        f->LibExploerGrid->SetRow(row);
    }
    TempFolder library;
    ScriptedDialogs dialogs;
};
} // namespace

TEST_F(Explorer, CreatedWithThePluginAndCaptions) {
    TLibExploerForm* f = LibExploerForm;
    EXPECT_EQ(f->Caption(), "读红外库");
    EXPECT_EQ(f->Label1->Caption(), "总文件个数:");
    EXPECT_EQ(f->BitBtn1->Caption(), "确认");
    EXPECT_EQ(f->BitBtn2->Caption(), "取消");
    EXPECT_NE(f->ZipModule, nullptr);
    EXPECT_NE(f->ExtractFileToDir, nullptr);
    EXPECT_EQ(f->CompressFile, nullptr);
    EXPECT_EQ(f->LibExploerGrid->ColCount(), 4);
    EXPECT_EQ(f->LibExploerGrid->FixedCols(), 0);
    EXPECT_EQ(f->LibExploerGrid->FixedRows(), 1);
}

TEST_F(Explorer, ListsDevicesUnpacksSafelyAndPicksACode) {
    // Kept outside the script because WorkFolder is empty again once the form has closed.
    std::string work;
    int result = Show([&](TLibExploerForm* f) {
        TStringGrid* grid = f->LibExploerGrid;
        EXPECT_EQ(Row(grid, 0),
                  (std::vector<std::string>{"设备种类", "制 造 商", "设备名称", "命令文件"}));
        ASSERT_EQ(grid->RowCount(), 6);
        EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"电视", "Sony", "KV-1", "sony.ir"}));
        EXPECT_EQ(f->Label2->Caption(), "5");
        work = f->WorkFolder.str();
        ASSERT_FALSE(work.empty());
        struct stat st;
        // lstat describes the path itself, so a link in the folder's place would not pass by the
        // mode of its target.
        ASSERT_EQ(lstat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Only the good entries are unpacked; Zip.Ini is gone.
        EXPECT_EQ(Listing(work), (std::vector<std::string>{"tmpZip"}));
        EXPECT_EQ(Listing(work + "/tmpZip"),
                  (std::vector<std::string>{"bad.ir", "lg.irl", "sony.ir"}));

        // The first row's file is shown on show.
        EXPECT_EQ(TreeNodes(f->TreeView1), (std::vector<std::pair<std::string, int>>{
                                               {"sony.ir", 1}, {"Power - [00000000]", 0}}));
        EXPECT_FALSE(f->BitBtn1->Enabled());
        ClickRow(f, 2);
        EXPECT_EQ(TreeNodes(f->TreeView1), (std::vector<std::pair<std::string, int>>{
                                               {"lg.irl", 1}, {"Play - [00000000]", 0}}));
        // "../x" counts as missing: an empty tree, no message.
        ClickRow(f, 3);
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        ClickRow(f, 5);
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        // bad.ir exists but does not load, which is reported, unlike a missing file. It is clicked
        // after the two missing ones so that the check above can still expect no message.
        ClickRow(f, 4);
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        ClickRow(f, 1);
        // Item 0 is the node of the file itself, so item 1 is its first code.
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(1));
        EXPECT_TRUE(f->BitBtn1->Enabled());
        user::Click(f->BitBtn1);
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "非法的红外码库文件");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, "系统警告");
    EXPECT_EQ(LibExploerForm->ResultName, "Power");
    // 06 is the four data bytes plus two, and the repeat count 03 is the high half of the last
    // byte, 35.
    EXPECT_EQ(LibExploerForm->ResultCode, "060003FFAABBCC35");
    EXPECT_EQ(LibExploerForm->ResultType, 8);
    // Nothing is left after the close.
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_TRUE(LibExploerForm->WorkFolder.IsEmpty());
    EXPECT_EQ(LibExploerForm->IRLibrary, nullptr);
}

TEST_F(Explorer, RequestFileBytesWhenTheArchiveIsMissing) {
    // Without the archive the unpacking cannot finish, so Zip.Ini is still there to be read; after
    // a good run it is gone.
    std::filesystem::rename(library / "TessarigonIRLib.Zip", library / "moved");
    std::string work;
    Show([&](TLibExploerForm* f) {
        work = f->WorkFolder.str();
        EXPECT_EQ(ReadText(work + "/Zip.Ini"),
                  "[UnCompressFile]\r\nShowProgressBar=0\r\nZipFileName=" + library.Path() +
                      "/TessarigonIRLib.Zip\r\nDestDir=" + work + "/tmpZip\r\n");
        EXPECT_EQ(f->LibExploerGrid->RowCount(), 6);
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        user::Click(f->BitBtn2);
    });
    EXPECT_FALSE(std::filesystem::exists(work));
    // TearDown expects exactly the two starting names, so the archive gets its own back.
    std::filesystem::rename(library / "moved", library / "TessarigonIRLib.Zip");
}

TEST_F(Explorer, WithoutThePluginTheDevicesAreListedAndTheTreeIsEmpty) {
    // The members are cleared along with the module, so the form is shown as if no plugin had been
    // loaded. The device list comes from the description alone and does not need it.
    FreeLibrary(LibExploerForm->ZipModule);
    LibExploerForm->ZipModule = nullptr;
    LibExploerForm->ExtractFileToDir = nullptr;
    LibExploerForm->SetRequestFolder = nullptr;
    Show([](TLibExploerForm* f) {
        EXPECT_EQ(f->Label2->Caption(), "5");
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        EXPECT_FALSE(f->BitBtn1->Enabled());
        user::Click(f->BitBtn2);
    });
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(Explorer, FailedUnpackRemovesTheWorkFolder) {
    WriteFile(library / "TessarigonIRLib.Zip", {'P', 'K', 5, 6});
    Show([](TLibExploerForm* f) {
        // The folder is already gone while the form is still open, not just after the close.
        EXPECT_TRUE(f->WorkFolder.IsEmpty());
        EXPECT_EQ(f->Label2->Caption(), "5");
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        user::Click(f->BitBtn2);
    });
    // Put the good archive back for the tear-down listing.
    WriteFile(library / "TessarigonIRLib.Zip", {});
}

TEST_F(Explorer, BadDescriptionListsNothing) {
    WriteFile(library / "MyIRLibDescribe.ldt", {'I', 'R'});
    Show([](TLibExploerForm* f) {
        // Two bytes are fewer than the header needs, so no record is read. One blank row stays
        // under the titles, hence 2 rows beside a device count of 0.
        EXPECT_EQ(f->LibExploerGrid->RowCount(), 2);
        EXPECT_EQ(f->LibExploerGrid->Cells(0, 1), "");
        EXPECT_EQ(f->Label2->Caption(), "0");
        EXPECT_EQ(f->TreeView1->Items()->Count(), 0);
        // Nothing was unpacked.
        EXPECT_FALSE(std::filesystem::exists(f->WorkFolder.str() + "/tmpZip"));
        user::Click(f->BitBtn2);
    });
}

TEST_F(Explorer, ColumnsShareTheGridWidth) {
    Show([](TLibExploerForm* f) {
        TStringGrid* grid = f->LibExploerGrid;
        grid->SetWidth(403);
        f->FitGridColumns();
        int sum = 0;
        for (int c = 0; c < 4; ++c)
            sum += grid->ColWidths(c);
        // A width of 403 leaves 396, or 372 when not all device rows are visible. The sum has to
        // match exactly, so pixels left over from sharing out the width must still go to some
        // column.
        int room = grid->Width() - 2 * 3 - 1;
        if (grid->VisibleRowCount() < grid->RowCount() - 1)
            room -= 24;
        EXPECT_EQ(sum, room);
        // The widest text of each column plus 4 keeps its order.
        TCanvas* canvas = grid->Canvas();
        EXPECT_GE(grid->ColWidths(2), canvas->TextWidth("设备名称") + 4);
        user::Click(f->BitBtn2);
    });
}

TEST_F(Explorer, Screenshot) {
    Show([](TLibExploerForm* f) {
        f->TreeView1->SetSelected(f->TreeView1->Items()->Item(1));
        SaveScreenshot(f->Widget(), "ir-library-explorer.png");
        user::Click(f->BitBtn2);
    });
}
