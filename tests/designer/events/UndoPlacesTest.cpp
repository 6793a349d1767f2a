// Undo and redo of deletions through the menu: what comes back stands where it
// stood, in the page, in both trees and in the saved file.
#include "EventsFixture.h"
#include "Gbk.h"
#include "Classes.h"
#include "FileHead.h"
#include "MakeFormProjectMethodsBaseClassV0100.h"
#include "ProjectFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {
class UndoPlaces : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
    }

    Object* Find(uint32_t handle) { return Project()->FindObjectByHandle(handle); }
    static std::vector<uint32_t> Handles(Object* container) {
        std::vector<uint32_t> handles;
        for (Object* c : ChildrenOf(container))
            handles.push_back(c->Handle);
        return handles;
    }
    // The handles of the container's children that have nodes in the tree, in the
    // tree's order.
    std::vector<uint32_t> TreeHandles(TTreeView* tree, Object* container) {
        TTreeNodes* items = tree->Items();
        std::vector<uint32_t> handles;
        for (int i = 0; i < items->Count(); ++i) {
            Object* object = Find(HandleOf(items->Item(i)));
            if (object != nullptr && object->ParentItem == container)
                handles.push_back(object->Handle);
        }
        return handles;
    }
    static uint32_t HandleOf(TTreeNode* node) {
        return MakeFormProjectMethodsBaseClassV0100::GetTitleObjectHandle(node->Text());
    }
    // The order of the container's children in the model and both trees.
    struct Order {
        std::vector<uint32_t> model, objectList, projectTree;
        bool operator==(const Order&) const = default;
    };
    Order OrderOf(Object* container) {
        return {Handles(container), TreeHandles(MainForm->TreeView1, container),
                TreeHandles(MainForm->TreeView2, container)};
    }

    void ClickOn(Object* o, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ClickPage(o->Left + o->Width / 2, o->Top + o->Height / 2, modifiers);
    }
    // Clicks the object's node in the project tree.
    void ClickNode(Object* object) {
        auto* tree = static_cast<QTreeWidget*>(MainForm->TreeView2->Widget());
        tree->expandAll();
        QList<QTreeWidgetItem*> found = tree->findItems(vcl::ToQString(object->TreeNodeText()),
                                                        Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << object->ItemName.str();
        QRect r = tree->visualItemRect(found.first());
        real::Click(tree->viewport(),
                    QPoint(r.left() + tree->iconSize().width() + 12, r.center().y()));
    }
    // The handles of the container's children in a saved project file.
    static std::vector<uint32_t> SavedHandles(const QString& file, uint32_t container) {
        TMemoryStream stream;
        stream.LoadFromFile(AnsiString(file.toStdString()));
        auto* saved = new ProjectObjectBaseClassV0100();
        ProjectFileLinks links;
        std::vector<uint32_t> handles;
        if (saved->ReadForBinaryFile(&stream) == FileHeadSize &&
            ReadProjectRecords(saved, &stream, links))
            if (Object* c = saved->FindObjectByHandle(container))
                handles = Handles(c);
        delete saved;
        return handles;
    }
    void DeleteAndUndo(bool device);
    // Del, and Yes to the question.
    void DeleteByKey() {
        const size_t before = boxes.Texts().size();
        boxes.Answer(QStringLiteral("是"));
        real::Key(Qt::Key_Delete);
        EXPECT_EQ(boxes.Texts().size(), before + 1);
    }
};

// Single and group deletions of keys, by a click (and Shift-clicks) and Del.
TEST_F(UndoPlaces, UndoAndRedoOfADeletionKeepTheKeysInTheirPlaces) {
    for (QPoint at : {QPoint(20, 60), QPoint(120, 60), QPoint(20, 160), QPoint(120, 160)})
        ASSERT_NE(Add("MMNewKeyStoke", at.x(), at.y()), nullptr);
    const Order original = OrderOf(page);
    ASSERT_EQ(original.model.size(), 4u);
    ASSERT_EQ(original.objectList, original.model);
    const struct {
        const char* name;
        std::vector<int> clicked; // in click order
    } cases[] = {
        {"the first", {0}},
        {"the middle one", {1}},
        {"the last", {3}},
        {"the first two", {0, 1}},
        {"the last two", {2, 3}},
        {"the middle two", {1, 2}},
        {"the third, then the first", {2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        real::KeyDown(Qt::Key_Shift);
        for (size_t i = 0; i < c.clicked.size(); ++i) {
            Object* key = Find(original.model[static_cast<size_t>(c.clicked[i])]);
            ASSERT_NE(key, nullptr);
            ClickOn(key, i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
        }
        real::KeyUp(Qt::Key_Shift);
        DeleteByKey();
        ASSERT_EQ(Handles(page).size(), 4 - c.clicked.size());
        Choose("U1");
        EXPECT_EQ(OrderOf(page), original) << "after the undo";
        Choose("O1");
        EXPECT_EQ(Handles(page).size(), 4 - c.clicked.size()) << "after the redo";
        Choose("U1");
        EXPECT_EQ(OrderOf(page), original) << "after undo, redo and undo";
    }
    EXPECT_EQ(boxes.Texts().size(), std::size(cases));
}

// The first page of a device, or a device between two others (one without page
// windows), deleted in the project tree and the deletion undone; then saved by the
// command.
void UndoPlaces::DeleteAndUndo(bool device) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Object* first = page;
    Choose(device ? "D2" : "MMNewForm");
    if (device) {
        first = Project()->ActiveItem;
        ASSERT_EQ(first->ItemType, otDevice);
        Choose("D2");
    }
    Object* container = first->ParentItem;
    const uint32_t containerHandle = container->Handle;
    const uint32_t firstHandle = first->Handle;
    const Order original = OrderOf(container);
    ASSERT_GE(original.model.size(), 2u);
    ASSERT_EQ(original.projectTree.size(), original.model.size());

    ClickNode(first);
    DeleteByKey();
    ASSERT_EQ(Find(firstHandle), nullptr);
    Choose("U1");
    ASSERT_NE(Find(firstHandle), nullptr);
    EXPECT_EQ(OrderOf(container), original);
    // Each page window shown is known to its page, which closes it when it goes.
    for (int i = 0; i < MainForm->MDIChildCount(); ++i)
        if (auto* window = dynamic_cast<TSubForm*>(MainForm->MDIChildren(i)))
            if (window->Visible() && window->ShownPage != nullptr)
                EXPECT_EQ(window->ShownPage->PageWindow, window)
                    << window->ShownPage->ItemName.str();

    // The file read back by the project reader.
    const QString file = QDir(folder.path()).filePath(QStringLiteral("undone.MFP"));
    Project()->FileName = AnsiString(file.toStdString());
    Choose("MMSaveProject");
    ASSERT_EQ(Project()->Modified, 0);
    EXPECT_EQ(SavedHandles(file, containerHandle), original.model) << "in the saved file";
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST_F(UndoPlaces, UndoOfTheFirstPagesDeletionPutsItBackFirst) {
    DeleteAndUndo(false);
}

TEST_F(UndoPlaces, UndoOfADevicesDeletionPutsItBackInItsPlace) {
    DeleteAndUndo(true);
}
} // namespace
