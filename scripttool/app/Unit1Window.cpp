// The main window's views (memory list, script editor, macro area), its
// start-up, layout, closing and the hidden key sequence.
#include "Unit1.h"

#include "Debug.h"
#include "LanguageHelp.h"
#include "PrjMacro.h"

#include "Unit3.h"

#include <algorithm>

void TMainForm::ApplyFormHighlighterValues(TSynCppSyn* h) {
    h->AsmAttri->SetForeground(clNavy);
    h->CommentAttri->SetForeground(clGray);
    h->CommentAttri->SetStyle(TFontStyles());
    h->KeyAttri->SetForeground(clBlue);
    h->NumberAttri->SetForeground(clRed);
    h->CharAttri->SetForeground(clPurple);
    h->HexAttri->SetForeground(clRed);
    h->OctalAttri->SetForeground(clRed);
    h->StringAttri->SetForeground(clFuchsia);
    // A TColor keeps red in its lowest byte, then green, then blue. 16384 is 0x004000, the same
    // dark green as RGB(0, 64, 0), and 33023 is 0x0080FF, which is RGB(255, 128, 0).
    h->SymbolAttri->SetForeground(static_cast<TColor>(16384));
    h->DirecAttri->SetForeground(static_cast<TColor>(33023));
}

// Changes colours on top of what the highlighter already has: DirecAttri is not touched, and bold
// is set for two attributes only.
void TMainForm::ApplyWindowHighlighterColours(TSynCppSyn* h) {
    h->AsmAttri->SetForeground(RGB(0, 64, 0));
    h->AsmAttri->SetStyle(TFontStyles() << fsBold);
    h->CharAttri->SetForeground(RGB(128, 0, 128));
    h->CommentAttri->SetForeground(RGB(0, 128, 0));
    h->KeyAttri->SetForeground(RGB(0, 0, 255));
    h->KeyAttri->SetStyle(TFontStyles() << fsBold);
    h->StringAttri->SetForeground(RGB(128, 128, 128));
    h->HexAttri->SetForeground(RGB(255, 0, 0));
    h->NumberAttri->SetForeground(RGB(255, 0, 0));
    h->OctalAttri->SetForeground(RGB(255, 0, 0));
    h->SymbolAttri->SetForeground(RGB(0, 64, 0));
}

