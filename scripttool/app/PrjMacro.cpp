// The macro projects: slots, the working set, the commands and the macro tree.
#include "PrjMacro.h"

#include "DefMacro.h"
#include "Gbk.h"
#include "IRMacro.h"
#include "PrjData.h"
#include "PrjFile.h"
#include "Recovery.h"
#include "Unit1.h"

#include <filesystem>
#include <fstream>
#include <iterator>

// Keeps several macro projects open at once and edits one at a time through a working copy. Each
// open project lives in a slot; the current one is also unpacked into the object's own fields
// (keys, names, counters, Modified), which hold the newest state until they are stored back. So a
// switch stores the working set, moves CurrentProject and then loads, while new, import and
// restore first make room, fill the emptied working set and then claim a slot. The macro tree
// shows the used slots in slot order, so node numbers and slot numbers are converted both ways.
// Recovery copies are tied to a project by a number that stays with it when its slot moves.
PrjMacro MyPrjMacro;

// Works byte by byte: neither GBK nor UTF-8 uses the values of CR and LF inside a multibyte
// character, so no character is split. "a\r\nb" becomes "ab", with no blank put in place of the
// break.
AnsiString WithoutLineBreaks(const AnsiString& text) {
    std::string s;
    for (char c : text.str())
        if (c != '\r' && c != '\n')
            s += c;
    return AnsiString(s);
}

namespace {
const char* const PrjMacroWarning = "系统警告";
const char* const PrjMacroFilter = "宏定义文件 (*.PRT)|*.PRT";
const char* const PrjMacroExtension = "PRT";

// The error_code overload does not throw on a file system error; a path that cannot be examined
// counts as not existing.
bool PrjMacroExists(const AnsiString& name) {
    std::error_code ec;
    return std::filesystem::exists(vcl::NativePath(name), ec);
}

// Runs from 1 to 999 and then starts again at 1, so the number always fits the three digits used
// in default names: 998 gives 999, 999 gives 1. After a wrap a default name can repeat one still
// in use.
uint16_t NextCounter(uint16_t counter) {
    ++counter;
    return counter >= 1000 ? 1 : counter;
}

void PrjMacroEnable(std::initializer_list<TControl*> controls, bool on) {
    for (TControl* c : controls)
        if (c != nullptr)
            c->SetEnabled(on);
}

void PrjMacroEnable(std::initializer_list<TMenuItem*> items, bool on) {
    for (TMenuItem* m : items)
        if (m != nullptr)
            m->SetEnabled(on);
}

// Suppresses the macro tree's change event while the tree is rebuilt here.
bool treeUpdating = false;

// Sets the flag for the lifetime of a scope, so early exits clear it too. Guards must not be
// nested: the inner destructor would clear the flag while the outer scope still changes the tree.
struct TreeUpdate {
    TreeUpdate() { treeUpdating = true; }
    ~TreeUpdate() { treeUpdating = false; }
};
} // namespace

// The kind string under which the recovery store knows a project: number 2 gives "macro-2". It is
// built from the recovery number, not the slot index, because slots can be moved together.
std::string MacroRecoveryKind(int number) {
    return "macro-" + std::to_string(number);
}

PrjMacro::PrjMacro() {
    ResetPrjMacro();
}

// Returns everything to the state of a fresh start, slots included, without asking or saving.
// Assigning a new MacroLink also frees the keys a slot owned.
void PrjMacro::ResetPrjMacro() {
    KeyCount = 0;
    KeyNameCounter = 1;
    ProjectCount = 0;
    ProjectNameCounter = 1;
    CurrentKey = 0;
    CurrentProject = 0;
    WorkingValid = 0;
    DropEntry = nullptr;
    DropSlot = nullptr;
    DropRow = HitRow = 0;
    RunningChecksum = ByteCounter = 0;
    FileName = "";
    ProjectName = "";
    NoDropCursor = crNoDrop;
    DropCursor = crHandPoint;
    for (MacroLink& slot : Slots) {
        slot = MacroLink();
    }
    Keys.fill(MacroDef());
    KeyPressed = IgnoreNextPress = ChosenIR = DragState = 0;
    VersionRead = 0;
    Modified = CloseCancelled = 0;
    ExchangeName = ExchangeCode = ExchangeText = "";
}

