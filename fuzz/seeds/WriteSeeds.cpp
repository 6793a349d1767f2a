// Writes the seed corpus of every fuzz target with the project's own writers:
//   fuzz_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/<target>/<name> for each target and OUTPUT_FOLDER/signing-keys,
// the key set the download-file seeds are signed with.
#include "FuzzSupport.h"

#include "BatchCode.h"
#include "Classes.h"
#include "Crc8.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FormObjectBaseClassV0100.h"
#include "Graphics.h"
#include "IconObjects.h"
#include "KQBitmap.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "ObjectFiles.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ProtectionHeader.h"
#include "Registry.h"
#include "SigningKeys.h"
#include "bcompile.h"
#include "sberr.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Object = AllProjectObjectBaseClassV0100;
namespace fs = std::filesystem;

fs::path g_out;
int g_written = 0;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_out / target);
    std::ofstream f(g_out / target / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
    ++g_written;
}

Bytes Contents(TMemoryStream& s) {
    auto* p = static_cast<uint8_t*>(s.Memory());
    return Bytes(p, p + s.Size());
}

Bytes FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Object* Add(Object* container, uint16_t type) {
    Object* o = ProjectObjectBaseClassV0100::CreateObjectByType(type);
    if (!container->AddItem(o)) {
        std::fprintf(stderr, "cannot add type %d\n", type);
        std::exit(1);
    }
    return o;
}

KQBitmap* Picture(int width, int height, uint32_t seed) {
    auto* picture = new KQBitmap(width, height, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Gdiplus::GdipBitmapSetPixel(picture->GdiImage, x, y,
                                        0xFF000000u | ((seed * 37u + x * 11u + y * 5u) & 0xFFFFFFu));
    return picture;
}

void OpenProject(uint16_t model) {
    delete MainForm->Project;
    MainForm->Project = nullptr;
    ScreenWidth = ScreenSizeTable[model].Width;
    ScreenHeight = ScreenSizeTable[model].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
    MainForm->CreateProject();
    MainForm->Project->ModelNumber = model;
}

struct Built {
    Object* device = nullptr;
    Object* page = nullptr;
    Object* key = nullptr;
    IconLibObjectBaseClassV0100* icons = nullptr;
    MacroDeviceObjectBaseClassV0100* macros = nullptr;
};

// A project as the new-project command makes it, with a device holding a page of every
// panel kind, codes, a macro, icons and a password.
Built BuildProject(uint16_t model) {
    OpenProject(model);
    Built b;
    ProjectObjectBaseClassV0100* p = MainForm->Project;
    Object* sys = Add(p, otSysDevice);
    for (int i = 0; i < 4; ++i)
        Add(sys, otSysButton);
    for (int i = 0; i < 9; ++i)
        Add(sys, otButton);
    b.icons = static_cast<IconLibObjectBaseClassV0100*>(Add(p, otIconLib));
    MainForm->IconLibrary = b.icons;
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(Add(b.icons, otIconImage));
    icon->Picture = Picture(6, 4, model);
    b.macros = static_cast<MacroDeviceObjectBaseClassV0100*>(Add(p, otMacroDevice));
    MainForm->MacroDevice = b.macros;
    Object* macro = Add(b.macros, otMacroButton);
    macro->ItemName = "宏一";
    Object* system = Add(p, otForm);
    system->ItemName = "System Page";
    b.device = Add(p, otDevice);
    b.page = Add(b.device, otForm);
    for (uint16_t type : {otLabel, otKeystoke, otTime, otTiming, otLock, otButton, otData,
                          otVolumeBar, otSystemItem}) {
        Object* o = Add(b.page, type);
        o->ItemName = AnsiString("对象") + IntToStr(type);
        if (type == otKeystoke)
            b.key = o;
        if (type == otLock)
            o->SetPropertiy("密码", "1234");
    }
    b.key->IconHandle = icon->Handle;
    b.key->BatchCode->Count = 2;
    b.key->BatchCode->Entries[0].Kind = 1;
    b.key->BatchCode->Entries[0].Text = "A1B2C3";
    b.key->BatchCode->Entries[0].Length = 3;
    b.key->BatchCode->Entries[1].Kind = 2;
    b.key->BatchCode->Entries[1].Value = 100;
    Add(b.device, otFixedDevice);
    return b;
}

void ProjectSeeds() {
    for (uint16_t model : {13, 14, 15}) {
        Built b = BuildProject(model);
        TMemoryStream s;
        MainForm->Project->WriteToBinaryFile(&s);
        Put("project_file", "project-" + std::to_string(model) + ".MFP", Contents(s));

        TMemoryStream page, device, macros, icons;
        BuildPageFileImage(static_cast<FormObjectBaseClassV0100*>(b.page), b.icons, b.macros, page);
        BuildDeviceFileImage(static_cast<DeviceObjectBaseClassV0100*>(b.device), b.icons, b.macros,
                             device);
        BuildMacroDeviceFileImage(b.macros, macros);
        BuildIconLibFileImage(b.icons, icons);
        const std::string m = std::to_string(model);
        Put("part_files", "page-" + m + ".XPG", Contents(page));
        Put("part_files", "device-" + m + ".XDC", Contents(device));
        Put("part_files", "macros-" + m + ".MDV", Contents(macros));
        Put("part_files", "icons-" + m + ".ILF", Contents(icons));

        b.key->FormatKeyCodeText();
        const std::string text = b.key->CodeTextList->Text().str();
        Put("key_codes", "key-" + m + ".txt", Bytes(text.begin(), text.end()));
    }
    // An empty project.
    OpenProject(15);
    TMemoryStream s;
    MainForm->Project->WriteToBinaryFile(&s);
    Put("project_file", "empty.MFP", Contents(s));
}

void BitmapStreamSeeds() {
    for (bool alpha : {true, false}) {
        KQBitmap* picture = Picture(5, 3, alpha ? 1 : 2);
        picture->HasAlpha = alpha;
        TMemoryStream s;
        picture->SaveToStream(&s);
        Put("kqbitmap_stream", alpha ? "kqpn" : "kqbm", Contents(s));
        delete picture;
    }
}

Bytes QtImage(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        std::fprintf(stderr, "no %s writer\n", format);
        std::exit(1);
    }
    return Bytes(data.begin(), data.end());
}

