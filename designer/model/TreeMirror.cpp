// Keeping the main window's tree views in step with the object tree.
#include "ProjectObjectBaseClassV0100.h"

#include "ComCtrls.h"

namespace {
// Rule A: below a top-level node, beside a level-1 node, beside the parent of a
// level-2 node.
TTreeNode* AddByRuleA(TTreeView* tree, const AnsiString& text) {
    // The place depends on the present selection, so the caller has to select the container's node
    // first. Whichever of the three levels is selected, the new node ends up at level 1.
    TTreeNode* selected = tree->Selected();
    if (selected == nullptr)
        return nullptr;
    switch (selected->Level()) {
    case 0:
        return tree->Items()->AddChild(selected, text);
    case 1:
        return tree->Items()->Add(selected, text);
    case 2:
        return tree->Items()->Add(selected->Parent(), text);
    default:
        return nullptr;
    }
}

// Rule B: below a level-1 node, beside a level-2 node.
TTreeNode* AddByRuleB(TTreeView* tree, const AnsiString& text) {
    // The new node ends up at level 2. With a top-level node selected there is no level-1 node to
    // put it under, so nothing is added.
    TTreeNode* selected = tree->Selected();
    if (selected == nullptr)
        return nullptr;
    switch (selected->Level()) {
    case 1:
        return tree->Items()->AddChild(selected, text);
    case 2:
        return tree->Items()->Add(selected, text);
    default:
        return nullptr;
    }
}

// In an empty tree there is no first node, and Add then makes the new node the first one.
TTreeNode* AddTopLevel(TTreeView* tree, const AnsiString& text) {
    return tree->Items()->Add(tree->Items()->GetFirstNode(), text);
}
} // namespace

// Both trees need their selection on the container before this call, as DoReplay::ReCreate
// arranges. The trees can use different rules for one object: a macro device or icon library goes
// to level 2 of the object tree but to level 1 of the project tree.
void ProjectObjectBaseClassV0100::InsertTreeNodes(AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return;
    const AnsiString text = object->TreeNodeText();
    TTreeView* objectTree = ObjectTreeView;
    TTreeView* projectTree = ProjectTreeView;
    TTreeNode* projectNode = nullptr;
    switch (object->ItemType) {
    case otProject:
    case otDevice:
        if (objectTree != nullptr)
            AddTopLevel(objectTree, text);
        if (projectTree != nullptr)
            projectNode = AddTopLevel(projectTree, text);
        break;
    case otForm:
    case otSysDevice:
        if (objectTree != nullptr)
            AddByRuleA(objectTree, text);
        if (projectTree != nullptr)
            projectNode = AddByRuleA(projectTree, text);
        break;
    case otMacroDevice:
    case otIconLib:
        if (objectTree != nullptr)
            AddByRuleB(objectTree, text);
        if (projectTree != nullptr)
            projectNode = AddByRuleA(projectTree, text);
        break;
    case otFixedDevice:
        if (objectTree != nullptr)
            AddByRuleB(objectTree, text);
        if (projectTree != nullptr)
            projectNode = AddByRuleB(projectTree, text);
        break;
    // These two types get no node in either tree.
    case otButton:
    case otSysButton:
        break;
    // The remaining types appear in the object tree alone, in agreement with HasProjectTreeNode.
    default:
        if (objectTree != nullptr)
            AddByRuleB(objectTree, text);
        break;
    }
    // Images are set on nodes of the project tree; a null node means that none was added there.
    if (projectNode != nullptr)
        object->SetTreeNodeImage(projectNode);
}
