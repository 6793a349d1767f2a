// The code-list grid of key-like objects: rows, their cells, the text
// exchanged with the object, and what the code pickers are preset with.
#include "Baseset.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "Controlcodeslt.h"
#include "Delayinput.h"
#include "Ircodeslt.h"
#include "Irlearn.h"
#include "Irlibexploer.h"
#include "Macrodefine.h"
#include "Prontoccf.h"
#include "Selectkeylink.h"
#include "X10codeslt.h"

#include "Classes.h"
#include "Forms.h"
#include "Grids.h"
#include "MainForm.h"
#include "SysUtils.h"

#include <algorithm>

namespace {
// Captions of grid row 0, in the column order in which RowCells yields a row's label, name and
// shown text.
const char* const kHeaders[3] = {"类型", "名称", "代码"};

// The code's first four bytes as a number, the first byte lowest.
uint32_t CodeValue(const AnsiString& code, int bytes) {
    // Bytes are taken from the last wanted one down, so byte 0 ends up lowest: "2C01" with two
    // bytes gives 0x012C = 300. A code shorter than asked for reads as if padded with zero bytes,
    // and an empty one gives 0.
    std::vector<uint8_t> b;
    TBaseSet::HexTextToBytes(code, b);
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | (static_cast<size_t>(i) < b.size() ? b[static_cast<size_t>(i)] : 0);
    return v;
}

// The mask lets callers pass a wider number and get just its low byte, which DelayCode relies on
// for its first byte.
AnsiString Hex2(int value) {
    return IntToHex(value & 0xFF, 2);
}

// A value line without its first character, as a number limited to [0, most].
int FieldNumber(const AnsiString& field, int most) {
    // Text that is no number counts as 0 and the rest is clamped: with a limit of 8000, "9000"
    // gives 8000 and "-5" gives 0. The limits keep the callers' narrowing casts from wrapping.
    return std::clamp(StrToIntDef(field, 0), 0, most);
}
} // namespace

// ---------------------------------------------------------------------------
// Texts of codes

uint8_t TBaseSet::HexDigitValue(char c) {
    return static_cast<uint8_t>(AllProjectObjectBaseClassV0100::HexDigitValue(c));
}

// The buffer is sized from the text length, with one extra byte so that even an empty text has
// storage to pass on. It is then cut to the number of bytes decoded, so callers may test
// bytes.size() instead of the returned count.
uint16_t TBaseSet::HexTextToBytes(const AnsiString& text, std::vector<uint8_t>& bytes) {
    bytes.assign(static_cast<size_t>(text.Length()) + 1, 0);
    uint16_t count =
        AllProjectObjectBaseClassV0100::HexTextToBytes(text, bytes.data(), bytes.size());
    bytes.resize(count);
    return count;
}

// The value is a code read lowest byte first, so the house sits in the top byte, then unit, then
// function. X10Code(2, 4, 1) writes "00010402", which reads as 0x02040100 and shows house C, unit
// 5 and the first function text. House and unit are stored from 0 but shown from A and 1.
AnsiString TBaseSet::X10CodeText(uint32_t value) {
    static const char* const kFunctions[8] = {"", "开", "关", "明", "暗", "全开", "全关", "无"};
    const uint32_t function = (value >> 8) & 255, house = value >> 24, unit = (value >> 16) & 255;
    // Function 0 has no text and the table ends at 7, so this test also guards the array index
    // below.
    if (function < 1 || function > 7)
        return "";
    return AnsiString("房间码：") + AnsiString(static_cast<char>('A' + house)) + " 单元码：" +
           IntToStr(static_cast<int>(unit + 1)) + " 功能码：" + kFunctions[function];
}

// Splits tenths of a second into minutes (600 tenths) and seconds, leaving out parts that are
// zero. 754 gives 1 minute and 154 tenths, shown as "1分15.4秒"; 600 gives just "1分", and 50 gives
// "5秒" without a decimal. A zero delay leaves the text empty.
void TBaseSet::DelayText(AnsiString& text, const AnsiString& code) {
    const uint32_t t = CodeValue(code, 2);
    text = "";
    if (t == 0)
        return;
    if (t / 600 != 0)
        text += IntToStr(static_cast<int>(t / 600)) + "分";
    const uint32_t r = t % 600;
    if (r != 0) {
        text += IntToStr(static_cast<int>(r / 10));
        if (r % 10 != 0)
            text += "." + IntToStr(static_cast<int>(r % 10));
        text += "秒";
    }
}

