// The mouse on the page as a person uses it: a press acts on what lies under
// it whether or not the pointer moved there first, and a click or a double
// click, with no movement between press and release, changes no bounds.
#include "Clockset.h"
#include "EventsFixture.h"

#include <QLineEdit>

namespace {
struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
};

void PrintTo(const Bounds& b, std::ostream* os) {
    *os << "(" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << ")";
}

class PageMouse : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        NewProjectWithPage();
    }
    // An object whose edges lie off the grid, so that a snapped edge would move.
    Object* Place(const char* command) {
        Object* o = Add(command, 41, 61);
        if (o == nullptr)
            return nullptr;
        o->Width = 121;
        o->Height = 33;
        Object::InvalidatePage(o);
        Project()->RefreshView();
        real::Process();
        return o;
    }
    static Bounds BoundsOf(const Object* o) { return {o->Left, o->Top, o->Width, o->Height}; }
    QWidget* Image() { return PageWindow()->EditImage->Widget(); }
    QPoint Centre(const Object* o) { return At(o->Left + o->Width / 2, o->Top + o->Height / 2); }
    // A click by the pointer's own steps: it moves onto the point, presses, releases.
    void PointerClick(QPoint at) {
        real::MoveTo(Image(), at);
        real::Press(Image(), at);
        real::Release(Image(), at);
    }
    // A press where the pointer stands, a drag by (dx, dy) page units in steps, a release.
    void PressAndDrag(QPoint from, int dx, int dy) {
        real::Press(Image(), from);
        const QPoint by = At(dx, dy);
        for (int i = 1; i <= 4; ++i)
            real::MoveTo(Image(), from + by * i / 4);
        real::Release(Image(), from + by);
    }
};

TEST_F(PageMouse, AClickOnAnEdgeOrCornerOfTheSelectedObjectChangesNothing) {
    Object* button = Place("MMNewKeyStoke");
    ASSERT_NE(button, nullptr);
    const Bounds before = BoundsOf(button);
    const int right = before.left + before.width - 1, bottom = before.top + before.height - 1;
    const int midX = before.left + before.width / 2, midY = before.top + before.height / 2;
    const struct {
        const char* name;
        int x, y;
    } cases[] = {
        {"right edge", right, midY},           {"bottom edge", midX, bottom},
        {"left edge", before.left, midY},      {"top edge", midX, before.top},
        {"lower right corner", right, bottom}, {"inside", midX + 9, midY + 5},
    };
    PointerClick(Centre(button));
    ASSERT_EQ(Selected(), std::vector<Object*>{button});
    const int undoBefore = UndoSteps();
    for (const auto& c : cases) {
        // Pressed after the pointer rested there, and pressed where it came straight from the
        // centre.
        for (bool hovered : {true, false}) {
            real::MoveTo(Image(), hovered ? At(c.x, c.y) : Centre(button));
            real::Press(Image(), At(c.x, c.y));
            real::Release(Image(), At(c.x, c.y));
            EXPECT_EQ(BoundsOf(button), before) << c.name << (hovered ? "" : ", not hovered");
            EXPECT_EQ(UndoSteps(), undoBefore) << c.name;
            EXPECT_EQ(Selected(), std::vector<Object*>{button}) << c.name;
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PageMouse, PressMoveAndReleaseOnTheRightEdgeResizesByOneUndoStep) {
    Object* button = Place("MMNewKeyStoke");
    ASSERT_NE(button, nullptr);
    const Bounds before = BoundsOf(button);
    PointerClick(Centre(button));
    const int undoBefore = UndoSteps();
    const QPoint edge = At(before.left + before.width - 1, before.top + before.height / 2);
    real::MoveTo(Image(), edge);
    PressAndDrag(edge, 30, 0);
    // The new right edge is the pointer's point on the grid (4).
    const int right = (before.left + before.width - 1 + 30) / 4 * 4;
    EXPECT_EQ(BoundsOf(button),
              (Bounds{before.left, before.top, right - before.left + 1, before.height}));
    EXPECT_EQ(UndoSteps(), undoBefore + 1);
}

TEST_F(PageMouse, ADoubleClickOnTheLowerEdgeOpensTheDialogAndChangesNothing) {
    Object* clock = Place("MMNewTime");
    ASSERT_NE(clock, nullptr);
    const Bounds before = BoundsOf(clock);
    PointerClick(Centre(clock));
    const int undoBefore = UndoSteps();
    const int x = before.left + before.width / 2, y = before.top + before.height - 2;
    // The first time a change is made and discarded (the question answered Yes); the
    // second time the dialog is cancelled as it is.
    boxes.Answer(QStringLiteral("是"));
    for (bool change : {true, false}) {
        QString height;
        real::Later inside(
            [] {
                return ClockSetForm->Visible() &&
                       real::FocusWindow() == ClockSetForm->Widget()->windowHandle();
            },
            [&] {
                height = qobject_cast<QLineEdit*>(ClockSetForm->Edit4->Widget())->text();
                if (change) {
                    real::Click(ClockSetForm->Edit1);
                    real::Type(QStringLiteral("x"));
                }
                real::Click(ClockSetForm->BitBtn2);
            });
        DoubleClickPage(x, y);
        real::Process(50);
        ASSERT_TRUE(inside.Done());
        EXPECT_EQ(height, QString::number(before.height)) << (change ? "first" : "second");
        EXPECT_FALSE(ClockSetForm->Visible());
        EXPECT_EQ(BoundsOf(clock), before);
        EXPECT_EQ(UndoSteps(), undoBefore);
    }
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST_F(PageMouse, TheFirstPressAndDragOnAJustSelectedObjectMovesIt) {
    Object* button = Place("MMNewKeyStoke");
    ASSERT_NE(button, nullptr);
    const Bounds before = BoundsOf(button);
    // Nothing selected; the click selects the object.
    PointerClick(At(before.left + before.width + 20, before.top));
    ASSERT_TRUE(Selected().empty());
    PointerClick(Centre(button));
    ASSERT_EQ(Selected(), std::vector<Object*>{button});
    const int undoBefore = UndoSteps();
    PressAndDrag(Centre(button), 40, 24);
    // The left and top land on the grid (4) below the dropped point.
    EXPECT_EQ(BoundsOf(button), (Bounds{80, 84, before.width, before.height}));
    EXPECT_EQ(UndoSteps(), undoBefore + 1);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PageMouse, TheFirstPressAndDragOnAJustPastedObjectMovesIt) {
    Object* button = Place("MMNewKeyStoke");
    ASSERT_NE(button, nullptr);
    PointerClick(Centre(button));
    real::Key(Qt::Key_C, Qt::ControlModifier);
    real::Key(Qt::Key_V, Qt::ControlModifier);
    const std::vector<Object*> children = ChildrenOf(page);
    ASSERT_EQ(children.size(), 2u);
    Object* pasted = children.back();
    ASSERT_NE(pasted, button);
    ASSERT_EQ(Selected(), std::vector<Object*>{pasted});
    const Bounds before = BoundsOf(pasted);
    const int undoBefore = UndoSteps();
    real::MoveTo(Image(), Centre(pasted));
    PressAndDrag(Centre(pasted), 80, 100);
    EXPECT_EQ(BoundsOf(pasted), (Bounds{(before.left + 80) / 4 * 4, (before.top + 100) / 4 * 4,
                                        before.width, before.height}));
    EXPECT_EQ(BoundsOf(button), (Bounds{41, 61, 121, 33})) << "the original stays";
    EXPECT_EQ(UndoSteps(), undoBefore + 1);
    EXPECT_TRUE(boxes.Texts().empty());
}
} // namespace
