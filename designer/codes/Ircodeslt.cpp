/*
 * Browses drives and folders for IR code files, shows the codes of a chosen file as a tree and
 * returns one of them. A double click in the file list runs LoadIRFile, which fills IRLibrary and
 * the tree; selecting a node then decides whether OK is enabled. OK or a double click on a node
 * passes through ConfirmIRCodeNode, and only its success closes the form with mrOk. IRLibrary
 * lives from a load until the next load, show or close, while the results stay in the form's own
 * fields.
 */
#include "Ircodeslt.h"

#include "IRCodeFiles.h"
#include "IRCodeTree.h"
#include "Option.h"
#include "SysUtils.h"

TIRCodeSltForm* IRCodeSltForm = nullptr;

namespace {
const char* const WarningCaption = "系统警告";
const char* const NoValidCode = "无有效红外码";
} // namespace

TIRCodeSltForm::TIRCodeSltForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("IRCodeSltForm");
    SetPosition(poMainFormCenter);
    SetClientWidth(560);
    SetClientHeight(400);
    // Names a control, puts it on its parent and returns it with its concrete type, so the result
    // can be assigned straight to the matching field.
    auto make = [this](auto* c, const char* name, TWinControl* parent) {
        c->SetName(name);
        c->SetParent(parent);
        return c;
    };
    TreeImageList = new TImageList(this);
    TreeImageList->SetName("TreeImageList");

    Panel4 = make(new TPanel(this), "Panel4", this);
    Panel4->SetBevelOuter(bvNone);
    Panel4->SetHeight(40);
    Panel4->SetAlign(alBottom);
    BitBtn1 = make(new TBitBtn(this), "BitBtn1", Panel4);
    BitBtn1->SetBounds(370, 7, 80, 27);
    BitBtn1->SetDefault(true);
    BitBtn2 = make(new TBitBtn(this), "BitBtn2", Panel4);
    BitBtn2->SetBounds(465, 7, 80, 27);
    BitBtn2->SetCancel(true);
    // The modal result alone closes the form, so this button needs no click handler. BitBtn1 has
    // none set because its handler may refuse the selection.
    BitBtn2->SetModalResult(mrCancel);

    Panel1 = make(new TPanel(this), "Panel1", this);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetWidth(200);
    Panel1->SetAlign(alLeft);
    DriveComboBox1 = make(new TDriveComboBox(this), "DriveComboBox1", Panel1);
    DriveComboBox1->SetHeight(21);
    DriveComboBox1->SetAlign(alTop);
    FilterComboBox1 = make(new TFilterComboBox(this), "FilterComboBox1", Panel1);
    FilterComboBox1->SetVisible(false);
    DirectoryListBox1 = make(new TDirectoryListBox(this), "DirectoryListBox1", Panel1);
    DirectoryListBox1->SetHeight(160);
    DirectoryListBox1->SetAlign(alTop);
    Splitter2 = make(new TSplitter(this), "Splitter2", Panel1);
    Splitter2->SetAlign(alTop);
    // Among controls aligned to the top, position decides the order. The combo and the folder list
    // take 21 + 160 = 181 pixels, so a top of 190 puts the splitter below both.
    Splitter2->SetBounds(0, 190, 200, 3);
    FileListBox1 = make(new TFileListBox(this), "FileListBox1", Panel1);
    FileListBox1->SetAlign(alClient);

    Splitter1 = make(new TSplitter(this), "Splitter1", this);
    // Just right of the 200 pixel wide Panel1, so that left alignment places the splitter after
    // the panel and not before it.
    Splitter1->SetLeft(201);
    Splitter1->SetAlign(alLeft);

    Panel2 = make(new TPanel(this), "Panel2", this);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetAlign(alClient);
    Panel3 = make(new TPanel(this), "Panel3", Panel2);
    Panel3->SetBevelOuter(bvNone);
    Panel3->SetHeight(72);
    Panel3->SetAlign(alBottom);
    TreeView1 = make(new TTreeView(this), "TreeView1", Panel2);
    TreeView1->SetAlign(alClient);
    TreeView1->SetReadOnly(true);
    // Keeps the chosen code visibly marked while the focus is on another control, such as the OK
    // button.
    TreeView1->SetHideSelection(false);
    TreeView1->SetImages(TreeImageList);
    Label1 = make(new TLabel(this), "Label1", Panel3);
    Label1->SetBounds(6, 6, 40, 13);
    StaticText1 = make(new TStaticText(this), "StaticText1", Panel3);
    StaticText1->SetBounds(52, 4, 290, 17);
    Label2 = make(new TLabel(this), "Label2", Panel3);
    Label2->SetBounds(6, 28, 40, 13);
    StaticText2 = make(new TStaticText(this), "StaticText2", Panel3);
    StaticText2->SetBounds(52, 26, 290, 17);
    Label3 = make(new TLabel(this), "Label3", Panel3);
    Label3->SetBounds(6, 50, 40, 13);
    StaticText3 = make(new TStaticText(this), "StaticText3", Panel3);
    StaticText3->SetBounds(52, 48, 290, 17);
    for (TStaticText* t : {StaticText1, StaticText2, StaticText3}) {
        // Without auto size the three fields keep their 290 pixel width whatever text a file
        // supplies.
        t->SetAutoSize(false);
        t->SetBorderStyle(sbsSunken);
    }

    // The controls form a chain: the drive sets the folder list, and the folder sets the file
    // list. The links are made before the drive is set from the current folder, so all three start
    // at the same place.
    DriveComboBox1->SetDirList(DirectoryListBox1);
    DirectoryListBox1->SetFileList(FileListBox1);
    FilterComboBox1->SetFileList(FileListBox1);
    FilterComboBox1->SetFilter("红外码文件(*.ir;*.irl;)|*.ir;*.irl;");
    FileListBox1->SetMask("*.ir;*.irl;");
    DriveComboBox1->SetDrive(DirectoryListBox1->Directory());
    MakeIRCodeTreeImages(TreeImageList);

    FileListBox1->OnDblClick = [this](TObject* s) { FileListBox1DblClick(s); };
    TreeView1->OnChange = [this](TObject* s, TTreeNode* n) { TreeView1Change(s, n); };
    TreeView1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        TreeView1MouseDown(s, b, sh, x, y);
    };
    TreeView1->OnDblClick = [this](TObject* s) { TreeView1DblClick(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TIRCodeSltForm::~TIRCodeSltForm() {
    DoDestroy();
    ReleaseLibrary();
    if (IRCodeSltForm == this)
        IRCodeSltForm = nullptr;
}

void TIRCodeSltForm::ReleaseLibrary() {
    // Deleting a null pointer does nothing and the field is nulled afterwards, so close, show and
    // destructor can each call this in turn.
    delete IRLibrary;
    IRLibrary = nullptr;
}

void TIRCodeSltForm::FormCreate(TObject*) {
    Font()->SetName("宋体");
    SetCaption("红外码库文件");
    BitBtn1->SetCaption("确认");
    BitBtn2->SetCaption("取消");
    Label1->SetCaption("厂商：");
    Label2->SetCaption("设备：");
    Label3->SetCaption("备注：");
}

void TIRCodeSltForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    StaticText1->SetCaption("");
    StaticText2->SetCaption("");
    StaticText3->SetCaption("");
    // OK stays off until a tree node is accepted, so a form shown again cannot confirm a code left
    // from the last time.
    BitBtn1->SetEnabled(false);
    TreeView1->Items()->Clear();
    ReleaseLibrary();
    // Reads the folder again, as files may have come or gone since the form was last shown.
    FileListBox1->Update();
}

void TIRCodeSltForm::FormClose(TObject*, TCloseAction&) {
    ReleaseLibrary();
}

void TIRCodeSltForm::FileListBox1DblClick(TObject*) {
    AnsiString fileName = FileListBox1->FileName();
    if (fileName.IsEmpty() || !FileExists(fileName))
        return;
    LoadIRFile(fileName);
}

void TIRCodeSltForm::LoadIRFile(const AnsiString& fileName) {
    // The library is released and nulled before the tree is cleared, so a change event raised by
    // the clearing sees null and not a freed library. The button is disabled last, which overrides
    // whatever such an event set.
    ReleaseLibrary();
    TreeView1->Items()->Clear();
    BitBtn1->SetEnabled(false);
    IRLibrary = LoadIRCodeFile(fileName);
    // On failure the tree stays empty and OK disabled, but the three captions still show the file
    // loaded before.
    if (IRLibrary == nullptr) {
        Application->MessageBox(NoValidCode, WarningCaption, MB_OK);
        return;
    }
    StaticText1->SetCaption(IRLibrary->Manufacturer);
    StaticText2->SetCaption(IRLibrary->Device);
    StaticText3->SetCaption(IRLibrary->Remark);
    FillIRCodeTree(TreeView1, *IRLibrary, fileName);
}

void TIRCodeSltForm::TreeView1Change(TObject*, TTreeNode* Node) {
    BitBtn1->SetEnabled(SelectIRCodeNode(IRLibrary, Node, ResultCode));
}

void TIRCodeSltForm::TreeView1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    lastMouseX_ = X;
    lastMouseY_ = Y;
}

void TIRCodeSltForm::TreeView1DblClick(TObject* Sender) {
    // OnDblClick carries no position, so the one stored by the preceding mouse down is tested.
    // Double clicks on empty space are thereby not taken as a choice.
    if (TreeView1->GetHitTestInfoAt(lastMouseX_, lastMouseY_).Contains(htOnItem))
        BitBtn1Click(Sender);
}

void TIRCodeSltForm::BitBtn1Click(TObject*) {
    // A refused node leaves the form open, so the user can pick another one.
    if (ConfirmIRCodeNode(IRLibrary, TreeView1->Selected(), ResultName, ResultCode, ResultType))
        SetModalResult(mrOk);
}
