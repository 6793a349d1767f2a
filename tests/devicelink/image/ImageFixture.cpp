/*
 * Builds the designer state that the image tests run on and checks the images made from it. SetUp
 * creates the forms, NewProject and AddDevice build an object tree under MainForm, and Body turns
 * that tree into bytes whose layout WalkImageBody checks. DesignerTestKeys creates a key file once
 * per program and pairs the reader's check keys with the signing keys. Tests share the global
 * forms, ProjectType and the variable M63_SIGNING_KEYS. DeviceWord and DeviceLong take the byte
 * order from ProjectType, so bytes must be read while the project type they were built for is
 * still set.
 */
#include "ImageFixture.h"

#include "Classes.h"
#include "DeviceImage.h"
#include "ProjectImage.h"
#include "About.h"
#include "Marn.h"
#include "Option.h"
#include "Startup.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {
// A private folder that is removed when the test program ends.
struct KeyFolder {
    KeyFolder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "m63-image-keysXXXXXX").string();
        // mkdtemp overwrites the six X in place, hence the writable string. If it fails, Path
        // stays empty and the destructor removes nothing.
        if (mkdtemp(name.data()) != nullptr)
            Path = name;
    }
    ~KeyFolder() {
        if (!Path.empty())
            std::filesystem::remove_all(Path);
    }
    std::string Path;
};
} // namespace

std::string TestKeyFilePath() {
    // Created on the first call and destroyed at program end, so each call gives the same path and
    // the key file outlives single tests.
    static KeyFolder folder;
    return folder.Path + "/signing-keys";
}

const SigningKeySet& DesignerTestKeys() {
    static SigningKeySet keys;
    static std::once_flag once;
    // A return from the lambda counts as done, so after a failure later calls do not retry and get
    // the default-constructed set.
    std::call_once(once, [] {
        // A key file named by the setting must exist.
        SigningKeySet made;
        // The folder is new, so a result other than Created means that no fresh key file was made.
        if (LoadOrCreateSigningKeys(TestKeyFilePath(), made) != KeyFileResult::Created)
            return;
        // Set before the program is asked for its keys, so that they come from the test's file.
        setenv("M63_SIGNING_KEYS", TestKeyFilePath().c_str(), 1);
        const SigningKeySet* program = ProgramSigningKeys();
        if (program == nullptr)
            return;
        // Taken from the program and not from made, so the tests hold the keys the program signs
        // with. It is a copy, so filling in the check keys leaves the program's set alone.
        keys = *program;
        // DecodeDownloadFile opens blocks 0 and 4-7 with the check keys.
        const int blocks[5] = {0, 4, 5, 6, 7};
        // i is the slot among the check keys and blocks[i] the signing key it must match: for i =
        // 2, PdcCheckKeys[2] gets the public part of ImageSigningKeys[5].
        for (int i = 0; i < 5; ++i) {
            const RsaPrivateKeyRecord& key = keys.ImageSigningKeys[blocks[i]];
            RsaPublicKeyRecord& check = keys.PdcCheckKeys[i];
            std::copy(std::begin(key.bits), std::end(key.bits), std::begin(check.bits));
            std::copy(std::begin(key.modulus), std::end(key.modulus), std::begin(check.modulus));
            std::copy(std::begin(key.publicExponent), std::end(key.publicExponent),
                      std::begin(check.exponent));
        }
    });
    return keys;
}

void ImageTest::SetUp() {
    CreateStartupForms();
    ASSERT_NE(MainForm, nullptr);
}

void ImageTest::TearDown() {
    delete MarnForm;
    delete AboutBox;
    delete OptionForm;
    delete MainForm;
    MainForm = nullptr;
    // Lets pending Qt events run before the next test creates its forms.
    QCoreApplication::processEvents();
}

void ImageTest::CloseProject() {
    if (Project() == nullptr)
        return;
    // Cleared first so that the close command finds no unsaved changes to ask about.
    Project()->Modified = 0;
    MainForm->MMCloseProjectClick(MainForm);
}

