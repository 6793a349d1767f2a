// The memory image view: a hex dump of 256 rows of 16 bytes, edited one byte
// at a time through an edit box over the clicked byte.
#include "Unit1.h"

#include "ParseNumber.h"

#include <string>

namespace {
// Byte i takes four columns from 10 + 4 * i: two digits and two blanks. Byte 15 therefore covers
// columns 70 to 73, and the sixteen characters fill 78 to 93, which gives the length of 94.
constexpr int Unit1MemoryFirstByteColumn = 10;
constexpr int LastByteColumn = 73;
constexpr int Unit1MemoryCharsColumn = 78;
constexpr int LineLength = 94;

AnsiString HexByte(uint8_t b) {
    // The low digit gets the whole byte, so this relies on HexDigitChar using only the low four
    // bits.
    return AnsiString(std::string{HexDigitChar(b >> 4), HexDigitChar(b)});
}
} // namespace

AnsiString TMainForm::MemoryHeaderLine() {
    std::string line(200, ' ');
    line.replace(0, 7, "Address");
    // Each heading digit stands over the second digit of its byte: for d = 1 that is column 15,
    // while the byte covers 14 and 15.
    for (int d = 0; d < 16; ++d)
        line[Unit1MemoryFirstByteColumn + 4 * d + 1] = HexDigitChar(d);
    line.replace(Unit1MemoryCharsColumn, 16, "0123456789ABCDEF");
    line.resize(LineLength);
    return AnsiString(line);
}

AnsiString TMainForm::MemoryRowLine(const uint8_t* bytes, int r) {
    std::string line(200, ' ');
    // The shifts 12, 8, 4 and 0 pick the address digits from the left. Row 1 has address 16 and
    // shows 0010 in columns 3 to 6.
    const int address = r * 16;
    for (int i = 0; i < 4; ++i)
        line[3 + i] = HexDigitChar(address >> (12 - 4 * i));
    for (int i = 0; i < 16; ++i) {
        const uint8_t b = bytes[i];
        line[Unit1MemoryFirstByteColumn + 4 * i] = HexDigitChar(b >> 4);
        line[Unit1MemoryFirstByteColumn + 4 * i + 1] = HexDigitChar(b);
        // Bytes below 32, zero included, become a dot so that no control character gets into the
        // list text.
        line[Unit1MemoryCharsColumn + i] = b < 32 ? '.' : static_cast<char>(b);
    }
    line.resize(LineLength);
    return AnsiString(line);
}

void TMainForm::FillMemoryView() {
    TStrings* items = MemoryList->Items();
    items->BeginUpdate();
    items->Clear();
    // The heading is item 0, so image row r is item r + 1 and a full list has 257 items.
    items->Add(MemoryHeaderLine());
    for (int r = 0; r < 256; ++r)
        items->Add(MemoryRowLine(MyTree.MemoryImage + r * 16, r));
    items->EndUpdate();
}

void TMainForm::RefreshMemoryView() {
    TStrings* items = MemoryList->Items();
    // A list that is not yet complete is built from scratch. A complete one has its rows replaced
    // in place, without being emptied first.
    if (items->Count() < 257) {
        FillMemoryView();
        return;
    }
    items->BeginUpdate();
    for (int r = 0; r < 256; ++r)
        items->SetStrings(r + 1, MemoryRowLine(MyTree.MemoryImage + r * 16, r));
    items->EndUpdate();
}

void TMainForm::RefreshMemoryRow(int r) {
    if (r >= 0 && r < 256 && MemoryList->Items()->Count() > r + 1)
        MemoryList->Items()->SetStrings(r + 1, MemoryRowLine(MyTree.MemoryImage + r * 16, r));
}

void TMainForm::ForgetMemoryEdit() {
    MemoryChanged = 0;
    // 1000 means that no byte is chosen: MemoryListDblClick refuses columns above 100 and
    // MemoryEditExit those above 15. It is set before the box is hidden, so an exit caused by
    // hiding stores nothing.
    MemoryEditColumn = 1000;
    // Hidden first, so that its exit takes nothing into the next project.
    if (MemoryEdit->Visible())
        MemoryEdit->Hide();
    MemoryList->Invalidate();
}

bool TMainForm::MemoryHitTest(int X, int Y, int w, int h, int topIndex, int& column, int& row,
                              TRect& cell) {
    if (w <= 0 || h <= 0 || X < 0 || Y < 0)
        return false;
    const int v = Y / h;
    const int r = v + topIndex - 1;
    if (r < 0 || r > 255)
        return false;
    const int c = X / w;
    if (c < Unit1MemoryFirstByteColumn || c > LastByteColumn)
        return false;
    const int b = (c - Unit1MemoryFirstByteColumn) / 4;
    cell = TRect((Unit1MemoryFirstByteColumn + 4 * b) * w, v * h,
                 (Unit1MemoryFirstByteColumn + 4 * b + 4) * w, v * h + h);
    column = b;
    row = r;
    return true;
}

