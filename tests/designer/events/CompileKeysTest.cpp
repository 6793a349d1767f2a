// The key set a compile makes is kept only with the image it signed. The tests also run
// in a process of their own, which has loaded no key set before.
#include "EventsFixture.h"
#include "FileDialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

namespace {
class CompileKeys : public EventsFixture {};

// F1 onto a folder removed while the dialog is open: the write fails, and no key set is
// left behind.
TEST_F(CompileKeys, AnImageThatCannotBeWrittenMakesNoKeySet) {
    const std::filesystem::path keys =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "m63" / "signing-keys";
    const bool before = std::filesystem::exists(keys);
    NewProjectWithPage();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString gone = folder.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    boxes.Answer(QStringLiteral("确定"));
    real::Later answer(FileDialogReady, [gone] {
        ASSERT_TRUE(QDir(gone).removeRecursively());
        AcceptFileDialog(gone + QStringLiteral("/panel.XJP"));
    });
    real::Key(Qt::Key_F1);
    real::Process(50);
    ASSERT_TRUE(answer.Done());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(Shown("文件写操作错误，请检查存储介质的正确性")))
        << boxes.Texts()[0].toStdString();
    EXPECT_EQ(std::filesystem::exists(keys), before);
}
} // namespace
