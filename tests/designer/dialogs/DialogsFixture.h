// A project of a chosen type with one object of each panel kind on a page and a
// two-icon library, and a form with the controls a property dialog maps onto
// the dialog helper.
#pragma once

#include "../model/ModelFixture.h"

#include "Baseset.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "Option.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Grids.h"
#include "StdCtrls.h"

#include "Gbk.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>

// Readable GBK text in test failures.
static inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << vcl::GbkToUtf8(s.view()) << '"';
}

// The value text of one of the object's properties, by its title.
static inline AnsiString PropertyValue(AllProjectObjectBaseClassV0100* object, const char* title) {
    // The object returns titles and values as two separate texts. Split into lines they run in
    // parallel, so a title's index is also the index of its value.
    TStringList titles, values;
    titles.SetText(object->GetPropertiesList());
    values.SetText(object->ShowPropertiesResultString());
    const int i = titles.IndexOf(title);
    // A title that is not found gives -1, and the value list may be shorter than the titles; both
    // cases return an empty string, the same as a property whose value is empty.
    return i >= 0 && i < values.Count() ? values.Strings(i) : AnsiString();
}

// The controls of a panel object's property dialog, mapped by property title.
class TBaseSetTestForm : public TForm {
public:
    TLabel *Label30, *Label16, *Label1, *Label2, *Label3, *Label5, *Label12, *Label26, *Label27,
        *Label19, *Label20, *Label22, *Label23, *Label7, *Label8, *Label10, *Label14, *Label31,
        *Label32;
    TComboBox *ComboBox6, *ComboBox1, *ComboBox4, *ComboBox5;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    TPanel *Panel1, *Panel2, *Panel3, *Panel8, *Panel14, *Panel15, *Panel5, *Panel10, *Panel7,
        *Panel12;
    // Image1 serves the normal look; Image2 is handed to the helper only when an object is edited
    // with two looks.
    TImage *Image1, *Image2;
    TStringGrid* StringGrid;
    TBitBtn* BitBtn1;

    explicit TBaseSetTestForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("按钮设置");
        SetClientWidth(520);
        SetClientHeight(400);
        Font()->SetName("宋体");
        // The running top of the current row, shared by the helpers below. edit and combo move it
        // down by 22, while label and panel leave it alone, so a label is made before its control
        // and panel rows are advanced by hand. Label30 and ComboBox6 sit at 4, Label16 and Edit1
        // at 26, and Panel1 at 48, after which y becomes 68.
        int y = 4;
        auto label = [&](const char* name) {
            auto* l = new TLabel(this);
            l->SetName(name);
            l->SetParent(this);
            l->SetBounds(4, y, 90, 12);
            return l;
        };
        auto edit = [&](const char* name) {
            auto* e = new TEdit(this);
            e->SetName(name);
            e->SetParent(this);
            e->SetBounds(100, y, 80, 20);
            y += 22;
            return e;
        };
        auto combo = [&](const char* name) {
            auto* c = new TComboBox(this);
            c->SetName(name);
            c->SetParent(this);
            c->SetStyle(csDropDownList);
            c->SetBounds(100, y, 120, 20);
            y += 22;
            return c;
        };
        // x is a parameter because two panels can share a row: 100 for the normal look and 190 for
        // the pressed one.
        auto panel = [&](const char* name, int x) {
            auto* p = new TPanel(this);
            p->SetName(name);
            p->SetParent(this);
            p->SetBounds(x, y, 80, 18);
            return p;
        };
        Label30 = label("Label30");
        ComboBox6 = combo("ComboBox6");
        Label16 = label("Label16");
        Edit1 = edit("Edit1");
        Label1 = label("Label1");
        Panel1 = panel("Panel1", 100);
        y += 20;
        Label2 = label("Label2");
        ComboBox1 = combo("ComboBox1");
        Label3 = label("Label3");
        Panel2 = panel("Panel2", 100);
        y += 20;
        Label5 = label("Label5");
        Panel3 = panel("Panel3", 100);
        Label12 = label("Label12");
        Panel8 = panel("Panel8", 190);
        y += 20;
        Label26 = label("Label26");
        Panel14 = panel("Panel14", 100);
        Label27 = label("Label27");
        Panel15 = panel("Panel15", 190);
        y += 20;
        Label10 = label("Label10");
        Panel5 = panel("Panel5", 100);
        Label14 = label("Label14");
        Panel10 = panel("Panel10", 190);
        y += 20;
        Label31 = label("Label31");
        Panel7 = panel("Panel7", 100);
        Label32 = label("Label32");
        Panel12 = panel("Panel12", 190);
        y += 20;
        Label19 = label("Label19");
        Edit2 = edit("Edit2");
        Label20 = label("Label20");
        Edit3 = edit("Edit3");
        Label22 = label("Label22");
        Edit4 = edit("Edit4");
        Label23 = label("Label23");
        Edit5 = edit("Edit5");
        Label7 = label("Label7");
        ComboBox4 = combo("ComboBox4");
        Label8 = label("Label8");
        ComboBox5 = combo("ComboBox5");

