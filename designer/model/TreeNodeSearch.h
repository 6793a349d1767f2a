// Finding the tree-view nodes that show objects.
#pragma once

#include "AnsiString.h"

#include <cstdint>

class TTreeNode;
class TTreeView;

// The first node from item `start` on whose text equals `text`; null when none or
// without a tree.
TTreeNode* FindNodeByText(TTreeView* tree, const AnsiString& text, int start = 0);
// The item data of the tree-view nodes of the object with this handle.
inline void* TreeNodeData(uint32_t handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}
// Types whose objects have a node in the project tree (TreeView2).
bool HasProjectTreeNode(uint16_t type);
