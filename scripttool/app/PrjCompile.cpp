// The compile of the project into the signed download image (*.PDC).
#include "PrjCompile.h"
#include "PrjData.h"

#include "CodeText.h"
#include "DeviceData.h"
#include "Gbk.h"
#include "IrHexText.h"
#include "PrjFile.h"
#include "ProtectionHeader.h"
#include "SigningKeys.h"
#include "Unit1.h"
#include "bcompile.h"
#include "sberr.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace {
const char* const PrjCompileWarning = "系统警告";
const char* const Notice = "系统提示";

constexpr uint16_t BodyFormatWritten = 0x5001;
// Compared with SizeCounter, which starts at 2048 and not at 0, so the content itself may take
// 262144 - 2048 = 260096 bytes.
constexpr uint32_t ImageLimit = 0x40000;
// The bound for one key's record, its 5 header bytes included. A longer key is left out with a
// warning and the keys after it are still packed.
constexpr uint32_t KeyRecordLimit = 32768;
// The record length (5 + 19 + image) and the item size (19 + image) are 16 bits.
constexpr uint32_t ScriptImageLimit = 65511;
constexpr int BodyHeaderSize = 256;

void PutBig16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void PutBig32(uint8_t* p, uint32_t v) {
    PutBig16(p, v >> 16);
    PutBig16(p + 2, v & 0xFFFF);
}

// Deleted and free rows give nothing to the image.
bool Counted(const CodeDef& row) {
    return row.RowState == StateUsed || row.RowState == StateFixed;
}

// The settings byte of the image from a port's settings byte and interface.
uint8_t ImageSettings(uint8_t settings, uint8_t interface) {
    static const uint8_t parity[4] = {0, 2, 3, 0};
    // Bits 2 and 3 pass through unchanged, and the low two bits are translated by the table.
    // Settings 0x0D with interface 0 give 0x0C | 0x10 | 2 = 0x1E.
    uint8_t b = static_cast<uint8_t>(settings & 0x0C);
    if (interface == 0)
        b |= 0x10;
    return static_cast<uint8_t>(b | parity[settings & 3]);
}

// One code item of a row: its kind and data after the item header; none for a
// row that gives nothing. cut is set when a code text held over 255 bytes.
struct CodeItem {
    uint8_t Kind = 0;
    std::vector<uint8_t> Data;
};

// Both MeasureKeyCodes and PackKeyCodes get their items here, which is what keeps the announced
// length equal to the bytes written. On false, item must not be used: Kind may still be that of an
// earlier row. cut is set but not cleared here, so one flag can gather over a whole key.
bool RowItem(const CodeDef& row, CodeItem& item, bool& cut) {
    item.Data.clear();
    switch (row.RowKind) {
    case KindDelay: {
        // Delays are stored in units of 20 ms, rounded down: 1050 ms gives 52 units, bytes 0 and
        // 52. A delay under 20 ms gives no item at all.
        const int units = PrjData::DelayMs(row.Content) / 20;
        if (units <= 0)
            return false;
        item.Kind = 1;
        item.Data = {static_cast<uint8_t>(units >> 8), static_cast<uint8_t>(units)};
        return true;
    }
    case KindSerialPress:
    case KindSerialRepeat:
    case KindSerialCode: {
        AnsiString text = row.Content;
        AnsiString normal;
        int caret = 0;
        // A text that can't be normalized is decoded as it was typed.
        if (NormalizeCodeText(text, normal, caret))
            text = normal;
        uint8_t bytes[255];
        const int n = HexTextToBytes(text, bytes);
        if (n == 0)
            return false;
        // The item has one byte for its length, so a text of more than 255 bytes can't be carried
        // whole and is flagged for the warning.
        if (PrjData::CodeByteCount(text) > 255)
            cut = true;
        item.Kind = row.RowKind == KindSerialPress ? 4 : row.RowKind == KindSerialRepeat ? 3 : 2;
        item.Data.push_back(row.Channel);
        item.Data.push_back(static_cast<uint8_t>(n));
        item.Data.insert(item.Data.end(), bytes, bytes + n);
        return true;
    }
    case KindIrPress:
    case KindIrRepeat:
    case KindIrCode: {
        const uint8_t flags = IrCodeFlags(row.Content);
        const uint16_t n = IrCodeByteCount(row.Content);
        if (flags == 0 || n == 0)
            return false;
        uint8_t bytes[2 * IrCodeMaxBytes];
        const int decoded = IrCodeBytes(row.Content, bytes);
        // The count and the decoded bytes have to agree, or the copy below would take more or
        // fewer bytes than were decoded. A row where they differ gives no item.
        if (decoded != n)
            return false;
        item.Kind = row.RowKind == KindIrPress ? 0x0A : row.RowKind == KindIrRepeat ? 0x09 : 0x08;
        item.Data.push_back(row.Channel);
        item.Data.push_back(flags);
        item.Data.insert(item.Data.end(), bytes, bytes + n);
        return true;
    }
    case KindRelay:
        item.Kind = 0x0B;
        item.Data = {row.Channel, 1,
                     static_cast<uint8_t>(MyDeviceData.RelayStateValue(row.Content))};
        return true;
    default:
        return false;
    }
}