// Clears only the working set. CurrentProject, the slots and ProjectNameCounter stay, so a caller
// whose load fails can still bring the previous project back with LoadMacroProject.
void PrjMacro::EmptyWorkingSet() {
    KeyCount = 0;
    KeyNameCounter = 1;
    CurrentKey = 0;
    Keys.fill(MacroDef());
    WorkingValid = 0;
    Modified = 0;
    KeyPressed = IgnoreNextPress = DragState = 0;
    FileName = "";
    ProjectName = "";
}

// Looks only at the first MacroProjectLimit slots. A deleted slot is not free, so -1 can also mean
// that closed projects take up the room; AllocateMacroProject then packs the slots.
int PrjMacro::FirstFreeSlot() const {
    for (int i = 0; i < MacroProjectLimit; ++i)
        if (Slots[i].State == MacroFree)
            return i;
    return -1;
}

// Turns a tree node index into a slot index. The count advances only on used slots, since the &&
// stops before count++ on others: with slots 0, 2 and 3 used, node 1 is slot 2. Gives -1 when
// there is no such node.
int PrjMacro::OpenSlotIndex(int node) const {
    int count = 0;
    for (int i = 0; i < MacroSlotCount; ++i)
        if (Slots[i].State == MacroUsed && count++ == node)
            return i;
    return -1;
}

namespace {
// The reverse of OpenSlotIndex: the number of used slots before this one. With slots 0, 2 and 3
// used, slot 3 is node 2.
int NodeOfSlot(const PrjMacro& m, int slot) {
    int node = 0;
    for (int i = 0; i < slot && i < MacroSlotCount; ++i)
        if (m.Slots[i].State == MacroUsed)
            ++node;
    return node;
}

// The key count sits in the header image low byte first: 300 (0x012C) is stored as 0x2C, 0x01.
// LoadMacroProject and RecoveryModified read the same two bytes.
void PutHeaderKeyCount(MacroLink& slot, uint16_t count) {
    slot.HeaderImage[32] = static_cast<uint8_t>(count);
    slot.HeaderImage[33] = static_cast<uint8_t>(count >> 8);
}
} // namespace

// Copies the working set into the current slot. Does nothing while WorkingValid is 0, which keeps
// a project just closed from being written back into its slot as used.
void PrjMacro::StoreMacroProject() {
    if (!WorkingValid || CurrentProject >= MacroSlotCount)
        return;
    MacroLink& slot = Slots[CurrentProject];
    if (!slot.Keys)
        slot.Keys = std::make_unique<MacroKeys>();
    slot.State = MacroUsed;
    // Called for its side effect: it gives the slot a recovery number if it has none yet and
    // leaves an existing one alone.
    RecoveryNumberOf(CurrentProject);
    slot.Modified = Modified;
    PutHeaderKeyCount(slot, KeyCount);
    slot.FileName = FileName;
    slot.ProjectName = ProjectName;
    slot.KeyNameCounter = KeyNameCounter;
    MacroKeys& keys = *slot.Keys;
    int k = 0;
    // Keys are packed on the way: deleted ones are skipped and the scan ends at the first free
    // one. Keys used, deleted, used, free are stored as two keys at 0 and 1. This relies on no
    // used key ever standing behind a free one.
    for (int i = 0; i < MacroKeyLimit && Keys[i].State != MacroFree; ++i) {
        if (Keys[i].State != MacroUsed)
            continue;
        keys[k] = Keys[i];
        keys[k].Selected = 0;
        ++k;
    }
    // Blanks the tail, so keys from an earlier, longer store do not come back on the next load.
    for (; k < MacroKeyLimit; ++k)
        keys[k] = MacroDef();
}

