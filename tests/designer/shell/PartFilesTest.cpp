// Saving page, device, icon library and macro device files and merging them into
// the open project.
#include "BatchCode.h"
#include "Classes.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FileHead.h"
#include "FixedKeyContainers.h"
#include "FormObjectBaseClassV0100.h"
#include "Gbk.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MacroObjects.h"
#include "PanelObjects.h"
#include "ProjectFile.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ShellFixture.h"
#include "ShellHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

// Follows the sibling chain but stops at ItemCount too, so a chain and a count that disagree show
// up as a wrong size instead of an endless loop.
std::vector<Object*> CountedChildrenOf(Object* container) {
    std::vector<Object*> children;
    Object* c = container->FirstItem;
    for (int i = 0; i < container->ItemCount && c != nullptr; ++i, c = c->NextItem)
        children.push_back(c);
    return children;
}

// The handles that a key's links point to, in entry order; entries of other kinds are skipped.
std::vector<uint32_t> LinkTargets(Object* key) {
    std::vector<uint32_t> targets;
    for (int i = 0; i < key->BatchCode->Count; ++i)
        if (key->BatchCode->Entries[i].Kind == bcLink)
            targets.push_back(LinkTargetHandle(key->BatchCode->Entries[i].Text));
    return targets;
}

// Gives each test a new project with an empty macro device and icon library, and a temporary
// directory that is removed with the fixture.
class PartFiles : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        MainForm->NewPrjClick(MainForm);
        ASSERT_NE(Project(), nullptr);
        ASSERT_NE(MainForm->MacroDevice, nullptr);
        ASSERT_NE(MainForm->IconLibrary, nullptr);
    }

    ProjectObjectBaseClassV0100* Project() { return MainForm->Project; }
    Object* Macros() { return MainForm->MacroDevice; }
    Object* Icons() { return MainForm->IconLibrary; }
    // Dialogs and commands take program paths, while the file helpers below use the native Qt path
    // of the same directory.
    AnsiString Path(const char* name) const {
        return vcl::FromNativePath((dir_.path() + "/" + QString::fromUtf8(name)).toStdString());
    }
    bool Exists(const char* name) const {
        return QFileInfo::exists(dir_.path() + "/" + QString::fromUtf8(name));
    }
    std::string ReadBytes(const char* name) const {
        QFile f(dir_.path() + "/" + QString::fromUtf8(name));
        // A file that cannot be opened gives a marker text, so a comparison with expected content
        // fails visibly.
        if (!f.open(QIODevice::ReadOnly))
            return "<unreadable>";
        const QByteArray data = f.readAll();
        return std::string(data.constData(), static_cast<size_t>(data.size()));
    }
    // The image completed with its size and checksum into the file.
    void WriteImage(const char* name, TMemoryStream& image) {
        // Hand-made images need the size and checksum of a real file; otherwise the load would
        // stop there and the records under test would not be reached.
        TMemoryStream completed;
        ASSERT_NE(SaveWithCheckSum(&image, &completed), 0u);
        QFile f(dir_.path() + "/" + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(static_cast<const char*>(completed.Memory()), completed.Size());
    }

    // Makes an object of the given type and appends it to the container. A refused object is
    // reported, but the test goes on.
    template <class T> T* Add(Object* container) {
        auto* object = new T();
        EXPECT_TRUE(container->AddItem(object));
        return object;
    }
    IconImageObjectBaseClassV0100* AddIcon(Gdiplus::ARGB color) {
        auto* icon = Add<IconImageObjectBaseClassV0100>(Icons());
        icon->Picture = SolidPicture(color);
        return icon;
    }
    // The system page is the form directly below the project; other pages belong to a device.
    Object* SystemPage() {
        for (Object* c : CountedChildrenOf(Project()))
            if (c->ItemType == otForm)
                return c;
        return nullptr;
    }
    std::vector<Object*> Devices() {
        std::vector<Object*> devices;
        for (Object* c : CountedChildrenOf(Project()))
            if (c->ItemType == otDevice)
                devices.push_back(c);
        return devices;
    }
    // Sets the whole chain of activation, project to parent to object, and the project's current
    // item. For a device or the system page the parent is the project itself, so the first step
    // falls away.
    void MakeActive(Object* object) {
        Object* parent = object->ParentItem;
        if (parent != Project())
            Project()->ActivationItem(parent);
        parent->ActivationItem(object);
        Project()->CurrentItem = object;
    }

    // A device with a page holding two keys: the first shows an icon and links to a
    // macro, to the second key and to a key of another page; a second page holds
    // that other key.
    struct Sample {
        Object* device;
        Object* page;
        Object* key1;
        Object* key2;
        Object* otherPage;
        Object* otherKey;
        IconImageObjectBaseClassV0100* icon;
        Object* macro;
    };
    Sample BuildSample() {
        Sample s{};
        s.device = Add<DeviceObjectBaseClassV0100>(Project());
        // Added before the main page, so the order of the device's children is other page, page.
        // The tests rely on these indexes.
        s.otherPage = Add<FormObjectBaseClassV0100>(s.device);
        s.otherKey = Add<KeystokeObjectBaseClassV0100>(s.otherPage);
        s.page = Add<FormObjectBaseClassV0100>(s.device);
        s.key1 = Add<KeystokeObjectBaseClassV0100>(s.page);
        s.key2 = Add<KeystokeObjectBaseClassV0100>(s.page);
        s.icon = AddIcon(0xFF103050);
        // A key refers to its icon twice, by handle and by picture pointer. A merge has to move
        // both to the merged icon.
        s.key1->IconHandle = s.icon->Handle;
        s.key1->IconPicture = s.icon->Picture;
        Add<MacroButtonObjectBaseClassV0100>(Macros()); // not used by the page
        s.macro = Add<MacroButtonObjectBaseClassV0100>(Macros());
        s.macro->ItemName = "开机宏";
        // The positions 0, 1 and 2 fix the order macro, second key, foreign key that LinkTargets
        // returns.
        EXPECT_TRUE(s.key1->InsertLinkEntry(s.macro, 0));
        EXPECT_TRUE(s.key1->InsertLinkEntry(s.key2, 1));
        EXPECT_TRUE(s.key1->InsertLinkEntry(s.otherKey, 2));
        // A switch to the key's own page, to show that a merged key leads to the merged page and
        // not to the original.
        s.key2->PageSwitch = s.page->Handle;
        MakeActive(s.page);
        return s;
    }

    // The file name must be queued before the command, which asks for it at once. The page saved
    // is the active one, and the name may come without an extension.
    void SavePage(const char* name) {
        dialogs.AnswerFileDialog(Path(name));
        MainForm->SaveFormClick(MainForm);
    }
    void OpenPage(const char* name) {
        dialogs.AnswerFileDialog(Path(name));
        MainForm->L1Click(MainForm);
    }
    void OpenDevice(const char* name) {
        dialogs.AnswerFileDialog(Path(name));
        MainForm->R2Click(MainForm);
    }

    QTemporaryDir dir_;
};

