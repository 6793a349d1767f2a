/*
 * Runs a compiled script step by step or up to a breakpoint and shows its source, memory,
 * variables and log in one window. The debug command compiles the selected script, shows the form
 * and calls Reset, which reloads the interpreter and fills the lists. After a step or a run,
 * TakeSnapshots moves the Shown arrays to the Before arrays and copies the interpreter's state
 * into Shown; the lists paint in red what differs between the two. A step executes on the main
 * thread, a run on a zrDebugThread that copies the breakpoints at its start and hands its results
 * back through Synchronize. Handlers that reload or edit the interpreter's data return early while
 * Running() holds, so a run has to end first.
 */
#include "Debug.h"

#include "FormPlacement.h"
#include "MainThread.h"
#include "ParseNumber.h"
#include "PrjTree.h"
#include "Screen.h"
#include "Unit1.h"
#include "bcompile.h"
#include "sbkeywords.h"
#include "sbrun.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

// Null when there is no debugger form; the log sink and the debug command test it before use, and
// the destructor clears it.
TDebugForm* DebugForm = nullptr;

// The 4096 bytes as the list shows them, 256 rows of 16. MemoryBefore holds the state one snapshot
// earlier, and a byte that differs between the two is painted red.
uint8_t MemoryShown[4096];
uint8_t MemoryBefore[4096];
// Indexed like script_variables: slots 0 to 15 are the system variables, the project's own start
// at 16.
int32_t VariablesShown[1024];
int32_t VariablesBefore[1024];
// Line numbers in no order, 0 marking a free slot. Atomic because the run thread reads them while
// the main thread owns the editing.
std::atomic<int32_t> Breakpoints[BreakpointCount];
// Tells a stop from a breakpoint once a run is over. StepClick and RunClick lower it; the Stop
// button and StopRun raise it.
std::atomic<bool> StopRequested{true};

namespace {
// Byte k of a memory row starts at column 10 + 4 * k, so byte 15 is at column 70, clear of the
// characters from column 78 on.
constexpr int FirstByteColumn = 10;
constexpr int CharsColumn = 78;
// A name starts at column 1 and is cut to 15 characters, so it ends at column 15, right before the
// value.
constexpr int ValueColumn = 16;
constexpr int NameLength = 15;
// The 1024 slots less the 16 system variables: the last loaded one, 1007, lands in slot 1023.
constexpr int MaxLoadedVariables = 1008;
constexpr int PaneGap = 5;
// The least client size the debugger is shrunk to when it opens.
constexpr int LeastWidth = 400;
constexpr int LeastHeight = 300;
// Where the debugger was left, beside the main window's place.
const char* const DebugPlacementKey = "\\Software\\FQScript\\DebugWindow";

// The run thread of this thread, if any: its log lines go through Synchronize.
thread_local zrDebugThread* currentRun = nullptr;

// Writes the highest digit first and drops what does not fit in the given digits. Hex(0x3F, 2)
// passes 0x3 and then 0x3F to HexDigitChar, which is relied on to use the low four bits of its
// argument.
AnsiString Hex(uint32_t v, int digits) {
    std::string s(digits, '0');
    for (int i = 0; i < digits; ++i)
        s[i] = HexDigitChar(static_cast<int>(v >> (4 * (digits - 1 - i))));
    return AnsiString(s);
}

bool MemoryLineChanged(int line) {
    return std::memcmp(MemoryShown + line * 16, MemoryBefore + line * 16, 16) != 0;
}

// The interpreter's log callback. The line is copied into an AnsiString first, so the queued call
// owns its text whatever becomes of the pointer. DebugForm is tested again inside the call because
// the form may be gone by the time it runs.
void DebugLogSink(const char* line) {
    const AnsiString text(line);
    // currentRun is thread-local, so it is set here just when the caller is the run thread itself.
    if (currentRun != nullptr) {
        currentRun->RunOnGui([text] {
            if (DebugForm != nullptr)
                DebugForm->AddLog(text);
        });
    } else if (DebugForm != nullptr) {
        vcl::RunOnMainThread([text] {
            if (DebugForm != nullptr)
                DebugForm->AddLog(text);
        });
    }
}

// Right and bottom edges are exclusive: two rectangles that merely touch do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Both sides are tested because rectangles apart in both directions give two negative numbers,
// whose product would look like a real area.
int64_t SharedArea(const TRect& a, const TRect& b) {
    const int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The w x h place within the area, clear of the strip, that covers least of the
// main window: tried beside each edge of the main window and in the area's
// corners, each pulled inside the area. False when none is clear.
bool ClearPlace(const TRect& area, const TRect& main, const TRect& strip, int w, int h,
                TRect& place) {
    // Also a precondition of the clamps below, whose upper bound must not be less than the lower
    // one.
    if (w > area.Width() || h > area.Height())
        return false;
    const int xs[] = {main.Right, main.Left - w, main.Left, area.Left, area.Right - w};
    const int ys[] = {main.Top, main.Bottom, main.Top - h, strip.Bottom, area.Top, area.Bottom - h};
    bool found = false;
    int64_t least = 0;
    for (int x : xs) {
        for (int y : ys) {
            // x is the outer loop's own copy, so clamping it again for each further y changes
            // nothing.
            x = std::clamp(x, area.Left, area.Right - w);
            y = std::clamp(y, area.Top, area.Bottom - h);
            const TRect r(x, y, x + w, y + h);
            if (Overlap(r, strip))
                continue;
            const int64_t covered = SharedArea(r, main);
            // Only a strictly smaller cover replaces the best so far, so the order of xs and ys
            // decides ties. With an area of 1920 x 1040, a main window from 0,0 to 1000,800 whose
            // strip is its top 60 rows, and a 900 x 650 frame, the first try at 1000,0 covers
            // nothing and is kept.
            if (!found || covered < least) {
                found = true;
                least = covered;
                place = r;
            }
        }
    }
    // When this is false, place has not been written.
    return found;
}

template <class T> T* Place(TDebugForm* form, TWinControl* parent, const char* name) {
    T* c = new T(form);
    c->SetName(name);
    c->SetParent(parent);
    return c;
}
} // namespace

// Works in three stages: the wanted size clear of the strip, then a frame shrunk into the best
// part beside the strip, and last a frame inside the screen that may overlap the strip. The sizes
// are whole frames, edges included.
TRect DebuggerPlace(const TRect& screen, const TRect& main, const TRect& strip, TPoint size,
                    TPoint least) {
    const int w = std::min(size.x, screen.Width()), h = std::min(size.y, screen.Height());
    TRect place;
    if (ClearPlace(screen, main, strip, w, h, place))
        return place;
    // The largest part of the screen beside the strip, the frame shrunk into it.
    const TRect parts[] = {
        {screen.Left, std::max(screen.Top, strip.Bottom), screen.Right, screen.Bottom},
        {screen.Left, screen.Top, screen.Right, std::min(screen.Bottom, strip.Top)},
        {std::max(screen.Left, strip.Right), screen.Top, screen.Right, screen.Bottom},
        {screen.Left, screen.Top, std::min(screen.Right, strip.Left), screen.Bottom},
    };
    const TRect* part = &parts[0];
    int64_t most = -1;
    for (const TRect& p : parts) {
        // Scores a part by how much of the frame it can hold, not by its own area. For a 900 x 700
        // frame a part of 1920 x 400 scores 900 * 400 = 360000, while one of 600 x 1040 scores 600
        // * 700 = 420000 and wins. A part with a negative width or height scores 0.
        const int64_t a = int64_t(std::clamp(p.Width(), 0, w)) * std::clamp(p.Height(), 0, h);
        if (a > most) {
            most = a;
            part = &p;
        }
    }
    // The least size outranks the part's size, so the frame may come out larger than the part;
    // ClearPlace then refuses it and the last stage takes over. The screen's size caps both, which
    // keeps the clamps below valid.
    const int pw = std::max(std::min(w, part->Width()), std::min(least.x, screen.Width()));
    const int ph = std::max(std::min(h, part->Height()), std::min(least.y, screen.Height()));
    if (ClearPlace(*part, main, strip, pw, ph, place))
        return place;
    // Even its least size does not fit beside the strip.
    const int x = std::clamp(part->Left, screen.Left, screen.Right - pw);
    const int y = std::clamp(part->Top, screen.Top, screen.Bottom - ph);
    return TRect(x, y, x + pw, y + ph);
}

// Returns 1 when the line was stored, 0 when each slot is taken. A line already present is not
// looked for here; ToggleLine asks IsBreakpoint first.
int AddBreakpoint(int line) {
    for (auto& slot : Breakpoints) {
        if (slot.load() == 0) {
            slot.store(line);
            return 1;
        }
    }
    return 0;
}

int RemoveBreakpoint(int line) {
    int n = 0;
    for (auto& slot : Breakpoints) {
        if (slot.load() == line) {
            slot.store(0);
            ++n;
        }
    }
    return n;
}

bool IsBreakpoint(int line) {
    for (const auto& slot : Breakpoints)
        if (slot.load() == line)
            return true;
    return false;
}

void ClearBreakpoints() {
    for (auto& slot : Breakpoints)
        slot.store(0);
}

// OnResize is connected after the four panes exist, since FormResize touches them all, and the log
// sink is installed last, when Log can take lines. The controls are owned by the form.
TDebugForm::TDebugForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("DebugForm");
    SetCaption("oGren Script Debugger V1.0");
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    SetClientWidth(900);
    SetClientHeight(620);

