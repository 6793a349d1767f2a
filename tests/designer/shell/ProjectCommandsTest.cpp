/*
 * Runs the main form's project commands (new, save, save as, open, close, exit) with scripted
 * answers to message boxes and file dialogs, then checks the object tree, the written bytes, the
 * form's state and the list of recent files. The fixture makes a temporary folder the current one
 * and builds the projects; an answer must be queued before the command that asks for it. Trees are
 * compared as text lines, files as raw bytes. The damage tests cut a saved file into records,
 * alter it and, to get past the size and checksum test, make the head fit again.
 */
#include "FileHead.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "ObjectRecords.h"
#include "ProjectFile.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "PanelObjects.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// The tests compare message texts whole, so a change of wording in the commands has to be repeated
// here.
const char* const kCloseQuestion = "您修改工程文件数据后没有保存它，现在需要保存吗？";
const char* const kOverwriteQuestion = "文件已存在,按'Y'覆盖,按'N'取消 !";
const char* const kInvalidFile = "工程文件无效";
// Just the fixed beginning of the message: the tests append the path and, for a missing folder, a
// line with the reason.
const AnsiString kWriteError = "文件写操作错误，请检查存储介质的正确性\r\n文件：";
// Value "1" below this key is where the tests expect the project file saved or opened last.
const AnsiString kProjectList = "\\Software\\MarnTechJuboEditor\\ProjectFile";

// Gives the types in child order, so one comparison covers number, kind and order of the children.
std::vector<int> TypesOf(const std::vector<AllProjectObjectBaseClassV0100*>& objects) {
    std::vector<int> types;
    for (AllProjectObjectBaseClassV0100* o : objects)
        types.push_back(o->ItemType);
    return types;
}

// The whole tree in pre-order as "type:handle:name" lines.
void Describe(AllProjectObjectBaseClassV0100* object, std::vector<std::string>& out) {
    // The handle is part of the line, so a tree read back from a file must keep its numbering as
    // well as its names. Nesting shows only through the order; tests that depend on the parent
    // check ParentItem as well.
    out.push_back(std::to_string(object->ItemType) + ":" + std::to_string(object->Handle) + ":" +
                  object->ItemName.str());
    for (AllProjectObjectBaseClassV0100* c : ChildrenOf(object))
        Describe(c, out);
}
// Turns the tree into plain text that outlives it, so a project can be compared with its reopened
// copy after the first one was closed.
std::vector<std::string> Describe(AllProjectObjectBaseClassV0100* root) {
    std::vector<std::string> out;
    Describe(root, out);
    return out;
}

