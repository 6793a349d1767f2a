// Where the designer's windows open under a real window manager, by real events: a
// second instance off the first, the open dialog in the folder of the project used
// last.
#include "EventsFixture.h"
#include "FileDialogs.h"
#include "InstanceWindows.h"
#include "RecentFiles.h"
#include "Registry.h"
#include "Startup.h"
#include "Translations.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const char* const SettingsKey = "\\Software\\MarnTechJuboEditor";

void ForgetSettings() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(SettingsKey);
}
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
        ForgetSettings();
        vcl::RecentFileList(HKEY_LOCAL_MACHINE, AnsiString(SettingsKey) + "\\ProjectFile")
            .Add(AnsiString(c.project.toStdString()));
        CreateStartupForms();
        ASSERT_NE(MainForm, nullptr);
        MainForm->Show();
        ASSERT_TRUE(real::Activate(MainForm->Widget()));
        QString shown;
        real::Later look(
            FileDialogReady,
            [&] {
                shown = ShownFileDialog()->directory().absolutePath();
                real::Key(Qt::Key_Escape);
            },
            20000);
        real::Key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(real::WaitUntil([&] { return look.Done(); }, 20000));
        EXPECT_EQ(shown, QDir(c.shown).absolutePath());
        EndDesigner();
    }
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
