// Deleting, selecting, renaming and moving the tree-view nodes of objects.
#include "ProjectObjectBaseClassV0100.h"
#include "TreeNodeSearch.h"

#include "ComCtrls.h"

namespace {
bool CarriesHandle(const TTreeNode* node, uint32_t handle) {
    const AnsiString text = node->Text();
    // Node texts end with " - [" + 8 hex digits + "]"; anything else carries no handle.
    const int open = text.Pos(" - [");
    // A text ending in " - [0000001F]" carries handle 31. The test for the bracket comes first so
    // that a number read from a text without one can't match by chance.
    return open > 0 && MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(text) == handle;
}

// Comparing handles instead of whole texts still finds the node after the object's name has
// changed. A negative start counts as 0.
TTreeNode* FindByHandle(TTreeView* tree, uint32_t handle, int start) {
    if (tree == nullptr)
        return nullptr;
    TTreeNodes* items = tree->Items();
    for (int i = start < 0 ? 0 : start; i < items->Count(); ++i)
        if (CarriesHandle(items->Item(i), handle))
            return items->Item(i);
    return nullptr;
}
} // namespace

// The project tree is searched just when both is set; DoReplay::Remove sets it for containers.
void ProjectObjectBaseClassV0100::DeleteTreeNodes(uint32_t handle, bool both) {
    if (TTreeNode* node = FindByHandle(ObjectTreeView, handle, 0))
        node->Delete();
    if (both)
        if (TTreeNode* node = FindByHandle(ProjectTreeView, handle, 0))
            node->Delete();
}

// Zero means the object tree, any other value the project tree. A missing tree gives no node, so
// tree is not null once a node was found.
bool ProjectObjectBaseClassV0100::SelectTreeNode(uint32_t handle, int which) {
    TTreeView* tree = which == 0 ? ObjectTreeView : ProjectTreeView;
    TTreeNode* node = FindByHandle(tree, handle, 0);
    if (node == nullptr)
        return false;
    tree->SetSelected(node);
    return true;
}

// start1 and start2 are the item indexes at which the two searches begin. A node before them is
// not found; 0 searches the whole tree.
void ProjectObjectBaseClassV0100::RenameTreeNodes(int start1, int start2, uint32_t handle,
                                                  const AnsiString& newText, uint16_t type) {
    if (TTreeNode* node = FindByHandle(ObjectTreeView, handle, start1))
        node->SetText(newText);
    if (HasProjectTreeNode(type))
        if (TTreeNode* node = FindByHandle(ProjectTreeView, handle, start2))
            node->SetText(newText);
}

// Finds nodes by their whole text, so both texts have to be the ones shown at this moment. An
// empty reference text moves the node with a null reference.
void ProjectObjectBaseClassV0100::MoveTreeNodes(const AnsiString& objectText,
                                                const AnsiString& referenceText, int attachMode) {
    for (TTreeView* tree : {ProjectTreeView, ObjectTreeView}) {
        if (tree == nullptr)
            continue;
        TTreeNode* reference = nullptr;
        if (!referenceText.IsEmpty()) {
            reference = FindNodeByText(tree, referenceText);
            // The reference may have no node in this tree; the tree then stays as it is and the
            // other one is still handled.
            if (reference == nullptr)
                continue;
        }
        if (TTreeNode* node = FindNodeByText(tree, objectText))
            node->MoveTo(reference, static_cast<TNodeAttachMode>(attachMode));
    }
    SelectTreeNode(GetTitleObjectHandle(objectText), 0);
    RefreshView();
}

// Reads the wanted order from the object's sibling links, so the object has to stand in its final
// place in the list before this call.
void ProjectObjectBaseClassV0100::PlaceTreeNodes(AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return;
    for (TTreeView* tree : {ObjectTreeView, ProjectTreeView}) {
        TTreeNode* node = FindByHandle(tree, object->Handle, 0);
        if (node == nullptr)
            continue;
        // The nearest sibling on each side whose node sits beside this one.
        auto beside = [&](AllProjectObjectBaseClassV0100* from, bool forward) -> TTreeNode* {
            // Siblings without a node in this tree, or with a node under another parent, are
            // passed over.
            for (AllProjectObjectBaseClassV0100* s = from; s != nullptr;
                 s = forward ? s->NextItem : s->PrevItem)
                if (TTreeNode* n = FindByHandle(tree, s->Handle, 0))
                    if (n->Parent() == node->Parent())
                        return n;
            return nullptr;
        };
        // MoveTo with naInsert puts the node before its target. To stand after prev, the node
        // therefore goes before prev's next node, or to the end of the level with naAdd when prev
        // is the last. A node already in place is not moved.
        if (TTreeNode* next = beside(object->NextItem, true)) {
            if (node->getNextSibling() != next)
                node->MoveTo(next, naInsert);
        } else if (TTreeNode* prev = beside(object->PrevItem, false)) {
            if (TTreeNode* after = prev->getNextSibling(); after == nullptr)
                node->MoveTo(prev, naAdd);
            else if (after != node)
                node->MoveTo(after, naInsert);
        }
    }
}
