/*
 * Checks the four kinds of object file (page, device, macro device, icon library) from the 48-byte
 * head through the records to the file on disk. The round trip tests build an image in memory, let
 * ReadForBinaryFile check the head, and then read the records from byte 48 on to compare types,
 * order and handles with the source objects. The refusal tests alter a good image and expect a
 * return of 0, and most of them also look at the recorded message box. BuildDevice sets up the
 * shared project content, and tests that use its members have to call it first.
 */
#include "ObjectFileFixture.h"

#include "FileHead.h"
#include "ObjectFiles.h"
#include "ObjectRecords.h"
#include "TestFolder.h"

#include <cstring>
#include <functional>
#include <set>

namespace {

// Start of the message for a wrong type or version, as opposed to a damaged file; the tests use
// the two prefixes to tell which check refused.
const char* const WrongTypeText = "由于文件类型或者版本不对，不能打开该文件：";
const char* const DamagedText = "由于文件被损坏，不能打开该文件：";

// With a start position of 0, rfind can match only at the very beginning, so this is a prefix test
// that does not search the rest of the text.
bool StartsWith(const AnsiString& text, const char* prefix) {
    return text.str().rfind(prefix, 0) == 0;
}

// Patches the version in place, low byte first (201 becomes C9 00), and then seals the image again
// so that only the version can be the cause of a refusal. The sum is taken while bytes 44 to 47
// still hold the old one, which works only if FileImageCheckSum does not let that field influence
// its result.
void SetVersionKeepingChecksum(std::vector<uint8_t>& b, uint16_t version) {
    b[32] = static_cast<uint8_t>(version);
    b[33] = static_cast<uint8_t>(version >> 8);
    records::PutU32(&b[44], FileImageCheckSum(b.data(), b.size()));
}

class ObjectFilesTest : public ObjectFileTest {
protected:
    // A device with its fixed keys and one page: a label showing icon a, a key showing
    // icon b released and pressed and running macro m2.
    void BuildDevice() {
        a = AddIcon(8, 6, 1);
        b = AddIcon(4, 4, 2);
        // Neither this icon nor macro M1 is used by anything built here, so a file that contains
        // them has collected too much.
        c = AddIcon(5, 5, 3);
        m1 = AddMacro("M1");
        m2 = AddMacro("M2");
        device = static_cast<DeviceObjectBaseClassV0100*>(Add(Project(), otDevice));
        ASSERT_NE(device, nullptr);
        keys = Add(device, otSysDevice);
        ASSERT_NE(keys, nullptr);
        // Four system buttons and nine plain ones make the 13 children that the device round trip
        // expects below the fixed keys.
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(Add(keys, otSysButton), nullptr);
        for (int i = 0; i < 9; ++i)
            ASSERT_NE(Add(keys, otButton), nullptr);
        page = static_cast<FormObjectBaseClassV0100*>(Add(device, otForm));
        ASSERT_NE(page, nullptr);
        label = Add(page, otLabel);
        key = Add(page, otKeystoke);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(key, nullptr);
        label->IconHandle = a->Handle;
        key->IconHandle = b->Handle;
        // Released and pressed state share one icon, so the writers meet the handle of b twice and
        // must still write it once.
        key->PressedIconHandle = b->Handle;
        Link(key, m2);
    }

