// Where the designer's windows open under a real window manager, by real events: a
// second instance off the first, the open and download dialogs in the folder of the
// project.
#include "EventsFixture.h"
#include "FileDialogs.h"
#include "InstanceWindows.h"
#include "ProjectFile.h"
#include "ProjectFolders.h"
#include "RecentFiles.h"
#include "Registry.h"
#include "Startup.h"
#include "Translations.h"
#include "Zrdown.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {
const char* const SettingsKey = "\\Software\\MarnTechJuboEditor";

void ForgetSettings() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(SettingsKey);
}

// The designer started with settings that know only the project used last.
void StartAfter(const QString& lastProject) {
    ForgetSettings();
    vcl::RecentFileList(HKEY_LOCAL_MACHINE, AnsiString(SettingsKey) + "\\ProjectFile")
        .Add(AnsiString(lastProject.toStdString()));
    CreateStartupForms();
    ASSERT_NE(MainForm, nullptr);
    MainForm->Show();
    ASSERT_TRUE(real::Activate(MainForm->Widget()));
}

// Arranges that the next file dialog, once ready, has the folder it shows read into
// shown and is cancelled.
class DialogFolder : public real::Later {
public:
    explicit DialogFolder(QString& shown)
        : real::Later(
              FileDialogReady,
              [&shown] {
                  shown = ShownFileDialog()->directory().absolutePath();
                  real::Key(Qt::Key_Escape);
              },
              20000) {}
};
} // namespace

// Started with the last project's folder there or gone, the first open dialog of a
// run starts in it, else in the home folder.
TEST(DesignerPlacement, TheFirstOpenDialogStartsInTheFolderOfTheProjectUsedLast) {
    real::Watchdog watchdog(120000);
    LoadQtTranslations();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString there = QDir(folder.path()).filePath(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(there));
    const struct {
        const char* name;
        QString project;
        QString shown;
    } cases[] = {
        {"folder there", there + QStringLiteral("/a.MFP"), there},
        {"folder gone", folder.path() + QStringLiteral("/gone/b.MFP"), QDir::homePath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartAfter(c.project));
        QString shown;
        DialogFolder look(shown);
        real::Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(real::WaitUntil([&] { return look.Done(); }, 20000));
        EXPECT_EQ(shown, QDir(c.shown).absolutePath());
        EndDesigner();
    }
    ForgetSettings();
}

// The download window's file picker starts in the open project's folder, else in that
// of the project used last, never where the program was started.
TEST(DesignerPlacement, TheDownloadPickerStartsInTheProjectsFolder) {
    real::Watchdog watchdog(120000);
    LoadQtTranslations();
    ProjectFolders folders;
    ASSERT_TRUE(folders.Ready());
    const QString project = folders.Open + QStringLiteral("/b.MFP");
    ASSERT_NO_FATAL_FAILURE(StartAfter(folders.Last + QStringLiteral("/a.MFP")));
    // A project file of its own, made before the first case.
    real::Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(MainForm->Project, nullptr);
    ASSERT_TRUE(SaveProjectFile(MainForm->Project, AnsiString(project.toStdString())));
    auto closeProject = [] {
        real::Key(Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(real::WaitUntil([] { return MainForm->N1->SubMenu()->isVisible(); }));
        real::Key(Qt::Key_C);
        ASSERT_TRUE(real::WaitUntil([] { return MainForm->Project == nullptr; }));
    };
    closeProject();
    // F2, 打开串口, 下载数据: the folder the picker shows, cancelled.
    auto pickerFolder = [] {
        QString shown;
        real::Later inWindow([] { return ShownAndActive(zrDown); },
                             [&] {
                                 real::Click(zrDown->BitBtn1);
                                 ASSERT_TRUE(
                                     real::WaitUntil([] { return zrDown->BitBtn3->Enabled(); }));
                                 DialogFolder look(shown);
                                 real::Click(zrDown->BitBtn3);
                                 ASSERT_TRUE(real::WaitUntil([&] { return look.Done(); }, 20000));
                                 real::Key(Qt::Key_Escape);
                             },
                             20000);
        real::Key(Qt::Key_F2);
        EXPECT_TRUE(real::WaitUntil([&] { return inWindow.Done() && !zrDown->Visible(); }, 30000));
        return shown;
    };
    const struct {
        const char* name;
        std::function<void()> before;
        QString shown;
    } cases[] = {
        {"no project, the last one's folder", [] {}, folders.Last},
        // Opened as a project named on the command line is.
        {"the project's file",
         [&] { MainForm->OpenProjectFile(AnsiString(project.toStdString())); }, folders.Open},
        {"the project closed", closeProject, folders.Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        EXPECT_EQ(pickerFolder(), c.shown);
    }
    EndDesigner();
    ForgetSettings();
}

// A second instance opens off the first one's window, at the remembered size.
TEST(DesignerPlacement, ASecondInstanceOpensOffTheFirst) {
    real::Watchdog watchdog(120000);
    ForgetSettings();
    const QRect remembered(120, 90, 760, 560);
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(AnsiString(SettingsKey) + "\\MainWindow", true));
        reg.WriteString("Left", IntToStr(remembered.x()));
        reg.WriteString("Top", IntToStr(remembered.y()));
        reg.WriteString("Width", IntToStr(remembered.width()));
        reg.WriteString("Height", IntToStr(remembered.height()));
        reg.WriteString("Maximized", "0");
    }
    ProgramInstances run(QStringLiteral(M63_BINARY_DIR "/bin/m63"), QStringLiteral("m63"));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Start());
    const std::vector<QRect> frames = run.Frames();
    ASSERT_EQ(frames.size(), 2u);
    const QRect first = frames[0], second = frames[1];
    EXPECT_EQ(first.topLeft(), remembered.topLeft());
    EXPECT_GE(std::abs(second.x() - first.x()), 20) << second.x() << "," << second.y();
    EXPECT_GE(std::abs(second.y() - first.y()), 20) << second.x() << "," << second.y();
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(second));
    ForgetSettings();
}
