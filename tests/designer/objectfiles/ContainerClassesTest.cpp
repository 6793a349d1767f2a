/*
 * Checks how container and icon objects of a designer project hold their properties, refuse edits,
 * copy from one another and survive their binary records. The tests add objects to a project
 * supplied by the fixture, change fields or titled properties, and compare the result with exact
 * texts, field values or record bytes. Record tests write to a memory stream, rewind it and read
 * into a newly made object, so that nothing left in the source object can hide a lost field.
 * Refusals are judged by the return value, the unchanged fields and often the message boxes
 * gathered in the shared dialogs recorder, which is cleared between steps when messages are
 * counted again.
 */
#include "ObjectFileFixture.h"

#include "DeviceObjectBaseClassV0100.h"
#include "FileHead.h"
#include "ObjectFiles.h"
#include "ObjectRecords.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Both sentences are compared as exact prefixes of message texts. This one also opens the lock
// refusals of the system key container, the macro device and the icon objects, so it does not by
// itself tell an unknown title from a locked object.
const char* const UnknownSentence = "发现一个无法识别的属性类型，请通知软件供应商检查这个错误：";
const char* const LockSentence = "对象的属性被锁住，请解锁之后再重新编辑。";

// Splits at each CRLF and keeps empty pieces: "a\r\n" gives "a" and "", and empty text gives one
// empty string. Counts expected from a list that ends with CRLF must therefore include the empty
// tail.
std::vector<std::string> Lines(const AnsiString& text) {
    std::vector<std::string> lines;
    const std::string s = text.str();
    size_t start = 0;
    while (true) {
        const size_t end = s.find("\r\n", start);
        // With no further CRLF the count passed is npos, and substr then takes the rest of the
        // text.
        lines.push_back(s.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return lines;
        // Steps over both characters of the separator. After a final CRLF start equals the text
        // length, which substr accepts and answers with an empty string.
        start = end + 2;
    }
}

// The tests index property lines by position and record bytes by offset, so a new property or a
// moved record field has to be followed through the numbers used in them.
class ContainerClassesTest : public ObjectFileTest {
protected:
    DeviceObjectBaseClassV0100* AddDevice() {
        // A null from Add stays null through the cast, which is why callers assert on the pointer
        // before using it.
        return static_cast<DeviceObjectBaseClassV0100*>(Add(Project(), otDevice));
    }
    // The device's record read back into a new device.
    std::unique_ptr<DeviceObjectBaseClassV0100> RoundTrip(DeviceObjectBaseClassV0100* d,
                                                          std::vector<uint8_t>* bytes = nullptr) {
        TMemoryStream s;
        EXPECT_GT(d->WriteToBinaryFile(&s), 0u);
        // The bytes are handed out so that a test can check what was stored apart from what the
        // reader makes of it.
        if (bytes != nullptr)
            *bytes = StreamBytes(s);
        // Writing leaves the position behind the record, so the reader would find nothing without
        // this step.
        s.SetPosition(0);
        std::unique_ptr<DeviceObjectBaseClassV0100> back(
            static_cast<DeviceObjectBaseClassV0100*>(NewObject(otDevice)));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. A failed read therefore still hands back the device, with
        // whatever it holds.
        EXPECT_TRUE(back->ReadForBinaryStream(&s, 200));
        return back;
    }
};

// ---------------------------------------------------------------------------------------
// Device

TEST_F(ContainerClassesTest, NewDeviceShowsItsDefaults) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Lines(d->GetPropertiesList()),
              (std::vector<std::string>{"名称", "内容", "页切换", "字体", "标题颜色", "设备地址",
                                        "显示系统页", "设备ID"}));
    const std::vector<std::string> values = Lines(d->ShowPropertiesResultString());
    // Stops the test before the fixed indexes below could run past the end of a shorter list.
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values[0], d->ItemName.str());
    // Address 0 is shown as this text and not as a number.
    EXPECT_EQ(values[5], "System Address");
    EXPECT_EQ(values[6], "是");
    EXPECT_EQ(values[7], "0");
    EXPECT_EQ(d->KeyValue & 1, 1);
    EXPECT_EQ(d->ImageTag, 0xFFFF);
    EXPECT_EQ(d->FilterIconBaseColor, 0);
    EXPECT_EQ(d->ItemName.str(), "设备0001");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ContainerClassesTest, NewDeviceFlagFollowsTheKeyValueItTakes) {
    DeviceObjectBaseClassV0100* first = AddDevice();
    ASSERT_NE(first, nullptr);
    // Bit 0 is cleared first, so the second device can be told from one that kept the default,
    // where the bit is set.
    ASSERT_TRUE(first->SetPropertiy("显示系统页", "否"));
    EXPECT_EQ(first->KeyValue & 1, 0);
    // A device added while the current object is a device takes its key value.
    Project()->CurrentItem = first;
    DeviceObjectBaseClassV0100* second = AddDevice();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->KeyValue & 1, 0);
    // Both fields must agree in the new device, since the shown text and the record depend on the
    // flag.
    EXPECT_EQ(second->ShowSystemPageFlags, second->KeyValue);
    EXPECT_EQ(Lines(second->ShowPropertiesResultString())[6], "否");
}