    IconImageObjectBaseClassV0100 *a = nullptr, *b = nullptr, *c = nullptr;
    MacroButtonObjectBaseClassV0100 *m1 = nullptr, *m2 = nullptr;
    DeviceObjectBaseClassV0100* device = nullptr;
    Object* keys = nullptr;
    FormObjectBaseClassV0100* page = nullptr;
    Object *label = nullptr, *key = nullptr;
};

// ---------------------------------------------------------------------------------------
// Heads

TEST_F(ObjectFilesTest, HeadsCarryTypeTextAndVersion) {
    // The heads are written from live objects, so the device and page must exist before the
    // lambdas below run.
    BuildDevice();
    struct Case {
        std::function<uint32_t(TStream*)> write;
        const char* text;
    };
    const Case cases[] = {
        {[&](TStream* s) { return page->WriteBinaryFileHead(s); }, "XPG_160x240MonoCV100.0"},
        {[&](TStream* s) { return device->WriteBinaryFileHead(s); }, "XDC_160x240MonoDevice100.0"},
        {[&](TStream* s) { return macros->WriteBinaryFileHead(s); },
         "MacroDevice_160x240MonoCV100.0"},
        {[&](TStream* s) { return icons->WriteBinaryFileHead(s); }, "IconLib_160x240MonoCV100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without a stream nothing is written and the reported length is 0.
        EXPECT_EQ(c.write(nullptr), 0u);
        TMemoryStream s;
        ASSERT_EQ(c.write(&s), 48u);
        const std::vector<uint8_t> h = StreamBytes(s);
        ASSERT_EQ(h.size(), 48u);
        // Starting from zeros makes the comparison strict: apart from the text, the version 200 at
        // byte 32 and the head length 48 at byte 36, every byte must be zero. That includes the
        // file size at 40 and the checksum at 44, which a bare head does not have yet.
        std::vector<uint8_t> expected(48, 0);
        std::memcpy(expected.data(), c.text, std::strlen(c.text));
        expected[32] = 200;
        expected[36] = 48;
        EXPECT_EQ(h, expected);
    }
}

TEST_F(ObjectFilesTest, LongTypeTextIsCutTo32Bytes) {
    // The model number follows the dot in the type text. "MacroDevice_160x240MonoCV100." takes 29
    // of the 32 bytes, so only 123 of 12345 fits and no NUL ends the text.
    macros->ModelNumber = 12345;
    TMemoryStream s;
    ASSERT_EQ(macros->WriteBinaryFileHead(&s), 48u);
    const std::vector<uint8_t> h = StreamBytes(s);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 32), "MacroDevice_160x240MonoCV100.123");
    // The version right behind the text must survive, which shows that the long text was cut and
    // did not run on into the next field.
    EXPECT_EQ(h[32], 200);
}

// ---------------------------------------------------------------------------------------
// Round trips in file order

