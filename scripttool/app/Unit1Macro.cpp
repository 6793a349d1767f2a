// The main window's macro commands, the macro tree and the macro canvas.
#include "Unit1.h"

#include "PrjMacro.h"

void TMainForm::NewMacroPrjClick(TObject*) {
    MyPrjMacro.NewMacroProject();
}

void TMainForm::OpenMacroPrjClick(TObject*) {
    MyPrjMacro.ImportMacroFile();
}

void TMainForm::SaveMacroPrjClick(TObject*) {
    MyPrjMacro.SaveMacroProject();
}

void TMainForm::SaveAsMacroPrjClick(TObject*) {
    MyPrjMacro.SaveMacroProjectAs();
}

void TMainForm::RenMacroPrjClick(TObject*) {
    MyPrjMacro.RenameMacroProject();
}

void TMainForm::CloseMacroPrjClick(TObject*) {
    MyPrjMacro.CloseMacroProject();
}

void TMainForm::AddMacroClick(TObject*) {
    MyPrjMacro.AddMacroKey();
}

void TMainForm::DelMacroClick(TObject*) {
    MyPrjMacro.DeleteMacroKey();
}

void TMainForm::RenMacroClick(TObject*) {
    MyPrjMacro.EditMacroKey();
}

void TMainForm::MacroTreeViewChange(TObject*, TTreeNode* Node) {
    // The change event can come without a node, and then the selected macro project stays as it
    // was. Otherwise the node is passed by its position in the whole tree, counting nested nodes,
    // not by its place among its siblings.
    if (Node != nullptr)
        MyPrjMacro.SelectMacroProject(Node->AbsoluteIndex());
}

void TMainForm::MacroTreeViewDblClick(TObject* Sender) {
    // A double-click bypasses the menu, so it asks for the command's enabled state itself and does
    // nothing when renaming is disabled.
    if (RenMacroPrj->Enabled())
        RenMacroPrjClick(Sender);
}

void TMainForm::PaintBoxMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    MyPrjMacro.MacroMouseDown(X, Y, Button);
}

void TMainForm::PaintBoxMouseMove(TObject*, TShiftState, int X, int Y) {
    // Moves without a pressed key or a running drag are dropped here, while the mouse release is
    // passed on without conditions.
    if (MyPrjMacro.KeyPressed && MyPrjMacro.DragState != 0 && MyTree.CodeMode != 1)
        MyPrjMacro.MacroMouseMove(X, Y);
}

void TMainForm::PaintBoxMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    MyPrjMacro.MacroMouseUp();
}

void TMainForm::PaintBoxDblClick(TObject*) {
    MyPrjMacro.EditMacroKey();
}

void TMainForm::ScrollBox1Resize(TObject*) {
    MyPrjMacro.PaintMacroGrid();
}
