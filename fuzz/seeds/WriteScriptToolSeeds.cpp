// Writes the seed corpus of the script tool's file readers with its own writers:
//   fuzz_script_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/dsc_file/<name> (saved projects, and one file of the older
// magic), OUTPUT_FOLDER/pdc_body/<name> (compiled bodies and a body of the
// layout the read-back takes), OUTPUT_FOLDER/ir_library_file/<name> (IR library
// files of both code lengths) and OUTPUT_FOLDER/macro_file/<name> (a macro file
// with a control-code key, an IR key and an icon).
#include "FuzzSupport.h"

#include "CodeText.h"
#include "DeviceData.h"
#include "IrHexText.h"
#include "IrLibraryFile.h"
#include "PrjData.h"
#include "PrjFile.h"
#include "PrjMacro.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Set once in main from the command line, before the first Put; the target folders are made below
// it.
fs::path g_out;
// Raised by Put only after a successful write, and reported in main's closing message.
int g_written = 0;

// Makes the target folder on demand, so a new target needs no setup elsewhere. A file that did not
// open is caught by the same test after the write, because the stream stays failed. An existing
// seed of the same name is replaced, and a failure ends the whole run with exit code 1.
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

// Fills one code row of a key. Rows 0 and 1 are the fixed ones and are not counted here, so the
// caller must have put them into RowCount already. A row from 2 up is counted only while it is
// still free, so filling the same row twice counts it once.
CodeDef& Row(BtnDef& key, int i, uint8_t kind, const std::string& content, uint8_t channel) {
    CodeDef& row = key.CodeRows[i];
    if (i >= 2 && row.RowState == StateFree)
        ++key.RowCount;
    // Set after the count above, which depends on the row's previous state.
    row.RowState = i < 2 ? StateFixed : StateUsed;
    row.RowKind = kind;
    row.Content = content;
    row.Channel = channel;
    // Comes last because it is handed the finished row: kind, content and channel must already be
    // set.
    PrjData::KeepRowCode(row);
    return row;
}

// A project with keys of every row kind, a script, variables and memory.
void BuildProject() {
    ResetProject(MyTree);
    // One leading group and 229 repeats make 230 groups of three characters each. The codes go
    // into the rows through ExpandIrHexText, not as this plain text.
    std::string ir = "E0 ";
    for (int i = 1; i < 230; ++i)
        ir += "5A ";
    for (int k = 0; k < 3; ++k) {
        SlotEntry& slot = MyTree.Slots[k];
        slot.SlotState = StateUsed;
        slot.Key = std::make_unique<BtnDef>();
        BtnDef& key = *slot.Key;
        PrjData::InitCodeRows(key);
        // Ids start at 1, one above the slot index. The keys take 1 to 3, and the script in slot 3
        // follows with 4.
        key.KeyId = static_cast<uint16_t>(k + 1);
        key.KeySetting = 1;
        // Counts the two fixed rows, which Row leaves out. It has to be set before the Row calls,
        // since those add to it.
        key.RowCount = 2;
        key.DeviceRowCount = 2;
        key.NameCounter = 1;
        key.Name = "按键" + PadNumber(k + 1, 3);
        Row(key, 0, KindSerialPress, "01 02 \"ab\" ", 1);
        // Only the middle key repeats with an IR code; the other two repeat with serial bytes, so
        // both kinds of repeat row occur in one project.
        Row(key, 1, k == 1 ? KindIrRepeat : KindSerialRepeat,
            k == 1 ? ExpandIrHexText(ir).str() : "03 ", 0);
        Row(key, 2, KindDelay, MakeDelayText(0, 1, 500).str(), 0);
        Row(key, 3, KindSerialCode, "AA BB ", 1);
        Row(key, 4, KindIrCode, ExpandIrHexText(ir).str(), 0);
        Row(key, 5, KindRelay, "On", 2);
    }
    SlotEntry& slot = MyTree.Slots[3];
    slot.SlotState = StateUsed;
    slot.IsScript = 1;
    slot.Script = std::make_unique<ScriptButton>();
    slot.Script->StartId = slot.Script->EndId = 4;
    slot.Script->MaxRunTime = 100;
    slot.Script->Name = "脚本004";
    slot.Script->Source = "Level = Level + 1\r\nPRINT Level\r\n";
    // Level is the variable the script above counts up, from 7; Count gives the file a negative
    // initial value.
    for (int v = 0; v < 2; ++v) {
        MyTree.Variables[v].VariableState = StateUsed;
        MyTree.Variables[v].Variable = std::make_unique<SingleVariable>();
        MyTree.Variables[v].Variable->Name = v == 0 ? "Level" : "Count";
        MyTree.Variables[v].Variable->InitialValue = v == 0 ? 7 : -1;
    }
    MyTree.MemoryImage[0] = 0x12;
    MyTree.Ports[1][0] = 0x0E;
    MyTree.Ports[1][1] = 9;
    MyTree.CodeMode = 1;
    // Three keys and the script: the script's slot is counted as well.
    MyTree.PrjHeader.KeyCount = 4;
}

