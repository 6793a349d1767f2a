// The macro library editor: the property dialog of the macro device. It edits
// working copies of the macros and applies them on OK as one undoable step.
#pragma once

#include "LibraryChanges.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "StdCtrls.h"

#include <cstdint>
#include <vector>

class AllProjectObjectBaseClassV0100;
class MacroDeviceObjectBaseClassV0100;
class TMacroBaseSet;

class TMacroEditForm : public TForm {
public:
    explicit TMacroEditForm(TComponent* AOwner);
    ~TMacroEditForm() override;
    const char* ClassName() const override { return "TMacroEditForm"; }

    TGroupBox* GroupBox1;
    TListView* ListView;
    TCheckBox* CheckBox1; // 小图标显示
    TButton* AddBtn;      // 添加
    TButton* DelBtn;      // 删除
    TButton* ModifyBtn;   // 修改
    TBitBtn* BitBtn4;     // 确认
    TBitBtn* BitBtn5;     // 取消
    TImage* IconImage;    // the picture of every macro item, never shown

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
    // working macro; its parent is the container (the edited device).
    void AppendWorkItem(AllProjectObjectBaseClassV0100* macro,
                        AllProjectObjectBaseClassV0100* container);
    // The working macro a list item shows, or null.
    AllProjectObjectBaseClassV0100* FindWorkItem(TListItem* item) const;
    // Marks a loaded macro deleted and frees the working copy.
    void RemoveWorkItem(AllProjectObjectBaseClassV0100* macro);
    void ApplyLibrary();

    // Made in FormShow, freed in FormClose.
    MacroDeviceObjectBaseClassV0100* WorkDevice = nullptr;
    AllProjectObjectBaseClassV0100* EditedDevice = nullptr;
    uint32_t NextTempHandle = 1;
    uint16_t Count = 0;
    bool Modified = false;
    // One per macro of the edited device at show time, in child order.
    std::vector<LibraryItemState> ItemStates;
    TMacroBaseSet* BaseSet = nullptr;

private:
    void FreeWork();
    void DrawMacroPicture();
};

extern TMacroEditForm* MacroEditForm;
