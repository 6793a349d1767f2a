// Where the script tool's windows open under a real window manager, by real events:
// the debugger where it was left, a second instance off the first, a maximised window
// maximised again, the open and download dialogs in the folder of the project.
#include "Debug.h"
#include "InstanceWindows.h"
#include "PrjData.h"
#include "ProjectFolders.h"
#include "RealEvents.h"
#include "RecentFiles.h"
#include "Registry.h"
#include "ScriptStartup.h"
#include "Unit1.h"
#include "scripttool/ScriptToolForms.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {
const char* const SettingsKey = "\\Software\\FQScript";

QRect Frame(QWidget* w) {
    return w->windowHandle()->frameGeometry();
}

bool Framed(QWidget* w) {
    return w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed() &&
           Frame(w) != w->geometry();
}

QRect ScreenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void WritePlace(const char* window, QRect bounds) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(AnsiString(SettingsKey) + "\\" + window, true));
    reg.WriteString("Left", IntToStr(bounds.x()));
    reg.WriteString("Top", IntToStr(bounds.y()));
    reg.WriteString("Width", IntToStr(bounds.width()));
    reg.WriteString("Height", IntToStr(bounds.height()));
    reg.WriteString("Maximized", "0");
}

// Arranges that the next file dialog, once framed, has the folder it shows read into
// shown and is cancelled.
class DialogFolder : public real::Later {
public:
    explicit DialogFolder(QString& shown)
        : real::Later(
              [] {
                  auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  return d != nullptr && Framed(d);
              },
              [&shown] {
                  auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  shown = d->directory().absolutePath();
                  real::Key(Qt::Key_Escape);
              },
              20000) {}
};

void ForgetPlaces() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.DeleteKey(AnsiString(SettingsKey) + "\\DebugWindow");
    reg.DeleteKey(AnsiString(SettingsKey) + "\\MainWindow");
    reg.DeleteKey(AnsiString(SettingsKey) + "\\ProjectFile");
}

class ScriptPlacement : public ::testing::Test {
protected:
    void SetUp() override { ForgetPlaces(); }
    void TearDown() override {
        if (MainForm != nullptr)
            End();
        ForgetPlaces();
    }
    // The program's forms as at start-up, the main window shown and active.
    void Start() {
        std::fill(std::begin(MyTree.MemoryImage), std::end(MyTree.MemoryImage), uint8_t{0});
        CreateScriptForms();
        ASSERT_NE(MainForm, nullptr);
        MainForm->SetBounds(0, 0, 700, 500);
        MainForm->Show();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
    }
    // The program's forms freed, as at its end.
    void End() {
        if (DebugForm != nullptr)
            DebugForm->StopRun();
        MyPrjData.CloseConfirmed = 0;
        MyTree.Modified = 0;
        ResetProject(MyTree);
        FreeScriptToolForms();
    }
    // A script typed and the debug command clicked: the debugger is framed.
    void OpenDebugger() {
        if (MyTree.ViewMode != ViewScript) {
            real::Click(MainForm->ToolButtonAddScript);
            ASSERT_EQ(MyTree.ViewMode, ViewScript);
            real::Click(MainForm->SynEdit);
            real::Type(QStringLiteral("PRINT 1"));
        }
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        real::Click(MainForm->ToolButtonDebug);
        ASSERT_TRUE(DebugForm->Visible());
        ASSERT_TRUE(real::WaitUntil([] { return Framed(DebugForm->Widget()); }));
        real::Process(200);
    }
    // The debugger closed by the close box (the window system's close).
    void CloseDebugger() {
        DebugForm->Widget()->window()->close();
        ASSERT_TRUE(real::WaitUntil([] { return !DebugForm->Visible(); }));
        real::Process(200);
    }

    real::Watchdog watchdog{120000};
};
} // namespace

TEST_F(ScriptPlacement, TheDebuggerOpensWhereItWasLeftAlsoInTheNextRun) {
    Start();
    OpenDebugger();
    // Moved over the main window's menus and made smaller.
    QWidget* window = DebugForm->Widget()->window();
    const QRect left(QPoint(40, 30), QSize(620, 430));
    window->resize(left.size());
    window->move(left.topLeft());
    ASSERT_TRUE(real::WaitUntil([&] { return Frame(window).topLeft() == left.topLeft(); }));
    real::Process(200);
    const QRect moved = Frame(window);
    CloseDebugger();

    OpenDebugger();
    EXPECT_EQ(Frame(window), moved);
    CloseDebugger();

    // The next run.
    End();
    Start();
    OpenDebugger();
    EXPECT_EQ(Frame(DebugForm->Widget()->window()), moved);
}

// A place left on a larger screen comes back wholly on this one, moved in.
TEST_F(ScriptPlacement, TheDebuggerLeftPartlyOffTheScreenOpensOnIt) {
    const QRect screen = ScreenArea();
    const QSize size(500, 400);
    WritePlace("DebugWindow",
               QRect(screen.right() - 200, screen.bottom() - 100, size.width(), size.height()));
    Start();
    OpenDebugger();
    const QRect frame = Frame(DebugForm->Widget()->window());
    EXPECT_EQ(QSize(DebugForm->Width(), DebugForm->Height()), size);
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
    // At the edges it was past.
    EXPECT_GE(frame.right(), screen.right() - 10);
    EXPECT_GE(frame.bottom(), screen.bottom() - 10);
}