// Overwrites the working set without storing it first; the caller must have called
// StoreMacroProject if there are edits to keep. A slot that owns no keys loads as an empty table.
void PrjMacro::LoadMacroProject() {
    if (CurrentProject >= MacroSlotCount)
        return;
    MacroLink& slot = Slots[CurrentProject];
    Modified = slot.Modified;
    KeyCount = static_cast<uint16_t>(slot.HeaderImage[32] | (slot.HeaderImage[33] << 8));
    FileName = slot.FileName;
    ProjectName = slot.ProjectName;
    KeyNameCounter = slot.KeyNameCounter;
    if (slot.Keys)
        Keys = *slot.Keys;
    else
        Keys.fill(MacroDef());
    for (MacroDef& key : Keys)
        key.Selected = 0;
    CurrentKey = 0;
    WorkingValid = 1;
}

// Makes room for one more project, stores the current one and leaves an empty working set. It does
// not claim the slot: AddWorkingProject does that once the new content is ready. When it returns
// false the working set is untouched, though CurrentProject may have been renumbered by the
// packing.
bool PrjMacro::AllocateMacroProject() {
    if (FirstFreeSlot() < 0) {
        // Open slots move to the front in order; the rest become free.
        int to = 0;
        int current = CurrentProject;
        for (int i = 0; i < MacroSlotCount; ++i) {
            if (Slots[i].State != MacroUsed)
                continue;
            // The comparison needs the old CurrentProject, so the new index is kept aside until
            // the loop ends. With slots 0, 2 and 3 used and 2 current, the projects move to 0, 1
            // and 2 and current becomes 1.
            if (i == CurrentProject)
                current = to;
            if (i != to)
                Slots[to] = std::move(Slots[i]);
            ++to;
        }
        // Also resets the slots whose content was moved away, which still carry the used state.
        for (int i = to; i < MacroSlotCount; ++i)
            Slots[i] = MacroLink();
        CurrentProject = static_cast<uint16_t>(current);
    }
    if (FirstFreeSlot() < 0) {
        Application->MessageBox("宏定义工程已满", PrjMacroWarning, MB_OK);
        return false;
    }
    // Must follow the packing, because it writes to Slots[CurrentProject], and precede the
    // emptying, or the edits of the current project would be lost.
    StoreMacroProject();
    EmptyWorkingSet();
    return true;
}

AnsiString PrjMacro::NodeText() const {
    AnsiString text = ProjectName.IsEmpty() ? AnsiString("未知宏") : ProjectName;
    if (!FileName.IsEmpty())
        text += "--" + FileName;
    return text;
}

// Takes the text from the working set, so a new name shows at once although the slot receives it
// only with the next store.
void PrjMacro::SetMacroNodeText() {
    if (MainForm == nullptr)
        return;
    TTreeNodes* nodes = MainForm->MacroTreeView->Items();
    const int node = NodeOfSlot(*this, CurrentProject);
    if (node < nodes->Count())
        nodes->Item(node)->SetText(NodeText());
}

void PrjMacro::NewMacroProject() {
    if (!AllocateMacroProject())
        return;
    ProjectName = "新建宏" + PadNumber(ProjectNameCounter, 3);
    ProjectNameCounter = NextCounter(ProjectNameCounter);
    AddWorkingProject(-1);
    PaintMacroGrid();
    UpdateMacroCommands();
}

// Ignores changes the code itself makes to the tree. Otherwise the order is fixed: store under the
// old CurrentProject, change it, then load; changing it first would write the old project over the
// new one.
void PrjMacro::SelectMacroProject(int node) {
    if (treeUpdating)
        return;
    const int slot = OpenSlotIndex(node);
    if (slot < 0)
        return;
    StoreMacroProject();
    CurrentProject = static_cast<uint16_t>(slot);
    LoadMacroProject();
    PaintMacroGrid();
    UpdateMacroCommands();
}

