// Whole bodies of varied projects, one of each screen form, against digests of bodies
// known to be right: every shape, caption, icon, layer, pressed state and colour kind
// passes through the renderers and the pixel packing, so a change anywhere below the
// builder that moves a single byte shows here. The captions are drawn in the pinned
// Song face of the test machine.
#include "ImageFixture.h"

#include "KQBitmap.h"

#include <cstdint>
#include <memory>

namespace known_bodies_test {

// FNV-1a, 64 bits.
uint64_t Digest(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

// A fixed sequence of choices.
class Choices {
public:
    int Next(int n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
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
        for (int y = 0; y < opaque.Height(); ++y)
            for (int x = 0; x < opaque.Width(); ++x)
                Gdiplus::GdipBitmapSetPixel(opaque.GdiImage, x, y,
                                            (x + y) % 3 == 0 ? 0xFF00FF00 : 0xFF0000FF - (x << 4));
        opaque.CopyFromGdiPlusImage();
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

uint32_t PickColour(Choices& c, bool mono) {
    static const uint32_t colours[] = {0xFFFFFF, 0x000000, 0xC0C0C0, 0x1F7FE0,
                                       0x808080, 0x30A050, 0x0000F0, 0x404040};
    if (c.Next(7) == 0)
        return TransparentKeyColor;
    // Monochrome colour fields are mostly table indices, sometimes colours.
    if (mono && c.Next(4) != 0)
        return static_cast<uint32_t>(c.Next(4));
    return colours[c.Next(8)];
}

void Fill(AllProjectObjectBaseClassV0100* page, Choices& c, const Icons& icons, int objects,
          bool mono) {
    static const char* const captions[] = {
        "", "Text", "OK\r\nGo", "确定", "A caption far too long", "1\r\n2\r\n3"};
    const int pageWidth = mono ? 160 : 320;
    page->BackColor = PickColour(c, mono);
    for (int i = 0; i < objects; ++i) {
        AllProjectObjectBaseClassV0100* o = NewOfKind(i);
        if (!page->AddItem(o))
            continue;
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
        for (uint32_t* field :
             {&o->BackColor, &o->BorderColor, &o->TitleColor, &o->ShadowColor, &o->PressedBackColor,
              &o->PressedBorderColor, &o->PressedTitleColor, &o->PressedShadowColor, &o->BarColor})
            *field = PickColour(c, mono);
        o->BarDirection = static_cast<uint8_t>(c.Next(5));
        const KQBitmap* const pictures[] = {nullptr, &icons.opaque, &icons.alpha};
        o->IconPicture = const_cast<KQBitmap*>(pictures[c.Next(3)]);
        o->PressedIconPicture = const_cast<KQBitmap*>(pictures[c.Next(3)]);
        o->FilterIconBaseColor = static_cast<uint8_t>(c.Next(2));
        o->Latching = static_cast<uint8_t>(c.Next(2));
        o->GroupOrKind = static_cast<uint8_t>(c.Next(4));
        o->HasKeyId = static_cast<uint8_t>(c.Next(2));
        o->KeyId = static_cast<uint16_t>(c.Next(0x10000));
        if (o->Font != nullptr && c.Next(3) == 0)
            o->Font->SetHeight(10 + c.Next(12));
    }
}

// The objects point at the icons, which the project outlives: they are let go first.
void DropIcons(AllProjectObjectBaseClassV0100* container) {
    for (AllProjectObjectBaseClassV0100* o = container->FirstItem; o != nullptr; o = o->NextItem) {
        o->IconPicture = nullptr;
        o->PressedIconPicture = nullptr;
        DropIcons(o);
    }
}

struct Known {
    uint16_t model;
    size_t length;
    uint64_t digest;
};

TEST_F(ImageTest, VariedProjectsGiveTheirKnownBodies) {
    const Known known[] = {
        {13, 56350, 0xdb792614ea8e3ec6},
        {14, 34716, 0xd578a8f469567a97},
        {15, 42570, 0xc002597739b661b8},
    };
    const Icons icons;
    for (const Known& k : known) {
        SCOPED_TRACE(k.model);
        Choices choices;
        NewProject(k.model);
        const bool mono = k.model == 13;
        Fill(Child(Project(), 3), choices, icons, 24, mono);
        DeviceObjectBaseClassV0100* device = AddDevice(2);
        for (int p = 0; p < 2; ++p)
            Fill(Child(device, 1 + p), choices, icons, 24, mono);
        const Bytes body = Body();
        EXPECT_TRUE(WalkImageBody(body));
        EXPECT_TRUE(dialogs.MessageBoxes().empty());
        EXPECT_EQ(body.size(), k.length);
        EXPECT_EQ(Digest(body), k.digest) << std::hex << "0x" << Digest(body);
        DropIcons(Project());
        dialogs.Clear();
        CloseProject();
    }
}

} // namespace known_bodies_test
