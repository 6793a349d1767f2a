// The tree of an IR library that the IR code pickers show: the file as the root
// and one node per code, each keeping its code's index as its data.
#pragma once

#include "AnsiString.h"
#include "ComCtrls.h"

#include <cstdint>

class IRHeaderDetialClass;

// Pictures of the tree: a code with a valid code, the file, a code without one.
enum { IRPictureValid = 0, IRPictureFile = 1, IRPictureInvalid = 2 };

// Fills the image list with the three pictures.
void MakeIRCodeTreeImages(TImageList* images);
// The root with the given text, a child per code in list order, fully expanded.
void FillIRCodeTree(TTreeView* tree, const IRHeaderDetialClass& library,
                    const AnsiString& rootText);
// The index of a code node; false for the root and for no node.
bool IRCodeNodeIndex(const TTreeNode* node, uint16_t& index);

// The pick of a code node: its name, code text and type.
struct IRCodePick {
    AnsiString Name;
    AnsiString Code;
    uint8_t Type = 0;
};
// False when the node is no code node of the library.
bool PickIRCode(const IRHeaderDetialClass* library, const TTreeNode* node, IRCodePick& pick);
// A node was selected: its code text into code (kept for the root); whether
// the code may be confirmed.
bool SelectIRCodeNode(const IRHeaderDetialClass* library, const TTreeNode* node, AnsiString& code);
// Confirming a node: on a code node its code text and type are taken; a code
// that is no valid IR code shows "无有效红外码" and gives false; a valid one
// gives its name too and true. Nothing happens on the root.
bool ConfirmIRCodeNode(const IRHeaderDetialClass* library, const TTreeNode* node, AnsiString& name,
                       AnsiString& code, uint8_t& type);