// Started with the last project's folder gone or there, the first open dialog of
// a run starts in it, else in the home folder.
TEST_F(ScriptPlacement, TheFirstOpenDialogStartsInTheFolderOfTheProjectUsedLast) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString there = QDir(folder.path()).filePath(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(there));
    const struct {
        const char* name;
        QString project;
        QString shown;
    } cases[] = {
        {"folder there", there + QStringLiteral("/a.DSC"), there},
        {"folder gone", folder.path() + QStringLiteral("/gone/b.DSC"), QDir::homePath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::RecentFileList(HKEY_CURRENT_USER, AnsiString(SettingsKey) + "\\ProjectFile")
            .Add(AnsiString(c.project.toStdString()));
        Start();
        QString shown;
        DialogFolder look(shown);
        real::Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(real::WaitUntil([&] { return look.Done(); }, 20000));
        EXPECT_EQ(shown, QDir(c.shown).absolutePath());
        End();
    }
}

// The download window's file picker starts in the open project's folder, else in that
// of the project used last, never where the program was started.
TEST_F(ScriptPlacement, TheDownloadPickerStartsInTheProjectsFolder) {
    ProjectFolders folders;
    ASSERT_TRUE(folders.Ready());
    vcl::RecentFileList(HKEY_CURRENT_USER, AnsiString(SettingsKey) + "\\ProjectFile")
        .Add(AnsiString((folders.Last + QStringLiteral("/a.DSC")).toStdString()));
    Start();
    // 编译工程 → 下载, 打开USB, 下载数据: the folder the picker shows, cancelled.
    auto pickerFolder = [] {
        QString shown;
        real::Later inWindow(
            [] {
                return zrDown->Visible() && real::FocusWindow() == zrDown->Widget()->windowHandle();
            },
            [&] {
                real::Click(zrDown->Button1);
                ASSERT_TRUE(real::WaitUntil([] { return zrDown->Button2->Enabled(); }));
                DialogFolder look(shown);
                real::Click(zrDown->Button2);
                ASSERT_TRUE(real::WaitUntil([&] { return look.Done(); }, 20000));
                real::Key(Qt::Key_Escape);
            },
            20000);
        real::Key(Qt::Key_B, Qt::AltModifier);
        EXPECT_TRUE(real::WaitUntil([] { return MainForm->B1->SubMenu()->isVisible(); }));
        real::Key(Qt::Key_L);
        EXPECT_TRUE(real::WaitUntil([&] { return inWindow.Done() && !zrDown->Visible(); }, 30000));
        return shown;
    };
    const QString project = folders.Open + QStringLiteral("/b.DSC");
    const struct {
        const char* name;
        std::function<void()> before;
        QString shown;
    } cases[] = {
        {"no project file, the last one's folder", [] {}, folders.Last},
        {"the project's file",
         [&] { ASSERT_TRUE(MyPrjData.SaveProjectFile(AnsiString(project.toStdString()))); },
         folders.Open},
        {"the project closed",
         [] {
             real::Key(Qt::Key_F, Qt::AltModifier);
             ASSERT_TRUE(real::WaitUntil([] { return MainForm->N1->SubMenu()->isVisible(); }));
             real::Key(Qt::Key_C);
         },
         folders.Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        EXPECT_EQ(pickerFolder(), c.shown);
    }
    End();
}

// A second instance opens off the first one's window, at the remembered size.
TEST_F(ScriptPlacement, ASecondInstanceOpensOffTheFirst) {
    const QRect remembered(120, 90, 700, 500);
    WritePlace("MainWindow", remembered);
    ProgramInstances run(QStringLiteral(M63_BINARY_DIR "/bin/FQScript"),
                         QStringLiteral("FQScript"));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Start());
    const std::vector<QRect> frames = run.Frames();
    ASSERT_EQ(frames.size(), 2u);
    const QRect first = frames[0], second = frames[1];
    EXPECT_EQ(first.topLeft(), remembered.topLeft());
    EXPECT_GE(std::abs(second.x() - first.x()), 20) << second.x() << "," << second.y();
    EXPECT_GE(std::abs(second.y() - first.y()), 20) << second.x() << "," << second.y();
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(ScreenArea().contains(second));
}

// Maximised and left by 文件 → 退出 with no place kept before, the window comes back
// maximised, and un-maximised it has the size and place it had before. 退出 ends the
// application's loop for good: this is the program's last test.
TEST_F(ScriptPlacement, AMaximisedWindowComesBackMaximised) {
    // The program's start: the forms, the place kept, the window shown.
    auto start = [] {
        CreateScriptForms();
        ASSERT_NE(MainForm, nullptr);
        MainForm->RestorePlacement();
        MainForm->Show();
        ASSERT_TRUE(real::WaitUntil([] { return Framed(MainForm->Widget()->window()); }));
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        real::Process(200);
    };
    start();
    QWidget* window = MainForm->Widget()->window();
    const QRect normal = Frame(window);
    // What the frame's maximise button asks of the window manager.
    window->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(real::WaitUntil([&] { return window->isMaximized() && Frame(window) != normal; }));
    real::Process(200);
    real::Key(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(real::WaitUntil([] { return MainForm->N1->SubMenu()->isVisible(); }));
    real::Key(Qt::Key_X);
    ASSERT_TRUE(real::WaitUntil([] { return !MainForm->Visible(); }));
    End();

    start();
    window = MainForm->Widget()->window();
    EXPECT_TRUE(window->isMaximized());
    window->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(real::WaitUntil([&] { return !window->isMaximized() && Framed(window); }));
    real::Process(200);
    const QRect again = Frame(window);
    EXPECT_EQ(again.size(), normal.size());
    // A maximised frame has no border of its own to keep.
    EXPECT_LE((again.topLeft() - normal.topLeft()).manhattanLength(), 4)
        << again.x() << "," << again.y() << " was " << normal.x() << "," << normal.y();
}
