// The two library editors' layout, their minimum size, and their pictures.
#include "LibraryFixture.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>

namespace {
// Checks the geometry of the two library editors and that both draw something when filled. The
// editors are different classes whose controls share names, so Layout gathers the control pointers
// and one ExpectLayout can serve both forms. ExpectLayout resizes a form and recomputes from the
// new size where its controls must stand; it runs inside the scripted modal callback, while
// ShowModal is in progress. Capture works on a form in the same state, saves a screenshot in the
// build directory and returns a colour count for the caller to judge.
struct Layout {
    TGroupBox* group;
    TListView* list;
    TCheckBox* check;
    TButton *add, *del, *modify;
    TBitBtn *ok, *cancel;
};

// The expected places follow from the form's outer size. For 401 x 471 the group is 393 x 398 and
// the list 389 x 342, which puts the check box at (7, 369) and the three buttons at top 364 with
// lefts 145, 225 and 305.
void ExpectLayout(TForm* form, const Layout& c, int w, int h) {
    form->SetBounds(form->Left(), form->Top(), w, h);
    // ASSERT leaves this function only. A form that refuses the size skips the derived checks,
    // which would all be off, and the calling test goes on.
    ASSERT_EQ(form->Width(), w);
    ASSERT_EQ(form->Height(), h);
    const int groupH = h - 73, listW = w - 12, listH = groupH - 56;
    struct Case {
        TControl* control;
        int left, top, width, height;
    };
    for (const Case& e : {Case{c.group, 0, 0, w - 8, groupH}, Case{c.list, 0, 0, listW, listH}}) {
        EXPECT_EQ(e.control->Left(), e.left) << e.control->Name().str() << " " << w;
        EXPECT_EQ(e.control->Top(), e.top) << e.control->Name().str();
        EXPECT_EQ(e.control->Width(), e.width) << e.control->Name().str() << " " << w;
        EXPECT_EQ(e.control->Height(), e.height) << e.control->Name().str() << " " << h;
    }
    struct Place {
        TControl* control;
        int left, top;
    };
    for (const Place& p :
         {Place{c.check, 7, listH + 27}, Place{c.add, listW - 244, listH + 22},
          Place{c.del, listW - 164, listH + 22}, Place{c.modify, listW - 84, listH + 22},
          // OK and Cancel keep their distance from the client's right edge.
          Place{c.ok, form->ClientWidth() - 201, groupH + 7},
          Place{c.cancel, form->ClientWidth() - 97, groupH + 7}}) {
        EXPECT_EQ(p.control->Left(), p.left) << p.control->Name().str() << " " << w;
        EXPECT_EQ(p.control->Top(), p.top) << p.control->Name().str() << " " << h;
    }
}

// Saves the form's picture and answers how many colours it shows.
size_t Capture(TForm* form, const char* name) {
    // Reads every third pixel in both directions, about a ninth of the picture, and lets the set
    // drop repeats. A form that painted one flat colour would answer 1.
    QImage image = form->Widget()->grab().toImage();
    // EXPECT rather than ASSERT: this function returns a value, and a failed save still leaves the
    // colours to be counted.
    EXPECT_TRUE(image.save(QString(M63_BINARY_DIR) + "/" + name));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}
} // namespace

TEST_F(LibraryFixture, EditorsStartAtTheirSizeAndKeepTheLayoutWhenResized) {
    struct Case {
        TForm* form;
        AllProjectObjectBaseClassV0100* edited;
        Layout controls;
        int width, height;
    };
    TMacroEditForm* m = MacroEditForm;
    TIConSltForm* i = IConSltForm;
    for (const Case& c : {Case{m,
                               Device(),
                               {m->GroupBox1, m->ListView, m->CheckBox1, m->AddBtn, m->DelBtn,
                                m->ModifyBtn, m->BitBtn4, m->BitBtn5},
                               401,
                               471},
                          Case{i,
                               Library(),
                               {i->GroupBox1, i->ListView, i->CheckBox1, i->AddBtn, i->DelBtn,
                                i->ModifyBtn, i->BitBtn4, i->BitBtn5},
                               528,
                               565}}) {
        // Checked before ShowModal, so this is the size the form was created with, not one left by
        // a resize below.
        EXPECT_EQ(c.form->Width(), c.width);
        EXPECT_EQ(c.form->Height(), c.height);
        EXPECT_EQ(c.form->Constraints()->MinWidth(), 355);
        EXPECT_EQ(c.form->Constraints()->MinHeight(), 202);
        EXPECT_EQ(c.form->BorderIcons(), TBorderIcons() << biSystemMenu << biMaximize);
        Project()->CurrentItem = c.edited;
        // The script is registered first because ShowModal does not return until the form closes.
        // Capturing c by reference works since ShowModal runs in the same loop pass.
        dialogs.OnModalForm([&c](TForm* f) {
            ExpectLayout(f, c.controls, c.width, c.height);
            ExpectLayout(f, c.controls, 640, 500);
            ExpectLayout(f, c.controls, 355, 202);
            // Below the minimum the form stays at the minimum.
            f->SetBounds(f->Left(), f->Top(), 200, 100);
            // The request for 200 x 100 is raised to the constraints checked above, 355 x 202.
            EXPECT_EQ(f->Width(), 355);
            EXPECT_EQ(f->Height(), 202);
            f->Close();
        });
        // The script closes the form with nothing edited, so no message box answer is queued.
        EXPECT_EQ(c.form->ShowModal(), mrCancel);
    }
    EXPECT_TRUE(MacroEditForm->ListView->MultiSelect());
    EXPECT_TRUE(IConSltForm->ListView->MultiSelect());
    EXPECT_TRUE(IConSltForm->ListView->IconOptions()->AutoArrange());
}

TEST_F(LibraryFixture, MacroEditorWithMacrosDraws) {
    AddMacro("开灯");
    AddMacro("关灯", 2);
    AddMacro("影院模式", 5);
    Project()->CurrentItem = Device();
    dialogs.OnModal<TMacroEditForm>([](TMacroEditForm* f) {
        // The click handler is called by hand after the selection is set in code, so that the
        // picture shows the buttons as they stand with one macro selected.
        SelectOnly(f->ListView, {1});
        f->ListViewClick(f->ListView);
        // More than 4 means at least five different sampled colours, which a blank window does not
        // reach.
        EXPECT_GT(Capture(f, "codes-macro-editor.png"), 4u);
        f->BitBtn5Click(f->BitBtn5);
    });
    EXPECT_EQ(MacroEditForm->ShowModal(), mrCancel);
}

TEST_F(LibraryFixture, IconEditorWithIconsDraws) {
    AddIcon("红色", MakePicture(40, 40, clRed));
    AddIcon("绿色", MakePicture(20, 30, clLime));
    AddIcon("蓝色", MakePicture(30, 20, clBlue));
    Project()->CurrentItem = Library();
    dialogs.OnModal<TIConSltForm>([](TIConSltForm* f) {
        EXPECT_GT(Capture(f, "codes-icon-library-editor.png"), 4u);
        f->BitBtn5Click(f->BitBtn5);
    });
    EXPECT_EQ(IConSltForm->ShowModal(), mrCancel);
}
