// The helper behind the property dialogs of panel objects, system keys and
// macros: working copy, control map, number checks, colour, font, icon and
// shape choices, preview, the one undoable apply, the discard prompt, and the
// code-list grid of key-like objects.
#pragma once

#include "AnsiString.h"
#include "BatchCode.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;
class TComboBox;
class TControl;
class TEdit;
class TFont;
class TImage;
class TLabel;
class TPanel;
class TStringGrid;

// Controls of one property; null where the dialog has none.
struct ControlMapEntry {
    TLabel* TitleHolder = nullptr;
    TEdit* ValueEdit = nullptr;
    TComboBox* ChoiceCombo = nullptr;
    TPanel* ValuePanel = nullptr;
    TControl* ValueDisplay = nullptr;
};

// Rows of the frame-shape combo boxes and their (style, shape code).
struct ShapeTableRow {
    uint8_t Style;
    uint8_t Shape;
};
inline constexpr int ShapeRowCount = 10;
extern const char* const ShapeNames[ShapeRowCount];
extern const ShapeTableRow ShapeTable[ShapeRowCount];

// One row of a code list.
class EditCtlCode {
public:
    uint8_t kind = 0;
    AnsiString name;
    AnsiString code;
};

inline constexpr int CodeRowsAllocated = 524;
// Code rows the object's list holds.
inline constexpr int MaxCodeRows = 256;
// Grid rows (header included) below which the add commands stay enabled.
inline constexpr int CodeGridRowLimit = 256;

class TBaseSet {
public:
    TBaseSet();
    ~TBaseSet();
    TBaseSet(const TBaseSet&) = delete;
    TBaseSet& operator=(const TBaseSet&) = delete;

    // Control map.
    void AllocControlMap(int count, bool withPressedMap);
    void SetControlMapEntry(int index, const ControlMapEntry& entry,
                            const ControlMapEntry* pressedEntry = nullptr);
    bool GetControlMapEntry(int index, ControlMapEntry& entry, ControlMapEntry& pressedEntry) const;

    void BeginEdit(AllProjectObjectBaseClassV0100* object, AllProjectObjectBaseClassV0100* workCopy,
                   TImage* previewImage, TImage* pressedPreviewImage);

    // Position and size edits; kinds 0 top, 1 left, 2 height, 3 width, 4 small
    // height, 5 small width.
    void NumberEditEnter(TEdit* edit);
    void NumberEditKeyPress(TEdit* edit, char& key);
    void NumberEditChange(TEdit* edit, int kind);
    void NumberEditExit(TEdit* edit, int kind);

    void PickColor(TPanel* panel, const AnsiString& title, bool pressed);
    void ShowColorPanel(TPanel* panel);
    void EditCaption(TPanel* panel, const AnsiString& title, TFont* font);
    void PickFont(TPanel* panel, const AnsiString& title, TPanel* captionPanel);
    // The icon chooser with the look's icon; its choice goes to TakeIcon.
    void PickIcon(TPanel* iconPanel, TPanel* colourPanel, bool pressed,
                  TPanel* pressedColourPanel = nullptr);
    // The icon of a look takes the icon image of the handle (the chooser's answer);
    // nothing changes when the project holds no such icon.
    void TakeIcon(TPanel* iconPanel, TPanel* colourPanel, bool pressed, uint32_t iconHandle);
    void DeleteIcon(TPanel* iconPanel, TPanel* colourPanel, bool pressed);
    void ShapeComboChange(TComboBox* combo, const AnsiString& styleTitle);
    void ComboChange(TLabel* titleHolder, TControl* valueControl);
    void DrawPreview();
    void CopyToObject();
    // Dialogs with a code list call CheckCodeRowCount first and stay open when it
    // refuses; Commit refuses such a list as well and then applies nothing.
    bool Commit(bool force, uint8_t pressedState, EditCtlCode* rows, TStringGrid* grid);
    bool CanDiscard(bool force);

