// The macro key canvas: the grid of 80 x 40 keys, their drawing, the mouse and
// the drag of a key's code onto a code row of the key-code grid.
#include "PrjMacro.h"

#include "DeviceData.h"
#include "IrHexText.h"
#include "PrjData.h"
#include "Unit1.h"

#include <algorithm>
#include <vector>

namespace {
// The pitches are the key size plus a 12-pixel gap, 80 + 12 = 92 and 40 + 12 = 52. DrawFocus puts
// its ring one pixel outside a key, so the gap must stay wide enough for two neighbouring rings.
constexpr int KeyWidth = 80;
constexpr int KeyHeight = 40;
constexpr int KeyPitchX = 92;
constexpr int KeyPitchY = 52;
constexpr int GridMargin = 12;
// The canvas is never smaller than this.
constexpr int CanvasWidth = 2048;
constexpr int CanvasHeight = 1400;

// Splits a key name at CR, LF or CR LF, a pair counting as one break. Text after the last break is
// always added, so an empty name gives one empty line and "A\n" gives "A" and an empty line.
std::vector<AnsiString> NameLines(const AnsiString& name) {
    std::vector<AnsiString> lines;
    std::string line;
    const std::string& s = name.str();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            lines.emplace_back(line);
            line.clear();
        } else {
            line += s[i];
        }
    }
    lines.emplace_back(line);
    return lines;
}

bool SerialTarget(uint8_t kind) {
    return kind == KindSerialPress || kind == KindSerialRepeat || kind == KindSerialCode;
}

bool IrTarget(uint8_t kind) {
    return kind == KindIrPress || kind == KindIrRepeat || kind == KindIrCode;
}
} // namespace

// A scroll box 500 wide gives (500 - 36) / 92 = 5 columns. The lower bound of 1 covers narrow
// boxes and the width 0 passed when there is no form, and keeps the divisions in LayoutMacroKeys
// valid.
int PrjMacro::MacroColumns(int boxWidth) {
    return std::max(1, (boxWidth - 36) / KeyPitchX);
}

// The first free entry ends the scan, so used and deleted keys must fill the array from the front
// without a free gap. A deleted key takes no cell: the keys after it move up, and its own
// rectangle keeps its old values.
int PrjMacro::LayoutMacroKeys() {
    const int columns = MacroColumns(MainForm != nullptr ? MainForm->ScrollBox1->Width() : 0);
    int placed = 0;
    for (int i = 0; i < MacroKeyLimit && Keys[i].State != MacroFree; ++i) {
        MacroDef& key = Keys[i];
        if (key.State != MacroUsed)
            continue;
        key.Left = GridMargin + KeyPitchX * (placed % columns);
        key.Top = GridMargin + KeyPitchY * (placed / columns);
        key.Right = key.Left + KeyWidth;
        key.Bottom = key.Top + KeyHeight;
        ++placed;
    }
    // Rounds up: 11 keys in 5 columns give (11 + 4) / 5 = 3 rows.
    const int rows = (KeyCount + columns - 1) / columns;
    if (MainForm != nullptr) {
        // The canvas grows with the grid so that every key can be seen and clicked.
        TImage* box = MainForm->PaintBox;
        // The minimum width holds 22 columns (12 + 92 * 22 = 2036); from 23 columns on, the canvas
        // widens.
        const int width = std::max(CanvasWidth, GridMargin + KeyPitchX * columns);
        // rows * KeyPitchY is exactly the bottom edge of the last row: 12 + 52 * (rows - 1) + 40.
        // The minimum height is passed at 27 rows, 1404 pixels.
        const int height =
            std::max({CanvasHeight, rows * KeyPitchY, MainForm->ScrollBox1->ClientHeight()});
        if (box->Width() != width || box->Height() != height)
            box->SetBounds(box->Left(), box->Top(), width, height);
        TBitmap* bitmap = box->Picture()->Bitmap();
        if (bitmap->Width() != width || bitmap->Height() != height)
            bitmap->SetSize(width, height);
    }
    return rows;
}

