// Whole bodies of varied projects, one of each screen form, against digests of bodies
// known to be right: every shape, caption, icon, layer, pressed state and colour kind
// passes through the renderers and the pixel packing, so a change anywhere below the
// builder that moves a single byte shows here. The captions are drawn in the program's
// own faces, so the digests hold on every machine.
#include "ImageFixture.h"

#include "KQBitmap.h"

#include <cstdint>
#include <memory>

namespace known_bodies_test {

// FNV-1a, 64 bits.
uint64_t Digest(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        // The XOR comes before the multiplication, which wraps modulo 2^64. Swapping the two steps
        // gives plain FNV-1 and puts the digests in the tables below out of date.
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

// A fixed sequence of choices.
class Choices {
public:
    // Returns a value from 0 to n - 1 and moves the state on; n is the divisor, so it must be
    // positive. A result depends on how many calls came before it, so adding, dropping or
    // reordering one call changes the choices after it and with them the known digests.
    int Next(int n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator modulo 2^64 repeat after short periods, so the top 31 bits
        // are used.
        return static_cast<int>((state_ >> 33) % static_cast<uint64_t>(n));
    }

private:
    uint64_t state_ = 0x5EEDull;
};

// An opaque icon with a key-coloured corner and one with graded alpha.
struct Icons {
    Icons()
        : opaque(12, 10, Gdiplus::PixelFormat24bppRGB),
          alpha(9, 11, Gdiplus::PixelFormat32bppARGB) {
        // Every third diagonal, starting at (0, 0), is pure green. Elsewhere blue falls from 0xFF
        // at x = 0 to 0x4F at x = 11, so the subtraction never borrows from the green byte.
        for (int y = 0; y < opaque.Height(); ++y)
            for (int x = 0; x < opaque.Width(); ++x)
                Gdiplus::GdipBitmapSetPixel(opaque.GdiImage, x, y,
                                            (x + y) % 3 == 0 ? 0xFF00FF00 : 0xFF0000FF - (x << 4));
        // The loop writes through GdiImage, so the copy has to follow it to take in the finished
        // pixels.
        opaque.CopyFromGdiPlusImage();
        // Alpha grows by 28 per column, from 0 at x = 0 to 224 at x = 8, so the icon has fully
        // clear and partly clear pixels but no fully opaque one. The row number is merged into the
        // high half of the green byte.
        for (int y = 0; y < alpha.Height(); ++y)
            for (int x = 0; x < alpha.Width(); ++x)
                Gdiplus::GdipBitmapSetPixel(alpha.GdiImage, x, y,
                                            static_cast<Gdiplus::ARGB>((x * 28) << 24) |
                                                0x00803020u | static_cast<Gdiplus::ARGB>(y << 12));
        alpha.CopyFromGdiPlusImage();
    }
    KQBitmap opaque;
    KQBitmap alpha;
};

// The kind is taken modulo 8, so a running index goes through the classes in turn: 24 objects are
// three of each. The order of the cases is part of what the digests fix.
AllProjectObjectBaseClassV0100* NewOfKind(int kind) {
    switch (kind % 8) {
    case 0:
        return new LabelObjectBaseClassV0100();
    case 1:
        return new KeystokeObjectBaseClassV0100();
    case 2:
        return new TimeObjectBaseClassV0100();
    case 3:
        return new TimingObjectBaseClassV0100();
    case 4:
        return new LockObjectBaseClassV0100();
    case 5:
        return new DataObjectBaseClassV0100();
    case 6:
        return new VolumeBarObjectClassV0100();
    default:
        return new SystemItemObjectBaseClassV0100();
    }
}

// The number of draws varies: one for the key colour, otherwise two in colour and three in
// monochrome. The monochrome model therefore soon leaves the sequence that the colour models
// follow, although it starts from the same seed.
uint32_t PickColour(Choices& c, bool mono) {
    static const uint32_t colours[] = {0xFFFFFF, 0x000000, 0xC0C0C0, 0x1F7FE0,
                                       0x808080, 0x30A050, 0x0000F0, 0x404040};
    if (c.Next(7) == 0)
        return TransparentKeyColor;
    // Monochrome colour fields are mostly table indices, sometimes colours.
    if (mono && c.Next(4) != 0)
        return static_cast<uint32_t>(c.Next(4));
    // Reached by six in seven colour picks, but in monochrome only when the draw from four gave 0.
    return colours[c.Next(8)];
}

// Adds objects to the page and sets their fields from the choices. The order of the assignments is
// the order of the draws, so moving a line or adding a field in the middle changes the bodies even
// if the renderers are untouched.
void Fill(AllProjectObjectBaseClassV0100* page, Choices& c, const Icons& icons, int objects,
          bool mono) {
    static const char* const captions[] = {
        "", "Text", "OK\r\nGo", "确定", "A caption far too long", "1\r\n2\r\n3"};
    const int pageWidth = mono ? 160 : 320;
    page->BackColor = PickColour(c, mono);
    for (int i = 0; i < objects; ++i) {
        AllProjectObjectBaseClassV0100* o = NewOfKind(i);
        // A refused object takes no draws; the next one gets the choices it would have used.
        if (!page->AddItem(o))
            continue;
        // Left runs from -10 to 9 past the page width, for example -10 to 169 in monochrome, so
        // some objects cross an edge or lie beyond the right one. A width of at least 14 keeps
        // even the leftmost object partly on the page.
        o->Left = static_cast<int16_t>(c.Next(pageWidth + 20) - 10);
        o->Top = static_cast<int16_t>(c.Next(230));
        o->Width = static_cast<int16_t>(14 + c.Next(70));
        o->Height = static_cast<int16_t>(10 + c.Next(40));
        o->Shape = static_cast<int8_t>(c.Next(12));
        o->ShapeStyle = static_cast<uint8_t>(c.Next(2));
        o->ShadowDepth = static_cast<uint8_t>(c.Next(4));
        o->BorderWidth = static_cast<int8_t>(1 + c.Next(3));
        o->CaptionAlign = static_cast<uint8_t>(c.Next(9));
        o->IconAlign = static_cast<uint8_t>(c.Next(9));
        o->DisplayLayer = static_cast<uint8_t>(c.Next(3));
        o->PressedState = static_cast<uint8_t>(c.Next(2));
        o->CanvasRenderEnabled = static_cast<uint8_t>(c.Next(5) != 0);
        o->Content = captions[c.Next(6)];
        // Each field makes its own picks, in the order of this list.
        for (uint32_t* field :
             {&o->BackColor, &o->BorderColor, &o->TitleColor, &o->ShadowColor, &o->PressedBackColor,
              &o->PressedBorderColor, &o->PressedTitleColor, &o->PressedShadowColor, &o->BarColor})
            *field = PickColour(c, mono);
        o->BarDirection = static_cast<uint8_t>(c.Next(5));
        const KQBitmap* const pictures[] = {nullptr, &icons.opaque, &icons.alpha};
        // The objects borrow the shared icons; the cast only drops the const under which the
        // caller lends them. DropIcons takes the pointers back.
        o->IconPicture = const_cast<KQBitmap*>(pictures[c.Next(3)]);
        o->PressedIconPicture = const_cast<KQBitmap*>(pictures[c.Next(3)]);
        o->FilterIconBaseColor = static_cast<uint8_t>(c.Next(2));
        o->Latching = static_cast<uint8_t>(c.Next(2));
        o->GroupOrKind = static_cast<uint8_t>(c.Next(4));
        o->HasKeyId = static_cast<uint8_t>(c.Next(2));
        o->KeyId = static_cast<uint16_t>(c.Next(0x10000));
        // The height is drawn only for objects that have a font, so the others use one draw fewer.
        if (o->Font != nullptr && c.Next(3) == 0)
            o->Font->SetHeight(10 + c.Next(12));
    }
}

// The objects point at the icons, which the project outlives: they are let go first.
void DropIcons(AllProjectObjectBaseClassV0100* container) {
    // Clears the items below the container at any depth, but not the container itself. Called on
    // the project, it reaches the pages of the project and those of its devices.
    for (AllProjectObjectBaseClassV0100* o = container->FirstItem; o != nullptr; o = o->NextItem) {
        o->IconPicture = nullptr;
        o->PressedIconPicture = nullptr;
        DropIcons(o);
    }
}

// The length is kept beside the digest so that a failure tells a change of size from a change of
// content.
struct Known {
    uint16_t model;
    size_t length;
    uint64_t digest;
};

TEST_F(ImageTest, VariedProjectsGiveTheirKnownBodies) {
    const Known known[] = {
        {13, 56350, 0x1e17ed2ecd055707},
        {14, 34716, 0xebf9c8ae952a1479},
        {15, 42570, 0x8c5df22035c937ee},
    };
    const Icons icons;
    for (const Known& k : known) {
        SCOPED_TRACE(k.model);
        // A new sequence for each model keeps its body independent of the models tested before it.
        Choices choices;
        NewProject(k.model);
        const bool mono = k.model == 13;
        Fill(Child(Project(), 3), choices, icons, 24, mono);
        DeviceObjectBaseClassV0100* device = AddDevice(2);
        // The same sequence runs on through the three pages, so they differ from each other;
        // together they hold up to 72 objects.
        for (int p = 0; p < 2; ++p)
            Fill(Child(device, 1 + p), choices, icons, 24, mono);
        const Bytes body = Body();
        EXPECT_TRUE(WalkImageBody(body));
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        EXPECT_EQ(body.size(), k.length);
        // On a mismatch the actual digest is printed in hex, in the form the table uses.
        EXPECT_EQ(Digest(body), k.digest) << std::hex << "0x" << Digest(body);
        // The same icons serve the next model, so the pointers are cleared while the objects can
        // still be reached, before the project is closed.
        DropIcons(Project());
        dialogs.Clear();
        CloseProject();
    }
}

// Captions in every face the programs know, by their own names and by the Windows
// names that stand for them, in every style: the bodies are the same on every machine
// with the program's fonts, whatever else is installed.
TEST_F(ImageTest, CaptionsInEveryFaceGiveTheirKnownBodies) {
    static const char* const names[] = {"宋体",
                                        "新宋体",
                                        "SimSun",
                                        "NSimSun",
                                        "宋体-方正超大字符集",
                                        "MS Sans Serif",
                                        "MS Shell Dlg",
                                        "MS Shell Dlg 2",
                                        "Tahoma",
                                        "Arial",
                                        "Microsoft Sans Serif",
                                        "System",
                                        "Courier New",
                                        "Courier",
                                        "Fixedsys",
                                        "Times New Roman",
                                        "黑体",
                                        "Wingdings"};
    // The order matters: the index s picks the style here and, halved, the page below.
    const TFontStyles styles[] = {TFontStyles(), TFontStyles() << fsBold, TFontStyles() << fsItalic,
                                  TFontStyles() << fsBold << fsItalic};
    const Known known[] = {
        {13, 23834, 0x427254858d008e98},
        {14, 44282, 0xc3cdb01c7ce45d96},
        {15, 46646, 0x02d84677846b7490},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(k.model);
        NewProject(k.model);
        const bool mono = k.model == 13;
        DeviceObjectBaseClassV0100* device = AddDevice(1);
        // Plain and bold on the first page, italic and bold italic on the device's page.
        AllProjectObjectBaseClassV0100* pages[] = {Child(Project(), 3), Child(device, 1)};
        int n = 0;
        for (const char* name : names)
            for (int s = 0; s < 4; ++s, ++n) {
                auto* o = new LabelObjectBaseClassV0100();
                ASSERT_TRUE(pages[s / 2]->AddItem(o));
                // Each name takes two neighbouring cells on both pages, in a grid of four columns
                // and nine rows. For "Tahoma", name 8, in italic, n is 34 and s is 2: second page,
                // slot 16, so column 0 and Top 104. Its bold italic is slot 17, one column to the
                // right.
                const int slot = n / 4 * 2 + s % 2;
                o->Left = static_cast<int16_t>(slot % 4 * (mono ? 40 : 80));
                o->Top = static_cast<int16_t>(slot / 4 * 26);
                o->Width = static_cast<int16_t>(mono ? 40 : 80);
                o->Height = 26;
                o->Content = "Ag 09\r\n确定宋体";
                // In monochrome these are table indices, 0 behind and 3 for the text, not colours.
                o->BackColor = mono ? 0 : 0xFFFFFF;
                o->TitleColor = mono ? 3 : 0x000000;
                o->Font->SetName(name);
                // Steps of 3 and 7 do not divide the four styles evenly, so the smaller height and
                // the fixed pitch fall on different styles from name to name.
                o->Font->SetHeight(n % 3 == 0 ? -12 : -16);
                o->Font->SetStyle(styles[s]);
                if (n % 7 == 3)
                    o->Font->SetPitch(fpFixed);
            }
        const Bytes body = Body();
        EXPECT_TRUE(WalkImageBody(body));
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        EXPECT_EQ(body.size(), k.length);
        EXPECT_EQ(Digest(body), k.digest) << std::hex << "0x" << Digest(body);
        dialogs.Clear();
        CloseProject();
    }
}

} // namespace known_bodies_test