// The expected values fit storing the address less one in eight bits and adding one on reading:
// 200 is stored as 199 and returns as 200. Address 0 wraps to 0xFF and returns as 0. 256 also
// gives 0xFF, so it comes back as 0 and does not survive.
TEST_F(ContainerClassesTest, AddressSurvivesTheRecordAsOneByte) {
    struct Case {
        uint16_t address;
        uint8_t stored;
        uint16_t back;
    };
    const Case cases[] = {
        {0, 0xFF, 0}, {1, 0, 1}, {200, 199, 200}, {255, 254, 255}, {256, 0xFF, 0}};
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        d->DeviceAddress = c.address;
        std::vector<uint8_t> bytes;
        auto back = RoundTrip(d, &bytes);
        // The address byte lies at offset 85, directly before the flag byte at 86 that the next
        // tests use.
        EXPECT_EQ(bytes[85], c.stored);
        EXPECT_EQ(back->DeviceAddress, c.back);
    }
}

TEST_F(ContainerClassesTest, IdAndFlagThroughTheRecord) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    struct IdCase {
        uint16_t id, back;
    };
    // The ID also keeps one byte: 261 is 0x105, and its low byte 5 comes back. 255 comes back as
    // 0, so 0xFF in the record does not stand for an ID of 255.
    for (const IdCase& c : {IdCase{0, 0}, IdCase{253, 253}, IdCase{255, 0}, IdCase{261, 5}}) {
        d->ObjectId = c.id;
        EXPECT_EQ(RoundTrip(d)->ObjectId, c.back) << c.id;
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(d->SetPropertiy("显示系统页", "否"));
    auto off = RoundTrip(d, &bytes);
    // Turning the property off clears bit 0 and leaves the other seven bits set, hence 0xFE and
    // not 0.
    EXPECT_EQ(bytes[86], 0xFE);
    EXPECT_EQ(off->ShowSystemPageFlags & 1, 0);
    EXPECT_EQ(Lines(off->ShowPropertiesResultString())[6], "否");
    ASSERT_TRUE(d->SetPropertiy("显示系统页", "是"));
    RoundTrip(d, &bytes);
    EXPECT_EQ(bytes[86], 0xFF);
    // Only bit 0 of the byte counts.
    for (uint8_t stored : {0x01, 0x03, 0x02, 0x00}) {
        // The record from the last write is reused with this one byte replaced, so a different
        // result can come from the flag alone.
        bytes[86] = stored;
        TMemoryStream s;
        s.Write(bytes.data(), static_cast<int>(bytes.size()));
        s.SetPosition(0);
        std::unique_ptr<DeviceObjectBaseClassV0100> back(
            static_cast<DeviceObjectBaseClassV0100*>(NewObject(otDevice)));
        ASSERT_TRUE(back->ReadForBinaryStream(&s, 200));
        EXPECT_EQ(back->ShowSystemPageFlags & 1, stored & 1) << int(stored);
        // Reading reduces KeyValue to the single bit: 0x03 gives 1 and 0x02 gives 0.
        EXPECT_EQ(back->KeyValue, stored & 1);
    }
}

TEST_F(ContainerClassesTest, WriteTakesTheFlagIntoTheKeyValue) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    // The two fields are set apart by hand to see which one wins. The flag does: the byte is
    // stored with bit 0 clear, and KeyValue in the written device itself changes from 1 to 0, so
    // writing is not free of side effects.
    d->KeyValue = 1;
    d->ShowSystemPageFlags = 0;
    std::vector<uint8_t> bytes;
    RoundTrip(d, &bytes);
    EXPECT_EQ(bytes[86], 0xFE);
    EXPECT_EQ(d->KeyValue, 0);
}

// Follows one device through write, import and copy, the path on which the flag is held in
// KeyValue for a while.
TEST_F(ContainerClassesTest, ImportThenCopyCarriesTheFlag) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->SetPropertiy("显示系统页", "否"));
    d->DeviceAddress = 9;
    d->ObjectId = 4;
    d->Content = "Caption";
    TMemoryStream s;
    ASSERT_GT(d->WriteToBinaryFile(&s), 0u);
    s.SetPosition(0);
    std::unique_ptr<DeviceObjectBaseClassV0100> imported(
        static_cast<DeviceObjectBaseClassV0100*>(NewObject(otDevice)));
    ASSERT_TRUE(imported->ReadForImportStream(&s, 200));
    // Import puts the stored bit in KeyValue and leaves ShowSystemPageFlags at 0xFFFF, so the two
    // disagree at this point. A copy that took the flag field would show "是" in the target.
    EXPECT_EQ(imported->KeyValue, 0);
    EXPECT_EQ(imported->ShowSystemPageFlags, 0xFFFF);
    DeviceObjectBaseClassV0100* target = AddDevice();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->CopyFrom(imported.get()));
    EXPECT_EQ(Lines(target->ShowPropertiesResultString())[6], "否");
    EXPECT_EQ(target->DeviceAddress, 9);
    EXPECT_EQ(target->ObjectId, 4);
    EXPECT_EQ(target->Content.str(), "Caption");
    // The handle the device had when it was written reaches the target as FileHandle, which leaves
    // a link back to the object in the file.
    EXPECT_EQ(target->FileHandle, d->Handle);
}

