// The project controller: every change the main window makes to MyTree goes
// through it (slots, code rows, cells, variables), with the editing state of
// the key-code grid, the code history, the command availability and the undo
// ring.
#pragma once

#include "PrjTree.h"
#include "SysUtils.h"

#include <array>
#include <cstdint>
#include <vector>

// A slot and its key or script, as copied for undo and the key clipboard.
struct SlotImage {
    uint8_t SlotState = StateFree;
    uint8_t IsScript = 0;
    ScriptButton ScriptImage;
    BtnDef KeyImage;
};

// One recorded slot of an undo step.
struct DoObjectStruct : SlotImage {
    // Add: the tree position the slot was inserted after; delete: the node's
    // absolute index; change: the slot ordinal.
    uint16_t Position = 0;
    uint16_t GridRow = 0;
};

enum : uint8_t { StepAdd = 1, StepDelete = 2, StepChange = 3 };
constexpr int UndoRingSize = 64;

struct DoBufferStruct {
    uint8_t Current = 0;
    uint8_t Count = 0;
    uint8_t WriteIndex = 0;
    uint8_t Undone = 0;
    uint8_t Kinds[UndoRingSize] = {};
    std::array<DoObjectStruct, UndoRingSize> Before;
    std::array<DoObjectStruct, UndoRingSize> After;
};

struct DoTempStruct {
    uint8_t Kind = 0;
    DoObjectStruct Before;
    DoObjectStruct After;
};

struct ButtonCopyStructType;
struct ProjectFile;
struct SigningKeySet;

// Conditions of a compile (and of the readers' checks).
enum : uint8_t {
    CompileGood = 0,
    CompileCodeCut = 1,
    CompileTooManyCodes = 2,
    CompileEmptyKey = 3,
    CompileNothing = 4,
    CompileIllegalFile = 5,
    CompileTooBig = 6,
    CompileKeyTooBig = 7,
    CompileBadScript = 8
};
// Warning flags of a compile.
enum : uint8_t {
    WarnEmptyKey = 0x01,
    WarnNoKeys = 0x02,
    WarnCodeCut = 0x04,
    WarnTooBig = 0x08,
    WarnKeyTooBig = 0x10
};

// Copies a slot's fields and its record's contents into an image.
void TakeSlotImage(const SlotEntry& slot, SlotImage& image);
// Copies an image's key or script contents (ids included) into the slot's record.
void ApplySlotImage(const SlotImage& image, SlotEntry& slot);

constexpr int CodeHistorySize = 101;

class PrjData {
public:
    // Slots, addressed by ordinal (the n-th used slot from 1).
    SlotEntry* FindSlot(int n);
    bool KeyIdInUse(int id) const;
    SlotEntry* NewSlot(int treeIndex, bool script);
    void AddScript(int treeIndex, bool script);
    void AddKey(int treeIndex) { AddScript(treeIndex, false); }
    void PasteSlot(const ButtonCopyStructType& clip, int treeIndex);
    void InsertSlotNode(int treeIndex, const AnsiString& name);
    bool RemoveSlot(int n, bool ask);
    void DeleteSlot(int n);
    void Rename(int n);

    // Code rows of the key of ordinal n, addressed by grid row.
    CodeDef* GetCodeRow(int n, int gridRow);
    CodeDef* InsertRow(int n, uint8_t kind, int gridRow);
    void InsertCodeRow(int n, uint8_t kind, int gridRow);
    void PasteCodeRow(const CodeDef& clip, int n, int gridRow);
    void DeleteCodeRow(int n, int gridRow);
    void ShowInsertedRow(int n, int gridRow);
    static void InitCodeRows(BtnDef& key);
    // Rows 0 and 1: the press-code and repeat-code heads with a serial target.
    static void InitHeadRows(BtnDef& key);
    int CountDeviceRows(BtnDef& key);
    // A code row of a device output from the tool bar.
    void InsertDeviceCode(int n, int gridRow, uint8_t kind, uint8_t channel, int value);

    // Cells of the key-code grid.
    void StartCellEdit(int column, int row, int n);
    void OpenPickList(const AnsiString& list);
    void OpenDelayEditor();
    void CancelDelayEdit();
    void TakeDelayEdit();
    bool StoreCell(int level, int n, int listIndex, int column, int row);
    bool SetRowTarget(CodeDef& row, const AnsiString& target, int gridRow);
    static void KeepRowCode(CodeDef& row);
    static void RestoreRowCode(CodeDef& row);
    void EditKeyId(int n);
    void StartIdChoices(const ScriptButton& script);
    void ScriptFieldEdit(int column, int row, int n);
    void PortSettingChoices(int row, int nodeIndex);
    // Forgets the slot and code row of the cell edit, before the slots or rows
    // they name are freed, moved or overwritten.
    void ForgetEditedRow();
    // Takes the script editor's text into the script of ordinal n.
    bool StoreScriptText(int level, int n);

