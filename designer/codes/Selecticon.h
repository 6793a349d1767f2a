// The icon chooser of the property dialogs; it can add an icon on the spot.
#pragma once

#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>
#include <memory>

class AllProjectObjectBaseClassV0100;
class TIconBaseSet;

class TSelectIconForm : public TForm {
public:
    explicit TSelectIconForm(TComponent* AOwner);
    ~TSelectIconForm() override;
    const char* ClassName() const override { return "TSelectIconForm"; }

    TListView* ListView;
    TCheckBox* CheckBox1; // 小图标显示
    TBitBtn* BitBtn3;     // 添加 (modal result 4)
    TBitBtn* BitBtn1;     // 确认
    TBitBtn* BitBtn2;     // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void ListViewClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // In: the icon shown now (0 for none); out on result 1: the chosen icon.
    uint32_t IconHandle = 0;
    // The project's icon library while shown (not owned).
    AllProjectObjectBaseClassV0100* Library = nullptr;
    std::unique_ptr<TIconBaseSet> BaseSet;

private:
    int SelectedCount() const;
    TListItem* SelectedItem() const;
    void FocusList();
};

extern TSelectIconForm* SelectIconForm;
