// The designer's main window: an MDI parent holding the page windows, the open
// project with its tree views and icon list, every menu and tool-bar command
// switched on and off by number, the zoom of the page windows, the status bar and
// the background of the client area.
#pragma once

#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "ExtDlgs.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Kqopenpicturedialog.h"
#include "LibraryChanges.h"
#include "Menus.h"
#include "PageControls.h"
#include "Splitters.h"
#include "StatusBars.h"
#include "StdCtrls.h"
#include "ToolBars.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class AllProjectObjectBaseClassV0100;
class EditCtlCode;
class IconImageObjectBaseClassV0100;
class KQBitmap;
class ProjectObjectBaseClassV0100;
class TStream;
class TSubForm;

// Width, height and top of a new object; read as signed 16-bit values.
extern int32_t NewObjectWidth;
extern int32_t NewObjectHeight;
extern int32_t MinObjectTop;
// The size the designer's window gives a new object (or a record without one).
void SetDesignerObjectSize();

// Counters of the hidden version screen's key sequence.
extern uint8_t DeviceRefusals;
extern uint8_t PageRefusals;

// The window title while no project has a file name.
extern const char* const MainWindowTitle;
// The caption after a project was closed.
extern const char* const ClosedProjectTitle;
// Type text of the macro code file.
extern const char* const MacroCodeFileType;

// One row of the design-tool table: kind (1 choice list, 2 colour, 3 font,
// 4 dialog, 0 end), menu item, tool button, property id, choice list, value
// field and tool id.
struct ToolTableRow {
    int32_t Kind = 0;
    TMenuItem* MenuItem = nullptr;
    TToolButton* Button = nullptr;
    int32_t PropertyId = 0;
    const char* ChoiceList = nullptr;
    void* ValueField = nullptr;
    int32_t ToolId = 0;
};

// Selection and design-tool state shared by the page editor and the commands.
struct TMultiStruct {
    uint8_t GroupMode = 0;
    uint8_t HasSelection = 0;
    uint8_t GroupDrag = 0;
    uint8_t ObjectsCopied = 0;
    int32_t GroupDragStart[2] = {};
    int32_t GroupBounds[4] = {}; // left, top, right, bottom
    uint32_t CopiedHandles[65] = {};
    // Handles held in CopiedHandles: a full list of 65 leaves no room for an end mark.
    int32_t CopiedCount = 0;
    AllProjectObjectBaseClassV0100* LastSelected = nullptr;
    uint8_t ToolActive = 0;
    uint8_t ToolId = 0;
    int16_t SavedCursor = 0;
    uint32_t ToolColor = 0;
    AnsiString ToolShape;
    AnsiString ToolStyle;
    AnsiString ToolBorderWidth;
    AnsiString ToolFilterIconColor;
    AnsiString ToolPressedState;
    TFont* ToolFont = nullptr;
};

// Commands are numbered 1 to 24; a row of command states holds one byte per
// number 0..24 (1 off, 2 on, anything else unchanged).
constexpr int CommandCount = 25;