TEST_F(ObjectFilesTest, IconLibraryFileRoundTrip) {
    IconImageObjectBaseClassV0100* first = AddIcon(8, 6, 1);
    // Zero width adds an icon without a picture, placed between two normal ones so that a badly
    // read empty record would also upset the one after it.
    IconImageObjectBaseClassV0100* empty = AddIcon(0, 0, 0);
    IconImageObjectBaseClassV0100* last = AddIcon(3, 7, 9);
    // Only the first icon gets a name, a used area and a base colour; the others keep what they
    // were created with, so both cases go through the file.
    first->ItemName = "Pic one";
    first->MarkUsed(5, 20);
    first->BaseColor = 3;
    TMemoryStream image;
    ASSERT_TRUE(BuildIconLibFileImage(icons, image));
    const std::vector<uint8_t> bytes = StreamBytes(image);
    // The head stores the length of the whole image, head included, and a checksum that can be
    // computed again from the finished bytes.
    EXPECT_EQ(LeU32(bytes, 40), bytes.size());
    EXPECT_EQ(LeU32(bytes, 44), FileImageCheckSum(bytes.data(), bytes.size()));

    // A separate library object checks the head, so the result does not depend on the library that
    // wrote the file.
    std::unique_ptr<Object> reader(NewObject(otIconLib));
    image.SetPosition(0);
    ASSERT_EQ(static_cast<IconLibObjectBaseClassV0100*>(reader.get())->ReadForBinaryFile(&image),
              48u);
    // The reader must stop right behind the head, because ReadAllRecords starts from the current
    // position.
    EXPECT_EQ(image.Position(), 48);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &image, 200, back));
    ASSERT_EQ(back.Types(),
              (std::vector<uint16_t>{otIconLib, otIconImage, otIconImage, otIconImage}));
    EXPECT_EQ(back.Items[0]->ItemCount, 3);
    EXPECT_EQ(back.Items[0]->Handle, icons->Handle);
    const IconImageObjectBaseClassV0100* sources[] = {first, empty, last};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Record 0 is the library itself, so source icon i is found at i + 1.
        auto* icon = static_cast<IconImageObjectBaseClassV0100*>(back.Items[i + 1]);
        const IconImageObjectBaseClassV0100* src = sources[i];
        EXPECT_EQ(icon->Handle, src->Handle);
        // Icon records come back with no file handle, unlike the device record, whose FileHandle
        // equals its own handle.
        EXPECT_EQ(icon->FileHandle, 0u);
        EXPECT_EQ(icon->ParentHandle, icons->Handle);
        EXPECT_EQ(icon->ItemName.str(), src->ItemName.str());
        EXPECT_EQ(icon->Width, src->Width);
        EXPECT_EQ(icon->Height, src->Height);
        EXPECT_EQ(icon->Used, src->Used);
        EXPECT_EQ(icon->UsedWidth, src->UsedWidth);
        EXPECT_EQ(icon->UsedHeight, src->UsedHeight);
        EXPECT_EQ(icon->BaseColor, src->BaseColor);
        EXPECT_EQ(PictureBytes(icon->Picture), PictureBytes(src->Picture));
    }
    // PictureBytes gives an empty result for a null picture, so the missing picture is also
    // checked directly.
    EXPECT_EQ(static_cast<IconImageObjectBaseClassV0100*>(back.Items[2])->Picture, nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ObjectFilesTest, MacroDeviceFileRoundTrip) {
    MacroButtonObjectBaseClassV0100* one = AddMacro("Power");
    MacroButtonObjectBaseClassV0100* two = AddMacro("Volume");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The entry is built by hand, so Length has to be set to match the four characters of Text.
    one->BatchCode->Count = 1;
    one->BatchCode->Entries[0].Kind = 1;
    one->BatchCode->Entries[0].Text = "A1B2";
    one->BatchCode->Entries[0].Length = 4;
    // The second macro links to the first, which lets the end of the test check that a link
    // between macros survives as a handle.
    Link(two, one);
    TMemoryStream image;
    ASSERT_TRUE(BuildMacroDeviceFileImage(macros, image));
    image.SetPosition(0);
    ASSERT_EQ(macros->ReadForBinaryFile(&image), 48u);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &image, 200, back));
    ASSERT_EQ(back.Types(), (std::vector<uint16_t>{otMacroDevice, otMacroButton, otMacroButton}));
    // The macro device itself has handle 16384, the number just below the macro handles.
    EXPECT_EQ(back.Items[0]->Handle, 16384u);
    EXPECT_EQ(back.Items[1]->Handle, one->Handle);
    EXPECT_EQ(back.Items[1]->ItemName.str(), "Power");
    EXPECT_EQ(back.Items[2]->ItemName.str(), "Volume");
    ASSERT_EQ(back.Items[1]->BatchCode->Count, 1);
    EXPECT_EQ(back.Items[1]->BatchCode->Entries[0].Text.str(), "A1B2");
    ASSERT_EQ(back.Items[2]->BatchCode->Count, 1);
    // The objects read back are detached, so the link is compared by the handle stored in its text
    // and not by a pointer.
    EXPECT_EQ(LinkTargetHandle(back.Items[2]->BatchCode->Entries[0].Text), one->Handle);
}

