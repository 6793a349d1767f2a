// The macro projects: up to 50 open collections of up to 256 macro keys, the
// macro tree, the *.PRT file, the key canvas and the drag of a key's code onto
// the key-code grid.
#pragma once

#include "AnsiString.h"
#include "Controls.h"
#include "Icons.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CodeDef;
struct SlotEntry;
class TForm;

constexpr int MacroProjectLimit = 50;
constexpr int MacroSlotCount = MacroProjectLimit + 1;
constexpr int MacroKeyLimit = 256;
// Bytes of a *.PRT header, and of the part of it a slot keeps.
constexpr int MacroHeaderSize = 256;
constexpr int MacroHeaderImageSize = 36;
// Longest project name a *.PRT header holds.
constexpr int MacroNameBytes = 31;

// Key and slot states.
enum : uint8_t { MacroUsed = 0, MacroDeleted = 1, MacroFree = 3 };
// Key types.
enum : uint8_t { MacroNoType = 0, MacroControlCode = 1, MacroIrCode = 2 };

// An icon handle shared by the copies of a key.
using MacroIcon = std::shared_ptr<HICON__>;

struct MacroDef {
    uint8_t State = MacroFree;
    uint8_t Selected = 0;
    uint8_t Type = MacroNoType;
    AnsiString Name;
    AnsiString Code;
    MacroIcon Icon;
    uint16_t IconWidth = 0;
    uint16_t IconHeight = 0;
    // The icon image bytes as an .ico file and a *.PRT file keep them.
    std::vector<uint8_t> IconData;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

using MacroKeys = std::array<MacroDef, MacroKeyLimit>;

struct MacroLink {
    uint8_t State = MacroFree; // 0 open, 1 closed, 3 free
    uint8_t Modified = 0;
    uint8_t HeaderImage[MacroHeaderImageSize] = {};
    AnsiString FileName;
    AnsiString ProjectName;
    uint16_t KeyNameCounter = 1;
    std::unique_ptr<MacroKeys> Keys;
    // The recovery document that keeps this project, -1 before it is in use.
    int RecoveryNumber = -1;
};

// The kind of the recovery document of that number: "macro-N".
std::string MacroRecoveryKind(int number);

class PrjMacro {
public:
    PrjMacro();

    // Back to no open macro project (start-up).
    void ResetPrjMacro();

    // Commands.
    void NewMacroProject();
    void ImportMacroFile();
    void SaveMacroProject();
    void SaveMacroProjectAs();
    void RenameMacroProject();
    void CloseMacroProject();
    void AddMacroKey();
    void DeleteMacroKey();
    void EditMacroKey();
    void SelectMacroProject(int node);
    void BuildMacroTree();
    void CloseAllMacroProjects();
    void UpdateMacroCommands();

    // Macro projects and their slots.
    void StoreMacroProject();
    // The working set becomes a new macro project in the first free slot (with that
    // recovery number, or one of its own when -1), its tree node selected.
    void AddWorkingProject(int recoveryNumber);
    void LoadMacroProject();
    bool AllocateMacroProject();
    // The working set without keys, counters and file name.
    void EmptyWorkingSet();
    // The tree node text of the working set.
    AnsiString NodeText() const;
    int OpenSlotIndex(int node) const;
    int FirstFreeSlot() const;

    // The *.PRT file of the working set, written to fileName; false after the box.
    bool WriteMacroFile(const AnsiString& fileName);
    bool ReadMacroFile();
    // The file bytes of the working set (false when a text does not fit).
    bool BuildMacroFile(std::vector<uint8_t>& file);
    // Reads the keys of a whole file into the working set; false after a box.
    bool ReadMacroBytes(const std::vector<uint8_t>& file);
    // The file bytes of the keys in use under a project name, touching nothing else.
    static bool BuildMacroImage(const MacroKeys& keys, const AnsiString& projectName,
                                std::vector<uint8_t>& file, uint32_t& checksum);

    // The recovery document of each number: the open project it keeps, changed and
    // with keys to save; its file; the bytes a save would write; a copy restored as a
    // new project of that number, marked changed and named as original.
    bool RecoveryModified(int number) const;
    AnsiString RecoveryFileName(int number) const;
    bool RecoveryImage(int number, std::vector<uint8_t>& bytes) const;
    bool RestoreMacroCopy(int number, const AnsiString& copy, const AnsiString& original);

    // Icons of the current key.
    bool LoadMacroIcon(TForm* into);
    // An icon of the system size from image bytes (null when they do not decode).
    static MacroIcon MakeIcon(const std::vector<uint8_t>& bytes);

    // The canvas.
    void PaintMacroGrid();
    void PaintMacroKey(int key);
    void DrawMacroKey(int key, bool pressed);
    void MacroMouseDown(int x, int y, TMouseButton button);
    void MacroMouseMove(int x, int y);
    void MacroMouseUp();
    // A drag in progress no longer drops onto the row it found.
    void ForgetDropTarget();
    // Columns of the grid for a scroll box width.
    static int MacroColumns(int boxWidth);
    // Places the keys in use and sizes the canvas; returns the number of rows.
    int LayoutMacroKeys();
    // The key in use under a canvas point, -1 for none.
    int MacroKeyAt(int x, int y) const;

    uint16_t KeyCount = 0;
    uint16_t KeyNameCounter = 1;
    uint16_t ProjectCount = 0;
    uint16_t ProjectNameCounter = 1;
    uint16_t CurrentKey = 0;
    uint16_t CurrentProject = 0;
    uint8_t WorkingValid = 0;
    CodeDef* DropEntry = nullptr;
    SlotEntry* DropSlot = nullptr;
    uint16_t DropRow = 0;
    uint16_t HitRow = 0;
    uint32_t RunningChecksum = 0;
    uint32_t ByteCounter = 0;
    AnsiString FileName;
    AnsiString ProjectName;
    TCursor NoDropCursor = crNoDrop;
    TCursor DropCursor = crHandPoint;
    std::array<MacroLink, MacroSlotCount> Slots;
    MacroKeys Keys;
    uint8_t KeyPressed = 0;
    uint8_t IgnoreNextPress = 0;
    uint8_t ChosenIR = 0;
    uint8_t DragState = 0;
    uint16_t VersionRead = 0;
    uint8_t Modified = 0;
    uint8_t CloseCancelled = 0;
    AnsiString ExchangeName;
    AnsiString ExchangeCode;
    AnsiString ExchangeText;

private:
    // The open slot kept by that recovery document, -1 for none.
    int SlotOfRecoveryNumber(int number) const;
    // The slot's recovery number, the lowest free one given when it has none yet.
    int RecoveryNumberOf(int slot);
    bool ChooseMacroSaveName(bool presetName);
    bool AskMacroOpenName();
    void SetMacroNodeText();
    void ReleaseSlot(MacroLink& slot);
    void DrawFocus(int key, bool on);
};

extern PrjMacro MyPrjMacro;

// The text with every carriage return and line feed removed.
AnsiString WithoutLineBreaks(const AnsiString& text);

// The *.PRT magics by version.
extern const char* const MacroMagicV5;
extern const char* const MacroMagicV4;
extern const char* const MacroMagicOld;
