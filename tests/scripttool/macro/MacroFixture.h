// The main window with the macro dialogs, a temporary folder and byte helpers
// for macro files.
#pragma once

#include "Btnren.h"
#include "DefMacro.h"
#include "IRMacro.h"
#include "IrSerialLearn.h"
#include "PrjData.h"
#include "PrjMacro.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

static inline void PrintTo(const AnsiString& s, std::ostream* os) {
    *os << '"' << s.str() << '"';
}

namespace macrotest {
typedef std::vector<uint8_t> Bytes;

inline Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

inline void Put16(Bytes& b, size_t at, unsigned v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

inline void Append(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

// A length-prefixed text with its closing zero.
inline void AppendText(Bytes& b, const std::string& s) {
    b.push_back((s.size() + 1) & 0xFF);
    b.push_back(((s.size() + 1) >> 8) & 0xFF);
    Append(b, s);
    b.push_back(0);
}

// One key record: the pad (versions 4, 5), the type (versions 3-5), the
// texts and the icon bytes.
inline Bytes Record(int version, uint8_t type, const std::string& name, const std::string& code,
                    const Bytes& icon = Bytes()) {
    Bytes b;
    if (version >= 4)
        b.insert(b.end(), 16, 0xFF);
    if (version >= 3)
        b.push_back(type);
    AppendText(b, name);
    AppendText(b, code);
    Bytes n(4, 0);
    Put32(n, 0, static_cast<uint32_t>(icon.size()));
    b.insert(b.end(), n.begin(), n.end());
    b.insert(b.end(), icon.begin(), icon.end());
    return b;
}

// A header of a version with its magic, record count and name; size and
// checksum filled by Finish.
inline Bytes Header(int version, uint16_t records, const std::string& name) {
    Bytes b(256, 0xFF);
    const char* magic = version == 5   ? "FQ Macro oGren V5.0   "
                        : version == 4 ? "Farnquister MacrooGren"
                                       : "Farnquister MacroTolva";
    std::memcpy(b.data(), magic, 22);
    Put16(b, 22, static_cast<unsigned>(version));
    Put16(b, 32, records);
    Put16(b, 34, 0);
    std::memset(b.data() + 36, 0, 31);
    std::memcpy(b.data() + 36, name.data(), name.size());
    return b;
}

// One E0 code in the short form: 230 groups, 690 characters.
inline AnsiString ShortIrCode() {
    AnsiString text = "E0 ";
    for (int i = 1; i < 230; ++i)
        text += "11 ";
    return text;
}

// Size and checksum: every byte with 28-31 taken as 0.
inline void Finish(Bytes& b) {
    Put32(b, 24, static_cast<uint32_t>(b.size()));
    Put32(b, 28, 0);
    uint32_t sum = 0;
    for (uint8_t v : b)
        sum += v;
    Put32(b, 28, sum);
}

// A small .ico image: a 16 x 16 32-bit DIB, the left half red and the right
// half opaque green, with its AND mask.
inline Bytes IconImage() {
    Bytes b(40, 0);
    Put32(b, 0, 40);
    Put32(b, 4, 16);
    Put32(b, 8, 32);
    Put16(b, 12, 1);
    Put16(b, 14, 32);
    Put32(b, 20, 16 * 16 * 4 + 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool left = x < 8;
            b.push_back(0);              // blue
            b.push_back(left ? 0 : 255); // green
            b.push_back(left ? 255 : 0); // red
            b.push_back(255);            // alpha
        }
    b.insert(b.end(), 16 * 4, 0);
    return b;
}

// An .ico file whose first entry holds the image (a second entry follows).
inline Bytes IconFile(const Bytes& image, uint32_t offsetShift = 0) {
    Bytes b(6 + 32, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 2);
    b[6] = 16;
    b[7] = 16;
    Put16(b, 6 + 4, 1);
    Put16(b, 6 + 6, 32);
    Put32(b, 6 + 8, static_cast<uint32_t>(image.size()));
    Put32(b, 6 + 12, 38 + offsetShift);
    b[22] = 16;
    b[23] = 16;
    Put32(b, 22 + 8, static_cast<uint32_t>(image.size()));
    Put32(b, 22 + 12, 38);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}
} // namespace macrotest

class MacroFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "macrotestXXXXXX").string();
        dir = fs::path(mkdtemp(pattern.data()));
        MyPrjData.EditText = "";
        MyPrjData.CurrentCodeRow = nullptr;
        MyPrjData.CurrentSlot = nullptr;
        new TMainForm(nullptr);
        BtnRename = new TBtnRename(nullptr);
        Marn = new TMarn(nullptr);
        DefMacro = new TDefMacro(nullptr);
        MacroRen = new TMacroRen(nullptr);
        ChoiceIRCtrl = new TChoiceIRCtrl(nullptr);
        IRLearnForm = new TIRLearnForm(nullptr);
        IRMacroDef = new TIRMacroDef(nullptr);
        IRCodeEdit = new TIRCodeEdit(nullptr);
        MainForm->DoCreate();
        MainForm->SetBounds(0, 0, 900, 640);
        MainForm->Show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        ResetProject(MyTree);
        MyTree.CodeMode = 0;
        MyPrjMacro.ResetPrjMacro();
        for (TForm** form : std::initializer_list<TForm**>{
                 reinterpret_cast<TForm**>(&IRCodeEdit), reinterpret_cast<TForm**>(&IRMacroDef),
                 reinterpret_cast<TForm**>(&IRLearnForm), reinterpret_cast<TForm**>(&ChoiceIRCtrl),
                 reinterpret_cast<TForm**>(&MacroRen), reinterpret_cast<TForm**>(&DefMacro),
                 reinterpret_cast<TForm**>(&Marn), reinterpret_cast<TForm**>(&BtnRename)}) {
            delete *form;
            *form = nullptr;
        }
        delete MainForm;
        QCoreApplication::processEvents();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    TMainForm* F() { return MainForm; }
    PrjMacro& M() { return MyPrjMacro; }
    int Boxes() { return static_cast<int>(dialogs.MessageBoxes().size()); }
    AnsiString LastBox() {
        return dialogs.MessageBoxes().empty() ? AnsiString() : dialogs.MessageBoxes().back().Text;
    }
    AnsiString Path(const char* name) { return AnsiString((dir / name).string()); }
    // A new macro project with keys named and coded as given (type 1 each).
    void NewProjectWithKeys(std::initializer_list<std::pair<const char*, const char*>> keys) {
        F()->NewMacroPrjClick(nullptr);
        for (const auto& k : keys) {
            F()->AddMacroClick(nullptr);
            MacroDef& key = M().Keys[M().CurrentKey];
            key.Type = MacroControlCode;
            key.Name = k.first;
            key.Code = k.second;
        }
    }

    fs::path dir;
    ScriptedDialogs dialogs;
};