TEST_F(ObjectFilesTest, DeviceFileRoundTripInFileOrder) {
    BuildDevice();
    device->DeviceAddress = 7;
    device->ObjectId = 42;
    // Setting this property to 否 (no) has to clear bit 0 of ShowSystemPageFlags, which is checked
    // on the device read back.
    ASSERT_TRUE(device->SetPropertiy("显示系统页", "否"));
    TMemoryStream image;
    ASSERT_TRUE(BuildDeviceFileImage(device, icons, macros, image));
    std::unique_ptr<Object> reader(NewObject(otDevice));
    image.SetPosition(0);
    ASSERT_EQ(static_cast<DeviceObjectBaseClassV0100*>(reader.get())->ReadForBinaryFile(&image),
              48u);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &image, 200, back));
    // Icons and macros come before the objects that refer to them, then the device follows with
    // each parent ahead of its children. Only a, b and m2 are used, so there are two icon records
    // and one macro record, and c and M1 are absent.
    std::vector<uint16_t> expected = {otIconLib,     otIconImage, otIconImage,
                                      otMacroButton, otDevice,    otSysDevice};
    expected.insert(expected.end(), 4, otSysButton);
    expected.insert(expected.end(), 9, otButton);
    expected.insert(expected.end(), {otForm, otLabel, otKeystoke});
    ASSERT_EQ(back.Types(), expected);
    EXPECT_EQ(back.Items[1]->Handle, a->Handle);
    EXPECT_EQ(back.Items[2]->Handle, b->Handle);
    EXPECT_EQ(back.Items[3]->Handle, m2->Handle);
    auto* d = static_cast<DeviceObjectBaseClassV0100*>(back.Items[4]);
    EXPECT_EQ(d->Handle, device->Handle);
    EXPECT_EQ(d->FileHandle, device->Handle);
    EXPECT_EQ(d->DeviceAddress, 7);
    EXPECT_EQ(d->ObjectId, 42);
    EXPECT_EQ(d->ShowSystemPageFlags & 1, 0);
    // The two direct children are the fixed keys and the page; the count leaves out deeper
    // objects.
    EXPECT_EQ(d->ItemCount, 2);
    EXPECT_EQ(back.Items[5]->ItemName.str(), "固定按键");
    EXPECT_EQ(back.Items[5]->ItemCount, 13);
    EXPECT_EQ(back.Items.back()->Handle, key->Handle);
}

TEST_F(ObjectFilesTest, PageFileRoundTripInFileOrder) {
    BuildDevice();
    TMemoryStream image;
    ASSERT_TRUE(BuildPageFileImage(page, icons, macros, image));
    // The typed pointer is kept for FileVersion, while the unique_ptr owns the object through its
    // base type.
    auto* reader = static_cast<FormObjectBaseClassV0100*>(NewObject(otForm));
    std::unique_ptr<Object> owner(reader);
    image.SetPosition(0);
    ASSERT_EQ(reader->ReadForBinaryFile(&image), 48u);
    EXPECT_EQ(reader->FileVersion, 200);
    ReadObjects back;
    // Records are read with the version that the head check stored in the reader, the order that
    // loading needs: head first, then records.
    ASSERT_TRUE(ReadAllRecords(Project(), &image, reader->FileVersion, back));
    EXPECT_EQ(back.Types(), (std::vector<uint16_t>{otIconLib, otIconImage, otIconImage,
                                                   otMacroButton, otForm, otLabel, otKeystoke}));
    EXPECT_EQ(back.Items[4]->Handle, page->Handle);
    EXPECT_EQ(back.Items[4]->ItemCount, 2);
}

TEST_F(ObjectFilesTest, PageWithoutIconsHasMacrosRightAfterTheHead) {
    BuildDevice();
    // All three references have to go, since a single one left would bring back the library record
    // and an icon.
    label->IconHandle = 0;
    key->IconHandle = 0;
    key->PressedIconHandle = 0;
    TMemoryStream image;
    ASSERT_TRUE(BuildPageFileImage(page, icons, macros, image));
    const std::vector<uint8_t> bytes = StreamBytes(image);
    // The head and one 32-byte class description end at byte 80, so the text at byte 48 can be
    // read below.
    ASSERT_GT(bytes.size(), 80u);
    // With no icon in use even the library record is left out, so the first description belongs to
    // the macro button.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[48])),
              std::string("宏按钮对象类V1.0"));
    image.SetPosition(48);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &image, 200, back));
    EXPECT_EQ(back.Types(), (std::vector<uint16_t>{otMacroButton, otForm, otLabel, otKeystoke}));
}