void TMainForm::MemoryListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft)
        return;
    // The old choice is dropped first, so a click beside the bytes leaves nothing for a following
    // double-click to open.
    MemoryEditColumn = 1000;
    const int w = MemoryList->Canvas()->TextWidth("0");
    int column = 0, row = 0;
    TRect cell;
    if (!MemoryHitTest(X, Y, w, MemoryList->ItemHeight(), MemoryList->TopIndex(), column, row,
                       cell))
        return;
    MemoryEditColumn = column;
    MemoryEditRow = row;
    MemoryEditRect = cell;
    MemoryListDblClick(MemoryList);
}

void TMainForm::MemoryListDblClick(TObject*) {
    if (MemoryEditColumn > 100)
        return;
    const TRect& cell = MemoryEditRect;
    MemoryEdit->SetFont(MemoryList->Font());
    // The cell is measured from the list's corner, but the box shares the list's parent, so the
    // list's own position is added.
    MemoryEdit->SetBounds(MemoryList->Left() + cell.Left, MemoryList->Top() + cell.Top,
                          cell.Right - cell.Left + 8, cell.Bottom - cell.Top + 4);
    MemoryEdit->SetText("0x" + HexByte(MyTree.MemoryImage[MemoryEditRow * 16 + MemoryEditColumn]));
    MemoryEdit->Show();
    MemoryEdit->BringToFront();
    if (MemoryEdit->CanFocus())
        MemoryEdit->SetFocus();
}

void TMainForm::MemoryEditExit(TObject*) {
    // Enter has already taken the entry when the box loses the focus afterwards.
    if (!MemoryEdit->Visible())
        return;
    // Hiding a focused box can raise its exit event again; the box is no longer visible by then,
    // and the nested call returns at the check above.
    MemoryEdit->Hide();
    int kind = 0;
    int32_t value = 0;
    // Text that is not a number is dropped without a message and the byte keeps its value.
    if (!ParseNumber(MemoryEdit->Text(), kind, value) || MemoryEditColumn > 15 ||
        MemoryEditRow < 0 || MemoryEditRow > 255)
        return;
    uint8_t& byte = MyTree.MemoryImage[MemoryEditRow * 16 + MemoryEditColumn];
    // Only the low eight bits count: 0x1FF is stored as 0xFF. Entering the value already there
    // clears the red mark and does not set Modified.
    if (static_cast<uint8_t>(value) != byte) {
        byte = static_cast<uint8_t>(value);
        MemoryChanged = 1;
        RefreshMemoryRow(MemoryEditRow);
        LastChangedColumn = MemoryEditColumn;
        LastChangedRow = MemoryEditRow;
        // A changed byte is a change to save (without an undo step).
        MyTree.Modified = 1;
    } else {
        MemoryChanged = 0;
    }
    MemoryList->Invalidate();
}

void TMainForm::MemoryEditKeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') {
        Key = 0;
        MemoryEditExit(Sender);
    }
}

void TMainForm::MemoryListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
    TCanvas* canvas = MemoryList->Canvas();
    canvas->Font()->SetPitch(fpFixed);
    const int height = canvas->TextHeight("0") + 2;
    // The height follows the font in use and is set only when it differs, so that ordinary drawing
    // does not change the list again.
    if (MemoryList->ItemHeight() != height)
        MemoryList->SetItemHeight(height);
    canvas->Brush()->SetColor(Index == 0 ? RGB(0, 255, 0) : RGB(0, 255, 255));
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(clBlack);
    if (Index < 0 || Index >= MemoryList->Items()->Count())
        return;
    canvas->TextOut(Rect.Left, Rect.Top, MemoryList->Items()->Strings(Index));
    if (Index == 0 || Index > 256)
        return;
    const int r = Index - 1;
    const int w = canvas->TextWidth("0");
    // The bytes are drawn over the finished line, straight from the image, so that the last
    // changed one can be red. Their places are multiples of one character width, which holds only
    // with a fixed-pitch font.
    for (int i = 0; i < 16; ++i) {
        const bool last = MemoryChanged == 1 && LastChangedRow == r && LastChangedColumn == i;
        canvas->Font()->SetColor(last ? RGB(255, 0, 0) : clBlack);
        canvas->TextOut(Rect.Left + (4 * i + Unit1MemoryFirstByteColumn) * w, Rect.Top,
                        HexByte(MyTree.MemoryImage[r * 16 + i]));
    }
}