TEST_F(PartFiles, APageSavedAndMergedTwiceGivesTwoPagesWithTheirOwnIconsAndMacros) {
    Sample s = BuildSample();
    SavePage("sample");
    ASSERT_TRUE(Exists("sample.XPG"));
    // Searching backwards from position 0 finds the text only at the very start, so this asks
    // whether the file begins with the page type text.
    EXPECT_EQ(ReadBytes("sample.XPG").rfind(PageFileTypeText.str(), 0), 0u);
    EXPECT_EQ(dialogs.FileDialogs().back().Filter, "Page file (*.XPG)|*.XPG");

    // Cleared so that the flag seen below can only come from the merges.
    Project()->Modified = 0;
    OpenPage("sample.XPG");
    OpenPage("sample.XPG");
    EXPECT_TRUE(Project()->Modified);
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    // Two pages of the sample and one from each merge. Merged objects are appended, so indexes 2
    // and 3 are the copies.
    ASSERT_EQ(pages.size(), 4u);
    // Every icon is added again: the library holds duplicates.
    ASSERT_EQ(Icons()->ItemCount, 3);
    // Only the macro the page uses came with it.
    ASSERT_EQ(Macros()->ItemCount, 4);
    EXPECT_NE(pages[2]->Handle, pages[3]->Handle);

    for (int n = 0; n < 2; ++n) {
        Object* merged = pages[2 + n];
        std::vector<Object*> keys = CountedChildrenOf(merged);
        ASSERT_EQ(keys.size(), 2u);
        // One original icon and two original macros come first in their containers, hence the
        // offsets 1 and 2 before the copies.
        Object* icon = CountedChildrenOf(Icons())[1 + n];
        Object* macro = CountedChildrenOf(Macros())[2 + n];
        EXPECT_EQ(macro->ItemName, "开机宏");
        EXPECT_EQ(keys[0]->IconHandle, icon->Handle);
        EXPECT_EQ(keys[0]->IconPicture, static_cast<IconImageObjectBaseClassV0100*>(icon)->Picture);
        EXPECT_EQ(PixelOf(keys[0]->IconPicture), 0xFF103050u);
        // The macro link follows the macro, the key link the merged key; the link to
        // a key the file does not hold is dropped.
        EXPECT_EQ(LinkTargets(keys[0]), (std::vector<uint32_t>{macro->Handle, keys[1]->Handle}));
        EXPECT_EQ(keys[1]->PageSwitch, merged->Handle);
    }
    // The original keeps its links.
    EXPECT_EQ(LinkTargets(s.key1).size(), 3u);
    // The page merged last becomes the current one, in the project as well as in its device.
    EXPECT_EQ(Project()->CurrentItem, pages[3]);
    EXPECT_EQ(s.device->ActiveItem, pages[3]);

    // One undo removes everything the last merge added.
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(CountedChildrenOf(s.device).size(), 3u);
    EXPECT_EQ(Icons()->ItemCount, 2);
    EXPECT_EQ(Macros()->ItemCount, 3);
    ASSERT_TRUE(Project()->Redo());
    // Redo makes the objects anew, so page, icon and key are looked up again instead of using the
    // pointers from before the undo.
    pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(Icons()->ItemCount, 3);
    EXPECT_EQ(Macros()->ItemCount, 4);
    // The key shows the picture of the icon made again with it.
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(CountedChildrenOf(Icons())[2]);
    Object* key = CountedChildrenOf(pages[3])[0];
    EXPECT_EQ(key->IconHandle, icon->Handle);
    EXPECT_EQ(key->IconPicture, icon->Picture);
}