// Model 15 goes through the real command; other models repeat its steps here, so a change to the
// command has to be carried over. The model must be a valid index into ScreenSizeTable. Any open
// project is closed and its changes dropped.
ProjectObjectBaseClassV0100* ImageTest::NewProject(uint16_t model) {
    CloseProject();
    if (model == 15) {
        MainForm->NewPrjClick(nullptr);
        return Project();
    }
    // The new-project command's steps for another screen model.
    ScreenWidth = ScreenSizeTable[model].Width;
    ScreenHeight = ScreenSizeTable[model].Height;
    // The screen size and ProjectType are globals and are set before CreateProject runs.
    // ProjectType later decides the byte order in DeviceWord and DeviceLong.
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
    MainForm->CreateProject();
    ProjectObjectBaseClassV0100* project = Project();
    project->ModelNumber = model;
    auto* system = Add<SysDeviceObjectBaseClassV0100>(project);
    for (int i = 0; i < 4; ++i)
        Add<SysButtonObjectBaseClassV0100>(system);
    for (int i = 0; i < 9; ++i)
        Add<ButtonObjectBaseClassV0100>(system);
    // The order of these additions fixes the child indexes; tests fetch the page as
    // Child(Project(), 3).
    MainForm->IconLibrary = Add<IconLibObjectBaseClassV0100>(project);
    MainForm->MacroDevice = Add<MacroDeviceObjectBaseClassV0100>(project);
    auto* page = Add<FormObjectBaseClassV0100>(project);
    page->ItemName = "System Page";
    project->Modified = 1;
    return project;
}

// The system device with its 4 + 9 buttons comes before the pages, so the first page is
// Child(device, 1). With pages = 0 the device holds the system device alone.
DeviceObjectBaseClassV0100* ImageTest::AddDevice(int pages) {
    auto* device = Add<DeviceObjectBaseClassV0100>(Project());
    auto* system = Add<SysDeviceObjectBaseClassV0100>(device);
    for (int i = 0; i < 4; ++i)
        Add<SysButtonObjectBaseClassV0100>(system);
    for (int i = 0; i < 9; ++i)
        Add<ButtonObjectBaseClassV0100>(system);
    for (int i = 0; i < pages; ++i)
        Add<FormObjectBaseClassV0100>(device);
    return device;
}

// Follows NextItem index times from the first child: 0 gives the first, 3 the fourth. An index
// past the last child gives nullptr.
AllProjectObjectBaseClassV0100* ImageTest::Child(AllProjectObjectBaseClassV0100* container,
                                                 int index) {
    AllProjectObjectBaseClassV0100* child = container->FirstItem;
    for (int i = 0; i < index && child != nullptr; ++i)
        child = child->NextItem;
    return child;
}

Bytes ImageTest::Body() {
    TMemoryStream body;
    try {
        // A refused build throws ImageBuildError and becomes an empty result; other exceptions
        // pass through to the test.
        BuildProjectImageBody(Project(), &body);
    } catch (const ImageBuildError&) {
        return {};
    }
    const auto* p = static_cast<const uint8_t*>(body.Memory());
    // Copied out because the stream and its memory end with this method.
    return Bytes(p, p + body.Size());
}

Bytes ImageTest::RecordOf(AllProjectObjectBaseClassV0100* object) {
    TMemoryStream stream;
    object->BuildDeviceData(&stream);
    const auto* p = static_cast<const uint8_t*>(stream.Memory());
    // The null check covers an object that writes nothing, whose stream has no memory to point to.
    return p == nullptr ? Bytes() : Bytes(p, p + stream.Size());
}

// The bytes 12 34 (hex) read as 0x1234, or as 0x3412 when ProjectType is 6. Reading past the end
// throws std::out_of_range through at().
uint16_t DeviceWord(const Bytes& b, size_t at) {
    if (ProjectType == 6)
        return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
    return static_cast<uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

// Collects the most significant byte first, so for ProjectType 6 the index runs backwards from at
// + 3. The bytes 00 00 04 00 give 1024, or 262144 for type 6.
uint32_t DeviceLong(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t index =
            ProjectType == 6 ? at + 3 - static_cast<size_t>(i) : at + static_cast<size_t>(i);
        v = (v << 8) | b.at(index);
    }
    return v;
}