// A file that can't be opened gives a marker text instead of an empty string, so a missing file is
// not taken for an empty one.
Bytes ReadBytes(const AnsiString& path) {
    QFile f(vcl::ToQString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    QByteArray data = f.readAll();
    return Bytes(data.constData(), static_cast<size_t>(data.size()));
}

// Returns void because the fatal ASSERT macros need that. A failure leaves only this function; the
// calling test goes on with the failure recorded.
void WriteBytes(const AnsiString& path, const Bytes& bytes) {
    QFile f(vcl::ToQString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// Points into the string's own buffer, so the pointer holds only until the string is resized or
// assigned.
uint8_t* Data(Bytes& bytes) {
    return reinterpret_cast<uint8_t*>(bytes.data());
}

// Gives a changed image a head whose size and checksum fit it again.
void FixHead(Bytes& bytes) {
    // Both writes go to fixed offsets in the head, so the image must still contain its whole head.
    // The new size is stored first, so the checksum is taken over an image that already holds it.
    records::PutU32(Data(bytes) + HeadFileSizeOffset, static_cast<uint32_t>(bytes.size()));
    records::PutU32(Data(bytes) + HeadCheckSumOffset, FileImageCheckSum(Data(bytes), bytes.size()));
}

// Offset and length of every record after the head: each record holds its own
// length after its 32-byte class description.
struct RecordSpan {
    // Counted from the start of the file, so the head is included.
    size_t Offset;
    size_t Length;
};
std::vector<RecordSpan> RecordsOf(const Bytes& bytes) {
    std::vector<RecordSpan> spans;
    size_t at = FileHeadSize;
    // 36 is the 32 bytes of the class description plus the 4 bytes of the length, the least that
    // must remain for a length to be read.
    while (at + 36 <= bytes.size()) {
        uint32_t length = records::GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 32);
        // A length under 36 could not cover its own fields, and 0 would keep the loop on the same
        // spot for ever. At such a record, or one that runs past the end, the walk stops and the
        // spans found so far are returned; a caller sees this when the last span does not end at
        // the end of the file.
        if (length < 36 || at + length > bytes.size())
            break;
        spans.push_back({at, length});
        at += length;
    }
    return spans;
}

// The text ends at the first zero byte, so a description shorter than its 32 bytes equals the
// plain literal.
AnsiString Description(const Bytes& bytes, const RecordSpan& span) {
    return AnsiString(bytes.substr(span.Offset, 32).c_str());
}

// Adds a temporary folder and helpers that go through the form's own click handlers, so a test
// meets the same questions and dialogs as a user. The base fixture is set up first and torn down
// last, because the helpers use its form and its scripted dialogs.
class ProjectCommands : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        // New projects look for their default name in the current folder.
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override {
        // The old folder becomes current again before dir_ is destroyed, since some systems refuse
        // to remove a folder that is in use as the current one.
        QDir::setCurrent(previousDir_);
        ShellFixture::TearDown();
    }

    // Joins the name to the folder without looking at the disk, so it may contain subfolders and
    // need not exist.
    AnsiString Path(const char* name) const {
        return vcl::FromNativePath((dir_.path() + "/" + QString::fromUtf8(name)).toStdString());
    }
    std::vector<std::string> FilesInDir(const QString& sub = QString()) const {
        QDir d(sub.isEmpty() ? dir_.path() : dir_.path() + "/" + sub);
        std::vector<std::string> names;
        // Hidden and system files are listed too, so a leftover temporary file can't escape the
        // checks through its attributes. entryList sorts by name, which is why the expected lists
        // are in name order.
        for (const QString& n : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
            names.push_back(n.toStdString());
        return names;
    }

    // Returns whatever project the form holds afterwards: if an open project's close question is
    // answered with cancel, that is still the old one.
    ProjectObjectBaseClassV0100* NewProject() {
        MainForm->NewPrjClick(MainForm);
        return MainForm->Project;
    }
    // The path is queued before the click because the handler asks for it while it runs. If the
    // target already exists, the test must queue the answer to the overwrite question as well.
    void SaveAs(const AnsiString& path) {
        dialogs.AnswerFileDialog(path);
        MainForm->MMSaveAsProjectClick(MainForm);
    }
    // A modified project that is still open brings up the close question first, and its answer has
    // to be queued by the test.
    void Open(const AnsiString& path) {
        dialogs.AnswerFileDialog(path);
        MainForm->MMOpenProjectClick(MainForm);
    }
    // A modified project of two pages, the first with a label and a key, made as the
    // new-project command makes one; with pages = false an empty project.
    ProjectObjectBaseClassV0100* PagesProject(bool pages = true) {
        // Type 6, 320 by 240 and model 15 are the values the new command is expected to leave
        // behind, so this project differs from a new one in its objects and not in its settings.
        ProjectType = 6;
        ScreenWidth = 320;
        ScreenHeight = 240;
        MainForm->CreateProject();
        ProjectObjectBaseClassV0100* project = MainForm->Project;
        project->ModelNumber = 15;
        if (pages) {
            auto* first = new FormObjectBaseClassV0100();
            // EXPECT is used in place of ASSERT, because a fatal assertion cannot stand in a
            // function that returns a value.
            EXPECT_TRUE(project->AddItem(first));
            EXPECT_TRUE(first->AddItem(new LabelObjectBaseClassV0100()));
            EXPECT_TRUE(first->AddItem(new KeystokeObjectBaseClassV0100()));
            EXPECT_TRUE(project->AddItem(new FormObjectBaseClassV0100()));
            project->CurrentItem = first;
            project->ActiveItem = first;
        }
        // Marks the project as edited, so a close without a save asks its question.
        project->Modified = 1;
        MainForm->ShowSidePanel(true);
        project->RefreshView();
        return project;
    }
    // A saved project of pages, closed again; its bytes.
    Bytes SavedProject(const AnsiString& path) {
        PagesProject();
        SaveAs(path);
        // With the flag cleared by the save, the close below asks nothing and no answer has to be
        // queued.
        EXPECT_EQ(MainForm->Project->Modified, 0);
        MainForm->MMCloseProjectClick(MainForm);
        EXPECT_EQ(MainForm->Project, nullptr);
        // Forgets the message boxes so far, but the records of file dialogs stay: later counts of
        // file dialogs include the save made here.
        dialogs.Clear();
        return ReadBytes(path);
    }
    // Reads the handle back out of the title text of the selected node; 0 stands for no selection.
    uint32_t SelectedListHandle() const {
        TTreeNode* node = MainForm->TreeView1->Selected();
        return node == nullptr
                   ? 0
                   : MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text());
    }
    // Selects an object in the object list and makes it the project's selection.
    void Select(AllProjectObjectBaseClassV0100* object) {
        // Sets the project's own selection, then the node in the list. The last check makes sure
        // that a test starts from the selection it later compares with; as in WriteBytes, a
        // failure here does not end the calling test.
        MainForm->Project->CurrentItem = object;
        ASSERT_TRUE(MainForm->Project->SelectTreeNode(object->Handle, 0));
        ASSERT_EQ(SelectedListHandle(), object->Handle);
    }
    // The texts of the message boxes shown, for failure reports.
    std::string Messages() const {
        std::string all;
        // The box texts are in GBK; they are converted to UTF-8 so that the failure report can be
        // read.
        for (const RecordedMessageBox& box : dialogs.MessageBoxes())
            all += vcl::GbkToUtf8(box.Text.str()) + " | ";
        return all;
    }
    bool AskedAQuestion() const {
        // The low four bits of the flags hold the set of buttons. MB_OK leaves the user nothing to
        // decide, so any other set counts as a question.
        for (const RecordedMessageBox& box : dialogs.MessageBoxes())
            if ((box.Flags & 0xF) != MB_OK)
                return true;
        return false;
    }

    // gtest builds a fixture for each test, so each one starts with an empty folder of its own.
    QTemporaryDir dir_;
    QString previousDir_;
};

} // namespace

// ---------------------------------------------------------------------------
// New

