// Designer projects with every property at its edges, set through the property
// protocol as the dialogs and the page editor set them: saved, opened and saved again
// the files are the same, the opened project shows the same properties and codes, and
// it compiles to the same download image.
#include "ImageFixture.h"

#include "BatchCode.h"
#include "Classes.h"
#include "ControlCodeLibrary.h"
#include "FileHead.h"
#include "KQBitmap.h"
#include "ObjectFiles.h"
#include "PanelObjects.h"
#include "ProjectFile.h"
#include "StringLines.h"
#include "SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Object = AllProjectObjectBaseClassV0100;

std::vector<std::string> Lines(const AnsiString& text) {
    std::vector<std::string> lines;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void PreOrder(Object* object, std::vector<Object*>& out) {
    out.push_back(object);
    for (Object* c = object->FirstItem; c != nullptr; c = c->NextItem)
        PreOrder(c, out);
}

Bytes StreamBytes(TMemoryStream& s) {
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return p == nullptr ? Bytes() : Bytes(p, p + s.Size());
}

// Ids the file does not keep by design: the project's screen and palette follow
// from its type, a page's size from the screen, and containers carry no page switch.
bool Derived(const Object* object, uint16_t id) {
    if (object->ItemType == otProject)
        return id == 257 || id == 258 || id == 259 || id == 260 || id == 261;
    if (object->ItemType == otForm)
        return id == 9 || id == 10;
    return object->IsContainer && id == 5;
}

// Empty when equal, else the first offset that differs (a file's checksum follows
// any other difference and tells less) and the sizes.
std::string FirstDifference(const Bytes& a, const Bytes& b, bool file = true) {
    if (a == b)
        return "";
    size_t i = 0;
    while (i < a.size() && i < b.size() && (a[i] == b[i] || (file && i >= 44 && i < 48)))
        ++i;
    return "offset " + std::to_string(i) + ", sizes " + std::to_string(a.size()) + "/" +
           std::to_string(b.size());
}

} // namespace

