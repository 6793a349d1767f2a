// The script debugger: the compiled script's listing with the current line and
// the breakpoints, the simulated memory and the script variables, the
// interpreter's output; Reset, Step, Run (on a worker thread) and Stop.
#pragma once

#include "Classes.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "ListBoxes.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SynEdit.h"
#include "SynHighlighterCpp.h"
#include "ToolBars.h"

#include <atomic>
#include <cstdint>

constexpr int BreakpointCount = 16;

// The debugger's copies of the interpreter's memory and variables.
extern uint8_t MemoryShown[4096];
extern uint8_t MemoryBefore[4096];
extern int32_t VariablesShown[1024];
extern int32_t VariablesBefore[1024];
extern std::atomic<int32_t> Breakpoints[BreakpointCount];
extern std::atomic<bool> StopRequested;

// 1 when the line went into the first free slot, 0 when all are used.
int AddBreakpoint(int line);
// The number of slots that held the line.
int RemoveBreakpoint(int line);
bool IsBreakpoint(int line);
void ClearBreakpoints();

class zrDebugThread;
class TMainForm;

// Where the debugger's frame opens (screen coordinates, right and bottom
// excluded): within the screen, clear of the strip (the main window's title,
// menus and tool bars), over as little of the main window as it can; shrunk,
// down to the least size, only when no place holds it whole.
TRect DebuggerPlace(const TRect& screen, const TRect& main, const TRect& strip, TPoint size,
                    TPoint least);

class TDebugForm : public TForm {
public:
    explicit TDebugForm(TComponent* AOwner);
    ~TDebugForm() override;
    const char* ClassName() const override { return "TDebugForm"; }

    TToolBar* ToolBar1;
    TToolButton* ToolButton1; // Reset
    TToolButton* ToolButton2; // Step
    TToolButton* ToolButton3; // Run
    TToolButton* ToolButton4; // Stop
    TSynEdit* SynList;
    TSynCppSyn* SynColor;
    TListBox* VariableList;
    TListBox* MemoryList;
    TEdit* MemoryEdit;
    TEdit* VariableEdit;
    TMemo* Log;
    TMainMenu* MainMenu1;
    TMenuItem* Debug1;
    TMenuItem* Reset1;
    TMenuItem* Step1;
    TMenuItem* Run1;
    TMenuItem* Breakpoints1;
    TMenuItem* Toggle1;
    TMenuItem* DeleteAll1;
    TMenuItem* View1;
    TMenuItem* Source1;
    TMenuItem* Memory1;
    TMenuItem* Variables1;

    void Reset();
    void ResetClick(TObject* Sender) { Reset(); }
    void StepClick(TObject* Sender);
    void RunClick(TObject* Sender);
    void ToolButton4Click(TObject* Sender);
    void SynListDblClick(TObject* Sender);
    void ToggleClick(TObject* Sender);
    void DeleteAllClick(TObject* Sender);
    void SourceClick(TObject* Sender);
    void MemoryClick(TObject* Sender);
    void Variables1Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormResize(TObject* Sender);

    // Before a showing: the first of a run puts the debugger where it was left
    // last, else beside the main window clear of its menus and tool bars; later
    // ones keep where it is.
    void PlaceBeside(TMainForm* main);
    // Keeps the place and size in the settings (when it is hidden, and at exit).
    void SavePlacement();

    // The box of a failed step: the error's line and text.
    void ShowRunTimeError();
    // Why a run ended, with the line: its end, an error, Stop or a breakpoint.
    static AnsiString RunEndText(bool stopped);

    // One line of output; from the run thread it is carried to the GUI thread.
    void AddLog(const AnsiString& text);

    void RefreshViews();
    void RefreshListing();
    void BuildMemoryList();
    void UpdateMemoryList(bool all = false);
    void BuildVariableList();
    void UpdateVariableList(bool all = false);
    void LoadMemoryImage();
    void LoadVariables();
    void TakeSnapshots();
    void DisableCommands();
    void EnableCommands();

    // True while the run thread lives.
    bool Running() const { return DebugThread != nullptr; }
    // Asks a run to stop and waits for its end, serving its GUI requests.
    void StopRun();

    // The texts of the list lines.
    static AnsiString MemoryLine(int line);
    static AnsiString VariableLine(int d);

    void SynListSpecialLineColors(TObject* Sender, int Line, bool& Special, TColor& FG, TColor& BG);
    void MemoryListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void MemoryListDblClick(TObject* Sender);
    void MemoryEditKeyPress(TObject* Sender, char& Key);
    void MemoryEditExit(TObject* Sender);
    void VariableListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void VariableListDblClick(TObject* Sender);
    void VariableEditKeyPress(TObject* Sender, char& Key);
    void VariableEditExit(TObject* Sender);
    void MemoryListDrawItem(TWinControl* Control, int Index, const TRect& Rect,
                            TOwnerDrawState State);
    void VariableListDrawItem(TWinControl* Control, int Index, const TRect& Rect,
                              TOwnerDrawState State);

    zrDebugThread* DebugThread = nullptr;
    // The byte (0-4095) and variable (0-1023) selected by the last press; -1 for none.
    int SelectedByte = -1;
    int SelectedVariable = -1;
    TRect SelectedCell;
    // The listing line of the last press on the listing.
    int PointerLine = 0;
    // The listing line under the mouse pointer now; 0 when none.
    int LineUnderPointer() const;

private:
    void ToggleLine(int line);
    // False, after saying so, when the editor's text is no number.
    bool AcceptEditorText(TEdit* edit);
    // Placed once: later showings keep where it was left.
    bool placed_ = false;
    void ShowEditor(TEdit* edit, TListBox* list, const AnsiString& text);
};

// Run: script lines until a breakpoint, a stop, an error or END.
class zrDebugThread : public TThread {
public:
    explicit zrDebugThread(TDebugForm* form);
    // Runs fn on the GUI thread and waits for it.
    void RunOnGui(const std::function<void()>& fn) { Synchronize(fn); }
    uint32_t Lines = 0;

protected:
    void Execute() override;

private:
    TDebugForm* form_;
};

extern TDebugForm* DebugForm;