// Saves whatever MyTree holds at the moment of the call and returns the file's bytes, so the
// project must be reset or built first. The file goes to the scratch folder, and WriteFileName
// still names it afterwards.
Bytes Saved(const char* name) {
    const std::string path = fuzz::ScratchFolder() + "/" + name;
    MyTree.WriteFileName = path.c_str();
    if (!MyPrjData.SaveProjectFile()) {
        std::fprintf(stderr, "cannot save %s\n", name);
        std::exit(1);
    }
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A small file of the older magic, version 0x2802: settings and one key.
Bytes OldMagicFile() {
    // Header bytes that are not set below keep the value 0xFF.
    Bytes b(256, 0xFF);
    // The text is exactly 22 characters and is copied without a terminator, so the version follows
    // directly at 22, low byte first.
    std::memcpy(b.data(), "Farnquister DataTolva:", 22);
    b[22] = 2;
    b[23] = 0x28;
    b[32] = 2;
    b[33] = 0;
    b[34] = 1;
    // Appends a text with its length in front and a zero behind. The length counts that zero: "S"
    // becomes 02 53 00, and "01 02 " with a two-byte length starts with 07 00.
    auto text = [&b](const std::string& t, int lengthBytes) {
        b.push_back(static_cast<uint8_t>(t.size() + 1));
        if (lengthBytes == 2)
            b.push_back(static_cast<uint8_t>((t.size() + 1) >> 8));
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    };
    text("S", 1);
    b.insert(b.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x08, 5, 1, 0});
    text("K", 1);
    b.insert(b.end(), {5, 0, 0, 0, 2});
    text("P", 1);
    b.insert(b.end(), {4, 0, 0});
    text("01 02 ", 2);
    text("C", 1);
    b.insert(b.end(), {2, 0, 0});
    text("AA ", 2);
    // Taken after the last record and stored before the sum is formed, because the sum covers
    // these four bytes too.
    const uint32_t size = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i)
        b[24 + i] = static_cast<uint8_t>(size >> (8 * i));
    uint32_t sum = 0;
    // The sum's own field at 28 to 31 counts as zero; it still holds 0xFF here and would otherwise
    // change the result.
    for (size_t i = 0; i < b.size(); ++i)
        sum += (i >= 28 && i < 32) ? 0 : b[i];
    // Only the low 16 bits of the sum are kept, low byte first.
    b[28] = static_cast<uint8_t>(sum);
    b[29] = static_cast<uint8_t>(sum >> 8);
    b[30] = b[31] = 0;
    return b;
}