// The system page lies outside any device. It can be saved like another page, and merging it makes
// an ordinary page in the active device.
TEST_F(PartFiles, TheSystemPageIsSavedWhenItIsActive) {
    Sample s = BuildSample();
    auto* label = Add<LabelObjectBaseClassV0100>(SystemPage());
    label->ItemName = "系统标签";
    MakeActive(SystemPage());
    ASSERT_TRUE(MainForm->HasActivePage());
    SavePage("system");
    ASSERT_TRUE(Exists("system.XPG"));

    // The merge goes to the device of the active page, so a page of the sample has to be active
    // again first.
    MakeActive(s.page);
    OpenPage("system.XPG");
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<Object*> objects = CountedChildrenOf(pages[2]);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->ItemName, "系统标签");
}

// Nests a system device in the device and fixed keys on its page, to show that objects two levels
// down arrive in the right parent and leave with the same undo.
TEST_F(PartFiles, ADeviceMergeIsUndoneInOneStep) {
    Sample s = BuildSample();
    auto* sys = Add<SysDeviceObjectBaseClassV0100>(s.device);
    Add<SysButtonObjectBaseClassV0100>(sys);
    Add<ButtonObjectBaseClassV0100>(sys);
    auto* fixed = Add<FixedDeviceObjectBaseClassV0100>(s.page);
    Add<ButtonObjectBaseClassV0100>(fixed);
    MakeActive(s.device);
    dialogs.AnswerFileDialog(Path("dev.a.b"));
    MainForm->D3Click(MainForm);
    // The extension takes the place of the last one of the name.
    ASSERT_TRUE(Exists("dev.a.XDC"));
    EXPECT_EQ(ReadBytes("dev.a.XDC").rfind(DeviceFileTypeText.str(), 0), 0u);

    OpenDevice("dev.a.XDC");
    std::vector<Object*> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    Object* merged = devices[1];
    std::vector<Object*> children = CountedChildrenOf(merged);
    // Two pages and the system device, in the order in which they were added.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->ItemType, otForm);
    EXPECT_EQ(children[1]->ItemType, otForm);
    EXPECT_EQ(children[2]->ItemType, otSysDevice);
    EXPECT_EQ(children[2]->ItemCount, 2);
    std::vector<Object*> keys = CountedChildrenOf(children[1]);
    // The two keys of the sample and the fixed device behind them.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2]->ItemType, otFixedDevice);
    EXPECT_EQ(keys[2]->ItemCount, 1);
    EXPECT_EQ(Icons()->ItemCount, 2);
    EXPECT_EQ(Macros()->ItemCount, 3);
    Object* otherKey = CountedChildrenOf(children[0])[0];
    Object* macro = CountedChildrenOf(Macros())[2];
    // Inside a device file the key of the other page is present: its link stays.
    EXPECT_EQ(LinkTargets(keys[0]),
              (std::vector<uint32_t>{macro->Handle, keys[1]->Handle, otherKey->Handle}));
    // After a device merge its last page is current, not the device itself.
    EXPECT_EQ(Project()->CurrentItem, children[1]);

    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Icons()->ItemCount, 1);
    EXPECT_EQ(Macros()->ItemCount, 2);
}

