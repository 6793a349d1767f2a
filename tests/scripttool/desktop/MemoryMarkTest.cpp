// The memory view marks the byte edited last in red; a project that replaces the
// one edited shows no mark of it, and an entry left open goes with the old project.
#include "DesktopFixture.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QTemporaryDir>

namespace {
// Byte 5 of the memory view is given 0x5A, the project is replaced in one of four ways, and the
// view is then searched for pixels in the edit colour. Three of the ways enter the value with
// Return, and the one box that follows is answered with No. The fourth leaves the value typed but
// not entered and expects no box. For an entered edit the red pixels are also counted before the
// replacement, so the zero at the end means that a mark which was there has gone.
enum class Way { New, Close, Open, NewWithTheEntryOpen };

struct WayCase {
    const char* name;
    Way way;
};

// Pixels of the view drawn in the edit colour.
int MarkedPixels() {
    // Exact red is counted, so blended pixels at the edge of a red digit add nothing.
    const QImage shot = DesktopFixture::MemoryView()->grab().toImage();
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            marked += shot.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    return marked;
}

// Answers the next file dialog with the path.
class OpenAnswer {
public:
    // Has to exist before the menu item is chosen: later_ waits until a file dialog is the active
    // modal widget and then fills it in. The path is captured by value, so the action does not
    // depend on the caller's string.
    explicit OpenAnswer(const QString& path)
        : later_([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                 [path] {
                     auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                     real::Process(300);
                     d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
                     QPushButton* open =
                         d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
                     real::Click(open, open->rect().center());
                 }) {}
    bool Done() const { return later_.Done(); }

private:
    real::Later later_;
};

void PrintTo(const WayCase& c, std::ostream* os) {
    *os << c.name;
}

class MemoryMark : public DesktopFixture, public ::testing::WithParamInterface<WayCase> {};

const WayCase kWays[] = {{"New", Way::New},
                         {"Close", Way::Close},
                         {"Open", Way::Open},
                         {"NewWithTheEntryOpen", Way::NewWithTheEntryOpen}};

TEST_P(MemoryMark, AProjectThatReplacesTheEditedOneShowsNoMark) {
    const Way way = GetParam().way;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("blank.DSC"));
    // Saved before the edit, so the file holds byte 5 unedited and opening it must bring back 0.
    if (way == Way::Open)
        ASSERT_TRUE(MyPrjData.SaveProjectFile(AnsiString(saved.toStdString())));
    real::BoxAnswers boxes;
    ClickNode(4);
    ASSERT_EQ(MyTree.ViewMode, ViewMemory);
    ClickByte(5);
    real::Key(Qt::Key_A, Qt::ControlModifier);
    real::Type(QStringLiteral("0x5A"));
    if (way != Way::NewWithTheEntryOpen) {
        real::Key(Qt::Key_Return);
        real::Process();
        ASSERT_EQ(MyTree.MemoryImage[5], 0x5A);
        ASSERT_GT(MarkedPixels(), 0);
        // Queued before the menu is used, so the answer is ready when the box comes up.
        boxes.Answer(QStringLiteral("No"));
    }
    switch (way) {
    case Way::New:
        ChooseMenu(MainForm->N1, MainForm->NewProject);
        break;
    case Way::Close:
        ChooseMenu(MainForm->N1, MainForm->FileClose);
        break;
    case Way::Open: {
        OpenAnswer answer(saved);
        ChooseMenu(MainForm->N1, MainForm->FileOpen);
        real::Process(100);
        ASSERT_TRUE(answer.Done());
        break;
    }
    case Way::NewWithTheEntryOpen:
        // Pressed while the entry is still open, with 0x5A typed but not entered.
        real::Key(Qt::Key_N, Qt::ControlModifier);
        break;
    }
    real::Process();
    ClickNode(4);
    real::Process();
    ASSERT_EQ(MyTree.ViewMode, ViewMemory);
    EXPECT_EQ(MyTree.MemoryImage[5], 0);
    EXPECT_FALSE(MainForm->MemoryEdit->Visible());
    EXPECT_EQ(MarkedPixels(), 0);
    EXPECT_EQ(MyTree.Modified, 0);
    EXPECT_EQ(boxes.Texts().size(), way == Way::NewWithTheEntryOpen ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, MemoryMark, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<WayCase>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
