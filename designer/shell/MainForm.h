// The designer's main window: the open project, its tree views and icon list, the
// zoom of the page windows and the commands switched by number.
#pragma once

#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class ProjectObjectBaseClassV0100;

// Width, height and top of a new object; read as signed 16-bit values.
extern int32_t NewObjectWidth;
extern int32_t NewObjectHeight;
extern int32_t MinObjectTop;

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;
    const char* ClassName() const override { return "TMainForm"; }

    // Published components.
    TTreeView* TreeView1;         // the object list; hidden, it mirrors the selection
    TTreeView* TreeView2;         // the project tree
    TListView* IconListView;      // the icon list
    TImageList* TreeImageList;    // node images of the project tree
    TImageList* MoveListViewIist; // pictures of the icon list, 32 x 32
    TFontDialog* FontDialog;
    TOpenDialog* OpenDialog;
    TSaveDialog* SaveDialog;

    // Makes a new project the open one and fills its environment block.
    void CreateProject();
    // Closes the page window among the child windows, searched from the last.
    void ClosePageWindow(TForm* window);
    // Zoom of the page windows in sixteenths: 8, 12, 16 or 32.
    int GetZoomFactor() const;
    int PageToScreen(int value) const;
    int ScreenToPage(int value) const;
    // Rebuilds the icon list from the project's icon library.
    void RefreshIconList();
    // Undo and redo follow the open project's records.
    void RefreshUndoRedo();
    // Switches every command element whose Tag is n.
    void SetCommandEnabled(int n, bool on);
    bool IsCommandEnabled(int n) const;

    AllProjectObjectBaseClassV0100* MacroDevice = nullptr;
    AllProjectObjectBaseClassV0100* IconLibrary = nullptr;
    uint8_t Closing = 0;
    ProjectObjectBaseClassV0100* Project = nullptr; // owned
    AllProjectObjectBaseClassV0100* CurrentObject = nullptr;
    int32_t ZoomIndex = 2; // 0 50 %, 1 75 %, 2 100 %, 3 200 %
};

extern TMainForm* MainForm;