// Reads the slots, not the working set, so edits not yet stored do not show. The last node is
// selected under the guard, which means the selection does not switch the working project.
void PrjMacro::BuildMacroTree() {
    if (MainForm == nullptr)
        return;
    TreeUpdate guard;
    TTreeNodes* nodes = MainForm->MacroTreeView->Items();
    nodes->Clear();
    TTreeNode* last = nullptr;
    for (const MacroLink& slot : Slots) {
        if (slot.State != MacroUsed)
            continue;
        AnsiString text = slot.ProjectName.IsEmpty() ? AnsiString("未知宏") : slot.ProjectName;
        if (!slot.FileName.IsEmpty())
            text += "--" + slot.FileName;
        last = nodes->Add(nullptr, text);
    }
    if (last != nullptr)
        MainForm->MacroTreeView->SetSelected(last);
}

void PrjMacro::RenameMacroProject() {
    if (MacroRen == nullptr || !WorkingValid)
        return;
    // EditText carries the name to and from the dialog. Starting it with the present name means
    // that a dialog which leaves it alone causes no change below.
    MyPrjData.EditText = ProjectName;
    MacroRen->BtnOld->SetCaption(ProjectName);
    MacroRen->RenBtn->SetText(ProjectName);
    // No more than the macro file keeps.
    MacroRen->RenBtn->SetMaxLength(MacroNameBytes);
    MacroRen->ShowModal();
    // 0 lifts the length limit again, so it does not stay on the edit box after this call.
    MacroRen->RenBtn->SetMaxLength(0);
    if (MyPrjData.EditText != ProjectName) {
        ProjectName = MyPrjData.EditText;
        Modified = 1;
        SetMacroNodeText();
    }
}

// Leaves the chosen name in the shared save dialog and returns true, or false on cancel. With
// presetName the dialog starts with the present file name, otherwise empty.
bool PrjMacro::ChooseMacroSaveName(bool presetName) {
    if (MainForm == nullptr)
        return false;
    TSaveDialog* dialog = MainForm->SaveFile;
    // Macro files start in the open project's folder.
    if (!MyTree.WriteFileName.IsEmpty())
        dialog->SetInitialDir(ExtractFileDir(MyTree.WriteFileName));
    for (;;) {
        dialog->SetFileName(presetName ? FileName : AnsiString());
        dialog->SetFilter(PrjMacroFilter);
        if (!dialog->Execute())
            return false;
        // The extension is forced before the existence check, so the question is about the file
        // that will really be written.
        dialog->SetFileName(ChangeFileExtension(dialog->FileName(), PrjMacroExtension));
        bool again = false;
        while (PrjMacroExists(dialog->FileName())) {
            const int answer = Application->MessageBox("文件已存在，覆盖这个文件吗 ?",
                                                       PrjMacroWarning, MB_YESNOCANCEL);
            if (answer == IDYES)
                break;
            if (answer != IDNO)
                return false;
            // "No" goes back to the dialog with the name preset again; "Yes" leaves the inner loop
            // with again still false and accepts the name; any other answer gives up the save.
            again = true;
            break;
        }
        if (!again)
            return true;
    }
}

bool PrjMacro::AskMacroOpenName() {
    if (MainForm == nullptr)
        return false;
    TOpenDialog* dialog = MainForm->OpenFile;
    dialog->SetFileName("");
    // Macro files start in the open project's folder.
    if (!MyTree.WriteFileName.IsEmpty())
        dialog->SetInitialDir(ExtractFileDir(MyTree.WriteFileName));
    dialog->SetFilter(PrjMacroFilter);
    if (!dialog->Execute())
        return false;
    dialog->SetFileName(ChangeFileExtension(dialog->FileName(), PrjMacroExtension));
    return true;
}

