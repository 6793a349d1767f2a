// The working copies behind the macro and icon library editors: a chain of
// children under a working container, and the state of each loaded item; and the
// form both editors are made of.
#pragma once

#include "LibraryChanges.h"

#include "AnsiString.h"
#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;

namespace librarywork {

// Prefix + the number in at least 4 digits, filled with "0" on the left.
AnsiString NumberedName(const AnsiString& prefix, int number);
// The largest handle among the container's children; 0 without children.
uint32_t LargestChildHandle(AllProjectObjectBaseClassV0100* container);
// The item becomes the container's last child; the container's count follows.
void AppendChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count);
// The child that is the object, or null when it is none of the container's.
AllProjectObjectBaseClassV0100* FindChild(AllProjectObjectBaseClassV0100* container,
                                          const void* object);
// Takes the child out of the chain (not freed); false when it is not a child.
bool UnlinkChild(AllProjectObjectBaseClassV0100* container, AllProjectObjectBaseClassV0100* item,
                 uint16_t& count);
LibraryItemState* FindState(std::vector<LibraryItemState>& states, uint32_t handle);
bool AnyDeleted(const std::vector<LibraryItemState>& states);
// The working items in order that change a loaded item (not deleted, modified) and
// those that match no loaded item.
void SortChanges(AllProjectObjectBaseClassV0100* container, std::vector<LibraryItemState>& states,
                 std::vector<AllProjectObjectBaseClassV0100*>& updates,
                 std::vector<AllProjectObjectBaseClassV0100*>& additions);

} // namespace librarywork

// The library editor: the list of the working items with add, delete and modify,
// the small-icon switch, OK and Cancel. It edits working copies of the items of
// the selected container and applies them on OK as one undoable step.
class TLibraryEditForm : public TForm {
public:
    ~TLibraryEditForm() override;

    TGroupBox* GroupBox1;
    TListView* ListView;
    TCheckBox* CheckBox1; // 小图标显示
    TButton* AddBtn;      // 添加
    TButton* DelBtn;      // 删除
    TButton* ModifyBtn;   // 修改
    TBitBtn* BitBtn4;     // 确认
    TBitBtn* BitBtn5;     // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    virtual void AddBtnClick(TObject* Sender) = 0;
    void DelBtnClick(TObject* Sender);
    void ModifyBtnClick(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void BitBtn5Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void ListViewClick(TObject* Sender);

    // Takes the next temporary handle and a generated name, and becomes the last
    // working item; its parent is the container (the edited one).
    void AppendWorkItem(AllProjectObjectBaseClassV0100* item,
                        AllProjectObjectBaseClassV0100* container);
    // The working item a list item shows, or null.
    AllProjectObjectBaseClassV0100* FindWorkItem(TListItem* item) const;
    // Marks a loaded item deleted and frees the working copy.
    void RemoveWorkItem(AllProjectObjectBaseClassV0100* item);
    virtual void ApplyLibrary() = 0;

    // Made in FormShow, freed in FormClose; the working container owns its items.
    AllProjectObjectBaseClassV0100* WorkContainer = nullptr;
    AllProjectObjectBaseClassV0100* EditedContainer = nullptr;
    uint32_t NextTempHandle = 1;
    uint16_t Count = 0;
    bool Modified = false;
    // One per item of the edited container at show time, in child order.
    std::vector<LibraryItemState> ItemStates;

protected:
    // The texts and object kinds that tell the editors apart.
    struct Kind {
        const char* Name;
        const char* Caption;
        int Width, Height;
        uint16_t ContainerType, ItemType;
        const char* DeleteQuestion;
        const char* DiscardQuestion;
    };
    TLibraryEditForm(TComponent* AOwner, const Kind& kind);

    // The list's pictures and items for the working container, made in FormShow.
    virtual void ShowItems() = 0;
    // The list items again from the working container.
    virtual void FillList() = 0;
    // After a modify confirmed on the working item the list item shows.
    virtual void ItemModified(AllProjectObjectBaseClassV0100*, TListItem*) {}
    // Frees the working copies and empties the list.
    virtual void FreeWork();

private:
    Kind kind_;
};
