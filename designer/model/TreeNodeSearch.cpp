/*
 * Finds a tree node by comparing whole texts in item order, and tells by object type whether the
 * project tree has a node for an object, which renaming asks before it searches that tree.
 */
#include "TreeNodeSearch.h"

#include "ComCtrls.h"
#include "ObjectTypes.h"

TTreeNode* FindNodeByText(TTreeView* tree, const AnsiString& text, int start) {
    if (tree == nullptr)
        return nullptr;
    TTreeNodes* items = tree->Items();
    for (int i = start < 0 ? 0 : start; i < items->Count(); ++i)
        if (items->Item(i)->Text() == text)
            return items->Item(i);
    return nullptr;
}

bool HasProjectTreeNode(uint16_t type) {
    switch (type) {
    case otProject:
    case otForm:
    case otDevice:
    case otSysDevice:
    case otFixedDevice:
    case otMacroDevice:
    case otIconLib:
        return true;
    default:
        return false;
    }
}
