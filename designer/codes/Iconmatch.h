// Which attributes the icon-match design tool sets on a button.
#pragma once

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

// One attribute: the box that switches it, the property title and the value text. An
// entry without a box ends the table.
struct IconMatchEntry {
    TCheckBox* CheckBox = nullptr;
    AnsiString Title;
    AnsiString Value;
};

class TIconMatchForm : public TForm {
public:
    explicit TIconMatchForm(TComponent* AOwner);
    ~TIconMatchForm() override;
    const char* ClassName() const override { return "TIconMatchForm"; }

    TCheckBox* CheckBox1; // 标题
    TCheckBox* CheckBox2; // 按钮风格
    TCheckBox* CheckBox3; // 图标对齐方式
    TCheckBox* CheckBox4; // 过滤图标底色
    TCheckBox* CheckBox5; // 背景色
    TCheckBox* CheckBox6; // 按键大小
    TBitBtn* BitBtn1;     // 确认
    TBitBtn* BitBtn2;     // 取消

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

    // Built once at creation; kept, with the boxes, for the program's life.
    IconMatchEntry MatchTable[8];
};

extern TIconMatchForm* IconMatchForm;
