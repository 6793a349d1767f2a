/*
 * Writes a project record from probe values, checks the byte offsets they land at, then reads it
 * back from an altered copy and from shortened ones. A fixed part of 1228 bytes comes first and
 * holds little-endian numbers, among them the lengths of the texts, whose bytes follow it without
 * separators. The reader returns the size of the record, or 0 when the stream ends too early.
 */
#include "ModelFixture.h"
#include "ObjectRecords.h"

#include "Classes.h"
#include "StreamBytes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST_F(ModelTest, ProjectRecordOffsetProbes) {
    OpenProject(14);
    ProjectObjectBaseClassV0100* p = Project();
    p->Locked = 0x01;
    p->UserVersion = 0x0096;
    p->StartPage = 0x02030405;
    p->DeviceAddress = 0x0007;
    p->StatusBarFlags = 0x0108;
    p->ContainKind = "AB";
    p->ItemName = "C";
    p->Content = "";
    p->NamePrefix = "DEF";
    TMemoryStream s;
    const uint32_t written = p->WriteProjectRecord(&s);
    const std::vector<uint8_t> b = StreamBytes(s);
    // The texts add 2 + 1 + 0 + 3 = 6 bytes; the sum, 1234, is also stored at offset 32.
    ASSERT_EQ(written, 1228u + 6);
    ASSERT_EQ(b.size(), written);
    EXPECT_EQ(std::memcmp(b.data(), p->Description.c_str(), p->Description.Length()), 0);
    for (int i = p->Description.Length(); i < 32; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(LeU32(b, 32), 1234u);
    EXPECT_EQ(LeU16(b, 36), 0);
    EXPECT_EQ(LeU16(b, 38), 2);
    EXPECT_EQ(LeU16(b, 40), 1);
    EXPECT_EQ(LeU16(b, 42), 0);
    EXPECT_EQ(LeU16(b, 44), 3);
    EXPECT_EQ(b[46], 0x01);
    EXPECT_EQ(b[47], 0);
    EXPECT_EQ(LeU32(b, 48), 1u);
    EXPECT_EQ(LeU32(b, 52), p->ActiveItem ? p->ActiveItem->Handle : 0u);
    EXPECT_EQ(LeU32(b, 56), p->FirstItem ? p->FirstItem->Handle : 0u);
    EXPECT_EQ(LeU16(b, 60), 0x0096);
    EXPECT_EQ(LeU16(b, 62), 0);
    EXPECT_EQ(LeU16(b, 64), p->ItemCount);
    EXPECT_EQ(LeU16(b, 66), static_cast<uint16_t>(p->Width));
    EXPECT_EQ(LeU16(b, 68), static_cast<uint16_t>(p->Height));
    EXPECT_EQ(LeU16(b, 70), p->ColorCount);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(LeU32(b, 72 + 4 * i), p->ColorTable[i]) << i;
    EXPECT_EQ(LeU32(b, 1096), 0x02030405u);
    EXPECT_EQ(LeU16(b, 1100), 7);
    // The field holds 0x0108 but gets one byte, so 0x08 is stored.
    EXPECT_EQ(b[1102], 0x08);
    for (int i = 1103; i < 1228; ++i)
        EXPECT_EQ(b[i], 0xFF) << i;
    EXPECT_EQ(std::memcmp(&b[1228], "ABCDEF", 6), 0);

    std::vector<uint8_t> bad = b;
    // An address of 300 does not fail the read: it comes back as 1, and the flags as 0xFE instead
    // of the stored 0x08.
    records::PutU16(bad.data() + 1100, 300);
    TMemoryStream t;
    t.Write(bad.data(), static_cast<int>(bad.size()));
    t.SetPosition(0);
    std::unique_ptr<AllProjectObjectBaseClassV0100> back(NewObject(otProject));
    auto* q = dynamic_cast<ProjectObjectBaseClassV0100*>(back.get());
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->ReadProjectRecord(&t), 1234u);
    EXPECT_EQ(q->DeviceAddress, 1);
    EXPECT_EQ(q->StatusBarFlags, 0xFE);
    EXPECT_EQ(q->UserVersion, 0x0096);
    EXPECT_EQ(q->StartPage, 0x02030405u);
    EXPECT_EQ(q->NamePrefix.str(), std::string("DEF"));
    EXPECT_EQ(q->Handle, 1u);
    EXPECT_EQ(q->FileHandle, 1u);

    // Every shorter prefix, from 0 to 1233 bytes, must give 0 and leave the name as it was.
    for (size_t cut = 0; cut < b.size(); cut += (cut < 1240 ? 1 : 50)) {
        TMemoryStream c;
        if (cut > 0)
            c.Write(b.data(), static_cast<int>(cut));
        c.SetPosition(0);
        q->ItemName = "keep";
        EXPECT_EQ(q->ReadProjectRecord(&c), 0u) << cut;
        EXPECT_EQ(q->ItemName.str(), std::string("keep")) << cut;
    }
}

} // namespace
