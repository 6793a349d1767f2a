// Whole project files: save, reopen and save again; the head and version rules;
// damaged and hostile files; saving through a temporary file.
#include "BatchCode.h"
#include "FileHead.h"
#include "ModelFixture.h"
#include "ObjectRecords.h"
#include "ProjectFile.h"

#include "Classes.h"
#include "StreamBytes.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Sets the file size and checksum of an image as a writer would.
void Reseal(Bytes& b) {
    Put32(b, 40, static_cast<uint32_t>(b.size()));
    Put32(b, 44, 0);
    Put32(b, 44, FileImageCheckSum(b.data(), b.size()));
}

// The start of every record in a project file image, in file order. The length field
// at 32 covers a record with its texts and entries but not the records of children.
std::vector<size_t> RecordOffsets(const Bytes& b) {
    std::vector<size_t> offsets;
    for (size_t at = FileHeadSize; at + 36 <= b.size() && LeU32(b, at + 32) >= 36;
         at += LeU32(b, at + 32))
        offsets.push_back(at);
    return offsets;
}

std::string DescriptionAt(const Bytes& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at),
                       strnlen(reinterpret_cast<const char*>(b.data() + at), 32));
}

// Empty when equal; otherwise the first differing offset, its record and the sizes.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
    if (a == b)
        return "";
    // The checksum follows any other difference; the first other one tells more.
    size_t i = 0;
    while (i < a.size() && i < b.size() && (a[i] == b[i] || (i >= 44 && i < 48)))
        ++i;
    size_t record = 0;
    for (size_t at : RecordOffsets(a))
        if (at <= i)
            record = at;
    return "offset " + std::to_string(i) + " (record at " + std::to_string(record) + ", " +
           DescriptionAt(a, record) + "), sizes " + std::to_string(a.size()) + "/" +
           std::to_string(b.size());
}

class ProjectFileTest : public ModelTest {
protected:
    // A project as the new-project command makes it, with a device holding a page of
    // every panel kind, a macro and an icon.
    void BuildFullProject(uint16_t model) {
        OpenProject(model);
        ProjectObjectBaseClassV0100* p = Project();
        AllProjectObjectBaseClassV0100* sys = Add(p, otSysDevice);
        ASSERT_NE(sys, nullptr);
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(Add(sys, otSysButton), nullptr);
        for (int i = 0; i < 9; ++i)
            ASSERT_NE(Add(sys, otButton), nullptr);
        AllProjectObjectBaseClassV0100* icons = Add(p, otIconLib);
        ASSERT_NE(icons, nullptr);
        MainForm->IconLibrary = icons;
        ASSERT_NE(Add(icons, otIconImage), nullptr);
        AllProjectObjectBaseClassV0100* macros = Add(p, otMacroDevice);
        ASSERT_NE(macros, nullptr);
        MainForm->MacroDevice = macros;
        ASSERT_NE(Add(macros, otMacroButton), nullptr);
        AllProjectObjectBaseClassV0100* system = Add(p, otForm);
        ASSERT_NE(system, nullptr);
        system->ItemName = "System Page";
        AllProjectObjectBaseClassV0100* device = Add(p, otDevice);
        ASSERT_NE(device, nullptr);
        AllProjectObjectBaseClassV0100* page = Add(device, otForm);
        ASSERT_NE(page, nullptr);
        for (uint16_t type : {otLabel, otKeystoke, otTime, otTiming, otLock, otButton, otData,
                              otVolumeBar, otSystemItem}) {
            AllProjectObjectBaseClassV0100* o = Add(page, type);
            ASSERT_NE(o, nullptr) << type;
            o->ItemName = AnsiString("对象") + IntToStr(type);
        }
        ASSERT_NE(Add(device, otFixedDevice), nullptr);
    }

    Bytes Save() {
        TMemoryStream s;
        EXPECT_GT(Project()->WriteToBinaryFile(&s), 0u);
        return StreamBytes(s);
    }