TEST_F(ProjectCommands, ANewProjectHoldsTheDefaultObjectsInOrder) {
    // Type 4 and width 160 differ from the 6 and 320 checked below, so the test shows that the
    // command sets these globals itself.
    ProjectType = 4;
    ScreenWidth = 160;
    ScreenHeight = 240;
    ProjectObjectBaseClassV0100* project = NewProject();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();

    auto top = ChildrenOf(project);
    EXPECT_EQ(TypesOf(top), (std::vector<int>{otSysDevice, otIconLib, otMacroDevice, otForm}));
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(project->ItemCount, 4);
    // Four otSysButton entries followed by nine otButton entries make the 13 that ItemCount must
    // also report.
    std::vector<int> keys(4, otSysButton);
    keys.insert(keys.end(), 9, otButton);
    EXPECT_EQ(TypesOf(ChildrenOf(top[0])), keys);
    EXPECT_EQ(top[0]->ItemCount, 13);
    EXPECT_EQ(top[0]->ActiveItem, ChildrenOf(top[0]).back());
    EXPECT_EQ(top[3]->ItemName, AnsiString("System Page"));
    // The form keeps direct pointers to these two children; they must be the very objects in the
    // tree.
    EXPECT_EQ(MainForm->IconLibrary, top[1]);
    EXPECT_EQ(MainForm->MacroDevice, top[2]);
    EXPECT_EQ(project->CurrentItem, top[3]);
    EXPECT_EQ(project->ActiveItem, top[3]);

    // A new project counts as modified and has no file name, so closing it asks a question and
    // saving it opens the dialog.
    EXPECT_EQ(project->Modified, 1);
    EXPECT_TRUE(project->FileName.IsEmpty());
    EXPECT_EQ(project->ModelNumber, 15);
    EXPECT_EQ(ScreenWidth, 320);
    EXPECT_EQ(ScreenHeight, 240);
    EXPECT_EQ(ProjectType, 6);
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
    EXPECT_TRUE(MainForm->Panel1->Visible());
    // The trees are built and the project's node is open; the page has its window.
    ASSERT_GT(MainForm->TreeView2->Items()->Count(), 0);
    EXPECT_TRUE(MainForm->TreeView2->Items()->GetFirstNode()->Expanded());
    EXPECT_GT(MainForm->TreeView1->Items()->Count(), 0);
    EXPECT_NE(static_cast<FormObjectBaseClassV0100*>(top[3])->PageWindow, nullptr);
}

TEST_F(ProjectCommands, NewIsRefusedWhenTheOpenProjectIsKept) {
    ProjectObjectBaseClassV0100* first = NewProject();
    // Meant for the question about the unsaved first project. After cancel the same object must
    // still be open, hence the comparison of pointers.
    dialogs.AnswerMessageBox(IDCANCEL);
    MainForm->NewPrjClick(MainForm);
    EXPECT_EQ(MainForm->Project, first);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(kCloseQuestion));

    dialogs.AnswerMessageBox(IDNO);
    MainForm->NewPrjClick(MainForm);
    // Comparing the address with first would prove nothing here, since a new object may get the
    // memory of a deleted one; the count shows a complete new project instead.
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->Project->ItemCount, 4);
    // The question from the first attempt is still recorded, so the second one makes two.
    EXPECT_EQ(dialogs.MessageBoxes().size(), 2u);
}

// ---------------------------------------------------------------------------
// Save and open

TEST_F(ProjectCommands, SavingAnUnnamedProjectAsksForANameThroughSaveAs) {
    PagesProject();
    // The name comes without an extension; the checks below expect .MFP to be added to it.
    dialogs.AnswerFileDialog(Path("first"));
    MainForm->MMSaveProjectClick(MainForm);
    ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Filter, AnsiString("Project file (*.MFP)|*.MFP"));
    EXPECT_EQ(MainForm->Project->FileName, Path("first.MFP"));
    EXPECT_EQ(MainForm->Project->Modified, 0);
    EXPECT_TRUE(FileExists(Path("first.MFP")));
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle() + " - " + Path("first.MFP"));
    EXPECT_EQ(ReadRegistry(kProjectList, "1"), Path("first.MFP"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    // No temporary file stays behind.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"first.MFP"}));
}

TEST_F(ProjectCommands, SaveOpenSaveGivesTheSameBytes) {
    PagesProject();
    SaveAs(Path("round.MFP"));
    // Taken before the close, because the objects are gone afterwards.
    std::vector<std::string> before = Describe(MainForm->Project);
    Bytes first = ReadBytes(Path("round.MFP"));
    ASSERT_GT(first.size(), static_cast<size_t>(FileHeadSize));
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->Caption(), AnsiString("Corvanisket 3.00"));

    Open(Path("round.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    // Number 0 is the save-as dialog from the start of the test, number 1 the open dialog.
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_FALSE(dialogs.FileDialogs()[1].Save);
    EXPECT_EQ(dialogs.FileDialogs()[1].Filter, AnsiString("Project file (*.MFP)|*.MFP"));
    ProjectObjectBaseClassV0100* project = MainForm->Project;
    EXPECT_EQ(Describe(project), before);
    EXPECT_EQ(project->Modified, 0);
    EXPECT_EQ(project->FileName, Path("round.MFP"));
    // PagesProject had the first page selected; after opening, the project itself is the current
    // and active item.
    EXPECT_EQ(project->CurrentItem, project);
    EXPECT_EQ(project->ActiveItem, project);
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle() + " - " + Path("round.MFP"));
    // PagesProject adds neither an icon library nor a macro device, so the form has nothing to
    // point to.
    EXPECT_EQ(MainForm->IconLibrary, nullptr);
    EXPECT_EQ(MainForm->MacroDevice, nullptr);
    auto pages = ChildrenOf(project);
    ASSERT_EQ(pages.size(), 2u);
    // The links come out of the file as numbers and must be pointers into the new tree again, with
    // the project as parent and root of its pages.
    for (AllProjectObjectBaseClassV0100* page : pages) {
        EXPECT_EQ(page->RootItem, project);
        EXPECT_EQ(page->ParentItem, project);
        EXPECT_EQ(page->FileHandle, 0u);
    }
    auto objects = ChildrenOf(pages[0]);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->ParentItem, pages[0]);
    EXPECT_EQ(objects[1]->PrevItem, objects[0]);
    EXPECT_EQ(objects[1]->RootItem, project);
    EXPECT_TRUE(MainForm->Panel1->Visible());
    EXPECT_GT(MainForm->TreeView1->Items()->Count(), 0);
    EXPECT_EQ(ReadRegistry(kProjectList, "1"), Path("round.MFP"));

    // An opened project is its own active item, so its first save may differ from
    // the file it came from in that link; from then on the bytes stay the same.
    MainForm->MMSaveProjectClick(MainForm);
    EXPECT_EQ(project->Modified, 0);
    Bytes second = ReadBytes(Path("round.MFP"));
    // Just the size is compared with the first file: a link takes the same four bytes whichever
    // object it names, so a different active item changes the content but not the length.
    EXPECT_EQ(second.size(), first.size());
    MainForm->MMCloseProjectClick(MainForm);
    Open(Path("round.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(Describe(MainForm->Project), before);
    MainForm->MMSaveProjectClick(MainForm);
    EXPECT_EQ(ReadBytes(Path("round.MFP")), second);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"round.MFP"}));
}