    // Code list.
    void LoadCodeList(TStringGrid* grid, EditCtlCode* rows);
    // False (with the warning, nothing written) when the grid holds more rows than
    // the object's list takes.
    bool CheckCodeRowCount(TStringGrid* grid);
    void ApplyCodeList(TStringGrid* grid, EditCtlCode* rows);
    // False when the row array is full.
    bool InsertCodeRow(TStringGrid* grid, EditCtlCode* rows);
    // The step every add command ends with: a new row after the current one with the
    // cells of its kind, then the columns fitted.
    void AddRow(TStringGrid* grid, EditCtlCode* rows, const EditCtlCode& row);
    // An accepted edit of the current row: the row and its cells, the columns fitted.
    void ReplaceRow(TStringGrid* grid, EditCtlCode* rows, const EditCtlCode& row);
    void DeleteCodeRow(TStringGrid* grid, EditCtlCode* rows);
    void MoveCodeRowUp(TStringGrid* grid, EditCtlCode* rows);
    void MoveCodeRowDown(TStringGrid* grid, EditCtlCode* rows);
    // Row commands: each shows its picker and adds the row of an accepted answer.
    void AddCodeRow(TStringGrid* grid, EditCtlCode* rows);
    void AddLibraryCodeRow(TStringGrid* grid, EditCtlCode* rows);
    void AddX10Row(TStringGrid* grid, EditCtlCode* rows);
    void AddLearnedIRRow(TStringGrid* grid, EditCtlCode* rows);
    void AddIRFileRow(TStringGrid* grid, EditCtlCode* rows);
    void AddIRLibraryRow(TStringGrid* grid, EditCtlCode* rows);
    void AddOBRURow(TStringGrid* grid, EditCtlCode* rows);
    void AddDelayRow(TStringGrid* grid, EditCtlCode* rows);
    void AddKeyLinkRow(TStringGrid* grid, EditCtlCode* rows);
    // A double click on a row: its picker preset with the row, the answer written back.
    void EditCodeRow(TStringGrid* grid, EditCtlCode* rows);
    // The link chooser's rebuild flag and the handle of the object being edited.
    static void SetLinkOwner(uint8_t flag, uint32_t handle);
    void FitCodeGridColumns(TStringGrid* grid);
    // Open macro: the rows of a macro code file after the last row (links and
    // unknown kinds skipped). Save macro: the rows to a macro code file; nothing
    // in the empty-list state.
    void OpenMacroFile(TStringGrid* grid, EditCtlCode* rows);
    void SaveMacroFile(TStringGrid* grid, const EditCtlCode* rows);
    // The grid holds no code: two rows, the first data cell empty.
    static bool IsEmptyList(TStringGrid* grid);
    // Whether the add commands may add another row.
    static bool CanAddRows(TStringGrid* grid);
    // The three cells of a row by its kind.
    static void RowCells(const EditCtlCode& row, AnsiString& label, AnsiString& name,
                         AnsiString& shown);

    static AnsiString X10CodeText(uint32_t value);
    static void DelayText(AnsiString& text, const AnsiString& code);
    static uint8_t HexDigitValue(char c);
    static uint16_t HexTextToBytes(const AnsiString& text, std::vector<uint8_t>& bytes);

    // What the pickers are preset with and what a row becomes from their answers.
    // X10: the combo indices of a code (0 for any index outside the lists); the
    // code of three indices.
    static void X10Indices(const AnsiString& code, int& house, int& unit, int& function);
    static AnsiString X10Code(int house, int unit, int function);
    // The repeat count in the third byte of a learned IR or OBRU code; 4 when the
    // code is shorter.
    static int CodeRepeatCount(const AnsiString& code);
    // Delay: tenths of a second of a code, and the code of tenths (with a blank
    // after each byte, as the add command writes it, or without).
    static int DelayTenths(const AnsiString& code);
    static AnsiString DelayCode(int tenths, bool blanks);
    // The Pronto words of an OBRU code, each as 4 hex digits and a blank: word 0
    // less 2, halved, gives their number; only words the code holds are written.
    static AnsiString ProntoWordsText(const AnsiString& code);
    static EditCtlCode MakeRow(uint8_t kind, const AnsiString& name, const AnsiString& code);

    // Fields in the order of the class.
    TImage* PreviewImage = nullptr;
    TImage* PressedPreviewImage = nullptr;
    AnsiString SavedText;
    int SavedCaret = 0;
    uint16_t ColumnWidths[6] = {};
    int ControlMapCount = 0;
    ControlMapEntry* ControlMap = nullptr;
    ControlMapEntry* PressedControlMap = nullptr;
    AllProjectObjectBaseClassV0100* WorkCopy = nullptr;
    uint8_t Modified = 0;
    uint8_t SavedPressedState = 0;
    uint8_t KeyIdEnabled = 0;
    uint16_t KeyId = 0;
    AnsiString KeyIdChoices;
    uint8_t Latching = 0;
    uint8_t GroupNumber = 0;
    uint8_t Semaphore = 0;
    uint8_t KeyValue = 0;
    AnsiString ByteChoices;
    AnsiString RepeatRateText;
    AllProjectObjectBaseClassV0100* EditedObject = nullptr;

private:
    int ValidNumber(int kind, int value) const;
    void FillEntry(const ControlMapEntry& entry, const AnsiString& title, const AnsiString& value);
    void SetRowCells(TStringGrid* grid, int row, const EditCtlCode& code);
    static void CopyGridRow(TStringGrid* grid, int from, int to);
    // The IR file picker's answer replaces the current row.
    void EditIRFileRow(TStringGrid* grid, EditCtlCode* rows);
};