// The rows of command states that follow the selected object, by its kind.
enum CommandRowKind {
    crPanelObject,
    crDevice,
    crPage,
    crSysDevice,
    crFixedDevice,
    crMacroDevice,
    crIconLibrary,
    crOtherObject,
    CommandRowCount
};
extern const uint8_t CommandRows[CommandRowCount][CommandCount];

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;
    const char* ClassName() const override { return "TMainForm"; }

    // --- Menus -------------------------------------------------------------
    TMainMenu* MainMenu;
    TMenuItem *N1, *NewPrj, *MMOpenProject, *MMSaveProject, *MMSaveAsProject, *MMCloseProject, *N2,
        *N30, *N32, *N33, *N34, *N35, *N31, *N36, *R3, *N37, *E5, *N11, *X1;
    TMenuItem *E1, *D2, *MMNewForm, *MMNewKeyStoke, *MMNewLabel, *MMNewTime, *MMNewTiming,
        *MMNewLock, *V2, *AddVolumnBar, *S4;
    TMenuItem *E2, *U1, *O1, *N12, *C2, *P1, *N13, *A2, *E3, *N15, *N26, *N22, *N23, *S1, *Z1, *K1;
    TMenuItem *D1, *S2, *S3, *T1, *N16, *C3, *B1, *R1, *H1, *N20, *F1, *I1, *P2, *M1;
    TMenuItem *L2, *N7, *N8;
    TMenuItem *V1, *N10, *N14, *N21, *G1, *L3;
    TMenuItem *N3, *N5, *N6;
    TMenuItem *N9, *O3, *A3;
    TPopupMenu* TreePopupMenu;
    TMenuItem *N4, *N17, *N18, *N24;
    TPopupMenu* TreePopupMenu1;
    TMenuItem* N19;

    // --- Tool bars ---------------------------------------------------------
    TControlBar* ControlBar1;
    TToolBar *ToolBar1, *ToolBar2, *ToolBar3, *ToolBar4, *ToolBar5, *ToolBar6, *ToolBar7, *ToolBar8,
        *ToolBar9;
    // ToolBar2
    TToolButton *ToolButton1, *ToolButton3, *ToolButton4, *ToolButton5;
    // ToolBar3
    TToolButton *ToolButton7, *ToolButton8, *ToolButton9, *ToolButton18, *ToolButton17;
    // ToolBar1
    TToolButton *ToolButton6, *ToolButton2, *ToolButton10, *ToolButton19, *ToolButton20,
        *ToolButton21, *ToolButton22, *ToolButton23, *ToolButton61, *ToolButton62, *ToolButton63,
        *ToolButton64, *ToolButton65, *ToolButton66, *ToolButton67;
    // ToolBar4
    TToolButton *ToolButton24, *ToolButton25;
    // ToolBar5
    TToolButton *ToolButton26, *ToolButton27, *ToolButton28, *ToolButton29, *ToolButton30,
        *ToolButton31, *ToolButton32, *ToolButton33, *ToolButton34, *ToolButton35, *ToolButton36,
        *ToolButton37, *ToolButton11, *ToolButton12, *ToolButton40, *ToolButton43;
    // ToolBar7
    TToolButton *ToolButton16, *ToolButton38, *ToolButton39, *ToolButton44, *ToolButton13,
        *ToolButton14, *ToolButton15, *ToolButton41, *ToolButton42;
    // ToolBar8 (alignment, divider ToolButton56) and ToolBar9 (spacing, divider ToolButton55)
    TToolButton *ToolButton45, *ToolButton46, *ToolButton47, *ToolButton56, *ToolButton48,
        *ToolButton49, *ToolButton50;
    TToolButton *ToolButton51, *ToolButton52, *ToolButton53, *ToolButton54, *ToolButton55,
        *ToolButton57, *ToolButton58, *ToolButton59, *ToolButton60;
    TComboBox* ComboBox1; // button style of new objects
    TComboBox* ComboBox2; // zoom

    // --- Status bar, side panel and the rest -------------------------------
    TStatusBar* StatusBar1;
    TPanel* Panel1;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TSplitter* Splitter1;
    TTreeView* TreeView1;    // the object list; hidden, it mirrors the selection
    TTreeView* TreeView2;    // the project tree
    TListView* IconListView; // the icon list
    TFontDialog* FontDialog;
    TColorDialog* ColorDialog;
    TOpenDialog* OpenDialog;
    TSaveDialog* SaveDialog;
    KQOpenPictureDialog* OpenPictureDialog;
    TOpenPictureDialog* OpenPictureDialog2;
    TImageList* SmallImageList;
    TImageList* LargeImageList;
    TImageList* TreeImageList; // node images of the project tree
    TImageList* MainMenuImageList;
    TImageList* SpeedToolBarImageList;
    TImageList* MoveListViewIist; // pictures of the icon list, 32 x 32
    TImage* SubSysBtnImage;       // the key layout picture of the fixed device
    TImage* Image1;
    TImage* Image2;
    TImage* W284Panel;
    TImage* V37Panel;

    // --- Frame -------------------------------------------------------------
    static AnsiString GetTitle();
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void PageControl1DrawTab(TObject* Control, int TabIndex, const TRect& Rect, bool Active);
    void StatusBar1Resize(TObject* Sender);
    void RefreshStatusBar();
    // A message over the whole status bar until its panels are refreshed.
    void ShowStatusText(const AnsiString& text);
    void ShowCursorPosition(int x, int y);
    void SetCurrentObject(AllProjectObjectBaseClassV0100* object);
    // The window's own start of GDI+ (shared with every other user of it).
    void StartGdiPlus();
    void StopGdiPlus();
    // Paints the client area: the prepared background, rebuilt when the size changed.
    void PaintClientBackground(TCanvas* canvas);

    // Makes a new project the open one and fills its environment block.
    void CreateProject();

    // --- Zoom --------------------------------------------------------------
    // Zoom of the page windows in sixteenths: 8, 12, 16 or 32.
    int GetZoomFactor() const;
    int PageToScreen(int value) const;
    int ScreenToPage(int value) const;
    void ComboBox2Change(TObject* Sender);

    // --- Commands by number ------------------------------------------------
    void SetCommandEnabled(int n, bool on);
    bool IsCommandEnabled(int n) const;
    void ApplyCommandStates(const uint8_t* row, int n, bool on);
    void DisableProjectCommands();
    // Undo and redo follow the open project's records.
    void RefreshUndoRedo();
    void ReleaseToolButtons();
    void ShowSidePanel(bool show);
    void ComboBox1Change(TObject* Sender);

    // --- Window and view menus, options, recent files ----------------------
    void N5Click(TObject* Sender);
    void N6Click(TObject* Sender);
    void N10Click(TObject* Sender);
    void N14Click(TObject* Sender);
    void X1Click(TObject* Sender);
    void A3Click(TObject* Sender);
    // The window's place, size and side-panel width between runs (settings).
    void SavePlacement();
    void RestorePlacement();
    // Marks the title while the project has unsaved changes.
    void ShowModifiedMark();
    void O3Click(TObject* Sender);
    void OpenRecentProject(TObject* Sender);
    void OpenRecentIconLibrary(TObject* Sender);
    void OpenRecentMacroDevice(TObject* Sender);

    // --- Page windows ------------------------------------------------------
    // Closes the page window among the child windows, searched from the last.
    void ClosePageWindow(TForm* window);
    // The same for a page's window, matched by its object address.
    void ClosePageWindow(TSubForm* window);
    void ClosePageWindow(std::nullptr_t) {}
    // Lays the open page windows out, tiled or cascaded by the window menu.
    void ArrangePageWindows(int count);
    // Places a new page window (the last of the MDI children) when tiled.
    void ArrangePageWindow();
    // The window of the n-th page (from 0, in project-tree order) that has one.
    TSubForm* GetPageWindowByIndex(int n);
    // Places the windows in this order by the tiled or cascaded rule.
    void LayoutPageWindows(const std::vector<TForm*>& windows);

    // --- Hidden version screen ---------------------------------------------
    // A device addition tried with a project open; refused or not.
    void NoteDeviceAddition(bool refused);
    // A page addition that the project refused.
    void NotePageRefusal();

    // --- Project tree, object list and icon list ----------------------------
    // The object list's selection changed: the object becomes the selected one
    // everywhere and the commands follow its kind.
    void TreeView1Change(TObject* Sender, TTreeNode* Node);
    void TreeView2Change(TObject* Sender, TTreeNode* Node);
    void TreeView2Click(TObject* Sender);
    void ComboBox1Enter(TObject* Sender);
    void TreeView2DblClick(TObject* Sender);
    void TreeView2Collapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
    void TreeView2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Dragging pages and devices in the project tree.
    void TreeView2MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void TreeView2MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // The picture of a project-tree drag: the node's image and text on blue, handed to
    // the drag cursor window.
    void BuildTreeDragImage(const AnsiString& text);
    // Dragging an icon from the icon list onto a page; the drag cursor window drops it.
    void IconListViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void IconListViewMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void IconListViewDblClick(TObject* Sender);
    // Switches the commands by the kind of the project's selected object.
    void UpdateCommandStates();
    // Copy, delete and paste follow the page-window and project-tree commands.
    void RefreshEditCommands();
    // Adds the child's node under the parent's in the object list and, when asked,
    // in the project tree.
    void AddChildNode(AllProjectObjectBaseClassV0100* parent, AllProjectObjectBaseClassV0100* child,
                      bool alsoProjectTree);
    // Rebuilds the icon list from the project's icon library.
    void RefreshIconList();
    // Every pixel of the transparent key colour becomes white.
    void ShowTransparentAsWhite(TBitmap* bitmap);
    // Moves the selected objects of the source page window to the target window's
    // page, offset by the drop, as one undo step.
    void MoveObjectsToPage(const AnsiString& sourceCaption, const AnsiString& targetCaption,
                           int newTop, int newLeft, int oldTop, int oldLeft);
    // The selection of the active page into the copy list.
    void CopyObjects();
    // The project's active page: its active item when that is a page, else that
    // item's active item, else the item itself; none without one.
    AllProjectObjectBaseClassV0100* GetActivePage() const;

    // --- Commands built with the project, object, tree, part-file, design-tool
    // and alignment commands.
    void NewPrjClick(TObject* Sender);
    void MMOpenProjectClick(TObject* Sender);
    void MMSaveProjectClick(TObject* Sender);
    void MMSaveAsProjectClick(TObject* Sender);
    // Writes the project to fileName and notes it in the history; false after the
    // write-error message. The project's name is left to the caller.
    bool SaveProjectTo(const AnsiString& fileName);
    void MMCloseProjectClick(TObject* Sender);
    void N7Click(TObject* Sender);
    void N8Click(TObject* Sender);
    // Where the project's file dialogs start: the open project's folder, else that of
    // the project closed last; empty when there is neither.
    AnsiString ProjectFolder() const;
    void OpenProjectFile(const AnsiString& fileName);
    // Reads source as the project named fileName (empty: never saved); false, after
    // the reader's message, when refused.
    bool LoadProject(const AnsiString& source, const AnsiString& fileName);
    // Opens a recovery copy as the project of original, marked changed.
    bool RestoreProjectCopy(const AnsiString& copy, const AnsiString& original);
    // Reads every record after the head into the new project and finds its macro
    // device and icon library. On failure the project is destroyed (Project := none).
    bool ReadProjectRecords(TStream* stream);
    // The file name with its extension replaced by ext (after the last "." of the
    // name, never one of a folder), or "." and ext appended when it has none.
    static AnsiString ForceFileExtension(const AnsiString& fileName, const AnsiString& ext);
    void D2Click(TObject* Sender);
    void MMNewFormClick(TObject* Sender);
    void MMNewKeyStokeClick(TObject* Sender);
    void MMNewLabelClick(TObject* Sender);
    void MMNewTimeClick(TObject* Sender);
    void MMNewTimingClick(TObject* Sender);
    void MMNewLockClick(TObject* Sender);
    void V2Click(TObject* Sender);
    void AddVolumnBarClick(TObject* Sender);
    void S4Click(TObject* Sender);
    void ToolButton61Click(TObject* Sender);
    void ToolButton62Click(TObject* Sender);
    void ToolButton63Click(TObject* Sender);
    void U1Click(TObject* Sender);
    void O1Click(TObject* Sender);
    void C2Click(TObject* Sender);
    void P1Click(TObject* Sender);
    void A2Click(TObject* Sender);
    void E3Click(TObject* Sender);
    void N4Click(TObject* Sender);
    void N17Click(TObject* Sender);
    void N18Click(TObject* Sender);
    void L3Click(TObject* Sender);
    void G1Click(TObject* Sender);
    // Part files: save and merge a page (*.XPG), a device (*.XDC), the icon
    // library (*.ILF) and the macro device (*.MDV).
    void SaveFormClick(TObject* Sender);
    void L1Click(TObject* Sender);
    void D3Click(TObject* Sender);
    void R2Click(TObject* Sender);
    void I2Click(TObject* Sender);
    void N27Click(TObject* Sender);
    void N35Click(TObject* Sender);
    void E5Click(TObject* Sender);
    void OpenIconLibraryFile(const AnsiString& fileName);
    void OpenMacroDeviceFile(const AnsiString& fileName);
    // The project's active item is a page, or that item's active child is.
    bool HasActivePage() const;
    // The library's icon of an equal picture; none, so every merged icon is added.
    AllProjectObjectBaseClassV0100* FindIconByPicture(KQBitmap* picture);
    // Adds a copy of an icon read from a file to the icon library; its new handle,
    // 0 when it has no picture or is not added.
    uint32_t MergeIconImage(AllProjectObjectBaseClassV0100* icon,
                            std::vector<AllProjectObjectBaseClassV0100*>& added);
    // Reads a macro record and adds it to the macro device; without one the record is
    // passed over. False when the record cannot be read.
    bool MergeMacroButton(TStream* stream, uint16_t version,
                          std::vector<AllProjectObjectBaseClassV0100*>& added);
    // One add-objects undo record of the objects, in order.
    void RecordAddedObjects(const std::vector<AllProjectObjectBaseClassV0100*>& added);
    // Macro code files (*.MCF): the rows of a code list apart from any project.
    // Link rows (kind 4) are not stored.
    void SaveMacroCodeFile(uint16_t count, const EditCtlCode* rows);
    // True when a file was read: its rows from rows[0] on (the buffer holds 256)
    // and their number in count; otherwise neither changes. present is the number
    // of rows the caller's list holds already.
    bool LoadMacroCodeFile(uint16_t present, uint16_t& count, EditCtlCode* rows);
    void S2Click(TObject* Sender);
    void S3Click(TObject* Sender);
    void T1Click(TObject* Sender);
    void C3Click(TObject* Sender);
    void B1Click(TObject* Sender);
    void R1Click(TObject* Sender);
    void H1Click(TObject* Sender);
    void F1Click(TObject* Sender);
    void I1Click(TObject* Sender);
    void P2Click(TObject* Sender);
    void M1Click(TObject* Sender);
    void ToolButton43Click(TObject* Sender);
    // The design tools: the icon-match command by its table row, arming the row in
    // ToolEntry, and the armed tool applied to an object clicked in a page window.
    void RunToolEntry(TMenuItem* item);
    void ArmTool();
    void ApplyDesignTool(AllProjectObjectBaseClassV0100* object);
    // The legend pictures of the panel-object dialogs' position and size fields.
    void DrawPositionSizeDiagrams(TImage* positionImage, TImage* sizeImage);
    void DrawPositionDiagram(TCanvas* canvas, TColor colour, int width, int height);
    void DrawSizeDiagram(TCanvas* canvas, TColor colour, int width, int height);
    // Hands the model the colour dialogs it gives projects by type.
    void FillColorDialogSlots();
    void N26Click(TObject* Sender);
    void N22Click(TObject* Sender);
    void N23Click(TObject* Sender);
    void S1Click(TObject* Sender);
    void Z1Click(TObject* Sender);
    void K1Click(TObject* Sender);
    void ToolButton45Click(TObject* Sender);
    void ToolButton46Click(TObject* Sender);
    void ToolButton47Click(TObject* Sender);
    void ToolButton48Click(TObject* Sender);
    void ToolButton49Click(TObject* Sender);
    void ToolButton50Click(TObject* Sender);
    void ToolButton51Click(TObject* Sender);
    void ToolButton52Click(TObject* Sender);
    void ToolButton53Click(TObject* Sender);
    void ToolButton54Click(TObject* Sender);
    void ToolButton57Click(TObject* Sender);
    void ToolButton58Click(TObject* Sender);
    void ToolButton59Click(TObject* Sender);
    void ToolButton60Click(TObject* Sender);

    // --- Object commands -----------------------------------------------------
    // The common end of adding a panel object: style, undo step, nodes, selection.
    void FinishAddObject(AllProjectObjectBaseClassV0100* object);
    // Paste, the page paste and select all follow the copy lists and the selection.
    void RefreshClipboardCommands();
    void PasteObjects();
    void CopyPage();
    void PastePage();
    // Deletes two or more selected objects of the active page; false when it did not act.
    bool DeleteSelectedObjects();
    // Deletes the object of the object list's selected node with its contents.
    void DeleteTreeObject();
    // Selects every object of the active page as a band over the whole page does.
    void SelectAllObjects();
    // Drops the window's pointers to objects that are no longer in the project and
    // finds a restored macro device or icon library again.
    void ForgetRemovedObjects();

    // --- Alignment, spacing and centring -------------------------------------
    // Aligns the selected objects to the reference: 0 left, 1 right, 2 horizontal
    // centres, 3 top, 4 bottom, 5 vertical centres.
    void AlignSelection(int mode);
    // Spacing of the selected objects: 0 equal, 1 more, 2 less, 3 none horizontally;
    // 4 to 7 the same vertically.
    void SpaceSelection(int mode);
    // The box of the active page's selected objects and their number; false without
    // a selected object or an active page.
    bool GetSelectionBounds(TRect& bounds, int& count);
    void CentreHorizontally();
    void CentreVertically();
    // First column of the top row, and first row of the left (or right) column, of the
    // object's shown icon that differs from its icon background; 0 without one.
    int MeasureIconLeftInset(AllProjectObjectBaseClassV0100* object);
    int MeasureIconTopInset(AllProjectObjectBaseClassV0100* object, bool rightColumn);

    // --- Library changes and deletion services ----------------------------
    // Appends the object and everything a delete removes with it: a page's
    // objects and the keys of its fixed devices; a device's children, the keys
    // of its system device and the contents of its pages.
    void CollectSubtreeHandles(AllProjectObjectBaseClassV0100* object, DeletionList& list);
    // Clears every page switch and key-code link that names a listed object,
    // recording each change in the pending undo record.
    void ClearLinksToDeleted(const DeletionList& list);
    // Deletes the first object-list node from start1 with the text, and for a
    // container type the first such project-tree node from start2.
    void DeleteTreeNodesByText(int start1, int start2, uint16_t type, const AnsiString& text);
    // The library editors' changes, inside the editor's own library undo record.
    void DeleteLibraryItems(const LibraryItemState* states, int n);
    void AddLibraryItems(AllProjectObjectBaseClassV0100* const* objects, int n);
    void UpdateIconItems(AllProjectObjectBaseClassV0100* const* icons, int n);
    void UpdateMacroItems(AllProjectObjectBaseClassV0100* const* macros, int n);

    // --- State ---------------------------------------------------------------
    ToolTableRow ToolEntry;
    AnsiString NewObjectShape;
    AnsiString NewObjectStyle;
    AnsiString TreeDragText;
    uint32_t TreeDragParentHandle = 0;
    uint32_t TreeDragHandle = 0;
    uint8_t TreeDragType = 0;
    int32_t TreeDragStart[2] = {};
    AllProjectObjectBaseClassV0100* MacroDevice = nullptr;
    AllProjectObjectBaseClassV0100* IconLibrary = nullptr;
    uint8_t Closing = 0;
    ProjectObjectBaseClassV0100* Project = nullptr; // owned
    // The file of the last project closed: the open command starts in its folder.
    AnsiString LastProjectFile;
    AllProjectObjectBaseClassV0100* CurrentObject = nullptr;
    uint8_t PageCopied = 0;
    uint32_t CopiedPageHandle = 0;
    TMultiStruct MultiStruct;
    AnsiString ProgramDir;
    TRect LastClientRect;
    TBitmap* BackgroundBitmap = nullptr; // owned
    int32_t ZoomIndex = 2;               // 0 50 %, 1 75 %, 2 100 %, 3 200 %
    int32_t KeyIdStart = 0;
    int32_t KeyIdStep = 1;