TEST_F(ProjectCommands, ANewProjectRoundTripsWithItsDefaultObjects) {
    NewProject();
    SaveAs(Path("new.MFP"));
    ASSERT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    std::vector<std::string> before = Describe(MainForm->Project);
    MainForm->MMCloseProjectClick(MainForm);
    Open(Path("new.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    EXPECT_EQ(Describe(MainForm->Project), before);
    auto top = ChildrenOf(MainForm->Project);
    ASSERT_EQ(top.size(), 4u);
    // The form has to find both objects again in the loaded tree; top was read after the
    // reopening, so these are the new objects.
    EXPECT_EQ(MainForm->IconLibrary, top[1]);
    EXPECT_EQ(MainForm->MacroDevice, top[2]);
    EXPECT_EQ(MainForm->Project->Modified, 0);
    MainForm->MMSaveProjectClick(MainForm);
    // The reference is the save after the first opening, not the original file, for the same
    // reason as in the test before: the active item may change once through loading.
    Bytes second = ReadBytes(Path("new.MFP"));
    MainForm->MMCloseProjectClick(MainForm);
    Open(Path("new.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    MainForm->MMSaveProjectClick(MainForm);
    EXPECT_EQ(ReadBytes(Path("new.MFP")), second);
}

TEST_F(ProjectCommands, AProjectWithoutAPageGetsTheSystemPage) {
    PagesProject(false);
    SaveAs(Path("nopage.MFP"));
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(MainForm->Project, nullptr);

    Open(Path("nopage.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    auto top = ChildrenOf(MainForm->Project);
    EXPECT_EQ(TypesOf(top), (std::vector<int>{otForm}));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->ItemName, AnsiString("System Page"));
    // Here the added page becomes current and active, unlike a file that brings its own pages,
    // where the project itself is selected.
    EXPECT_EQ(MainForm->Project->CurrentItem, top[0]);
    EXPECT_EQ(MainForm->Project->ActiveItem, top[0]);
    // Adding the page while opening does not count as an edit, so closing straight away would ask
    // nothing.
    EXPECT_EQ(MainForm->Project->Modified, 0);
    // The page is shown in its window.
    EXPECT_NE(static_cast<FormObjectBaseClassV0100*>(top[0])->PageWindow, nullptr);
}

TEST_F(ProjectCommands, AShorterProjectReplacesALongerFileCompletely) {
    ProjectObjectBaseClassV0100* project = PagesProject();
    // Three more pages with 200 characters of content each make the first file clearly longer than
    // the second, so bytes left over from it would show.
    for (int i = 0; i < 3; ++i) {
        auto* page = new FormObjectBaseClassV0100();
        ASSERT_TRUE(project->AddItem(page));
        page->Content = AnsiString(std::string(200, 'x'));
    }
    SaveAs(Path("target.MFP"));
    const size_t longSize = ReadBytes(Path("target.MFP")).size();
    MainForm->MMCloseProjectClick(MainForm);
    ASSERT_EQ(MainForm->Project, nullptr);

    PagesProject();
    // Answers the overwrite question, which comes because target.MFP exists from the first half of
    // the test.
    dialogs.AnswerMessageBox(IDYES);
    SaveAs(Path("target.MFP"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << Messages();
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(kOverwriteQuestion));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags & 0xF, MB_YESNO);
    EXPECT_EQ(MainForm->Project->Modified, 0);
    Bytes written = ReadBytes(Path("target.MFP"));
    EXPECT_LT(written.size(), longSize);
    // The same project written to a fresh file gives the same bytes.
    ASSERT_TRUE(SaveProjectFile(MainForm->Project, Path("fresh.MFP")));
    // Equal bytes rule out a tail of the old file behind the new data, which a smaller size alone
    // would not show.
    EXPECT_EQ(written, ReadBytes(Path("fresh.MFP")));
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"fresh.MFP", "target.MFP"}));
}

TEST_F(ProjectCommands, SaveAsAnsweredNoLeavesTheProjectWithoutAFileName) {
    Bytes other = SavedProject(Path("other.MFP"));
    PagesProject();
    // Gives the project a name first, so the checks below can tell a lost name from one that never
    // existed.
    SaveAs(Path("mine.MFP"));
    MainForm->Project->Modified = 1;
    dialogs.AnswerMessageBox(IDNO);
    SaveAs(Path("other.MFP"));
    // The earlier name mine.MFP is dropped as well, which is why the plain save further down has
    // to open the dialog.
    EXPECT_TRUE(MainForm->Project->FileName.IsEmpty());
    EXPECT_EQ(MainForm->Project->Modified, 1);
    EXPECT_EQ(ReadBytes(Path("other.MFP")), other);

    // The next save asks for a name.
    dialogs.Clear();
    dialogs.AnswerFileDialog(Path("third.MFP"));
    MainForm->MMSaveProjectClick(MainForm);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    // Four dialogs: the save inside SavedProject, mine.MFP, the refused other.MFP and third.MFP.
    // Clear removed just the message boxes.
    EXPECT_EQ(dialogs.FileDialogs().size(), 4u);
    EXPECT_EQ(MainForm->Project->FileName, Path("third.MFP"));
    EXPECT_EQ(MainForm->Project->Modified, 0);
    EXPECT_EQ(ReadBytes(Path("other.MFP")), other);
}

TEST_F(ProjectCommands, SaveAsOffersTheCurrentName) {
    PagesProject();
    SaveAs(Path("named.MFP"));
    // A cancelled dialog is still recorded, so the name and extension it offered can be checked.
    dialogs.CancelFileDialog();
    MainForm->MMSaveAsProjectClick(MainForm);
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_EQ(dialogs.FileDialogs()[1].FileName, Path("named.MFP"));
    EXPECT_EQ(dialogs.FileDialogs()[1].DefaultExt, AnsiString("MFP"));
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle() + " - " + Path("named.MFP"));
}

TEST_F(ProjectCommands, ACancelledSaveAsOfANewProjectLeavesItUnnamed) {
    PagesProject();
    dialogs.CancelFileDialog();
    // The plain save command is used: without a file name it goes to the dialog, and the cancel
    // there must leave name, flag, caption and recent list as they were.
    MainForm->MMSaveProjectClick(MainForm);
    EXPECT_TRUE(MainForm->Project->FileName.IsEmpty());
    EXPECT_EQ(MainForm->Project->Modified, 1);
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
    EXPECT_EQ(ReadRegistry(kProjectList, "1"), AnsiString("<no value>"));
    EXPECT_TRUE(FilesInDir().empty());
}

// ---------------------------------------------------------------------------
// File names

TEST(ProjectFileNames, TheExtensionReplacesOnlyThatOfTheFileName) {
    struct Case {
        const char* chosen;
        const char* forced;
    };
    // Only a dot after the last slash or backslash starts an extension: "dir.x/name" keeps the dot
    // of its folder, and "a.b.c" loses just ".c". A dot at the very end is an empty extension, so
    // "name." becomes "name.MFP" and not "name..MFP".
    const Case cases[] = {
        {"a.b.c", "a.b.MFP"},
        {"dir.x/name", "dir.x/name.MFP"},
        {"dir.x\\name", "dir.x\\name.MFP"},
        {"name", "name.MFP"},
        {"/p/q.r/proj.txt", "/p/q.r/proj.MFP"},
        {"/p/proj.MFP", "/p/proj.MFP"},
        {"name.", "name.MFP"},
        {"工程.文件", "工程.MFP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMainForm::ForceFileExtension(c.chosen, "MFP"), AnsiString(c.forced)) << c.chosen;
}

TEST_F(ProjectCommands, SaveAsForcesTheExtensionOfTheChosenName) {
    // The dot in the folder name would mislead a search for the last dot of the whole path:
    // "sub.d/plain" could end up as "sub.MFP".
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub.d"));
    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"sub.d/plain", "sub.d/plain.MFP"},
        {"a.b.txt", "a.b.MFP"},
        {"sub.d/x.y.z", "sub.d/x.y.MFP"},
    };
    PagesProject();
    // The same project is saved under one new name after another. No target exists beforehand, so
    // no overwrite question comes up and no answer is queued.
    for (const Case& c : cases) {
        SaveAs(Path(c.chosen));
        EXPECT_EQ(MainForm->Project->FileName, Path(c.written)) << c.chosen;
        EXPECT_TRUE(FileExists(Path(c.written))) << c.chosen;
        // The dialog component must hold the forced name as well, not the one that was chosen.
        EXPECT_EQ(MainForm->SaveDialog->FileName(), Path(c.written)) << c.chosen;
    }
    // The complete listings show that nothing was written under a chosen name such as "a.b.txt".
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"a.b.MFP"}));
    EXPECT_EQ(FilesInDir("sub.d"), (std::vector<std::string>{"plain.MFP", "x.y.MFP"}));
}