    // A null handler makes a heading that only opens its submenu, and a key of 0 leaves the item
    // without a shortcut.
    auto item = [this](TMenuItem* parent, const char* name, const char* caption,
                       void (TDebugForm::*handler)(TObject*), TShortCut key = 0) {
        auto* m = new TMenuItem(this);
        m->SetName(name);
        m->SetCaption(caption);
        if (handler != nullptr)
            m->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        if (key != 0)
            m->SetShortCut(key);
        parent->Add(m);
        return m;
    };
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    TMenuItem* root = MainMenu1->Items();
    Debug1 = item(root, "Debug1", "&Debug", nullptr);
    Reset1 = item(Debug1, "Reset1", "&Reset", &TDebugForm::ResetClick);
    Step1 = item(Debug1, "Step1", "&Step", &TDebugForm::StepClick, ShortCut(VK_F8, {}));
    Run1 = item(Debug1, "Run1", "R&un", &TDebugForm::RunClick, ShortCut(VK_F5, {}));
    Breakpoints1 = item(root, "Breakpoints1", "&Breakpoints", nullptr);
    Toggle1 = item(Breakpoints1, "Toggle1", "&Toggle", &TDebugForm::ToggleClick);
    DeleteAll1 = item(Breakpoints1, "DeleteAll1", "&Delete all", &TDebugForm::DeleteAllClick);
    View1 = item(root, "View1", "&View", nullptr);
    Source1 = item(View1, "Source1", "&Source", &TDebugForm::SourceClick);
    Memory1 = item(View1, "Memory1", "&Memory", &TDebugForm::MemoryClick);
    Variables1 = item(View1, "Variables1", "&Variables", &TDebugForm::Variables1Click);

