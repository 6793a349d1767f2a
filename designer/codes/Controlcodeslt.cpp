/*
 * Runs the dialog that browses and edits a control-code library and hands one code back to its
 * caller. The tree mirrors Library: a root for the file, categories at level 1 and codes at level
 * 2, in the same order, so a node's index is also its index in the vectors and an edit must change
 * both. FormShow loads LibraryFileName again at each showing, and FormClose drops the library.
 * Opening, starting anew and closing first go through QuerySaveCodeLibrary. The chosen code is
 * left in ResultName and ResultCode when the form ends with mrOk.
 */
#include "Controlcodeslt.h"

#include "Codenameedit.h"
#include "MainForm.h"
#include "Macrodefine.h"
#include "Option.h"
#include "SysUtils.h"

TCodeSltForm* CodeSltForm = nullptr;

namespace {
const char* const kControlcodesltWarningCaption = "系统警告";
const char* const kNewLibraryText = "新建代码库";
const char* const kLibraryFilter = "代码库文件 (*.clb)|*.clb";

int Ask(const AnsiString& text, int flags) {
    return Application->MessageBox(text, kControlcodesltWarningCaption, flags);
}

// A name or code text the file can hold: not empty, at most 65535 bytes.
bool Storable(const AnsiString& text) {
    return !text.IsEmpty() && text.Length() <= MaxControlCodeText;
}
} // namespace

TCodeSltForm::TCodeSltForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("CodeSltForm");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(452);
    SetClientHeight(372);

    TreeView = new TTreeView(this);
    TreeView->SetName("TreeView");
    TreeView->SetParent(this);
    TreeView->SetBounds(8, 8, 300, 318);
    TreeView->SetReadOnly(true);
    TreeView->SetHideSelection(false);
    TreeView->OnChange = [this](TObject* s, TTreeNode* n) { TreeViewChange(s, n); };

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(316, 2, 128, 324);
    // One row per button: where its pointer is kept, its name and its click handler. The loops
    // below fill the pointers, which FormCreate and the tree handlers then use.
    struct Spec {
        TButton** field;
        const char* name;
        void (TCodeSltForm::*handler)(TObject*);
    };
    const Spec grouped[] = {
        {&Button3, "Button3", &TCodeSltForm::Button3Click},
        {&Button4, "Button4", &TCodeSltForm::Button4Click},
        {&Button5, "Button5", &TCodeSltForm::Button5Click},
        {&Button6, "Button6", &TCodeSltForm::Button6Click},
        {&Button7, "Button7", &TCodeSltForm::Button7Click},
        {&Button8, "Button8", &TCodeSltForm::Button8Click},
        {&Button10, "Button10", &TCodeSltForm::Button10Click},
        {&Button11, "Button11", &TCodeSltForm::Button11Click},
        {&Button12, "Button12", &TCodeSltForm::Button12Click},
        {&Button13, "Button13", &TCodeSltForm::Button13Click},
    };
    int top = 20;
    for (const Spec& s : grouped) {
        auto* b = new TButton(this);
        b->SetName(s.name);
        b->SetParent(GroupBox1);
        b->SetBounds(14, top, 100, 25);
        // Copied into the lambda by value, because the Spec arrays are local and gone once the
        // constructor returns.
        auto handler = s.handler;
        b->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
        *s.field = b;
        top += 30;
    }
    const Spec bottom[] = {
        {&Button1, "Button1", &TCodeSltForm::Button1Click},
        {&Button9, "Button9", &TCodeSltForm::Button9Click},
        {&Button2, "Button2", &TCodeSltForm::Button2Click},
    };
    int left = 184;
    for (const Spec& s : bottom) {
        auto* b = new TButton(this);
        b->SetName(s.name);
        b->SetParent(this);
        b->SetBounds(left, 336, 80, 27);
        auto handler = s.handler;
        b->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
        *s.field = b;
        left += 88;
    }
    OpenFile = new TOpenDialog(this);
    OpenFile->SetName("OpenFile");
    SaveFile = new TSaveDialog(this);
    SaveFile->SetName("SaveFile");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TCodeSltForm::~TCodeSltForm() {
    DoDestroy();
    if (CodeSltForm == this)
        CodeSltForm = nullptr;
}

