// The page editor: one child window per open page, showing the page's picture and
// turning mouse and key input into selections and undoable edits of its objects.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Menus.h"

#include <cstdint>

class AllProjectObjectBaseClassV0100;
class FormObjectBaseClassV0100;
class KJ_Mouse;

class TSubForm : public TForm {
public:
    explicit TSubForm(TComponent* AOwner);
    ~TSubForm() override;
    const char* ClassName() const override { return "TSubForm"; }

    TPopupMenu* PopupMenu1;
    TMenuItem *N1, *N2, *N3;
    TImage* EditImage;
    TMenuItem *N4, *N5, *N6, *N7, *N8, *DeselectD1;

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormDeactivate(TObject* Sender);
    // Clears the page's window field and frees the window.
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDblClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void EditImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void EditImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void EditImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void EditImageDblClick(TObject* Sender);
    void PopupMenu1Popup(TObject* Sender);
    void N5Click(TObject* Sender);
    void N7Click(TObject* Sender);
    void N6Click(TObject* Sender);
    void N1Click(TObject* Sender);
    void N2Click(TObject* Sender);
    void N3Click(TObject* Sender);
    void DeselectD1Click(TObject* Sender);

    // The window shows the main window's active page.
    bool IsActivePageWindow();
    // Selects the window's page in the object list unless it is the active page.
    void SyncObjectList();
    static AllProjectObjectBaseClassV0100* FindObjectAt(AllProjectObjectBaseClassV0100* container,
                                                        uint8_t layer, int x, int y);
    static bool RangesOverlap(int a1, int a2, int bEnd, int bStart);
    static int DistanceSquared(int x1, int y1, int x2, int y2);
    // "显示位置" of PopupObject as one undo step.
    void SetDisplayLayer(int layer);
    bool SelectedObjectOverlaps();
    // The container the gestures work on: the project's active page or system device,
    // else the active child of the project's active item; none without a project or
    // without an active child.
    static AllProjectObjectBaseClassV0100* ShownContainer();
    // A label as large as the page: clicks pass through it and bands never select it.
    static bool IsFullPageLabel(const AllProjectObjectBaseClassV0100* object);
    // Makes the object the selected one and active along its chain of containers.
    static void Activate(AllProjectObjectBaseClassV0100* object);

    AllProjectObjectBaseClassV0100* PopupObject = nullptr;
    // The page's field that holds this window, and the page shown.
    TSubForm** PageWindowRef = nullptr;
    FormObjectBaseClassV0100* ShownPage = nullptr;
    uint8_t HitObject = 0;
    // The mouse helper bound to EditImage, owned by the window.
    KJ_Mouse* Mouse = nullptr;
    uint8_t SkipMouseDown = 0;
    int32_t DownX = 0;
    int32_t DownY = 0;
    AllProjectObjectBaseClassV0100* FullPageLabel = nullptr;
    uint8_t ShiftDown = 0;
    uint8_t AddMode = 0;
    uint8_t ButtonDown = 0;

private:
    // The object under a point, in front first, then normal, then behind.
    static AllProjectObjectBaseClassV0100* ObjectAt(AllProjectObjectBaseClassV0100* container,
                                                    int x, int y);
    // After Shift-adding: one selected object becomes the single selection.
    void RecountSelection();
    // Recomputes the use of the object's icons after its size changed.
    static void RecountIconUsage(AllProjectObjectBaseClassV0100* object);
    // Command 9 by the selection and the kind of the shown container.
    void RefreshSelectionCommands();
    void ShowPropertyForm(AllProjectObjectBaseClassV0100* object, bool panelObject);
};