// The box only names a script that failed; the log also says why: the reason
// given, or else the compiler's error.
void LogBadScript(const AnsiString& name, const AnsiString* reason = nullptr) {
    TStrings* log = CompileLog();
    if (log == nullptr)
        return;
    log->Add(AnsiString("脚本无效") + " : " + name);
    if (reason != nullptr)
        log->Add(*reason);
    else
        AddCompileErrorLines(log);
}

TStrings* g_compileLog = nullptr;

bool PrjCompileExists(const AnsiString& name) {
    std::error_code ec;
    return std::filesystem::exists(vcl::NativePath(name), ec);
}
} // namespace

TStrings* CompileLog() {
    return MainForm != nullptr ? MainForm->Log->Lines() : g_compileLog;
}

void SetCompileLog(TStrings* log) {
    g_compileLog = log;
}

void AddCompileErrorLines(TStrings* log) {
    log->Add("Error At:");
    log->Add("Line " + IntToStr(script_error_line) + " : " + AnsiString(script_error_text));
}

// Appends to the body and keeps the running sums in step with it. WriteBodyHeader takes the length
// and checksum from BytesWritten and ByteSum, and FirstScriptOffset is taken from BytesWritten
// too, so body bytes appended in another way would make the header wrong. bytes must not point
// into stream, because the insert can move its storage.
void PrjData::AddCompileBytes(std::vector<uint8_t>& stream, const void* bytes, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        ByteSum += p[i];
        FileChecksum = static_cast<uint16_t>(FileChecksum + p[i]);
    }
    stream.insert(stream.end(), p, p + count);
    BytesWritten += static_cast<uint32_t>(count);
}

// Answers whether the compile may go on. Refusals show their box at once and return false.
// Warnings only set a flag in CompileWarnings and return true; ShowCompileResult turns the flags
// into text later.
bool PrjData::ReportCompileStatus(const AnsiString& name) {
    switch (CompileStatus) {
    case CompileGood:
        return true;
    case CompileCodeCut:
        CompileWarnings |= WarnCodeCut;
        return true;
    case CompileTooManyCodes:
        Application->MessageBox("控制码个数超过255个，数据溢出", PrjCompileWarning, MB_OK);
        return false;
    case CompileEmptyKey:
        CompileWarnings |= WarnEmptyKey;
        // Collects the names for the warning text, with the separator put before each name but the
        // first: "A", then "A, B".
        EmptyCodeKeys += AnsiString(EmptyCodeKeys.IsEmpty() ? "" : ", ") + name;
        return true;
    case CompileNothing:
        CompileWarnings |= WarnNoKeys;
        return true;
    case CompileIllegalFile:
        Application->MessageBox("非法的工程文件", PrjCompileWarning, MB_OK);
        return false;
    case CompileTooBig:
        CompileWarnings |= WarnTooBig;
        return true;
    case CompileKeyTooBig:
        CompileWarnings |= WarnKeyTooBig;
        return true;
    case CompileBadScript:
        Application->MessageBox(AnsiString("脚本无效") + " : " + name, PrjCompileWarning, MB_OK);
        return false;
    default:
        return false;
    }
}

bool PrjData::ReportFileStatus(ProjectFile& file, const AnsiString& name) {
    if (ReportCompileStatus(name))
        return true;
    // The file is closed: nothing more is read from it.
    file.Position = file.Data.size();
    return false;
}

