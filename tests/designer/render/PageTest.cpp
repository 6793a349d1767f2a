/*
 * Checks a page object from outside: its defaults for each screen model, its text-driven
 * properties, copying, the order in which its objects are drawn, its window and zoom, and its
 * background pixels. A test starts with the model 14 page that the fixture opened; OpenProject
 * deletes that project and stores a new page, so anything taken from the earlier one must be
 * fetched again. Draw order is seen through two subclasses that write their names to one shared
 * log. Pixel tests either let RefreshView create the bitmap or attach their own to the page and
 * free it again.
 */
#include "RenderFixture.h"

#include "PropertyVocabulary.h"
#include "Subwin.h"

#include "SysUtils.h"

#include <QImage>

#include <string>
#include <vector>

namespace {

// Names in the order in which DrawObject was entered. The log grows across drawings, so a test
// that compares whole sequences clears it in between.
std::vector<std::string> DrawLog;

class LoggedLabel : public LabelObjectBaseClassV0100 {
public:
    void DrawObject() override {
        DrawLog.push_back(ItemName.str());
        LabelObjectBaseClassV0100::DrawObject();
    }
};

class LoggedKey : public KeystokeObjectBaseClassV0100 {
public:
    void DrawObject() override {
        DrawLog.push_back(ItemName.str());
        KeystokeObjectBaseClassV0100::DrawObject();
    }
};

class PageTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        DrawLog.clear();
    }
    void TearDown() override {
        DrawLog.clear();
        RenderTest::TearDown();
    }
    // The name is set after adding, because an added object can receive a generated one, as the
    // page's 页0001 shows. Active is cleared so that no selection marks are drawn.
    template <class T>
    T* Logged(AllProjectObjectBaseClassV0100* container, const char* name, uint8_t layer) {
        T* o = Add<T>(container);
        o->ItemName = name;
        o->DisplayLayer = layer;
        o->Active = 0;
        return o;
    }
    AnsiString Value(const char* title) { return page->EditTypeSelect(title).ValueText; }
};

