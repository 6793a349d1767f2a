// The picture dialog as it is shown: wholly on the screen, frame included,
// however it was widened and wherever the window manager put it, and with an
// empty preview until a file is selected at every opening.
#include "EventsFixture.h"
#include "Gbk.h"
#include "Kqopenpicturedialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

namespace {
class PictureDialogShown : public EventsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        EventsFixture::SetUp();
        dialog = MainForm->OpenPictureDialog;
        ASSERT_NE(dialog, nullptr);
    }
    // Runs the picture dialog on the folder; inside, does what is asked.
    void Run(const QString& in, const std::function<void(QFileDialog*)>& inside) {
        dialog->SetFileName("");
        dialog->SetInitialDir(vcl::FromQString(in));
        real::Later look(FileDialogReady, [&] { inside(ShownFileDialog()); });
        dialog->Execute();
        real::Process(50);
        EXPECT_TRUE(look.Done());
    }

    QTemporaryDir folder;
    KQOpenPictureDialog* dialog = nullptr;
};

TEST_F(PictureDialogShown, TheDialogEndsOnTheScreenAfterItsWideningAndTheWindowManagersPlacing) {
    // A folder whose path is wider than the screen: the dialog widens to the
    // screen's width after it was centred.
    const QString deep = QDir(folder.path()).filePath(QString(120, QLatin1Char('p')));
    ASSERT_TRUE(QDir().mkpath(deep));
    QRect area, widened, placed;
    Run(deep, [&](QFileDialog* d) {
        area = d->screen()->availableGeometry();
        real::WaitUntil([&] { return d->frameGeometry().width() >= area.width(); }, 2000);
        real::WaitUntil([&] { return area.contains(d->frameGeometry()); }, 1000);
        widened = d->frameGeometry();
        // A slow window manager places the window late at the screen's corner,
        // its title bar above the screen.
        d->windowHandle()->setFramePosition(QPoint(area.left(), area.top() - 20));
        real::WaitUntil([&] { return area.contains(d->frameGeometry()); }, 1000);
        placed = d->frameGeometry();
        real::Key(Qt::Key_Escape);
    });
    EXPECT_EQ(widened.width(), area.width());
    EXPECT_TRUE(area.contains(widened))
        << widened.x() << "," << widened.y() << " " << widened.width() << "x" << widened.height();
    EXPECT_TRUE(area.contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PictureDialogShown, ThePreviewIsEmptyUntilAFileIsSelectedAtEveryOpening) {
    QImage picture(24, 12, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = QDir(folder.path()).filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(picture.save(file));
    QString selected;
    Run(folder.path(), [&](QFileDialog* d) {
        // A click on the file in the list.
        QAbstractItemView* view = nullptr;
        for (auto* v : d->findChildren<QAbstractItemView*>())
            if (v->isVisible() && qobject_cast<QHeaderView*>(v) == nullptr &&
                qobject_cast<QFileSystemModel*>(v->model()) != nullptr)
                view = v;
        ASSERT_NE(view, nullptr);
        auto* model = static_cast<QFileSystemModel*>(view->model());
        real::WaitUntil([&] { return model->index(file).isValid(); }, 2000);
        const QModelIndex index = model->index(file);
        view->scrollTo(index);
        real::Click(view->viewport(), view->visualRect(index).center());
        real::WaitUntil([&] { return !dialog->PictureLabel()->Caption().IsEmpty(); }, 2000);
        selected = Shown(dialog->PictureLabel()->Caption().c_str());
        real::Key(Qt::Key_Escape);
    });
    EXPECT_EQ(selected, QStringLiteral("24 * 12"));
    QString label = QStringLiteral("(not shown)");
    int previewWidth = -1;
    Run(folder.path(), [&](QFileDialog*) {
        label = Shown(dialog->PictureLabel()->Caption().c_str());
        previewWidth = dialog->ImageCtrl()->Picture()->Bitmap()->Width();
        real::Key(Qt::Key_Escape);
    });
    EXPECT_EQ(label, QString());
    EXPECT_EQ(previewWidth, 0);
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