        Image1 = new TImage(this);
        Image1->SetParent(this);
        Image1->SetBounds(300, 4, 120, 32);
        Image2 = new TImage(this);
        Image2->SetParent(this);
        Image2->SetBounds(300, 40, 120, 32);

        StringGrid = new TStringGrid(this);
        StringGrid->SetName("StringGrid");
        StringGrid->SetParent(this);
        StringGrid->SetBounds(240, 80, 270, 160);
        // Three columns, none of them fixed, and two rows, of which row 0 is the header painted by
        // StringGridDrawCell.
        StringGrid->SetColCount(3);
        StringGrid->SetFixedCols(0);
        StringGrid->SetRowCount(2);
        StringGrid->SetDefaultRowHeight(18);
        StringGrid->SetScrollBars(ssVertical);
        // The options are read, extended and set back, which adds row selection and column sizing
        // while keeping those already on.
        TGridOptions options = StringGrid->Options();
        options << goRowSelect << goColSizing;
        StringGrid->SetOptions(options);
        StringGrid->OnDrawCell = [this](TObject*, int c, int r, const TRect& rect, TGridDrawState) {
            StringGridDrawCell(c, r, rect);
        };

        BitBtn1 = new TBitBtn(this);
        BitBtn1->SetParent(this);
        BitBtn1->SetBounds(400, 360, 75, 25);
        BitBtn1->SetKind(bkOK);
        // Set after the kind, because in the VCL choosing a button kind also sets its caption.
        BitBtn1->SetCaption("确认");
    }

    // The edit of a number kind: top, left, height, width, small height, small width.
    TEdit* NumberEdit(int kind) const {
        // Kinds 4 and 5 reuse the edits of 2 and 3, so the small height is typed into Edit4 like
        // the normal one. The index is not checked: kind must lie between 0 and 5.
        TEdit* const edits[6] = {Edit2, Edit3, Edit4, Edit5, Edit4, Edit5};
        return edits[kind];
    }

    // The header cells in the dialog colours, centred, 2 pixels below the top.
    void StringGridDrawCell(int col, int row, const TRect& rect) {
        if (row != 0)
            return;
        TCanvas* canvas = StringGrid->Canvas();
        // Without an OptionForm the header falls back to black on the button face colour, so the
        // grid can also be painted when no options exist.
        canvas->Font()->SetColor(OptionForm != nullptr ? OptionForm->FormTextColor : clBlack);
        canvas->Brush()->SetColor(OptionForm != nullptr ? OptionForm->FormColor : clBtnFace);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(rect);
        const AnsiString text = StringGrid->Cells(col, row);
        const int w = canvas->TextWidth(text);
        // Text narrower than the cell is centred: 60 pixels in a cell of 100 start at 20. Wider
        // text starts at the left edge instead of at a negative offset.
        const int x = w < rect.Width() ? (rect.Width() - w) / 2 : 0;
        canvas->TextOut(rect.Left + x, rect.Top + 2, text);
    }

    // Maps the object's properties to the controls of their titles.
    void MapControls(TBaseSet& helper, AllProjectObjectBaseClassV0100* object, bool twoLooks) {
        // Matches the object's own property titles against a fixed table, so the same form serves
        // object kinds with different property lists. The titles must equal the table's keys
        // exactly.
        struct Pair {
            ControlMapEntry normal, pressed;
        };
        auto e = [](TLabel* l, TEdit* edit, TComboBox* c, TPanel* p) {
            ControlMapEntry entry;
            entry.TitleHolder = l;
            entry.ValueEdit = edit;
            entry.ChoiceCombo = c;
            entry.ValuePanel = p;
            return entry;
        };
        // Each title has an entry for the normal look and one for the pressed look. Only the two
        // colours, the icon and the icon background fill the second; for the other titles it stays
        // empty.
        std::map<std::string, Pair> byTitle = {
            {"按下状态", {e(Label30, nullptr, ComboBox6, nullptr), {}}},
            {"名称", {e(Label16, Edit1, nullptr, nullptr), {}}},
            {"内容", {e(Label1, nullptr, nullptr, Panel1), {}}},
            {"对齐方式", {e(Label2, nullptr, ComboBox1, nullptr), {}}},
            {"字体", {e(Label3, nullptr, nullptr, Panel2), {}}},
            {"标题颜色",
             {e(Label5, nullptr, nullptr, Panel3), e(Label12, nullptr, nullptr, Panel8)}},
            {"图标",
             {e(Label26, nullptr, nullptr, Panel14), e(Label27, nullptr, nullptr, Panel15)}},
            {"顶坐标", {e(Label19, Edit2, nullptr, nullptr), {}}},
            {"左坐标", {e(Label20, Edit3, nullptr, nullptr), {}}},
            {"高度", {e(Label22, Edit4, nullptr, nullptr), {}}},
            {"宽度", {e(Label23, Edit5, nullptr, nullptr), {}}},
            {"外形风格", {e(Label7, nullptr, ComboBox4, nullptr), {}}},
            {"边框宽度", {e(Label8, nullptr, ComboBox5, nullptr), {}}},
            {"背景色",
             {e(Label10, nullptr, nullptr, Panel5), e(Label14, nullptr, nullptr, Panel10)}},
            {"图标底色",
             {e(Label31, nullptr, nullptr, Panel7), e(Label32, nullptr, nullptr, Panel12)}},
        };
        TStringList titles;
        titles.SetText(object->GetPropertiesList());
        // Room is made for every property, mapped or not, because the entry index is the
        // property's position in the object's list.
        helper.AllocControlMap(titles.Count(), twoLooks);
        for (int i = 0; i < titles.Count(); ++i) {
            auto it = byTitle.find(titles.Strings(i).str());
            // A property without a control on this form is skipped, but i still advances, so the
            // entries after it keep their right positions.
            if (it == byTitle.end())
                continue;
            // With a single look the pressed entry is passed as null, even for titles that have
            // one in the table.
            helper.SetControlMapEntry(i, it->second.normal,
                                      twoLooks ? &it->second.pressed : nullptr);
        }
    }
};

