// The rows of a dialog's drop-down list hold their Chinese text whole, apart.
#include "DialogsFixture.h"

#include "Systemitemset.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {
// Dark pixels of an image within rows top..bottom (exclusive).
int DarkPixels(const QImage& image, int top, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// The pixels a text covers in the font when nothing cuts it.
int InkOf(const QString& text, const QFont& font) {
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 20, 3 * fm.height() + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(10, 10 + fm.height() + fm.ascent()), text);
    p.end();
    return DarkPixels(image, 0, image.height());
}

class ListRowText : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        Application->CreateForm(SystemItemSetForm);
        // Another kind is chosen, so that the battery row is drawn as a plain row.
        ASSERT_TRUE(objects[otSystemItem]->SetPropertiy("系统状态", "系统时间"));
        MainForm->CurrentObject = objects[otSystemItem];
    }
    void TearDown() override {
        delete SystemItemSetForm;
        SystemItemSetForm = nullptr;
        DialogsTest::TearDown();
    }
};

TEST_F(ListRowText, TheStatusKindsAreWholeInTheOpenList) {
    struct Row {
        QString text;
        int missing, touching;
    };
    std::vector<Row> rows;
    dialogs.OnModal<TSystemItemSetForm>([&](TSystemItemSetForm* f) {
        QApplication::setActiveWindow(f->Widget());
        QCoreApplication::processEvents();
        user::Click(f->ComboBox1);
        QCoreApplication::processEvents();
        auto* combo = static_cast<QComboBox*>(f->ComboBox1->Widget());
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible());
        const QImage shown = view->viewport()->grab().toImage();
        for (int i = 0; i < combo->count(); ++i) {
            if (i == combo->currentIndex())
                continue;
            const QRect row = view->visualRect(combo->model()->index(i, 0));
            const QString text = combo->itemText(i);
            rows.push_back(
                {text, InkOf(text, view->font()) - DarkPixels(shown, row.top(), row.bottom() + 1),
                 DarkPixels(shown, row.top(), row.top() + 1) +
                     DarkPixels(shown, row.bottom(), row.bottom() + 1)});
        }
        combo->hidePopup();
        user::Click(f->BitBtn2);
    });
    SystemItemSetForm->ShowModal();
    ASSERT_EQ(rows.size(), 5u);
    // Every glyph in its row, and a blank line between the rows.
    for (const Row& row : rows) {
        EXPECT_EQ(row.missing, 0) << row.text.toStdString();
        EXPECT_EQ(row.touching, 0) << row.text.toStdString();
    }
}
} // namespace
