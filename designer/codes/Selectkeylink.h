// The chooser of a link's target: the project's containers as a tree, the
// leaf objects of the chosen container as a list.
#pragma once

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Splitters.h"
#include "StdCtrls.h"

#include <cstdint>

class TSelectKeyLinkForm : public TForm {
public:
    explicit TSelectKeyLinkForm(TComponent* AOwner);
    ~TSelectKeyLinkForm() override;
    const char* ClassName() const override { return "TSelectKeyLinkForm"; }

    TPanel* Panel1;
    TTreeView* TreeView;
    TSplitter* Splitter1;
    TListView* ListView;
    TCheckBox* CheckBox1;
    TBitBtn* BitBtn1; // 确认
    TBitBtn* BitBtn2; // 取消
    TImage* Image1;   // list picture of system buttons, 24 x 24
    TImage* Image2;   // list picture of buttons, 32 x 32

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void TreeViewChange(TObject* Sender, TTreeNode* Node);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    // Appends a picture to the main window's small and large image lists.
    void AddImage(TBitmap* picture);
    // Lists the leaves of ParentHandle and selects the target's item.
    void ShowContainerItems(uint32_t target);

    // Set by the code lists' dialogs: rebuild the images and the tree on show.
    uint8_t Rebuild = 0;
    // The object being edited; it is never listed.
    uint32_t OwnerHandle = 0;
    // In: the text of the row being edited; out on result 1: the chosen title.
    AnsiString LinkText;
    uint32_t TargetHandle = 0;
    uint32_t ParentHandle = 0;
};

extern TSelectKeyLinkForm* SelectKeyLinkForm;