// Creates the views and connects the events of these and of existing controls such as CodeEdit,
// CodeInput and TreeView, which must therefore exist before the call. The form owns each new
// control and frees it, so the raw pointers need no delete. Since OnCreate is connected here too,
// this has to run before the form's create event for FormCreate to be called.
void TMainForm::BuildViews() {
    OpenPicture = new TOpenPictureDialog(this);
    OpenPicture->SetName("OpenPicture");

    // The macro area at the bottom: the macro tree and the key canvas.
    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    // Naming a panel also gives it that name as its caption, so the caption is cleared after
    // SetName.
    Panel1->SetCaption("");
    Panel1->SetParent(this);
    Panel1->SetHeight(120);
    Panel1->SetAlign(alBottom);
    MacroTreeView = new TTreeView(this);
    MacroTreeView->SetName("MacroTreeView");
    MacroTreeView->SetParent(Panel1);
    MacroTreeView->SetWidth(200);
    // The tree keeps its 200 pixels at the left and the scroll box, aligned to the client area,
    // takes the rest of the panel.
    MacroTreeView->SetAlign(alLeft);
    MacroTreeView->SetReadOnly(true);
    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->SetName("ScrollBox1");
    ScrollBox1->SetParent(Panel1);
    ScrollBox1->SetAlign(alClient);
    PaintBox = new TImage(this);
    PaintBox->SetName("PaintBox");
    PaintBox->SetParent(ScrollBox1);
    // The canvas has no size until FormCreate gives it one.
    PaintBox->SetBounds(0, 0, 0, 0);
    MacroTreeView->SetPopupMenu(PopupMenu4);
    MacroTreeView->OnChange = [this](TObject* s, TTreeNode* n) { MacroTreeViewChange(s, n); };
    MacroTreeView->OnDblClick = [this](TObject* s) { MacroTreeViewDblClick(s); };
    PaintBox->SetPopupMenu(PopupMenu2);
    PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        PaintBoxMouseDown(s, b, sh, x, y);
    };
    PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        PaintBoxMouseMove(s, sh, x, y);
    };
    PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        PaintBoxMouseUp(s, b, sh, x, y);
    };
    PaintBox->OnDblClick = [this](TObject* s) { PaintBoxDblClick(s); };
    ScrollBox1->OnResize = [this](TObject* s) { ScrollBox1Resize(s); };

    // The right-hand views are placed by Panel2Resize.
    CodeEdit->SetAlign(alNone);
    CodeEdit->OnClick = [this](TObject* s) { CodeEditClick(s); };
    CodeEdit->OnDblClick = [this](TObject* s) { CodeEditDblClick(s); };
    CodeInput->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) {
        CodeInputKeyDown(s, k, sh);
    };
    CodeInput->OnKeyUp = [this](TObject* s, WORD& k, TShiftState sh) { CodeInputKeyUp(s, k, sh); };
    CodeInput->OnKeyPress = [this](TObject* s, char& k) { CodeInputKeyPress(s, k); };
    CodeInput->OnChange = [this](TObject* s) { CodeInputChange(s); };
    CodeInput->OnExit = [this](TObject* s) { CodeInputExit(s); };
    DlyEdit->OnExit = [this](TObject* s) { DlyEditExit(s); };
    for (TComboBox* list : {MSlt, SSlt, MSSlt}) {
        // Enter and Escape are handled on key-down. Typed characters are swallowed on key-press,
        // so the value of these three lists changes only by choosing an item.
        list->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DlyListKeyDown(s, k, sh); };
        list->OnKeyPress = [](TObject*, char& k) { k = 0; };
    }
    // This event comes before the selection moves and can refuse it, which keeps the user in a
    // cell whose entry was not accepted.
    TreeView->OnChanging = [this](TObject* s, TTreeNode* n, bool& allow) {
        TreeViewChanging(s, n, allow);
    };

    MemoryList = new TListBox(this);
    MemoryList->SetName("MemoryList");
    MemoryList->SetParent(Panel2);
    // OnDrawItem is raised only for an owner-drawn list, and the fixed style gives all rows one
    // height, which MemoryHitTest needs to divide by.
    MemoryList->SetStyle(lbOwnerDrawFixed);
    MemoryList->SetItemHeight(16);
    // The list must not take over its parent's font: the hit test and the drawing both count in
    // characters of equal width.
    MemoryList->SetParentFont(false);
    MemoryList->Font()->SetName("新宋体");
    MemoryList->Font()->SetHeight(-12);
    MemoryList->Font()->SetPitch(fpFixed);
    MemoryList->SetBounds(0, 0, 0, 0);
    MemoryList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MemoryListMouseDown(s, b, sh, x, y);
    };
    MemoryList->OnDblClick = [this](TObject* s) { MemoryListDblClick(s); };
    MemoryList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
        MemoryListDrawItem(c, i, r, st);
    };
    MemoryEdit = new TEdit(this);
    MemoryEdit->SetName("MemoryEdit");
    MemoryEdit->SetParent(Panel2);
    // Hidden until a byte is clicked; MemoryEditExit takes visibility as the sign that an entry is
    // open.
    MemoryEdit->SetVisible(false);
    MemoryEdit->OnExit = [this](TObject* s) { MemoryEditExit(s); };
    MemoryEdit->OnKeyPress = [this](TObject* s, char& k) { MemoryEditKeyPress(s, k); };

    SynColor = new TSynCppSyn(this);
    SynColor->SetName("SynColor");
    ApplyFormHighlighterValues(SynColor);
    SynEdit = new TSynEdit(this);
    SynEdit->SetName("SynEdit");
    SynEdit->SetParent(Panel2);
    SynEdit->SetParentFont(false);
    SynEdit->Font()->SetName("新宋体");
    SynEdit->Font()->SetHeight(-13);
    SynEdit->SetHighlighter(SynColor);
    SynEdit->SetBounds(0, 0, 0, 0);
    SynEdit->OnChange = [this](TObject* s) { SynEditChange(s); };
    // Makes a rich edit without size and hidden, so neither of the two shows up before something
    // places and shows it.
    auto rich = [this](const char* name) {
        auto* r = new TRichEdit(this);
        r->SetName(name);
        r->SetParent(Panel2);
        r->SetBounds(0, 0, 0, 0);
        r->SetVisible(false);
        return r;
    };
    ScriptEdit = rich("ScriptEdit");
    ScriptEdit->OnChange = [this](TObject* s) { ScriptEditChange(s); };
    ScriptLine = rich("ScriptLine");

    Panel2->OnResize = [this](TObject* s) { Panel2Resize(s); };
    Splitter1->OnMoved = [this](TObject* s) { Splitter1Moved(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    SystemExit->OnClick = [this](TObject* s) { SystemExitClick(s); };
    A3->OnClick = [this](TObject* s) { A3Click(s); };
}

// Sets the starting state in order of dependence: the project and macro data are reset before the
// trees are built from them, and the canvas gets its size before the grid is painted on it.
void TMainForm::FormCreate(TObject*) {
    ResetProject(MyTree);
    MyPrjMacro.ResetPrjMacro();
    BuildProjectTree(MyTree);
    MyPrjMacro.BuildMacroTree();
    PaintBox->SetBounds(0, 0, 2048, 1400);
    StaticText1->SetCaption(" 分 ");
    StaticText2->SetCaption(" 秒 ");
    StaticText3->SetCaption(" 毫秒 ");
    ButtonCopyStruct.Valid = 0;
    CodeCopyStruct.Valid = 0;
    MyPrjMacro.PaintMacroGrid();
    MyPrjMacro.UpdateMacroCommands();
    RefreshRecentProjects();
    // The open dialog starts where the last run left off.
    MyPrjData.LastProjectFile = NewestRecentProject();
}

// Places the views for the current mode. A view that is not wanted gets an empty rectangle instead
// of being hidden, so a change of mode needs another call to take effect.
void TMainForm::Panel2Resize(TObject*) {
    const int w = Panel2->ClientWidth(), h = Panel2->ClientHeight();
    switch (MyTree.ViewMode) {
    case ViewMemory:
        MemoryList->SetBounds(0, 0, w, h);
        CodeEdit->SetBounds(0, 0, 0, 0);
        break;
    case ViewScript: {
        // The grid gets one row height more than it has rows, and the script editor gets what is
        // left. With rows of 20 pixels, 4 rows and h = 500, the grid takes 100 and the editor 400.
        // The limit to h keeps the editor's height from going negative: with h = 60 the grid takes
        // all 60.
        const int gridHeight =
            std::min(h, CodeEdit->DefaultRowHeight() * (CodeEdit->RowCount() + 1));
        CodeEdit->SetBounds(0, 0, w, gridHeight);
        SynEdit->SetBounds(0, gridHeight, w, h - gridHeight);
        MemoryList->SetBounds(0, 0, 0, 0);
        break;
    }
    default:
        CodeEdit->SetBounds(0, 0, w, h);
        MemoryList->SetBounds(0, 0, 0, 0);
        break;
    }
    // Both non-script branches need this, so it stands once after the switch.
    if (MyTree.ViewMode != ViewScript) {
        ScriptEdit->SetBounds(0, 0, 0, 0);
        SynEdit->SetBounds(0, 0, 0, 0);
    }
    // The columns are fitted last, when the grid has its new width.
    MyPrjData.FitColumns();
}

void TMainForm::FormResize(TObject*) {
    MyPrjData.FitColumns();
}

void TMainForm::Splitter1Moved(TObject*) {
    MyPrjData.FitColumns();
}

void TMainForm::A3Click(TObject*) {
    if (AboutBox != nullptr)
        AboutBox->ShowModal();
}

void TMainForm::LanguageHelpClick(TObject*) {
    ShowLanguageHelp(this, true);
}

// Decides whether the window may close. The project is closed first and the macro projects next,
// and a cancel at either step keeps the window open; a cancel at the second comes when
// CloseProject has already run.
void TMainForm::FormCloseQuery(TObject*, bool& CanClose) {
    // A debugger run ends before the project goes.
    if (DebugForm != nullptr)
        DebugForm->StopRun();
    // SystemExitClick has already asked and cleaned up when this is set, so the questions and the
    // cleanup do not come a second time.
    if (MyPrjData.CloseConfirmed) {
        CanClose = true;
        return;
    }
    MyPrjData.CloseProject();
    if (MyPrjData.NewCancelled) {
        CanClose = false;
        return;
    }
    MyPrjMacro.CloseAllMacroProjects();
    if (MyPrjMacro.CloseCancelled) {
        CanClose = false;
        return;
    }
    // Reached only when nothing was cancelled, because after it the window does close.
    MyPrjData.ShutdownCleanup();
    CanClose = true;
}

void TMainForm::SystemExitClick(TObject*) {
    MyPrjData.CloseProject();
    if (MyPrjData.NewCancelled)
        return;
    MyPrjMacro.CloseAllMacroProjects();
    if (MyPrjMacro.CloseCancelled)
        return;
    MyPrjData.ShutdownCleanup();
    // Close raises FormCloseQuery before it returns, so the flag must be set before the call.
    MyPrjData.CloseConfirmed = 1;
    Close();
}

void TMainForm::TreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    // The virtual key code of a letter is its capital, so this matches Ctrl+V with or without
    // Shift. The key then goes on to the counting below, where it breaks a sequence.
    if (Key == 'V' && Shift.Contains(ssCtrl))
        Paste1Click(Sender);
    // F1 shows the reference here too, leaving the tree the keys that follow.
    if (Key == VK_F1)
        ShowLanguageHelp(this, false);
    // The key awaited is F1 plus the number already matched: F1 at 0, F2 at 1, up to F10 at 9.
    // After three unbroken passes, 30 keys in all, the Marn window is shown if it exists.
    if (Key == VK_F1 + FunctionKeysMatched) {
        if (++FunctionKeysMatched == 10) {
            FunctionKeysMatched = 0;
            if (++FunctionKeyPasses == 3) {
                FunctionKeyPasses = 0;
                if (Marn != nullptr)
                    Marn->ShowModal();
            }
        }
    } else {
        // A wrong key throws away the finished passes too. It does not count as a new start: after
        // F1, F1 the next key awaited is F1 again.
        FunctionKeysMatched = 0;
        FunctionKeyPasses = 0;
    }
}