TEST_F(ObjectFilesTest, PageFileCarriesExactlyTheIconsAndMacrosItsObjectsUse) {
    BuildDevice();
    // A second page and a key of the fixed keys use the others; they must not travel.
    Object* other = Add(device, otForm);
    ASSERT_NE(other, nullptr);
    Object* otherKey = Add(other, otKeystoke);
    ASSERT_NE(otherKey, nullptr);
    otherKey->IconHandle = c->Handle;
    Link(otherKey, m1);
    // This icon sits on the fixed keys, which belong to the device and not to the page being
    // saved.
    keys->FirstItem->IconHandle = c->Handle;
    Link(key, m2); // the same macro twice
    TMemoryStream image;
    ASSERT_TRUE(BuildPageFileImage(page, icons, macros, image));
    image.SetPosition(48);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &image, 200, back));
    std::set<uint32_t> iconHandles, macroHandles;
    for (Object* o : back.Items) {
        if (o->ItemType == otIconImage) {
            // insert reports false for a handle already in the set, so this fails if the same icon
            // is written twice.
            EXPECT_TRUE(iconHandles.insert(o->Handle).second);
        }
        if (o->ItemType == otMacroButton) {
            EXPECT_TRUE(macroHandles.insert(o->Handle).second);
        }
    }
    EXPECT_EQ(iconHandles, (std::set<uint32_t>{a->Handle, b->Handle}));
    EXPECT_EQ(macroHandles, (std::set<uint32_t>{m2->Handle}));
}

// Building an image must not change the objects in a way that shows up in the next one, and no
// byte may vary from run to run.
TEST_F(ObjectFilesTest, SavingTwiceGivesIdenticalFiles) {
    BuildDevice();
    TMemoryStream first, second;
    ASSERT_TRUE(BuildDeviceFileImage(device, icons, macros, first));
    ASSERT_TRUE(BuildDeviceFileImage(device, icons, macros, second));
    EXPECT_EQ(StreamBytes(first), StreamBytes(second));
}

// ---------------------------------------------------------------------------------------
// Refusals

struct FileKind {
    // Label shown in the trace when a check fails inside a loop over the kinds.
    const char* name;
    // The part of the type text that must match; what follows it in the 32-byte field may differ.
    const char* magic;
};

// Runs each check over the four kinds by number: Image builds a valid file of a kind and Test
// offers bytes to the object that reads that kind. The numbers in both switches must agree with
// the order of Kinds.
class RefusalTest : public ObjectFilesTest {
protected:
    void SetUp() override {
        ObjectFilesTest::SetUp();
        BuildDevice();
    }
    std::vector<uint8_t> Image(int kind) {
        TMemoryStream image;
        bool ok = false;
        switch (kind) {
        case 0:
            ok = BuildPageFileImage(page, icons, macros, image);
            break;
        case 1:
            ok = BuildDeviceFileImage(device, icons, macros, image);
            break;
        case 2:
            ok = BuildMacroDeviceFileImage(macros, image);
            break;
        default:
            ok = BuildIconLibFileImage(icons, image);
            break;
        }
        EXPECT_TRUE(ok);
        return StreamBytes(image);
    }
    uint32_t Test(int kind, const std::vector<uint8_t>& bytes) {
        TMemoryStream s;
        // The write leaves the position at the end, so ReadForBinaryFile has to go back to the
        // start by itself.
        s.Write(bytes.data(), static_cast<int>(bytes.size()));
        switch (kind) {
        case 0:
            return page->ReadForBinaryFile(&s);
        case 1:
            return device->ReadForBinaryFile(&s);
        case 2:
            return macros->ReadForBinaryFile(&s);
        default:
            return icons->ReadForBinaryFile(&s);
        }
    }
};

const FileKind Kinds[] = {{"page", "XPG_160x240MonoCV100"},
                          {"device", "XDC_160x240MonoDevice100"},
                          {"macro device", "MacroDevice_160x240MonoCV100"},
                          {"icon library", "IconLib_160x240MonoCV100"}};

