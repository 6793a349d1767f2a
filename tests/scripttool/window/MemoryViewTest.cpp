/*
 * Tests the memory view, a list with a header line and 256 rows of 16 bytes, and the small editor
 * that opens over one byte. A click is turned into a byte column and row, the editor's text is
 * stored in MyTree.MemoryImage on exit, and the row's line is written anew. Two things follow a
 * real change: the project counts as modified, and the byte is drawn in red until an entry leaves
 * it as it was. List line n shows row n - 1, which the tests add up by hand.
 */
#include "WindowFixture.h"

#include <QImage>

using MemoryViewTest = WindowFixture;

TEST_F(MemoryViewTest, HeaderAndRowLines) {
    const std::string header = TMainForm::MemoryHeaderLine().str();
    EXPECT_EQ(header, "Address    0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F  "
                      "    0123456789ABCDEF");
    // Ten characters of address, 16 bytes of four each, a gap of four and 16 characters: 10 + 64 +
    // 4 + 16 = 94.
    EXPECT_EQ(header.size(), 94u);
    uint8_t bytes[16];
    // The values run from 0x1F past 255 and wrap, so the last is 286 - 256 = 0x1E. Both ends of
    // the row therefore fall below 32.
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i * 17 + 0x1F);
    const std::string row = TMainForm::MemoryRowLine(bytes, 255).str();
    // Row 255 starts at 255 * 16 = 4080, which is 0x0FF0.
    EXPECT_EQ(row.substr(0, 14), "   0FF0   1F  ");
    EXPECT_EQ(row.substr(10, 8), "1F  30  ");
    // Byte 15 stands at 10 + 4 * 15 = 70.
    EXPECT_EQ(row.substr(70, 4), "1E  ");
    EXPECT_EQ(row.size(), 94u);
    // Below 32 a dot; from 32 up the byte itself.
    std::string chars;
    for (uint8_t b : bytes)
        chars += b < 32 ? '.' : static_cast<char>(b);
    EXPECT_EQ(row.substr(78), chars);
    TStrings* items = F()->MemoryList->Items();
    ASSERT_EQ(items->Count(), 257);
    EXPECT_EQ(items->Strings(0), TMainForm::MemoryHeaderLine());
    EXPECT_EQ(items->Strings(1).SubString(1, 7), "   0000");
    EXPECT_EQ(items->Strings(256).SubString(1, 7), "   0FF0");
}

TEST_F(MemoryViewTest, HitTestAtAFixedCharacterWidth) {
    struct {
        int x, y, top;
        bool hit;
        int column, row;
    } cases[] = {
        {80, 8, 0, false, 0, 0},         // the header while the list is at its top
        {79, 20, 0, false, 0, 0},        // column 9
        {80, 20, 0, true, 0, 0},         // column 10: byte 0 of row 0
        {111, 20, 0, true, 0, 0},        // column 13 still byte 0
        {112, 20, 0, true, 1, 0},        // column 14: byte 1
        {591, 40, 0, true, 15, 1},       // column 73: byte 15
        {592, 40, 0, false, 0, 0},       // column 74
        {80, 8, 5, true, 0, 4},          // scrolled: the first line is row 4
        {80, 16 * 257, 0, false, 0, 0},  // below the last line
        {80, 16 * 9, 247, true, 0, 255}, // the last row
        {80, 16 * 10, 247, false, 0, 0}, // past it
    };
    for (auto& c : cases) {
        int column = -1, row = -1;
        TRect cell;
        const bool hit = TMainForm::MemoryHitTest(c.x, c.y, 8, 16, c.top, column, row, cell);
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y << " top " << c.top;
        if (hit && c.hit) {
            EXPECT_EQ(column, c.column) << c.x;
            EXPECT_EQ(row, c.row) << c.y;
            EXPECT_EQ(cell.Left, (10 + 4 * column) * 8);
            EXPECT_EQ(cell.Right - cell.Left, 32);
            // The cell is placed on the screen, so its top comes from y alone and does not move
            // with the scroll position.
            EXPECT_EQ(cell.Top, c.y / 16 * 16);
            EXPECT_EQ(cell.Bottom - cell.Top, 16);
        }
    }
}