// A device file with fixed keys merges them into its last page; the project saved
// after the merge opens again with them in place.
TEST_F(PartFiles, AMergedDeviceWithFixedKeysSavesAndReopens) {
    Sample s = BuildSample();
    // These fixed keys lie directly in the device and not on a page, unlike those in the test
    // before.
    auto* fixed = Add<FixedDeviceObjectBaseClassV0100>(s.device);
    Add<ButtonObjectBaseClassV0100>(fixed);
    MakeActive(s.device);
    dialogs.AnswerFileDialog(Path("dev"));
    MainForm->D3Click(MainForm);
    OpenDevice("dev.XDC");
    ASSERT_EQ(Devices().size(), 2u);
    // Returns the last object on the second page, or null when the device holds anything but two
    // children. A fixed device left beside the pages would therefore fail the test.
    auto fixedKeysOf = [this](Object* device) -> Object* {
        const std::vector<Object*> pages = CountedChildrenOf(device);
        if (pages.size() != 2)
            return nullptr;
        const std::vector<Object*> objects = CountedChildrenOf(pages[1]);
        return objects.empty() ? nullptr : objects.back();
    };
    Object* merged = fixedKeysOf(Devices()[1]);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->ItemType, otFixedDevice);
    ASSERT_TRUE(SaveProjectFile(Project(), Path("merged.MFP")));
    // Emptied so that the check for no messages covers the opening alone.
    dialogs.Clear();
    MainForm->OpenProjectFile(Path("merged.MFP"));
    ASSERT_NE(Project(), nullptr);
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
    // Looked up again from the project, since the objects held before the opening belong to the
    // former one.
    ASSERT_EQ(Devices().size(), 2u);
    Object* reopened = fixedKeysOf(Devices()[1]);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->ItemType, otFixedDevice);
    EXPECT_EQ(reopened->ItemCount, 1);
}

// Saves both libraries and merges them back into the same project, so each library ends up with
// its two originals followed by two copies.
TEST_F(PartFiles, IconLibraryAndMacroDeviceFilesRoundTrip) {
    AddIcon(0xFF00FF00)->ItemName = "绿";
    AddIcon(0xFF0000F8)->ItemName = "蓝";
    Object* macro = Add<MacroButtonObjectBaseClassV0100>(Macros());
    Object* other = Add<MacroButtonObjectBaseClassV0100>(Macros());
    // A link inside the library, to see whether the copy points to the copied macro or back to the
    // original.
    ASSERT_TRUE(macro->InsertLinkEntry(other, 0));

    dialogs.AnswerFileDialog(Path("icons"));
    MainForm->I2Click(MainForm);
    // The wrong extension is replaced, so the file becomes macros.MDV.
    dialogs.AnswerFileDialog(Path("macros.txt"));
    MainForm->N35Click(MainForm);
    ASSERT_TRUE(Exists("icons.ILF"));
    ASSERT_TRUE(Exists("macros.MDV"));
    // Saving also enters the file in the matching recent list.
    AnsiString recent;
    OptionForm->ReadRecentFiles(IconHistory, recent);
    EXPECT_NE(recent.str().find("icons.ILF"), std::string::npos) << recent.str();
    OptionForm->ReadRecentFiles(MacroHistory, recent);
    EXPECT_NE(recent.str().find("macros.MDV"), std::string::npos) << recent.str();

    dialogs.AnswerFileDialog(Path("icons.ILF"));
    MainForm->N27Click(MainForm);
    dialogs.AnswerFileDialog(Path("macros.MDV"));
    MainForm->E5Click(MainForm);
    std::vector<Object*> icons = CountedChildrenOf(Icons());
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons[2]->ItemName, "绿");
    EXPECT_EQ(PixelOf(static_cast<IconImageObjectBaseClassV0100*>(icons[3])->Picture), 0xFF0000F8u);
    EXPECT_EQ(MainForm->IconListView->Items()->Count(), 4);
    std::vector<Object*> macros = CountedChildrenOf(Macros());
    ASSERT_EQ(macros.size(), 4u);
    // The merged macro links to the merged copy of the other one.
    EXPECT_EQ(LinkTargets(macros[2]), (std::vector<uint32_t>{macros[3]->Handle}));

    // Each merge is one step.
    ASSERT_TRUE(Project()->Undo());
    // The macros were merged last, so the first undo takes them back and leaves the four icons;
    // the second removes the two icon copies.
    EXPECT_EQ(Macros()->ItemCount, 2);
    EXPECT_EQ(Icons()->ItemCount, 4);
    ASSERT_TRUE(Project()->Undo());
    EXPECT_EQ(Icons()->ItemCount, 2);
}