namespace {

// Checks and walks by the lengths alone; every failure names where it happened.
class Walker {
public:
    // Keeps a reference, so the bytes must outlive the walker.
    explicit Walker(const Bytes& b) : b_(b) {}

    void Fail(size_t at, const std::string& what) {
        // Keeps the first failure alone, since later ones often just follow from it. Checking may
        // go on after a failure, but the loops stop once Ok() is false.
        if (error_.empty()) {
            std::ostringstream s;
            s << what << " at body offset " << at;
            error_ = s.str();
        }
    }
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    bool Fits(size_t at, size_t length, size_t end, const char* what) {
        // Zero is refused because a record of no length would leave a walk standing still. A
        // record at 74 with length 30 fails under a parent that ends at 100, since 104 lies past
        // it.
        if (length == 0 || at + length > end || at + length > b_.size()) {
            Fail(at, std::string(what) + " length out of its parent");
            return false;
        }
        return true;
    }

    // A sub-record block; its end.
    size_t Block(size_t at, size_t end) {
        // The head takes six bytes: the length in four, the sub-record count at 4 and the marker
        // at 5. A block that does not fit returns the parent's end, which gives the caller an
        // offset to go on with.
        if (at + 6 > end)
            return Fail(at, "block head past end"), end;
        const uint32_t length = DeviceLong(b_, at);
        if (!Fits(at, length, end, "block"))
            return end;
        if (length % 2 != 0)
            Fail(at, "odd block length");
        if (b_[at + 5] != 0xFF)
            Fail(at + 5, "block marker");
        size_t p = at + 6;
        const size_t blockEnd = at + length;
        for (int i = 0; i < b_[at + 4] && Ok(); ++i) {
            const uint32_t sub = DeviceLong(b_, p);
            // The length of a sub-record includes its own six-byte head, so a smaller value cannot
            // be right.
            if (sub < 6 || !Fits(p, sub, blockEnd, "sub-record"))
                return Fail(p, "sub-record"), blockEnd;
            if (b_[p + 5] != 0xFF)
                Fail(p + 5, "sub-record marker");
            p += sub;
        }
        // One 0xFF may follow the sub-records to keep the length even: a head of 6 and a
        // sub-record of 7 make 13, and the pad brings the block to 14.
        if (p != blockEnd && !(p + 1 == blockEnd && b_[p] == 0xFF))
            Fail(p, "block holds more than its sub-records and the pad");
        return blockEnd;
    }

    // A panel object record; its end.
    size_t ObjectRecord(size_t at, size_t end) {
        const uint32_t length = DeviceLong(b_, at);
        if (!Fits(at, length, end, "object record"))
            return end;
        if (b_[at + 23] != 0x33)
            Fail(at + 23, "object record marker");
        // The record is a 32-byte head and one block, and the block must end exactly where the
        // record does.
        if (Block(at + 32, at + length) != at + length)
            Fail(at, "object record longer than head and block");
        return at + length;
    }

    // The first long is the distance from the page start to its first object, the second the
    // length of the page with all its objects. Byte 12 counts the objects and byte 13 tells a
    // project page (4) from a device page (0). The title block at 22 has one sub-record on a
    // device page and none on a project page.
    size_t Page(size_t at, size_t end, bool ofProject) {
        const uint32_t first = DeviceLong(b_, at);
        const uint32_t length = DeviceLong(b_, at + 4);
        if (!Fits(at, length, end, "page"))
            return end;
        if (b_[at + 13] != (ofProject ? 4 : 0))
            Fail(at + 13, "page placement byte");
        const size_t blockEnd = Block(at + 22, at + length);
        if (blockEnd != at + first)
            Fail(at, "first object offset");
        if (b_[at + 22 + 4] != (ofProject ? 0 : 1))
            Fail(at + 26, "title sub-record count");
        size_t p = at + first;
        for (int i = 0; i < b_[at + 12] && Ok(); ++i)
            p = ObjectRecord(p, at + length);
        if (Ok() && p != at + length)
            Fail(p, "page length and its objects differ");
        return at + length;
    }