TEST_F(MemoryViewTest, ClicksOutsideTheBytesOpenNothing) {
    Select(4);
    TListBox* list = F()->MemoryList;
    const int w = list->Canvas()->TextWidth("0");
    const int h = list->ItemHeight();
    // In turn the header, the last column before the bytes and the first one after them.
    for (auto p : {std::pair{10 * w + 1, h / 2}, {9 * w + 1, h + 1}, {74 * w + 1, h + 1}}) {
        F()->MemoryListMouseDown(list, mbLeft, TShiftState(), p.first, p.second);
        EXPECT_FALSE(F()->MemoryEdit->Visible()) << p.first << "," << p.second;
        // 1000 lies outside the byte columns 0 to 15 and stands for no byte being edited.
        EXPECT_EQ(F()->MemoryEditColumn, 1000);
    }
    // This point is over byte 0 of row 0, so only the right button can be why nothing opens.
    F()->MemoryListMouseDown(list, mbRight, TShiftState(), 12 * w, h + 1);
    EXPECT_FALSE(F()->MemoryEdit->Visible());
}

TEST_F(MemoryViewTest, ThreeHundredStoresTwoCInRed) {
    Select(4);
    TListBox* list = F()->MemoryList;
    const int w = list->Canvas()->TextWidth("0");
    const int h = list->ItemHeight();
    MyTree.Modified = 0;
    // Byte 2 of row 1.
    F()->MemoryListMouseDown(list, mbLeft, TShiftState(), 18 * w + 2, 2 * h + 1);
    ASSERT_TRUE(F()->MemoryEdit->Visible());
    EXPECT_EQ(F()->MemoryEdit->Text(), "0x00");
    EXPECT_EQ(F()->MemoryEdit->Left(), list->Left() + 18 * w);
    EXPECT_EQ(F()->MemoryEdit->Width(), 4 * w + 8);
    F()->MemoryEdit->SetText("300");
    F()->MemoryEditExit(F()->MemoryEdit);
    EXPECT_FALSE(F()->MemoryEdit->Visible());
    // 300 is 0x12C; only the low byte 0x2C is kept.
    EXPECT_EQ(MyTree.MemoryImage[0x12], 0x2C);
    EXPECT_EQ(F()->MemoryChanged, 1);
    EXPECT_EQ(F()->LastChangedColumn, 2);
    EXPECT_EQ(F()->LastChangedRow, 1);
    // SubString counts from 1, so 19 is text column 18.
    EXPECT_EQ(list->Items()->Strings(2).SubString(19, 2), "2C");
    EXPECT_EQ(MyTree.Modified, 1);

    // The changed byte is drawn in red.
    QImage shot = list->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto reds = [&] {
        int count = 0;
        for (int y = 2 * h; y < 3 * h && y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == qRgb(255, 0, 0))
                    ++count;
        return count;
    };
    EXPECT_GT(reds(), 0);

    // The same value again clears the mark.
    for (const char* text : {"300", "0x2C"}) {
        F()->MemoryListMouseDown(list, mbLeft, TShiftState(), 18 * w + 2, 2 * h + 1);
        F()->MemoryEdit->SetText(text);
        user::Key(F()->MemoryEdit, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_FALSE(F()->MemoryEdit->Visible());
        EXPECT_EQ(F()->MemoryChanged, 0) << text;
    }
    shot = list->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(reds(), 0);
    // Not a number: nothing changes.
    F()->MemoryListMouseDown(list, mbLeft, TShiftState(), 18 * w + 2, 2 * h + 1);
    F()->MemoryEdit->SetText("zz");
    F()->MemoryEditExit(F()->MemoryEdit);
    EXPECT_EQ(MyTree.MemoryImage[0x12], 0x2C);
}

TEST_F(MemoryViewTest, ClosingAfterAMemoryEditAsksToSave) {
    Select(4);
    TListBox* list = F()->MemoryList;
    const int w = list->Canvas()->TextWidth("0");
    F()->MemoryListMouseDown(list, mbLeft, TShiftState(), 10 * w + 1, list->ItemHeight() + 1);
    F()->MemoryEdit->SetText("7");
    F()->MemoryEditExit(F()->MemoryEdit);
    ASSERT_EQ(MyTree.MemoryImage[0], 7);
    dialogs.AnswerMessageBox(IDCANCEL);
    // Starts as true, so the false below can only come from the close query.
    bool canClose = true;
    F()->FormCloseQuery(F(), canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(LastBox(), "已修改了工程定义文件，需要保存吗 ?");
}