    ToolBar1 = Place<TToolBar>(this, this, "ToolBar1");
    ToolBar1->SetAlign(alTop);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetShowHint(true);
    ToolBar1->SetButtonWidth(56);
    ToolBar1->SetButtonHeight(24);
    auto button = [this](const char* name, const char* hint,
                         void (TDebugForm::*handler)(TObject*)) {
        auto* b = new TToolButton(this);
        b->SetName(name);
        b->SetHint(hint);
        b->SetCaption(hint);
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        b->SetParent(ToolBar1);
        return b;
    };
    ToolButton1 = button("ToolButton1", "Reset", &TDebugForm::ResetClick);
    ToolButton2 = button("ToolButton2", "Step", &TDebugForm::StepClick);
    ToolButton3 = button("ToolButton3", "Run", &TDebugForm::RunClick);
    ToolButton4 = button("ToolButton4", "Stop", &TDebugForm::ToolButton4Click);

    SynColor = new TSynCppSyn(this);
    SynColor->SetName("SynColor");
    TMainForm::ApplyFormHighlighterValues(SynColor);
    TMainForm::ApplyWindowHighlighterColours(SynColor);

    SynList = Place<TSynEdit>(this, this, "SynList");
    SynList->SetParentFont(false);
    SynList->Font()->SetName("新宋体");
    SynList->Font()->SetHeight(-12);
    SynList->Gutter()->SetShowLineNumbers(true);
    SynList->SetTabWidth(4);
    SynList->SetWantTabs(true);
    SynList->SetReadOnly(true);
    SynList->SetHighlighter(SynColor);
    SynList->OnSpecialLineColors = [this](TObject* s, int line, bool& special, TColor& fg,
                                          TColor& bg) {
        SynListSpecialLineColors(s, line, special, fg, bg);
    };
    // A double click is reported without a position, so the line is remembered at the press that
    // comes before it.
    SynList->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
        PointerLine = SynList->LineAtPos(x, y);
    };
    SynList->OnDblClick = [this](TObject* s) { SynListDblClick(s); };

    auto list = [this](const char* name) {
        auto* b = Place<TListBox>(this, this, name);
        b->SetStyle(lbOwnerDrawFixed);
        b->SetParentFont(false);
        b->Font()->SetName("新宋体");
        b->Font()->SetHeight(-12);
        b->Font()->SetPitch(fpFixed);
        b->SetColor(RGB(0, 255, 255));
        // Measured after the font is set, as the height depends on it. The mouse handlers turn a
        // pointer position into a row with this same height.
        b->SetItemHeight(b->Canvas()->TextHeight("0") + 2);
        return b;
    };
    VariableList = list("VariableList");
    MemoryList = list("MemoryList");
    VariableList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        VariableListMouseDown(s, b, sh, x, y);
    };
    VariableList->OnDblClick = [this](TObject* s) { VariableListDblClick(s); };
    VariableList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
        VariableListDrawItem(c, i, r, st);
    };
    MemoryList->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MemoryListMouseDown(s, b, sh, x, y);
    };
    MemoryList->OnDblClick = [this](TObject* s) { MemoryListDblClick(s); };
    MemoryList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
        MemoryListDrawItem(c, i, r, st);
    };

    MemoryEdit = Place<TEdit>(this, this, "MemoryEdit");
    VariableEdit = Place<TEdit>(this, this, "VariableEdit");
    // One editor serves each list: it stays hidden until a double click puts it over the chosen
    // value.
    for (TEdit* e : {MemoryEdit, VariableEdit}) {
        e->SetParentFont(false);
        e->Font()->SetName("新宋体");
        e->Font()->SetHeight(-12);
        e->Hide();
    }
    MemoryEdit->OnKeyPress = [this](TObject* s, char& k) { MemoryEditKeyPress(s, k); };
    MemoryEdit->OnExit = [this](TObject* s) { MemoryEditExit(s); };
    VariableEdit->OnKeyPress = [this](TObject* s, char& k) { VariableEditKeyPress(s, k); };
    VariableEdit->OnExit = [this](TObject* s) { VariableEditExit(s); };

    Log = Place<TMemo>(this, this, "Log");
    Log->SetReadOnly(true);
    Log->SetScrollBars(ssVertical);
    Log->Clear();

    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnHide = [this](TObject*) { SavePlacement(); };
    OnResize = [this](TObject* s) { FormResize(s); };
    // Narrower than their lines, the lists scroll sideways.
    MemoryList->SetScrollWidth(
        MemoryList->Canvas()->TextWidth(TMainForm::MemoryHeaderLine().TrimRight()));
    // Any row would do for the width: VariableLine replaces text by text of equal length, so each
    // row keeps its 28 bytes.
    VariableList->SetScrollWidth(VariableList->Canvas()->TextWidth(VariableLine(0)));
    FormResize(this);

    StopRequested = true;
    script_set_log_sink(DebugLogSink);
}

// The run is ended first because its thread still writes to this form; after that the sink is
// taken away so the interpreter no longer calls into it.
TDebugForm::~TDebugForm() {
    StopRun();
    script_set_log_sink(nullptr);
    if (DebugForm == this)
        DebugForm = nullptr;
}

void TDebugForm::AddLog(const AnsiString& text) {
    Log->Lines()->Add(text);
}

// Ends a run and returns when it is over; without a run it does nothing. Callers count on
// DebugThread being null afterwards, since the end handler clears it.
void TDebugForm::StopRun() {
    if (DebugThread == nullptr)
        return;
    // Two flags are needed: this one makes the log say the run was stopped and keeps the error box
    // away, the next call makes the interpreter leave the script.
    StopRequested = true;
    script_request_stop(true);
    // The thread frees itself after its end handler has run here.
    DebugThread->WaitFor();
}

void TDebugForm::FormClose(TObject*, TCloseAction&) {
    StopRun();
}