void TCodeSltForm::FormCreate(TObject*) {
    SetCaption("控制代码选择");
    Button3->SetCaption("添加分类");
    Button4->SetCaption("添加代码");
    Button5->SetCaption("删除代码");
    Button6->SetCaption("删除分类");
    Button7->SetCaption("分类改名");
    Button8->SetCaption("编辑代码");
    Button10->SetCaption("库文件");
    Button11->SetCaption("保存");
    Button12->SetCaption("另存");
    Button13->SetCaption("新建库");
    Button1->SetCaption("确 认");
    Button9->SetCaption("新代码");
    Button2->SetCaption("取 消");
    GroupBox1->SetCaption("");
}

// ---------------------------------------------------------------------------
// Library and file

bool TCodeSltForm::LoadCodeLibrary(const AnsiString& fileName) {
    // Only Loaded and Lost change Library. After NoFile or Refused the library held before is
    // still there, so LibraryPresent is left alone and the caller can go on with it.
    switch (Library.Load(fileName)) {
    case ControlCodeLibrary::LoadResult::Loaded:
        LibraryPresent = true;
        return true;
    case ControlCodeLibrary::LoadResult::Lost:
        LibraryPresent = false;
        return false;
    default:
        return false;
    }
}

bool TCodeSltForm::WriteCodeLibrary(const AnsiString& fileName) {
    return Library.Write(fileName);
}

// Gives true when the caller may go on: nothing was modified, the user declined to save, or the
// file was written. A cancelled question or dialog and a failed write give false, which
// FormCloseQuery passes on to keep the form open.
bool TCodeSltForm::QuerySaveCodeLibrary() {
    if (!LibraryModified)
        return true;
    int answer = Ask("已经修改了代码库，要保存吗？", MB_YESNOCANCEL);
    if (answer == IDNO)
        return true;
    if (answer != IDYES)
        return false;
    if (!LibraryFileName.IsEmpty())
        return WriteCodeLibrary(LibraryFileName);
    SaveFile->SetFilter(kLibraryFilter);
    if (!SaveFile->Execute() || SaveFile->FileName().IsEmpty())
        return false;
    AnsiString name = TMainForm::ForceFileExtension(SaveFile->FileName(), "clb");
    // Yes leaves the loop and overwrites, No opens the dialog again for another name, which is
    // tested in its turn, and any other answer gives up the save.
    while (FileExists(name)) {
        answer = Ask("文件已存在，覆盖这个文件吗 ?", MB_YESNOCANCEL);
        if (answer == IDYES)
            break;
        if (answer != IDNO)
            return false;
        if (!SaveFile->Execute() || SaveFile->FileName().IsEmpty())
            return false;
        name = TMainForm::ForceFileExtension(SaveFile->FileName(), "clb");
    }
    LibraryFileName = name;
    return WriteCodeLibrary(name);
}

// Shows the message itself, so callers just return. skippedCode counts within the selected
// category, so the selection must still be on the code being edited; -1 for both passes over
// nothing.
bool TCodeSltForm::LibraryNameExists(const AnsiString& name, int skippedCategory, int skippedCode) {
    if (!Library.NameExists(name, skippedCategory, SelectedCategory(), skippedCode))
        return false;
    Ask("存在相同的名称", MB_OK);
    return true;
}

int TCodeSltForm::SelectedCategory() const {
    TTreeNode* node = TreeView->Selected();
    if (node == nullptr || node->Level() == 0)
        return -1;
    // Index counts among siblings: for the second code of the third category, Level is 2 and the
    // parent's index is 2. An index beyond the vector gives -1.
    int index = node->Level() == 1 ? node->Index() : node->Parent()->Index();
    return index < static_cast<int>(Library.Categories.size()) ? index : -1;
}