TEST_F(ContainerClassesTest, DeviceCopiesOnlyFromDevices) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    d->ItemName = "Mine";
    // The other types have the same base fields, so a copy would be possible field by field. The
    // refusal must come from the type and must happen before the name or address changes.
    for (uint16_t type : {otSysDevice, otFixedDevice, otMacroDevice, otForm}) {
        std::unique_ptr<Object> other(NewObject(type));
        other->ItemName = "Other";
        other->DeviceAddress = 77;
        EXPECT_FALSE(d->CopyFrom(other.get())) << type;
        EXPECT_EQ(d->ItemName.str(), "Mine");
        EXPECT_EQ(d->DeviceAddress, 0);
    }
    EXPECT_FALSE(d->CopyFrom(nullptr));
}

TEST_F(ContainerClassesTest, DevicePropertiesSetAndEdit) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->SetPropertiy("设备地址", "12"));
    EXPECT_EQ(d->DeviceAddress, 12);
    EXPECT_EQ(Lines(d->ShowPropertiesResultString())[5], "12");
    // The text shown for address 0 is also accepted as input and turns back into 0.
    ASSERT_TRUE(d->SetPropertiy("设备地址", "System Address"));
    EXPECT_EQ(d->DeviceAddress, 0);
    ASSERT_TRUE(d->SetPropertiy("设备ID", "99"));
    EXPECT_EQ(d->ObjectId, 99);
    // Text that is no number raises the conversion error instead of returning false, and the old
    // ID stays. Callers need to handle both ways of failing.
    EXPECT_THROW(d->SetPropertiy("设备ID", "abc"), EConvertError);
    EXPECT_EQ(d->ObjectId, 99);
    // A text other than "是" counts as no, so a mistyped value switches the flag off without a
    // message.
    ASSERT_TRUE(d->SetPropertiy("显示系统页", "anything"));
    EXPECT_EQ(d->ShowSystemPageFlags & 1, 0);
    // Setting the property keeps both fields equal, unlike direct assignment to one of them.
    EXPECT_EQ(d->KeyValue, d->ShowSystemPageFlags);

    PropertiyEditDataStruct e = d->EditTypeSelect("设备地址");
    EXPECT_EQ(e.EditKind, ekChoice);
    std::vector<std::string> choices = Lines(e.Choices);
    ASSERT_EQ(choices.size(), 256u); // 254 numbers, the text and the empty tail
    // The text takes index 0, so each choice's index equals its address, up to 254.
    EXPECT_EQ(choices[0], "System Address");
    EXPECT_EQ(choices[1], "1");
    EXPECT_EQ(choices[254], "254");
    EXPECT_EQ(choices[255], "");
    EXPECT_EQ(e.ValueText.str(), "System Address");
    e = d->EditTypeSelect("设备ID");
    EXPECT_EQ(e.EditKind, ekChoice);
    choices = Lines(e.Choices);
    // IDs 0 to 253 make 254 lines, and the CRLF after the last one adds the empty tail.
    ASSERT_EQ(choices.size(), 255u);
    EXPECT_EQ(choices[0], "0");
    EXPECT_EQ(choices[253], "253");
    EXPECT_EQ(e.ValueText.str(), "99");
    e = d->EditTypeSelect("显示系统页");
    EXPECT_EQ(e.EditKind, ekChoice);
    // This list has no CRLF at its end, so it has no empty tail.
    EXPECT_EQ(e.Choices.str(), "是\r\n否");
    EXPECT_EQ(e.ValueText.str(), "否");
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ContainerClassesTest, LockedDeviceRefusesWithTheLockMessage) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    d->Locked = 1;
    const std::string name = d->ItemName.str();
    EXPECT_FALSE(d->SetPropertiy("名称", "New"));
    EXPECT_EQ(d->ItemName.str(), name);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    // The refusal repeats the attempted edit as title, " = " and value after the sentence.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(), std::string(LockSentence) + "名称 = New");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption.str(), "System Warning");
    EXPECT_FALSE(d->SetPropertiy("设备地址", "5"));
    EXPECT_EQ(d->DeviceAddress, 0);
}