TEST_F(RefusalTest, SavedFilesPass) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(Kinds[kind].name);
        // 48 is the length of the head and the sign of success; 0 means refused.
        EXPECT_EQ(Test(kind, Image(kind)), 48u);
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(RefusalTest, Version201RefusedAsWrongType) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(Kinds[kind].name);
        std::vector<uint8_t> bytes = Image(kind);
        SetVersionKeepingChecksum(bytes, 201);
        dialogs.Clear();
        // A marker value that shows whether a refused version gets stored. It tells something for
        // kind 0, where the page is the reader.
        page->FileVersion = 7;
        EXPECT_EQ(Test(kind, bytes), 0u);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        const RecordedMessageBox& box = dialogs.MessageBoxes()[0];
        EXPECT_TRUE(StartsWith(box.Text, WrongTypeText)) << box.Text.str();
        EXPECT_NE(box.Text.str().find(" - 201"), std::string::npos);
        EXPECT_EQ(box.Caption.str(), "System Warning");
        EXPECT_EQ(page->FileVersion, 7);
        // Type and version pass, the checksum does not: the version is kept all the same.
        if (kind == 0) {
            // 150 is an accepted version, so the head check gets past it and fails only at the
            // checksum, broken by flipping one bit of the last byte.
            SetVersionKeepingChecksum(bytes, 150);
            bytes.back() ^= 1;
            EXPECT_EQ(Test(kind, bytes), 0u);
            EXPECT_EQ(page->FileVersion, 150);
            // Flipping the same bit again restores the byte.
            bytes.back() ^= 1;
        }
        // 200 and below pass.
        SetVersionKeepingChecksum(bytes, 100);
        EXPECT_EQ(Test(kind, bytes), 48u);
    }
}

TEST_F(RefusalTest, AnotherKindsMagicRefused) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(Kinds[kind].name);
        // Each reader gets the next kind's valid file, and the icon library gets the page file: (3
        // + 1) % 4 = 0. Size and checksum are right, so only the type text can cause the refusal.
        const std::vector<uint8_t> other = Image((kind + 1) % 4);
        dialogs.Clear();
        EXPECT_EQ(Test(kind, other), 0u);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
        EXPECT_TRUE(StartsWith(dialogs.MessageBoxes()[0].Text, WrongTypeText));
    }
}

TEST_F(RefusalTest, AnySuffixAfterTheMagicPasses) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(Kinds[kind].name);
        std::vector<uint8_t> bytes = Image(kind);
        // Fill the whole type field: no NUL, the 32 bytes are the text.
        for (size_t i = std::strlen(Kinds[kind].magic); i < 32; ++i)
            bytes[i] = 'Z';
        // The type text is covered by the checksum as well, so the image is sealed again after the
        // change. For a page the magic is 20 characters long, and bytes 20 to 31 have become Z.
        SetVersionKeepingChecksum(bytes, 200);
        EXPECT_EQ(Test(kind, bytes), 48u);
    }
}

TEST_F(RefusalTest, EveryAlteredByteRefusedAsDamaged) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(Kinds[kind].name);
        const std::vector<uint8_t> good = Image(kind);
        // Starts behind the type text and version, where a change could bring up the other
        // message. The range still takes in the head length, file size and checksum fields as well
        // as all records.
        for (size_t at = 36; at < good.size(); ++at) {
            std::vector<uint8_t> bad = good;
            // Adding 1 changes every byte value, since 255 wraps to 0.
            bad[at] = static_cast<uint8_t>(bad[at] + 1);
            dialogs.Clear();
            ASSERT_EQ(Test(kind, bad), 0u) << at;
            ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << at;
            const AnsiString& text = dialogs.MessageBoxes()[0].Text;
            ASSERT_TRUE(StartsWith(text, DamagedText)) << at;
            // The version in the message is still 200, because that field was left alone.
            ASSERT_NE(text.str().find(" - 200\r\nProjectObjectBaseClassV0100::ReadForBinaryFile"),
                      std::string::npos)
                << at;
        }
    }
}

