/*
 * Checks the file mask matcher, the linked drive, folder, filter and file lists, the up-down
 * control and tree hit testing through their public calls and the Qt widgets beneath. The file
 * controls work on a real temporary folder: choosing a drive moves the folder list, which passes
 * its directory to the file list, while the filter supplies the masks. The up-down test drives a
 * value and its edit from both sides. The tree test needs a shown form, because its points come
 * from the real item layout.
 */
#include "ComCtrls.h"
#include "FileCtrls.h"
#include "Forms.h"
#include "ScriptedDialogs.h"
#include "StdCtrls.h"
#include "UpDowns.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {
// A temporary directory that lives as long as the object. Names passed to File and Dir are
// relative to it, and whatever is in it goes when the object does.
class Folder {
public:
    Folder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer; the
        // result is copied into path_ before that buffer goes out of scope.
        std::string tmpl = (std::filesystem::temp_directory_path() / "filectrls-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    // Removes the tree recursively; a symbolic link is removed itself and not followed.
    ~Folder() { std::filesystem::remove_all(path_); }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when the call returns.
    void File(const std::string& name) { std::ofstream(path_ + "/" + name) << "x"; }
    void Dir(const std::string& name) { std::filesystem::create_directory(path_ + "/" + name); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Keeps the list's own order, so comparing the result checks the sorting as well as the choice of
// files.
std::vector<std::string> Files(TFileListBox* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->ItemCount(); ++i)
        names.push_back(list->Item(i).str());
    return names;
}
} // namespace

TEST(FileMask, MatchesAnyMaskIgnoringCase) {
    struct Case {
        const char* name;
        const char* masks;
        bool match;
    } cases[] = {
        {"a.ir", "*.ir;*.irl;", true},
        {"A.IRL", "*.ir;*.irl;", true},
        {"a.irx", "*.ir;*.irl;", false},
        {"a.ir.txt", "*.ir;*.irl;", false},
        {"x", "*.*", true},
        {"readme", "*.ir", false},
    };
    // The trailing semicolon in a mask list must not act as a mask that matches everything, or
    // a.irx would pass. A mask covers the whole name, so a.ir.txt fails, and *.* also takes a name
    // without a dot.
    for (const Case& c : cases)
        EXPECT_EQ(vcl::MatchesFileMask(c.name, c.masks), c.match) << c.name;
}

TEST(FileControls, ChainFromDriveToFolderToFiles) {
    Folder f;
    f.File("b.ir");
    f.File("A.IRL");
    f.File("c.txt");
    // This file, the folder sub.ir and the link below all fit the *.ir mask, yet none may appear
    // in the file list.
    f.File(".hidden.ir");
    f.Dir("sub.ir");
    f.Dir("zeta");
    symlink((f.Path() + "/b.ir").c_str(), (f.Path() + "/link.ir").c_str());
    TForm form(nullptr);
    auto* drives = new TDriveComboBox(&form);
    auto* folders = new TDirectoryListBox(&form);
    auto* filter = new TFilterComboBox(&form);
    auto* files = new TFileListBox(&form);
    for (TControl* c : std::initializer_list<TControl*>{drives, folders, filter, files})
        c->SetParent(&form);
    // From here on the drive list drives the folder list, and the folder list and the filter both
    // feed the file list. Setting the filter text selects its first entry.
    drives->SetDirList(folders);
    folders->SetFileList(files);
    filter->SetFileList(files);
    filter->SetFilter("IR files|*.ir;*.irl;|All|*.*");
    EXPECT_EQ(filter->Mask(), "*.ir;*.irl;");

    int changes = 0;
    folders->OnChange = [&](TObject*) { ++changes; };
    folders->SetDirectory(f.Path().c_str());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(files->Directory(), f.Path().c_str());
    EXPECT_EQ(Files(files), (std::vector<std::string>{"A.IRL", "b.ir"}));
    EXPECT_EQ(files->FileName(), "");
    // With nothing selected FileName is empty; index 1 is b.ir, and the name comes back with its
    // full path.
    files->SetItemIndex(1);
    EXPECT_EQ(files->FileName(), (f.Path() + "/b.ir").c_str());

    // The folder list: the chain from the root, then the subfolders.
    int n = folders->ItemCount();
    // At least the root, the folder itself and its two subfolders' entries are involved, so
    // counting back from the end is valid.
    ASSERT_GE(n, 3);
    EXPECT_EQ(folders->Item(0), "/");
    EXPECT_EQ(folders->GetItemPath(n - 1), (f.Path() + "/zeta").c_str());
    EXPECT_EQ(folders->GetItemPath(n - 2), (f.Path() + "/sub.ir").c_str());
    folders->OpenItem(n - 1);
    EXPECT_EQ(folders->Directory(), (f.Path() + "/zeta").c_str());
    // The folder zeta is empty, so the file list must have followed the move.
    EXPECT_EQ(files->ItemCount(), 0);
    folders->OpenItem(0);
    EXPECT_EQ(folders->Directory(), "/");
    folders->SetDirectory((f.Path() + "/missing").c_str());
    // A directory that does not exist is refused and the current one stays.
    EXPECT_EQ(folders->Directory(), "/");

    filter->SetItemIndex(1);
    folders->SetDirectory(f.Path().c_str());
    // The wider mask adds c.txt, but hidden files, links and folders remain left out.
    EXPECT_EQ(Files(files), (std::vector<std::string>{"A.IRL", "b.ir", "c.txt"}));

    // The root and the home folder; the home folder first chosen.
    const char* home = getenv("HOME");
    ASSERT_NE(home, nullptr);
    // When the home folder is the root itself, the two entries fall together into one.
    EXPECT_EQ(drives->ItemCount(), std::string(home) == "/" ? 1 : 2);
    EXPECT_EQ(drives->Drive(), home);
    drives->ChooseItem(0);
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_EQ(folders->Directory(), "/");
}

TEST(UpDown, StepsWithinItsRangeAndShowsInTheEdit) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    auto* updown = new TUpDown(&form);
    edit->SetParent(&form);
    updown->SetParent(&form);
    updown->SetMin(1);
    updown->SetMax(15);
    updown->SetPosition(4);
    // Associating writes the current position into the edit at once.
    updown->SetAssociate(edit);
    EXPECT_EQ(edit->Text(), "4");
    int clicks = 0;
    updown->OnClick = [&](TObject*, TUDBtnType) { ++clicks; };
    updown->ClickButton(btNext);
    EXPECT_EQ(edit->Text(), "5");
    edit->SetText("15");
    // The step starts from the text in the edit: counting from the earlier 5 would give 6, not 15.
    // At the maximum it stays put.
    updown->ClickButton(btNext);
    EXPECT_EQ(edit->Text(), "15");
    edit->SetText("0");
    // Position reads the edit and brings 0 up to the minimum of 1.
    EXPECT_EQ(updown->Position(), 1);
    edit->SetText("x");
    EXPECT_EQ(updown->Position(), 1);
    updown->SetPosition(99);
    EXPECT_EQ(edit->Text(), "15");
    updown->SetWrap(true);
    // With wrapping on, a step up from 15 continues at the minimum.
    updown->ClickButton(btNext);
    EXPECT_EQ(edit->Text(), "1");
    // The three ClickButton calls count, including the one held at the maximum; setting the text
    // or the position does not.
    EXPECT_EQ(clicks, 3);
}