private:
    void BuildMenus();
    void BuildToolBars();
    void BuildPanels();
    // Every element that carries command numbers, in the order they are searched:
    // the controls the window owns, the menus, the tool bars.
    std::vector<TControl*> OwnControls() const;
    std::vector<TMenuItem*> CommandMenuItems() const;
    std::vector<TToolButton*> CommandButtons() const;
    // The popup items of the active page window.
    std::vector<TMenuItem*> PagePopupItems() const;
    // A page window as a form.
    TForm* PageWindowForm(TSubForm* window) const;
    // Selects the object-list node of a handle.
    void SelectObjectNode(uint32_t handle);
    // The handle a node's text carries; 0 without a node.
    static uint32_t HandleOfNode(const TTreeNode* node);
    // Whether the mouse cursor is on a node's icon, label or state icon.
    bool CursorOnTreeNode() const;
    // The left or middle button went down at a project-tree point: arms a drag of a
    // page or device node.
    void ArmTreeDrag(int X, int Y);
    // The mouse went up at a project-tree point over the node the drag cursor window
    // accepted: moves the dragged page there as one undo step.
    void DropTreeNode(int X, int Y);
    // Whether the mouse has moved at least 4 pixels from TreeDragStart in a direction.
    bool LeftDragStart() const;
    // The icon image an icon-list item stands for, by the handle in its caption; none
    // when the icon library lacks it.
    IconImageObjectBaseClassV0100* IconOfListItem(const TListItem* item) const;
    // Draws an icon's picture into a white cell of the icon list's size.
    void DrawIconCell(TBitmap* cell, KQBitmap* picture);
    // Pictures of the project tree's nodes by object type.
    void BuildTreeImages();
    // Closes the page windows, clears the trees and destroys the open project,
    // without a question; the window returns to the state without a project.
    void DiscardProject();
    // Handle of the project's selected object, 0 without one.
    uint32_t SelectedHandle() const;
    void RedrawAllPages();
    // Design tools.
    // The window of the active page (of the page of an active panel object).
    TSubForm* ActivePageWindow() const;
    // The twelve rows of the design-tool table, the end row last.
    void BuildDesignToolTable(ToolTableRow (&table)[12]);
    void RestoreToolCursor();
    // The arm and disarm pattern of a tool command; choose picks the value.
    void RunDesignTool(uint8_t id, TMenuItem* item, TToolButton* button,
                       const std::function<void()>& choose);
    void ChooseToolColor();
    void ChooseToolChoice(uint16_t propertyId, AnsiString& value);
    void ApplyToolProperty(AllProjectObjectBaseClassV0100* object, const AnsiString& title,
                           const AnsiString& value, bool font = false);
    void ApplyIconMatch(AllProjectObjectBaseClassV0100* object);

    bool gdiplusStarted_ = false;
    // Set while the object list's change selects the node in the project tree:
    // the project tree then follows and does not select back.
    bool followingObjectList_ = false;
};

extern TMainForm* MainForm;
