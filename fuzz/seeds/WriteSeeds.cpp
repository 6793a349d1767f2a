// Writes the seed corpus of every fuzz target with the project's own writers:
//   fuzz_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/<target>/<name> for each target and OUTPUT_FOLDER/signing-keys,
// the key set the download-file seeds are signed with.
#include "FuzzSupport.h"

#include "BatchCode.h"
#include "Baseset.h"
#include "Classes.h"
#include "ControlCodeLibrary.h"
#include "Crc8.h"
#include "DeviceObjectBaseClassV0100.h"
#include "FormObjectBaseClassV0100.h"
#include "Graphics.h"
#include "IconObjects.h"
#include "Irlibexploer.h"
#include "KQBitmap.h"
#include "MacroCodeFile.h"
#include "MacroObjects.h"
#include "MainForm.h"
#include "ObjectFiles.h"
#include "ObjectTypes.h"
#include "ProjectGlobals.h"
#include "ProjectObjectBaseClassV0100.h"
#include "ProtectionHeader.h"
#include "Recovery.h"
#include "Registry.h"
#include "SigningKeys.h"
#include "bcompile.h"
#include "Prontoccf.h"
#include "sberr.h"

#include "UsbBus.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Object = AllProjectObjectBaseClassV0100;
namespace fs = std::filesystem;

// Set in main before any seed function runs. Besides the target folders, the signing keys and a
// temporary archive are written directly into it.
fs::path g_out;
// Counts the files Put has written; the key file and the temporary archive are not included.
int g_written = 0;

// Writes one seed, making its target folder when needed and replacing a file of the same name. A
// stream that failed to open stays failed, so the one test after the write covers that case too.
// Any failure ends the run with exit code 1.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_out / target);
    std::ofstream f(g_out / target / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
    ++g_written;
}

// Copies the stream from its first byte to its size, whatever its current position, so callers
// need not rewind after writing.
Bytes Contents(TMemoryStream& s) {
    auto* p = static_cast<uint8_t*>(s.Memory());
    return Bytes(p, p + s.Size());
}

// A file that cannot be opened gives an empty result and no error, so callers must make sure that
// it was written first.
Bytes FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Makes an object of the given type and puts it into the container. A container that refuses the
// type ends the run, so callers use the result without a check. They keep it as a plain pointer
// and do not delete it.
Object* Add(Object* container, uint16_t type) {
    Object* o = ProjectObjectBaseClassV0100::CreateObjectByType(type);
    if (!container->AddItem(o)) {
        std::fprintf(stderr, "cannot add type %d\n", type);
        std::exit(1);
    }
    return o;
}