    // Opens an image the way the main window does; false when the head or a record is
    // refused (the project is then destroyed).
    bool Open(const Bytes& image) {
        delete MainForm->Project;
        MainForm->Project = nullptr;
        MainForm->CreateProject();
        TMemoryStream s;
        s.Write(image.data(), static_cast<int>(image.size()));
        ProjectFileLinks links;
        if (Project()->ReadForBinaryFile(&s) != FileHeadSize ||
            !ReadProjectRecords(Project(), &s, links)) {
            EXPECT_EQ(Project()->FirstItem, nullptr);
            EXPECT_EQ(Project()->ItemCount, 0);
            delete MainForm->Project;
            MainForm->Project = nullptr;
            return false;
        }
        MainForm->MacroDevice = links.MacroDevice;
        MainForm->IconLibrary = links.IconLibrary;
        Project()->ClearFileHandles();
        return true;
    }
};

class ProjectRoundTrip : public ProjectFileTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(ProjectRoundTrip, SaveOpenSaveIsByteIdentical) {
    BuildFullProject(GetParam());
    const Bytes first = Save();
    ASSERT_GT(first.size(), static_cast<size_t>(FileHeadSize));
    EXPECT_EQ(std::memcmp(first.data(), ProjectTypeText(ProjectType).c_str(), 32), 0);
    EXPECT_EQ(first[32] | (first[33] << 8), 200);
    EXPECT_EQ(Project()->Modified, 0);
    const std::vector<std::string> names = ChildNames(Project());

    ProjectType = 0; // the reader sets the globals from the head
    ASSERT_TRUE(Open(first));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    EXPECT_EQ(Project()->ModelNumber, GetParam());
    EXPECT_EQ(ProjectType, ProjectObjectBaseClassV0100::GetProjectType(GetParam()));
    EXPECT_EQ(ChildNames(Project()), names);
    EXPECT_NE(MainForm->MacroDevice, nullptr);
    EXPECT_NE(MainForm->IconLibrary, nullptr);
    for (AllProjectObjectBaseClassV0100* c = Project()->FirstItem; c != nullptr; c = c->NextItem)
        EXPECT_TRUE(ChildListConsistent(c)) << c->ItemName.c_str();
    // Reading changes what the record readers correct: the status-bar flags gain bits 1
    // to 7, and keys placed below the page (Top 20000) come back at Top 0, 12 high.
    const Bytes second = Save();
    ASSERT_EQ(second.size(), first.size());
    std::vector<size_t> corrected = {44, 45, 46, 47, FileHeadSize + 1102u};
    for (size_t at : RecordOffsets(first)) {
        const auto top = static_cast<int16_t>(first[at + 108] | (first[at + 109] << 8));
        if (at > FileHeadSize && top > static_cast<int>(ScreenHeight))
            corrected.insert(corrected.end(), {at + 108, at + 109, at + 114, at + 115});
    }
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != second[i]) {
            EXPECT_NE(std::find(corrected.begin(), corrected.end(), i), corrected.end())
                << FirstDifference(first, second);
        }
    EXPECT_EQ(second[FileHeadSize + 1102], 0xFE);

    // From then on the file is a fixed point.
    ASSERT_TRUE(Open(second));
    EXPECT_EQ(FirstDifference(Save(), second), "");
}

INSTANTIATE_TEST_SUITE_P(AllModels, ProjectRoundTrip, ::testing::Values(13, 14, 15));

// The image written after bytes a memory stream already holds, whatever room it was
// given, or into a file, is the image written alone.
TEST_F(ProjectFileTest, ImageAfterHeldBytesAndInAFileIsTheSame) {
    BuildFullProject(14);
    const Bytes alone = Save();
    const Bytes held = {9, 8, 7};
    TMemoryStream after;
    after.Write(held.data(), static_cast<int>(held.size()));
    ASSERT_EQ(Project()->WriteToBinaryFile(&after), alone.size());
    Bytes expected = held;
    expected.insert(expected.end(), alone.begin(), alone.end());
    EXPECT_EQ(StreamBytes(after), expected);
    // The same into a fresh stream, empty or holding bytes, given room too small or
    // enough for the whole image first.
    for (const int64_t room : {int64_t{0}, int64_t{100}, static_cast<int64_t>(expected.size())}) {
        for (const Bytes& start : {Bytes(), held}) {
            TMemoryStream stream;
            stream.SetCapacity(room);
            stream.Write(start.data(), static_cast<int>(start.size()));
            ASSERT_EQ(Project()->WriteToBinaryFile(&stream), alone.size());
            EXPECT_EQ(StreamBytes(stream), start.empty() ? alone : expected) << room;
        }
    }

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("m63-image-" + std::to_string(getpid()) + ".MFP"))
                                 .string();
    {
        TFileStream file{AnsiString(path), fmCreate};
        ASSERT_EQ(Project()->WriteToBinaryFile(&file), alone.size());
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    EXPECT_EQ(written, alone);
}