namespace {
// One tool-button picture: a short label on a rounded plate of the group's colour.
int AddGlyph(TImageList* list, const AnsiString& label, TColor plate, TColor ink) {
    // The bitmap may be local because the image list takes a copy of its pixels.
    TBitmap bitmap;
    bitmap.SetSize(16, 16);
    TCanvas* c = bitmap.Canvas();
    // Fuchsia is the mask colour given to AddMasked, so the corners left outside the rounded plate
    // become transparent. A plate or ink of that colour would vanish as well.
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(TRect(0, 0, 16, 16));
    c->Pen()->SetColor(clGray);
    c->Brush()->SetColor(plate);
    c->RoundRect(0, 0, 16, 16, 5, 5);
    // With a clear brush the letters are drawn without a filled box behind them, which would cover
    // the plate.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetName("宋体");
    // Longer labels get a smaller font to fit the 16 pixels: C9 is drawn at 12, C16 at 9.
    c->Font()->SetHeight(label.Length() > 2 ? -9 : -12);
    c->Font()->SetColor(ink);
    c->TextOut((16 - c->TextWidth(label)) / 2, (16 - c->TextHeight(label)) / 2, label);
    return list->AddMasked(&bitmap, clFuchsia);
}
} // namespace

void TMainForm::BuildGlyphs() {
    // The size is set before any picture is added, since changing it empties an image list, and it
    // must match the 16 by 16 bitmaps of AddGlyph.
    ImageList1->SetWidth(16);
    ImageList1->SetHeight(16);
    const TColor file = RGB(255, 255, 224), edit = RGB(224, 255, 224), macro = RGB(240, 224, 255);
    struct {
        TToolButton* button;
        const char* label;
        TColor plate;
    } glyphs[] = {
        {ToolButton1, "新", file},
        {ToolButton2, "开", file},
        {ToolButton3, "存", file},
        {ToolButton4, "关", file},
        {ToolButtonAddScript, "S+", edit},
        {ToolButton6, "K+", edit},
        {ToolButton7, "K-", edit},
        {ToolButton15, "T+", edit},
        {ToolButton16, "C+", edit},
        {ToolButton17, "C-", edit},
        {ToolButton14, "新", macro},
        {ToolButton10, "开", macro},
        {ToolButton11, "存", macro},
        {ToolButton18, "关", macro},
        {ToolButton12, "M+", macro},
        {ToolButton13, "M-", macro},
        {ToolButtonAddVar, "V+", edit},
        {ToolButtonDelVar, "V-", edit},
        {ToolButtonDebug, "Db", RGB(255, 224, 192)},
        {ToolButton5, "<-", clWhite},
        {ToolButton8, "->", clWhite},
    };
    // Each button gets the index its picture was given, so entries can be added or moved without
    // renumbering.
    for (auto& g : glyphs)
        g.button->SetImageIndex(AddGlyph(ImageList1, g.label, g.plate, clBlack));
    // The device outputs: COM n, IR n, relay n on (green) and off (red).
    for (size_t i = 0; i < DeviceCodeButtons.size(); ++i) {
        // The position in DeviceCodeButtons alone decides the label, so its order must stay: 0 to
        // 15 give C1 to C16, 16 to 23 give I1 to I8, then come eight green and eight red relays.
        // Position 33 gives (33 - 24) % 8 + 1 = 2 and is past 31, so it is a red R2.
        const int k = static_cast<int>(i);
        AnsiString label;
        TColor plate = RGB(224, 240, 255);
        if (k < 16) {
            label = "C" + IntToStr(k + 1);
        } else if (k < 24) {
            label = "I" + IntToStr(k - 15);
            plate = RGB(255, 240, 224);
        } else {
            label = "R" + IntToStr((k - 24) % 8 + 1);
            plate = k < 32 ? RGB(192, 255, 192) : RGB(255, 192, 192);
        }
        DeviceCodeButtons[i]->SetImageIndex(AddGlyph(ImageList1, label, plate, clBlack));
    }
}