    // Texts and ids.
    bool CheckCodeText();
    static int CodeByteCount(const AnsiString& text);
    void RememberCode(const AnsiString& text);
    static int DelayMs(const AnsiString& text);
    static int EventHandlerIndex(int id);
    static AnsiString KeyIdText(int id);
    static uint16_t KeyIdFromText(const AnsiString& text);

    // Variables.
    void AddVariable();
    void DeleteVariable(int index);
    void EditVariableCell(int column, int row);
    // The variables branch of the cell editor's exit; false when refused.
    bool StoreVariableEntry(const AnsiString& text, int column, int row);
    // Declares the variables to the compiler; -1 when a name does not get the
    // next interpreter variable 16 + k (FailedVariable then tells which).
    int DeclareVariables();
    // The variable a failed declaration stopped at, as a message names it.
    AnsiString FailedVariableText() const;
    int FailedVariable = -1;

    // The grid: contents, columns, the pending entry.
    void ShowSelectionGrid(PrjTree& tree, int n);
    void FitColumns();
    bool CheckCellText(const AnsiString& text);
    // The live check of a code cell's text: sets CodeValid (or, on a relay
    // row, takes the text's relay form into EditText).
    void CheckCodeInput(const AnsiString& text);
    bool CommitPendingEdit();
    // Stores the open editor's entry as its exit does; false when storing failed.
    bool StorePendingEntry(bool delayEditor);
    void UpdateKeyAddCommand();
    void UpdateCodeAddCommands(int deviceRows);
    void UpdateDelayAddCommands();

    // The project definition file.
    bool WriteFileBytes(ProjectFile& file, const void* bytes, size_t count);
    bool WriteTextItem(ProjectFile& file, uint8_t kind, const AnsiString& text);
    bool WriteNameItem(ProjectFile& file, const AnsiString& text);
    // Writes the project to its file, or to fileName, which the project takes as its
    // file only once written; false after the refusal or write-error box.
    bool SaveProjectFile();
    bool SaveProjectFile(const AnsiString& fileName);
    bool BuildProjectFile(ProjectFile& file);
    bool ReadProjectFile(const AnsiString& name);
    void NewProject();
    bool OpenProjectFile();
    // Where the project's file dialogs start: the open project's folder, else that of
    // the project closed last; empty when there is neither.
    AnsiString ProjectFolder() const;
    void SaveProject();
    void SaveProjectAs();
    void CloseProject();
    bool AskProjectSaveName();
    bool AskProjectOpenName();
    // Reads the file of that name into the project; a refused file leaves a
    // new, empty project without a file name.
    bool LoadProjectFile(const AnsiString& name);
    // The bytes a save would write, leaving the compile's counters as they were;
    // false (after the save's box) when the project cannot be written now.
    bool RecoveryImage(std::vector<uint8_t>& bytes);
    // Opens a recovery copy as the project of original (empty: never saved), changed.
    bool RestoreProjectCopy(const AnsiString& copy, const AnsiString& original);
    static void ClearKeyCodes(BtnDef& key);
    static int CountFileCodes(const BtnDef& key);
    static uint32_t SumFileCodeSizes(const BtnDef& key);

    // Older layouts of the project definition file.
    bool ReadOldProjectHeader(ProjectFile& file);
    bool ReadProjectRecordsV30(ProjectFile& file);
    bool ReadOldProjectFile(ProjectFile& file);

    // The compile to the download image (*.PDC).
    bool compile_project();
    // The signed image of the project in memory; false after a fatal
    // condition, whose box has been shown.
    bool BuildDownloadImage(std::vector<uint8_t>& image, const SigningKeySet& keys, TDateTime when);
    // The body before protection; false after a fatal condition. outputName
    // is named by the box of a failed variable declaration.
    bool BuildDownloadBody(std::vector<uint8_t>& body, const AnsiString& outputName);
    bool CheckUniqueKeyIds();
    int MeasureKeyCodes(const BtnDef& key);
    bool PackKeyCodes(const BtnDef& key, std::vector<uint8_t>& stream);
    bool WriteBodyHeader(std::vector<uint8_t>& stream);
    bool ReportCompileStatus(const AnsiString& name);
    bool ReportFileStatus(ProjectFile& file, const AnsiString& name);
    void ShowCompileResult(const AnsiString& text);
    // Reading a download body back into a project.
    bool discompile_project();
    // Reads the body of that file into the project; a refused file leaves a
    // new, empty project.
    bool LoadBodyFile(const AnsiString& name);
    bool CheckBodyFile(ProjectFile& file);
    void SetProjectFromBodyHeader();
    void InsertDelayRow(BtnDef& key, int milliseconds, int row);

