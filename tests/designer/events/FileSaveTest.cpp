// The real file dialogs: save-as onto an existing file answered No, a failed save as,
// the opening of a file cut short, and the part-file saves and opens, which start
// empty in the project's folder however the project was opened.
#include "EventsFixture.h"
#include "FileDialogs.h"
#include "Gbk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <functional>

namespace {
class FileSave : public EventsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid() && working.isValid());
        previous = QDir::currentPath();
        // The working folder is not the project's.
        QDir::setCurrent(working.path());
        EventsFixture::SetUp();
        NewProjectWithPage();
    }
    void TearDown() override {
        EventsFixture::TearDown();
        QDir::setCurrent(previous);
    }

    // Runs the command; inside its file dialog records where it starts and
    // what its name field holds, then saves under the name.
    void SaveBy(const char* command, const QString& name) {
        real::Later answer(FileDialogReady, [this, name] {
            QFileDialog* d = ShownFileDialog();
            startFolder = QDir(d->directory()).canonicalPath();
            startText = FileNameEdit(d)->text();
            AcceptFileDialog(name);
        });
        Choose(command);
        real::Process(50);
        EXPECT_TRUE(answer.Done()) << command;
    }
    // Runs the command (or the action that opens a file dialog); inside its file
    // dialog records where it starts and what its name field holds, then cancels it.
    void LookInto(const char* command) {
        LookInto(command, [this, command] { Choose(command); });
    }
    void LookInto(const char* what, const std::function<void()>& open) {
        startFolder.clear();
        startText = QStringLiteral("(not shown)");
        real::Later look(FileDialogReady, [this] {
            QFileDialog* d = ShownFileDialog();
            startFolder = QDir(d->directory()).canonicalPath();
            startText = FileNameEdit(d)->text();
            real::Key(Qt::Key_Escape);
        });
        open();
        real::Process(50);
        EXPECT_TRUE(look.Done()) << what;
    }
    // Closes the project and opens it again by its entry in the recent-file list.
    void ReopenFromRecentList(const QString& project) {
        Choose("MMCloseProject");
        ASSERT_EQ(Project(), nullptr);
        TMenuItem* item = nullptr;
        for (int i = 0; i < MainForm->N1->Count() && item == nullptr; ++i)
            for (int j = 0; j < MainForm->N1->Items(i)->Count() && item == nullptr; ++j) {
                TMenuItem* entry = MainForm->N1->Items(i)->Items(j);
                if (Shown(entry->Caption().c_str()).remove('&') == project)
                    item = entry;
            }
        ASSERT_NE(item, nullptr) << "the project is in the recent-file list";
        item->Action()->trigger();
        real::Process();
    }
    QString InFolder(const QString& name) { return QDir(folder.path()).filePath(name); }
    QString Folder() { return QDir(folder.path()).canonicalPath(); }

    // Short names: the project's folder path is shown whole where TMPDIR is short.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/XXXXXX")};
    QTemporaryDir working;
    QString previous;
    QString startFolder;
    QString startText;
};