    size_t KeyContainer(size_t at, size_t end) {
        const uint32_t first = DeviceLong(b_, at);
        const uint32_t length = DeviceLong(b_, at + 4);
        if (!Fits(at, length, end, "key container"))
            return end;
        // The block here is an empty head, so 22 + 6 = 28 is where the first key starts.
        if (first != 28 || Block(at + 22, at + length) != at + 28)
            Fail(at, "key container head");
        size_t p = at + first;
        for (int i = 0; i < b_[at + 12] && Ok(); ++i)
            p = ObjectRecord(p, at + length);
        if (Ok() && p != at + length)
            Fail(p, "key container length and its keys differ");
        return at + length;
    }

    size_t Device(size_t at, size_t end) {
        const uint32_t first = DeviceLong(b_, at);
        const uint32_t length = DeviceLong(b_, at + 4);
        if (!Fits(at, length, end, "device"))
            return end;
        if (Block(at + 22, at + length) != at + first)
            Fail(at, "device head length");
        if (b_[at + 26] != 1)
            Fail(at + 26, "name block count");
        size_t p = at + first;
        // Byte 13 of each child selects its form. A child that is not a key container goes to
        // Page, which then insists on 0 there. at() throws if the count leads past the body.
        for (int i = 0; i < b_[at + 12] && Ok(); ++i)
            p = b_.at(p + 13) == 1 ? KeyContainer(p, at + length) : Page(p, at + length, false);
        if (Ok() && p != at + length)
            Fail(p, "device length and its children differ");
        return at + length;
    }

    size_t IconLibrary(size_t at, size_t end) {
        const uint32_t length = DeviceLong(b_, at + 4);
        if (!Fits(at, length, end, "icon library"))
            return end;
        if (DeviceLong(b_, at) != 28)
            Fail(at, "icon library head length");
        size_t p = at + 28;
        // Icons are counted in a word at offset 8, in device byte order, unlike the single count
        // byte at 12 in pages and devices.
        for (int i = 0; i < DeviceWord(b_, at + 8) && Ok(); ++i) {
            const uint32_t icon = DeviceLong(b_, p);
            // Fits has recorded the failure by now, so the length check after the loop is skipped.
            if (!Fits(p, icon, at + length, "icon"))
                break;
            if (icon % 2 != 0)
                Fail(p, "odd icon record");
            p += icon;
        }
        if (Ok() && p != at + length)
            Fail(p, "icon library length and its icons differ");
        return at + length;
    }

    void Body() {
        // An empty body, as ImageTest::Body returns for a refused build, fails here.
        if (b_.size() < 74)
            return Fail(0, "short image head");
        // The head states its own length at 34 and that of the whole body at 38; byte 52 counts
        // the child records that follow from offset 74.
        if (DeviceLong(b_, 34) != 74)
            Fail(34, "image head length");
        if (DeviceLong(b_, 38) != b_.size())
            Fail(38, "body length");
        size_t p = 74;
        for (int i = 0; i < b_[52] && Ok(); ++i) {
            // The type byte at 13 and the lengths are read before the record's own size is
            // checked, so its fixed 22 bytes must be there.
            if (p + 22 > b_.size())
                return Fail(p, "child record past the end");
            switch (b_[p + 13]) {
            case 4:
                p = Page(p, b_.size(), true);
                break;
            case 0:
                p = Device(p, b_.size());
                break;
            case 1:
                p = KeyContainer(p, b_.size());
                break;
            case 2:
                p = IconLibrary(p, b_.size());
                break;
            default:
                return Fail(p, "unknown child record");
            }
        }
        // The children must fill the body exactly, so a count that is too low shows up as leftover
        // bytes.
        if (Ok() && p != b_.size())
            Fail(p, "bytes after the last child record");
    }

private:
    const Bytes& b_;
    std::string error_;
};

} // namespace

::testing::AssertionResult WalkImageBody(const Bytes& body) {
    Walker walker(body);
    // The walk returns nothing; its outcome stays in the walker, and the first failure with its
    // offset becomes the test message.
    walker.Body();
    if (walker.Ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << walker.Error();
}
