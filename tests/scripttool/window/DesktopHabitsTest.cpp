// The habits of a desktop editor in the script tool, by real keys and mouse: the
// short cuts of the file and edit commands (an editor keeps its own undo), the
// menus' mnemonics, the recent-project list, the "*" of unsaved changes in the
// title, the window's place between runs, the about box.
#include "CommandLineTool.h"
#include "Gbk.h"
#include "PrjData.h"
#include "RealEvents.h"
#include "RecentFiles.h"
#include "Registry.h"
#include "ScriptStartup.h"
#include "Unit1.h"
#include "Unit3.h"
#include "scripttool/ScriptToolForms.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Waits, as the program's own loop does (idle between events), until the
// condition holds; false after two seconds.
bool IdleUntil(const std::function<bool()>& condition) {
    // The condition is tested before each 10 ms wait, so one that already holds costs no time; 200
    // rounds of 10 ms make up the limit.
    for (int i = 0; i < 200 && !condition(); ++i) {
        QEventLoop loop;
        // The timer is set before exec, which ends the nested loop even when no other event comes.
        // Since exec sleeps while the queue is empty, work done on idle gets its turn.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Asked once more, so a change during the last wait still counts. A condition that holds is
    // therefore called twice and must bear that.
    return condition();
}

// Null when nothing modal is open and also when the modal widget is of another kind, such as a
// message box.
QFileDialog* ModalFileDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// Waits for the next file dialog; inside it records the name it offers and its
// folder, then saves under the answer or, with none, cancels.
class FileDialogAnswer {
public:
    // Must exist before the key or command that opens the dialog, because a modal dialog can hold
    // up the caller until it closes. The callback takes the answer by value, as the parameter is
    // gone by then, but keeps a pointer to this object, which must stay in place until the
    // callback has run or is cancelled.
    explicit FileDialogAnswer(const QString& answer)
        : later_([] { return ModalFileDialog() != nullptr; },
                 [this, answer] {
                     QFileDialog* d = ModalFileDialog();
                     // The name Qt gives the line edit in its own file dialog. If it isn't found,
                     // Offered stays empty and the dialog is cancelled.
                     auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     Offered = edit != nullptr ? edit->text() : QString();
                     // Links in the path are resolved here, so a test must compare Folder with a
                     // canonical path too.
                     Folder = d->directory().canonicalPath();
                     if (answer.isEmpty() || edit == nullptr) {
                         d->reject();
                         return;
                     }
                     // The name typed replaces the file the dialog offered.
                     real::Process(300);
                     // Cleared before the text is set, as a change of selection in the views can
                     // write a file name into the edit.
                     for (QAbstractItemView* view : d->findChildren<QAbstractItemView*>())
                         view->clearSelection();
                     edit->setText(answer);
                     auto* buttons = d->findChild<QDialogButtonBox*>();
                     // A box of standard buttons returns null for one it lacks: a dialog for
                     // saving has Save, one for opening falls through to Open.
                     QPushButton* accept = buttons->button(QDialogButtonBox::Save);
                     if (accept == nullptr)
                         accept = buttons->button(QDialogButtonBox::Open);
                     real::Click(accept, accept->rect().center());
                 }) {}
    bool Done() const { return later_.Done(); }
    void Cancel() { later_.Cancel(); }
    QString Offered;
    QString Folder;

private:
    // Declared last and so destroyed first: the strings its callback writes to outlive it.
    real::Later later_;
};

QString ShownText(const AnsiString& gbk) {
    return vcl::ToQString(gbk);
}
} // namespace

