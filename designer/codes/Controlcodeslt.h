// The control-code library dialog: shows a library as a tree of categories and
// codes, edits it, reads and writes its file, and hands one code back.
#pragma once

#include "Buttons.h"
#include "ComCtrls.h"
#include "ControlCodeLibrary.h"
#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"

class TCodeSltForm : public TForm {
public:
    explicit TCodeSltForm(TComponent* AOwner);
    ~TCodeSltForm() override;
    const char* ClassName() const override { return "TCodeSltForm"; }

    TTreeView* TreeView;
    TGroupBox* GroupBox1;
    TButton* Button3;  // 添加分类
    TButton* Button4;  // 添加代码
    TButton* Button5;  // 删除代码
    TButton* Button6;  // 删除分类
    TButton* Button7;  // 分类改名
    TButton* Button8;  // 编辑代码
    TButton* Button10; // 库文件
    TButton* Button11; // 保存
    TButton* Button12; // 另存
    TButton* Button13; // 新建库
    TButton* Button1;  // 确 认
    TButton* Button9;  // 新代码
    TButton* Button2;  // 取 消
    TOpenDialog* OpenFile;
    TSaveDialog* SaveFile;

    // Reads a file into the dialog's library.
    bool LoadCodeLibrary(const AnsiString& fileName);
    bool WriteCodeLibrary(const AnsiString& fileName);
    // Asks whether to save a modified library and saves it; false: do not go on.
    bool QuerySaveCodeLibrary();
    // Reports a clash of the name with a category other than skippedCategory or
    // a code other than code skippedCode of the selected category (-1: none).
    bool LibraryNameExists(const AnsiString& name, int skippedCategory, int skippedCode);
    // The category and code of the selected node; -1 when there is none.
    int SelectedCategory() const;
    int SelectedCode() const;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void TreeViewChange(TObject* Sender, TTreeNode* Node);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button8Click(TObject* Sender);
    void Button9Click(TObject* Sender);
    void Button10Click(TObject* Sender);
    void Button11Click(TObject* Sender);
    void Button12Click(TObject* Sender);
    void Button13Click(TObject* Sender);

    AnsiString LibraryFileName;
    bool LibraryModified = false;
    AnsiString ResultName;
    AnsiString ResultCode;
    ControlCodeLibrary Library;
    // Whether the dialog holds a library (none after a failed read).
    bool LibraryPresent = false;

private:
    void BuildTree();
    // The buttons that need a library, off.
    void DisableLibraryButtons();
    // Rebuilds the tree and selects the node at a position (the last past the end).
    void RebuildAndSelect(int position);
};

extern TCodeSltForm* CodeSltForm;