TEST_F(FileSave, PartFilesStartWithAnEmptyNameInTheProjectsFolder) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("demo")));
    ASSERT_TRUE(QFile::exists(InFolder(QStringLiteral("demo.MFP"))));
    for (const char* command : {"N32", "N33"}) {
        const QString name = QString::fromLatin1(command) + QStringLiteral("part");
        // The page, or its device, chosen in the object list.
        Object* part = std::string(command) == "N32" ? page : page->ParentItem;
        ASSERT_TRUE(Project()->SelectTreeNode(part->Handle, 0));
        real::Process();
        SaveBy(command, name);
        EXPECT_EQ(startFolder, Folder()) << command;
        EXPECT_EQ(startText, QString()) << command;
        EXPECT_TRUE(QDir(folder.path()).entryList({name + QStringLiteral(".*")}).size() == 1)
            << command << " saved " << QDir(folder.path()).entryList().join(' ').toStdString();
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(FileSave, PartFileOpensStartWithAnEmptyNameInTheProjectsFolder) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("demo")));
    const QString project = InFolder(QStringLiteral("demo.MFP"));
    ASSERT_TRUE(QFile::exists(project));
    // The project closed and opened from the recent-file list, then opened again
    // through the open dialog.
    for (bool recent : {true, false}) {
        if (recent) {
            ReopenFromRecentList(project);
        } else {
            SaveBy("MMOpenProject", project);
        }
        ASSERT_NE(Project(), nullptr);
        ASSERT_EQ(Shown(Project()->FileName.c_str()), project);
        // A page goes into the device chosen in the object list.
        Object* device = nullptr;
        for (Object* c : ChildrenOf(Project()))
            if (c->ItemType == otDevice)
                device = c;
        ASSERT_NE(device, nullptr);
        for (const char* command : {"N36", "R3", "N37", "E5"}) {
            ASSERT_TRUE(Project()->SelectTreeNode(device->Handle, 0));
            real::Process();
            LookInto(command);
            EXPECT_EQ(startFolder, Folder()) << command << (recent ? " after the recent list" : "");
            EXPECT_EQ(startText, QString()) << command << (recent ? " after the recent list" : "");
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// F1 offers the project's name in the project's folder, however the project was
// opened and wherever the working folder is.
TEST_F(FileSave, TheCompileDialogStartsInTheProjectsFolder) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("demo")));
    const QString project = InFolder(QStringLiteral("demo.MFP"));
    ASSERT_TRUE(QFile::exists(project));
    for (bool recent : {true, false}) {
        if (recent)
            ReopenFromRecentList(project);
        else
            SaveBy("MMOpenProject", project);
        ASSERT_NE(Project(), nullptr);
        ASSERT_EQ(Shown(Project()->FileName.c_str()), project);
        LookInto("F1", [] { real::Key(Qt::Key_F1); });
        EXPECT_EQ(startFolder, Folder()) << (recent ? "after the recent list" : "");
        EXPECT_EQ(startText, Shown((Project()->ItemName + ".XJP").c_str()));
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// After 关闭工程, 打开工程 starts in the folder of the project just closed, with an
// empty name: its name typed there opens it.
TEST_F(FileSave, OpeningAfterACloseStartsInTheClosedProjectsFolder) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("demo")));
    const QString project = InFolder(QStringLiteral("demo.MFP"));
    ASSERT_TRUE(QFile::exists(project));
    Choose("MMCloseProject");
    ASSERT_EQ(Project(), nullptr);
    SaveBy("MMOpenProject", QStringLiteral("demo.MFP"));
    EXPECT_EQ(startFolder, Folder());
    EXPECT_EQ(startText, QString());
    ASSERT_NE(Project(), nullptr);
    EXPECT_EQ(Shown(Project()->FileName.c_str()), project);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(FileSave, TheFileListsSizesAndDatesAndTheFolderAreWhole) {
    // A folder whose path is longer than the folder box Qt gives the dialog; shorter
    // than the screen is wide unless TMPDIR is long.
    const QString deep = QStringLiteral("a folder with a long name");
    ASSERT_TRUE(QDir(folder.path()).mkpath(deep));
    const QString inDeep = InFolder(deep);
    SaveBy("MMSaveAsProject", inDeep + QStringLiteral("/demo"));
    ASSERT_TRUE(QFile::exists(inDeep + QStringLiteral("/demo.MFP")));
    // What the dialog shows cut: the files' sizes and dates, the columns beyond the
    // list, the folder's path.
    auto cutIn = [](QFileDialog* d) {
        QStringList cut;
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* box = d->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        if (view == nullptr || box == nullptr)
            return QStringList{QStringLiteral("no list or folder box")};
        const int margin =
            view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int column : {1, 2, 3}) {
            const QString text =
                view->model()->index(0, column, view->rootIndex()).data().toString();
            if (text.isEmpty() || view->fontMetrics().horizontalAdvance(text) + 2 * margin >
                                      view->header()->sectionSize(column))
                cut << QStringLiteral("column %1: %2").arg(column).arg(text);
        }
        if (view->header()->length() > view->viewport()->width())
            cut << QStringLiteral("the columns need %1 pixels, the list shows %2")
                       .arg(view->header()->length())
                       .arg(view->viewport()->width());
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.frame = true;
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        // The path whole, or as much of it as the dialog shows at the screen's width.
        const QString path = QDir::toNativeSeparators(d->directory().absolutePath());
        const bool screenWide =
            d->frameGeometry().width() >= d->screen()->availableGeometry().width();
        if (!screenWide && box->fontMetrics().horizontalAdvance(path) >
                               field.width() - box->iconSize().width() - 4)
            cut << path;
        return cut;
    };
    QStringList cut;
    real::Later look(FileDialogReady, [&] {
        QFileDialog* d = ShownFileDialog();
        // The list fills in from a thread; the dialog fits itself once shown, as the
        // window system applies its sizes.
        real::WaitUntil([&] { return cutIn(d).isEmpty(); }, 3000);
        cut = cutIn(d);
        real::Key(Qt::Key_Escape);
    });
    Choose("MMOpenProject");
    real::Process(50);
    ASSERT_TRUE(look.Done());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(FileSave, SaveAsOntoAnExistingFileAnsweredNoAsksForANameAtTheNextSave) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("mine")));
    QFile other(InFolder(QStringLiteral("other.MFP")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("other");
    other.close();
    boxes.Answer(QStringLiteral("否"));
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("other.MFP")));
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_TRUE(Project()->FileName.IsEmpty());
    QFile check(InFolder(QStringLiteral("other.MFP")));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("other"));

    real::Later cancel(FileDialogReady, [] { real::Key(Qt::Key_Escape); });
    Choose("MMSaveProject");
    EXPECT_TRUE(cancel.Done()) << "the save asked for a name";
}
// A save as into a folder removed while its dialog was open fails with the file and
// the reason; the project keeps its name in the title, for 保存工程 and for the close
// question's 是.
TEST_F(FileSave, AFailedSaveAsKeepsTheOldName) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("mine")));
    const QString mine = InFolder(QStringLiteral("mine.MFP"));
    ASSERT_TRUE(QFile::exists(mine));
    const QString title = Shown(MainForm->Caption().c_str());
    ASSERT_TRUE(title.endsWith(mine)) << title.toStdString();

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("gone")));
    const QString gone = InFolder(QStringLiteral("gone/other.MFP"));
    boxes.Answer(QStringLiteral("确定"));
    real::Later answer(FileDialogReady, [this, gone] {
        ASSERT_TRUE(QDir(InFolder(QStringLiteral("gone"))).removeRecursively());
        AcceptFileDialog(gone);
    });
    Choose("MMSaveAsProject");
    real::Process(50);
    ASSERT_TRUE(answer.Done());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], Shown("文件写操作错误，请检查存储介质的正确性") +
                                    QStringLiteral("\r\n") + Shown("文件：") + gone +
                                    QStringLiteral("\r\n") + Shown("原因：") +
                                    Shown("文件夹不存在"));
    EXPECT_EQ(Shown(MainForm->Caption().c_str()), title);
    EXPECT_EQ(Shown(Project()->FileName.c_str()), mine);
    EXPECT_TRUE(Project()->Modified);

    // 保存工程 writes the old file again.
    QFile::remove(mine);
    Choose("MMSaveProject");
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_FALSE(Project()->Modified);
    EXPECT_EQ(boxes.Texts().size(), 1u);

    // So does 是 at the close question.
    Project()->Modified = 1;
    QFile::remove(mine);
    boxes.Answer(QStringLiteral("是"));
    Choose("MMCloseProject");
    EXPECT_EQ(Project(), nullptr);
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_EQ(boxes.Texts().size(), 2u);
}
// A project file cut short anywhere is refused as damaged, by its path; the file that
// was open stays as it was and opens afterwards.
TEST_F(FileSave, AProjectFileCutShortIsRefusedAsDamaged) {
    SaveBy("MMSaveAsProject", InFolder(QStringLiteral("whole")));
    QFile whole(InFolder(QStringLiteral("whole.MFP")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const int size = static_cast<int>(bytes.size());
    ASSERT_GT(size, 200);
    // Empty, inside the head, the head alone, inside the first record, half, one short.
    for (int cut : {0, 1, 47, 48, 49, 80, size / 2, size - 1}) {
        const QString name = InFolder(QStringLiteral("cut%1.MFP").arg(cut));
        QFile part(name);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(bytes.left(cut));
        part.close();
        boxes.Clear();
        boxes.Answer(QStringLiteral("确定"));
        SaveBy("MMOpenProject", name);
        ASSERT_EQ(boxes.Texts().size(), 1u) << cut;
        EXPECT_EQ(boxes.Texts()[0], Shown("由于文件被损坏，不能打开该文件：") + name) << cut;
        EXPECT_EQ(Project(), nullptr) << cut;
    }
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), bytes);
    whole.close();
    boxes.Clear();
    SaveBy("MMOpenProject", whole.fileName());
    ASSERT_NE(Project(), nullptr);
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