// ---------------------------------------------------------------------------
// Failing saves

TEST_F(ProjectCommands, AFailingSaveKeepsTheOldFileAndTheModifiedFlag) {
    Bytes old = SavedProject(Path("kept.MFP"));
    Open(Path("kept.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    // Drops earlier boxes, so the single one counted below is the write error.
    dialogs.Clear();
    // A name too long for its record makes the writer fail.
    MainForm->Project->ItemName = AnsiString(std::string(70000, 'n'));
    MainForm->Project->Modified = 1;
    MainForm->MMSaveProjectClick(MainForm);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The writer failed before any file was touched: no system reason.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, kWriteError + Path("kept.MFP"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(MainForm->Project->Modified, 1);
    // The old content must survive byte for byte, and the folder listing shows that no
    // half-written file stays beside it.
    EXPECT_EQ(ReadBytes(Path("kept.MFP")), old);
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"kept.MFP"}));

    // Closing then asks; a save that fails again keeps the project open.
    dialogs.Clear();
    dialogs.AnswerMessageBox(IDYES);
    MainForm->MMCloseProjectClick(MainForm);
    EXPECT_NE(MainForm->Project, nullptr);
    // Yes starts a save, the save fails with the write error and the close is given up, so the
    // boxes come in this order.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(kCloseQuestion));
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text, kWriteError + Path("kept.MFP"));
}