TEST_F(ContainerClassesTest, DeviceUnknownTitleIsReported) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->SetPropertiy("no such title", "1"));
    // The vocabulary reports the title once; the device's own report comes last.
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes().back().Text.str(),
              std::string(UnknownSentence) +
                  "no such title\r\nDeviceObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)");
    // Cleared so that the count below belongs to the EditTypeSelect call alone.
    dialogs.Clear();
    const PropertiyEditDataStruct e = d->EditTypeSelect("no such title");
    // The returned record carries the sentence in its value text, so a caller without the message
    // box can still see the failure.
    EXPECT_EQ(e.ValueText.str(), UnknownSentence);
    EXPECT_EQ(dialogs.MessageBoxes().size(), 2u);
}

TEST_F(ContainerClassesTest, RefreshViewFollowsTheActiveChild) {
    DeviceObjectBaseClassV0100* d = AddDevice();
    ASSERT_NE(d, nullptr);
    // An object that is its own active item must end the walk. Following the pointer without a
    // check would go round forever.
    d->ActiveItem = d;
    EXPECT_FALSE(d->RefreshView());
    d->ActiveItem = nullptr;
    EXPECT_FALSE(d->RefreshView());
    Object* keys = Add(d, otSysDevice);
    ASSERT_NE(keys, nullptr);
    d->ActiveItem = keys;
    // The same self-reference one level down: the active child is a real child, yet it has no
    // further active object to refresh.
    keys->ActiveItem = keys;
    EXPECT_FALSE(d->RefreshView());
}

// ---------------------------------------------------------------------------------------
// Fixed-key containers

TEST_F(ContainerClassesTest, NewProjectSystemDeviceHoldsSystemButtonsThenButtons) {
    Object* keys = Add(Project(), otSysDevice);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->ItemName.str(), "固定按键");
    // Four system buttons go in before nine buttons, so the reader can be checked for order as
    // well as for number.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(Add(keys, otSysButton), nullptr);
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(Add(keys, otButton), nullptr);
    TMemoryStream s;
    // One call on the container writes its children too, which is why the stream read back yields
    // fourteen objects.
    ASSERT_GT(keys->WriteToBinaryFile(&s), 0u);
    s.SetPosition(0);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &s, 200, back));
    std::vector<uint16_t> expected = {otSysDevice};
    expected.insert(expected.end(), 4, otSysButton);
    expected.insert(expected.end(), 9, otButton);
    EXPECT_EQ(back.Types(), expected);
    EXPECT_EQ(back.Items[0]->ItemName.str(), "固定按键");
    // The count covers the direct children, 4 + 9 = 13, and not the container itself.
    EXPECT_EQ(back.Items[0]->ItemCount, 13);
    EXPECT_EQ(back.Items[0]->Width, 64);
    EXPECT_EQ(back.Items[0]->Height, 32);
    EXPECT_EQ(static_cast<SysDeviceObjectBaseClassV0100*>(keys)->ImageTag, 0xFFFF);
}

TEST_F(ContainerClassesTest, FixedDeviceNameAndRecord) {
    Object* fixed = Add(Project(), otFixedDevice);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->ItemName.str(), "系统固定按键");
    ASSERT_NE(Add(fixed, otButton), nullptr);
    TMemoryStream s;
    ASSERT_GT(fixed->WriteToBinaryFile(&s), 0u);
    // The container adds no device data of its own and returns 0. The record written before is
    // still read back as two objects afterwards.
    EXPECT_EQ(fixed->BuildDeviceData(&s), 0u);
    s.SetPosition(0);
    ReadObjects back;
    ASSERT_TRUE(ReadAllRecords(Project(), &s, 200, back));
    EXPECT_EQ(back.Types(), (std::vector<uint16_t>{otFixedDevice, otButton}));
}

TEST_F(ContainerClassesTest, KeyContainersCopyOnlyTheirOwnType) {
    std::unique_ptr<Object> fixedA(NewObject(otFixedDevice)), fixedB(NewObject(otFixedDevice));
    std::unique_ptr<Object> sys(NewObject(otSysDevice)), dev(NewObject(otDevice));
    fixedB->ItemName = "B";
    fixedB->Content = "Cap";
    fixedB->PageSwitch = 0x1234;
    fixedB->FileHandle = 0x55;
    fixedB->TitleColor = 0x777;
    // The colours differ before the copy, so the check for 1 below proves that the title colour is
    // left out while the name, content, page switch and file handle are taken over.
    fixedA->TitleColor = 1;
    EXPECT_TRUE(fixedA->CopyFrom(fixedB.get()));
    EXPECT_EQ(fixedA->ItemName.str(), "B");
    EXPECT_EQ(fixedA->Content.str(), "Cap");
    EXPECT_EQ(fixedA->PageSwitch, 0x1234u);
    EXPECT_EQ(fixedA->FileHandle, 0x55u);
    EXPECT_EQ(fixedA->TitleColor, 1u);
    sys->ItemName = "S";
    EXPECT_FALSE(fixedA->CopyFrom(sys.get()));
    EXPECT_EQ(fixedA->ItemName.str(), "B");
    // The refusal holds in both directions: a system key container takes neither a plain device
    // nor a fixed key container.
    EXPECT_FALSE(sys->CopyFrom(dev.get()));
    EXPECT_FALSE(sys->CopyFrom(fixedB.get()));
    EXPECT_EQ(sys->ItemName.str(), "S");
}