// A GIF of 4 colours whose LZW data is a clear code before every pixel (codes stay
// 3 bits wide), as small encoders write it.
Bytes Gif(int width, int height) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    u16(width);
    u16(height);
    b.insert(b.end(), {0x81, 0, 0});
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    b.push_back(',');
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    b.push_back(0);
    b.push_back(2); // minimum code size
    Bytes codes;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](int c) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 3;
        while (bits >= 8) {
            codes.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        code(4);
        code(i % 4);
    }
    code(5);
    if (bits > 0)
        codes.push_back(static_cast<uint8_t>(acc));
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), codes.begin() + static_cast<long>(at), codes.begin() + static_cast<long>(at + n));
    }
    b.push_back(0);
    b.push_back(';');
    return b;
}

void PictureSeeds() {
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, qRgba(x * 30, y * 50, 90, 255 - x * 20));
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    Put("pictures", "argb.png", QtImage(image, "png"));
    Put("pictures", "indexed.png", QtImage(opaque.convertToFormat(QImage::Format_Indexed8), "png"));
    Put("pictures", "rgb.bmp", QtImage(opaque, "bmp"));
    Put("pictures", "mono.bmp", QtImage(opaque.convertToFormat(QImage::Format_Mono), "bmp"));
    Put("pictures", "icon.ico", QtImage(image, "ico"));
    Put("pictures", "rgb.tif", QtImage(opaque, "tiff"));
    Put("pictures", "grey.jpg", QtImage(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg"));
    Put("pictures", "four.gif", Gif(5, 3));

    // The class library's own writer.
    const std::string bmp = fuzz::ScratchFolder() + "/vcl.bmp";
    TBitmap bitmap;
    bitmap.SetSize(6, 4);
    bitmap.Canvas()->Pixels[1][1] = clRed;
    bitmap.SaveToFile(bmp.c_str());
    Put("pictures", "vcl.bmp", FileBytes(bmp));
}

void RegistrySeeds() {
    TRegistry reg;
    reg.OpenKey("\\Software\\m63\\Options", true);
    reg.WriteString("Last File", "工程 \"一\"%.MFP");
    reg.WriteInteger("Width", 800);
    reg.OpenKey("\\Software\\m63\\History", true);
    reg.WriteString("File1", "/tmp/a.MFP");
    Put("registry", "store", FileBytes(vcl::RegistryFile(HKEY_CURRENT_USER)));
}

const char* const kScripts[] = {
    "A = 1\nB = A + 2 * 3\nPRINT A, B\nEND\n",
    "FOR I = 1 TO 3\nIF I == 2\nA = 1\nELSE\nB = 1\nENDIF\nNEXT\n",
    "WHILE 1\nA = A + 1\nIF A == 3\nEXIT\nENDIF\nWEND\n",
    "GOTO L\nA = 1\nL: B = MEMREADBYTE(0)\nCALL S\nEND\nS: C = RTCGETTIME(0)\nRETURN\n",
    "A = &H80000000\nB = A MOD 7 XOR 3\nREPEAT\nA = A \\ 2\nUNTIL A < 10\nGUITEXT \"文本\"\n",
    "Y = NOT A AND (A OR B)\nX = A XOR 5\n",
};

Bytes CompileImage(const char* source) {
    bc_init();
    for (const char* name : {"A", "B", "C", "X", "Y", "I"})
        bc_declare_variable(name);
    bc_pass1(nullptr, source, 1);
    bc_pass2();
    Bytes image;
    if (bc_get_error() == 0) {
        const uint8_t* p = bc_create_image();
        const auto* head = reinterpret_cast<const ScriptImageHeader*>(p);
        image.assign(p, p + head->total_size);
    }
    bc_close();
    return image;
}

void ScriptAndDownloadSeeds() {
    SigningKeySet keys;
    const std::string keyFile = (g_out / "signing-keys").string();
    fs::remove(keyFile);
    if (LoadOrCreateSigningKeys(keyFile, keys) != KeyFileResult::Created) {
        std::fprintf(stderr, "cannot make signing keys\n");
        std::exit(1);
    }
    uint8_t serialized[SigningKeyFileSize];
    SerializeSigningKeys(keys, serialized);
    Put("signing_keys", "keys", Bytes(serialized, serialized + SigningKeyFileSize));
    int n = 0;
    for (const char* source : kScripts) {
        const std::string name = "script-" + std::to_string(++n);
        Put("script_compile", name + ".txt", Bytes(source, source + std::strlen(source)));
        Put("script_highlight", name + ".txt", Bytes(source, source + std::strlen(source)));
        Bytes image = CompileImage(source);
        if (image.empty()) {
            std::fprintf(stderr, "seed script %d does not compile: %s\n", n, script_error_text);
            std::exit(1);
        }
        Put("script_image", name + ".bin", image);
        std::vector<uint8_t> protectedImage = image;
        if (!protect_download_image(protectedImage, keys)) {
            std::fprintf(stderr, "cannot protect %s\n", name.c_str());
            std::exit(1);
        }
        Put("download_file", name + ".PDC", protectedImage);
    }
}

void LinkSeeds() {
    // The mode byte of the target (odd: the CRC is set by it), then 0x55 L payload CRC 0xAA.
    for (int length : {1, 4, 16}) {
        Bytes frame = {0x55, static_cast<uint8_t>(length)};
        uint8_t crc = Crc8Step(static_cast<uint8_t>(length), 0);
        for (int i = 0; i < length; ++i) {
            frame.push_back(static_cast<uint8_t>(i * 7));
            crc = Crc8Step(static_cast<uint8_t>(i * 7), crc);
        }
        frame.push_back(crc);
        frame.push_back(0xAA);
        Bytes input = {0};
        input.insert(input.end(), frame.begin(), frame.end());
        Put("link_reply", "frame-" + std::to_string(length), input);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    fuzz::Init();
    MainForm = new TMainForm(nullptr);
    ProjectSeeds();
    BitmapStreamSeeds();
    PictureSeeds();
    RegistrySeeds();
    ScriptAndDownloadSeeds();
    LinkSeeds();
    std::printf("%d seeds written to %s\n", g_written, argv[1]);
    std::fflush(stdout);
    std::_Exit(0);
}
