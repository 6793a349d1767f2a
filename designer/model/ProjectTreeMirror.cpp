// Tree-view nodes found by their text, and the project's icon bookkeeping.
#include "ProjectObjectBaseClassV0100.h"

#include "IconObjects.h"
#include "PanelObjects.h"
#include "TreeNodeSearch.h"

#include "ComCtrls.h"

namespace {
using Object = AllProjectObjectBaseClassV0100;
} // namespace

// ---------------------------------------------------------------------------------------
// Tree mirror

void ProjectObjectBaseClassV0100::DeleteTreeNodesByText(int start1, int start2,
                                                        const AnsiString& text, bool both) {
    // Each tree is searched from its own start index, as an item's position differs between them.
    // Text without a node is passed over.
    if (TTreeNode* node = FindNodeByText(ObjectTreeView, text, start1))
        node->Delete();
    if (both)
        if (TTreeNode* node = FindNodeByText(ProjectTreeView, text, start2))
            node->Delete();
}

void ProjectObjectBaseClassV0100::RenameTreeNodesByText(int start1, int start2,
                                                        const AnsiString& oldText,
                                                        const AnsiString& newText, uint16_t type) {
    // The nodes must still carry oldText when this is called, since the text is all they are found
    // by.
    if (TTreeNode* node = FindNodeByText(ObjectTreeView, oldText, start1))
        node->SetText(newText);
    // Types without a node in the project tree are kept out, so that a node there with the same
    // text is not renamed by mistake.
    if (HasProjectTreeNode(type))
        if (TTreeNode* node = FindNodeByText(ProjectTreeView, oldText, start2))
            node->SetText(newText);
}

// ---------------------------------------------------------------------------------------
// Icons and pages

AllProjectObjectBaseClassV0100*
ProjectObjectBaseClassV0100::FindChildByHandle(AllProjectObjectBaseClassV0100* container,
                                               uint32_t handle) {
    if (container == nullptr)
        return nullptr;
    Object* child = container->FirstItem;
    // Looks at direct children only. The walk ends at the count or at the end of the chain,
    // whichever comes first, so a count that is too high does not run past the last child.
    for (int i = 0; i < container->ItemCount && child != nullptr; ++i, child = child->NextItem)
        if (child->Handle == handle)
            return child;
    return nullptr;
}

void ProjectObjectBaseClassV0100::LinkObjectIcons(AllProjectObjectBaseClassV0100* object,
                                                  AllProjectObjectBaseClassV0100* iconLibrary) {
    if (object == nullptr)
        return;
    // The references let one loop write straight into the object's normal and pressed links.
    struct Link {
        uint32_t& Handle;
        KQBitmap*& Picture;
    } links[] = {{object->IconHandle, object->IconPicture},
                 {object->PressedIconHandle, object->PressedIconPicture}};
    for (Link& link : links) {
        if (link.Handle == 0)
            continue;
        // Done before the lookup, so a page whose icon turns out to be gone is redrawn as well.
        InvalidatePage(object);
        // A missing library, an unknown handle and a child of another type all end as null here.
        // The lookup reads link.Handle, so it has to come before the handle is cleared.
        auto* image = dynamic_cast<IconImageObjectBaseClassV0100*>(
            FindChildByHandle(iconLibrary, link.Handle));
        // A link that does not resolve loses its picture with its handle.
        link.Handle = 0;
        link.Picture = nullptr;
        if (image != nullptr && image->Picture != nullptr) {
            // The object points at the icon's own bitmap and holds no copy, so the link must be
            // made again when the icon gets another Picture.
            link.Picture = image->Picture;
            link.Handle = image->Handle;
            image->MarkUsed(static_cast<uint16_t>(object->Width),
                            static_cast<uint16_t>(object->Height));
        }
    }
}

void ProjectObjectBaseClassV0100::RemapObjectHandles(const HandlePair* pairs, int count,
                                                     AllProjectObjectBaseClassV0100* object) {
    if (object == nullptr)
        return;
    // The first matching pair wins, and a handle without a pair becomes 0, which drops the link.
    // With the single pair 5 to 12, 5 turns into 12 and 7 into 0; a null list drops every link.
    auto remap = [pairs, count](uint32_t handle) -> uint32_t {
        for (int i = 0; pairs != nullptr && i < count; ++i)
            if (pairs[i].OldHandle == handle)
                return pairs[i].NewHandle;
        return 0;
    };
    // Zero stands for no icon and stays. The references are 16 bits wide, so new handles have to
    // fit in that.
    for (uint16_t& ref : object->IconRefs)
        if (ref != 0)
            ref = static_cast<uint16_t>(remap(ref));
    // Only the handles change; IconPicture and PressedIconPicture keep pointing at the earlier
    // bitmaps until LinkObjectIcons runs.
    if (object->IconHandle != 0)
        object->IconHandle = remap(object->IconHandle);
    if (object->PressedIconHandle != 0)
        object->PressedIconHandle = remap(object->PressedIconHandle);
}

void ProjectObjectBaseClassV0100::RemoveIconFromPages(uint32_t iconHandle) {
    Object* child = FirstItem;
    for (int i = 0; i < ItemCount && child != nullptr; ++i, child = child->NextItem) {
        // Reaches the forms directly under the project and, for a device, its direct children;
        // containers deeper down are not walked from here.
        if (child->ItemType == otForm) {
            child->ClearIconLinks(iconHandle);
        } else if (child->ItemType == otDevice) {
            Object* page = child->FirstItem;
            for (int j = 0; j < child->ItemCount && page != nullptr; ++j, page = page->NextItem)
                page->ClearIconLinks(iconHandle);
        }
    }
}

void ProjectObjectBaseClassV0100::UpdateIconUsage(uint32_t iconHandle) {
    if (iconHandle == 0)
        return;
    auto* image = dynamic_cast<IconImageObjectBaseClassV0100*>(FindObjectByHandle(iconHandle));
    // Also the way out for a handle that belongs to an object other than an icon.
    if (image == nullptr)
        return;
    // The usage is counted afresh, so that objects that no longer show the icon drop out of it.
    // The reset has to precede CollectIconUsage, or it would wipe the new result.
    image->Used = 0;
    image->UsedWidth = 0;
    image->UsedHeight = 0;
    CollectIconUsage(image);
}

void ProjectObjectBaseClassV0100::MarkIconUsed(AllProjectObjectBaseClassV0100* icon, uint32_t width,
                                               uint32_t height) {
    // The cast gives null for a null pointer and for other object types, so callers may pass
    // either without effect.
    if (auto* image = dynamic_cast<IconImageObjectBaseClassV0100*>(icon))
        image->MarkUsed(width, height);
}