std::vector<AnsiString> CompileWarningTexts(uint8_t flags, const AnsiString& emptyCodeKeys) {
    static const struct {
        uint8_t Flag;
        const char* Text;
    } warnings[] = {{WarnEmptyKey, "发现空的控制码"},
                    {WarnNoKeys, "无有效的按键"},
                    {WarnCodeCut, "控制码数据超过255个，超过部分丢失"},
                    {WarnTooBig, "编译形成的代码超出范围，超出部分丢失"},
                    {WarnKeyTooBig, "一个按键的控制代码太大，超出可编译范围，数据丢失"}};
    std::vector<AnsiString> texts;
    // The texts come in the order of the table, not in the order the warnings arose, and a warning
    // raised for several keys appears once.
    for (const auto& w : warnings)
        if (flags & w.Flag)
            texts.push_back(w.Flag == WarnEmptyKey && !emptyCodeKeys.IsEmpty()
                                ? AnsiString(w.Text) + "：" + emptyCodeKeys
                                : AnsiString(w.Text));
    return texts;
}

void PrjData::ShowCompileResult(const AnsiString& text) {
    AnsiString result = text;
    for (const AnsiString& warning : CompileWarningTexts(CompileWarnings, EmptyCodeKeys))
        result += AnsiString("\r\n\r\n") + warning;
    // With no text given and no warnings collected, no box appears.
    if (!result.IsEmpty())
        Application->MessageBox(result, Notice, MB_OK);
}

// Finds the first id shared by two used slots, keys and scripts together, and refuses the compile
// with the names of the slots that have it. Further shared ids come up at the next compile.
bool PrjData::CheckUniqueKeyIds() {
    auto idOf = [](const SlotEntry& slot) -> int {
        // -1 stands for a slot that takes no part: not in use, or without its key or script.
        if (slot.SlotState != StateUsed)
            return -1;
        if (slot.IsScript == 1)
            return slot.Script ? slot.Script->StartId : -1;
        return slot.Key ? slot.Key->KeyId : -1;
    };
    auto nameOf = [](const SlotEntry& slot) {
        // Called only for slots to which idOf gave an id, so the pointer used here is set.
        return slot.IsScript == 1 ? slot.Script->Name : slot.Key->Name;
    };
    // One place for each 16-bit id, holding the first slot seen with it. This finds a repeat in
    // one pass over the slots.
    std::vector<int> first(65536, -1);
    for (int s = 0; s < SlotCount; ++s) {
        const int id = idOf(MyTree.Slots[s]);
        if (id < 0)
            continue;
        if (first[id] < 0) {
            first[id] = s;
            continue;
        }
        AnsiString text;
        for (int t = first[id]; t < SlotCount; ++t)
            if (idOf(MyTree.Slots[t]) == id)
                text += "按键：" + nameOf(MyTree.Slots[t]) + "\n\r";
        text += "的按键ID相同";
        Application->MessageBox(text, PrjCompileWarning, MB_OK);
        return false;
    }
    return true;
}

// A dry run of PackKeyCodes: returns the number of items and leaves their total length in
// KeyDataLength, because the record header with both is written before the items. CompileStatus is
// touched only for a cut text, so the caller resets it first.
int PrjData::MeasureKeyCodes(const BtnDef& key) {
    KeyDataLength = 0;
    if (key.RowCount == 0)
        return 0;
    int items = 0;
    bool cut = false;
    CodeItem item;
    // The last row is left out. PackKeyCodes must use the same bound, or its bytes would not match
    // the measured length.
    for (int i = 0; i < CodeRowCount - 1; ++i) {
        const CodeDef& row = key.CodeRows[i];
        if (!Counted(row) || !RowItem(row, item, cut))
            continue;
        // Three bytes of item header plus the data. A serial code of 4 bytes has 2 + 4 = 6 data
        // bytes and so takes 9.
        KeyDataLength += 3 + static_cast<uint32_t>(item.Data.size());
        ++items;
    }
    if (cut)
        CompileStatus = CompileCodeCut;
    return items;
}

bool PrjData::PackKeyCodes(const BtnDef& key, std::vector<uint8_t>& stream) {
    if (key.RowCount == 0)
        return true;
    // Ignored here, since MeasureKeyCodes has already reported a cut text.
    bool cut = false;
    CodeItem item;
    for (int i = 0; i < CodeRowCount - 1; ++i) {
        const CodeDef& row = key.CodeRows[i];
        if (!Counted(row) || !RowItem(row, item, cut))
            continue;
        uint8_t head[3];
        // The item's length counts its own three header bytes and is written high byte first.
        PutBig16(head, static_cast<unsigned>(3 + item.Data.size()));
        head[2] = item.Kind;
        AddCompileBytes(stream, head, sizeof head);
        AddCompileBytes(stream, item.Data.data(), item.Data.size());
    }
    return true;
}