// Tests the rectangles that the last LayoutMacroKeys left, so a layout must have run since the
// keys changed. Right and bottom edges are excluded: the first key covers x 12 to 91 and y 12 to
// 51, and a point in the gap gives -1.
int PrjMacro::MacroKeyAt(int x, int y) const {
    for (int i = 0; i < MacroKeyLimit && Keys[i].State != MacroFree; ++i) {
        const MacroDef& key = Keys[i];
        if (key.State == MacroUsed && x >= key.Left && x < key.Right && y >= key.Top &&
            y < key.Bottom)
            return i;
    }
    return -1;
}

// Lays out, clears and redraws everything. Without a valid working set the canvas is left as plain
// background.
void PrjMacro::PaintMacroGrid() {
    if (MainForm == nullptr)
        return;
    LayoutMacroKeys();
    TImage* box = MainForm->PaintBox;
    TCanvas* canvas = box->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBackground);
    canvas->FillRect(TRect(0, 0, box->Picture()->Width(), box->Picture()->Height()));
    if (WorkingValid) {
        for (int i = 0; i < MacroKeyLimit && Keys[i].State != MacroFree; ++i) {
            if (Keys[i].State != MacroUsed)
                continue;
            DrawMacroKey(i, false);
            if (Keys[i].Selected)
                DrawFocus(i, true);
        }
    }
    box->Invalidate();
}

// The state of the key is not checked here or in DrawMacroKey, and the layout places only keys in
// use, so pass the index of a key in use.
void PrjMacro::PaintMacroKey(int key) {
    if (MainForm == nullptr || key < 0 || key >= MacroKeyLimit)
        return;
    // A new key can make the grid one row longer; the canvas is redrawn then.
    const int height = MainForm->PaintBox->Height();
    LayoutMacroKeys();
    if (MainForm->PaintBox->Height() != height) {
        PaintMacroGrid();
        return;
    }
    DrawMacroKey(key, false);
    DrawFocus(key, Keys[key].Selected != 0);
    MainForm->PaintBox->Invalidate();
}

// Callers must have checked MainForm. The ring lies wholly outside the key's rectangle, so it and
// DrawMacroKey do not overwrite each other and may be drawn in either order.
void PrjMacro::DrawFocus(int key, bool on) {
    const MacroDef& k = Keys[key];
    TCanvas* canvas = MainForm->PaintBox->Canvas();
    const TRect ring(k.Left - 1, k.Top - 1, k.Right + 1, k.Bottom + 1);
    // The ring lies on the background between the keys; clearing it first keeps
    // the inverting focus frame from being drawn away by a second call.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBackground);
    canvas->FrameRect(ring);
    if (on)
        canvas->DrawFocusRect(ring);
}