// Makes an opaque picture with a repeatable pattern, so every run gives the same pixels. Seed 13
// at x 2, y 1 gives 481 + 22 + 5 = 508, which is the colour 0xFF0001FC. The picture is allocated
// with new and the caller has to place or delete it.
KQBitmap* Picture(int width, int height, uint32_t seed) {
    auto* picture = new KQBitmap(width, height, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Gdiplus::GdipBitmapSetPixel(picture->GdiImage, x, y,
                                        0xFF000000u |
                                            ((seed * 37u + x * 11u + y * 5u) & 0xFFFFFFu));
    return picture;
}

// Replaces the main form's project with a new one for the model. The model indexes ScreenSizeTable
// without a range check, so it must be an entry of that table. Objects taken from the previous
// project should not be used after this call.
void OpenProject(uint16_t model) {
    delete MainForm->Project;
    // Cleared at once so that the form does not hold a deleted project while the new one is made.
    MainForm->Project = nullptr;
    // The screen size and project type are globals, set before CreateProject so that the new
    // project is made with this model's values in place.
    ScreenWidth = ScreenSizeTable[model].Width;
    ScreenHeight = ScreenSizeTable[model].Height;
    ProjectType = ProjectObjectBaseClassV0100::GetProjectType(model);
    MainForm->CreateProject();
    MainForm->Project->ModelNumber = model;
}

// Plain pointers to the parts of a built project that ProjectSeeds writes out separately. They own
// nothing and serve only until the next OpenProject.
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
    // The library and its icon are made before the page, because the key below needs the icon's
    // handle.
    b.icons = static_cast<IconLibObjectBaseClassV0100*>(Add(p, otIconLib));
    MainForm->IconLibrary = b.icons;
    auto* icon = static_cast<IconImageObjectBaseClassV0100*>(Add(b.icons, otIconImage));
    // The model is the pattern's seed, so each model's icon has different pixels.
    icon->Picture = Picture(6, 4, model);
    b.macros = static_cast<MacroDeviceObjectBaseClassV0100*>(Add(p, otMacroDevice));
    MainForm->MacroDevice = b.macros;
    Object* macro = Add(b.macros, otMacroButton);
    macro->ItemName = "宏一";
    Object* system = Add(p, otForm);
    system->ItemName = "System Page";
    b.device = Add(p, otDevice);
    b.page = Add(b.device, otForm);
    // One object of each listed type goes onto the page, named by its type number. The key is
    // picked out on the way; without otKeystoke in this list b.key would stay null and the lines
    // after the loop would fail.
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
    // Must match the number of entries filled below.
    b.key->BatchCode->Count = 2;
    b.key->BatchCode->Entries[0].Kind = 1;
    b.key->BatchCode->Entries[0].Text = "A1B2C3";
    // Counts bytes, not characters: the six hex digits of the text make three.
    b.key->BatchCode->Entries[0].Length = 3;
    b.key->BatchCode->Entries[1].Kind = 2;
    b.key->BatchCode->Entries[1].Value = 100;
    Add(b.device, otFixedDevice);
    return b;
}

// For each model, writes the whole project, then its page, device, macros and icons as separate
// files, and the key's codes as text. The separate images get the same icon library and macro
// device as the project they come from. The last seed is a project to which nothing has been
// added.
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

        // Called before CodeTextList is read, so that the text is formatted from the two batch
        // entries set in BuildProject.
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

// Saves one picture with the alpha flag and one without, the flag being set before the stream is
// written. Nothing takes these pictures over, so each is deleted here.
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

// Encodes the image in memory. Qt finds its writers through plugins, so a format without an
// installed one, TIFF for instance, ends the run here instead of leaving an empty seed.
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

// Placement and options of the single frame in Gif. The defaults give a frame that fills the
// screen, stored row after row, with the global colour table.
struct GifFrame {
    int left = 0, top = 0;
    int margin = 0; // screen columns and rows beyond the frame
    bool interlaced = false;
    bool localTable = false; // a table of its own, with colour 2 transparent
};

// A GIF of 4 colours whose LZW data is a clear code before every pixel (codes stay
// 3 bits wide), as small encoders write it.
Bytes Gif(int width, int height, const GifFrame& frame = {}) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores its 16-bit numbers low byte first.
    auto u16 = [&](int v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    // The screen reaches from the origin past the frame by the margin: framed.gif has 2 + 3 + 3 =
    // 8 columns and 1 + 4 + 3 = 8 rows.
    u16(frame.left + width + frame.margin);
    u16(frame.top + height + frame.margin);
    // 0x81 announces a global colour table of four entries, which follows as black, red, green and
    // blue. The 3 is the background colour's index.
    b.insert(b.end(), {0x81, 3, 0});
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    // A graphic control extension with a delay of 10 and transparent index 2, then a comment
    // extension holding "hi". Both have to stand before the image descriptor.
    if (frame.localTable)
        b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 10, 0, 2, 0, 0x21, 0xFE, 2, 'h', 'i', 0});
    b.push_back(',');
    u16(frame.left);
    u16(frame.top);
    u16(width);
    u16(height);
    // 0x40 marks interlaced rows; 0x81 announces a local table of four colours, which must then
    // follow directly.
    b.push_back(
        static_cast<uint8_t>((frame.interlaced ? 0x40 : 0) | (frame.localTable ? 0x81 : 0)));
    if (frame.localTable)
        b.insert(b.end(), {9, 9, 9, 200, 100, 0, 0, 100, 200, 255, 255, 255});
    b.push_back(2); // minimum code size
    Bytes codes;
    uint32_t acc = 0;
    int bits = 0;
    // Packs 3-bit codes from the low end, as GIF's LZW requires, and moves out each full byte.
    // After the codes 4, 0, 4 the accumulator is 0x104 with nine bits: 0x04 is stored and one bit
    // stays behind.
    auto code = [&](int c) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 3;
        while (bits >= 8) {
            codes.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    // With a minimum code size of 2, code 4 clears the table and 5 ends the data. The pixels run
    // through the four colours in stored order, which for an interlaced frame is not the order of
    // the rows on screen.
    for (int i = 0; i < width * height; ++i) {
        code(4);
        code(i % 4);
    }
    code(5);
    // The end code seldom finishes on a byte boundary. A 5 x 3 picture has 31 codes or 93 bits, so
    // five bits are left for a last byte.
    if (bits > 0)
        codes.push_back(static_cast<uint8_t>(acc));
    // A data block holds at most 255 bytes because its length is one byte. The 16 x 4096 picture
    // has 49153 bytes of codes: 192 full blocks and one of 193.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), codes.begin() + static_cast<long>(at),
                 codes.begin() + static_cast<long>(at + n));
    }
    // An empty block ends the image data, and the semicolon ends the file.
    b.push_back(0);
    b.push_back(';');
    return b;
}