TEST_F(PageTest, DefaultsByProjectType) {
    // For model 13 a small colour value selects an entry of the project's ColorTable, so 0 is an
    // entry number there; for 14 and 15 the values are 0x00BBGGRR.
    struct {
        uint16_t model;
        uint32_t back, grid;
        int width, height;
    } cases[] = {{13, 0, 0, 160, 240},
                 {14, 0xE0E0E0, 0x808080, 240, 320},
                 {15, 0xE0E0E0, 0x808080, 320, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        OpenProject(c.model);
        EXPECT_EQ(page->BackColor, c.back);
        EXPECT_EQ(page->GridColor, c.grid);
        EXPECT_EQ(page->Width, c.width);
        EXPECT_EQ(page->Height, c.height);
        EXPECT_EQ(page->GridSpacingX, 4);
        EXPECT_EQ(page->GridSpacingY, 4);
        EXPECT_EQ(page->GridKind, 0);
        EXPECT_EQ(page->SnapToGrid, 1);
        EXPECT_EQ(page->ImageTag, 0xFFFF);
        EXPECT_EQ(page->Shape, 0);
        EXPECT_EQ(page->BorderWidth, 0);
        EXPECT_EQ(page->BorderColor, Project()->ColorCount - 1u);
        // A new page has a redraw pending and no bitmap yet; the first RefreshView creates the
        // bitmap and draws.
        EXPECT_EQ(page->NeedRedraw, 1);
        EXPECT_EQ(page->PageBitmap, nullptr);
        EXPECT_EQ(page->ObjectId, 0);
        EXPECT_EQ(page->Description, AnsiString("窗体对象类V1.0"));
        EXPECT_EQ(page->ContainKind, AnsiString("HighContain"));
        EXPECT_EQ(page->ItemName, AnsiString("页0001"));
    }
}

TEST_F(PageTest, PropertiesTable) {
    // Here value is the text handed in and shown the text read back. Spacings are limited to 1 to
    // 32, so 0 reads back as 1 and 40 as 32. A choice outside the list, such as 无 or yes, is
    // accepted and reads back as 否.
    struct {
        const char* title;
        const char* value;
        const char* shown;
        uint16_t kind;
    } cases[] = {
        {"网格横向间隔", "0", "1", ekEdit},
        {"网格横向间隔", "40", "32", ekEdit},
        {"网格横向间隔", "7", "7", ekEdit},
        {"网格纵向间隔", "0", "1", ekEdit},
        {"网格纵向间隔", "33", "32", ekEdit},
        {"网格纵向间隔", "12", "12", ekEdit},
        {"显示网格", "网格背景", "网格背景", ekChoice},
        {"显示网格", "网点背景", "网点背景", ekChoice},
        {"显示网格", "无", "否", ekChoice},
        {"显示网格", "", "否", ekChoice},
        {"按网格移动", "否", "否", ekChoice},
        {"按网格移动", "是", "是", ekChoice},
        {"按网格移动", "yes", "否", ekChoice},
        {"页ID", "17", "17", ekChoice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::string("=") + c.value);
        // Cleared for each row, so that the 1 checked below can only come from this call.
        page->NeedRedraw = 0;
        EXPECT_TRUE(page->SetPropertiy(c.title, c.value));
        EXPECT_EQ(page->NeedRedraw, 1);
        PropertiyEditDataStruct r = page->EditTypeSelect(c.title);
        EXPECT_EQ(r.ValueText, AnsiString(c.shown));
        EXPECT_EQ(r.EditKind, c.kind);
        EXPECT_EQ(Project()->EditData.ValueText, AnsiString(c.shown));
    }
    EXPECT_EQ(page->EditTypeSelect("显示网格").Choices, AnsiString("网点背景\r\n网格背景\r\n否"));
    EXPECT_EQ(page->EditTypeSelect("按网格移动").Choices, AnsiString("是\r\n否"));
    // The list runs from 0 to 253 with a line end after each number. AnsiString counts from 1, so
    // the last five characters start at Length() - 4, and Pos gives 0 because 254 is not found.
    const AnsiString ids = page->EditTypeSelect("页ID").Choices;
    EXPECT_EQ(ids.SubString(1, 6), AnsiString("0\r\n1\r\n"));
    EXPECT_EQ(ids.SubString(ids.Length() - 4, 5), AnsiString("253\r\n"));
    EXPECT_EQ(ids.Pos("254"), 0);
    // Text that is no number is not brought into range like 0 or 40; the conversion error leaves
    // SetPropertiy.
    EXPECT_THROW(page->SetPropertiy("网格横向间隔", "abc"), EConvertError);
}

TEST_F(PageTest, PropertyListByProjectType) {
    const char* common =
        "名称\r\n内容\r\n网格横向间隔\r\n网格纵向间隔\r\n显示网格\r\n背景色\r\n按网格移动"
        "\r\n宽度\r\n高度\r\n子对象数量\r\n锁定属性";
    OpenProject(14);
    EXPECT_EQ(page->GetPropertiesList(), AnsiString(common) + "\r\n网格色\r\n页ID");
    OpenProject(15);
    EXPECT_EQ(page->GetPropertiesList(), AnsiString(common) + "\r\n页ID");
    const AnsiString shown = page->ShowPropertiesResultString();
    EXPECT_NE(shown, AnsiString("0"));
    EXPECT_NE(shown.Pos("网点背景"), 0);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(PageTest, LockedPageRefusesAllButTheLock) {
    page->Locked = 1;
    // Lowered first, to show that a refused change leaves the redraw flag alone as well as the
    // value.
    page->NeedRedraw = 0;
    EXPECT_FALSE(page->SetPropertiy("网格横向间隔", "8"));
    EXPECT_EQ(page->GridSpacingX, 4);
    EXPECT_EQ(page->NeedRedraw, 0);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, AnsiString("System Warning"));
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
              AnsiString("对象的属性被锁住，请解锁之后再重新编辑。网格横向间隔 = 8"));
    // The lock property is accepted while the lock is on; otherwise a locked page could not be
    // unlocked through its properties.
    EXPECT_TRUE(page->SetPropertiy("锁定属性", "否"));
    EXPECT_EQ(page->Locked, 0);
}

TEST_F(PageTest, CopyFromTakesOnlyPages) {
    // Added to the project and not to the page, so it is a second page. The four values set here
    // differ from a new page's defaults, so a match afterwards proves the copy.
    auto* other = Add<FormObjectBaseClassV0100>(Project());
    other->GridSpacingX = 9;
    other->GridKind = 1;
    other->BackColor = 0x123456;
    other->ObjectId = 7;
    EXPECT_TRUE(page->CopyFrom(other));
    EXPECT_EQ(page->GridSpacingX, 9);
    EXPECT_EQ(page->GridKind, 1);
    EXPECT_EQ(page->BackColor, 0x123456u);
    EXPECT_EQ(page->ObjectId, 7);
    auto* label = Add<LabelObjectBaseClassV0100>();
    EXPECT_FALSE(page->CopyFrom(label));
}