TEST_F(ContainerClassesTest, LockedKeyContainersRefuseWithTheirOwnTexts) {
    Object* sys = Add(Project(), otSysDevice);
    Object* fixed = Add(Project(), otFixedDevice);
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(Lines(sys->GetPropertiesList()),
              (std::vector<std::string>{"名称", "内容", "页切换"}));
    EXPECT_EQ(fixed->GetPropertiesList().str(), sys->GetPropertiesList().str());
    sys->Locked = 1;
    fixed->Locked = 1;
    EXPECT_FALSE(sys->SetPropertiy("名称", "X"));
    EXPECT_FALSE(fixed->SetPropertiy("名称", "Y"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    // The two containers share their property list but not their refusal: the system one opens
    // with the unknown-property sentence, the fixed one with the lock sentence.
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(), std::string(UnknownSentence) + "名称 = X");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text.str(), std::string(LockSentence) + "名称 = Y");
    EXPECT_EQ(sys->ItemName.str(), "固定按键");
    sys->Locked = 0;
    EXPECT_TRUE(sys->SetPropertiy("名称", "Keys"));
    EXPECT_EQ(sys->ItemName.str(), "Keys");
}

TEST_F(ContainerClassesTest, UnknownTitlesNameTheirClass) {
    struct Case {
        uint16_t type;
        const char* setDetails;
        const char* editDetails;
    };
    // The set and edit texts are kept apart because the macro button names SetPropertiy when
    // setting, while the other three types name EditTypeSelect in both cases.
    const Case cases[] = {
        {otSysDevice, "SysDeviceObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)",
         "SysDeviceObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)"},
        {otFixedDevice, "FixedDeviceObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)",
         "FixedDeviceObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)"},
        {otMacroButton, "MacroButtonObjectBaseClassV0100::SetPropertiy",
         "MacroButtonObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)"},
        {otIconImage, "IconImageObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)",
         "IconImageObjectBaseClassV0100::EditTypeSelect(AnsiString asItem)"},
    };
    // Entry i is the parent for cases[i]. The loop runs over cases, so a new case needs its parent
    // here at the same index.
    Object* containers[] = {Project(), Project(), macros, icons};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.type);
        Object* o = Add(containers[i], c.type);
        ASSERT_NE(o, nullptr);
        dialogs.Clear();
        EXPECT_FALSE(o->SetPropertiy("no such title", "1"));
        ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
        EXPECT_EQ(dialogs.MessageBoxes().back().Text.str(),
                  std::string(UnknownSentence) + "no such title\r\n" + c.setDetails);
        dialogs.Clear();
        PropertiyEditDataStruct e = o->EditTypeSelect("no such title");
        EXPECT_EQ(e.ValueText.str(), UnknownSentence);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
        EXPECT_EQ(dialogs.MessageBoxes().back().Text.str(),
                  std::string(UnknownSentence) + "no such title\r\n" + c.editDetails);
        // A known title: the returned record is the one filled.
        e = o->EditTypeSelect("名称");
        EXPECT_EQ(e.Title.str(), "名称");
        EXPECT_EQ(e.ValueText.str(), o->ItemName.str());
        // The project's shared EditData must hold the same value as the returned record.
        EXPECT_EQ(Project()->EditData.ValueText.str(), o->ItemName.str());
    }
}

// ---------------------------------------------------------------------------------------
// Macro device and macros

TEST_F(ContainerClassesTest, MacroHandlesNamesAndCopy) {
    // The macro device has handle 16384 and the first macro added to it takes the next number,
    // 16385.
    EXPECT_EQ(macros->Handle, 16384u);
    EXPECT_EQ(macros->ItemName.str(), "设备宏");
    MacroButtonObjectBaseClassV0100* m = AddMacro("x");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Handle, 16385u);
    EXPECT_NE(m->BatchCode, nullptr);
    EXPECT_EQ(macros->GetPropertiesList().str(), "名称");
    EXPECT_EQ(m->GetPropertiesList().str(), "名称");
    EXPECT_EQ(m->ShowPropertiesResultString().str(), "x");
    std::unique_ptr<Object> other(NewObject(otMacroDevice));
    other->ItemName = "Other";
    other->Content = "Cap";
    other->PageSwitch = 9;
    EXPECT_TRUE(macros->CopyFrom(other.get()));
    EXPECT_EQ(macros->ItemName.str(), "Other");
    // Copying between macro devices takes the name but leaves content and page switch alone,
    // unlike the fixed key containers above.
    EXPECT_NE(macros->Content.str(), "Cap");
    EXPECT_EQ(macros->PageSwitch, 0u);
    EXPECT_FALSE(macros->CopyFrom(m));
    EXPECT_FALSE(m->CopyFrom(macros));
    // A null stream is allowed here, since both types have no device data to write and return 0.
    EXPECT_EQ(macros->BuildDeviceData(nullptr), 0u);
    EXPECT_EQ(m->BuildDeviceData(nullptr), 0u);
}