// Builds the key in an off-screen bitmap and copies it to the canvas in one step. It neither draws
// the focus ring nor invalidates the box; callers do both.
void PrjMacro::DrawMacroKey(int index, bool pressed) {
    if (MainForm == nullptr || index < 0 || index >= MacroKeyLimit)
        return;
    const MacroDef& key = Keys[index];
    TBitmap bitmap;
    bitmap.SetSize(KeyWidth, KeyHeight);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clBackground);
    c->FillRect(TRect(0, 0, KeyWidth, KeyHeight));
    const TColor face = key.Type == MacroIrCode        ? RGB(0, 0, 255)
                        : key.Type == MacroControlCode ? RGB(0, 255, 255)
                                                       : RGB(128, 128, 128);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(1);
    c->Brush()->SetColor(face);
    c->Rectangle(0, 0, KeyWidth, KeyHeight);
    // Swapping the two edge colours makes the key look pushed in. A selected key gets a red edge
    // on all sides instead, pressed or not.
    TColor light = pressed ? clBtnShadow : cl3DLight;
    TColor shadow = pressed ? cl3DLight : clBtnShadow;
    if (key.Selected)
        light = shadow = RGB(255, 0, 0);
    // Two nested edge lines inside the black outline. LineTo leaves out its end point, so the
    // bottom line aims at i - 1 to still paint pixel i.
    for (int i = 1; i <= 2; ++i) {
        c->Pen()->SetColor(light);
        c->MoveTo(i, KeyHeight - 1 - i);
        c->LineTo(i, i);
        c->LineTo(KeyWidth - i, i);
        c->Pen()->SetColor(shadow);
        c->MoveTo(KeyWidth - 1 - i, i);
        c->LineTo(KeyWidth - 1 - i, KeyHeight - 1 - i);
        c->LineTo(i - 1, KeyHeight - 1 - i);
    }
    if (key.Icon) {
        int w = 0, h = 0;
        vcl::IconSize(key.Icon.get(), w, h);
        // Centres the icon: a 32 x 32 one lands at 24, 4. One larger than the key starts at 0 and
        // is cut off by the bitmap.
        DrawIcon(c->Handle(), std::max(0, (KeyWidth - w) / 2), std::max(0, (KeyHeight - h) / 2),
                 key.Icon.get());
    }
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetName("宋体");
    c->Font()->SetHeight(-12);
    c->Font()->SetColor(clBlack);
    const std::vector<AnsiString> lines = NameLines(key.Name);
    const int lineHeight = std::max(1, c->TextHeight("宏"));
    const int margin = 2;
    const int block = lineHeight * static_cast<int>(lines.size());
    // The lines are centred as a block, but start no higher than the margin. With a line height of
    // 12, four lines would start at (40 - 48) / 2 = -4, so y becomes 2; lines at 2, 14 and 26 fit
    // and the fourth is dropped.
    int y = std::max(margin, (KeyHeight - block) / 2);
    for (const AnsiString& line : lines) {
        if (y + lineHeight > KeyHeight - margin)
            break;
        c->TextOut(margin + 1, y, line);
        y += lineHeight;
    }
    if (key.Type == MacroIrCode || key.Type == MacroControlCode) {
        // The tag is red when the key has a code to drag and black when it has none.
        c->Font()->SetColor(key.Code.IsEmpty() ? clBlack : RGB(255, 0, 0));
        c->TextRect(TRect(4, 4, 36, 20), 4, 4, key.Type == MacroIrCode ? "IR" : "01");
    }
    bitmap.SetTransparentColor(clBackground);
    bitmap.SetTransparent(true);
    MainForm->PaintBox->Canvas()->Draw(key.Left, key.Top, &bitmap);
}

// KeyPressed blocks further presses until MacroMouseUp clears it, and IgnoreNextPress swallows
// exactly one left press.
void PrjMacro::MacroMouseDown(int x, int y, TMouseButton button) {
    if (KeyPressed || button != mbLeft || MainForm == nullptr)
        return;
    if (IgnoreNextPress) {
        IgnoreNextPress = 0;
        return;
    }
    const int hit = WorkingValid ? MacroKeyAt(x, y) : -1;
    if (hit >= 0) {
        if (CurrentKey < MacroKeyLimit && CurrentKey != hit && Keys[CurrentKey].Selected) {
            Keys[CurrentKey].Selected = 0;
            if (Keys[CurrentKey].State == MacroUsed) {
                DrawFocus(CurrentKey, false);
                DrawMacroKey(CurrentKey, false);
            }
        }
        // Selected must be set before drawing, because DrawMacroKey takes the edge colour from it.
        Keys[hit].Selected = 1;
        CurrentKey = static_cast<uint16_t>(hit);
        DrawMacroKey(hit, true);
        DrawFocus(hit, true);
        KeyPressed = 1;
        // Only a key with a code starts a drag. DragState is 0 for no drag, 1 for a drag without a
        // target and 2 for one over a row that accepts the key.
        if (!Keys[hit].Code.IsEmpty()) {
            MainForm->PaintBox->SetCursor(NoDropCursor);
            DragState = 1;
        }
    } else if (CurrentKey < MacroKeyLimit && Keys[CurrentKey].Selected) {
        // A press beside the keys only clears the selection; CurrentKey keeps its index, so
        // Selected has to be tested along with it.
        Keys[CurrentKey].Selected = 0;
        if (Keys[CurrentKey].State == MacroUsed) {
            DrawFocus(CurrentKey, false);
            DrawMacroKey(CurrentKey, false);
        }
    }
    MainForm->PaintBox->Invalidate();
    UpdateMacroCommands();
}

