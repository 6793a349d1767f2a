// The habits of a desktop editor in the designer, by real keys and mouse: the
// short cuts of the file and edit commands, the menus' mnemonics, the "*" of
// unsaved changes in the title, the window's place between runs, the about box.
#include "About.h"
#include "CommandLineTool.h"
#include "EventsFixture.h"
#include "FileDialogs.h"
#include "Gbk.h"
#include "Startup.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

namespace {
// Waits, as the program's own loop does (idle between events), until the
// condition holds; false after two seconds.
bool IdleUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 200 && !condition(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

class DesktopHabits : public EventsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        EventsFixture::SetUp();
    }
    QString InFolder(const QString& name) { return QDir(folder.path()).filePath(name); }
    QString Title() { return MainForm->Widget()->windowTitle(); }
    // Presses the keys; a file dialog that opens is recorded and cancelled.
    bool KeysOpenFileDialog(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        real::Later look(FileDialogReady, [] { real::Key(Qt::Key_Escape); });
        real::Key(key, modifiers);
        real::Process(50);
        if (!look.Done())
            look.Cancel();
        return look.Done();
    }

    QTemporaryDir folder;
};
} // namespace

TEST_F(DesktopHabits, TheMenusShowTheShortCutsOfTheFileAndEditCommands) {
    const struct {
        TMenuItem* item;
        const char* keys;
    } items[] = {{MainForm->NewPrj, "Ctrl+N"},
                 {MainForm->MMOpenProject, "Ctrl+O"},
                 {MainForm->MMSaveProject, "Ctrl+S"},
                 {MainForm->MMSaveAsProject, "Ctrl+Shift+S"},
                 {MainForm->U1, "Ctrl+Z"},
                 {MainForm->O1, "Ctrl+Y"},
                 {MainForm->N7, "F1"},
                 {MainForm->N8, "F2"}};
    for (const auto& i : items)
        EXPECT_EQ(i.item->Action()->shortcut(), QKeySequence(QString::fromLatin1(i.keys)))
            << i.keys;
}