TEST_F(ProjectFileTest, ReopenedProjectKeepsVersionStatusFlagAndSmallObjects) {
    BuildFullProject(15);
    Project()->UserVersion = 150;
    Project()->StatusBarFlags = 0;
    AllProjectObjectBaseClassV0100* page = Project()->FirstItem;
    while (page != nullptr && page->ItemType != otDevice)
        page = page->NextItem;
    ASSERT_NE(page, nullptr);
    page = page->FirstItem;
    AllProjectObjectBaseClassV0100* label = page->FirstItem;
    label->Height = 5;
    label->Width = 3;
    ASSERT_TRUE(Open(Save()));
    EXPECT_EQ(Project()->UserVersion, 200);
    EXPECT_EQ(Project()->StatusBarFlags, 0xFE);
    AllProjectObjectBaseClassV0100* device = Project()->FindObjectByType(otDevice);
    ASSERT_NE(device, nullptr);
    label = device->FirstItem->FirstItem;
    EXPECT_EQ(label->Height, 5);
    EXPECT_EQ(label->Width, 3);
}

// A 12-byte password is saved as its first 8 bytes; the reopened project holds those
// 8 and saves them again.
TEST_F(ProjectFileTest, TwelveBytePasswordSavesAndReopensAsEight) {
    BuildFullProject(15);
    AllProjectObjectBaseClassV0100* lock = Project()->FindObjectByType(otLock);
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->SetPropertiy("密码", "密码密码密码"));
    Project()->StatusBarFlags = 0xFE; // as reading sets it
    const std::string saved = "密码密码";
    ASSERT_EQ(saved.size(), 8u);
    // The password is the last thing of the lock's record: entry block, then the text.
    auto expectSavedPassword = [&](const Bytes& file) {
        const std::string text(file.begin(), file.end());
        const size_t at = text.find(lock->Description.str());
        ASSERT_NE(at, std::string::npos);
        const size_t end = at + LeU32(file, at + 32);
        ASSERT_LE(end, file.size());
        EXPECT_EQ(LeU32(file, at + 48), CodeEntryBlockSize + saved.size());
        EXPECT_EQ(text.substr(end - saved.size(), saved.size()), saved);
        EXPECT_EQ(file[end - saved.size() - CodeEntryBlockSize + 4], saved.size());
    };
    const Bytes first = Save();
    expectSavedPassword(first);

    ASSERT_TRUE(Open(first));
    lock = Project()->FindObjectByType(otLock);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->UpCode->Text.str(), saved);
    EXPECT_EQ(lock->UpCode->Length, 8);
    // Saved again (reading corrects fields of other records, see the round trip); from
    // then on the file is a fixed point.
    const Bytes second = Save();
    expectSavedPassword(second);
    ASSERT_TRUE(Open(second));
    EXPECT_EQ(FirstDifference(Save(), second), "");
}