TEST_F(PageTest, LayerOrder) {
    // Names give kind and layer, and the mixed order of adding keeps the result from following
    // insertion. Labels are drawn before keys, and within each kind layer 2 comes first, then 0,
    // then 1. Later drawing covers earlier, so layer 1 ends up on top.
    Logged<LoggedKey>(page, "k0", 0);
    Logged<LoggedLabel>(page, "l1", 1);
    Logged<LoggedKey>(page, "k2", 2);
    Logged<LoggedLabel>(page, "l0", 0);
    Logged<LoggedLabel>(page, "l2", 2);
    Logged<LoggedKey>(page, "k1", 1);
    page->DrawPanelObjects();
    EXPECT_EQ(DrawLog, (std::vector<std::string>{"l2", "l0", "l1", "k2", "k0", "k1"}));
}

TEST_F(PageTest, LayerOrderWithTheSystemPage) {
    // The fixture's page belongs to the project: it is the system page.
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    ASSERT_NE(device, nullptr);
    auto* own = Add<FormObjectBaseClassV0100>(device);
    ASSERT_NE(own, nullptr);
    Logged<LoggedKey>(page, "sk0", 0);
    Logged<LoggedLabel>(page, "sl1", 1);
    Logged<LoggedLabel>(page, "sl2", 2);
    Logged<LoggedKey>(own, "k2", 2);
    Logged<LoggedLabel>(own, "l0", 0);
    Logged<LoggedLabel>(own, "l2", 2);
    Logged<LoggedKey>(own, "k1", 1);
    // Two separate bitmaps, so that a pointer which is not put back after the drawing can be told
    // from one that is.
    KQBitmap ownBitmap(20, 20, Gdiplus::PixelFormat32bppARGB);
    KQBitmap systemBitmap(20, 20, Gdiplus::PixelFormat32bppARGB);
    own->DrawBitmap = &ownBitmap;
    for (auto* p = page->FirstItem; p != nullptr; p = p->NextItem)
        p->DrawBitmap = &systemBitmap;
    device->KeyValue = 1;
    own->DrawPanelObjects();
    // Names with s belong to the system page. Among the labels, layer 2 of both pages comes first,
    // the own page leading. Own k1 comes before sk0 although layer 0 precedes layer 1 within one
    // page, so here the page counts before the layer.
    EXPECT_EQ(DrawLog, (std::vector<std::string>{"l2", "sl2", "l0", "sl1", "k2", "k1", "sk0"}));
    // The system page's objects were drawn into this page's bitmap and got theirs back.
    for (auto* p = page->FirstItem; p != nullptr; p = p->NextItem)
        EXPECT_EQ(p->DrawBitmap, &systemBitmap);
    DrawLog.clear();
    // With this value the system page's objects are left out, whereas 1 brought them in.
    device->KeyValue = 0xFFFE;
    own->DrawPanelObjects();
    EXPECT_EQ(DrawLog, (std::vector<std::string>{"l2", "l0", "k2", "k1"}));
    DrawLog.clear();
    // The system page itself shows only its own objects.
    page->DrawPanelObjects();
    EXPECT_EQ(DrawLog, (std::vector<std::string>{"sl2", "sl1", "sk0"}));
}

TEST_F(PageTest, RefreshViewOpensTheWindowAndDrawsOnce) {
    Logged<LoggedLabel>(page, "l0", 0);
    ASSERT_EQ(page->PageWindow, nullptr);
    EXPECT_TRUE(page->RefreshView());
    ASSERT_NE(page->PageWindow, nullptr);
    EXPECT_EQ(DrawLog.size(), 1u);
    // Nothing asks for a redraw by now, so this call succeeds without drawing and the log keeps
    // its single name.
    EXPECT_TRUE(page->RefreshView());
    EXPECT_EQ(DrawLog.size(), 1u);
    TSubForm* window = page->PageWindow;
    // The window holds the address of the page's field, through which closing it can reset that
    // field to null.
    EXPECT_EQ(window->PageWindowRef, &page->PageWindow);
    EXPECT_EQ(window->ShownPage, page);
    EXPECT_EQ(window->Owner(), Application);
    EXPECT_EQ(window->Caption(), page->ItemName + " - [" + HandleText(page->Handle) + "]");
    EXPECT_EQ(window->ClientWidth(), ScreenWidth);
    EXPECT_EQ(window->ClientHeight(), ScreenHeight);
    ASSERT_NE(page->PageBitmap, nullptr);
    EXPECT_EQ(page->DrawBitmap, page->PageBitmap);
    EXPECT_EQ(page->FirstItem->PageWindow, window);
    EXPECT_EQ(page->FirstItem->DrawBitmap, page->PageBitmap);
    // Renaming shows in the caption.
    EXPECT_TRUE(page->SetPropertiy("名称", "Main"));
    EXPECT_EQ(window->Caption(), AnsiString("Main - [") + HandleText(page->Handle) + "]");
    // At 200 % the window and its image are twice the page.
    MainForm->ZoomIndex = 3;
    page->NeedRedraw = 1;
    page->RefreshView();
    // Two in all: the rename above drew nothing by itself, and the zoomed refresh drew the label
    // once.
    EXPECT_EQ(DrawLog.size(), 2u);
    EXPECT_EQ(window->ClientWidth(), 2 * ScreenWidth);
    EXPECT_EQ(window->ClientHeight(), 2 * ScreenHeight);
    EXPECT_EQ(window->EditImage->Picture()->Bitmap()->Width(), 2 * ScreenWidth);
    // Closing the window clears the page's field; the bitmap stays for the next one.
    KQBitmap* bitmap = page->PageBitmap;
    window->Close();
    EXPECT_EQ(page->PageWindow, nullptr);
    page->NeedRedraw = 1;
    page->RefreshView();
    EXPECT_NE(page->PageWindow, nullptr);
    EXPECT_EQ(page->PageBitmap, bitmap);
}