// Inverse of X10Code for presetting the combo boxes. An index out of range falls back to 0 on its
// own, leaving the other two as they were read.
void TBaseSet::X10Indices(const AnsiString& code, int& house, int& unit, int& function) {
    const uint32_t v = CodeValue(code, 4);
    house = static_cast<int>(v >> 24);
    unit = static_cast<int>((v >> 16) & 255);
    function = static_cast<int>((v >> 8) & 255);
    if (house > 15)
        house = 0;
    if (unit > 15)
        unit = 0;
    if (function > 6)
        function = 0;
}

// Byte order is a zero byte, function, unit, house. CodeValue reads the first byte as the lowest,
// so X10CodeText and X10Indices find the house in the top byte; all three must change together.
AnsiString TBaseSet::X10Code(int house, int unit, int function) {
    return "00" + Hex2(function) + Hex2(unit) + Hex2(house);
}

// Byte 2 is the low byte of word 1, which ProntoWordsText leaves out of its text. The fallback of
// 4 equals the count the add commands preset.
int TBaseSet::CodeRepeatCount(const AnsiString& code) {
    std::vector<uint8_t> bytes;
    return HexTextToBytes(code, bytes) >= 3 ? bytes[2] : 4;
}

int TBaseSet::DelayTenths(const AnsiString& code) {
    return static_cast<int>(CodeValue(code, 2));
}

// Low byte first, matching CodeValue: 300 tenths (0x012C) become "2C01", or "2C 01 " with blanks.
// Just 16 bits are kept, so the range is 0 to 65535 tenths.
AnsiString TBaseSet::DelayCode(int tenths, bool blanks) {
    const AnsiString gap = blanks ? " " : "";
    return Hex2(tenths) + gap + Hex2(tenths >> 8) + gap;
}