namespace {
// The save of SaveMacroProject; false when cancelled or the write failed.
bool SaveWorkingSet(PrjMacro& m, bool saveAs, bool (PrjMacro::*choose)(bool)) {
    AnsiString target = m.FileName;
    if (saveAs || m.FileName.IsEmpty()) {
        if (!(m.*choose)(saveAs))
            return false;
        target = MainForm->SaveFile->FileName();
        // A newly named project counts as changed until its file is written, so a refused or
        // failed write leaves it marked and closing will ask.
        m.Modified = 1;
    }
    // A file another program changed since it was opened or saved here is not
    // overwritten unasked. The macro project takes the new name only once its file
    // is written.
    vcl::Recovery& recovery = vcl::Recovery::Instance();
    const std::string kind = MacroRecoveryKind(m.Slots[m.CurrentProject].RecoveryNumber);
    const bool written = recovery.MayOverwrite(kind, target) && m.WriteMacroFile(target);
    // Compared before FileName takes the target; afterwards the two would be equal and the tree
    // node would keep its old text.
    const bool named = written && target != m.FileName;
    if (written) {
        m.FileName = target;
        m.Modified = 0;
    }
    // Runs after a failed write too, since Modified may have been set above and the slot must
    // agree with the working set.
    m.StoreMacroProject();
    if (written)
        recovery.Saved(kind, target);
    if (named && MainForm != nullptr) {
        TTreeNode* node = MainForm->MacroTreeView->Selected();
        if (node != nullptr)
            node->SetText(m.NodeText());
    }
    return written;
}
} // namespace

void PrjMacro::SaveMacroProject() {
    if (KeyCount == 0 || !WorkingValid)
        return;
    SaveWorkingSet(*this, false, &PrjMacro::ChooseMacroSaveName);
}

void PrjMacro::SaveMacroProjectAs() {
    if (KeyCount == 0 || !WorkingValid)
        return;
    SaveWorkingSet(*this, true, &PrjMacro::ChooseMacroSaveName);
}

// Frees the keys and names but leaves State, Modified and the recovery number to the caller.
void PrjMacro::ReleaseSlot(MacroLink& slot) {
    slot.Keys.reset();
    slot.FileName = "";
    slot.ProjectName = "";
}

// Asks only about a changed project that has keys. Cancelling the question or the save, or a
// failed write, sets CloseCancelled and leaves the project open; CloseAllMacroProjects reads that
// flag to stop.
void PrjMacro::CloseMacroProject() {
    CloseCancelled = 0;
    if (!WorkingValid)
        return;
    if (Modified && KeyCount > 0) {
        const int answer =
            Application->MessageBox("已修改了宏定义：" + ProjectName + "\r\n" + "需要保存吗 ?",
                                    PrjMacroWarning, MB_YESNOCANCEL);
        if (answer == IDCANCEL) {
            CloseCancelled = 1;
            return;
        }
        if (answer == IDYES && !SaveWorkingSet(*this, false, &PrjMacro::ChooseMacroSaveName)) {
            CloseCancelled = 1;
            return;
        }
    }
    const int node = NodeOfSlot(*this, CurrentProject);
    MacroLink& slot = Slots[CurrentProject];
    // Saved or discarded: its recovery copy and lock go.
    if (slot.RecoveryNumber >= 0)
        vcl::Recovery::Instance().Closed(MacroRecoveryKind(slot.RecoveryNumber));
    slot.RecoveryNumber = -1;
    ReleaseSlot(slot);
    // Deleted, not free: a new project then always gets a slot behind the open ones, which matches
    // its node being added at the end of the tree.
    slot.State = MacroDeleted;
    slot.Modified = 0;
    Keys.fill(MacroDef());
    KeyCount = 0;
    // Must be 0 before SelectMacroProject below, whose store would otherwise mark the closed slot
    // as used again.
    WorkingValid = 0;
    --ProjectCount;
    int select = -1;
    if (MainForm != nullptr) {
        // The guard ends with this block, so the deletion and selection here are ignored and the
        // explicit SelectMacroProject call afterwards does the one real switch.
        TreeUpdate guard;
        TTreeNodes* nodes = MainForm->MacroTreeView->Items();
        if (node < nodes->Count())
            nodes->Delete(nodes->Item(node));
        if (nodes->Count() > 0) {
            // The node that moved up into the gap is chosen, or the new last one: closing node 1
            // of 3 selects node 1, closing node 2 of 3 selects node 1.
            select = node < nodes->Count() ? node : nodes->Count() - 1;
            MainForm->MacroTreeView->SetSelected(nodes->Item(select));
        }
    } else if (ProjectCount > 0) {
        select = node < ProjectCount ? node : ProjectCount - 1;
    }
    if (select >= 0) {
        SelectMacroProject(select);
    } else {
        EmptyWorkingSet();
        PaintMacroGrid();
    }
    UpdateMacroCommands();
}