int TCodeSltForm::SelectedCode() const {
    TTreeNode* node = TreeView->Selected();
    int category = SelectedCategory();
    if (node == nullptr || node->Level() != 2 || category < 0)
        return -1;
    int index = node->Index();
    return index < static_cast<int>(Library.Categories[category].Codes.size()) ? index : -1;
}

// ---------------------------------------------------------------------------
// Tree and buttons

void TCodeSltForm::BuildTree() {
    TTreeNodes* nodes = TreeView->Items();
    // Clearing destroys the nodes, so node pointers taken earlier must not be used after this
    // call.
    nodes->Clear();
    TTreeNode* root = nodes->AddChild(
        nullptr, LibraryFileName.IsEmpty() ? AnsiString(kNewLibraryText) : LibraryFileName);
    for (const CodeLibType& category : Library.Categories) {
        TTreeNode* node = nodes->AddChild(root, category.Name);
        for (const CodeLib& code : category.Codes)
            nodes->AddChild(node, code.Name);
    }
    root->Expand(false);
}

void TCodeSltForm::DisableLibraryButtons() {
    // Opening a file, starting a new library, typing a one-off code and cancelling stay possible,
    // since they need no loaded library.
    for (TButton* b :
         {Button11, Button12, Button3, Button4, Button5, Button6, Button7, Button8, Button1})
        b->SetEnabled(false);
}

// position is an AbsoluteIndex, counted through the whole tree with the root at 0. With a root,
// one category and two codes, removing the node at 3 leaves three nodes, so 2 is selected instead.
// BuildTree makes a root in any case, so there is a last node to fall back on.
void TCodeSltForm::RebuildAndSelect(int position) {
    BuildTree();
    TTreeNodes* nodes = TreeView->Items();
    TTreeNode* node = nodes->Item(position < nodes->Count() ? position : nodes->Count() - 1);
    TreeView->SetSelected(node);
}

void TCodeSltForm::TreeViewChange(TObject*, TTreeNode* Node) {
    if (Node == nullptr)
        return;
    const int level = Node->Level();
    // Renaming and deleting a category need the category node itself, while adding a code also
    // works from a code, whose category is then used.
    Button6->SetEnabled(level == 1);
    Button7->SetEnabled(level == 1);
    Button3->SetEnabled(true);
    Button4->SetEnabled(level >= 1);
    Button5->SetEnabled(level == 2);
    Button8->SetEnabled(level == 2);
    Button1->SetEnabled(level == 2);
    Node->Expand(false);
}

// ---------------------------------------------------------------------------
// Showing and closing

void TCodeSltForm::FormShow(TObject*) {
    if (OptionForm != nullptr) {
        SetColor(OptionForm->FormColor);
        Font()->SetColor(OptionForm->FormTextColor);
    }
    TreeView->Items()->Clear();
    LibraryModified = false;
    if (LoadCodeLibrary(LibraryFileName)) {
        BuildTree();
        Button11->SetEnabled(true);
        Button12->SetEnabled(true);
        TreeView->SetSelected(TreeView->Items()->GetFirstNode());
    } else {
        // NoFile and Refused do not touch LibraryPresent, so it is cleared here for every kind of
        // failure. Button3Click relies on it to know that the tree has a root node.
        LibraryPresent = false;
        Library.Categories.clear();
        DisableLibraryButtons();
    }
}

void TCodeSltForm::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = QuerySaveCodeLibrary();
}

void TCodeSltForm::FormClose(TObject*, TCloseAction&) {
    Library.Categories.clear();
    LibraryPresent = false;
}

// ---------------------------------------------------------------------------
// Library buttons