// Writes small pictures in each format, then the large ones. Some of the large_pictures seeds are
// copies read back from the pictures folder, so the small ones must be written first.
void PictureSeeds() {
    QImage image(7, 5, QImage::Format_ARGB32);
    // The factors keep each channel within 0 to 255; alpha falls from 255 in the first column to
    // 135 in the last.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, qRgba(x * 30, y * 50, 90, 255 - x * 20));
    // The formats written without alpha start from this copy.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    Put("pictures", "argb.png", QtImage(image, "png"));
    Put("pictures", "indexed.png", QtImage(opaque.convertToFormat(QImage::Format_Indexed8), "png"));
    Put("pictures", "rgb.bmp", QtImage(opaque, "bmp"));
    Put("pictures", "mono.bmp", QtImage(opaque.convertToFormat(QImage::Format_Mono), "bmp"));
    Put("pictures", "icon.ico", QtImage(image, "ico"));
    Put("pictures", "rgb.tif", QtImage(opaque, "tiff"));
    Put("pictures", "grey.jpg", QtImage(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg"));
    Put("pictures", "four.gif", Gif(5, 3));
    // Eleven rows are enough to give each of the four interlace passes at least one row.
    Put("pictures", "interlaced.gif", Gif(4, 11, {0, 0, 0, true, false}));
    Put("pictures", "framed.gif", Gif(3, 4, {2, 1, 3, true, true}));

    // The class library's own writer.
    const std::string bmp = fuzz::ScratchFolder() + "/vcl.bmp";
    TBitmap bitmap;
    bitmap.SetSize(6, 4);
    bitmap.Canvas()->Pixels[1][1] = clRed;
    bitmap.SaveToFile(bmp.c_str());
    Put("pictures", "vcl.bmp", FileBytes(bmp));

    // Large pictures: the small ones, and pictures of up to 2^22 pixels whose rows take
    // the paths of large ones (a photograph's shading, a wide and a tall picture).
    for (const char* name : {"argb.png", "indexed.png", "rgb.bmp", "grey.jpg", "four.gif"})
        Put("large_pictures", name, FileBytes((g_out / "pictures" / name).string()));
    QImage photo(2048, 1536, QImage::Format_RGB32);
    // The divisors bring the largest coordinates to 255 in each channel: 2047 / 8, 1535 / 6 and
    // 3582 / 14. The picture has 3145728 pixels, below the 2^22 named above.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x / 8, y / 6, (x + y) / 14));
    Put("large_pictures", "photo.jpg", QtImage(photo, "jpeg"));
    // Qt's scaled ignores the aspect ratio by default, so the result is exactly 4096 x 64.
    Put("large_pictures", "wide.png", QtImage(photo.scaled(4096, 64), "png"));
    Put("large_pictures", "tall.gif", Gif(16, 4096));
    Put("large_pictures", "alpha.png",
        QtImage(photo.scaled(1024, 1024).convertToFormat(QImage::Format_ARGB32), "png"));
}

// Fills two keys through TRegistry and takes the file behind the current user's root as the seed.
// That file is read while reg still exists, so the values must have reached it by then.
void RegistrySeeds() {
    TRegistry reg;
    reg.OpenKey("\\Software\\m63\\Options", true);
    // The value mixes Chinese text, a space, quotes and a percent sign, so the seed shows how the
    // store writes each of them.
    reg.WriteString("Last File", "工程 \"一\"%.MFP");
    reg.WriteInteger("Width", 800);
    reg.OpenKey("\\Software\\m63\\History", true);
    reg.WriteString("File1", "/tmp/a.MFP");
    Put("registry", "store", FileBytes(vcl::RegistryFile(HKEY_CURRENT_USER)));
}

// Formats the same record twice. The second text changes the program and kind and empties the file
// name and the original's data; time, process, size and hash carry over from the first.
void RecoveryRecordSeeds() {
    vcl::RecoveryRecord record;
    record.Program = "m63";
    record.Kind = "project";
    record.File = "/home/user/工程/Project1.MFP";
    record.Time = 1797465065;
    record.Pid = 4242;
    record.Start = "21f8bd0a-2121-4272-b79a-69ed71e5837f:293828";
    record.Size = 292;
    record.Hash = 0x8271ca57003d3a2aULL;
    // The size given for the original is the same as the record's own Size, 292.
    record.Original = {true, 292, 1797465000123456789LL};
    const std::string saved = vcl::FormatRecoveryRecord(record);
    record.Program = "FQScript";
    record.Kind = "macro-3";
    record.File.clear();
    record.Original = {};
    const std::string never = vcl::FormatRecoveryRecord(record);
    Put("recovery_record", "saved", Bytes(saved.begin(), saved.end()));
    Put("recovery_record", "never", Bytes(never.begin(), never.end()));
}

void UsbIdSeeds() {
    const std::string one = win32::UsbIdText({0x1A2B, 0x3C4D});
    // Written by hand, not by UsbIdText: it has a leading space, both letter cases and a comma
    // with nothing after it.
    const std::string list = " 1a2b:3c4d, FFFF:0000,";
    Put("usb_ids", "one", Bytes(one.begin(), one.end()));
    Put("usb_ids", "list", Bytes(list.begin(), list.end()));
}

// Each script must compile, since a failure ends the run, and may use only the variables that
// CompileImage declares: A, B, C, X, Y and I. The position gives the seed its number, so inserting
// a script renames those after it.
const char* const kScripts[] = {
    "A = 1\nB = A + 2 * 3\nPRINT A, B\nEND\n",
    "FOR I = 1 TO 3\nIF I == 2\nA = 1\nELSE\nB = 1\nENDIF\nNEXT\n",
    "WHILE 1\nA = A + 1\nIF A == 3\nEXIT\nENDIF\nWEND\n",
    "GOTO L\nA = 1\nL: B = MEMREADBYTE(0)\nCALL S\nEND\nS: C = RTCGETTIME(0)\nRETURN\n",
    "A = &H80000000\nB = A MOD 7 XOR 3\nREPEAT\nA = A \\ 2\nUNTIL A < 10\nGUITEXT \"文本\"\n",
    "Y = NOT A AND (A OR B)\nX = A XOR 5\n",
};

// Runs both passes and builds the image only if they left no error. An empty result means that the
// source did not compile; the caller tests for that.
Bytes CompileImage(const char* source) {
    bc_init();
    for (const char* name : {"A", "B", "C", "X", "Y", "I"})
        bc_declare_variable(name);
    bc_pass1(nullptr, source, 1);
    bc_pass2();
    Bytes image;
    if (bc_get_error() == 0) {
        const uint8_t* p = bc_create_image();
        // bc_create_image returns only a pointer, so the length comes from the image's own header.
        // The bytes are copied out before bc_close, so the result does not depend on p afterwards.
        const auto* head = reinterpret_cast<const ScriptImageHeader*>(p);
        image.assign(p, p + head->total_size);
    }
    bc_close();
    return image;
}

// Makes the keys, then writes each script as source text, as a compiled image and in two protected
// forms. The key file goes directly into the output folder, which has to exist by now; the seeds
// written earlier have made it.
void ScriptAndDownloadSeeds() {
    SigningKeySet keys;
    const std::string keyFile = (g_out / "signing-keys").string();
    // An old key file would be loaded instead of created, and any result but Created ends the run.
    // Each run therefore makes a new key set, and the protected seeds belong to the set of the
    // same run.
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
        // A copy, because protect_download_image changes the vector it is given and the plain
        // image is needed again for the .XJP seed.
        std::vector<uint8_t> protectedImage = image;
        if (!protect_download_image(protectedImage, keys)) {
            std::fprintf(stderr, "cannot protect %s\n", name.c_str());
            std::exit(1);
        }
        Put("download_file", name + ".PDC", protectedImage);
        // The same bytes as a designer image body.
        Put("download_file", name + ".XJP",
            ProtectDesignerImage(image.data(), static_cast<uint32_t>(image.size()), keys));
    }
}

void LinkSeeds() {
    // The mode byte of the target (odd: the CRC is set by it), then 0x55 L payload CRC 0xAA.
    for (int length : {1, 4, 16}) {
        Bytes frame = {0x55, static_cast<uint8_t>(length)};
        // The CRC starts at 0 and covers the length byte and the payload, not the 0x55 and 0xAA
        // around them. For length 4 the frame is 55 04 00 07 0E 15, the CRC, then AA.
        uint8_t crc = Crc8Step(static_cast<uint8_t>(length), 0);
        for (int i = 0; i < length; ++i) {
            frame.push_back(static_cast<uint8_t>(i * 7));
            crc = Crc8Step(static_cast<uint8_t>(i * 7), crc);
        }
        frame.push_back(crc);
        frame.push_back(0xAA);
        // An even mode byte, so the CRC computed above is the one the target sees.
        Bytes input = {0};
        input.insert(input.end(), frame.begin(), frame.end());
        Put("link_reply", "frame-" + std::to_string(length), input);
    }
}

void CodeLibrarySeeds() {
    ControlCodeLibrary library;
    // The file is built while the library still has no categories, so this has to come before the
    // push_back calls below.
    Put("code_library", "empty.clb", [&] {
        Bytes file;
        library.Build(file);
        return file;
    }());
    library.Categories.push_back({"投影机", {{"开机", "01 02 \"on\""}, {"关机", "01 03"}}});
    library.Categories.push_back({"Audio", {{"Mute", "0D"}}});
    Bytes file;
    library.Build(file);
    Put("code_library", "two.clb", file);
}

// Low byte first; bits above the low 16 are dropped.
void Append16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes exactly field bytes: a shorter text is filled up with zeros, a longer one is cut and gets
// no terminator. Passing the text's own length writes it without padding.
void AppendText(Bytes& b, const std::string& text, size_t field) {
    for (size_t i = 0; i < field; ++i)
        b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Stores the length and the byte sum, low byte first. The length goes in first because the sum
// covers it, and the sum's field is cleared so that it adds nothing. Both fields must already lie
// inside b, and later changes to the bytes would make the two values stale.
void Seal32(Bytes& b, size_t lengthAt, size_t sumAt) {
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(lengthAt, static_cast<uint32_t>(b.size()));
    put(sumAt, 0);
    uint32_t sum = 0;
    for (uint8_t byte : b)
        sum += byte;
    put(sumAt, sum);
}

// The IR file layouts have no writer in the programs: each seed is laid out field by
// field as the readers take it, behind the target's selector byte.
void IRFileSeeds() {
    {
        Bytes b = {0};
        // Three texts of fixed width, 73 bytes together; the remark after them is preceded by its
        // length, 6.
        AppendText(b, "Maker", 31);
        AppendText(b, "Group", 21);
        AppendText(b, "Device", 21);
        Append16(b, 6);
        AppendText(b, "Remark", 6);
        for (int key = 1; key <= 2; ++key) {
            AppendText(b, key == 1 ? "Power" : "Mute", 21);
            // Each key takes 43 bytes: a name of 21, seven words beginning with the key number,
            // and four more words.
            for (unsigned v : {unsigned(key), 4u, 2u, 0u, 0x6Du, 0x22u, 1u})
                Append16(b, v);
            for (unsigned w : {0x0156u, 0x00ABu, 0x0016u, 0x0040u})
                Append16(b, w);
        }
        Put("ir_files", "amx.irl", b);
    }
    {
        // The selector 1, then a first record in the same form as tag writes: length 4, tag 0xF0,
        // text "IR".
        Bytes b = {1, 4, 0xF0, 'I', 'R'};
        // The length byte counts itself and the tag as well as the text, so "Maker" is stored with
        // 7.
        auto tag = [&](uint8_t t, const std::string& text) {
            b.push_back(static_cast<uint8_t>(text.size() + 2));
            b.push_back(t);
            b.insert(b.end(), text.begin(), text.end());
        };
        tag(0xF3, "Maker");
        tag(0xF4, "Device");
        tag(0xF1, "Remark");
        tag(0x01, "Power");
        tag(0x02, "Mute");
        // A record of length 2 has a tag and no text; this one stands between the key names and
        // the codes.
        b.push_back(2);
        b.push_back(0xFF);
        for (uint8_t key : {1, 2}) {
            // Six bytes: the length itself, the key number and four data bytes. The number matches
            // the tag of the key's name above.
            b.push_back(6);
            b.push_back(key);
            for (uint8_t v : {uint8_t{0x10}, uint8_t{0x20}, uint8_t{0x30}, key})
                b.push_back(v);
        }
        b.push_back(0);
        Put("ir_files", "tagged.ir", b);
    }
    {
        Bytes b;
        // The 22 characters are padded to 24, and the header then grows to 32 to make room for the
        // length at 24 and the sum at 28.
        AppendText(b, "IR-RemoteControlTolva:", 24);
        b.resize(32, 0);
        const char* texts[6] = {"", "", "Maker", "Device", "", "Remark"};
        for (const char* text : texts) {
            // The length word counts its own two bytes, so an empty text is stored as 2 and
            // "Maker" as 7.
            Append16(b, static_cast<unsigned>(std::strlen(text) + 2));
            AppendText(b, text, std::strlen(text));
        }
        b.resize(b.size() + 256, 0);
        for (uint8_t index : {1, 2}) {
            const std::string name = index == 1 ? "Power" : "Mute";
            // Counts the length word, the index byte and the name: "Power" gives 8.
            Append16(b, static_cast<unsigned>(name.size() + 3));
            b.push_back(index);
            AppendText(b, name, name.size());
        }
        // Stands where the next name's length would be and separates the names from the codes.
        Append16(b, 0xFFFF);
        for (uint8_t index : {1, 2}) {
            // Two bytes of length and the seven that follow.
            Append16(b, 9);
            for (uint8_t v : {index, uint8_t{1}, uint8_t{0}, uint8_t{0x55}, uint8_t{0xAA},
                              uint8_t{0x01}, index})
                b.push_back(v);
        }
        // Sealed before the selector goes in front, so that the offsets, length and sum are those
        // of the file itself.
        Seal32(b, 24, 28);
        b.insert(b.begin(), 2);
        Put("ir_files", "headed.ir", b);
    }
    {
        Bytes b;
        AppendText(b, "IR-LibDescribeIRTolva:", 24);
        b.resize(292, 0);
        // The same number as the devices listed below. It occupies offset 28, so the sum of this
        // layout is sealed at 32.
        b[28] = 2;
        for (const char* device : {"TV", "DVD"})
            for (const std::string text : {std::string("Video"), std::string("Maker"),
                                           std::string(device), std::string(device) + ".ir"}) {
                // Here the length counts the text alone, unlike in the headed layout: "TV.ir"
                // gives 5.
                Append16(b, static_cast<unsigned>(text.size()));
                AppendText(b, text, text.size());
            }
        Seal32(b, 24, 32);
        b.insert(b.begin(), 3);
        Put("ir_files", "describe.dat", b);
    }
    // Pronto hex: the two counts of 0002 announce two burst pairs sent once and two repeated,
    // which are the eight words after them.
    const std::string pronto = "0000 006D 0002 0002 0156 00AB 0016 0040 0016 0E6C 0156 0055";
    Bytes b = {4};
    b.insert(b.end(), pronto.begin(), pronto.end());
    Put("ir_files", "pronto.txt", b);
}

// The first byte of each seed selects the part of the target: 0 for a request text, 1 for an
// archive. The archive is built as a file in the output folder, read back and removed, so only its
// seed remains.
void ZipSeeds() {
    const std::string request = ZipRequestText("IRLib.zip", "/tmp/unpacked").str();
    Bytes text = {0};
    text.insert(text.end(), request.begin(), request.end());
    Put("zip_plugin", "request.ini", text);

    const std::string path = (g_out / "archive.zip").string();
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip reads these buffers only when the archive is closed, so they must live until then.
    // The 0 passed with them tells it not to free them.
    static const char kDescribe[] = "describe";
    static const char kCodes[] = "codes of a device";
    zip_source_t* a =
        archive ? zip_source_buffer(archive, kDescribe, sizeof kDescribe - 1, 0) : nullptr;
    zip_source_t* b = archive ? zip_source_buffer(archive, kCodes, sizeof kCodes - 1, 0) : nullptr;
    // The checks run from left to right, so nothing is added to an archive that did not open.
    // zip_close writes the file and has to succeed before the file is read below.
    if (archive == nullptr || a == nullptr || b == nullptr ||
        zip_file_add(archive, "LibDescribe.dat", a, ZIP_FL_ENC_UTF_8) < 0 ||
        zip_file_add(archive, "TV/TV.ir", b, ZIP_FL_ENC_UTF_8) < 0 || zip_close(archive) != 0) {
        std::fprintf(stderr, "cannot write the zip seed\n");
        std::exit(1);
    }
    Bytes zip = {1};
    const Bytes content = FileBytes(path);
    zip.insert(zip.end(), content.begin(), content.end());
    fs::remove(path);
    Put("zip_plugin", "two.zip", zip);
}

void MacroCodeSeeds() {
    EditCtlCode rows[3];
    rows[0].kind = 1;
    rows[0].name = "开机";
    rows[0].code = "01 02 \"on\"";
    rows[1].kind = 2;
    rows[1].name = "Delay";
    rows[1].code = "500";
    rows[2].kind = 3;
    rows[2].name = "IR";
    rows[2].code = "0000 006D";
    // The same rows serve both seeds: a count of 0 gives an image without rows, a count of 3 one
    // with each kind.
    for (uint16_t count : {0, 3}) {
        const std::string image = BuildMacroCodeImage(count, rows);
        Put("macro_codes", "rows-" + std::to_string(count) + ".MCF",
            Bytes(image.begin(), image.end()));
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
    // The project functions work through this global form, so it must exist before ProjectSeeds.
    MainForm = new TMainForm(nullptr);
    ProjectSeeds();
    BitmapStreamSeeds();
    PictureSeeds();
    RegistrySeeds();
    UsbIdSeeds();
    RecoveryRecordSeeds();
    ScriptAndDownloadSeeds();
    LinkSeeds();
    CodeLibrarySeeds();
    IRFileSeeds();
    ZipSeeds();
    MacroCodeSeeds();
    std::printf("%d seeds written to %s\n", g_written, argv[1]);
    // _Exit ends the process without destroying static objects and need not flush stdio, so the
    // message is flushed first.
    std::fflush(stdout);
    std::_Exit(0);
}