TEST_F(PageTest, ZoomedImageIsScaled) {
    MainForm->ZoomIndex = 0; // 50 %
    page->BackColor = 0x0000FF;
    // Kind 2 draws no grid, so pixel (10, 10) is plain background. The colour 0x0000FF is red, as
    // values are 0x00BBGGRR.
    page->GridKind = 2;
    page->RefreshView();
    TBitmap* image = page->PageWindow->EditImage->Picture()->Bitmap();
    EXPECT_EQ(image->Width(), ScreenWidth / 2);
    EXPECT_EQ(image->Height(), ScreenHeight / 2);
    EXPECT_EQ(static_cast<TColor>(image->Canvas()->Pixels[10][10]), 0x0000FF);
}

TEST_F(PageTest, MonochromeWhiteBackgroundComposesWhite) {
    OpenProject(13);
    page->GridKind = 2;
    auto* label = Add<LabelObjectBaseClassV0100>();
    label->Active = 0;
    label->Content = "";
    label->Shape = 1;
    // Both colours are table entries for model 13: the frame takes entry 3 and the filling entry
    // 0.
    label->BorderColor = 3;
    label->BackColor = 0;
    page->RefreshView();
    const Gdiplus::ARGB white = Opaque(Project()->ColorTable[0]);
    ASSERT_EQ(Project()->ColorTable[0], 0xF8F8F8u);
    EXPECT_EQ(Argb(page->PageBitmap, 2, 2), white);
    // Inside the label, its background index 0 is drawn as the table's white too.
    EXPECT_EQ(Argb(page->PageBitmap, label->Left + 5, label->Top + 5), white);
    EXPECT_EQ(Argb(page->PageBitmap, label->Left, label->Top + 5),
              Opaque(Project()->ColorTable[3]));
}

TEST_F(PageTest, DotGridStartsAtTheSpacingAndRowZero) {
    OpenProject(13);
    page->BackColor = 3; // dark: dots in colour value 0
    // DrawBackground is called without a window here, so the test supplies the bitmap to draw
    // into.
    page->DrawBitmap = new KQBitmap(160, 240, Gdiplus::PixelFormat32bppARGB);
    page->DrawBackground();
    TCanvas* c = page->DrawBitmap->Canvas();
    auto at = [&](int x, int y) {
        return static_cast<uint32_t>(static_cast<TColor>(c->Pixels[x][y]));
    };
    const uint32_t back = Project()->ColorTable[3], dot = Project()->ColorTable[0];
    // The spacing is 4 both ways. Dot columns begin at x = 4 and rows at y = 0, so (0, 0) stays
    // empty while (4, 0) has a dot. 156 = 39 * 4 and 236 = 59 * 4 are the last multiples inside
    // 160 x 240.
    EXPECT_EQ(at(0, 0), back);
    EXPECT_EQ(at(4, 0), dot);
    EXPECT_EQ(at(4, 4), dot);
    EXPECT_EQ(at(156, 236), dot);
    EXPECT_EQ(at(5, 4), back);
    EXPECT_EQ(at(4, 1), back);
    page->BackColor = 0; // light: dots in colour value 3
    page->DrawBackground();
    EXPECT_EQ(at(8, 8), Project()->ColorTable[3]);
    // The test made this bitmap, so it frees it, and resets the field so that the page holds no
    // dead pointer when the fixture deletes the project.
    delete page->DrawBitmap;
    page->DrawBitmap = nullptr;
}