class RoundTrip : public ImageTest,
                  public ::testing::WithParamInterface<std::tuple<uint16_t, bool>> {
protected:
    uint16_t Model() const { return std::get<0>(GetParam()); }
    bool Last() const { return std::get<1>(GetParam()); }

    // A project as the commands build it, with a device of two pages holding every
    // panel kind, icons with pictures and macros.
    void Build() {
        NewProject(Model());
        DeviceObjectBaseClassV0100* device = AddDevice(2);
        Object* page = Child(device, 1);
        Add<LabelObjectBaseClassV0100>(page);
        Add<KeystokeObjectBaseClassV0100>(page);
        Add<TimeObjectBaseClassV0100>(page);
        Add<TimingObjectBaseClassV0100>(page);
        Add<LockObjectBaseClassV0100>(page);
        Add<ButtonObjectBaseClassV0100>(page);
        Add<DataObjectBaseClassV0100>(page);
        Add<VolumeBarObjectClassV0100>(page);
        Add<SystemItemObjectBaseClassV0100>(page);
        ASSERT_EQ(page->ItemCount, 9);
        for (int i = 0; i < 2; ++i) {
            auto* icon = Add<IconImageObjectBaseClassV0100>(MainForm->IconLibrary);
            const int width = Last() ? 64 : 1, height = Last() ? 48 : 1;
            icon->Picture = new KQBitmap(width, height, Gdiplus::PixelFormat32bppARGB);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    Gdiplus::GdipBitmapSetPixel(icon->Picture->GdiImage, x, y,
                                                0xFF000000u | ((x * 7u + y * 13u + i) & 0xFFFFFFu));
            Add<MacroButtonObjectBaseClassV0100>(MainForm->MacroDevice);
        }
        // The new-project command's hardware keys lie below the screen (Top 20000); the
        // reader brings them onto it once. The project starts as saved and reopened.
        ASSERT_TRUE(Open(Save()));
        device = static_cast<DeviceObjectBaseClassV0100*>(Project()->FindObjectByType(otDevice));
        page = Child(device, 1);
        linkTarget = Child(page, 1);
        std::vector<Object*> all;
        PreOrder(Project(), all);
        for (Object* o : all)
            SetEdges(o);
    }

    // The key-code text of a list: no entry, or as many as the image can count (255),
    // of every kind, with the settings at their first or last values.
    std::string CodeText() const {
        std::string text;
        if (Last()) {
            const std::string title = (linkTarget->ItemName + " - [" +
                                       IntToHex(static_cast<int>(linkTarget->Handle), 8) + "]")
                                          .str();
            for (int i = 0; i < 255; ++i) {
                const int kind = i % 10;
                text += "[BatchCode]\r\n." + (kind == 4 ? title : std::string("0A1B2C3D")) +
                        "\r\n.0\r\n." + std::to_string(kind) + "\r\n." + std::string(32, 'n') +
                        "\r\n";
            }
        }
        const char* value = Last() ? "255" : "0";
        text += std::string("按键ID\r\n.") + (Last() ? "是" : "否") + "\r\n." +
                (Last() ? "8000" : "0") + "\r\n.\r\n";
        text += std::string("使用自锁功能\r\n.") + (Last() ? "是" : "否") + "\r\n.\r\n";
        for (const char* setting : {"分组号", "信号量", "按键值"})
            text += std::string(setting) + "\r\n." + value + "\r\n.\r\n";
        return text;
    }

    void SetEdges(Object* o) {
        // The lock goes last: a locked object takes no further change.
        std::vector<std::string> titles = Lines(o->GetPropertiesList());
        std::stable_partition(titles.begin(), titles.end(),
                              [](const std::string& t) { return t != "锁定属性"; });
        for (const std::string& title : titles) {
            o->EditTypeSelect(title.c_str());
            const PropertiyEditDataStruct e = Project()->EditData;
            if (Derived(o, e.PropertyId))
                continue;
            std::string value;
            switch (e.EditKind) {
            case 9: {
                std::vector<std::string> choices;
                for (const std::string& c : Lines(e.Choices))
                    if (!c.empty())
                        choices.push_back(c);
                if (choices.empty())
                    continue;
                value = Last() ? choices.back() : choices.front();
                break;
            }
            case 2:
                value = e.PropertyId == 782 ? (Last() ? "12345678" : "") : (Last() ? "65535" : "0");
                break;
            case 11:
                value = Model() == 13 ? std::to_string(Last() ? Project()->ColorCount - 1 : 0)
                                      : (Last() ? "16777215" : "0");
                break;
            case 6:
                value = Last() ? std::string(255, 'N') : "";
                break;
            case 7:
            case 13: {
                std::string caption;
                for (int i = 0; Last() && i < 600; ++i)
                    caption += "字";
                value = caption;
                break;
            }
            case 16:
                if (o->CodeTextList == nullptr)
                    continue;
                o->CodeTextList->SetText(CodeText().c_str());
                break;
            default:
                continue;
            }
            // Some values are the class's own to refuse; what is taken must survive.
            o->SetPropertiy(title.c_str(), value.c_str());
        }
        if (Last() && o->BatchCode != nullptr && o->ItemType != otMacroButton)
            EXPECT_EQ(o->BatchCode->Count, 255) << o->ItemType;
    }

    // Every object's properties, codes and icon references in tree order.
    std::string ModelText() {
        std::vector<Object*> all;
        PreOrder(Project(), all);
        std::string text;
        for (Object* o : all) {
            text += "object " + std::to_string(o->ItemType) + " " + std::to_string(o->Handle) +
                    " " + std::to_string(o->IconHandle) + " " +
                    std::to_string(o->PressedIconHandle) + "\n";
            const std::vector<std::string> titles = Lines(o->GetPropertiesList());
            const std::vector<std::string> values = Lines(o->ShowPropertiesResultString());
            for (size_t i = 0; i < titles.size(); ++i) {
                o->EditTypeSelect(titles[i].c_str());
                if (Derived(o, Project()->EditData.PropertyId))
                    continue;
                text += titles[i] + "=" + (i < values.size() ? values[i] : "") + "\n";
            }
            if (o->BatchCode != nullptr) {
                text += "codes " + std::to_string(o->BatchCode->Count) + " " +
                        std::to_string(o->BatchCode->Flag) + "\n";
                for (int i = 0; i < o->BatchCode->Count; ++i) {
                    const ZR_BatchCodeSingleV0100& c = o->BatchCode->Entries[i];
                    text += std::to_string(c.Kind) + " " + std::to_string(c.Value) + " " +
                            std::string(c.Name, strnlen(c.Name, sizeof c.Name)) + " " +
                            c.Text.str() + "\n";
                }
            }
            if (o->ItemType == otIconImage) {
                auto* icon = static_cast<IconImageObjectBaseClassV0100*>(o);
                TMemoryStream picture;
                if (icon->Picture != nullptr)
                    icon->Picture->SaveToStream(&picture);
                const Bytes bytes = StreamBytes(picture);
                text += "picture " + std::string(bytes.begin(), bytes.end()) + "\n";
            }
        }
        return text;
    }

    Bytes Save() {
        TMemoryStream s;
        EXPECT_GT(Project()->WriteToBinaryFile(&s), 0u);
        return StreamBytes(s);
    }

    // Opens a file image the way the main window does.
    bool Open(const Bytes& image) {
        CloseProject();
        MainForm->CreateProject();
        TMemoryStream s;
        s.Write(image.data(), static_cast<int>(image.size()));
        if (Project()->ReadForBinaryFile(&s) != FileHeadSize || !MainForm->ReadProjectRecords(&s))
            return false;
        Project()->ClearFileHandles();
        return true;
    }

    // The page, device, macro-device and icon-library files of the project.
    std::vector<Bytes> PartFiles() {
        Object* device = Project()->FindObjectByType(otDevice);
        auto* icons = static_cast<IconLibObjectBaseClassV0100*>(MainForm->IconLibrary);
        auto* macros = static_cast<MacroDeviceObjectBaseClassV0100*>(MainForm->MacroDevice);
        TMemoryStream page, whole, macro, library;
        EXPECT_TRUE(BuildPageFileImage(static_cast<FormObjectBaseClassV0100*>(Child(device, 1)),
                                       icons, macros, page));
        EXPECT_TRUE(BuildDeviceFileImage(static_cast<DeviceObjectBaseClassV0100*>(device), icons,
                                         macros, whole));
        EXPECT_TRUE(BuildMacroDeviceFileImage(macros, macro));
        EXPECT_TRUE(BuildIconLibFileImage(icons, library));
        return {StreamBytes(page), StreamBytes(whole), StreamBytes(macro), StreamBytes(library)};
    }

    Object* linkTarget = nullptr;
};

