// The open controller project: header, serial settings, the key and script
// slots, the memory image and the variables; the texts that label its settings,
// the reset to a new project and the project tree of the main window.
#pragma once

#include "AnsiString.h"

#include <array>
#include <cstdint>
#include <memory>

class TTreeNode;

// Number of key and script slots; one spare slot follows them.
constexpr int SlotCount = 4000;
// Code rows of a key; the last one takes a row shifted off the end.
constexpr int CodeRowCount = 257;
constexpr int VariableSlotCount = 1024;
constexpr int MemoryImageSize = 4096;

// Slot, row and variable states.
enum : uint8_t { StateUsed = 0, StateDeleted = 1, StateFixed = 2, StateFree = 3 };

// Views of the main window's right-hand side.
enum : uint8_t {
    ViewProject = 0,
    ViewKey = 2,
    ViewMemory = 3,
    ViewVariables = 4,
    ViewScript = 5,
    ViewSerial = 6
};

// One code row of a key.
struct CodeDef {
    uint8_t RowState = StateFree;
    uint8_t RowKind = 3;
    uint8_t Channel = 0;
    AnsiString Name;
    AnsiString Content;
    // The content the row had for each kind of target.
    AnsiString KeptSerial;
    AnsiString KeptIr;
    AnsiString KeptRelay;
};

struct BtnDef {
    uint16_t KeyId = 0;
    uint16_t KeySetting = 0;
    uint16_t RowCount = 0;
    uint16_t DeviceRowCount = 0;
    uint16_t NameCounter = 0;
    AnsiString Name;
    std::array<CodeDef, CodeRowCount> CodeRows;
};

struct ScriptButton {
    uint16_t StartId = 0;
    uint16_t EndId = 0;
    uint16_t MaxRunTime = 0; // units of 100 ms
    AnsiString Name;
    AnsiString Source;
};

struct SingleVariable {
    int32_t InitialValue = 0;
    AnsiString Name;
};

// A key or script slot; it owns its record.
struct SlotEntry {
    uint8_t SlotState = StateFree;
    std::unique_ptr<BtnDef> Key;
    uint8_t IsScript = 0;
    std::unique_ptr<ScriptButton> Script;
};

struct VariableSlot {
    uint8_t VariableState = StateFree;
    std::unique_ptr<SingleVariable> Variable;
};

struct PrjHeaderRecord {
    AnsiString ProjectName;
    AnsiString Version;
    uint16_t KeyCount = 0;
    uint16_t HeaderWord = 0xFFFF;
    uint16_t DeviceAddress = 1;
};

// Settings byte: bits 0-1 parity, bit 2 stop bits, bit 3 eight data bits.
// Baud index 2-9 names BaudRateNames[index - 2].
struct PrjTree {
    PrjHeaderRecord PrjHeader;
    uint8_t DeviceSerial[2] = {0x08, 5};
    uint8_t Ports[2][2] = {{0x08, 5}, {0x08, 5}};
    uint8_t PortInterfaces[2] = {1, 1};
    uint8_t DeviceInterface = 1;
    uint8_t CodeMode = 0;
    std::array<SlotEntry, SlotCount + 1> Slots;
    uint8_t Modified = 0;
    uint8_t ViewMode = ViewProject;
    uint16_t SlotNameCounter = 1;
    AnsiString WriteFileName;
    uint8_t MemoryImage[MemoryImageSize] = {};
    std::array<VariableSlot, VariableSlotCount> Variables;
};

extern PrjTree MyTree;

// The vocabulary of the views.
extern const char* const TwoColumnHeader[2];
extern const char* const CodeGridHeader[4];
extern const char* const ProjectLabels[3];
extern const char* const SerialLabels[7];
extern const char* const ParityNames[3];
extern const char* const StopBitNames[2];
extern const char* const DataBitNames[2];
extern const char* const BaudRateNames[8];
extern const char* const DelayUnitNames[3];
extern const char* const InterfaceNames[2];
extern const char* const CodeModeNames[2];
extern const char* const VariableHeader[2];

// Makes the record a new, empty project; the memory image is kept.
void ResetProject(PrjTree& tree);
// Rebuilds the main window's project tree and selects its last node.
void BuildProjectTree(PrjTree& tree);
// The decimal text of value, left-padded with "0" to width; never cut.
AnsiString PadNumber(int value, int width);
// Index of the first variable slot that is not in use.
int FirstFreeVariable(const PrjTree& tree);