// The panes share the window in the proportions of its first size: the
// listing and the variables above, the memory and the log below. The memory
// view is at least as wide as its whole rows, as far as the log keeps a fifth.
void TDebugForm::FormResize(TObject*) {
    // With a client size of 900 x 620 and a toolbar ending at 40, 575 rows are left: 380 above and
    // 195 below. The listing gets 895 * 470 / 895 = 470 and the variables 900 - 470 - 5 = 425. The
    // max calls keep a tiny window from giving negative sizes.
    constexpr int Gap = PaneGap;
    const int top = ToolBar1->Top() + ToolBar1->Height();
    const int width = ClientWidth();
    const int rows = std::max(0, ClientHeight() - top - Gap);
    const int upper = rows * 380 / 575;
    const int lower = rows - upper;
    const int listing = std::max(0, width - Gap) * 470 / 895;
    SynList->SetBounds(0, top, listing, upper);
    VariableList->SetBounds(listing + Gap, top, std::max(0, width - listing - Gap), upper);
    const AnsiString row = TMainForm::MemoryHeaderLine().TrimRight();
    const int whole = MemoryList->WidthForText(MemoryList->Canvas()->TextWidth(row));
    // Takes the wider of a whole row and the 620 / 895 share, then caps it. At width 900 the share
    // is 620 and the cap 900 - 5 - 180 = 715, so a row of 680 gets its 680 and one of 800 is cut
    // to 715.
    const int memory = std::max(0, std::min(std::max(whole, std::max(0, width - Gap) * 620 / 895),
                                            width - Gap - width / 5));
    MemoryList->SetBounds(0, top + upper + Gap, memory, lower);
    Log->SetBounds(memory + Gap, top + upper + Gap, std::max(0, width - memory - Gap), lower);
    // The caret (behind the newest line while output comes) stays in sight.
    if (Log->SelLength() == 0)
        Log->SetSelStart(Log->SelStart());
}

void TDebugForm::PlaceBeside(TMainForm* main) {
    // Placed once a run: later showings keep where it was left.
    if (placed_)
        return;
    // Set before any return below, so that SavePlacement works from here on whether or not a saved
    // place was found.
    placed_ = true;
    if (vcl::RestoreFormPlacement(this, HKEY_CURRENT_USER, DebugPlacementKey, {}))
        return;
    QWidget* own = Widget()->window();
    QWidget* other = main->Widget()->window();
    QScreen* screen =
        other->screen() != nullptr ? other->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // QRect's right and bottom are the last pixels inside, while TRect's edges are exclusive,
    // hence the + 1.
    auto rect = [](const QRect& r) {
        return TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    };
    const TRect area = rect(screen->availableGeometry());
    const TRect mainFrame = rect(other->frameGeometry());
    QWidget* bar = main->ControlBar1->Widget();
    const int barBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
    // The part of the main window that must stay visible: from the top of its frame down to the
    // end of ControlBar1, or at least to where its client area begins.
    const TRect strip(mainFrame.Left, mainFrame.Top, mainFrame.Right,
                      std::max(barBottom, other->geometry().top()));
    // The frame's edges: as the window system draws the main window's, at least
    // as wide as the form counts them.
    const int ownW = Width() - ClientWidth(), ownH = Height() - ClientHeight();
    const int edgeW = std::max(ownW, other->frameGeometry().width() - other->width());
    const int edgeH = std::max(ownH, other->frameGeometry().height() - other->height());
    const TRect place =
        DebuggerPlace(area, mainFrame, strip, TPoint(ClientWidth() + edgeW, ClientHeight() + edgeH),
                      TPoint(LeastWidth + edgeW, LeastHeight + edgeH));
    // The place was computed with the window system's edges, but SetBounds counts the form's own.
    // With a client width of 900, edgeW 16 and ownW 0, the place is 916 wide and 900 is passed,
    // which leaves the client size as planned.
    SetBounds(place.Left, place.Top, place.Width() - edgeW + ownW, place.Height() - edgeH + ownH);
    // Placed by the program, not by the window manager.
    own->move(place.Left, place.Top);
}

// A form hidden before it was ever placed must not overwrite the place saved earlier.
void TDebugForm::SavePlacement() {
    if (placed_)
        vcl::SaveFormPlacement(this, HKEY_CURRENT_USER, DebugPlacementKey, {});
}

// The line runs from 0 to 255 and stands for the 16 bytes from line * 16 on. MemoryRowLine builds
// the row and the loop rewrites its character column.
AnsiString TDebugForm::MemoryLine(int line) {
    std::string s(TMainForm::MemoryRowLine(MemoryShown + line * 16, line).str());
    // The debugger shows only 0x20-0x7F as characters.
    for (int k = 0; k < 16 && CharsColumn + k < static_cast<int>(s.size()); ++k) {
        const uint8_t b = MemoryShown[line * 16 + k];
        s[CharsColumn + k] = b >= 0x20 && b <= 0x7F ? static_cast<char>(b) : '.';
    }
    return AnsiString(s);
}

// Slot 18 without a declared name and with the value 255 gives "Var0012" from column 1 and
// "0x000000FF" from column 16. Declared names are found at d - 16, because DebugVariableNames
// leaves out the system variables.
AnsiString TDebugForm::VariableLine(int d) {
    std::string s(ValueColumn + 12, ' ');
    std::string name;
    if (d < 16) {
        name = SystemVariableNames[d];
    } else if (!DebugVariableNames[d - 16].IsEmpty()) {
        name = DebugVariableNames[d - 16].str();
    } else {
        name = ("Var" + Hex(static_cast<uint32_t>(d), 4)).str();
    }
    if (name.size() > NameLength)
        name.resize(NameLength);
    // Replacing as many characters as are inserted keeps the value at its column.
    s.replace(1, name.size(), name);
    s.replace(ValueColumn, 10, ("0x" + Hex(static_cast<uint32_t>(VariablesShown[d]), 8)).str());
    return AnsiString(s);
}