class DesktopHabitsTest : public ::testing::Test {
protected:
    // The project and its settings are global and outlast a test. Both are cleared before the
    // forms are created, so that no recent project or window place from an earlier test shows up
    // in the new forms.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        std::fill(std::begin(MyTree.MemoryImage), std::end(MyTree.MemoryImage), uint8_t{0});
        MyPrjData.HistoryCount = 0;
        for (AnsiString& text : MyPrjData.CodeHistory)
            text = "";
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        reg.DeleteKey("\\Software\\FQScript");
        Start();
    }
    void TearDown() override { End(); }
    // Apart from SetUp, so a test can call End and then Start to play a second run of the program
    // with the settings kept.
    void Start() {
        CreateScriptForms();
        ASSERT_NE(MainForm, nullptr);
        MainForm->SetBounds(0, 0, 780, 560);
        // Shown before it is activated, since real keys go to the active window.
        MainForm->Show();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
    }
    // Undoes one creation of the forms. A test that restarts the program calls it once itself, and
    // TearDown calls it again for the second set.
    void End() {
        MyPrjData.CloseConfirmed = 0;
        MyTree.Modified = 0;
        ResetProject(MyTree);
        MyPrjData.InputAccepted = 1;
        FreeScriptToolForms();
    }
    // Read from the Qt widget and not from Caption, because the "*" appears in the widget's title
    // alone.
    QString Title() { return MainForm->Widget()->windowTitle(); }
    QString Path(const char* name) {
        return QDir(folder.path()).filePath(QString::fromLatin1(name));
    }
    int Keys() { return MyTree.PrjHeader.KeyCount; }
    // Saves the project under the name by Ctrl+Shift+S.
    void SaveAs(const char* name) {
        // Set up before the keys are pressed, so it is already waiting when the dialog opens.
        FileDialogAnswer answer(Path(name));
        real::Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        real::Process(50);
        ASSERT_TRUE(answer.Done());
        ASSERT_TRUE(QFile::exists(Path(name)));
    }
    // The keys open a file dialog (cancelled at once).
    bool KeysOpenFileDialog(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // An empty answer makes the helper cancel the dialog, so the question leaves no file
        // behind.
        FileDialogAnswer answer{QString()};
        real::Key(key, modifiers);
        real::Process(50);
        // With no dialog the wait is still pending and would catch a later one, so it is called
        // off.
        if (!answer.Done())
            answer.Cancel();
        return answer.Done();
    }

    // Members are destroyed after TearDown, so the forms are gone before the temporary folder is
    // removed.
    real::Watchdog watchdog;
    QTemporaryDir folder;
};

TEST_F(DesktopHabitsTest, TheMenusShowTheShortCutsOfTheFileAndEditCommands) {
    const struct {
        TMenuItem* item;
        const char* keys;
    } items[] = {{MainForm->NewProject, "Ctrl+N"}, {MainForm->FileOpen, "Ctrl+O"},
                 {MainForm->FileSave, "Ctrl+S"},   {MainForm->FileSaveAs, "Ctrl+Shift+S"},
                 {MainForm->EditUndo, "Ctrl+Z"},   {MainForm->EditRedo, "Ctrl+Y"}};
    for (const auto& i : items)
        EXPECT_EQ(i.item->Action()->shortcut(), QKeySequence(QString::fromLatin1(i.keys)))
            << i.keys;
}

TEST_F(DesktopHabitsTest, EachShortCutRunsItsCommand) {
    // No answer is queued: the check at the end shows that none of the commands brought up a
    // message box.
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    ASSERT_EQ(Keys(), 1);
    // Moves the focus out of any text editor, which would take Ctrl+Z for its own undo.
    MainForm->TreeView->SetFocus();
    // Ctrl+Z takes the key away again, Ctrl+Y brings it back; the menu follows.
    EXPECT_TRUE(MainForm->EditUndo->Enabled());
    real::Key(Qt::Key_Z, Qt::ControlModifier);
    real::Process();
    EXPECT_EQ(Keys(), 0);
    EXPECT_TRUE(MainForm->EditRedo->Enabled());
    real::Key(Qt::Key_Y, Qt::ControlModifier);
    real::Process();
    EXPECT_EQ(Keys(), 1);
    // Ctrl+S of a project without a file and Ctrl+Shift+S ask for a name.
    EXPECT_TRUE(KeysOpenFileDialog(Qt::Key_S, Qt::ControlModifier));
    EXPECT_TRUE(KeysOpenFileDialog(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    SaveAs("keys.DSC");
    // With a file, Ctrl+S saves without asking.
    ASSERT_TRUE(QFile::remove(Path("keys.DSC")));
    // Set by hand, so that the 0 found afterwards is the work of this save; likewise the file was
    // removed, so its return proves a write.
    MyTree.Modified = 1;
    EXPECT_FALSE(KeysOpenFileDialog(Qt::Key_S, Qt::ControlModifier));
    EXPECT_TRUE(QFile::exists(Path("keys.DSC")));
    EXPECT_EQ(MyTree.Modified, 0);
    // Ctrl+O asks for the project to open.
    EXPECT_TRUE(KeysOpenFileDialog(Qt::Key_O, Qt::ControlModifier));
    // Ctrl+N starts an empty project.
    real::Key(Qt::Key_N, Qt::ControlModifier);
    real::Process();
    EXPECT_EQ(Keys(), 0);
    // The name goes with the old project, or the next Ctrl+S would write the empty one over its
    // file.
    EXPECT_TRUE(MyTree.WriteFileName.IsEmpty());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(DesktopHabitsTest, CtrlZInTheScriptEditorUndoesItsTyping) {
    real::Click(MainForm->ToolButtonAddScript);
    ASSERT_EQ(MyTree.ViewMode, ViewScript);
    // Typing before the editor has the focus would send the letters elsewhere.
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->SynEdit->Focused(); }));
    // Had Ctrl+Z reached the project's undo, adding the script could be taken back; the count of
    // keys would tell.
    const int keys = Keys();
    // findChild looks at descendants only, so the widget itself is tried next in case it is the
    // text edit.
    auto* editor = MainForm->SynEdit->Widget()->findChild<QPlainTextEdit*>();
    if (editor == nullptr)
        editor = qobject_cast<QPlainTextEdit*>(MainForm->SynEdit->Widget());
    ASSERT_NE(editor, nullptr);
    // A new script may hold text already, so the results are compared with it and not with an
    // empty string.
    const QString before = editor->toPlainText();
    real::Type(QStringLiteral("abc"));
    ASSERT_EQ(editor->toPlainText(), before + QStringLiteral("abc"));
    real::Key(Qt::Key_Z, Qt::ControlModifier);
    real::Process();
    // The editor's own undo: the typing goes, the script stays.
    EXPECT_EQ(editor->toPlainText(), before);
    EXPECT_EQ(Keys(), keys);
    EXPECT_TRUE(MainForm->SynEdit->Focused());
}