TEST_F(ProjectCommands, ASaveIntoAMissingFolderFailsWithTheWriteError) {
    PagesProject();
    // Nothing creates the folder "gone", so this save fails at the file system and the message
    // ends with a reason, unlike the failure inside the writer in the test above.
    dialogs.AnswerFileDialog(Path("gone/p.MFP"));
    MainForm->MMSaveProjectClick(MainForm);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              kWriteError + Path("gone/p.MFP") + "\r\n原因：文件夹不存在");
    EXPECT_EQ(MainForm->Project->Modified, 1);
    // After the failure the chosen name is not taken over, and the recent list does not get it
    // either.
    EXPECT_TRUE(MainForm->Project->FileName.IsEmpty());
    EXPECT_FALSE(FileExists(Path("gone/p.MFP")));
    EXPECT_EQ(ReadRegistry(kProjectList, "1"), AnsiString("<no value>"));
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(ProjectCommands, DamagedFilesAreRefusedWithoutAQuestion) {
    Bytes good = SavedProject(Path("good.MFP"));
    ASSERT_GT(good.size(), static_cast<size_t>(FileHeadSize));
    std::vector<RecordSpan> spans = RecordsOf(good);
    ASSERT_GE(spans.size(), 3u);
    // The damage functions below rely on this layout: the records fill the file to its last byte,
    // the project comes first and its first page directly after it.
    ASSERT_EQ(spans.back().Offset + spans.back().Length, good.size());
    ASSERT_EQ(Description(good, spans[0]), AnsiString("工程对象类V1.0"));
    ASSERT_EQ(Description(good, spans[1]), AnsiString("窗体对象类V1.0"));

    struct Case {
        const char* name;
        // Changes a copy of the good file in place and may also change its length.
        std::function<void(Bytes&)> damage;
        // By the head test's warning naming the type, as damaged by the file's path, or
        // as "工程文件无效".
        enum { Type, Damaged, Records } refusal;
    };
    // The Damaged cases leave the head alone, so a flipped bit, a lost tail or a stub of 20 bytes
    // no longer agrees with the stored size or checksum. The other cases call FixHead, so they get
    // past that test and are refused for their type or their records.
    const std::vector<Case> cases = {
        {"wrong type",
         [](Bytes& b) {
             // With size and checksum made to fit, the changed first byte of the type text is the
             // one thing left to object to.
             b[0] = 'X';
             FixHead(b);
         },
         Case::Type},
        {"newer version",
         [](Bytes& b) {
             records::PutU16(Data(b) + HeadVersionOffset, 201);
             FixHead(b);
         },
         Case::Type},
        {"flipped byte", [](Bytes& b) { b[b.size() / 2] ^= 0x40; }, Case::Damaged},
        {"truncated", [](Bytes& b) { b.resize(b.size() - 7); }, Case::Damaged},
        {"head only", [](Bytes& b) { b.resize(20); }, Case::Damaged},
        {"truncated record",
         [](Bytes& b) {
             // The same cut of 7 bytes as in "truncated", but with a fitting head: now the last
             // record claims 7 bytes more than the file has left.
             b.resize(b.size() - 7);
             FixHead(b);
         },
         Case::Records},
        {"records out of order",
         [spans](Bytes& b) {
             // The first page's record ahead of the project's.
             Bytes project = b.substr(spans[0].Offset, spans[0].Length);
             Bytes device = b.substr(spans[1].Offset, spans[1].Length);
             // The two records are neighbours and keep their joint length, so the records behind
             // them stay at their offsets and only the order is wrong.
             b.replace(spans[0].Offset, project.size() + device.size(), device + project);
             FixHead(b);
         },
         Case::Records},
        {"two project records",
         [spans](Bytes& b) {
             // The appended record is well formed in itself; the fault lies in a second project
             // record. substr makes a separate copy, so the string is not read while it grows.
             b += b.substr(spans[0].Offset, spans[0].Length);
             FixHead(b);
         },
         Case::Records},
        {"unknown class",
         [spans](Bytes& b) {
             // Spoils the class description but leaves the length behind it, so the record can
             // still be measured but its class is not recognised.
             b[spans[1].Offset] = 'Q';
             FixHead(b);
         },
         Case::Records},
        {"dangling link",
         [spans](Bytes& b) {
             // The first page's first child names no record.
             records::PutU32(Data(b) + spans[1].Offset + 64, 0x00ABCDEF);
             FixHead(b);
         },
         Case::Records},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unharmed copy, so damage does not add up from one to the next.
        Bytes bad = good;
        c.damage(bad);
        WriteBytes(Path("bad.MFP"), bad);
        dialogs.Clear();
        Open(Path("bad.MFP"));
        EXPECT_EQ(MainForm->Project, nullptr);
        EXPECT_EQ(MainForm->MacroDevice, nullptr);
        EXPECT_EQ(MainForm->IconLibrary, nullptr);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << Messages();
        const RecordedMessageBox& box = dialogs.MessageBoxes()[0];
        if (c.refusal == Case::Type) {
            // The head test names the file's type text and version.
            EXPECT_EQ(box.Caption, AnsiString("System Warning"));
            // Pos counts from 1 and gives 0 when the text is not found.
            EXPECT_GT(box.Text.Pos(" - "), 0) << Messages();
        } else if (c.refusal == Case::Damaged) {
            EXPECT_EQ(box.Text, "由于文件被损坏，不能打开该文件：" + Path("bad.MFP"));
            EXPECT_EQ(box.Caption, AnsiString("系统警告"));
        } else {
            EXPECT_EQ(box.Text, AnsiString(kInvalidFile));
            EXPECT_EQ(box.Caption, AnsiString("系统警告"));
        }
        // A refusal is a plain notice with an OK button; nothing is left for the user to decide.
        EXPECT_FALSE(AskedAQuestion());
        EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
        // The form must look as it does without a project: side panel hidden, tree empty, command
        // 1 available and command 2 not.
        EXPECT_FALSE(MainForm->Panel1->Visible());
        EXPECT_EQ(MainForm->TreeView2->Items()->Count(), 0);
        EXPECT_TRUE(MainForm->IsCommandEnabled(1));
        EXPECT_FALSE(MainForm->IsCommandEnabled(2));
        // Lets work queued by the refusal run before the child windows are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(MainForm->MDIChildCount(), 0);
        // A refused file is not remembered.
        EXPECT_EQ(ReadRegistry(kProjectList, "1"), Path("good.MFP"));
    }
}