// (type text, version) -> accepted.
TEST_F(ProjectFileTest, TypeTextAndVersionTable) {
    struct Case {
        const char* text;
        uint16_t version;
        uint16_t model; // 0: refused
    };
    const Case cases[] = {
        {"KQ_Project_160x240_MonoColorV100", 100, 13},
        {"KQ_Project_160x240_MonoColorV100", 200, 13},
        {"KQ_Project_160x240_MonoColorV100", 99, 0},
        {"KQ_Project_160x240_MonoColorV100", 201, 0},
        {"KQ_Project_240x320_4096ColorV100", 150, 14},
        {"KQ_Project_240x320_4096ColorV100", 201, 0},
        {"KQ_Project_800x480_64K_ColorV100", 150, 15},
        {"KQ_Project_800x480_64K_ColorV100", 200, 15},
        {"KQ_Project_800x480_64K_ColorV100", 201, 0},
        {"KQ_Project_800x480_64K_Color", 200, 0},
        {"XPG_160x240MonoCV100", 200, 0},
    };
    BuildFullProject(13);
    const Bytes saved = Save();
    for (const Case& c : cases) {
        Bytes image = saved;
        std::memset(image.data(), 0, 32);
        std::memcpy(image.data(), c.text, std::strlen(c.text));
        Put16(image, 32, c.version);
        Reseal(image);
        dialogs.Clear();
        const bool opened = Open(image);
        EXPECT_EQ(opened, c.model != 0) << c.text << " " << c.version;
        if (opened)
            EXPECT_EQ(Project()->ModelNumber, c.model);
        else
            EXPECT_EQ(dialogs.MessageBoxes().size(), 1u) << c.text << " " << c.version;
    }
}

TEST_F(ProjectFileTest, EveryFlippedByteIsRefused) {
    OpenProject(15);
    ASSERT_NE(Add(Project(), otForm), nullptr);
    const Bytes saved = Save();
    for (size_t i = 0; i < saved.size(); ++i) {
        Bytes image = saved;
        image[i] ^= 0x01;
        TMemoryStream s;
        s.Write(image.data(), static_cast<int>(image.size()));
        dialogs.Clear();
        EXPECT_EQ(Project()->ReadForBinaryFile(&s), 0u) << "byte " << i;
        EXPECT_EQ(dialogs.MessageBoxes().size(), 1u) << "byte " << i;
    }
}

TEST_F(ProjectFileTest, ShortAndMissizedFilesAreRefusedAsDamaged) {
    OpenProject(15);
    const Bytes saved = Save();
    Bytes minusOne = saved;
    Put32(minusOne, 40, 0xFFFFFFFF);
    Bytes oneShort = saved;
    Put32(oneShort, 40, static_cast<uint32_t>(saved.size() - 1));
    Put32(oneShort, 44, 0);
    Put32(oneShort, 44, FileImageCheckSum(oneShort.data(), oneShort.size()));
    std::vector<Bytes> images{minusOne, oneShort};
    // The file cut short after every byte.
    for (size_t cut = 0; cut < saved.size(); ++cut)
        images.emplace_back(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    Project()->FileName = "/home/user/工程/demo.MFP";
    for (const Bytes& image : images) {
        TMemoryStream s;
        s.Write(image.data(), static_cast<int>(image.size()));
        dialogs.Clear();
        EXPECT_EQ(Project()->ReadForBinaryFile(&s), 0u) << image.size();
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1u) << image.size();
        EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(),
                  "由于文件被损坏，不能打开该文件：/home/user/工程/demo.MFP")
            << image.size();
    }
}