TEST_F(DesktopHabits, EachShortCutRunsItsCommand) {
    // Ctrl+N starts a project.
    real::Key(Qt::Key_N, Qt::ControlModifier);
    real::Process();
    ASSERT_NE(Project(), nullptr);
    Choose("D2");
    Choose("MMNewForm");
    page = dynamic_cast<FormObjectBaseClassV0100*>(Project()->ActiveItem->ActiveItem);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(real::WaitUntil([this] { return PageWindow()->Widget()->isVisible(); }));
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    ASSERT_NE(Add("MMNewKeyStoke", 20, 20), nullptr);
    const int steps = UndoSteps();
    ASSERT_GT(steps, 0);
    // Ctrl+Z undoes the addition, Ctrl+Y and Ctrl+Shift+Z redo it.
    real::Key(Qt::Key_Z, Qt::ControlModifier);
    real::Process();
    EXPECT_EQ(UndoSteps(), steps - 1);
    real::Key(Qt::Key_Y, Qt::ControlModifier);
    real::Process();
    EXPECT_EQ(UndoSteps(), steps);
    // Ctrl+S of a project without a file, and Ctrl+Shift+S, ask for a name.
    EXPECT_TRUE(KeysOpenFileDialog(Qt::Key_S, Qt::ControlModifier));
    EXPECT_TRUE(KeysOpenFileDialog(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    // Saved under a name, Ctrl+S saves without asking.
    real::Later save(FileDialogReady, [this] { AcceptFileDialog(InFolder("keys")); });
    real::Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    real::Process(50);
    ASSERT_TRUE(save.Done());
    const QString file = InFolder("keys.MFP");
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_TRUE(QFile::remove(file));
    Project()->Modified = 1;
    EXPECT_FALSE(KeysOpenFileDialog(Qt::Key_S, Qt::ControlModifier));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Project()->Modified, 0);
    // Ctrl+O asks for the project to open.
    EXPECT_TRUE(KeysOpenFileDialog(Qt::Key_O, Qt::ControlModifier));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(DesktopHabits, EveryMenusMnemonicOpensIt) {
    // 添加(&T) and every other menu of the bar by Alt and the caption's letter.
    TMenuItem* root = MainForm->MainMenu->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* menu = root->Items(i);
        const QString caption = Shown(menu->Caption().c_str());
        const int amp = caption.indexOf('&');
        ASSERT_GE(amp, 0) << caption.toStdString();
        const QChar letter = caption.at(amp + 1).toUpper();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        real::Key(static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
        EXPECT_TRUE(real::WaitUntil([menu] { return menu->SubMenu()->isVisible(); }, 2000))
            << caption.toStdString();
        real::Key(Qt::Key_Escape);
        real::Key(Qt::Key_Escape);
        real::WaitUntil([menu] { return !menu->SubMenu()->isVisible(); }, 2000);
    }
}

TEST_F(DesktopHabits, TheTitleShowsUnsavedChangesUntilTheSave) {
    EXPECT_FALSE(Title().startsWith('*'));
    NewProjectWithPage();
    ASSERT_NE(Add("MMNewKeyStoke", 20, 20), nullptr);
    EXPECT_TRUE(IdleUntil([this] { return Title().startsWith('*'); }));
    // The caption the program sets stays without the mark.
    EXPECT_FALSE(Shown(MainForm->Caption().c_str()).startsWith('*'));
    real::Later save(FileDialogReady, [this] { AcceptFileDialog(InFolder("marked")); });
    real::Key(Qt::Key_S, Qt::ControlModifier);
    real::Process(50);
    ASSERT_TRUE(save.Done());
    EXPECT_TRUE(IdleUntil([this] { return !Title().startsWith('*'); }));
    EXPECT_TRUE(Title().endsWith(QStringLiteral("marked.MFP"))) << Title().toStdString();
    ASSERT_NE(Add("MMNewLabel", 20, 80), nullptr);
    EXPECT_TRUE(IdleUntil([this] { return Title().startsWith('*'); }));
}

TEST_F(DesktopHabits, TheWindowComesBackWhereItWas) {
    NewProjectWithPage();
    MainForm->SetWindowState(wsNormal);
    MainForm->Widget()->showNormal();
    MainForm->SetBounds(30, 40, 700, 520);
    real::Process(50);
    // The side panel widened by dragging its splitter.
    const int before = MainForm->Panel1->Width();
    QWidget* splitter = MainForm->Splitter1->Widget();
    const QPoint middle(splitter->width() / 2, splitter->height() / 2);
    real::Drag(splitter, middle, middle + QPoint(60, 0));
    real::Process(50);
    const int panel = MainForm->Panel1->Width();
    ASSERT_GT(panel, before + 30);
    const TRect bounds(MainForm->Left(), MainForm->Top(), MainForm->Left() + MainForm->Width(),
                       MainForm->Top() + MainForm->Height());
    // What closing the window keeps.
    MainForm->SavePlacement();
    EndDesigner();

    // The next start.
    CreateStartupForms();
    ASSERT_NE(MainForm, nullptr);
    MainForm->RestorePlacement();
    MainForm->Show();
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
    real::Process(50);
    EXPECT_FALSE(MainForm->Widget()->isMaximized());
    EXPECT_EQ(MainForm->Left(), bounds.Left);
    EXPECT_EQ(MainForm->Top(), bounds.Top);
    EXPECT_EQ(MainForm->Width(), bounds.Right - bounds.Left);
    EXPECT_EQ(MainForm->Height(), bounds.Bottom - bounds.Top);
    EXPECT_EQ(MainForm->Panel1->Width(), panel);

    // A maximised window comes back maximised.
    MainForm->Widget()->showMaximized();
    real::Process(50);
    MainForm->SavePlacement();
    EndDesigner();
    CreateStartupForms();
    ASSERT_NE(MainForm, nullptr);
    MainForm->RestorePlacement();
    MainForm->Show();
    real::Process(50);
    EXPECT_TRUE(MainForm->Widget()->isMaximized());
}

TEST_F(DesktopHabits, AboutShowsTheProgramItsVersionAndWhatItIs) {
    real::Later look([] { return AboutBox != nullptr && AboutBox->Visible(); },
                     [] {
                         const QString version = QString::fromLatin1("m63 ") +
                                                 QString::fromLatin1(vcl::ProgramVersion());
                         EXPECT_TRUE(AboutBox->Version->Visible());
                         EXPECT_EQ(Shown(AboutBox->Version->Caption().c_str()), version);
                         EXPECT_FALSE(AboutBox->Description->Caption().IsEmpty());
                         real::Key(Qt::Key_Return);
                     });
    real::Key(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->N9->SubMenu()->isVisible(); }, 2000));
    real::Key(Qt::Key_A);
    real::Process(100);
    EXPECT_TRUE(look.Done());
    EXPECT_FALSE(AboutBox->Visible());
}