void PrjMacro::CloseAllMacroProjects() {
    CloseCancelled = 0;
    // The loop loads each slot over the working set, so current edits have to be in their slot
    // first.
    StoreMacroProject();
    for (int i = 0; i < MacroSlotCount; ++i) {
        if (Slots[i].State != MacroUsed)
            continue;
        CurrentProject = static_cast<uint16_t>(i);
        LoadMacroProject();
        CloseMacroProject();
        // Projects closed before the cancel stay closed; the one asked about stays loaded as the
        // working set.
        if (CloseCancelled)
            return;
    }
    for (MacroLink& slot : Slots)
        ReleaseSlot(slot);
    Keys.fill(MacroDef());
}

void PrjMacro::ImportMacroFile() {
    if (!AskMacroOpenName())
        return;
    // Taken before AllocateMacroProject, which clears WorkingValid. It tells the failure path
    // whether there is a project to reload.
    const bool hadProject = WorkingValid != 0;
    if (!AllocateMacroProject())
        return;
    FileName = MainForm->OpenFile->FileName();
    // Another running instance with the file open is named first.
    if (ReadMacroFile() && vcl::Recovery::Instance().MayOpen(FileName)) {
        AddWorkingProject(-1);
        // Needs the recovery number, which the store inside AddWorkingProject has just assigned.
        vcl::Recovery::Instance().Opened(MacroRecoveryKind(Slots[CurrentProject].RecoveryNumber),
                                         FileName);
    } else {
        EmptyWorkingSet();
        // CurrentProject still names the previous project's slot, because only AddWorkingProject
        // moves it.
        if (hadProject)
            LoadMacroProject();
    }
    PaintMacroGrid();
    UpdateMacroCommands();
}

// Claims a slot for the filled working set. Call it only after AllocateMacroProject succeeded,
// since FirstFreeSlot is not checked for -1 here. A negative recoveryNumber lets the store pick a
// number; a restored copy passes its own.
void PrjMacro::AddWorkingProject(int recoveryNumber) {
    CurrentProject = static_cast<uint16_t>(FirstFreeSlot());
    // Both this flag and the recovery number must be set before the store: without the flag it
    // does nothing, and without the number it would assign another.
    WorkingValid = 1;
    if (recoveryNumber >= 0)
        Slots[CurrentProject].RecoveryNumber = recoveryNumber;
    StoreMacroProject();
    ++ProjectCount;
    if (MainForm != nullptr) {
        TreeUpdate guard;
        TTreeNode* node = MainForm->MacroTreeView->Items()->Add(nullptr, NodeText());
        MainForm->MacroTreeView->SetSelected(node);
    }
}

// Derives every command state from the counters and the selected key, so it has to be called after
// each change to them.
void PrjMacro::UpdateMacroCommands() {
    if (MainForm == nullptr)
        return;
    TMainForm* f = MainForm;
    const bool open = ProjectCount > 0;
    PrjMacroEnable({f->MacroPrjClose, f->CloseMacroPrj, f->MacroPrjRen, f->RenMacroPrj}, open);
    PrjMacroEnable({f->ToolButton18}, open);
    const bool room = ProjectCount < MacroProjectLimit;
    PrjMacroEnable({f->NewMacroPrj, f->MacroPrjNew, f->OpenMacroPrj, f->LoadMacro}, room);
    PrjMacroEnable({f->ToolButton14}, room);
    const bool add = open && KeyCount < MacroKeyLimit;
    PrjMacroEnable({f->MacroAdd, f->AddMacro}, add);
    PrjMacroEnable({f->ToolButton12}, add);
    const bool save = KeyCount > 0;
    PrjMacroEnable({f->MacroPrjSave, f->SaveMacroPrj, f->MacroPrjSaveAs, f->SaveAsMacroPrj}, save);
    PrjMacroEnable({f->ToolButton11}, save);
    const bool key = CurrentKey < MacroKeyLimit && Keys[CurrentKey].Selected &&
                     Keys[CurrentKey].State == MacroUsed;
    PrjMacroEnable({f->DelMacro, f->MacroDel, f->RenMacro, f->MacroRen}, key);
    PrjMacroEnable({f->ToolButton13}, key);
}