TEST_F(DesktopHabitsTest, EveryMenusMnemonicOpensIt) {
    TMenuItem* root = MainForm->MainMenu1->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* menu = root->Items(i);
        if (menu->SubMenu() == nullptr)
            continue; // 关于 is a command of its own (below)
        const QString caption = ShownText(menu->Caption());
        // The mnemonic is the letter after "&": in a caption such as "文件(&F)" the mark is at 3 and
        // the key is the F at 4. Qt's codes for letters equal their upper-case characters, hence
        // toUpper and the cast.
        const int amp = caption.indexOf('&');
        ASSERT_GE(amp, 0) << caption.toStdString();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        real::Key(static_cast<Qt::Key>(caption.at(amp + 1).toUpper().unicode()), Qt::AltModifier);
        EXPECT_TRUE(real::WaitUntil([menu] { return menu->SubMenu()->isVisible(); }, 2000))
            << caption.toStdString();
        // One Escape closes the menu, the second drops the highlight that can remain on the menu
        // bar and would take the next keys.
        real::Key(Qt::Key_Escape);
        real::Key(Qt::Key_Escape);
        // Not a check, just a pause so that the next menu starts from a closed one.
        real::WaitUntil([menu] { return !menu->SubMenu()->isVisible(); }, 2000);
    }
}

TEST_F(DesktopHabitsTest, AltAShowsTheProgramItsVersionAndWhatItIs) {
    // Waiting before Alt+A is pressed, since the box is examined and closed by Return while it is
    // open; the last check confirms that Return closed it.
    real::Later look([] { return AboutBox != nullptr && AboutBox->Visible(); },
                     [] {
                         EXPECT_EQ(ShownText(AboutBox->Version->Caption()),
                                   QStringLiteral("FQScript ") +
                                       QString::fromLatin1(vcl::ProgramVersion()));
                         EXPECT_FALSE(AboutBox->Description->Caption().IsEmpty());
                         real::Key(Qt::Key_Return);
                     });
    real::Key(Qt::Key_A, Qt::AltModifier);
    real::Process(100);
    EXPECT_TRUE(look.Done());
    EXPECT_FALSE(AboutBox->Visible());
}

TEST_F(DesktopHabitsTest, TheRecentListReopensAProject) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    SaveAs("first.DSC");
    // A copy, as Ctrl+N empties the member.
    const AnsiString first = MyTree.WriteFileName;
    real::Key(Qt::Key_N, Qt::ControlModifier);
    real::Process();
    ASSERT_TRUE(MyTree.WriteFileName.IsEmpty());
    // The list under 文件 holds the project; choosing it opens it.
    TMenuItem* list = MainForm->N1->Items(MainForm->N1->Count() - 1);
    // The list is found by its place, last in the menu; the caption confirms that the place still
    // holds it.
    ASSERT_EQ(list->Caption(), AnsiString("最近的工程文件"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(vcl::RecentFilePath(list->Items(0)), first);
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    real::Key(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->N1->SubMenu()->isVisible(); }));
    QMenu* file = MainForm->N1->SubMenu();
    // An action's rectangle is in the coordinates of its menu, which has been waited for so that
    // it is laid out.
    real::Click(file, file->actionGeometry(list->Action()).center());
    ASSERT_TRUE(real::WaitUntil([list] { return list->SubMenu()->isVisible(); }));
    real::Click(list->SubMenu(),
                list->SubMenu()->actionGeometry(list->Items(0)->Action()).center());
    ASSERT_TRUE(real::WaitUntil([first] { return MyTree.WriteFileName == first; }));
    // The key is back, so the contents were loaded and not just the name.
    EXPECT_EQ(Keys(), 1);
    EXPECT_TRUE(boxes.Texts().empty());
    // A second project heads the list; the list is kept in the settings.
    SaveAs("second.DSC");
    // Frees the menu items, so the list is looked up afresh below. Start leaves the settings
    // alone, and the two entries can come from nowhere else.
    End();
    Start();
    TMenuItem* kept = MainForm->N1->Items(MainForm->N1->Count() - 1);
    ASSERT_EQ(kept->Count(), 2);
    EXPECT_EQ(ShownText(vcl::RecentFilePath(kept->Items(0))), Path("second.DSC"));
    EXPECT_EQ(vcl::RecentFilePath(kept->Items(1)), first);
}