// Starts the debug over with the text last compiled. The breakpoints go because their line numbers
// belong to the listing being replaced.
void TDebugForm::Reset() {
    if (Running())
        return;
    ClearBreakpoints();
    SynList->SetText(MainForm != nullptr ? MainForm->ScriptText : AnsiString());
    PointerLine = 0;
    script_reset(0, 0);
    script_step(0);
    // Loaded after script_reset and script_step, so that the project's memory image and initial
    // values have the last word.
    LoadMemoryImage();
    LoadVariables();
    // Every variable as the interpreter has it, nothing marked changed.
    std::memcpy(VariablesShown, script_variables, sizeof VariablesShown);
    // Equal arrays mean that no variable is painted red when the lists are built.
    std::memcpy(VariablesBefore, VariablesShown, sizeof VariablesBefore);
    BuildMemoryList();
    BuildVariableList();
    RefreshListing();
    SynList->CenterLine(script_current_line());
}

// The three copies are made equal, so no byte counts as changed after a load.
void TDebugForm::LoadMemoryImage() {
    std::memcpy(script_memory, MyTree.MemoryImage, sizeof MemoryShown);
    std::memcpy(MemoryBefore, MyTree.MemoryImage, sizeof MemoryBefore);
    std::memcpy(MemoryShown, MyTree.MemoryImage, sizeof MemoryShown);
}

// Stops at the first entry not in use, so the used ones must stand together at the front. Entry 2
// goes to slot 18; an entry without a variable object loads 0.
void TDebugForm::LoadVariables() {
    for (int i = 0; i < MaxLoadedVariables && MyTree.Variables[i].VariableState == StateUsed; ++i) {
        const SingleVariable* v = MyTree.Variables[i].Variable.get();
        const int32_t value = v != nullptr ? v->InitialValue : 0;
        script_variables[16 + i] = value;
        VariablesShown[16 + i] = value;
    }
}

// The order matters: Shown has to be saved to Before while it still holds the previous state. Call
// it once for each step or run, as a second call would make the arrays equal and wipe the red
// marks.
void TDebugForm::TakeSnapshots() {
    std::memcpy(MemoryBefore, MemoryShown, sizeof MemoryBefore);
    std::memcpy(VariablesBefore, VariablesShown, sizeof VariablesBefore);
    std::memcpy(MemoryShown, script_memory, sizeof MemoryShown);
    std::memcpy(VariablesShown, script_variables, sizeof VariablesShown);
}

// Item 0 is the heading, so memory row l is item l + 1 and the list has 257 items.
void TDebugForm::BuildMemoryList() {
    TStrings* items = MemoryList->Items();
    items->BeginUpdate();
    items->Clear();
    items->Add(TMainForm::MemoryHeaderLine());
    for (int l = 0; l < 256; ++l)
        items->Add(MemoryLine(l));
    items->EndUpdate();
}

// Without all, just the rows that differ from the last snapshot are rewritten. After
// LoadMemoryImage nothing differs although the old text may be stale, so MemoryClick passes true.
void TDebugForm::UpdateMemoryList(bool all) {
    TStrings* items = MemoryList->Items();
    if (items->Count() < 257) {
        BuildMemoryList();
    } else {
        items->BeginUpdate();
        for (int l = 0; l < 256; ++l) {
            if (all || MemoryLineChanged(l)) {
                const AnsiString text = MemoryLine(l);
                if (items->Strings(l + 1) != text)
                    items->SetStrings(l + 1, text);
            }
        }
        items->EndUpdate();
    }
    // A row whose text stays the same may still have to lose its red marks from the step before,
    // so the whole list is repainted.
    MemoryList->Invalidate();
}

void TDebugForm::BuildVariableList() {
    TStrings* items = VariableList->Items();
    items->BeginUpdate();
    items->Clear();
    for (int d = 0; d < 1024; ++d)
        items->Add(VariableLine(d));
    items->EndUpdate();
}

void TDebugForm::UpdateVariableList(bool all) {
    TStrings* items = VariableList->Items();
    // A list not yet filled has no rows to replace and is built whole.
    if (items->Count() < 1024) {
        BuildVariableList();
    } else {
        items->BeginUpdate();
        for (int d = 0; d < 1024; ++d) {
            if (all || VariablesShown[d] != VariablesBefore[d]) {
                const AnsiString text = VariableLine(d);
                if (items->Strings(d) != text)
                    items->SetStrings(d, text);
            }
        }
        items->EndUpdate();
    }
    VariableList->Invalidate();
}

void TDebugForm::RefreshListing() {
    SynList->InvalidateLines();
}

// Expects TakeSnapshots to have run, since the lists are updated from the Shown and Before arrays
// and not from the interpreter.
void TDebugForm::RefreshViews() {
    UpdateMemoryList();
    UpdateVariableList();
    RefreshListing();
    SynList->CenterLine(script_current_line());
}

// The current line is yellow, a breakpoint red, and a breakpoint on the current line purple. It
// runs at painting time, so a change shows up once RefreshListing invalidates the lines.
void TDebugForm::SynListSpecialLineColors(TObject*, int Line, bool& Special, TColor& FG,
                                          TColor& BG) {
    const bool breakpoint = IsBreakpoint(Line);
    if (Line == script_current_line()) {
        Special = true;
        BG = breakpoint ? clPurple : clYellow;
    } else if (breakpoint) {
        Special = true;
        BG = clRed;
    }
    if (Special)
        FG = clBlack;
}

void TDebugForm::StepClick(TObject*) {
    if (Running())
        return;
    // A stop asked for earlier would otherwise still stand and end this step or colour its
    // outcome.
    StopRequested = false;
    script_request_stop(false);
    // A script that has ended or failed is not stepped again, which keeps the red marks of its
    // last step; the box below simply appears once more.
    if (script_get_error() == 0) {
        script_step(0);
        TakeSnapshots();
        RefreshViews();
    }
    if (script_get_error() != 0)
        ShowRunTimeError();
}