TEST(TreeHitTest, TellsNodeTextFromIndentAndRight) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* tree = new TTreeView(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 300, 200);
    TTreeNode* root = tree->Items()->Add(nullptr, "root");
    tree->Items()->AddChild(root, "child");
    tree->FullExpand();
    form.Show();
    // Lets Qt lay out the shown form, so that the item rectangles below are real.
    QCoreApplication::processEvents();
    auto* w = static_cast<QTreeWidget*>(tree->Widget());
    QRect r = w->visualItemRect(w->topLevelItem(0)->child(0));
    // The item rectangle is in viewport coordinates, whereas the hit test is given points in the
    // tree widget's own, so the point is mapped first.
    QPoint text = w->viewport()->mapTo(w, QPoint(r.left() + 5, r.center().y()));
    EXPECT_TRUE(tree->GetHitTestInfoAt(text.x(), text.y()).Contains(htOnItem));
    EXPECT_TRUE(tree->GetHitTestInfoAt(text.x(), text.y()).Contains(htOnLabel));
    // The text point is 5 pixels inside the item, so 8 to its left is 3 pixels before the item
    // begins.
    EXPECT_TRUE(tree->GetHitTestInfoAt(text.x() - 8, text.y()).Contains(htOnIndent));
    EXPECT_TRUE(tree->GetHitTestInfoAt(280, text.y()).Contains(htOnRight));
    EXPECT_FALSE(tree->GetHitTestInfoAt(280, text.y()).Contains(htOnItem));
    // Two rows end well above y 190, so this point belongs to no node.
    EXPECT_TRUE(tree->GetHitTestInfoAt(text.x(), 190).Contains(htNowhere));

    // A double click on the viewport reaches OnDblClick.
    int doubles = 0;
    tree->OnDblClick = [&](TObject*) { ++doubles; };
    QPoint vp(r.left() + 5, r.center().y());
    QMouseEvent press(QEvent::MouseButtonDblClick, vp, w->viewport()->mapToGlobal(vp),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A Qt item view receives its mouse input through the viewport, so the event goes there.
    // sendEvent delivers before it returns, so the count can be read at once.
    QCoreApplication::sendEvent(w->viewport(), &press);
    EXPECT_EQ(doubles, 1);
}