void TCodeSltForm::Button13Click(TObject*) {
    if (!QuerySaveCodeLibrary())
        return;
    Library.Categories.clear();
    LibraryPresent = true;
    LibraryFileName = "";
    BuildTree();
    TreeView->SetSelected(TreeView->Items()->GetFirstNode());
    LibraryModified = false;
}

void TCodeSltForm::Button10Click(TObject*) {
    if (!QuerySaveCodeLibrary())
        return;
    OpenFile->SetFilter(kLibraryFilter);
    if (!OpenFile->Execute() || OpenFile->FileName().IsEmpty())
        return;
    AnsiString name = OpenFile->FileName();
    if (LoadCodeLibrary(name)) {
        LibraryFileName = name;
        BuildTree();
        TreeView->SetSelected(TreeView->Items()->GetFirstNode());
        Button11->SetEnabled(true);
        Button12->SetEnabled(true);
        LibraryModified = false;
    } else if (!LibraryPresent) {
        // Reached when the load lost the library or none was there before; the tree must not show
        // nodes without data. A refused file over a present library takes neither branch and
        // changes nothing.
        TreeView->Items()->Clear();
        LibraryModified = false;
        DisableLibraryButtons();
    }
}

void TCodeSltForm::Button11Click(TObject*) {
    QuerySaveCodeLibrary();
}

void TCodeSltForm::Button12Click(TObject*) {
    // Name and flag are swapped out for the call and put back afterwards, so the library stays
    // tied to its own file and keeps its unsaved mark, whatever came of the copy.
    AnsiString fileName = LibraryFileName;
    bool modified = LibraryModified;
    LibraryFileName = "";
    LibraryModified = true;
    QuerySaveCodeLibrary();
    LibraryFileName = fileName;
    LibraryModified = modified;
}

// ---------------------------------------------------------------------------
// Categories

void TCodeSltForm::Button3Click(TObject*) {
    if (EditInputForm == nullptr || !LibraryPresent)
        return;
    EditInputForm->SetCaption("添加代码库分类");
    EditInputForm->Edit1->SetText("");
    if (EditInputForm->ShowModal() == mrCancel)
        return;
    AnsiString name = EditInputForm->Edit1->Text();
    // Nothing is skipped, as a new name may match no category and no code. A refused name ends the
    // action with library and tree unchanged.
    if (!Storable(name) || LibraryNameExists(name, -1, -1))
        return;
    // Goes last in both the vector and the tree, so the new node's index matches its category.
    Library.Categories.push_back(CodeLibType{name, {}});
    TTreeNode* root = TreeView->Items()->GetFirstNode();
    TreeView->SetSelected(TreeView->Items()->AddChild(root, name));
    LibraryModified = true;
}

void TCodeSltForm::Button7Click(TObject*) {
    int category = SelectedCategory();
    TTreeNode* node = TreeView->Selected();
    if (EditInputForm == nullptr || category < 0 || node == nullptr || node->Level() != 1)
        return;
    EditInputForm->SetCaption("修改代码库分类名称");
    EditInputForm->Edit1->SetText(Library.Categories[category].Name);
    if (EditInputForm->ShowModal() == mrCancel)
        return;
    AnsiString name = EditInputForm->Edit1->Text();
    // Passing category lets the name stay as it was without counting as a duplicate of itself.
    if (!Storable(name) || LibraryNameExists(name, category, -1))
        return;
    Library.Categories[category].Name = name;
    node->SetText(name);
    LibraryModified = true;
}

void TCodeSltForm::Button6Click(TObject*) {
    int category = SelectedCategory();
    TTreeNode* node = TreeView->Selected();
    if (category < 0 || node == nullptr || node->Level() != 1)
        return;
    if (Ask("确认删除代码分类：" + Library.Categories[category].Name + "吗?", MB_YESNO) == IDNO)
        return;
    LibraryModified = true;
    // Read while node still exists, because RebuildAndSelect clears the tree.
    int position = node->AbsoluteIndex();
    Library.Categories.erase(Library.Categories.begin() + category);
    RebuildAndSelect(position);
}