// Looks for the target afresh on each call, so leaving a row also drops it. DragState is not
// tested first: a call while it is 0 would set it to 1 or 2, so the caller decides when a drag is
// running.
void PrjMacro::MacroMouseMove(int x, int y) {
    if (MainForm == nullptr || CurrentKey >= MacroKeyLimit)
        return;
    TMainForm* f = MainForm;
    const MacroDef& key = Keys[CurrentKey];
    bool valid = false;
    ForgetDropTarget();
    const TPoint screen = f->PaintBox->ClientToScreen(TPoint(x, y));
    const TPoint local = f->CodeEdit->ScreenToClient(screen);
    if (local.x >= 0 && local.y >= 0 && local.x < f->CodeEdit->Width() &&
        local.y < f->CodeEdit->Height() && !f->CodeInput->Visible()) {
        const TGridCoord cell = f->CodeEdit->MouseCoord(local.x, local.y);
        // Slot n sits at tree node n + 5, so the first slot is node 6; MacroMouseUp uses the same
        // offset to select the node again.
        const int n = f->SelectedIndex() - 5;
        SlotEntry* slot = f->SelectedLevel() == 1 && n > 0 ? MyPrjData.FindSlot(n) : nullptr;
        if (cell.X == 3 && cell.Y > 1 && slot != nullptr && slot->IsScript != 1 && slot->Key) {
            CodeDef* row = MyPrjData.GetCodeRow(n, cell.Y);
            // IR keys go only onto IR rows and control-code keys only onto serial rows. A key
            // without a type matches neither.
            if (row != nullptr && ((key.Type == MacroIrCode && IrTarget(row->RowKind)) ||
                                   (key.Type == MacroControlCode && SerialTarget(row->RowKind)))) {
                valid = true;
                DropEntry = row;
                DropSlot = slot;
                DropRow = static_cast<uint16_t>(cell.Y);
                HitRow = static_cast<uint16_t>(n);
            }
        }
    }
    const uint8_t state = valid ? 2 : 1;
    if (state != DragState) {
        DragState = state;
        f->PaintBox->SetCursor(valid ? DropCursor : NoDropCursor);
    }
}

// MacroMouseUp needs both pointers, so after this a release changes no row unless another move
// finds one.
void PrjMacro::ForgetDropTarget() {
    DropEntry = nullptr;
    DropSlot = nullptr;
}

void PrjMacro::MacroMouseUp() {
    if (MainForm == nullptr)
        return;
    TMainForm* f = MainForm;
    if (DragState == 2 && CurrentKey < MacroKeyLimit && Keys[CurrentKey].Selected &&
        DropEntry != nullptr && DropSlot != nullptr) {
        const MacroDef& key = Keys[CurrentKey];
        const int n = HitRow;
        // The target must still be the row the drag found.
        if (MyPrjData.FindSlot(n) == DropSlot && MyPrjData.GetCodeRow(n, DropRow) == DropEntry) {
            MyPrjData.BeginChangeStep();
            // RecordBefore has to run before the row changes and RecordAfter once it is complete,
            // both inside the same undo step.
            MyPrjData.RecordBefore(*DropSlot, n);
            DropEntry->Content = WithoutLineBreaks(key.Code);
            DropEntry->Name = key.Name;
            PrjData::KeepRowCode(*DropEntry);
            MyPrjData.RecordAfter(*DropSlot, n, DropRow);
            MyPrjData.CommitUndoStep();
            MyTree.Modified = 1;
            f->CodeEdit->SetCells(0, DropRow, DropEntry->Name);
            const uint8_t kind = DropEntry->RowKind;
            // Serial rows show the code itself, IR rows a status text made from it.
            f->CodeEdit->SetCells(3, DropRow,
                                  kind == KindSerialPress || kind == KindSerialRepeat ||
                                          kind == KindSerialCode
                                      ? DropEntry->Content
                                      : IrCodeStatusText(DropEntry->Content));
            f->SelectNode(n + 5);
            f->CodeEdit->SetRow(DropRow);
            f->CodeEdit->SetCol(2);
        }
    }
    // Runs for every release, with or without a drop, so the next press starts from a clean drag
    // state.
    DragState = 0;
    ForgetDropTarget();
    f->PaintBox->SetCursor(crDefault);
    if (KeyPressed) {
        KeyPressed = 0;
        if (CurrentKey < MacroKeyLimit && Keys[CurrentKey].State == MacroUsed) {
            DrawMacroKey(CurrentKey, false);
            f->PaintBox->Invalidate();
        }
    }
}
