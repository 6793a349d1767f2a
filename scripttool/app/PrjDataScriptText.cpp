// The project controller: the script editor's text.
#include "PrjData.h"

#include "Unit1.h"

// Copies the editor's text into the script slot and marks the project modified, or returns false
// if the slot holds no script. Otherwise the current node is selected again.
bool PrjData::StoreScriptText(int level, int n) {
    InputAccepted = 1;
    if (level > 0 && MyTree.ViewMode == ViewScript) {
        SlotEntry* slot = FindSlot(n);
        if (slot == nullptr || slot->IsScript != 1 || !slot->Script)
            return false;
        if (MainForm != nullptr)
            slot->Script->Source = MainForm->SynEdit->Text();
        MyTree.Modified = 1;
    }
    if (MainForm != nullptr)
        MainForm->SelectNode(MainForm->SelectedIndex());
    return true;
}