TEST_F(ProjectCommands, ALinkToNoRecordIsLeftUnsetAndTheFileOpens) {
    Bytes bytes = SavedProject(Path("link.MFP"));
    std::vector<RecordSpan> spans = RecordsOf(bytes);
    ASSERT_GE(spans.size(), 2u);
    ASSERT_EQ(Description(bytes, spans[1]), AnsiString("窗体对象类V1.0"));
    // The first page's active child names no record.
    records::PutU32(Data(bytes) + spans[1].Offset + 60, 0x00ABCDEF);
    FixHead(bytes);
    WriteBytes(Path("link.MFP"), bytes);
    Open(Path("link.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    AllProjectObjectBaseClassV0100* page = ChildrenOf(MainForm->Project)[0];
    EXPECT_EQ(page->ActiveItem, nullptr);
    auto objects = ChildrenOf(page);
    ASSERT_EQ(objects.size(), 2u);
    // The other links of the same page must be resolved as usual.
    EXPECT_EQ(objects[0]->ParentItem, page);
    EXPECT_EQ(objects[1]->PrevItem, objects[0]);
}

TEST_F(ProjectCommands, AMissingFileIsReportedAfterTheProjectClosed) {
    NewProject();
    // Cleared by hand, so opening asks nothing about the new project and the one box counted below
    // is the notice about the missing file.
    MainForm->Project->Modified = 0;
    Open(Path("absent.MFP"));
    EXPECT_EQ(MainForm->Project, nullptr);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString("文件不存在 !"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(MainForm->Caption(), TMainForm::GetTitle());
}

// ---------------------------------------------------------------------------
// Close and exit

TEST_F(ProjectCommands, CloseAnsweredCancelKeepsEverythingAndTheSelection) {
    ProjectObjectBaseClassV0100* project = NewProject();
    // Index 1 is the icon library. A new project has its page at index 3 selected, so a selection
    // that was reset during the close would show.
    AllProjectObjectBaseClassV0100* icons = ChildrenOf(project)[1];
    Select(icons);
    dialogs.AnswerMessageBox(IDCANCEL);
    MainForm->MMCloseProjectClick(MainForm);
    EXPECT_EQ(MainForm->Project, project);
    EXPECT_EQ(project->Modified, 1);
    EXPECT_EQ(project->ItemCount, 4);
    EXPECT_EQ(SelectedListHandle(), icons->Handle);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, AnsiString(kCloseQuestion));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("系统警告"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags & 0xF, MB_YESNOCANCEL);
    // Cancel ends the command at the question, so the unnamed project must not get as far as the
    // save dialog.
    EXPECT_TRUE(dialogs.FileDialogs().empty());
}

TEST_F(ProjectCommands, CloseAnsweredNoDiscardsTheChanges) {
    PagesProject();
    SaveAs(Path("kept.MFP"));
    Bytes saved = ReadBytes(Path("kept.MFP"));
    // An extra page that the file lacks; if the close saved in spite of the answer, the bytes
    // would differ.
    ASSERT_TRUE(MainForm->Project->AddItem(new FormObjectBaseClassV0100()));
    MainForm->Project->Modified = 1;
    dialogs.AnswerMessageBox(IDNO);
    MainForm->MMCloseProjectClick(MainForm);
    EXPECT_EQ(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->MacroDevice, nullptr);
    EXPECT_EQ(MainForm->IconLibrary, nullptr);
    EXPECT_EQ(ReadBytes(Path("kept.MFP")), saved);
    EXPECT_EQ(MainForm->Caption(), AnsiString("Corvanisket 3.00"));
    EXPECT_FALSE(MainForm->Panel1->Visible());
    EXPECT_EQ(MainForm->TreeView1->Items()->Count(), 0);
    EXPECT_EQ(MainForm->TreeView2->Items()->Count(), 0);
    // The flag must not stay set once the close is over.
    EXPECT_EQ(MainForm->Closing, 0);
    EXPECT_TRUE(MainForm->IsCommandEnabled(1));
    // Without a project command 1 stays available, while 2 to 23 are off; 13 is left out of this
    // check.
    for (int n = 2; n <= 23; ++n) {
        if (n != 13) {
            EXPECT_FALSE(MainForm->IsCommandEnabled(n)) << n;
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

TEST_F(ProjectCommands, CloseAnsweredYesSavesFirst) {
    PagesProject();
    SaveAs(Path("yes.MFP"));
    ASSERT_TRUE(MainForm->Project->AddItem(new FormObjectBaseClassV0100()));
    MainForm->Project->Modified = 1;
    // Includes the page added after the save, so the comparison at the end fails if the close did
    // not write it.
    std::vector<std::string> changed = Describe(MainForm->Project);
    dialogs.AnswerMessageBox(IDYES);
    MainForm->MMCloseProjectClick(MainForm);
    EXPECT_EQ(MainForm->Project, nullptr);
    Open(Path("yes.MFP"));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(Describe(MainForm->Project), changed);
}

TEST_F(ProjectCommands, CloseAnsweredYesToAnUnnamedProjectStaysOpenWhenTheNameIsNotGiven) {
    ProjectObjectBaseClassV0100* project = NewProject();
    Select(ChildrenOf(project)[2]);
    // Two answers for one command: Yes leads to a save, which has no file name and so opens the
    // dialog; cancelling that dialog must call off the close too.
    dialogs.AnswerMessageBox(IDYES);
    dialogs.CancelFileDialog();
    MainForm->MMCloseProjectClick(MainForm);
    EXPECT_EQ(MainForm->Project, project);
    EXPECT_EQ(SelectedListHandle(), ChildrenOf(project)[2]->Handle);
    EXPECT_EQ(dialogs.FileDialogs().size(), 1u);
}

TEST_F(ProjectCommands, AnUnmodifiedProjectClosesWithoutAQuestion) {
    PagesProject();
    SaveAs(Path("quiet.MFP"));
    dialogs.Clear();
    MainForm->MMCloseProjectClick(MainForm);
    EXPECT_EQ(MainForm->Project, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    // Without a project the commands do nothing.
    MainForm->MMCloseProjectClick(MainForm);
    MainForm->MMSaveProjectClick(MainForm);
    MainForm->MMSaveAsProjectClick(MainForm);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    // Still the one dialog of the first save, whose record outlasts Clear: without a project
    // neither save command opens another.
    EXPECT_EQ(dialogs.FileDialogs().size(), 1u);
}

TEST_F(ProjectCommands, ExitAsksToSaveAndCancelKeepsTheProgram) {
    ProjectObjectBaseClassV0100* project = NewProject();
    // Starts as true, so a false afterwards can come only from the handler.
    bool canClose = true;
    dialogs.AnswerMessageBox(IDCANCEL);
    MainForm->FormCloseQuery(MainForm, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(MainForm->Project, project);
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);

    dialogs.AnswerMessageBox(IDNO);
    // canClose is still false from the first call, so the handler has to set it to true itself.
    MainForm->FormCloseQuery(MainForm, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(MainForm->Project, nullptr);
}

TEST_F(ProjectCommands, OpenCancelledAtTheCloseQuestionKeepsTheProject) {
    ProjectObjectBaseClassV0100* project = PagesProject();
    SaveAs(Path("current.MFP"));
    project->Modified = 1;
    Select(ChildrenOf(project)[0]);
    dialogs.Clear();
    // No path is queued for a file dialog, because the command must stop at this question.
    dialogs.AnswerMessageBox(IDCANCEL);
    MainForm->MMOpenProjectClick(MainForm);
    EXPECT_EQ(MainForm->Project, project);
    EXPECT_EQ(SelectedListHandle(), ChildrenOf(project)[0]->Handle);
    EXPECT_TRUE(dialogs.FileDialogs().size() == 1u); // only the save-as above
    // No open dialog was shown, yet the component already carries the name of the current
    // project's file.
    EXPECT_EQ(MainForm->OpenDialog->FileName(), Path("current.MFP"));
}

TEST_F(ProjectCommands, TheRecentProjectItemOpensTheFile) {
    // Saving puts the file on the recent list, and the project is closed again, so the menu item
    // has to load it from disk.
    SavedProject(Path("recent.MFP"));
    TMenuItem* sub = MainForm->N1->Find("最近的工程文件");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->Count(), 1);
    Choose(sub->Items(0));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->Project->FileName, Path("recent.MFP"));
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
    // Again, from the rebuilt menu, with the project open and unmodified.
    sub = MainForm->N1->Find("最近的工程文件");
    // Looked up again because the earlier pointer belongs to the menu as it was before it was
    // rebuilt.
    ASSERT_NE(sub, nullptr);
    Choose(sub->Items(0));
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->Project->FileName, Path("recent.MFP"));
    EXPECT_EQ(MainForm->Project->Modified, 0);
    EXPECT_TRUE(dialogs.MessageBoxes().empty()) << Messages();
}

TEST_F(ProjectCommands, TheMenuItemsRunTheCommands) {
    Choose(MainForm->NewPrj);
    ASSERT_NE(MainForm->Project, nullptr);
    EXPECT_EQ(MainForm->Project->ItemCount, 4);
    // A new project counts as modified, so choosing close brings the question this answers.
    dialogs.AnswerMessageBox(IDNO);
    // Enabled by hand, so the choice below does not depend on whether the form has already updated
    // the item.
    MainForm->MMCloseProject->SetEnabled(true);
    Choose(MainForm->MMCloseProject);
    EXPECT_EQ(MainForm->Project, nullptr);
    // Just the close asked something; creating a project with none open needs no question.
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
}