void TDebugForm::ShowRunTimeError() {
    Application->MessageBox(AnsiString("Run Time Error At: Line ") +
                                AnsiString(std::to_string(script_error_line)) + " : " +
                                AnsiString(script_error_text),
                            "Run Time Error", MB_OK);
}

AnsiString TDebugForm::RunEndText(bool stopped) {
    const int state = script_get_error();
    std::string text = "Run ended at line ";
    if (state == 1) {
        std::string error = script_error_text;
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        text += std::to_string(script_error_line) + ": run-time error: " + error;
    } else if (state == -1) {
        text += std::to_string(script_error_line) + ": end of script";
    } else if (state != 0) {
        text += std::to_string(script_current_line()) + ": no script loaded";
    } else {
        text += std::to_string(script_current_line()) + (stopped ? ": Stop" : ": breakpoint");
    }
    return AnsiString(text);
}

void TDebugForm::RunClick(TObject*) {
    if (Running())
        return;
    StopRequested = false;
    script_request_stop(false);
    DisableCommands();
    // The thread is created suspended, so its end handler is in place before Start lets it run.
    // The commands disabled above come back in the last Synchronize of Execute.
    DebugThread = new zrDebugThread(this);
    DebugThread->OnTerminate = [this](TObject*) {
        // The thread frees itself, so the pointer must be dropped here; a new run can start after
        // that.
        DebugThread = nullptr;
        // A run that an error ended shows it as a failed step does; one that
        // was asked to stop (Stop, a new debug, closing) has its log line only.
        if (script_get_error() == 1 && !StopRequested)
            ShowRunTimeError();
    };
    DebugThread->Start();
}

// Merely asks for the stop and returns; the run thread reports the end by itself, unlike StopRun,
// which waits.
void TDebugForm::ToolButton4Click(TObject*) {
    StopRequested = true;
    script_request_stop(true);
}

// ToolButton4 is left out so that a run can still be stopped.
void TDebugForm::DisableCommands() {
    for (TToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        b->SetEnabled(false);
    for (TMenuItem* m : {Debug1, Breakpoints1, View1})
        m->SetEnabled(false);
}

void TDebugForm::EnableCommands() {
    for (TToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        b->SetEnabled(true);
    for (TMenuItem* m : {Debug1, Breakpoints1, View1})
        m->SetEnabled(true);
}

// Refused during a run, whose thread took its own copy of the breakpoints at the start and would
// not notice a change.
void TDebugForm::ToggleLine(int line) {
    if (line <= 0 || Running())
        return;
    if (IsBreakpoint(line))
        RemoveBreakpoint(line);
    else
        AddBreakpoint(line);
    RefreshListing();
    SynList->CenterLine(line);
}

// Returns 0 when the pointer is over another window or outside the listing, which callers take as
// no line.
int TDebugForm::LineUnderPointer() const {
    const TPoint screen = Mouse->CursorPos();
    if (FindVCLWindow(screen) != SynList)
        return 0;
    const TPoint p = SynList->ScreenToClient(screen);
    if (p.x < 0 || p.y < 0 || p.x >= SynList->Width() || p.y >= SynList->Height())
        return 0;
    return SynList->LineAtPos(p.x, p.y);
}

// The press of the double click is where the pointer is.
void TDebugForm::SynListDblClick(TObject*) {
    ToggleLine(PointerLine);
}

// From the menu the pointer may rest on the listing (the keys) or on the menu (a
// click): then the line last clicked, else the current one.
void TDebugForm::ToggleClick(TObject*) {
    int line = LineUnderPointer();
    if (line <= 0)
        line = PointerLine > 0 ? PointerLine : script_current_line();
    ToggleLine(line);
}

void TDebugForm::DeleteAllClick(TObject*) {
    if (Running())
        return;
    ClearBreakpoints();
    RefreshListing();
}

void TDebugForm::SourceClick(TObject*) {
    if (Running())
        return;
    ClearBreakpoints();
    SynList->SetText(MainForm != nullptr ? MainForm->ScriptText : AnsiString());
    PointerLine = 0;
    // The listing and the interpreter start over, but the memory and variable lists are left
    // alone: no image is loaded and no snapshot taken here.
    script_reset(0, 1);
    script_step(0);
    RefreshListing();
    SynList->CenterLine(script_current_line());
}

void TDebugForm::MemoryClick(TObject*) {
    if (Running())
        return;
    LoadMemoryImage();
    UpdateMemoryList(true);
}

void TDebugForm::Variables1Click(TObject*) {
    if (Running())
        return;
    // MemoryBefore has no counterpart here: VariablesBefore keeps its values, so a variable whose
    // initial value differs from them turns red.
    LoadVariables();
    UpdateVariableList(true);
}

void TDebugForm::ShowEditor(TEdit* edit, TListBox* list, const AnsiString& text) {
    // The cell is relative to the list while the editor is a child of the form, so the list's
    // position is added. The extra 8 and 4 pixels make room for the editor's border.
    const TRect& cell = SelectedCell;
    edit->SetBounds(list->Left() + cell.Left, list->Top() + cell.Top, cell.Right - cell.Left + 8,
                    cell.Bottom - cell.Top + 4);
    edit->SetText(text);
    edit->Show();
    edit->BringToFront();
    if (edit->CanFocus())
        edit->SetFocus();
}

void TDebugForm::MemoryListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft)
        return;
    // Cleared first, so a press beside the bytes leaves a following double click with nothing to
    // edit.
    SelectedByte = -1;
    int column = 0, row = 0;
    TRect cell;
    const int w = MemoryList->Canvas()->TextWidth("0");
    // A list scrolled sideways by 40 pixels reports an item's left edge as -40, so shift is 40. A
    // press at 100 is then tested as 140, and the cell found is moved back by 40 to where it is on
    // the screen.
    const int shift = -MemoryList->ItemRect(MemoryList->TopIndex()).Left;
    if (!TMainForm::MemoryHitTest(X + shift, Y, w, MemoryList->ItemHeight(), MemoryList->TopIndex(),
                                  column, row, cell))
        return;
    // Row 2 and column 5 give byte 37.
    SelectedByte = row * 16 + column;
    SelectedCell = TRect(cell.Left - shift, cell.Top, cell.Right - shift, cell.Bottom);
}