// Base for the dialog tests. Its SetUp leaves a filled project but no test form; a test that works
// on the helper directly calls Begin, while one that shows a real dialog uses objects. The
// pointers into the project are borrowed, and TearDown deletes only what the fixture created
// outside it.
class DialogsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        OptionForm = new TOptionForm(nullptr);
        BuildProject();
    }
    void TearDown() override {
        // The form, helper and work copy stay null unless Begin ran, and deleting null does
        // nothing, so no check is needed. All of them go before OptionForm and the model.
        delete form;
        form = nullptr;
        delete helper;
        helper = nullptr;
        delete workCopy;
        workCopy = nullptr;
        delete OptionForm;
        // StringGridDrawCell tests this global against null before reading its colours, so it must
        // not keep pointing to the deleted form.
        OptionForm = nullptr;
        ModelTest::TearDown();
    }
    // Screen model 13 (type 4), 14 (type 5) or 15 (type 6).
    void UseModel(uint16_t model) {
        // Opening another project makes the earlier page, library, objects and icons obsolete;
        // BuildProject follows at once to point them at the new one. Pointers a test copied
        // beforehand must be fetched again.
        OpenProject(model);
        BuildProject();
    }
    void BuildProject() {
        page = Add(Project(), otForm);
        for (uint16_t type :
             {otLabel, otKeystoke, otTime, otTiming, otLock, otData, otVolumeBar, otSystemItem})
            objects[type] = Add(page, type);
        library = Add(Project(), otIconLib);
        for (int i = 0; i < 2; ++i) {
            auto* icon = static_cast<IconImageObjectBaseClassV0100*>(Add(library, otIconImage));
            icon->Picture = new KQBitmap(64, 32, Gdiplus::PixelFormat32bppARGB);
            // The two icons share a size but differ in base colour, 0x00FF00 for index 0 and
            // 0x0000FF for index 1, so a test can tell which one was used.
            icon->BaseColor = i == 0 ? 0x00FF00 : 0x0000FF;
            icons[i] = icon;
        }
    }
    // Starts an edit of the object of a type on the test form.
    void Begin(uint16_t type, bool twoLooks) {
        // Call this once per test: the pointers are overwritten, and TearDown frees only the form,
        // helper and work copy they hold at the end.
        form = new TBaseSetTestForm(nullptr);
        helper = new TBaseSet;
        edited = objects[type];
        workCopy = NewObject(type);
        // The controls are mapped before BeginEdit, so the helper already knows them when the edit
        // starts. The same twoLooks value goes into both calls, which keeps the pressed entries
        // and the second image in step.
        form->MapControls(*helper, edited, twoLooks);
        helper->BeginEdit(edited, workCopy, form->Image1, twoLooks ? form->Image2 : nullptr);
        // Cleared after BeginEdit, so that a nonzero value later comes from what the test itself
        // did.
        helper->Modified = 0;
    }

    AllProjectObjectBaseClassV0100* page = nullptr;
    AllProjectObjectBaseClassV0100* library = nullptr;
    // Keyed by object type. Looking up a type that BuildProject did not add creates a null entry.
    std::map<uint16_t, AllProjectObjectBaseClassV0100*> objects;
    IconImageObjectBaseClassV0100* icons[2] = {};
    TBaseSetTestForm* form = nullptr;
    TBaseSet* helper = nullptr;
    // Points to one of the entries in objects and is not deleted here, unlike workCopy, which
    // Begin creates apart from the project.
    AllProjectObjectBaseClassV0100* edited = nullptr;
    AllProjectObjectBaseClassV0100* workCopy = nullptr;
};