TEST_P(RoundTrip, FilesPropertiesAndImageSurviveASaveAndReopen) {
    Build();
    ASSERT_TRUE(dialogs.MessageBoxes().empty());
    // The reader sets the status-bar byte's unused bits; the commands keep bit 0 only.
    Project()->StatusBarFlags |= 0xFE;
    const std::string model = ModelText();
    const Bytes body = Body();
    ASSERT_FALSE(body.empty());
    const std::vector<Bytes> parts = PartFiles();
    const Bytes file = Save();
    for (const RecordedMessageBox& box : dialogs.MessageBoxes())
        ADD_FAILURE() << box.Text.str();

    ASSERT_TRUE(Open(file));
    EXPECT_EQ(FirstDifferentLine(ModelText(), model), "");
    const Bytes second = Save();

    EXPECT_EQ(FirstDifference(second, file), "");
    EXPECT_EQ(FirstDifference(Body(), body, false), "");
    const std::vector<Bytes> again = PartFiles();
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(FirstDifference(again[i], parts[i]), "") << "part file " << i;
    EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryScreenAtBothEdges, RoundTrip,
                         ::testing::Combine(::testing::Values(13, 14, 15), ::testing::Bool()));

// Control-code libraries with the shortest and the longest texts and many codes:
// saved, loaded and saved again they are the same file and the same library.
TEST(ControlCodeLibraryRoundTrip, EdgeLibrariesKeepTheirBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const bool last : {false, true}) {
        ControlCodeLibrary library;
        const int categories = last ? 50 : 1;
        for (int c = 0; c < categories; ++c) {
            CodeLibType category{c == 0 && last ? AnsiString(std::string(65535, 'C'))
                                                : AnsiString("类" + std::to_string(c)),
                                 {}};
            const int codes = last && c == 0 ? 2000 : 1;
            for (int i = 0; i < codes; ++i)
                category.Codes.push_back(CodeLib{
                    AnsiString("码" + std::to_string(i)),
                    last && i == 0 ? AnsiString(std::string(65535, 'A')) : AnsiString("1")});
            library.Categories.push_back(category);
        }
        const QString first = dir.path() + "/a.clb", second = dir.path() + "/b.clb";
        ASSERT_TRUE(library.Write(first.toStdString()));
        ControlCodeLibrary back;
        ASSERT_EQ(back.Load(first.toStdString()), ControlCodeLibrary::LoadResult::Loaded);
        ASSERT_EQ(back.Categories.size(), library.Categories.size());
        for (size_t c = 0; c < back.Categories.size(); ++c) {
            EXPECT_EQ(back.Categories[c].Name, library.Categories[c].Name);
            ASSERT_EQ(back.Categories[c].Codes.size(), library.Categories[c].Codes.size());
            for (size_t i = 0; i < back.Categories[c].Codes.size(); ++i) {
                EXPECT_EQ(back.Categories[c].Codes[i].Name, library.Categories[c].Codes[i].Name);
                EXPECT_EQ(back.Categories[c].Codes[i].Code, library.Categories[c].Codes[i].Code);
            }
        }
        ASSERT_TRUE(back.Write(second.toStdString()));
        EXPECT_TRUE(bytes(first) == bytes(second));
        EXPECT_FALSE(bytes(first).isEmpty());
    }
}
