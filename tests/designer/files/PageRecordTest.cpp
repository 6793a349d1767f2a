/*
 * Pins down the binary layout of a page record. One test fills a page with recognizable values,
 * writes it to a memory stream, checks the bytes at fixed offsets, then reads the record into a
 * fresh object, both whole and cut short. It runs once per project model because the grid color is
 * stored differently for one of them. The other test makes the item count disagree with the child
 * chain and expects the write to produce a message and no bytes.
 */
#include "ModelFixture.h"
#include "ObjectRecords.h"

#include "Classes.h"
#include "StreamBytes.h"
#include "Graphics.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class PageRecordTest : public ModelTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(PageRecordTest, OffsetProbes) {
    const uint16_t model = GetParam();
    OpenProject(model);
    auto* page = dynamic_cast<FormObjectBaseClassV0100*>(Add(Project(), otForm));
    ASSERT_NE(page, nullptr);
    page->Locked = 0x01;
    page->GridSpacingX = 0x0203;
    page->GridSpacingY = 0x0405;
    page->SnapToGrid = 0x06;
    page->GridKind = 0x07;
    page->ReservedFlag = 0x08;
    page->Active = 0x09;
    page->MultiSelected = 0x0A;
    page->Enabled = 0x0B;
    page->CaptionAlign = 0x0C;
    page->Font->SetSize(0x0D);
    page->TitleColor = 0x0E0F1011;
    page->Font->SetStyle(TFontStyles::FromInt(0x06));
    page->FillColor = 0x12131415;
    page->Shape = 0x16;
    page->BorderWidth = 0x17;
    page->BorderSpacing = 0x18;
    page->BorderColor = 0x191A1B1C;
    page->RoundBorder = 0x1D;
    page->UseTransparent = 0x1E;
    page->BackColor = 0x1F202122;
    page->Visible = 0x23;
    // Two different bytes per 16-bit value, so a swapped byte order or a field cut to one byte
    // shows up.
    page->Width = 0x0124;
    page->Height = 0x0125;
    page->GridColor = 0x26272829;
    page->ObjectId = 0x2A;
    // These texts follow the fixed block. Their sizes are 1, 2, 0, 0 and, for the font name, 1,
    // which gives the 4 extra bytes expected below.
    page->ContainKind = "K";
    page->ItemName = "Pg";
    page->Content = "";
    page->NamePrefix = "";
    page->Font->SetName("F");
    TMemoryStream s;
    const uint32_t written = page->WritePageRecord(&s);
    const std::vector<uint8_t> b = StreamBytes(s);
    ASSERT_EQ(written, 256u + 4);
    ASSERT_EQ(b.size(), written);
    EXPECT_EQ(std::memcmp(b.data(), page->Description.c_str(), page->Description.Length()), 0);
    // The description field is 32 bytes wide, and the rest of it must be zero.
    for (int i = page->Description.Length(); i < 32; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // The length at 32 counts the block and the texts: 256 + 4 = 260.
    EXPECT_EQ(LeU32(b, 32), 260u);
    // Text lengths are 16-bit: 1 for "K", 2 for "Pg" and, at 46, 1 for "F".
    EXPECT_EQ(LeU16(b, 38), 1);
    EXPECT_EQ(LeU16(b, 40), 2);
    EXPECT_EQ(LeU16(b, 46), 1);
    EXPECT_EQ(b[48], 0x01);
    EXPECT_EQ(LeU32(b, 52), page->Handle);
    EXPECT_EQ(LeU32(b, 56), Project()->Handle);
    EXPECT_EQ(LeU32(b, 60), page->Handle); // no active child
    EXPECT_EQ(LeU32(b, 64), 0u);
    EXPECT_EQ(LeU16(b, 76), 0x0203);
    EXPECT_EQ(LeU16(b, 78), 0x0405);
    const uint8_t b80[] = {0x06, 0x07, 0x08};
    EXPECT_EQ(std::memcmp(&b[80], b80, 3), 0);
    EXPECT_EQ(LeU16(b, 84), 0);
    const uint8_t b86[] = {0x09, 0x0A, 0x0B, 0x0C};
    EXPECT_EQ(std::memcmp(&b[86], b86, 4), 0);
    EXPECT_EQ(LeU16(b, 90), 0x0D);
    EXPECT_EQ(LeU32(b, 92), 0x0E0F1011u);
    EXPECT_EQ(b[96], 0x06);
    EXPECT_EQ(LeU32(b, 100), 0x12131415u);
    EXPECT_EQ(b[104], 0x16);
    EXPECT_EQ(b[105], 0x17);
    EXPECT_EQ(b[106], 0x18);
    EXPECT_EQ(LeU32(b, 108), 0x191A1B1Cu);
    EXPECT_EQ(b[112], 0x1D);
    EXPECT_EQ(b[113], 0x1E);
    EXPECT_EQ(LeU32(b, 116), 0x1F202122u);
    EXPECT_EQ(b[120], 0x23);
    EXPECT_EQ(LeU16(b, 122), 0x0124);
    EXPECT_EQ(LeU16(b, 124), 0x0125);
    // Model 13 stores all ones here in place of the grid color, and reading turns that into 0.
    if (model == 13)
        EXPECT_EQ(LeU32(b, 126), 0xFFFFFFFFu);
    else
        EXPECT_EQ(LeU32(b, 126), 0x26272829u);
    EXPECT_EQ(b[130], 0x2A);
    for (int i = 131; i < 254; ++i)
        EXPECT_EQ(b[i], 0xFF) << i;
    // Gaps between fields must be written as zero; 83, for example, lies between the single bytes
    // at 80 to 82 and the 16-bit count at 84.
    for (int i : {36, 37, 49, 50, 51, 83, 97, 98, 99, 107, 114, 115, 121, 254, 255})
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(std::memcmp(&b[256], "KPgF", 4), 0);

    // Writing left the position at the end, so reading needs a rewind.
    s.SetPosition(0);
    std::unique_ptr<FormObjectBaseClassV0100> back(
        dynamic_cast<FormObjectBaseClassV0100*>(NewObject(otForm)));
    ASSERT_TRUE(back);
    // The reader returns the fixed block size, 256, not the 260 that the writer reported.
    ASSERT_EQ(back->ReadRecord(&s), 256u);
    EXPECT_EQ(back->GridSpacingX, 0x0203);
    EXPECT_EQ(back->Width, 0x0124);
    EXPECT_EQ(back->Height, 0x0125);
    EXPECT_EQ(back->ObjectId, 0x2A);
    // With no active child the page's own handle was stored, and it comes back as a plain number.
    EXPECT_EQ(back->ActiveHandle, page->Handle);
    EXPECT_EQ(back->GridColor, model == 13 ? 0u : 0x26272829u);
    EXPECT_EQ(back->ItemName.str(), std::string("Pg"));

    // Page id 0xFF reads as 0; every cut is refused.
    std::vector<uint8_t> bad = b;
    bad[130] = 0xFF;
    TMemoryStream t;
    t.Write(bad.data(), static_cast<int>(bad.size()));
    t.SetPosition(0);
    ASSERT_EQ(back->ReadRecord(&t), 256u);
    EXPECT_EQ(back->ObjectId, 0);
    // Cuts of 256 to 259 bytes hold the whole block but not all the texts, and must fail too.
    for (size_t cut = 0; cut < b.size(); ++cut) {
        TMemoryStream c;
        if (cut > 0)
            c.Write(b.data(), static_cast<int>(cut));
        c.SetPosition(0);
        // Set again before each read, so a refused record that still changed the name would be
        // noticed.
        back->ItemName = "keep";
        EXPECT_EQ(back->ReadRecord(&c), 0u) << cut;
        EXPECT_EQ(back->ItemName.str(), std::string("keep")) << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PageRecordTest, ::testing::Values(13, 14, 15));

TEST_F(ModelTest, PageChainCheckWritesNothing) {
    OpenProject(13);
    auto* page = dynamic_cast<FormObjectBaseClassV0100*>(Add(Project(), otForm));
    ASSERT_NE(page, nullptr);
    // The page has no children, so a count one higher no longer matches its chain.
    page->ItemCount = static_cast<uint16_t>(page->ItemCount + 1);
    dialogs.Clear();
    TMemoryStream out;
    EXPECT_EQ(page->WritePageRecord(&out), 0u);
    EXPECT_EQ(out.Size(), 0);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_NE(dialogs.MessageBoxes()[0].Text.str().find(
                  "\r\nFormObjectBaseClassV0100::WriteToBinaryFile"),
              std::string::npos);
    page->ItemCount = static_cast<uint16_t>(page->ItemCount - 1);
}

} // namespace