// A body of the layout the read-back takes: 32-byte record headers and 19-byte
// item headers (settings, then a key with delays and codes).
Bytes ReadBackBody() {
    Bytes b(256, 0xFF);
    std::memcpy(b.data(), "Farnquister DataoGren:", 22);
    b[22] = 0x14;
    b[23] = 0x02;
    b[32] = 0;
    b[33] = 2;
    b[34] = 1;
    // Appends one record. The first byte of each item is its kind and goes into the item header;
    // the rest follows that header as payload. Ids, sizes and lengths are stored high byte first,
    // unlike in OldMagicFile.
    auto record = [&b](unsigned id, const std::vector<Bytes>& items) {
        Bytes r(32, 0xFF);
        r[2] = static_cast<uint8_t>(id >> 8);
        r[3] = static_cast<uint8_t>(id);
        r[8] = static_cast<uint8_t>(items.size());
        for (const Bytes& item : items) {
            Bytes head(19, 0xFF);
            // Counts the two size bytes, the kind and the payload, but not the rest of the 19-byte
            // header: {2, 2, 0x01, 0xAB} gives 6.
            const unsigned size = item[0] == 0 ? 5 : static_cast<unsigned>(item.size() + 2);
            head[0] = static_cast<uint8_t>(size >> 8);
            head[1] = static_cast<uint8_t>(size);
            head[2] = item[0];
            r.insert(r.end(), head.begin(), head.end());
            r.insert(r.end(), item.begin() + 1, item.end());
        }
        // Known only once the items are in, and includes the 32-byte header: the first record is
        // 32 + 19 + 2 = 53 bytes.
        const uint32_t length = static_cast<uint32_t>(r.size());
        for (int i = 0; i < 4; ++i)
            r[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        b.insert(b.end(), r.begin(), r.end());
    };
    record(0, {{0, 0x2F, 7}});
    record(12, {{1, 0, 10}, {1, 0, 25}, {2, 2, 0x01, 0xAB}, {4, 1, 0x30}, {3, 1, 0x31}});
    // Measured before the two closing 0xFF bytes, which therefore lie outside both the stored
    // length and the sum. The records take 53 and 138 bytes, so this is 256 + 191 = 447.
    const uint32_t end = static_cast<uint32_t>(b.size());
    b.push_back(0xFF);
    b.push_back(0xFF);
    for (int i = 0; i < 4; ++i)
        b[24 + i] = static_cast<uint8_t>(end >> (24 - 8 * i));
    uint32_t sum = 0;
    for (uint32_t i = 0; i < end; ++i)
        sum += (i >= 28 && i < 32) ? 0 : b[i];
    for (int i = 0; i < 4; ++i)
        b[28 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    return b;
}

// One E0 code in the short form: 230 groups.
AnsiString ShortIrCode() {
    AnsiString text = "E0 ";
    for (int i = 1; i < 230; ++i)
        text += "11 ";
    return text;
}

// A macro file of two keys, the first with a 16 x 16 icon image.
Bytes MacroFile() {
    // MyPrjMacro is global, so it is cleared before filling and again once the file has been
    // built.
    MyPrjMacro.ResetPrjMacro();
    MyPrjMacro.WorkingValid = 1;
    MyPrjMacro.ProjectName = "seed";
    MacroDef& code = MyPrjMacro.Keys[0];
    code.State = MacroUsed;
    code.Type = MacroControlCode;
    code.Name = "on\r\noff";
    code.Code = "01 02 \"AT\"";
    // A 40-byte bitmap info header: width 16, one plane, 32 bits per pixel. The height is 32
    // because an icon counts its colour rows and its mask rows together.
    Bytes icon(40, 0);
    icon[0] = 40;
    icon[4] = 16;
    icon[8] = 32;
    icon[12] = 1;
    icon[14] = 32;
    // Adds 1024 bytes of pixels and a mask of 16 rows padded to 4 bytes each, 1128 bytes in all.
    // Only the new bytes become 0x80; the header stays.
    icon.resize(40 + 16 * 16 * 4 + 16 * 4, 0x80);
    code.IconData = icon;
    MacroDef& ir = MyPrjMacro.Keys[1];
    ir.State = MacroUsed;
    ir.Type = MacroIrCode;
    ir.Name = "ir";
    ir.Code = ExpandIrHexText(ShortIrCode());
    MyPrjMacro.KeyCount = 2;
    Bytes file;
    MyPrjMacro.BuildMacroFile(file);
    MyPrjMacro.ResetPrjMacro();
    return file;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    fuzz::Init();
    // The empty project must be saved and compiled before BuildProject fills the same global tree.
    ResetProject(MyTree);
    Put("dsc_file", "empty.DSC", Saved("empty.DSC"));
    Bytes body;
    if (!MyPrjData.BuildDownloadBody(body, "empty.PDC")) {
        std::fprintf(stderr, "cannot compile the empty project\n");
        return 1;
    }
    Put("pdc_body", "empty.body", body);
    BuildProject();
    Put("dsc_file", "project.DSC", Saved("project.DSC"));
    if (!MyPrjData.BuildDownloadBody(body, "project.PDC")) {
        std::fprintf(stderr, "cannot compile the seed project\n");
        return 1;
    }
    Put("pdc_body", "project.body", body);
    Put("dsc_file", "old-magic.DSC", OldMagicFile());
    Put("pdc_body", "read-back.body", ReadBackBody());
    for (int length : {230, 614}) {
        Bytes code(length);
        // The first byte is 0xE0 for 230 bytes and 0xE3 for 614. The others are i * 5 cut to eight
        // bits, so index 52 gives 260 - 256 = 4.
        for (int i = 0; i < length; ++i)
            code[i] = static_cast<uint8_t>(i == 0 ? 0xE0 + (length > 230 ? 3 : 0) : i * 5);
        Put("ir_library_file", "code" + std::to_string(length) + ".IR",
            MakeIrLibraryFile("学习码", length, code.data()));
    }
    Put("macro_file", "keys.PRT", MacroFile());
    std::printf("%d seeds written to %s\n", g_written, argv[1]);
    // _Exit runs no destructors of static objects and need not flush stdio, so the message is
    // flushed by hand first.
    std::fflush(stdout);
    std::_Exit(0);
}
