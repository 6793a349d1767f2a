// The icon library editor: the property dialog of the icon library. It edits
// working copies of the icons and applies them on OK as one undoable step.
#pragma once

#include "LibraryChanges.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;
class IconLibObjectBaseClassV0100;
class KQBitmap;
class TIconBaseSet;

class TIConSltForm : public TForm {
public:
    explicit TIConSltForm(TComponent* AOwner);
    ~TIConSltForm() override;
    const char* ClassName() const override { return "TIConSltForm"; }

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
    void AddBtnClick(TObject* Sender);
    void DelBtnClick(TObject* Sender);
    void ModifyBtnClick(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void BitBtn5Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void ListViewClick(TObject* Sender);

    // Takes the next temporary handle and a generated name, and becomes the last
    // working icon; its parent is the container (the edited library).
    void AppendWorkItem(AllProjectObjectBaseClassV0100* icon,
                        AllProjectObjectBaseClassV0100* container);
    // A new working icon that owns the picture, with its list item.
    void AddIconFromPicture(KQBitmap* picture);
    // The working icon a list item shows, or null.
    AllProjectObjectBaseClassV0100* FindWorkItem(TListItem* item) const;
    // Marks a loaded icon deleted and frees the working copy.
    void RemoveWorkItem(AllProjectObjectBaseClassV0100* icon);
    void ApplyLibrary();

    // Made in FormShow, freed in FormClose.
    IconLibObjectBaseClassV0100* WorkLibrary = nullptr;
    AllProjectObjectBaseClassV0100* EditedLibrary = nullptr;
    uint32_t NextTempHandle = 1;
    uint16_t Count = 0;
    bool Modified = false;
    // One per icon of the edited library at show time, in child order.
    std::vector<LibraryItemState> ItemStates;
    TIconBaseSet* BaseSet = nullptr;

private:
    void FreeWork();
};

extern TIConSltForm* IConSltForm;