TEST_F(DesktopHabitsTest, TheTitleShowsUnsavedChangesUntilTheSave) {
    real::Process();
    EXPECT_FALSE(Title().startsWith('*'));
    real::Click(MainForm->ToolButton6);
    // The title follows the change on idle, so it is waited for and not read straight after the
    // click.
    EXPECT_TRUE(IdleUntil([this] { return Title().startsWith('*'); }));
    // The mark must stay out of the caption, which the program's own code reads and sets.
    EXPECT_FALSE(ShownText(MainForm->Caption()).startsWith('*'));
    SaveAs("marked.DSC");
    EXPECT_TRUE(IdleUntil([this] { return !Title().startsWith('*'); }));
    EXPECT_TRUE(Title().endsWith(QStringLiteral("marked.DSC"))) << Title().toStdString();
    real::Click(MainForm->ToolButton6);
    EXPECT_TRUE(IdleUntil([this] { return Title().startsWith('*'); }));
    real::Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(IdleUntil([this] { return !Title().startsWith('*'); }));
}

TEST_F(DesktopHabitsTest, TheCompileDialogProposesTheProjectsNameWithPDC) {
    real::BoxAnswers boxes;
    real::Click(MainForm->ToolButton6);
    SaveAs("named.DSC");
    // Created after SaveAs has finished, or it would cancel that dialog instead of the compile's.
    FileDialogAnswer look{QString()};
    // The dialog cancelled: the compile says it is not done.
    boxes.Answer(QStringLiteral("OK"));
    MainForm->Compile->Action()->trigger();
    real::Process(100);
    ASSERT_TRUE(look.Done());
    // The project's extension is replaced, not added to: named.DSC gives named.PDC and not
    // named.DSC.PDC.
    EXPECT_EQ(look.Offered, QStringLiteral("named.PDC"));
    EXPECT_EQ(look.Folder, QDir(folder.path()).canonicalPath());
}

TEST_F(DesktopHabitsTest, TheWindowComesBackWhereItWas) {
    // Differs from the 0, 0, 780, 560 of Start in all four values, so a window that merely opens
    // as usual can't pass.
    MainForm->SetBounds(30, 40, 720, 530);
    real::Process(50);
    const int before = MainForm->TreeView->Width();
    QWidget* splitter = MainForm->Splitter1->Widget();
    const QPoint middle(splitter->width() / 2, splitter->height() / 2);
    real::Drag(splitter, middle, middle + QPoint(70, 0));
    real::Process(50);
    const int tree = MainForm->TreeView->Width();
    // The drag is 70 pixels, but just over 30 is asked for, enough to prove the splitter moved
    // without relying on its exact travel.
    ASSERT_GT(tree, before + 30);
    // Read back and not taken from the numbers above, as the window system may adjust them.
    const int left = MainForm->Left(), top = MainForm->Top();
    const int width = MainForm->Width(), height = MainForm->Height();
    // What closing the window keeps.
    MainForm->SavePlacement();
    End();
    // The next start.
    CreateScriptForms();
    ASSERT_NE(MainForm, nullptr);
    // Start isn't used for this run, because its SetBounds would overwrite the restored place.
    MainForm->RestorePlacement();
    MainForm->Show();
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    real::Process(50);
    EXPECT_EQ(MainForm->Left(), left);
    EXPECT_EQ(MainForm->Top(), top);
    EXPECT_EQ(MainForm->Width(), width);
    EXPECT_EQ(MainForm->Height(), height);
    // Compared after the window is shown and events have run, when the layout has given the tree
    // its final width.
    EXPECT_EQ(MainForm->TreeView->Width(), tree);
}
