// The IR code file browser: picks one code out of an *.ir or *.irl file.
#pragma once

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FileCtrls.h"
#include "Forms.h"
#include "Splitters.h"
#include "StaticTexts.h"
#include "StdCtrls.h"

#include <cstdint>

// A forward declaration is enough for the pointer below; the class must be complete where
// ReleaseLibrary deletes it, which is in the .cpp.
class IRHeaderDetialClass;

// The controls are created with the form as their owner, which destroys them with itself, so the
// pointers below must not be deleted by hand.
class TIRCodeSltForm : public TForm {
public:
    explicit TIRCodeSltForm(TComponent* AOwner);
    ~TIRCodeSltForm() override;
    const char* ClassName() const override { return "TIRCodeSltForm"; }

    TPanel* Panel1;
    TDriveComboBox* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
    TFilterComboBox* FilterComboBox1;
    TSplitter* Splitter2;
    TFileListBox* FileListBox1;
    TSplitter* Splitter1;
    TPanel* Panel2;
    TTreeView* TreeView1;
    TPanel* Panel3;
    TLabel* Label1;
    TStaticText* StaticText1;
    TLabel* Label2;
    TStaticText* StaticText2;
    TLabel* Label3;
    TStaticText* StaticText3;
    TPanel* Panel4;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TImageList* TreeImageList;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FileListBox1DblClick(TObject* Sender);
    void TreeView1Change(TObject* Sender, TTreeNode* Node);
    void TreeView1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeView1DblClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    // Reads a file into IRLibrary and the tree.
    void LoadIRFile(const AnsiString& fileName);

    // Owned by the form and null while no file is loaded.
    IRHeaderDetialClass* IRLibrary = nullptr;
    // The results outlive IRLibrary, which is freed on close. Read them only after mrOk:
    // ResultCode is also passed along on every tree change, before anything is confirmed.
    AnsiString ResultName;
    AnsiString ResultCode;
    uint8_t ResultType = 0;

private:
    void ReleaseLibrary();
    // Client position of the last mouse down in the tree; -1 lies outside it until the first
    // click.
    int lastMouseX_ = -1;
    int lastMouseY_ = -1;
};

extern TIRCodeSltForm* IRCodeSltForm;