void PrjMacro::AddMacroKey() {
    auto firstFree = [this] {
        for (int i = 0; i < MacroKeyLimit; ++i)
            if (Keys[i].State == MacroFree)
                return i;
        return -1;
    };
    int index = firstFree();
    // Packs the table when no free key is left or the next one would be at index 255 or beyond.
    // Deleted keys are squeezed out in order; if all are used, nothing moves and the overflow box
    // is shown.
    if (index < 0 || index >= 255) {
        int to = 0;
        for (int i = 0; i < MacroKeyLimit; ++i) {
            if (Keys[i].State != MacroUsed)
                continue;
            if (i != to)
                Keys[to] = Keys[i];
            ++to;
        }
        for (int i = to; i < MacroKeyLimit; ++i)
            Keys[i] = MacroDef();
        index = firstFree();
        if (index < 0) {
            Application->MessageBox("宏定义溢出", PrjMacroWarning, MB_OK);
            return;
        }
    }
    for (int i = 0; i < MacroKeyLimit; ++i) {
        if (!Keys[i].Selected)
            continue;
        Keys[i].Selected = 0;
        if (Keys[i].State == MacroUsed)
            PaintMacroKey(i);
    }
    MacroDef& key = Keys[index];
    key = MacroDef();
    key.State = MacroUsed;
    key.Selected = 1;
    key.Name = "宏按键" + PadNumber(KeyNameCounter, 3);
    KeyNameCounter = NextCounter(KeyNameCounter);
    CurrentKey = static_cast<uint16_t>(index);
    ++KeyCount;
    UpdateMacroCommands();
    Modified = 1;
    PaintMacroKey(index);
    if (MainForm != nullptr) {
        TControlScrollBar* bar = MainForm->ScrollBox1->VertScrollBar();
        const int visible = MainForm->ScrollBox1->ClientHeight();
        // Bottom is read after PaintMacroKey because the key's record was reset above. Scrolls
        // just far enough to show the new key: Bottom 900 with 400 visible gives position 500.
        if (key.Bottom > bar->Position() + visible)
            bar->SetPosition(key.Bottom - visible);
    }
}

void PrjMacro::DeleteMacroKey() {
    if (CurrentKey >= MacroKeyLimit)
        return;
    MacroDef& key = Keys[CurrentKey];
    if (!key.Selected || key.State != MacroUsed)
        return;
    if (Application->MessageBox("确定要删除宏按键：" + key.Name, PrjMacroWarning, MB_YESNO) !=
        IDYES)
        return;
    // Marked deleted rather than free, because StoreMacroProject stops at the first free key and
    // would drop all keys behind this one.
    key.State = MacroDeleted;
    key.Selected = 0;
    --KeyCount;
    // A project left without keys is not marked as changed, in line with the close question, which
    // needs at least one key.
    Modified = KeyCount > 0 ? 1 : 0;
    PaintMacroGrid();
    UpdateMacroCommands();
}

