// Page windows that go while others stay: the window of a deleted page, one
// closed by its key and one closed by an undo. The windows shown afterwards are
// told of the change, the freed one nothing.
#include "EventsFixture.h"
#include "Gbk.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
using PageWindowLife = EventsFixture;

// Clicks the project tree's node of the object.
void ClickNode(AllProjectObjectBaseClassV0100* object) {
    auto* tree = qobject_cast<QTreeWidget*>(MainForm->TreeView2->Widget());
    ASSERT_NE(tree, nullptr);
    const QString text = vcl::ToQString(object->TreeNodeText());
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        if ((*it)->text(0) == text) {
            tree->scrollToItem(*it);
            real::Click(tree->viewport(), tree->visualItemRect(*it).center());
            return;
        }
    FAIL() << "no node " << text.toStdString();
}

FormObjectBaseClassV0100* ShownPage() {
    return dynamic_cast<FormObjectBaseClassV0100*>(MainForm->Project->ActiveItem->ActiveItem);
}

TEST_F(PageWindowLife, AfterAPageWindowWentTheNextOnesAreShownAndUsable) {
    enum How { DeletePage, CloseKey, Undo };
    for (How how : {DeletePage, CloseKey, Undo}) {
        SCOPED_TRACE(static_cast<int>(how));
        if (how != DeletePage) {
            TearDown();
            SetUp();
        }
        NewProjectWithPage();
        FormObjectBaseClassV0100* first = page;
        Choose("MMNewForm");
        FormObjectBaseClassV0100* second = ShownPage();
        ASSERT_NE(second, first);
        ASSERT_NE(second->PageWindow, nullptr);
        ASSERT_TRUE(
            real::WaitUntil([second] { return second->PageWindow->Widget()->isVisible(); }));
        // Tiled, as a person arranges them.
        Choose("N5");
        TSubForm* going = second->PageWindow;
        switch (how) {
        case DeletePage:
            ClickNode(second);
            boxes.Answer(QStringLiteral("是"));
            Choose("E3");
            EXPECT_EQ(boxes.Texts().size(), 1u);
            break;
        case CloseKey:
            ClickPage(300, 300);
            real::Key(Qt::Key_W, Qt::ControlModifier);
            break;
        case Undo:
            Choose("U1");
            break;
        }
        real::Process(50);
        EXPECT_TRUE(real::WaitUntil([going] {
            for (int i = 0; i < MainForm->MDIChildCount(); ++i)
                if (MainForm->MDIChildren(i) == going)
                    return false;
            return true;
        })) << "the window is gone";
        // The first page's window is the one left, and a new page gets a window of its own.
        ClickNode(first);
        Choose("MMNewForm");
        FormObjectBaseClassV0100* third = ShownPage();
        ASSERT_NE(third, nullptr);
        ASSERT_NE(third, first);
        ASSERT_NE(third->PageWindow, nullptr);
        EXPECT_TRUE(real::WaitUntil([third] { return third->PageWindow->Widget()->isVisible(); }));
        EXPECT_EQ(MainForm->ActiveMDIChild(), third->PageWindow);
        // The window left behind takes the activation back with a click.
        page = first;
        ASSERT_NE(PageWindow(), nullptr);
        QWidget* image = PageWindow()->EditImage->Widget();
        const QRect shown = image->visibleRegion().boundingRect();
        ASSERT_FALSE(shown.isEmpty());
        real::Click(image, shown.center());
        EXPECT_EQ(MainForm->ActiveMDIChild(), first->PageWindow);
    }
}
} // namespace
