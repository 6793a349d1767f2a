// Finding the tree-view nodes that show objects.
#pragma once

#include "AnsiString.h"

#include <cstdint>

class TTreeNode;
class TTreeView;

// The first node from item `start` on whose text equals `text`; null when none or
// without a tree.
TTreeNode* FindNodeByText(TTreeView* tree, const AnsiString& text, int start = 0);
// Types whose objects have a node in the project tree (TreeView2).
bool HasProjectTreeNode(uint16_t type);