TEST_F(PartFiles, EmptyLibrariesAndNoActiveObjectSaveNothing) {
    // With no active item the device and page commands have nothing to save; the two libraries are
    // empty in a new project.
    Project()->ActiveItem = nullptr;
    struct Case {
        const char* what;
        // A pointer to a member function, so that one loop can run the four commands.
        void (TMainForm::*command)(TObject*);
    } cases[] = {{"icon library", &TMainForm::I2Click},
                 {"macro device", &TMainForm::N35Click},
                 {"device", &TMainForm::D3Click},
                 {"page", &TMainForm::SaveFormClick}};
    for (const Case& c : cases) {
        (MainForm->*c.command)(MainForm);
        EXPECT_TRUE(dialogs.FileDialogs().empty()) << c.what;
        EXPECT_TRUE(dialogs.MessageBoxes().empty()) << c.what;
    }
    // No command may even leave an empty file behind.
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PartFiles, AnExistingFileIsReplacedOnlyOnYes) {
    AddIcon(0xFF00FF00);
    {
        // The file object lives in its own block, which closes the file before the command looks
        // at it.
        QFile f(dir_.path() + "/lib.ILF");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // The answer No must be ready before the command runs. The name "lib" gets its extension
    // first, and only then is the existing lib.ILF found.
    dialogs.AnswerMessageBox(IDNO);
    dialogs.AnswerFileDialog(Path("lib"));
    MainForm->I2Click(MainForm);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件已存在,按'Y'覆盖,按'N'取消 !");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, kWarningCaption);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_YESNO);
    EXPECT_EQ(ReadBytes("lib.ILF"), "old");

    dialogs.AnswerMessageBox(IDYES);
    dialogs.AnswerFileDialog(Path("lib"));
    MainForm->I2Click(MainForm);
    EXPECT_EQ(ReadBytes("lib.ILF").rfind(IconLibFileTypeText.str(), 0), 0u);
}

TEST_F(PartFiles, MissingAndDamagedFilesMergeNothing) {
    Sample s = BuildSample();
    SavePage("good");
    std::string bytes = ReadBytes("good.XPG");
    // One bit of the last byte is flipped: the length stays right, but the content no longer
    // matches the checksum.
    bytes[bytes.size() - 1] ^= 1;
    {
        QFile f(dir_.path() + "/bad.XPG");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    Project()->Modified = 0;
    // Emptied before each attempt, so that a count of 1 means one message for that file.
    dialogs.Clear();
    OpenPage("absent.XPG");
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "文件不存在 !");
    EXPECT_EQ(dialogs.MessageBoxes()[0].Flags, MB_OKCANCEL);
    dialogs.Clear();
    OpenPage("bad.XPG");
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);
    // Still the two pages and one icon of the sample: a damaged file is refused before any of its
    // records is added.
    EXPECT_EQ(CountedChildrenOf(s.device).size(), 2u);
    EXPECT_EQ(Icons()->ItemCount, 1);
    EXPECT_FALSE(Project()->Modified);
}