TEST_F(RefusalTest, CutOrGrownFilesRefused) {
    const std::vector<uint8_t> good = Image(2);
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_EQ(Test(2, cut), 0u);
    std::vector<uint8_t> grown = good;
    // A zero byte would leave a plain sum of bytes as it was, so the refusal cannot rest on such a
    // sum alone.
    grown.push_back(0);
    EXPECT_EQ(Test(2, grown), 0u);
    // 20 bytes do not even hold the type text, so the reader must cope with a head that ends
    // early.
    EXPECT_EQ(Test(2, std::vector<uint8_t>(good.begin(), good.begin() + 20)), 0u);
    EXPECT_EQ(page->ReadForBinaryFile(nullptr), 0u);
    EXPECT_EQ(device->ReadForBinaryFile(nullptr), 0u);
    EXPECT_EQ(macros->ReadForBinaryFile(nullptr), 0u);
    EXPECT_EQ(icons->ReadForBinaryFile(nullptr), 0u);
}

TEST_F(ObjectFilesTest, HeadOnlyFilePassesWithNoRecords) {
    TMemoryStream image;
    ASSERT_EQ(macros->WriteBinaryFileHead(&image), 48u);
    TMemoryStream file;
    // Turns the bare head into a complete file; without this step the size and checksum fields
    // would still be zero and the read would fail.
    ASSERT_EQ(SaveWithCheckSum(&image, &file), 48u);
    ASSERT_EQ(macros->ReadForBinaryFile(&file), 48u);
    ReadObjects back;
    // The position is already at the end, so the record loop does not run and reports success with
    // an empty list.
    EXPECT_TRUE(ReadAllRecords(Project(), &file, 200, back));
    EXPECT_TRUE(back.Items.empty());
}

TEST_F(ObjectFilesTest, BrokenChainWritesNoFile) {
    BuildDevice();
    // The page claims one object fewer than its chain holds.
    page->ItemCount = 1;
    TMemoryStream image;
    // The chain holds a label and a key but the count says 1. The device file contains the same
    // page, so both builds must fail.
    EXPECT_FALSE(BuildPageFileImage(page, icons, macros, image));
    EXPECT_FALSE(BuildDeviceFileImage(device, icons, macros, image));
    // Puts the true count back before the project is torn down.
    page->ItemCount = 2;
    EXPECT_FALSE(dialogs.MessageBoxes().empty());
}

// ---------------------------------------------------------------------------------------
// Writing to disk

TEST_F(ObjectFilesTest, WriteObjectFileReplacesOnlyOnSuccess) {
    AddIcon(4, 4, 1);
    TMemoryStream image;
    ASSERT_TRUE(BuildIconLibFileImage(icons, image));
    const TestFolder folder("objectfiles");
    ASSERT_FALSE(folder.Path().empty());
    const std::string dir = folder.Path();
    const AnsiString name = AnsiString((dir + "/icons_test.ILF").c_str());
    ASSERT_TRUE(WriteObjectFile(image, name));
    TMemoryStream onDisk;
    onDisk.LoadFromFile(name);
    EXPECT_EQ(StreamBytes(onDisk), StreamBytes(image));
    // The file read from disk must also pass the check, not just equal the image.
    ASSERT_EQ(icons->ReadForBinaryFile(&onDisk), 48u);
    // A target whose folder does not exist fails and writes nothing.
    EXPECT_FALSE(WriteObjectFile(image, AnsiString((dir + "/no such dir/x.ILF").c_str())));
    TMemoryStream empty;
    // An image without bytes is refused, although the target name is valid and the file exists.
    EXPECT_FALSE(WriteObjectFile(empty, name));
    // Loads the file again after both failures to show that the first version is still there,
    // unchanged.
    onDisk.LoadFromFile(name);
    EXPECT_EQ(StreamBytes(onDisk), StreamBytes(image));
}

} // namespace