// Fills in the start of the 0xFF block with which the body begins. It has to run after the end
// mark is appended, since the length, the sum and the record count are final only then.
bool PrjData::WriteBodyHeader(std::vector<uint8_t>& stream) {
    if (stream.size() < BodyHeaderSize)
        return false;
    uint8_t h[40];
    std::memcpy(h, ProjectFileMagic, 22);
    PutBig16(h + 22, BodyFormatWritten);
    // The length leaves out the two bytes of the end mark.
    PutBig32(h + 24, BytesWritten - 2);
    // The checksum's own field counts as zero while the sum is taken.
    PutBig32(h + 28, 0);
    PutBig16(h + 32, RecordCounter);
    h[34] = static_cast<uint8_t>(MyTree.PrjHeader.DeviceAddress);
    h[35] = 0xFF;
    PutBig32(h + 36, FirstScriptOffset);
    uint32_t sum = ByteSum;
    for (uint8_t b : h)
        sum += b;
    // ByteSum still includes the 40 filler bytes of 0xFF that these fields replace, and the two
    // 0xFF bytes of the end mark. Taking off 42 * 255 = 10710 leaves the sum of the real contents
    // without the end mark. A change to the size of h or of the end mark must change this number.
    sum -= 42 * 255;
    PutBig32(h + 28, sum);
    std::memcpy(stream.data(), h, sizeof h);
    return true;
}

