// Project files in tests: byte helpers, a temporary folder and a fixture
// project with every kind of row.
#pragma once

#include "CodeText.h"
#include "DeviceData.h"
#include "IrHexText.h"
#include "PrjFile.h"
#include "ScriptFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace filetest {
typedef std::vector<uint8_t> Bytes;

inline Bytes ReadAll(const fs::path& path) {
    // A file that can't be opened gives an empty vector, so Save returns no bytes after a failed
    // write.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// Low byte first. Nothing is checked, so at + 1 must lie inside b.
inline unsigned U16(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

inline uint32_t U32(const Bytes& b, size_t at) {
    return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

// The checksum computed apart from the writer: every byte with 28-31 taken as 0.
inline void FixChecksum(Bytes& b) {
    // Needs at least 32 bytes. Only the low 16 bits of the sum are stored: a sum of 0x12345 puts
    // 0x45 in byte 28 and 0x23 in byte 29. Call it after the last change to the bytes, the size
    // field included.
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); ++i)
        sum += (i >= 28 && i < 32) ? 0 : b[i];
    b[28] = sum & 0xFF;
    b[29] = (sum >> 8) & 0xFF;
    b[30] = b[31] = 0;
}

inline Bytes Item(const std::string& text, uint8_t kind = 0xFF) {
    // The fixed cost is 17 bytes, a 16-byte head and the closing zero, which the length counts
    // too. "Memory" gives a length of 7 and 23 bytes in all.
    Bytes b(16, 0xFF);
    b[0] = static_cast<uint8_t>((text.size() + 1) & 0xFF);
    b[1] = static_cast<uint8_t>((text.size() + 1) >> 8);
    b[2] = kind;
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

inline void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}
} // namespace filetest
using namespace filetest;

class PrjFileTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The process id and the test name keep test processes that run at once out of each
        // other's folder.
        dir = fs::temp_directory_path() /
              ("dsc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The byte-for-byte tests expect 4096 zeros for the memory of a new project.
        std::memset(MyTree.MemoryImage, 0, sizeof MyTree.MemoryImage);
    }
    void TearDown() override {
        fs::remove_all(dir);
        ScriptFixture::TearDown();
    }
    Bytes Save(const char* name) {
        MyTree.WriteFileName = (dir / name).string();
        // A failed save doesn't end the test here; the caller goes on with whatever is on the
        // disk.
        EXPECT_TRUE(MyPrjData.SaveProjectFile());
        return ReadAll(dir / name);
    }
    bool Load(const Bytes& data) {
        // Each call overwrites the same in.DSC, so that is the name a loaded project shows in the
        // caption.
        WriteAll(dir / "in.DSC", data);
        return MyPrjData.LoadProjectFile((dir / "in.DSC").string());
    }
    // A project with every kind of row, a script, variables, memory and settings.
    void BuildFixture() {
        const int n = AddKey();
        BtnDef& k = Key(n);
        k.Name = "电源";
        CodeDef& repeat = k.CodeRows[1];
        repeat.RowKind = KindIrRepeat;
        // The replacement keeps the input at 690 characters; FixtureRoundTrip expects 1842 to come
        // back after the expansion.
        repeat.KeptIr = ExpandIrHexText(std::string(690, 'x').replace(0, 3, "E0 "));
        repeat.Content = repeat.KeptIr;
        // AddKey has filled rows 0 and 1, so the delay becomes row 2, the serial code row 3, and
        // the two device codes rows 4 and 5.
        F()->DelayAddClick(nullptr);
        k.CodeRows[2].Content = MakeDelayText(0, 1, 20);
        F()->CtlCodeAddClick(nullptr);
        k.CodeRows[3].Content = k.CodeRows[3].KeptSerial = "01 02 \"ab\"";
        k.CodeRows[3].Channel = 1;
        F()->DeviceCodeButtonClick(16); // IR_1
        F()->DeviceCodeButtonClick(24); // relay 1 on
        F()->ToolButtonAddScriptClick(nullptr);
        // The key holds slot 1, so the script is in slot 2.
        Script(2).Source = "A = 1\r\nPRINT A";
        Script(2).EndId = 7;
        F()->VarAddClick(nullptr);
        F()->VarAddClick(nullptr);
        MyTree.Variables[1].Variable->InitialValue = -5;
        MyTree.MemoryImage[0] = 0x12;
        MyTree.MemoryImage[4095] = 0xEF;
        // From here on the values differ from the 0x08, 5, 1 and 0 that an empty project writes,
        // so a setting lost in the file shows up.
        MyTree.Ports[1][0] = 0x0E;
        MyTree.Ports[1][1] = 9;
        MyTree.PortInterfaces[0] = 0;
        MyTree.CodeMode = 1;
        MyTree.PrjHeader.ProjectName = "工程";
    }

    fs::path dir;
};