// ---------------------------------------------------------------------------
// Codes

void TCodeSltForm::Button4Click(TObject*) {
    int category = SelectedCategory();
    if (DefMacro == nullptr || category < 0)
        return;
    DefMacro->MacroName->SetText("");
    DefMacro->MacroCode->SetText("");
    if (DefMacro->ShowModal() == mrCancel)
        return;
    AnsiString name = DefMacro->MacroName->Text();
    AnsiString code = DefMacro->MacroCode->Text();
    if (!Storable(name) || !Storable(code) || LibraryNameExists(name, -1, -1))
        return;
    Library.Categories[category].Codes.push_back(CodeLib{name, code});
    TTreeNode* node = TreeView->Selected();
    TTreeNode* categoryNode = node->Level() == 2 ? node->Parent() : node;
    TreeView->SetSelected(TreeView->Items()->AddChild(categoryNode, name));
    LibraryModified = true;
}

void TCodeSltForm::Button8Click(TObject*) {
    int category = SelectedCategory();
    int index = SelectedCode();
    if (DefMacro == nullptr || index < 0)
        return;
    // entry refers into the vector, so no category or code may be added or removed until it has
    // been written back below.
    CodeLib& entry = Library.Categories[category].Codes[index];
    DefMacro->MacroName->SetText(entry.Name);
    DefMacro->MacroCode->SetText(entry.Code);
    if (DefMacro->ShowModal() == mrCancel)
        return;
    AnsiString name = DefMacro->MacroName->Text();
    AnsiString code = DefMacro->MacroCode->Text();
    // index is passed over within the selected category, so the code may keep its name and change
    // only its text.
    if (!Storable(name) || !Storable(code) || LibraryNameExists(name, -1, index))
        return;
    entry.Name = name;
    entry.Code = code;
    TreeView->Selected()->SetText(name);
    LibraryModified = true;
}

void TCodeSltForm::Button5Click(TObject*) {
    int category = SelectedCategory();
    int index = SelectedCode();
    // SelectedCode gives -1 unless its category is valid too, so this one test also covers
    // category.
    if (index < 0)
        return;
    std::vector<CodeLib>& codes = Library.Categories[category].Codes;
    if (Ask("确认删除代码：" + codes[index].Name + "吗?", MB_YESNO) == IDNO)
        return;
    // The place in the whole tree, not the index in codes: the first code of the first category
    // has index 0 but position 2.
    int position = TreeView->Selected()->AbsoluteIndex();
    codes.erase(codes.begin() + index);
    LibraryModified = true;
    RebuildAndSelect(position);
}

// ---------------------------------------------------------------------------
// Results

void TCodeSltForm::Button1Click(TObject*) {
    int index = SelectedCode();
    if (index < 0)
        return;
    // FormClose empties the library, so name and text are put in the result members before the
    // form closes.
    const CodeLib& entry = Library.Categories[SelectedCategory()].Codes[index];
    ResultName = entry.Name;
    ResultCode = entry.Code;
    SetModalResult(mrOk);
}

// Gives back a code typed for this one use. It is not added to Library, so the name needs no
// duplicate test and may even be empty; only the text must be storable.
void TCodeSltForm::Button9Click(TObject*) {
    if (DefMacro == nullptr)
        return;
    DefMacro->MacroName->SetText("");
    DefMacro->MacroCode->SetText("");
    if (DefMacro->ShowModal() == mrCancel)
        return;
    AnsiString code = DefMacro->MacroCode->Text();
    if (!Storable(code))
        return;
    ResultCode = code;
    ResultName = DefMacro->MacroName->Text();
    SetModalResult(mrOk);
}

void TCodeSltForm::Button2Click(TObject*) {
    SetModalResult(mrCancel);
}