TEST_F(ProjectFileTest, HeadOnlyFilePassesTheHeadButHasNoProject) {
    OpenProject(15);
    const Bytes saved = Save();
    Bytes image(saved.begin(), saved.begin() + FileHeadSize);
    Reseal(image);
    EXPECT_FALSE(Open(image));
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

// A project with one page of three labels, and the offsets of its records.
class DamagedLinks : public ProjectFileTest {
public:
    void SetUp() override {
        ProjectFileTest::SetUp();
        OpenProject(15);
        AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
        for (int i = 0; i < 3; ++i)
            Add(page, otLabel);
        image = Save();
        offsets = RecordOffsets(image);
        ASSERT_EQ(offsets.size(), 5u);
        ASSERT_EQ(offsets.back() + LeU32(image, offsets.back() + 32), image.size());
    }
    // Offsets of handle fields: page record and leaf record.
    static constexpr size_t PageHandle = 52, PageActive = 60, PageCount = 84;
    static constexpr size_t LeafHandle = 80, LeafFirst = 92, LeafNext = 100;
    size_t Page() const { return offsets[1]; }
    size_t Label(int i) const { return offsets[2 + i]; }
    Bytes image;
    std::vector<size_t> offsets;
};

TEST_F(DamagedLinks, BrokenTreesAreRefusedWithNothingKept) {
    struct Case {
        const char* what;
        std::function<void(DamagedLinks&)> damage;
    };
    const Case cases[] = {
        {"chain longer than the count",
         [](DamagedLinks& t) { Put16(t.image, t.Page() + PageCount, 2); }},
        {"chain shorter than the count",
         [](DamagedLinks& t) { Put16(t.image, t.Page() + PageCount, 4); }},
        {"cycle",
         [](DamagedLinks& t) {
             Put32(t.image, t.Label(2) + LeafNext, LeU32(t.image, t.Label(0) + LeafHandle));
         }},
        {"duplicate handle",
         [](DamagedLinks& t) {
             Put32(t.image, t.Label(1) + LeafHandle, LeU32(t.image, t.Label(0) + LeafHandle));
         }},
        {"dangling next", [](DamagedLinks& t) { Put32(t.image, t.Label(0) + LeafNext, 0x7777); }},
        {"leaf with a child",
         [](DamagedLinks& t) {
             Put32(t.image, t.Label(0) + LeafFirst, LeU32(t.image, t.Label(1) + LeafHandle));
         }},
        {"page that is its own child",
         [](DamagedLinks& t) {
             Put32(t.image, t.Page() + 64, LeU32(t.image, t.Page() + PageHandle));
         }},
    };
    const Bytes good = image;
    for (const Case& c : cases) {
        image = good;
        c.damage(*this);
        Reseal(image);
        dialogs.Clear();
        EXPECT_FALSE(Open(image)) << c.what;
        EXPECT_TRUE(dialogs.MessageBoxes().empty()) << c.what;
    }
}

TEST_F(DamagedLinks, DanglingActiveLinkIsDroppedAndTheRestIsLinked) {
    Put32(image, Page() + PageActive, 0x7777);
    Reseal(image);
    ASSERT_TRUE(Open(image));
    AllProjectObjectBaseClassV0100* page = Project()->FirstItem;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ActiveItem, nullptr);
    EXPECT_EQ(page->ItemCount, 3);
    EXPECT_TRUE(ChildListConsistent(page));
}