void TDebugForm::MemoryListDblClick(TObject*) {
    if (SelectedByte < 0 || Running())
        return;
    const uint8_t b = MemoryShown[SelectedByte];
    ShowEditor(MemoryEdit, MemoryList, "0x" + Hex(b, 2));
}

namespace {
bool EditorNumber(const TEdit* edit, int32_t& value) {
    int kind = 0;
    value = 0;
    return ParseNumber(edit->Text(), kind, value);
}
} // namespace

// A text that is no number is never dropped: leaving the editor keeps it shown with
// the text; Enter says so and keeps the editor with the text selected.

bool TDebugForm::AcceptEditorText(TEdit* edit) {
    int32_t value = 0;
    if (EditorNumber(edit, value))
        return true;
    Application->MessageBox("\"" + edit->Text() + "\" 不是有效的数值", "系统警告", MB_OK);
    if (edit->CanFocus())
        edit->SetFocus();
    edit->SelectAll();
    return false;
}

// Runs when the editor loses the focus and again from the Enter key. Hiding the editor can itself
// take the focus away; the Visible test ends that second pass.
void TDebugForm::MemoryEditExit(TObject*) {
    int32_t value = 0;
    if (!MemoryEdit->Visible() || !EditorNumber(MemoryEdit, value))
        return;
    MemoryEdit->Hide();
    // When a run has started meanwhile, the editor closes and the number is dropped, because the
    // run thread is using the memory.
    if (SelectedByte < 0 || Running())
        return;
    // Keeps the low eight bits: 0x1FF is stored as 0xFF. The interpreter's memory gets the same
    // byte, so the script works on with what the list shows.
    MemoryShown[SelectedByte] = static_cast<uint8_t>(value);
    script_memory[SelectedByte] = static_cast<uint8_t>(value);
}

void TDebugForm::MemoryEditKeyPress(TObject* Sender, char& Key) {
    if (Key != '\r' || SelectedByte < 0)
        return;
    Key = 0;
    if (!AcceptEditorText(MemoryEdit))
        return;
    // The old byte becomes the previous state before the new one is stored, so an edit that
    // changes the value is marked red and one that repeats it is not.
    MemoryBefore[SelectedByte] = MemoryShown[SelectedByte];
    MemoryEditExit(Sender);
    UpdateMemoryList();
}

void TDebugForm::VariableListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft)
        return;
    SelectedVariable = -1;
    const int h = VariableList->ItemHeight();
    const int w = VariableList->Canvas()->TextWidth("0");
    if (h <= 0 || Y < 0)
        return;
    // With rows 14 pixels high and slot 100 at the top, a press at Y = 30 is visible row 2 and so
    // slot 102. X plays no part: a press anywhere in the row picks its value.
    const int row = Y / h;
    const int d = row + VariableList->TopIndex();
    if (d < 0 || d > 1023)
        return;
    SelectedVariable = d;
    // The item's left edge already includes sideways scrolling, so the cell lands on the ten
    // characters of the value.
    const int left = VariableList->ItemRect(d).Left + ValueColumn * w;
    SelectedCell = TRect(left, row * h, left + 10 * w + 2, row * h + h);
    (void)X;
}

void TDebugForm::VariableListDblClick(TObject*) {
    if (SelectedVariable < 0 || Running())
        return;
    ShowEditor(VariableEdit, VariableList,
               "0x" + Hex(static_cast<uint32_t>(VariablesShown[SelectedVariable]), 8));
}

void TDebugForm::VariableEditExit(TObject*) {
    int32_t value = 0;
    if (!VariableEdit->Visible() || !EditorNumber(VariableEdit, value))
        return;
    VariableEdit->Hide();
    if (SelectedVariable < 0 || Running())
        return;
    // Stored in full, all 32 bits, both for the list and for the script that goes on from here.
    VariablesShown[SelectedVariable] = value;
    script_variables[SelectedVariable] = value;
}

void TDebugForm::VariableEditKeyPress(TObject* Sender, char& Key) {
    if (Key != '\r' || SelectedVariable < 0)
        return;
    Key = 0;
    if (!AcceptEditorText(VariableEdit))
        return;
    // Taken before VariableEditExit overwrites the shown value, so the edited variable is marked
    // red by the update that follows.
    VariablesBefore[SelectedVariable] = VariablesShown[SelectedVariable];
    VariableEditExit(Sender);
    UpdateVariableList();
}

void TDebugForm::MemoryListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
    TCanvas* canvas = MemoryList->Canvas();
    canvas->Brush()->SetColor(Index == 0 ? RGB(0, 255, 0) : RGB(0, 255, 255));
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(clBlack);
    if (Index < 0 || Index >= MemoryList->Items()->Count())
        return;
    canvas->TextOut(Rect.Left, Rect.Top, MemoryList->Items()->Strings(Index));
    // The heading has no bytes, and an index above 256 would read past the 4096 bytes.
    if (Index == 0 || Index > 256)
        return;
    const int w = canvas->TextWidth("0");
    const int base = (Index - 1) * 16;
    canvas->Font()->SetColor(clRed);
    for (int k = 0; k < 16; ++k) {
        if (MemoryShown[base + k] == MemoryBefore[base + k])
            continue;
        // Byte 3 is at column 10 + 12 = 22. The two black digits are painted over before the red
        // ones are drawn on the same spot.
        const int x = Rect.Left + (FirstByteColumn + 4 * k) * w;
        canvas->FillRect(TRect(x, Rect.Top, x + 2 * w, Rect.Bottom));
        canvas->TextOut(x, Rect.Top, Hex(MemoryShown[base + k], 2));
    }
}