    // Commands.
    void UpdateCommands(int context);
    bool LockEditing();
    void ShutdownCleanup();

    // Undo ring.
    void ResetUndo();
    bool CanUndo() const;
    bool CanRedo() const;
    void BeginAddStep() { DoTemp.Kind = StepAdd; }
    void BeginDeleteStep() { DoTemp.Kind = StepDelete; }
    void BeginChangeStep() { DoTemp.Kind = StepChange; }
    void RecordBefore(const SlotEntry& slot, int position);
    void RecordAfter(const SlotEntry& slot, int position, int gridRow);
    void CommitUndoStep();
    void Undo();
    void Redo();

    uint8_t CodeValid = 0;
    uint16_t HistoryCount = 0;
    AnsiString CodeHistory[CodeHistorySize];
    uint16_t ColumnWidths[4] = {128, 128, 128, 128};
    AnsiString EditText;
    uint8_t InputKind = 0;
    uint8_t NewCancelled = 0;
    // The file of the last project closed: an open without a project file of its
    // own starts in its folder.
    AnsiString LastProjectFile;
    uint8_t CloseConfirmed = 0;
    uint32_t DelayTotal = 0;
    uint16_t FileChecksum = 0;
    uint32_t BytesWritten = 0;
    uint16_t RecordCounter = 0;
    uint16_t VersionRead = 0;
    uint8_t EditorExitSuppressed = 0;
    uint8_t InputAccepted = 1;
    uint16_t LockedRow = 0;
    uint16_t LockedNode = 0;
    uint16_t CaretPos = 0;
    SlotEntry* CurrentSlot = nullptr;
    CodeDef* CurrentCodeRow = nullptr;
    DoBufferStruct DoBuffer;
    DoTempStruct DoTemp;
    // The last compile.
    uint8_t CompileStatus = CompileGood;
    uint8_t CompileWarnings = 0;
    // The keys the last compile found without codes, in order, comma separated.
    AnsiString EmptyCodeKeys;
    uint32_t ByteSum = 0;
    uint32_t FirstScriptOffset = 0;
    uint32_t SizeCounter = 0;
    uint32_t KeyDataLength = 0;
    // The body header read back: format, end-mark offset, record count,
    // checksum and device address.
    uint16_t BodyFormat = 0;
    uint32_t BodyEndMark = 0;
    uint16_t BodyRecords = 0;
    uint32_t BodyChecksum = 0;
    uint8_t BodyDeviceAddress = 0;

private:
    void RecreateStepSlot(const DoObjectStruct& record, int position);
    void RemoveStepSlot(int n);
    void RestoreStep(const DoObjectStruct& record, const DoObjectStruct& after);
    void SqueezeSlots();
    void ShowStoredCell(int column, int row);
    bool WriteProjectRecords(ProjectFile& file);
    // The save dialog and the overwrite question; the name chosen, empty when cancelled.
    AnsiString ChooseSaveName();
    // The save question before the project goes; false when cancelled.
    bool SaveBeforeClosing();
    void ShowFileState();
    bool WriteProjectHeader(ProjectFile& file);
    bool ReadProjectHeader(ProjectFile& file);
    bool ReadProjectRecords(ProjectFile& file);
    bool ReadNameItem(ProjectFile& file);
    bool ReadCodeItem(ProjectFile& file, uint8_t* head);
    bool ReadKeyRecord(ProjectFile& file, const uint8_t* head, int& slot);
    bool ReadKeyRecordV30(ProjectFile& file, const uint8_t* head, int& slot);
    bool ReadOldKeyRecord(ProjectFile& file, uint16_t keyId, int count, int& slot);
    // A text with a 1- or 2-byte length and no item head, into EditText.
    bool ReadShortText(ProjectFile& file, int lengthBytes);
    // The header of the current (old false) or the older magic.
    bool CheckProjectHeader(ProjectFile& file, bool old);
    void AddCompileBytes(std::vector<uint8_t>& stream, const void* bytes, size_t count);
    bool ReadBodyRecords(ProjectFile& file);
};

extern PrjData MyPrjData;