TEST_F(DamagedLinks, RecordsOutOfOrderOrUnknownAreRefused) {
    const size_t projectEnd = Page();
    // A label before the project's record.
    Bytes swapped(image.begin(), image.begin() + FileHeadSize);
    swapped.insert(swapped.end(), image.begin() + Label(2), image.end());
    swapped.insert(swapped.end(), image.begin() + FileHeadSize, image.begin() + Label(2));
    // A second project record.
    Bytes twice = image;
    twice.insert(twice.end(), image.begin() + FileHeadSize, image.begin() + projectEnd);
    // A description no class has.
    Bytes unknown = image;
    std::memcpy(unknown.data() + Label(1), "NoSuchClass", 12);
    for (Bytes* b : {&swapped, &twice, &unknown}) {
        Reseal(*b);
        EXPECT_FALSE(Open(*b));
    }
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(ProjectFileTest, HostileRecordsAreRefused) {
    OpenProject(15);
    AllProjectObjectBaseClassV0100* page = Add(Project(), otForm);
    AllProjectObjectBaseClassV0100* button = Add(page, otButton);
    ASSERT_NE(button->BatchCode, nullptr);
    const Bytes saved = Save();
    const std::vector<size_t> at = RecordOffsets(saved);
    ASSERT_EQ(at.size(), 3u);
    const size_t leaf = at[2];
    ASSERT_EQ(DescriptionAt(saved, leaf), button->Description.c_str());
    // The key code list follows the block, the texts and the code entries.
    size_t list = leaf + 332;
    for (int i = 0; i < 5; ++i)
        list += saved[leaf + 38 + 2 * i] | (saved[leaf + 39 + 2 * i] << 8);
    for (int i = 0; i < 4; ++i)
        list += LeU32(saved, leaf + 48 + 4 * i);
    ASSERT_EQ(LeU32(saved, leaf + 64), 4u + 0u); // an empty list

    Bytes count257 = saved;
    Put16(count257, list, 257);
    Bytes longText = saved;
    Put16(longText, leaf + 40, 0xFFFF);
    Bytes truncated(saved.begin(), saved.end() - 100);
    Bytes truncatedProject(saved.begin(), saved.begin() + FileHeadSize + 1000);
    for (Bytes* b : {&count257, &longText, &truncated, &truncatedProject}) {
        Reseal(*b);
        EXPECT_FALSE(Open(*b));
    }
}

TEST_F(ProjectFileTest, SaveReplacesTheFileAndLeavesNoTemporary) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("m63-save-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "a.MFP";
    {
        std::ofstream old(target, std::ios::binary);
        old << std::string(100000, 'x');
    }
    OpenProject(15);
    Add(Project(), otForm);
    ASSERT_TRUE(SaveProjectFile(Project(), AnsiString(target.string())));
    EXPECT_EQ(Project()->Modified, 0);
    const Bytes expected = Save();
    std::ifstream in(target, std::ios::binary);
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A destination that cannot be written: the old file stays, the project stays modified.
    Project()->Modified = 1;
    const fs::path blocked = dir / "a.MFP" / "b.MFP";
    EXPECT_FALSE(SaveProjectFile(Project(), AnsiString(blocked.string())));
    EXPECT_EQ(Project()->Modified, 1);
    // A project whose chain is broken writes nothing at all.
    AllProjectObjectBaseClassV0100* page = Project()->FirstItem;
    Project()->ItemCount = 2;
    dialogs.Clear();
    EXPECT_FALSE(SaveProjectFile(Project(), AnsiString(target.string())));
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
    Project()->ItemCount = 1;
    EXPECT_EQ(Project()->Modified, 1);
    std::ifstream again(target, std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
              expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    (void)page;
    fs::remove_all(dir);
}

} // namespace

namespace {

// A device holding `levels` device-level containers in one chain (the device counted),
// each innermost one a page with a label.
void BuildNestedDevices(
    ProjectObjectBaseClassV0100* project, int levels,
    const std::function<AllProjectObjectBaseClassV0100*(AllProjectObjectBaseClassV0100*, uint16_t)>&
        add) {
    AllProjectObjectBaseClassV0100* container = add(project, otDevice);
    ASSERT_NE(container, nullptr);
    for (int i = 1; i < levels; ++i) {
        container = add(container, i % 2 == 1 ? otSysDevice : otFixedDevice);
        ASSERT_NE(container, nullptr);
    }
    AllProjectObjectBaseClassV0100* page = add(container, otForm);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(add(page, otLabel), nullptr);
}

} // namespace

// Device-level containers nest as the designer builds them (a device holding a system
// or fixed device); a file with deeper nesting is refused as an invalid project by the
// main window, whatever its depth, and nothing of it is kept.
TEST_F(ProjectFileTest, DeviceNestingDeeperThanTheDesignerBuildsIsRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("m63-nest-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto add = [this](AllProjectObjectBaseClassV0100* c, uint16_t type) { return Add(c, type); };
    struct Case {
        int levels;
        bool accepted;
    } const cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        OpenProject(15);
        BuildNestedDevices(Project(), c.levels, add);
        Project()->StatusBarFlags = 0xFE; // as reading sets it
        const Bytes image = Save();
        const fs::path file = dir / "nested.MFP";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(image.data()),
                      static_cast<std::streamsize>(image.size()));
        }
        EXPECT_EQ(Open(image), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(FirstDifference(Save(), image), "");
        }

        dialogs.Clear();
        delete MainForm->Project;
        MainForm->Project = nullptr;
        MainForm->OpenProjectFile(AnsiString(file.string()));
        if (c.accepted) {
            ASSERT_NE(Project(), nullptr);
            EXPECT_TRUE(dialogs.MessageBoxes().empty());
            MainForm->MMCloseProjectClick(nullptr);
            ASSERT_EQ(Project(), nullptr);
            MainForm->CreateProject();
        } else {
            EXPECT_EQ(Project(), nullptr);
            ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
            EXPECT_EQ(dialogs.MessageBoxes()[0].Text.str(), "工程文件无效");
            MainForm->CreateProject();
        }
    }
    fs::remove_all(dir);
}