// Lays out the body in a fixed order: header block, settings, memory, variables, keys, scripts,
// end mark, and last the header's fields. False means a refusal, which has shown its box: a shared
// id, a key with too many items or a bad script. Problems that only lose data leave a warning and
// still return true.
bool PrjData::BuildDownloadBody(std::vector<uint8_t>& body, const AnsiString& outputName) {
    body.clear();
    CompileStatus = CompileGood;
    CompileWarnings = 0;
    EmptyCodeKeys = "";
    // Runs 2048 ahead of BytesWritten up to the end mark, so each append below needs its matching
    // addition here.
    SizeCounter = 2048;
    if (!CheckUniqueKeyIds())
        return false;
    BytesWritten = 0;
    ByteSum = 0;
    // Starts at 1 and grows with each key and script written. If it is still 1 at the end, the
    // image has neither.
    RecordCounter = 1;
    uint8_t block[BodyHeaderSize];
    std::memset(block, 0xFF, sizeof block);
    AddCompileBytes(body, block, BodyHeaderSize);
    SizeCounter += BodyHeaderSize;

    // Settings: COM_1, COM_1 again, COM_2.
    uint8_t settings[5 + 3 + 256];
    std::memset(settings, 0xFF, sizeof settings);
    PutBig16(settings, 0);
    // The record is 5 + 259 = 264 bytes long, and its single item is 3 + 256 = 259. Settings bytes
    // not assigned below stay 0xFF.
    PutBig16(settings + 2, sizeof settings);
    settings[4] = 1;
    PutBig16(settings + 5, 259);
    settings[7] = 0;
    const int ports[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        settings[8 + 2 * i] =
            ImageSettings(MyTree.Ports[ports[i]][0], MyTree.PortInterfaces[ports[i]]);
        settings[9 + 2 * i] = MyTree.Ports[ports[i]][1];
    }
    AddCompileBytes(body, settings, sizeof settings);
    SizeCounter += sizeof settings;

    // Memory and variables.
    uint8_t head[8];
    PutBig16(head, 0xFF00);
    PutBig16(head + 2, 5 + 3 + MemoryImageSize);
    head[4] = 1;
    PutBig16(head + 5, 3 + MemoryImageSize);
    head[7] = 6;
    AddCompileBytes(body, head, sizeof head);
    AddCompileBytes(body, MyTree.MemoryImage, MemoryImageSize);
    SizeCounter += 5 + 3 + MemoryImageSize;
    // Only the id and the kind change; the lengths in head are still those of the memory record.
    // That is right only while 4 * VariableSlotCount equals MemoryImageSize.
    PutBig16(head, 0xFF01);
    head[7] = 7;
    AddCompileBytes(body, head, sizeof head);
    // Slots without a variable stay zero. The values are stored low byte first, unlike the record
    // fields: 258 becomes 2, 1, 0, 0.
    std::vector<uint8_t> values(4 * VariableSlotCount, 0);
    for (int i = 0; i < VariableSlotCount; ++i) {
        const VariableSlot& v = MyTree.Variables[i];
        if (v.VariableState != StateUsed || !v.Variable)
            continue;
        const uint32_t value = static_cast<uint32_t>(v.Variable->InitialValue);
        for (int b = 0; b < 4; ++b)
            values[4 * i + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    AddCompileBytes(body, values.data(), values.size());
    SizeCounter += 5 + 3 + 4 * VariableSlotCount;

    // Keys.
    for (int s = 0; s < SlotCount; ++s) {
        const SlotEntry& slot = MyTree.Slots[s];
        if (slot.SlotState != StateUsed || slot.IsScript == 1 || !slot.Key)
            continue;
        const BtnDef& key = *slot.Key;
        // Cleared for each key, since the status left by the one before would otherwise be
        // reported again under this name.
        CompileStatus = CompileGood;
        const int items = MeasureKeyCodes(key);
        // The record header has one byte for the item count.
        if (items > 255)
            CompileStatus = CompileTooManyCodes;
        if (!ReportCompileStatus(key.Name))
            return false;
        if (items == 0) {
            CompileStatus = CompileEmptyKey;
            ReportCompileStatus(key.Name);
            continue;
        }
        // Compared in 32 bits: a key of 255 long items passes 65535 bytes.
        const uint32_t length = 5 + KeyDataLength;
        // The first key that does not fit ends the key loop, so smaller keys after it are left out
        // too. The scripts below are still tried against the remaining room.
        if (SizeCounter + length > ImageLimit) {
            CompileStatus = CompileTooBig;
            ReportCompileStatus(key.Name);
            break;
        }
        if (length > KeyRecordLimit) {
            CompileStatus = CompileKeyTooBig;
            ReportCompileStatus(key.Name);
            continue;
        }
        SizeCounter += length;
        ++RecordCounter;
        uint8_t record[5];
        PutBig16(record, key.KeyId);
        PutBig16(record + 2, length);
        record[4] = static_cast<uint8_t>(items);
        AddCompileBytes(body, record, sizeof record);
        PackKeyCodes(key, body);
    }
    // Where the first script record begins, counted from the start of the body. Without scripts it
    // is the place of the end mark.
    FirstScriptOffset = BytesWritten;

    // Scripts.
    int scripts = 0;
    for (int s = 0; s < SlotCount; ++s) {
        const SlotEntry& slot = MyTree.Slots[s];
        if (slot.SlotState != StateUsed || slot.IsScript != 1 || !slot.Script ||
            slot.Script->Source.IsEmpty())
            continue;
        const ScriptButton& script = *slot.Script;
        bc_init();
        // Runs after bc_init and before the passes, and a failure has to close the compiler again
        // before leaving.
        if (DeclareVariables() < 0) {
            bc_close();
            const AnsiString reason = FailedVariableText();
            LogBadScript(script.Name, &reason);
            CompileStatus = CompileBadScript;
            return ReportCompileStatus(script.Name + "\r\n" + FailedVariableText());
        }
        bc_pass1(nullptr, script.Source.c_str(), 1);
        bc_pass2();
        if (bc_get_error() != 0) {
            bc_close();
            LogBadScript(script.Name);
            CompileStatus = CompileBadScript;
            return ReportCompileStatus(script.Name);
        }
        bc_create_image();
        bc_close();
        ScriptImageHeader image;
        std::memcpy(&image, bc_image, sizeof image);
        // A script that compiles to no code is skipped without a warning and is not counted as a
        // record.
        if (image.code_length == 0)
            continue;
        // Tested before the lengths are written, because they are 16 bits: an image of 65512 bytes
        // would need a record length of 65536. The second test keeps the copy inside bc_image.
        if (image.total_size > ScriptImageLimit || image.total_size > BcImageSize) {
            const AnsiString reason =
                "Script image too large: " + IntToStr(static_cast<int>(image.total_size)) +
                " bytes, at most " + IntToStr(static_cast<int>(ScriptImageLimit));
            LogBadScript(script.Name, &reason);
            CompileStatus = CompileBadScript;
            return ReportCompileStatus(script.Name);
        }
        const uint32_t length = 5 + 19 + image.total_size;
        if (SizeCounter + length > ImageLimit) {
            CompileStatus = CompileTooBig;
            ReportCompileStatus(script.Name);
            break;
        }
        SizeCounter += length;
        ++RecordCounter;
        uint8_t headers[5 + 3 + 16];
        // The fields set below end at byte 13, so the last ten bytes stay 0xFF.
        std::memset(headers, 0xFF, sizeof headers);
        PutBig16(headers, script.StartId);
        PutBig16(headers + 2, length);
        headers[4] = 1;
        PutBig16(headers + 5, 19 + image.total_size);
        headers[7] = 5;
        PutBig16(headers + 8, script.StartId);
        PutBig16(headers + 10, script.EndId);
        PutBig16(headers + 12, script.MaxRunTime);
        AddCompileBytes(body, headers, sizeof headers);
        AddCompileBytes(body, bc_image, image.total_size);
        ++scripts;
    }

    const uint8_t endMark[2] = {0xFF, 0xFF};
    AddCompileBytes(body, endMark, sizeof endMark);
    WriteBodyHeader(body);
    if (RecordCounter == 1) {
        CompileStatus = CompileNothing;
        ReportCompileStatus(outputName);
    }
    return true;
}

bool PrjData::BuildDownloadImage(std::vector<uint8_t>& image, const SigningKeySet& keys,
                                 TDateTime when) {
    if (!BuildDownloadBody(image, MainForm != nullptr ? MainForm->SaveFile->FileName() : ""))
        return false;
    return protect_download_image(image, keys, when);
}

bool BuildUnsignedProjectImage(SignedImage& image, const AnsiString& outputName, TDateTime when) {
    // Shared, because Sign lives on in image after this function returns.
    auto body = std::make_shared<std::vector<uint8_t>>();
    if (!MyPrjData.BuildDownloadBody(*body, outputName))
        return false;
    image.Sign = [body, when](const SigningKeySet& keys) {
        // Signing works on a copy, so the kept body stays unsigned and can be signed again with
        // other keys. The time is captured as well and stays the same for a second signing.
        std::vector<uint8_t> bytes = *body;
        protect_download_image(bytes, keys, when);
        return bytes;
    };
    // The header as the download checks it with the check keys.
    image.Opens = [](const std::vector<uint8_t>& bytes, const SigningKeySet& keys) {
        return CheckPdcHeader(bytes.data(), bytes.size(), keys) == ImageCheck::Good;
    };
    image.Bytes.clear();
    return true;
}

bool BuildSignedProjectImage(SignedImage& image, const AnsiString& outputName, TDateTime when) {
    return BuildUnsignedProjectImage(image, outputName, when) && SignWithProgramKeys(image);
}

bool WriteCompiledImage(const AnsiString& name, SignedImage& image) {
    return WriteSignedImageFile(name, image);
}

bool PrjData::compile_project() {
    if (MainForm == nullptr)
        return false;
    TSaveDialog* dialog = MainForm->SaveFile;
    // BuildDownloadBody resets these again, but a cancelled dialog returns before it, and then no
    // warnings of an earlier compile are left.
    CompileStatus = CompileGood;
    CompileWarnings = 0;
    EmptyCodeKeys = "";
    SizeCounter = 2048;
    // The dialog proposes the project's file with .PDC, in the project's folder.
    dialog->SetFileName(MyTree.WriteFileName.IsEmpty()
                            ? AnsiString()
                            : ChangeFileExtension(MyTree.WriteFileName, "PDC"));
    dialog->SetFilter("工程文件 (*.PDC)|*.PDC");
    const bool chosen = dialog->Execute() && !dialog->FileName().IsEmpty();
    if (!chosen)
        return false;
    // The extension is forced before the check for an existing file, so the question below is
    // about the file that will really be written.
    const AnsiString name = ChangeFileExtension(dialog->FileName(), "PDC");
    dialog->SetFileName(name);
    SignedImage image;
    // Built before the question about overwriting: a refused compile leaves the old file alone and
    // asks nothing.
    if (!BuildSignedProjectImage(image, name, Now()))
        return false;
    if (PrjCompileExists(name) && Application->MessageBox("文件已存在，覆盖这个文件吗 ?",
                                                          PrjCompileWarning, MB_YESNO) != IDYES)
        return false;
    // The old file is replaced only once the new one is complete.
    return WriteCompiledImage(name, image);
}