TEST_F(PageTest, LineGridColours) {
    // GridColor is 0x808080 in each row. Model 13 still draws 0xC0C0C0 lines on background 0, so
    // its line colour depends on the background.
    struct {
        uint16_t model;
        uint32_t back, grid;
    } cases[] = {{13, 0xC0C0C0, 0x808080}, {13, 0, 0xC0C0C0}, {14, 0xC0C0C0, 0x808080}};
    for (const auto& c : cases) {
        OpenProject(c.model);
        page->GridKind = 1;
        page->GridSpacingX = 10;
        page->GridSpacingY = 0; // clamped to 1 before drawing
        page->BackColor = c.back;
        page->GridColor = 0x808080;
        page->DrawBitmap = new KQBitmap(ScreenWidth, ScreenHeight, Gdiplus::PixelFormat32bppARGB);
        page->DrawBackground();
        TCanvas* canvas = page->DrawBitmap->Canvas();
        EXPECT_EQ(static_cast<uint32_t>(static_cast<TColor>(canvas->Pixels[10][5])), c.grid);
        // Column 3 is no multiple of 10, so this colour comes from a horizontal line: with a
        // spacing of 1 each row has one, row 5 included.
        EXPECT_EQ(static_cast<uint32_t>(static_cast<TColor>(canvas->Pixels[3][5])), c.grid);
        // Drawing writes the limited spacing back into the page.
        EXPECT_EQ(page->GridSpacingY, 1);
        delete page->DrawBitmap;
        page->DrawBitmap = nullptr;
    }
}

// Renders a page of each project type into a PNG under the build folder for a person
// to look at.
TEST_F(PageTest, SavesARenderedPageOfEachType) {
    for (uint16_t model : {13, 14, 15}) {
        OpenProject(model);
        const bool mono = model == 13;
        struct Spec {
            int shape, style, border;
            const char* text;
        } specs[] = {{1, 0, 1, "Rect"}, {2, 1, 2, "Round"}, {4, 1, 1, "Ellipse"},
                     {6, 0, 1, "3-D"},  {7, 1, 2, "Half"},  {0, 0, 0, "Label"}};
        int i = 0;
        for (const Spec& s : specs) {
            // Even i gives a key in the left column, odd i a label in the right one, and i / 2 is
            // the row. For i = 3 that is a label in the second row. The cast gives both branches
            // of the conditional a common type.
            AllProjectObjectBaseClassV0100* o = i % 2 == 0
                                                    ? static_cast<AllProjectObjectBaseClassV0100*>(
                                                          Add<KeystokeObjectBaseClassV0100>())
                                                    : Add<LabelObjectBaseClassV0100>();
            o->Left = static_cast<int16_t>(8 + (i % 2) * (ScreenWidth / 2));
            o->Top = static_cast<int16_t>(16 + (i / 2) * (ScreenHeight / 4));
            o->Width = static_cast<int16_t>(ScreenWidth / 2 - 16);
            o->Height = static_cast<int16_t>(ScreenHeight / 4 - 16);
            o->Shape = static_cast<int8_t>(s.shape);
            o->ShapeStyle = static_cast<uint8_t>(s.style);
            o->ShadowDepth = 3;
            o->BorderWidth = static_cast<int8_t>(s.border);
            o->Content = s.text;
            o->Active = i == 0;
            if (mono) {
                o->BackColor = i % 3 == 0 ? 1 : 0;
                o->BorderColor = 3;
                o->ShadowColor = 2;
                o->TitleColor = 3;
            } else {
                o->BackColor = i % 2 == 0 ? 0x00C0FF : 0xFFE0C0;
                o->BorderColor = 0x800000;
                o->ShadowColor = 0x606060;
                o->TitleColor = 0x000000;
            }
            if (o->ItemType == otKeystoke) {
                o->HasKeyId = i == 2;
                o->KeyId = 42;
            }
            ++i;
        }
        page->RefreshView();
        KQBitmap copy(ScreenWidth, ScreenHeight, Gdiplus::PixelFormat32bppARGB);
        QImage shot(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                shot.setPixel(x, y, Argb(page->PageBitmap, x, y) & 0xFFFFFF);
        const std::string name = std::string(M63_BINARY_DIR) + "/render_page_type" +
                                 std::to_string(ProjectType) + ".png";
        EXPECT_TRUE(shot.save(QString::fromStdString(name)));
        // Something other than the background was drawn.
        EXPECT_NE(Argb(page->PageBitmap, 8, 16), Argb(page->PageBitmap, 2, 2));
    }
}

} // namespace