// Hand-made files: each merge ends cleanly and what it added is one undo step.
class PartFileFixtures : public PartFiles {
protected:
    // Appends an object's record. For a container the children's records follow, so putting a page
    // also puts its keys.
    static void Put(TMemoryStream& image, Object* object) {
        ASSERT_NE(object->WriteToBinaryFile(&image), 0u);
    }
    // The head of 48 bytes has to come first in the image, before any record.
    static void Head(TMemoryStream& image, Object* page) {
        ASSERT_EQ(static_cast<FormObjectBaseClassV0100*>(page)->WriteBinaryFileHead(&image), 48u);
    }
    // After one undo: the devices, the pages of the first, icons and macros as before.
    void ExpectUndone(size_t devices, size_t pages, int icons, int macros) {
        ASSERT_TRUE(Project()->CanUndo());
        ASSERT_TRUE(Project()->Undo());
        EXPECT_EQ(Devices().size(), devices);
        EXPECT_EQ(CountedChildrenOf(Devices()[0]).size(), pages);
        EXPECT_EQ(Icons()->ItemCount, icons);
        // A test may have deleted the macro device; that counts as no macros.
        EXPECT_EQ(Macros() != nullptr ? Macros()->ItemCount : 0, macros);
    }
};

TEST_F(PartFileFixtures, MoreIconRecordsThanTheLibraryDeclares) {
    Sample s = BuildSample();
    TMemoryStream image;
    Head(image, s.page);
    // The library record declares its one icon; two more icon records follow.
    Put(image, Icons());
    // Made after the library was written, so its record still declares one icon. The project's own
    // library, however, now holds three.
    std::vector<IconImageObjectBaseClassV0100*> extra = {AddIcon(0xFF000008), AddIcon(0xFF000018)};
    Put(image, extra[0]);
    Put(image, extra[1]);
    s.key1->IconHandle = extra[1]->Handle;
    s.key1->IconPicture = extra[1]->Picture;
    Put(image, s.page);
    WriteImage("icons.XPG", image);

    OpenPage("icons.XPG");
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 3u);
    // Three icons of the project and three from the file. The key used the last one, so its copy
    // must point to index 5.
    ASSERT_EQ(Icons()->ItemCount, 6);
    Object* key = CountedChildrenOf(pages[2])[0];
    EXPECT_EQ(key->IconHandle, CountedChildrenOf(Icons())[5]->Handle);
    EXPECT_EQ(PixelOf(key->IconPicture), 0xFF000018u);
    ExpectUndone(1, 2, 3, 2);
}

TEST_F(PartFileFixtures, MacrosWithoutAMacroDeviceArePassedOver) {
    Sample s = BuildSample();
    TMemoryStream image;
    Head(image, s.page);
    // The macros are written one by one, without the record of the device that holds them.
    for (Object* macro : CountedChildrenOf(Macros()))
        Put(image, macro);
    Put(image, s.page);
    WriteImage("macros.XPG", image);
    // Deleted only after the macros were written to the image. The main window keeps its own
    // pointer to the device, so it has to be cleared as well.
    ASSERT_TRUE(Project()->DeleteItem(Macros()));
    MainForm->MacroDevice = nullptr;

    OpenPage("macros.XPG");
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<Object*> keys = CountedChildrenOf(pages[2]);
    ASSERT_EQ(keys.size(), 2u);
    // The link to the macro that was not merged is dropped.
    EXPECT_EQ(LinkTargets(keys[0]), (std::vector<uint32_t>{keys[1]->Handle}));
    ExpectUndone(1, 2, 1, 0);
}

TEST_F(PartFileFixtures, ASecondPageRecordEndsTheMerge) {
    Sample s = BuildSample();
    TMemoryStream image;
    Head(image, s.page);
    Put(image, s.page);
    Put(image, s.otherPage);
    WriteImage("two.XPG", image);

    OpenPage("two.XPG");
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 3u);
    // The page has its own two keys, and the second page in the file added neither a page nor its
    // key.
    EXPECT_EQ(CountedChildrenOf(pages[2]).size(), 2u);
    ExpectUndone(1, 2, 1, 2);
}

TEST_F(PartFileFixtures, ASecondDeviceRecordEndsTheMerge) {
    Sample s = BuildSample();
    TMemoryStream image;
    ASSERT_EQ(static_cast<DeviceObjectBaseClassV0100*>(s.device)->WriteBinaryFileHead(&image), 48u);
    Put(image, s.device);
    // The same device twice: the first record with its two pages is merged, and the second ends
    // the reading.
    Put(image, s.device);
    WriteImage("two.XDC", image);

    OpenDevice("two.XDC");
    std::vector<Object*> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(CountedChildrenOf(devices[1]).size(), 2u);
    ExpectUndone(1, 2, 1, 2);
}