void TDebugForm::VariableListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
    TCanvas* canvas = VariableList->Canvas();
    canvas->Brush()->SetColor(RGB(0, 255, 255));
    canvas->FillRect(Rect);
    canvas->Font()->SetColor(clBlack);
    if (Index < 0 || Index >= VariableList->Items()->Count())
        return;
    canvas->TextOut(Rect.Left, Rect.Top, VariableList->Items()->Strings(Index));
    // The value is red as a whole, not digit by digit, so all ten characters are cleared and drawn
    // again.
    if (Index < 1024 && VariablesShown[Index] != VariablesBefore[Index]) {
        canvas->Font()->SetColor(clRed);
        const int x = Rect.Left + ValueColumn * canvas->TextWidth("0");
        canvas->FillRect(TRect(x, Rect.Top, x + 10 * canvas->TextWidth("0"), Rect.Bottom));
        canvas->TextOut(x, Rect.Top, "0x" + Hex(static_cast<uint32_t>(VariablesShown[Index]), 8));
    }
}

// Suspended at creation and freed by itself at its end, so nobody may delete it and the form has
// to drop its pointer in the end handler.
zrDebugThread::zrDebugThread(TDebugForm* form) : TThread(true), form_(form) {
    SetFreeOnTerminate(true);
}

void zrDebugThread::Execute() {
    // Marks this thread for DebugLogSink while the script runs, so its log lines take the path
    // through RunOnGui.
    currentRun = this;
    int32_t lines[BreakpointCount];
    int count = 0;
    // Free slots are skipped, so lines holds just the set breakpoints. There are as many places as
    // slots, which bounds count.
    for (const auto& slot : Breakpoints)
        if (const int32_t line = slot.load(); line != 0)
            lines[count++] = line;
    // Each line runs unbounded; a stop request ends it at the next statement.
    Lines = script_step_to_break(lines, count);
    currentRun = nullptr;
    const uint32_t n = Lines;
    // Read as soon as the script has ended, so a Stop pressed while the results wait for the main
    // thread cannot turn a breakpoint into a stop.
    const bool stopped = StopRequested.load();
    TDebugForm* form = form_;
    // All of this touches controls and so belongs on the main thread. The snapshot comes before
    // the refresh that draws it, and the commands are enabled last, when the views are complete.
    Synchronize([form, n, stopped] {
        form->AddLog(TDebugForm::RunEndText(stopped));
        form->AddLog(AnsiString("Run ") + AnsiString(std::to_string(n)) + " Lines");
        form->TakeSnapshots();
        form->RefreshViews();
        form->EnableCommands();
    });
}

// Entry k names variable slot 16 + k. An empty name makes VariableLine fall back to the slot's
// number.
AnsiString DebugVariableNames[1024];

// Compiles the selected script with the project's variables and opens the debugger on it. Without
// a script in the script view it logs a line and leaves the compiler untouched.
void TMainForm::ToolButtonDebugClick(TObject*) {
    // A run in progress uses the interpreter this command reloads.
    if (DebugForm != nullptr)
        DebugForm->StopRun();
    const SlotEntry* slot =
        MyTree.ViewMode == ViewScript ? MyPrjData.FindSlot(SelectedIndex() - 5) : nullptr;
    if (slot == nullptr || !slot->Script) {
        Log->Lines()->Add("No A Script Button ");
        return;
    }
    // From here on each way out has to pass bc_close.
    bc_init();
    const int count = MyPrjData.DeclareVariables();
    if (count == -1) {
        Log->Lines()->Add("Add Variable Error !");
        bc_close();
        return;
    }
    Log->Lines()->Add("Add Variable = " + Hex(static_cast<uint32_t>(count), 4));
    // Emptied first, or names of a longer earlier list would remain behind the ones set now.
    for (AnsiString& name : DebugVariableNames)
        name = "";
    // Walks the same leading run of used entries as LoadVariables, so a name and its initial value
    // meet in the same slot.
    for (int k = 0; k < VariableSlotCount && MyTree.Variables[k].VariableState == StateUsed; ++k) {
        const SingleVariable* v = MyTree.Variables[k].Variable.get();
        DebugVariableNames[k] = v != nullptr ? v->Name : AnsiString();
    }
    // Kept in a member because Reset and SourceClick show this text, whose lines must match the
    // ones just compiled.
    ScriptText = slot->Script->Source;
    bc_pass1(nullptr, ScriptText.c_str(), 1);
    bc_pass2();
    // Asked once for both passes. On an error the debugger is neither shown nor reset; the message
    // goes to the main window's log.
    if (bc_get_error() != 0) {
        LogCompileError();
    } else {
        bc_create_image();
        Log->Lines()->Add("Compile OK !");
        if (DebugForm != nullptr) {
            DebugForm->Log->Clear();
            // A tool window of the main window: a click here leaves it in sight.
            DebugForm->SetPopupParent(this);
            // Placed before it is shown, so the window does not appear in one spot and jump to
            // another.
            DebugForm->PlaceBeside(this);
            DebugForm->Show();
            // Comes after bc_create_image, because it restarts the interpreter for the script just
            // compiled.
            DebugForm->Reset();
        }
    }
    bc_close();
}