// Words are stored low byte first and written as plain 4-digit numbers, starting at word 2 because
// words 0 and 1 are the code's own header. With word 0 equal to 10 the count is (10 - 2) / 2 = 4,
// so words 2 to 5 are written.
AnsiString TBaseSet::ProntoWordsText(const AnsiString& code) {
    std::vector<uint8_t> bytes;
    const size_t words = HexTextToBytes(code, bytes) / 2;
    if (words == 0)
        return "";
    auto word = [&bytes](size_t i) { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
    const int first = word(0);
    // A first word of 2 or less means no words; testing before subtracting keeps a negative number
    // out of the unsigned count.
    const size_t count = first > 2 ? static_cast<size_t>((first - 2) / 2) : 0;
    AnsiString text;
    // Both bounds are needed: the code may hold fewer words than word 0 announces, or more. An odd
    // last byte was already dropped by the halving above.
    for (size_t i = 2; i < words && i < 2 + count; ++i)
        text += IntToHex(word(i), 4) + " ";
    return text;
}

EditCtlCode TBaseSet::MakeRow(uint8_t kind, const AnsiString& name, const AnsiString& code) {
    EditCtlCode row;
    row.kind = kind;
    row.name = name;
    row.code = code;
    return row;
}

// The label does more than inform: IsEmptyList takes an empty one in the first data row as "no
// codes", and EditCodeRow picks the dialog by comparing it. Changing a label here means changing
// it there too. Link and delay rows leave the name cell empty, and an unlisted kind gives three
// empty cells.
void TBaseSet::RowCells(const EditCtlCode& row, AnsiString& label, AnsiString& name,
                        AnsiString& shown) {
    label = name = shown = "";
    switch (row.kind) {
    case bcControlCode:
        label = "代码";
        name = row.name;
        shown = row.code;
        break;
    case bcX10:
        label = "电器照明码";
        name = row.name;
        shown = X10CodeText(CodeValue(row.code, 4));
        break;
    case bcDelay:
        label = "延迟时间";
        DelayText(shown, row.code);
        break;
    case bcLink:
        label = "按钮连接";
        shown = row.code;
        break;
    case bcPronto:
    case 7: // OBRU code from an IR code file or the library
        label = "OBRU 控制码";
        name = row.name;
        shown = "OBRU 码有效";
        break;
    case bcLearnedIR:
    case 6: // IR codes from IR code files and the library
    case 8:
    case 9:
        label = "红外码";
        name = row.name;
        shown = "红外码有效";
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The grid

bool TBaseSet::IsEmptyList(TStringGrid* grid) {
    return grid->RowCount() == 2 && grid->Cells(0, 1).IsEmpty();
}

// RowCount includes the header, so adding stops at 255 codes: with 254 codes the count is 255 and
// one more is allowed, with 255 it is 256 and none is. Loading a list or opening a file does not
// pass through this test.
bool TBaseSet::CanAddRows(TStringGrid* grid) {
    return grid->RowCount() < CodeGridRowLimit;
}

// Grid row r and rows[r - 1] describe the same code, the header taking row 0. This writes just the
// cells; the caller has to store the row in the array as well, since saving reads the array and
// not the cells.
void TBaseSet::SetRowCells(TStringGrid* grid, int row, const EditCtlCode& code) {
    AnsiString cells[3];
    RowCells(code, cells[0], cells[1], cells[2]);
    for (int c = 0; c < 3; ++c)
        grid->SetCells(c, row, cells[c]);
}

void TBaseSet::CopyGridRow(TStringGrid* grid, int from, int to) {
    for (int c = 0; c < 3; ++c)
        grid->SetCells(c, to, grid->Cells(c, from));
}

// Gives each column its widest text plus 4 pixels and hands leftover width to the last one. With a
// grid 400 wide, no scroll bar and columns of 60, 120 and 90, 394 is available against 270 used,
// so the last grows to 214. Columns wider than the grid are not shrunk. Call it after the cells
// are written, as it measures them.
void TBaseSet::FitCodeGridColumns(TStringGrid* grid) {
    TCanvas* canvas = grid->Canvas();
    // TextWidth measures with the canvas font, which need not be the grid's own until it is
    // assigned.
    canvas->Font()->Assign(*grid->Font());
    // ColumnWidths has six places, so further columns are left alone.
    const int columns = std::min(grid->ColCount(), 6);
    int widths[6] = {};
    int sum = 0;
    for (int c = 0; c < columns; ++c) {
        int widest = 0;
        for (int r = 0; r < grid->RowCount(); ++r)
            widest = std::max(widest, canvas->TextWidth(grid->Cells(c, r)));
        widths[c] = widest + 4;
        sum += widths[c];
    }
    // VisibleRowCount leaves out the fixed header, hence the comparison with RowCount - 1. When
    // rows are hidden, 28 pixels instead of 6 are kept back to leave room for the vertical scroll
    // bar.
    const bool scrollBar = grid->VisibleRowCount() < grid->RowCount() - 1;
    const int available = grid->Width() - (scrollBar ? 28 : 6);
    if (columns > 0 && available > sum)
        widths[columns - 1] += available - sum;
    for (int c = 0; c < columns; ++c) {
        ColumnWidths[c] = static_cast<uint16_t>(widths[c]);
        grid->SetColWidths(c, widths[c]);
    }
}

// ---------------------------------------------------------------------------
// The text exchanged with the object

void TBaseSet::LoadCodeList(TStringGrid* grid, EditCtlCode* rows) {
    grid->SetRowCount(2);
    for (int c = 0; c < 3; ++c) {
        grid->SetCells(c, 0, kHeaders[c]);
        grid->SetCells(c, 1, "");
    }
    TStringList lines;
    EditedObject->EditTypeSelect("分组号");
    // A null CodeTextList leaves no lines to read, so the grid ends in the empty-list state.
    if (EditedObject->CodeTextList != nullptr)
        lines.SetText(EditedObject->CodeTextList->Text());

    KeyIdEnabled = 0;
    KeyId = 0;
    Latching = 0;
    GroupNumber = 0;

    const int count = lines.Count();
    // Returns a value line without its leading character, ".12" giving "12". Beyond the end of the
    // text it returns an empty string, so an entry cut short reads as empty or zero values rather
    // than indexing past the list.
    auto field = [&lines, count](int i) {
        if (i >= count)
            return AnsiString();
        AnsiString text = lines.Strings(i).Trim();
        return text.IsEmpty() ? text : text.SubString(2, text.Length() - 1);
    };
    int added = 0;
    // Keeps one spare grid row below the last code, so that the next SetRowCells has a row to
    // write to; the spare is cut off after the loop. Codes beyond the array size are dropped.
    auto add = [&](const EditCtlCode& row) {
        if (added >= CodeRowsAllocated)
            return;
        rows[added] = row;
        SetRowCells(grid, added + 1, row);
        ++added;
        grid->SetRowCount(added + 2);
    };
    int i = 0;
    while (i < count) {
        const AnsiString line = lines.Strings(i);
        if (line == "按键ID") {
            KeyIdEnabled = field(i + 1) == "是" ? 1 : 0;
            KeyId = static_cast<uint16_t>(FieldNumber(field(i + 2), 8000));
            i += 3;
        } else if (line == "使用自锁功能") {
            Latching = field(i + 1) == "是" ? 1 : 0;
            i += 2;
        } else if (line == "分组号") {
            GroupNumber = static_cast<uint8_t>(FieldNumber(field(i + 1), 255));
            i += 2;
        } else if (line == "信号量") {
            Semaphore = static_cast<uint8_t>(FieldNumber(field(i + 1), 255));
            i += 2;
        } else if (line == "按键值") {
            KeyValue = static_cast<uint8_t>(FieldNumber(field(i + 1), 255));
            i += 2;
        } else if (line == "[GroupID]" || line == "[PushEnabled]") {
            i += 2;
        } else if (line == "[DownCode]" || line == "[UpCode]" || line == "[RepeatCode]" ||
                   line == "[DelayCode]" || line == "[BatchCode]") {
            // A code entry is five lines: heading, code, delay, kind, name.
            const AnsiString code = field(i + 1), name = field(i + 4);
            const int value = FieldNumber(field(i + 2), 0xFFFF);
            const int kind = StrToIntDef(field(i + 3), 0);
            // The value is the entry's delay in tenths, in decimal.
            if (value != 0)
                add(MakeRow(bcDelay, "", DelayCode(value, false)));
            // An entry without a code adds no row of its own, and kinds outside 0 to 9 are
            // skipped. The range test comes before the narrowing cast, so 257 cannot turn into
            // kind 1.
            if (!code.IsEmpty() && kind >= 0 && kind < 10)
                add(MakeRow(static_cast<uint8_t>(kind), name, code));
            i += 5;
        } else {
            // Unknown lines are passed one at a time. This also consumes the lone "." that
            // ApplyCodeList puts after each setting, so the steps above need not count it.
            i += 1;
        }
    }
    // Removes the spare row. With no codes the count stays 2 and the blank row marks the list as
    // empty.
    if (added > 0)
        grid->SetRowCount(added + 1);
    FitCodeGridColumns(grid);

    // The object's own number goes first in the choices when it is enabled, ahead of the general
    // list.
    KeyIdChoices = (KeyIdEnabled ? IntToStr(KeyId) + "\r\n" : AnsiString()) +
                   AllProjectObjectBaseClassV0100::GetNumberChoiceList();
    ByteChoices = "";
    for (int n = 0; n <= 255; ++n)
        ByteChoices += IntToStr(n) + "\r\n";
}

// Counts codes without the header: 256 pass, 257 are refused with the warning. The array is larger
// than this limit, so a loaded or merged list can exceed it and still be shown.
bool TBaseSet::CheckCodeRowCount(TStringGrid* grid) {
    const int count = IsEmptyList(grid) ? 0 : grid->RowCount() - 1;
    if (count <= MaxCodeRows)
        return true;
    Application->MessageBox("控制码不能超过256个 !", "系统警告", MB_OK | MB_ICONWARNING);
    return false;
}

// Writes the text LoadCodeList reads, taking the codes from the array and using the grid just for
// their number. It does not check the 256 limit, so CheckCodeRowCount has to come first.
void TBaseSet::ApplyCodeList(TStringGrid* grid, EditCtlCode* rows) {
    TStringList list;
    if (!IsEmptyList(grid))
        for (int r = 1; r < grid->RowCount() && r <= CodeRowsAllocated; ++r) {
            const EditCtlCode& row = rows[r - 1];
            // The delay line is written as 0 because delays are rows of their own by now. An entry
            // loaded with a delay therefore comes back as two entries, in the same playing order
            // as the rows.
            list.Add("[BatchCode]\r\n." + row.code + "\r\n.0\r\n." + IntToStr(row.kind) + "\r\n." +
                     row.name);
        }
    list.Add(AnsiString("按键ID\r\n.") + (KeyIdEnabled ? "是" : "否") + "\r\n." + IntToStr(KeyId) +
             "\r\n.");
    list.Add(AnsiString("使用自锁功能\r\n.") + (Latching ? "是" : "否") + "\r\n.");
    list.Add("分组号\r\n." + IntToStr(GroupNumber) + "\r\n.");
    list.Add("信号量\r\n." + IntToStr(Semaphore) + "\r\n.");
    list.Add("按键值\r\n." + IntToStr(KeyValue) + "\r\n.");
    // Each item added above holds several lines. Joining them with Text() and setting the result
    // splits them into single lines again, which is the form LoadCodeList walks through. The
    // properties are set after the text has been replaced.
    if (EditedObject->CodeTextList != nullptr)
        EditedObject->CodeTextList->SetText(list.Text());
    EditedObject->SetPropertiy("分组号", "分组号");
    EditedObject->SetPropertiy("重复频率", RepeatRateText);
}

// ---------------------------------------------------------------------------
// Row commands

bool TBaseSet::InsertCodeRow(TStringGrid* grid, EditCtlCode* rows) {
    if (!IsEmptyList(grid)) {
        // Tested before the grid is touched, so a refusal leaves everything unchanged.
        if (grid->RowCount() - 1 >= CodeRowsAllocated)
            return false;
        grid->SetRowCount(grid->RowCount() + 1);
        for (int c = 0; c < 3; ++c)
            grid->SetCells(c, grid->RowCount() - 1, "");
    }
    const int last = grid->RowCount() - 1;
    const int current = grid->Row();
    if (current < last) {
        // Runs from the bottom up so that no row is overwritten before it has been moved. With
        // codes A, B, C and A current, last is 4: C goes to row 4, B to row 3, and row 2 becomes
        // the slot.
        for (int r = last; r > current + 1; --r) {
            CopyGridRow(grid, r - 1, r);
            rows[r - 1] = rows[r - 2];
        }
        grid->SetRow(current + 1);
    }
    Modified = 1;
    return true;
}

// InsertCodeRow moves the current row to the slot, so Row() has to be read after it. When the list
// is full the row is dropped without a message, even though the picker has already been answered.
void TBaseSet::AddRow(TStringGrid* grid, EditCtlCode* rows, const EditCtlCode& row) {
    if (!CanAddRows(grid) || !InsertCodeRow(grid, rows))
        return;
    const int r = grid->Row();
    rows[r - 1] = row;
    SetRowCells(grid, r, row);
    FitCodeGridColumns(grid);
}

void TBaseSet::ReplaceRow(TStringGrid* grid, EditCtlCode* rows, const EditCtlCode& row) {
    const int r = grid->Row();
    // Row 0 is the header and has no place in the array.
    if (r < 1 || r > CodeRowsAllocated)
        return;
    rows[r - 1] = row;
    SetRowCells(grid, r, row);
    FitCodeGridColumns(grid);
    Modified = 1;
}

// Asks first, then closes the gap by moving the later rows up. Deleting the single remaining code
// only blanks its cells, which brings back the empty-list state.
void TBaseSet::DeleteCodeRow(TStringGrid* grid, EditCtlCode* rows) {
    if (IsEmptyList(grid))
        return;
    if (Application->MessageBox("确认删除控制码吗？", "系统警告", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    const int last = grid->RowCount() - 1;
    const int current = grid->Row();
    if (current == last) {
        for (int c = 0; c < 3; ++c)
            grid->SetCells(c, current, "");
    } else {
        // Runs top down, each row taking the one below it, so the last row ends up twice and its
        // lower copy is cut off below. The array's old last element stays but is outside the
        // counted rows.
        for (int r = current; r < last; ++r) {
            CopyGridRow(grid, r + 1, r);
            rows[r - 1] = rows[r];
        }
    }
    // The grid must keep one data row beside the header.
    if (grid->RowCount() > 2)
        grid->SetRowCount(grid->RowCount() - 1);
    Modified = 1;
}

// Exchanges cells and array elements alike and moves the selection along, so repeated calls carry
// the same code upwards. The first data row has just the header above it and stays.
void TBaseSet::MoveCodeRowUp(TStringGrid* grid, EditCtlCode* rows) {
    const int r = grid->Row();
    if (IsEmptyList(grid) || r <= 1)
        return;
    for (int c = 0; c < 3; ++c) {
        AnsiString above = grid->Cells(c, r - 1);
        grid->SetCells(c, r - 1, grid->Cells(c, r));
        grid->SetCells(c, r, above);
    }
    std::swap(rows[r - 1], rows[r - 2]);
    grid->SetRow(r - 1);
    Modified = 1;
}

void TBaseSet::MoveCodeRowDown(TStringGrid* grid, EditCtlCode* rows) {
    const int r = grid->Row();
    // Also covers the empty list, whose blank row is the last one.
    if (r >= grid->RowCount() - 1)
        return;
    for (int c = 0; c < 3; ++c) {
        AnsiString below = grid->Cells(c, r + 1);
        grid->SetCells(c, r + 1, grid->Cells(c, r));
        grid->SetCells(c, r, below);
    }
    std::swap(rows[r - 1], rows[r]);
    grid->SetRow(r + 1);
    Modified = 1;
}

// ---------------------------------------------------------------------------
// Pickers

void TBaseSet::AddCodeRow(TStringGrid* grid, EditCtlCode* rows) {
    if (DefMacro == nullptr)
        return;
    DefMacro->MacroName->SetText("");
    DefMacro->MacroCode->SetText("");
    // A code is required here, but the name may stay empty.
    if (DefMacro->ShowModal() == mrCancel || DefMacro->MacroCode->Text().IsEmpty())
        return;
    AddRow(grid, rows,
           MakeRow(bcControlCode, DefMacro->MacroName->Text(), DefMacro->MacroCode->Text()));
}

void TBaseSet::AddLibraryCodeRow(TStringGrid* grid, EditCtlCode* rows) {
    if (CodeSltForm == nullptr || CodeSltForm->ShowModal() != mrOk)
        return;
    AddRow(grid, rows, MakeRow(bcControlCode, CodeSltForm->ResultName, CodeSltForm->ResultCode));
}

void TBaseSet::AddX10Row(TStringGrid* grid, EditCtlCode* rows) {
    TX10CodeSltForm* form = X10CodeSltForm;
    if (form == nullptr)
        return;
    form->Edit1->SetText("");
    form->ComboBox1->SetItemIndex(0);
    form->ComboBox2->SetItemIndex(0);
    form->ComboBox3->SetItemIndex(0);
    // Index 0 of the function list stands for no function, and -1 means nothing is selected; both
    // add no row.
    if (form->ShowModal() != mrOk || form->ComboBox3->ItemIndex() <= 0)
        return;
    AddRow(
        grid, rows,
        MakeRow(bcX10, form->Edit1->Text(),
                X10Code(std::max(form->ComboBox1->ItemIndex(), 0),
                        std::max(form->ComboBox2->ItemIndex(), 0), form->ComboBox3->ItemIndex())));
}

void TBaseSet::AddLearnedIRRow(TStringGrid* grid, EditCtlCode* rows) {
    TIRLearnForm* form = IRLearnForm;
    if (form == nullptr)
        return;
    // The up-down position and the edit text are set together so that both show the same repeat
    // count.
    form->UpDown1->SetPosition(4);
    form->Edit2->SetText("4");
    form->IRPrompt->SetText("");
    form->IRNameInput->SetText("");
    form->EditMode = 0;
    if (form->ShowModal() == mrCancel)
        return;
    AddRow(grid, rows, MakeRow(bcLearnedIR, form->IRNameInput->Text(), form->CodeText));
}

void TBaseSet::AddIRFileRow(TStringGrid* grid, EditCtlCode* rows) {
    TIRCodeSltForm* form = IRCodeSltForm;
    if (form == nullptr || form->ShowModal() != mrOk)
        return;
    // The kind comes from the picker, as its answer may be an infrared or an OBRU code.
    AddRow(grid, rows, MakeRow(form->ResultType, form->ResultName, form->ResultCode));
}

void TBaseSet::AddIRLibraryRow(TStringGrid* grid, EditCtlCode* rows) {
    TLibExploerForm* form = LibExploerForm;
    if (form == nullptr || form->ShowModal() != mrOk)
        return;
    AddRow(grid, rows, MakeRow(form->ResultType, form->ResultName, form->ResultCode));
}

void TBaseSet::AddOBRURow(TStringGrid* grid, EditCtlCode* rows) {
    TProntoCCFForm* form = ProntoCCFForm;
    if (form == nullptr)
        return;
    form->Edit1->SetText("");
    form->Memo1->SetText("");
    form->UpDown1->SetPosition(4);
    form->Edit2->SetText("4");
    if (form->ShowModal() != mrOk)
        return;
    AddRow(grid, rows, MakeRow(bcPronto, form->Edit1->Text(), form->ProntoCode));
}

void TBaseSet::AddDelayRow(TStringGrid* grid, EditCtlCode* rows) {
    if (DelayForm == nullptr)
        return;
    DelayForm->DelayTenths = 1;
    DelayForm->DelayNewEntry = true;
    const int result = DelayForm->ShowModal();
    // The form is shared, so the flag is cleared before any return and stays set for no longer
    // than this one dialog.
    DelayForm->DelayNewEntry = false;
    // A delay of zero would have an empty text and no effect, so it adds no row.
    if (result == mrCancel || DelayForm->DelayTenths == 0)
        return;
    AddRow(grid, rows, MakeRow(bcDelay, "", DelayCode(DelayForm->DelayTenths, true)));
}

void TBaseSet::AddKeyLinkRow(TStringGrid* grid, EditCtlCode* rows) {
    if (SelectKeyLinkForm == nullptr)
        return;
    SelectKeyLinkForm->LinkText = "";
    if (SelectKeyLinkForm->ShowModal() != mrOk)
        return;
    AddRow(grid, rows, MakeRow(bcLink, "", SelectKeyLinkForm->LinkText));
}

// The chooser is a shared form that keeps these two values until the next call, so set them for
// the object being edited before a link is picked. Without the form the call does nothing.
void TBaseSet::SetLinkOwner(uint8_t flag, uint32_t handle) {
    if (SelectKeyLinkForm == nullptr)
        return;
    SelectKeyLinkForm->Rebuild = flag;
    SelectKeyLinkForm->OwnerHandle = handle;
}

void TBaseSet::EditIRFileRow(TStringGrid* grid, EditCtlCode* rows) {
    TIRCodeSltForm* form = IRCodeSltForm;
    if (form == nullptr || form->ShowModal() != mrOk)
        return;
    ReplaceRow(grid, rows, MakeRow(form->ResultType, form->ResultName, form->ResultCode));
}

// The label in the grid picks the dialog, the array supplies the values, and ReplaceRow stores an
// accepted answer. Most branches keep the row's kind, while the IR file picker may change it. The
// blank row of an empty list has no label and so matches no branch.
void TBaseSet::EditCodeRow(TStringGrid* grid, EditCtlCode* rows) {
    const int r = grid->Row();
    if (r < 1 || r >= grid->RowCount() || r > CodeRowsAllocated)
        return;
    // A copy, so the presets and the kind do not depend on the array element while a dialog is
    // open.
    const EditCtlCode row = rows[r - 1];
    const AnsiString label = grid->Cells(0, r);
    if (label == "代码") {
        if (DefMacro == nullptr)
            return;
        DefMacro->MacroName->SetText(row.name);
        DefMacro->MacroCode->SetText(row.code);
        if (DefMacro->ShowModal() == mrCancel)
            return;
        ReplaceRow(grid, rows,
                   MakeRow(row.kind, DefMacro->MacroName->Text(), DefMacro->MacroCode->Text()));
    } else if (label == "电器照明码") {
        TX10CodeSltForm* form = X10CodeSltForm;
        if (form == nullptr)
            return;
        int house = 0, unit = 0, function = 0;
        X10Indices(row.code, house, unit, function);
        form->Edit1->SetText(row.name);
        form->ComboBox1->SetItemIndex(house);
        form->ComboBox2->SetItemIndex(unit);
        form->ComboBox3->SetItemIndex(function);
        if (form->ShowModal() != mrOk)
            return;
        ReplaceRow(grid, rows,
                   MakeRow(row.kind, form->Edit1->Text(),
                           X10Code(std::max(form->ComboBox1->ItemIndex(), 0),
                                   std::max(form->ComboBox2->ItemIndex(), 0),
                                   std::max(form->ComboBox3->ItemIndex(), 0))));
    } else if (label == "红外码" && row.kind == bcLearnedIR) {
        TIRLearnForm* form = IRLearnForm;
        if (form == nullptr)
            return;
        const int count = CodeRepeatCount(row.code);
        form->UpDown1->SetPosition(count);
        form->Edit2->SetText(IntToStr(count));
        form->IRPrompt->SetText("已定义红外码!");
        form->IRNameInput->SetText(row.name);
        form->CodeText = row.code;
        form->EditMode = 1;
        if (form->ShowModal() == mrCancel)
            return;
        ReplaceRow(grid, rows, MakeRow(row.kind, form->IRNameInput->Text(), form->CodeText));
    } else if (label == "红外码" || (label == "OBRU 控制码" && row.kind == 7)) {
        EditIRFileRow(grid, rows);
    } else if (label == "OBRU 控制码") {
        TProntoCCFForm* form = ProntoCCFForm;
        if (form == nullptr)
            return;
        const int count = CodeRepeatCount(row.code);
        form->UpDown1->SetPosition(count);
        form->Edit2->SetText(IntToStr(count));
        form->Edit1->SetText(row.name);
        form->Memo1->SetText(ProntoWordsText(row.code));
        if (form->ShowModal() != mrOk)
            return;
        ReplaceRow(grid, rows, MakeRow(row.kind, form->Edit1->Text(), form->ProntoCode));
    } else if (label == "延迟时间") {
        if (DelayForm == nullptr)
            return;
        DelayForm->DelayTenths = static_cast<uint16_t>(DelayTenths(row.code));
        DelayForm->DelayNewEntry = false;
        if (DelayForm->ShowModal() != mrOk)
            return;
        ReplaceRow(grid, rows,
                   MakeRow(row.kind, row.name, DelayCode(DelayForm->DelayTenths, false)));
    } else if (label == "按钮连接") {
        if (SelectKeyLinkForm == nullptr)
            return;
        SelectKeyLinkForm->LinkText = row.code;
        if (SelectKeyLinkForm->ShowModal() != mrOk)
            return;
        ReplaceRow(grid, rows, MakeRow(row.kind, row.name, SelectKeyLinkForm->LinkText));
    }
}

// ---------------------------------------------------------------------------
// Macro code files

void TBaseSet::OpenMacroFile(TStringGrid* grid, EditCtlCode* rows) {
    if (MainForm == nullptr)
        return;
    const int present = IsEmptyList(grid) ? 0 : grid->RowCount() - 1;
    std::vector<EditCtlCode> buffer(MaxCodeRows);
    uint16_t count = 0;
    if (!MainForm->LoadMacroCodeFile(static_cast<uint16_t>(present), count, buffer.data()))
        return;
    grid->SetRowCount(std::max(present + count + 1, 2));
    int appended = 0;
    for (int i = 0; i < count; ++i) {
        const EditCtlCode& row = buffer[i];
        if (row.kind == 4 || row.kind >= 10)
            continue;
        rows[present + appended] = row;
        SetRowCells(grid, present + appended + 1, row);
        ++appended;
    }
    // Cuts off the rows reserved for skipped entries, but never below the header and one data row.
    grid->SetRowCount(std::max(present + appended + 1, 2));
    FitCodeGridColumns(grid);
    Modified = 1;
}

void TBaseSet::SaveMacroFile(TStringGrid* grid, const EditCtlCode* rows) {
    if (MainForm == nullptr || IsEmptyList(grid))
        return;
    // Passes the number of codes without the header; the empty-list test above keeps the blank row
    // from being saved as a code.
    MainForm->SaveMacroCodeFile(static_cast<uint16_t>(grid->RowCount() - 1), rows);
}