void PrjMacro::EditMacroKey() {
    if (CurrentKey >= MacroKeyLimit)
        return;
    MacroDef& key = Keys[CurrentKey];
    if (!key.Selected || key.State != MacroUsed)
        return;
    // The choice is kept in a local until the editor has closed, so a missing dialog leaves the
    // key without a type.
    uint8_t type = key.Type;
    if (type == MacroNoType) {
        if (ChoiceIRCtrl == nullptr)
            return;
        ChosenIR = 0;
        ChoiceIRCtrl->ShowModal();
        type = ChosenIR ? MacroIrCode : MacroControlCode;
    }
    // The exchange fields start with the key's own values, so an editor that does not change them
    // hands the same name and code back.
    ExchangeName = key.Name;
    ExchangeCode = key.Code;
    if (type == MacroControlCode) {
        if (DefMacro == nullptr)
            return;
        DefMacro->MacroName->SetText(key.Name);
        DefMacro->MacroCode->SetText(key.Code);
        DefMacro->ShowModal();
    } else {
        if (IRMacroDef == nullptr)
            return;
        IRMacroDef->IRName->SetText(key.Name);
        IRMacroDef->SlotText = key.Code;
        ShowIrCodeStatus(key.Code);
        IRMacroDef->ShowModal();
    }
    key.Name = ExchangeName;
    key.Code = ExchangeCode;
    key.Type = type;
    MyPrjData.EditText = ExchangeCode;
    IgnoreNextPress = 1;
    Modified = 1;
    PaintMacroKey(CurrentKey);
}

// ---- recovery copies ----

int PrjMacro::SlotOfRecoveryNumber(int number) const {
    // Only used slots count, so the number of a closed project is free to be given out again.
    for (int i = 0; i < MacroSlotCount; ++i)
        if (Slots[i].State == MacroUsed && Slots[i].RecoveryNumber == number)
            return i;
    return -1;
}

// Keeps a number already given; otherwise takes the lowest one no open project has: with 0, 1 and
// 3 in use the result is 2.
int PrjMacro::RecoveryNumberOf(int slot) {
    if (Slots[slot].RecoveryNumber >= 0)
        return Slots[slot].RecoveryNumber;
    int number = 0;
    while (SlotOfRecoveryNumber(number) >= 0)
        ++number;
    Slots[slot].RecoveryNumber = number;
    return number;
}

// For the current project the working set is asked, as its slot may be out of date; for others the
// slot's flag and stored key count decide.
bool PrjMacro::RecoveryModified(int number) const {
    const int slot = SlotOfRecoveryNumber(number);
    if (slot < 0)
        return false;
    // Only what the close question asks about: changed, with keys to save.
    if (WorkingValid && slot == CurrentProject)
        return Modified && KeyCount > 0;
    const MacroLink& link = Slots[slot];
    return link.Modified && (link.HeaderImage[32] | link.HeaderImage[33]) != 0;
}

AnsiString PrjMacro::RecoveryFileName(int number) const {
    const int slot = SlotOfRecoveryNumber(number);
    if (slot < 0)
        return AnsiString();
    return WorkingValid && slot == CurrentProject ? FileName : Slots[slot].FileName;
}

// Builds the file image in memory from the newest state of the project. Returns false for an
// unknown number or a slot without keys.
bool PrjMacro::RecoveryImage(int number, std::vector<uint8_t>& bytes) const {
    const int slot = SlotOfRecoveryNumber(number);
    if (slot < 0)
        return false;
    uint32_t checksum = 0;
    if (WorkingValid && slot == CurrentProject)
        return BuildMacroImage(Keys, ProjectName, bytes, checksum);
    const MacroLink& link = Slots[slot];
    return link.Keys && BuildMacroImage(*link.Keys, link.ProjectName, bytes, checksum);
}

// Brings a recovery copy back as an open project under its old number; refused if an open project
// already has that number. The copy is read before AllocateMacroProject, so an unreadable file
// leaves the current project alone.
bool PrjMacro::RestoreMacroCopy(int number, const AnsiString& copy, const AnsiString& original) {
    if (SlotOfRecoveryNumber(number) >= 0)
        return false;
    std::ifstream in(vcl::NativePath(copy), std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const bool hadProject = WorkingValid != 0;
    if (!AllocateMacroProject())
        return false;
    if (!ReadMacroBytes(file)) {
        EmptyWorkingSet();
        if (hadProject)
            LoadMacroProject();
        return false;
    }
    // The project takes the name of its original file, not of the copy, and counts as changed, so
    // a later save goes to the original and closing asks first if it has keys.
    FileName = original;
    Modified = 1;
    AddWorkingProject(number);
    PaintMacroGrid();
    UpdateMacroCommands();
    return true;
}