TEST_F(ContainerClassesTest, LockedMacroDeviceRefusesButMacrosHaveNoLock) {
    MacroButtonObjectBaseClassV0100* m = AddMacro("x");
    ASSERT_NE(m, nullptr);
    macros->Locked = 1;
    // Both objects are locked, yet the macro accepts the new name: for this type the Locked field
    // does not stop SetPropertiy.
    m->Locked = 1;
    EXPECT_FALSE(macros->SetPropertiy("名称", "N"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(), std::string(UnknownSentence) + "名称 = N");
    EXPECT_TRUE(m->SetPropertiy("名称", "Renamed"));
    EXPECT_EQ(m->ItemName.str(), "Renamed");
}

// ---------------------------------------------------------------------------------------
// Icon library and icon images

TEST_F(ContainerClassesTest, MarkUsedGrowsUpToThePicture) {
    IconImageObjectBaseClassV0100* icon = AddIcon(32, 32, 1);
    ASSERT_NE(icon, nullptr);
    // The used state is reset so that the values below come from the MarkUsed calls alone.
    icon->Used = 0;
    icon->UsedWidth = icon->UsedHeight = 0;
    // Each side is limited to the picture on its own: 100 becomes 32, while 20 fits and stays.
    icon->MarkUsed(100, 20);
    EXPECT_EQ(icon->Used, 1);
    EXPECT_EQ(icon->UsedWidth, 32u);
    EXPECT_EQ(icon->UsedHeight, 20u);
    // A smaller request does not shrink the area, so the result does not depend on the order in
    // which users of the icon are visited.
    icon->MarkUsed(16, 16);
    EXPECT_EQ(icon->UsedWidth, 32u);
    EXPECT_EQ(icon->UsedHeight, 20u);
    // An icon made with size 0 has no picture, and marking it changes neither Used nor the width.
    IconImageObjectBaseClassV0100* bare = AddIcon(0, 0, 0);
    ASSERT_NE(bare, nullptr);
    bare->MarkUsed(10, 10);
    EXPECT_EQ(bare->Used, 0);
    EXPECT_EQ(bare->UsedWidth, 0u);
}

TEST_F(ContainerClassesTest, IconDefaultsCopyAndBaseColor) {
    IconImageObjectBaseClassV0100* icon = AddIcon(8, 6, 4);
    IconImageObjectBaseClassV0100* bare = AddIcon(0, 0, 0);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(icon->Width, 8);
    EXPECT_EQ(icon->Height, 6);
    EXPECT_EQ(bare->Width, 0);
    EXPECT_EQ(bare->Height, 0);
    EXPECT_EQ(icon->ItemName.str(), "图标0001");
    EXPECT_EQ(icons->ItemName.str(), "图标库");
    EXPECT_EQ(icons->GetPropertiesList().str(), "");
    EXPECT_EQ(icons->ShowPropertiesResultString().str(), "");
    EXPECT_EQ(icon->ShowPropertiesResultString().str(), "");

    // Gives the source a used area and a base colour of its own, so that what the copy takes and
    // what it leaves can both be seen.
    icon->MarkUsed(8, 6);
    icon->BaseColor = 2;
    ASSERT_TRUE(bare->CopyFrom(icon));
    EXPECT_EQ(bare->Used, 0);
    EXPECT_EQ(bare->UsedWidth, 0u);
    EXPECT_EQ(bare->UsedHeight, 0u);
    EXPECT_EQ(bare->BaseColor, 2u);
    ASSERT_NE(bare->Picture, nullptr);
    // The target gets a picture of its own with equal bytes. Sharing the pointer would tie the two
    // icons to one picture's lifetime.
    EXPECT_NE(bare->Picture, icon->Picture);
    EXPECT_EQ(PictureBytes(bare->Picture), PictureBytes(icon->Picture));
    EXPECT_EQ(bare->Width, 8);
    EXPECT_FALSE(bare->CopyFrom(icons));

    // Detection replaces the 2 set above with the value found for this picture. Without a picture,
    // as below, the old value stays.
    icon->DetectBaseColor();
    EXPECT_EQ(icon->BaseColor, 0u);
    std::unique_ptr<Object> none(NewObject(otIconImage));
    auto* noPicture = static_cast<IconImageObjectBaseClassV0100*>(none.get());
    noPicture->BaseColor = 3;
    noPicture->DetectBaseColor();
    EXPECT_EQ(noPicture->BaseColor, 3u);
}

TEST_F(ContainerClassesTest, LockedIconObjectsRefuse) {
    IconImageObjectBaseClassV0100* icon = AddIcon(4, 4, 1);
    ASSERT_NE(icon, nullptr);
    icon->Locked = 1;
    icons->Locked = 1;
    EXPECT_FALSE(icon->SetPropertiy("名称", "A"));
    EXPECT_FALSE(icons->SetPropertiy("名称", "B"));
    ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(), std::string(UnknownSentence) + "名称 = A");
    EXPECT_EQ(dialogs.MessageBoxes()[1].Text.str(), std::string(UnknownSentence) + "名称 = B");
    icon->Locked = 0;
    EXPECT_TRUE(icon->SetPropertiy("名称", "Named"));
    EXPECT_EQ(icon->ItemName.str(), "Named");
}

