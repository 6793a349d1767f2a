// The script tool's main window: the project tree, the key-code grid with its
// in-place editors, the log, the menus and the tool bars.
#pragma once

#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "ExtDlgs.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "ListBoxes.h"
#include "Menus.h"
#include "PrjData.h"
#include "RichEdits.h"
#include "ScrollBoxes.h"
#include "Splitters.h"
#include "StaticTexts.h"
#include "StdCtrls.h"
#include "SynEdit.h"
#include "SynHighlighterCpp.h"
#include "ToolBars.h"

#include <vector>

// The key/script clipboard of the project tree.
struct ButtonCopyStructType : SlotImage {
    uint8_t Valid = 0;
    uint16_t Position = 0;
};

// The code-row clipboard of the key-code grid.
struct CodeCopyStructType {
    uint8_t Valid = 0;
    CodeDef Row;
};

extern ButtonCopyStructType ButtonCopyStruct;
extern CodeCopyStructType CodeCopyStruct;

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;
    const char* ClassName() const override { return "TMainForm"; }

    TTreeView* TreeView;
    TSplitter* Splitter1;
    TPanel* Panel2;
    TStringGrid* CodeEdit;
    TComboBox* CodeInput;
    TPanel* DlyEdit;
    TComboBox* MSlt;
    TComboBox* SSlt;
    TComboBox* MSSlt;
    TStaticText* StaticText1;
    TStaticText* StaticText2;
    TStaticText* StaticText3;
    TListBox* MemoryList;
    TEdit* MemoryEdit;
    TSynEdit* SynEdit;
    TRichEdit* ScriptEdit;
    TRichEdit* ScriptLine;
    TPanel* Panel1;
    TTreeView* MacroTreeView;
    TScrollBox* ScrollBox1;
    TImage* PaintBox;
    TSynCppSyn* SynColor;
    TPanel* Panel3;
    TMemo* Log;
    TImageList* ImageList1;
    TControlBar* ControlBar1;
    TToolBar* ToolBar1;
    TToolBar* ToolBar2;
    TToolBar* ToolBar3;
    TToolBar* ToolBar4;
    TToolBar* ToolBar5;
    TToolBar* ToolBar6;
    TToolBar* ToolBar7;
    TToolBar* ToolBar8;
    TToolBar* ToolBar9;
    TToolBar* ToolBar10;
    TToolBar* ToolBar11;
    TToolBar* ToolBar12;
    TToolButton* ToolButton1;
    TToolButton* ToolButton2;
    TToolButton* ToolButton3;
    TToolButton* ToolButton4;
    TToolButton* ToolButtonAddScript;
    TToolButton* ToolButton6;
    TToolButton* ToolButton7;
    TToolButton* ToolButton15;
    TToolButton* ToolButton16;
    TToolButton* ToolButton17;
    TToolButton* ToolButton14;
    TToolButton* ToolButton10;
    TToolButton* ToolButton11;
    TToolButton* ToolButton18;
    TToolButton* ToolButton12;
    TToolButton* ToolButton13;
    TToolButton* ToolButtonAddVar;
    TToolButton* ToolButtonDelVar;
    TToolButton* ToolButtonDebug;
    TToolButton* ToolButton5;
    TToolButton* ToolButton8;
    // The 40 device-code buttons of ToolBar9 to ToolBar12, in bar order:
    // Com1-Com16, IR_1-IR_8, the relay-on and the relay-off buttons.
    std::vector<TToolButton*> DeviceCodeButtons;

    TOpenDialog* OpenFile;
    TSaveDialog* SaveFile;
    TOpenPictureDialog* OpenPicture;

    // The source of the script last sent to the debugger.
    AnsiString ScriptText;
    // The memory view's edit state: the byte being edited (column 1000: none),
    // its cell, the last byte changed and whether the last edit changed it.
    int MemoryEditColumn = 1000;
    int MemoryEditRow = 0;
    TRect MemoryEditRect;
    int LastChangedColumn = 0;
    int LastChangedRow = 0;
    uint8_t MemoryChanged = 0;
    // The hidden key sequence: function keys matched in this pass, complete passes.
    int FunctionKeysMatched = 0;
    int FunctionKeyPasses = 0;

    TMainMenu* MainMenu1;
    TMenuItem* N1;
    TMenuItem* NewProject;
    TMenuItem* FileOpen;
    TMenuItem* FileSave;
    TMenuItem* FileSaveAs;
    TMenuItem* FileClose;
    TMenuItem* SystemExit;
    TMenuItem* M1;
    TMenuItem* MacroPrjNew;
    TMenuItem* LoadMacro;
    TMenuItem* MacroPrjSave;
    TMenuItem* MacroPrjSaveAs;
    TMenuItem* MacroPrjRen;
    TMenuItem* MacroPrjClose;
    TMenuItem* MacroAdd;
    TMenuItem* MacroDel;
    TMenuItem* MacroRen;
    TMenuItem* E1;
    TMenuItem* EditUndo; // 撤消 and 重做: the Undo and Redo buttons' commands
    TMenuItem* EditRedo;
    TMenuItem* N2;
    TMenuItem* BtnAdd;
    TMenuItem* BtnDel;
    TMenuItem* BtnRen;
    TMenuItem* CodeAdd;
    TMenuItem* DelayAdd;
    TMenuItem* CtlCodeAdd;
    TMenuItem* CodeDel;
    TMenuItem* CodeRen;
    TMenuItem* B1;
    TMenuItem* Compile;
    TMenuItem* DisCompile;
    TMenuItem* DownLoad;
    TMenuItem* Help1;
    TMenuItem* LanguageHelp1; // the script language's reference, F1
    TMenuItem* A3;

    TPopupMenu* CodeMenu;
    TMenuItem* AddCode;
    TMenuItem* DelayCode;
    TMenuItem* PushCode;
    TMenuItem* DelCode;
    TMenuItem* RenCode;
    TMenuItem* CopyC1;
    TMenuItem* PasteP1;
    TMenuItem* ExtiE1;
    TPopupMenu* CopyMenu;
    TMenuItem* Copy1;
    TMenuItem* Paste1;
    TMenuItem* Exit1;
    TPopupMenu* PopupMenu2;
    TMenuItem* AddMacro;
    TMenuItem* DelMacro;
    TMenuItem* RenMacro;
    TPopupMenu* PopupMenu3;
    TPopupMenu* PopupMenu4;
    TMenuItem* NewMacroPrj;
    TMenuItem* OpenMacroPrj;
    TMenuItem* SaveMacroPrj;
    TMenuItem* SaveAsMacroPrj;
    TMenuItem* CloseMacroPrj;
    TMenuItem* RenMacroPrj;

    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormResize(TObject* Sender);
    void Splitter1Moved(TObject* Sender);
    void SystemExitClick(TObject* Sender);
    void A3Click(TObject* Sender);
    void LanguageHelpClick(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // Desktop habits: the recent-project list under 文件, the "*" of unsaved
    // changes in the title, and the window's place between runs (settings).
    void RefreshRecentProjects();
    // Puts the project's file at the head of the recent-project list.
    void RememberProject();
    // The head of the recent-project list, empty when it has none.
    static AnsiString NewestRecentProject();
    void OpenRecentProject(TObject* Sender);
    void ShowModifiedMark();
    void SavePlacement();
    void RestorePlacement();
    // Lays out the right-hand view by the project's view mode.
    void Panel2Resize(TObject* Sender);

    // The key-code grid and its editors.
    void CodeEditClick(TObject* Sender);
    void CodeEditDblClick(TObject* Sender);
    void CodeInputKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void CodeInputKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    void CodeInputKeyPress(TObject* Sender, char& Key);
    void CodeInputChange(TObject* Sender);
    void CodeInputExit(TObject* Sender);
    void DlyEditExit(TObject* Sender);
    // Return and Escape in the delay editor's lists.
    void DlyListKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TreeViewChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
    void SynEditChange(TObject* Sender);
    void ScriptEditChange(TObject* Sender);
    // Puts a script's source into the editor without storing it back.
    void ShowScriptSource(const AnsiString& source);

    // The memory view.
    void FillMemoryView();
    void RefreshMemoryView();
    void RefreshMemoryRow(int r);
    // The project goes: no byte of it stays marked as edited last, and an entry
    // still open over one of its bytes is dropped.
    void ForgetMemoryEdit();
    static AnsiString MemoryHeaderLine();
    static AnsiString MemoryRowLine(const uint8_t* bytes, int r);
    // Byte column and memory row of a point of the list (character width w,
    // item height h, list scrolled to topIndex); false when no byte is there.
    static bool MemoryHitTest(int X, int Y, int w, int h, int topIndex, int& column, int& row,
                              TRect& cell);
    void MemoryListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void MemoryListDblClick(TObject* Sender);
    void MemoryEditExit(TObject* Sender);
    void MemoryEditKeyPress(TObject* Sender, char& Key);
    void MemoryListDrawItem(TWinControl* Control, int Index, const TRect& Rect,
                            TOwnerDrawState State);

    // File commands.
    void NewProjectClick(TObject* Sender);
    void FileOpenClick(TObject* Sender);
    void FileSaveClick(TObject* Sender);
    void FileSaveAsClick(TObject* Sender);
    void FileCloseClick(TObject* Sender);
    // The compile to the download image and the hidden read-back.
    void CompileClick(TObject* Sender);
    void DisCompileClick(TObject* Sender);
    void DownLoadClick(TObject* Sender);
    // Compiles the selected script and hands it to the debugger.
    void ToolButtonDebugClick(TObject* Sender);
    // Logs the compiler's last error: "Error At:", then its line and text.
    void LogCompileError();
    // The project tree.
    void TreeViewChange(TObject* Sender, TTreeNode* Node);
    void TreeViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // Key, code and variable commands.
    void BtnAddClick(TObject* Sender);
    void ToolButtonAddScriptClick(TObject* Sender);
    void BtnDelClick(TObject* Sender);
    void RenameBTNClick(TObject* Sender);
    void DelayAddClick(TObject* Sender);
    void CtlCodeAddClick(TObject* Sender);
    void CodeDelClick(TObject* Sender);
    void CodeRenClick(TObject* Sender);
    void VarAddClick(TObject* Sender);
    void ToolButtonDelVarClick(TObject* Sender);
    // Clipboards.
    void Copy1Click(TObject* Sender);
    void Paste1Click(TObject* Sender);
    void CodeEditMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CopyC1Click(TObject* Sender);
    void PasteP1Click(TObject* Sender);
    void CodeEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // Undo and redo.
    void ToolButton5Click(TObject* Sender);
    void ToolButton8Click(TObject* Sender);
    void RefreshUndoButtons();
    // The device-code buttons (button index in DeviceCodeButtons).
    void DeviceCodeButtonClick(int index);
    void EnableDeviceCodeBar(bool on);

    // Macro projects, macro keys and the macro canvas.
    void NewMacroPrjClick(TObject* Sender);
    void OpenMacroPrjClick(TObject* Sender);
    void SaveMacroPrjClick(TObject* Sender);
    void SaveAsMacroPrjClick(TObject* Sender);
    void RenMacroPrjClick(TObject* Sender);
    void CloseMacroPrjClick(TObject* Sender);
    void AddMacroClick(TObject* Sender);
    void DelMacroClick(TObject* Sender);
    void RenMacroClick(TObject* Sender);
    void MacroTreeViewChange(TObject* Sender, TTreeNode* Node);
    void MacroTreeViewDblClick(TObject* Sender);
    void PaintBoxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void PaintBoxMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxDblClick(TObject* Sender);
    void ScrollBox1Resize(TObject* Sender);

    // The grid after a project reset: 256 rows, columns of 128.
    void ResetCodeGrid();
    // Absolute index and level of the selected tree node; -1 without one.
    int SelectedIndex() const;
    int SelectedLevel() const;
    // Selects the node of that absolute index (nothing when there is none).
    void SelectNode(int index);

    // The highlighter's colours as the form gives them, then as the window's
    // construction sets them.
    static void ApplyFormHighlighterValues(TSynCppSyn* highlighter);
    static void ApplyWindowHighlighterColours(TSynCppSyn* highlighter);

private:
    void BuildViews();
    void BuildGlyphs();
    bool fillingScript_ = false;
    void BuildMenus();
    void BuildToolBars();
    void BuildPanels();
    void ScreenPoint(TControl* control, int X, int Y, int& sx, int& sy) const;
};

extern TMainForm* MainForm;
// The project's variable names when the debugger was last started (entry k:
// variable k; empty for none).
extern AnsiString DebugVariableNames[1024];
