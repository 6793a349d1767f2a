// The legend pictures of the position and size fields.
#include "ShellFixture.h"

#include <QDir>
#include <QPainter>

namespace {

// Each test gets both pictures freshly drawn on a form of its own and then only reads pixels. With
// W = 110 and H = 84 the integer divisions used below give W / 3 = 36, W / 2 = 55, H / 4 = 21 and
// H / 2 = 42.
class Legends : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        form = new TForm(Application);
        position = new TImage(form);
        position->SetParent(form);
        position->SetBounds(0, 0, W, H);
        size = new TImage(form);
        size->SetParent(form);
        size->SetBounds(W + 8, 0, W, H);
        // Drawing comes after both bounds are set, since every expected point is worked out from W
        // and H.
        MainForm->DrawPositionSizeDiagrams(position, size);
    }
    void TearDown() override {
        // The form owns both images, so deleting it frees them too. It goes before the base
        // fixture is torn down.
        delete form;
        ShellFixture::TearDown();
    }
    static TColor At(TImage* image, int x, int y) { return image->Canvas()->Pixels[x][y]; }

    static constexpr int W = 110;
    static constexpr int H = 84;
    const TColor blue = static_cast<TColor>(RGB(0, 0, 255));
    const TColor red = static_cast<TColor>(RGB(255, 0, 0));
    // System colours are resolved to plain RGB values first, because the pixels read back are
    // compared as RGB.
    const TColor border = static_cast<TColor>(ColorToRGB(clActiveBorder));
    const TColor workspace = static_cast<TColor>(ColorToRGB(clAppWorkSpace));
    TForm* form = nullptr;
    TImage* position = nullptr;
    TImage* size = nullptr;
};

TEST_F(Legends, BothPicturesShareThePageAndTheObject) {
    for (TImage* image : {position, size}) {
        SCOPED_TRACE(image == position ? "position" : "size");
        EXPECT_EQ(At(image, 0, 0), border);
        EXPECT_EQ(At(image, W - 1, H - 1), border);
        // The page frame from (2, 2) to (W - 3, H - 3).
        EXPECT_EQ(At(image, 2, 2), clBlack);
        EXPECT_EQ(At(image, W - 3, 2), clBlack);
        EXPECT_EQ(At(image, 2, H - 3), clBlack);
        EXPECT_EQ(At(image, W - 3, H - 3), clBlack);
        // The frame is one pixel wide: (108, 82) just outside it and (3, 80) just inside it both
        // keep the border colour.
        EXPECT_EQ(At(image, W - 2, H - 2), border);
        EXPECT_EQ(At(image, 3, H - 4), border);
        // The object from (W / 3, H / 2) to (W - 7, H - 7), filled inside.
        EXPECT_EQ(At(image, W / 3, H / 2), clBlack);
        EXPECT_EQ(At(image, W - 7, H - 7), clBlack);
        EXPECT_EQ(At(image, W - 6, H - 6), border);
        // (100, 74) lies inside the object, whose outline runs from (36, 42) to (103, 77).
        EXPECT_EQ(At(image, W - 10, H - 10), workspace);
    }
}

// The top arrow fills the gap between the page frame at y = 2 and the object's edge at y = 42, so
// its shaft at x = 55 covers y = 3 to 41. Each head is probed three pixels back from its tip: (52,
// 6) and (58, 6) belong to the tip at (55, 3).
TEST_F(Legends, PositionArrowsInBlue) {
    // Top arrow: shaft and both heads.
    EXPECT_EQ(At(position, W / 2, 3), blue);
    EXPECT_EQ(At(position, W / 2, H / 4), blue);
    EXPECT_EQ(At(position, W / 2, H / 2 - 1), blue);
    EXPECT_EQ(At(position, W / 2 - 3, 6), blue);
    EXPECT_EQ(At(position, W / 2 + 3, 6), blue);
    EXPECT_EQ(At(position, W / 2 - 3, H / 2 - 4), blue);
    EXPECT_EQ(At(position, W / 2 + 3, H / 2 - 4), blue);
    // Left arrow.
    EXPECT_EQ(At(position, 3, H / 2 + 4), blue);
    // The shaft ends at x = 35, one pixel before the object's left edge at 36.
    EXPECT_EQ(At(position, W / 3 - 1, H / 2 + 4), blue);
    EXPECT_EQ(At(position, 6, H / 2 + 7), blue);
    EXPECT_EQ(At(position, 6, H / 2 + 1), blue);
    EXPECT_EQ(At(position, W / 3 - 4, H / 2 + 1), blue);
    EXPECT_EQ(At(position, W / 3 - 4, H / 2 + 7), blue);
    // Lines leave out their end points.
    EXPECT_EQ(At(position, 7, H / 2 + 8), border);
    // Nothing red here, nothing blue in the size picture.
    EXPECT_NE(At(position, W - 7, H / 2 - 6), red);
    EXPECT_NE(At(size, W / 2, 3), blue);
}

TEST_F(Legends, SizeArrowsInRedWithTheWidthHeadShortOfTheShaftEnd) {
    // Width arrow: the shaft runs to W - 6 (its last pixel W - 7), the head's tip at W - 8.
    EXPECT_EQ(At(size, W / 3, H / 2 - 6), red);
    EXPECT_EQ(At(size, W - 7, H / 2 - 6), red);
    // The shaft's last red pixel is x = 103. A head with its tip at 104 would colour (103, 35),
    // which is checked below to be border.
    EXPECT_EQ(At(size, W - 6, H / 2 - 6), border);
    EXPECT_EQ(At(size, W - 9, H / 2 - 7), red);
    EXPECT_EQ(At(size, W - 9, H / 2 - 5), red);
    EXPECT_EQ(At(size, W - 11, H / 2 - 9), red);
    EXPECT_EQ(At(size, W - 7, H / 2 - 7), border);
    EXPECT_EQ(At(size, W / 3 + 1, H / 2 - 7), red);
    EXPECT_EQ(At(size, W / 3 + 1, H / 2 - 5), red);
    // Height arrow beside the object.
    EXPECT_EQ(At(size, W / 3 - 6, H / 2), red);
    // The height shaft at x = 30 starts at y = 42 and is still red at y = 76, with the lower
    // head's sides at y = 75.
    EXPECT_EQ(At(size, W / 3 - 6, H - 9), red);
    EXPECT_EQ(At(size, W / 3 - 6, H - 8), red);
    EXPECT_EQ(At(size, W / 3 - 5, H / 2 + 1), red);
    EXPECT_EQ(At(size, W / 3 - 7, H / 2 + 1), red);
    EXPECT_EQ(At(size, W / 3 - 7, H - 9), red);
    EXPECT_EQ(At(size, W / 3 - 5, H - 9), red);
}

// Nothing is compared here: the test passes once the picture is written, and the file is meant for
// looking at.
TEST_F(Legends, Screenshot) {
    QImage shot(2 * W + 8, H, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawImage(0, 0, position->Widget()->grab().toImage());
    p.drawImage(W + 8, 0, size->Widget()->grab().toImage());
    p.end();
    QDir dir(QString(M63_BINARY_DIR) + "/screenshots");
    // mkpath(".") creates the folder itself with its parents, and also succeeds when it already
    // exists.
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(shot.save(dir.filePath("position-size-legends.png")));
}

} // namespace