TEST_F(ContainerClassesTest, IconRecordBytes) {
    // Neighbours on both sides give the previous and next handles in the record real values to
    // compare.
    IconImageObjectBaseClassV0100* prev = AddIcon(2, 2, 1);
    IconImageObjectBaseClassV0100* icon = AddIcon(3, 2, 7);
    IconImageObjectBaseClassV0100* next = AddIcon(0, 0, 0);
    ASSERT_NE(icon, nullptr);
    icon->ItemName = "Pic";
    icon->Used = 1;
    // Four different bytes in each number show a wrong byte order or a field read at the wrong
    // offset.
    icon->UsedWidth = 0x01020304;
    icon->UsedHeight = 0x05060708;
    icon->BaseColor = 0x0A0B0C0D;
    TMemoryStream s;
    const uint32_t n = icon->WriteToBinaryFile(&s);
    const std::vector<uint8_t> b = StreamBytes(s);
    const std::vector<uint8_t> picture = PictureBytes(icon->Picture);
    const std::string kind = icon->ContainKind.str(), prefix = icon->NamePrefix.str();
    ASSERT_EQ(n, b.size());
    // A block of 216 bytes comes first, then the kind, the three letters of "Pic", the prefix and
    // the picture.
    ASSERT_EQ(b.size(), 216 + kind.size() + 3 + prefix.size() + picture.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "系统图标图像对象类V1.0");
    // The length at offset 32 counts the variable parts plus 4 and leaves the fixed block out.
    EXPECT_EQ(LeU32(b, 32), kind.size() + 3 + prefix.size() + picture.size() + 4);
    EXPECT_EQ(LeU16(b, 36), kind.size());
    EXPECT_EQ(LeU16(b, 38), 3);
    EXPECT_EQ(LeU16(b, 40), prefix.size());
    EXPECT_EQ(LeU16(b, 42), 0);
    EXPECT_EQ(LeU32(b, 44), picture.size());
    EXPECT_EQ(LeU32(b, 48), icon->Handle);
    EXPECT_EQ(LeU32(b, 52), icons->Handle);
    // Handles run from offset 48: the icon, its parent, this zero, then the previous and next
    // neighbours.
    EXPECT_EQ(LeU32(b, 56), 0u);
    EXPECT_EQ(LeU32(b, 60), prev->Handle);
    EXPECT_EQ(LeU32(b, 64), next->Handle);
    EXPECT_EQ(LeU16(b, 68), 3);
    EXPECT_EQ(LeU16(b, 70), 2);
    EXPECT_EQ(b[72], 1);
    EXPECT_EQ(b[73], 0);
    EXPECT_EQ(b[74], 0);
    EXPECT_EQ(b[75], 0);
    EXPECT_EQ(LeU32(b, 76), 0x01020304u);
    EXPECT_EQ(LeU32(b, 80), 0x05060708u);
    EXPECT_EQ(LeU32(b, 84), 0x0A0B0C0Du);
    // The rest of the fixed block, 216 - 88 = 128 bytes, is filled with 0xFF and not with zeros.
    for (int i = 88; i < 216; ++i)
        EXPECT_EQ(b[i], 0xFF) << i;
    EXPECT_EQ(std::string(b.begin() + 216, b.begin() + 216 + kind.size()), kind);
    EXPECT_EQ(std::string(b.begin() + 216 + kind.size(), b.begin() + 219 + kind.size()), "Pic");
    EXPECT_EQ(std::vector<uint8_t>(b.end() - picture.size(), b.end()), picture);
    EXPECT_EQ(icon->WriteToBinaryFile(nullptr), 0u);

    TMemoryStream none;
    ASSERT_GT(next->WriteToBinaryFile(&none), 0u);
    const std::vector<uint8_t> nb = StreamBytes(none);
    EXPECT_EQ(LeU32(nb, 44), 0u);
    none.SetPosition(0);
    std::unique_ptr<Object> back(NewObject(otIconImage));
    auto* backIcon = static_cast<IconImageObjectBaseClassV0100*>(back.get());
    // The reader starts with a picture in place, so a record of picture length 0 has to remove it
    // and not merely skip it.
    backIcon->Picture = MakePicture(2, 2, 0);
    ASSERT_TRUE(backIcon->ReadForBinaryStream(&none, 200));
    EXPECT_EQ(backIcon->Picture, nullptr);
    // The reader must stop exactly at the end of its record, because in a file the next record
    // begins there.
    EXPECT_EQ(none.Position(), none.Size());
}

