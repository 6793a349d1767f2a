/*
 * Checks the two ties that decide when a control is freed, its owner and its parent, and what a
 * parent passes down: font and layout. TBox gives TWinControl a plain QWidget to work with, and
 * TCounted reports its destruction through a counter kept by the test. Children are made with new
 * and left to their owner or parent, so a test deletes only the object whose removal it wants to
 * observe.
 */
#include "Controls.h"
#include "Graphics.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A bare container control.
class TBox : public TWinControl {
public:
    explicit TBox(TComponent* owner) : TWinControl(owner, new QWidget) {}
};

// Counts its destructions.
class TCounted : public TComponent {
public:
    TCounted(TComponent* owner, int* count) : TComponent(owner), count_(count) {}
    ~TCounted() override { ++*count_; }

private:
    // Borrowed: the counter must outlive the component, whose destructor writes to it.
    int* count_;
};
} // namespace

TEST(Component, OwnerFreesWhatItOwnsAndForgetsWhatIsFreedFirst) {
    int freed = 0;
    auto* owner = new TComponent(nullptr);
    auto* a = new TCounted(owner, &freed);
    auto* b = new TCounted(owner, &freed);
    a->SetName("Edit1");
    b->SetTag(7);
    EXPECT_EQ(owner->ComponentCount(), 2);
    // The lookup ignores case: the name was set as "Edit1".
    EXPECT_EQ(owner->FindComponent("EDIT1"), a);
    EXPECT_EQ(b->ComponentIndex(), 1);
    delete a;
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), b);
    // The count ends at 2 because a has already left the list; a stale entry would be destroyed
    // twice.
    delete owner;
    EXPECT_EQ(freed, 2);
}

TEST(Control, ParentFreesItsChildrenEvenWhenOwnedElsewhere) {
    TComponent owner(nullptr);
    auto* panel = new TBox(&owner);
    auto* inner = new TBox(&owner);
    inner->SetParent(panel);
    EXPECT_EQ(panel->ControlCount(), 1);
    EXPECT_EQ(inner->Widget()->parentWidget(), panel->Widget());
    delete panel;
    // The child went with its parent and left its owner's list.
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Control, ChildrenTakeTheParentFontUntilGivenTheirOwn) {
    auto form = std::make_unique<TBox>(nullptr);
    auto* a = new TBox(form.get());
    auto* b = new TBox(form.get());
    a->SetParent(form.get());
    b->SetParent(form.get());
    // Changing the colour alone detaches the whole font, so the name set on the form later does
    // not reach b either.
    b->Font()->SetColor(clRed);
    EXPECT_FALSE(b->ParentFont());
    form->Font()->SetName("宋体");
    form->Font()->SetSize(12);
    EXPECT_EQ(a->Font()->Name(), AnsiString("宋体"));
    EXPECT_EQ(a->Font()->Size(), 12);
    EXPECT_TRUE(a->ParentFont());
    EXPECT_EQ(b->Font()->Name(), AnsiString("MS Sans Serif"));
    // The Qt font carries a substitute family, while Name() keeps the name that was set.
    EXPECT_EQ(a->Widget()->font().family(), QString("AR PL UMing CN"));
}

TEST(Control, AlignedChildrenFillTheClientArea) {
    TBox form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* top = new TBox(&form);
    auto* client = new TBox(&form);
    auto* left = new TBox(&form);
    for (TBox* c : {top, client, left})
        c->SetParent(&form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    left->SetWidth(40);
    left->SetAlign(alLeft);
    client->SetAlign(alClient);
    // Top takes 30 of the 100 rows, left takes 40 columns of the remaining 70 rows, and client
    // gets 200 - 40 = 160 by 70, although it was parented before left.
    struct Case {
        TControl* control;
        int l, t, w, h;
    } cases[] = {{top, 0, 0, 200, 30}, {left, 0, 30, 40, 70}, {client, 40, 30, 160, 70}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->Left(), c.l);
        EXPECT_EQ(c.control->Top(), c.t);
        EXPECT_EQ(c.control->Width(), c.w);
        EXPECT_EQ(c.control->Height(), c.h);
    }
    form.SetWidth(300);
    EXPECT_EQ(top->Width(), 300);
    EXPECT_EQ(client->Width(), 260);
}
