/*
 * Shows an IR library as a tree and turns a chosen node back into a code. Each code node stores
 * its code's 16-bit index instead of a pointer, and PickIRCode asks the library for the code with
 * that index. Selecting and confirming both build on PickIRCode and apply the same validity test
 * that chose the node's picture. The pictures must be added in the order of the IRPicture values,
 * because the nodes refer to them by number.
 */
#include "IRCodeTree.h"

#include "Graphics.h"
#include "Forms.h"
#include "IRCodeFiles.h"

#include <cstdint>
#include <memory>

void MakeIRCodeTreeImages(TImageList* images) {
    images->Clear();
    images->SetWidth(16);
    images->SetHeight(16);
    // The background is filled with the mask colour, which AddMasked makes transparent, so no
    // picture may draw in fuchsia.
    const TColor mask = clFuchsia;
    auto picture = [&](auto draw) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(16, 16);
        TCanvas* c = bitmap->Canvas();
        c->Brush()->SetColor(mask);
        c->FillRect(TRect(0, 0, 16, 16));
        draw(c);
        images->AddMasked(bitmap.get(), mask);
    };
    // A green lamp: the code can be sent.
    picture([](TCanvas* c) {
        c->Pen()->SetColor(clGreen);
        c->Brush()->SetColor(clLime);
        c->Ellipse(3, 3, 13, 13);
    });
    // A page: the file.
    picture([](TCanvas* c) {
        c->Pen()->SetColor(clNavy);
        c->Brush()->SetColor(clWhite);
        c->Rectangle(3, 1, 13, 15);
        c->MoveTo(5, 5);
        c->LineTo(11, 5);
        c->MoveTo(5, 8);
        c->LineTo(11, 8);
        c->MoveTo(5, 11);
        c->LineTo(11, 11);
    });
    // A grey lamp with a red cross: no valid code.
    picture([](TCanvas* c) {
        c->Pen()->SetColor(clGray);
        c->Brush()->SetColor(clSilver);
        c->Ellipse(3, 3, 13, 13);
        c->Pen()->SetColor(clRed);
        c->MoveTo(4, 4);
        c->LineTo(12, 12);
        c->MoveTo(11, 4);
        c->LineTo(3, 12);
    });
}

void FillIRCodeTree(TTreeView* tree, const IRHeaderDetialClass& library,
                    const AnsiString& rootText) {
    TTreeNodes* items = tree->Items();
    items->Clear();
    TTreeNode* root = items->Add(nullptr, rootText);
    root->SetImageIndex(IRPictureFile);
    root->SetSelectedIndex(IRPictureFile);
    for (IRCodeClass* code = library.FirstCode; code != nullptr; code = code->Next) {
        TTreeNode* node = items->AddChild(root, code->GetDisplayText());
        // The number travels in the pointer-sized data and is no address. Index 0 makes it null,
        // so a null here does not mean that the code is missing.
        node->SetData(reinterpret_cast<void*>(static_cast<uintptr_t>(code->Index)));
        int picture = IsValidIRCode(library.GetCodeTextByIndex(code->Index),
                                    library.GetCodeTypeByIndex(code->Index))
                          ? IRPictureValid
                          : IRPictureInvalid;
        node->SetImageIndex(picture);
        node->SetSelectedIndex(picture);
    }
    tree->FullExpand();
}

bool IRCodeNodeIndex(const TTreeNode* node, uint16_t& index) {
    if (node == nullptr || node->Level() == 0)
        return false;
    index = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(node->Data()));
    return true;
}

bool PickIRCode(const IRHeaderDetialClass* library, const TTreeNode* node, IRCodePick& pick) {
    uint16_t index;
    // IRCodeNodeIndex sets index only when it returns true, so it has to be tested before index is
    // used.
    if (library == nullptr || !IRCodeNodeIndex(node, index))
        return false;
    IRCodeClass* code = library->FindCode(index);
    if (code == nullptr)
        return false;
    pick.Name = code->Name;
    pick.Code = library->GetCodeTextByIndex(index);
    pick.Type = library->GetCodeTypeByIndex(index);
    return true;
}

bool SelectIRCodeNode(const IRHeaderDetialClass* library, const TTreeNode* node, AnsiString& code) {
    IRCodePick pick;
    if (!PickIRCode(library, node, pick))
        return false;
    // The text is handed out before the test, so an invalid code can still be shown while the
    // result is false.
    code = pick.Code;
    return IsValidIRCode(pick.Code, pick.Type);
}

bool ConfirmIRCodeNode(const IRHeaderDetialClass* library, const TTreeNode* node, AnsiString& name,
                       AnsiString& code, uint8_t& type) {
    IRCodePick pick;
    if (!PickIRCode(library, node, pick))
        return false;
    // Code and type are replaced even if the code is then refused; name changes only on success.
    code = pick.Code;
    type = pick.Type;
    if (!IsValidIRCode(code, type)) {
        Application->MessageBox("无有效红外码", "系统警告", MB_OK);
        return false;
    }
    name = pick.Name;
    return true;
}