TEST_F(ContainerClassesTest, IconRecordPictureIsDelimitedByItsLength) {
    IconImageObjectBaseClassV0100* icon = AddIcon(3, 3, 5);
    ASSERT_NE(icon, nullptr);
    TMemoryStream s;
    ASSERT_GT(icon->WriteToBinaryFile(&s), 0u);
    const std::vector<uint8_t> good = StreamBytes(s);
    const uint32_t length = LeU32(good, 44);
    // The picture is the last part of the record, so its start is found by counting back from the
    // end.
    const size_t pictureAt = good.size() - length;

    auto read = [&](const std::vector<uint8_t>& bytes, IconImageObjectBaseClassV0100* into) {
        TMemoryStream in;
        in.Write(bytes.data(), static_cast<int>(bytes.size()));
        in.SetPosition(0);
        return into->ReadForBinaryStream(&in, 200);
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        b[pictureAt] = 'X'; // not a picture
        cases.push_back({"bad magic", b});
    }
    {
        std::vector<uint8_t> b = good;
        records::PutU32(&b[44], length + 4);
        // The four extra bytes make the longer length available in the stream. The refusal must
        // then come from the picture not filling its length, not from missing data.
        b.insert(b.end(), 4, 0);
        cases.push_back({"length beyond the picture", b});
    }
    {
        std::vector<uint8_t> b = good;
        records::PutU32(&b[44], length - 4);
        cases.push_back({"length short of the picture", b});
    }
    {
        std::vector<uint8_t> b = good;
        // Near the 32-bit limit a careless sum wraps: 216 + 0xFFFFFFF0 gives 200 in 32 bits and
        // would look as if it fitted the data.
        records::PutU32(&b[44], 0xFFFFFFF0u);
        cases.push_back({"length past the data", b});
    }
    {
        std::vector<uint8_t> b = good;
        records::PutU32(&b[pictureAt + 4], 1000); // width beyond the stored pixels
        cases.push_back({"picture header beyond its length", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Object> back(NewObject(otIconImage));
        auto* into = static_cast<IconImageObjectBaseClassV0100*>(back.get());
        into->ItemName = "Before";
        EXPECT_FALSE(read(c.bytes, into));
        // A failed read leaves the object as it was: the name set before stays, no picture appears
        // and the handle remains 0.
        EXPECT_EQ(into->ItemName.str(), "Before");
        EXPECT_EQ(into->Picture, nullptr);
        EXPECT_EQ(into->Handle, 0u);
    }
    // Cuts the record at each length from 0 to one byte short, so the end of data falls once
    // inside every field.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::unique_ptr<Object> back(NewObject(otIconImage));
        auto* into = static_cast<IconImageObjectBaseClassV0100*>(back.get());
        ASSERT_FALSE(read(std::vector<uint8_t>(good.begin(), good.begin() + cut), into)) << cut;
        ASSERT_EQ(into->Handle, 0u);
    }
    std::unique_ptr<Object> back(NewObject(otIconImage));
    auto* into = static_cast<IconImageObjectBaseClassV0100*>(back.get());
    ASSERT_TRUE(read(good, into));
    EXPECT_EQ(PictureBytes(into->Picture), PictureBytes(icon->Picture));
    EXPECT_FALSE(into->ReadForBinaryStream(nullptr, 200));
}

TEST_F(ContainerClassesTest, PictureThatFailsRefusesTheWholeFile) {
    IconImageObjectBaseClassV0100* icon = AddIcon(3, 3, 5);
    ASSERT_NE(icon, nullptr);
    TMemoryStream image;
    ASSERT_TRUE(BuildIconLibFileImage(icons, image));
    std::vector<uint8_t> bytes = StreamBytes(image);
    // The picture's magic, after the head, the library's record and the icon's block.
    const std::vector<uint8_t> magic = {'K', 'Q', 'P', 'N'};
    // The search starts behind the 48 bytes of the head, the same number that ReadForBinaryFile
    // returns below.
    auto at = std::search(bytes.begin() + 48, bytes.end(), magic.begin(), magic.end());
    ASSERT_NE(at, bytes.end());
    *at = 'X';
    TMemoryStream damaged;
    damaged.Write(bytes.data(), static_cast<int>(bytes.size()));
    TMemoryStream completed;
    // Saved again through SaveWithCheckSum after the damage, so the head is still accepted and the
    // failure comes from reading the records.
    ASSERT_GT(SaveWithCheckSum(&damaged, &completed), 0u);
    ASSERT_EQ(icons->ReadForBinaryFile(&completed), 48u);
    ReadObjects back;
    // One bad picture makes the whole read fail, although the library's own record before it is
    // intact.
    EXPECT_FALSE(ReadAllRecords(Project(), &completed, 200, back));
}

} // namespace