TEST_F(PartFileFixtures, AnObjectBeforeItsPageIsPassedOver) {
    Sample s = BuildSample();
    TMemoryStream image;
    Head(image, s.page);
    // A key record with no page in front of it has no parent within the file. It must be skipped
    // and must not go to the page that is active in the project.
    Put(image, s.otherKey);
    Put(image, s.page);
    WriteImage("early.XPG", image);

    OpenPage("early.XPG");
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(CountedChildrenOf(pages[2]).size(), 2u);
    // Nothing landed in the object that was selected before.
    EXPECT_EQ(CountedChildrenOf(s.page).size(), 2u);
    ExpectUndone(1, 2, 1, 2);
}

TEST_F(PartFileFixtures, ATruncatedRecordEndsTheMergeWithWhatWasAdded) {
    Sample s = BuildSample();
    SavePage("whole");
    const std::string whole = ReadBytes("whole.XPG");
    TMemoryStream image;
    // Cut inside the last key's record.
    image.WriteBuffer(whole.data(), static_cast<int>(whole.size() - 10));
    WriteImage("cut.XPG", image);

    OpenPage("cut.XPG");
    std::vector<Object*> pages = CountedChildrenOf(s.device);
    ASSERT_EQ(pages.size(), 3u);
    // The first key was complete and stays; the second was cut. Icon and macro precede the page in
    // the file, so both were already added.
    EXPECT_EQ(CountedChildrenOf(pages[2]).size(), 1u);
    EXPECT_EQ(Icons()->ItemCount, 2);
    EXPECT_EQ(Macros()->ItemCount, 3);
    ExpectUndone(1, 2, 1, 2);
}

TEST_F(PartFileFixtures, ARefusedDeviceStillRecordsWhatCameBefore) {
    Sample s = BuildSample();
    MakeActive(s.device);
    dialogs.AnswerFileDialog(Path("dev"));
    MainForm->D3Click(MainForm);
    ASSERT_TRUE(Exists("dev.XDC"));
    // Fills the project up to its limit of children, so that the device in the file is refused.
    // The icon and macro libraries are not at their limit.
    while (Project()->ItemCount < MaxProjectChildren)
        ASSERT_TRUE(Project()->AddItem(new DeviceObjectBaseClassV0100()));
    // Counted after the filling, because this number has to survive both the merge and its undo.
    const size_t devices = Devices().size();

    dialogs.Clear();
    OpenDevice("dev.XDC");
    // The project's limit message; the icons and macros before the device stay.
    ASSERT_FALSE(dialogs.MessageBoxes().empty());
    EXPECT_EQ(dialogs.MessageBoxes().back().Text, "不能添加设备 !!!");
    EXPECT_EQ(Devices().size(), devices);
    EXPECT_EQ(Icons()->ItemCount, 2);
    EXPECT_EQ(Macros()->ItemCount, 3);
    // The undo takes back one icon and one macro, while the devices added directly to fill the
    // project stay.
    ExpectUndone(devices, 2, 1, 2);
}

} // namespace

namespace {

// Runs save and merge of both libraries through the menu items instead of calling the handlers,
// which shows that the items are wired to them.
TEST_F(PartFiles, TheFileMenuRunsTheCommands) {
    AddIcon(0xFF00FF00);
    Add<MacroButtonObjectBaseClassV0100>(Macros());
    dialogs.AnswerFileDialog(Path("menu"));
    Choose(Find<TMenuItem>("N34"));
    dialogs.AnswerFileDialog(Path("menu"));
    Choose(Find<TMenuItem>("N35"));
    ASSERT_TRUE(Exists("menu.ILF"));
    ASSERT_TRUE(Exists("menu.MDV"));
    dialogs.AnswerFileDialog(Path("menu.ILF"));
    Choose(Find<TMenuItem>("N37"));
    dialogs.AnswerFileDialog(Path("menu.MDV"));
    Choose(Find<TMenuItem>("E5"));
    EXPECT_EQ(Icons()->ItemCount, 2);
    EXPECT_EQ(Macros()->ItemCount, 2);
    std::vector<vcl::FileDialogRequest> requests = dialogs.FileDialogs();
    // One request for each command, in the order of the calls: save icons, save macros, open
    // icons, open macros.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].Filter, "Icon lib file (*.ILF)|*.ILF");
    EXPECT_EQ(requests[1].Filter, "Macro Device file (*.MDV)|*.MDV");
    EXPECT_TRUE(requests[1].Save);
    EXPECT_FALSE(requests[3].Save);
}

} // namespace
