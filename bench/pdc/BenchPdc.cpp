// Compiles a project of 3999 keys and ten scripts into the signed *.PDC image
// in memory: the body with its scripts, the protection header and the
// substitution.
#include "CodeText.h"
#include "DeviceData.h"
#include "PrjData.h"
#include "SigningKeys.h"
#include "SysUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Refills the global MyTree from an empty project, so a repeated call gives the same content:
// slots 0 to 3988 hold keys, slots 3989 to 3998 scripts.
void BuildProject() {
    ResetProject(MyTree);
    for (int i = 0; i < 3989; ++i) {
        SlotEntry& slot = MyTree.Slots[i];
        slot.SlotState = StateUsed;
        slot.Key = std::make_unique<BtnDef>();
        BtnDef& key = *slot.Key;
        PrjData::InitCodeRows(key);
        key.KeyId = static_cast<uint16_t>(i + 1);
        key.Name = "按键" + PadNumber(i + 1, 3);
        // Rows 0, 2 and 3 are filled below; row 1 stays as InitCodeRows leaves it.
        key.RowCount = 4;
        key.CodeRows[0].Content = "01 02 03 \"on\" ";
        CodeDef& delay = key.CodeRows[2];
        delay.RowState = StateUsed;
        delay.RowKind = KindDelay;
        delay.Content = MakeDelayText(0, 0, 200);
        CodeDef& code = key.CodeRows[3];
        code.RowState = StateUsed;
        code.RowKind = KindSerialCode;
        code.Content = "A0 A1 A2 A3 A4 A5 A6 A7 ";
    }
    for (int i = 0; i < 10; ++i) {
        SlotEntry& slot = MyTree.Slots[3989 + i];
        slot.SlotState = StateUsed;
        slot.IsScript = 1;
        slot.Script = std::make_unique<ScriptButton>();
        ScriptButton& script = *slot.Script;
        // Ids run on from the keys' as slot index + 1: i = 0 is slot 3989 with id 3990, i = 9 ends
        // at 3999. Equal start and end give each script a single id.
        script.StartId = script.EndId = static_cast<uint16_t>(3990 + i);
        script.MaxRunTime = 100;
        script.Name = "脚本" + PadNumber(i + 1, 3);
        std::string source;
        // The factor i + 1 makes the ten sources differ: the last line prints 199 in the first
        // script and 1990 in the tenth.
        for (int line = 0; line < 200; ++line)
            source += "PRINT " + std::to_string(line * (i + 1)) + "\r\n";
        script.Source = source;
    }
    // The sum of both loops, 3989 + 10; change it with their bounds.
    MyTree.PrjHeader.KeyCount = 3999;
}

void BM_CompileProjectToPdc(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the keys are made once, outside the timed loop.
    static SigningKeySet keys;
    static const bool generated = GenerateSigningKeys(keys);
    if (!generated) {
        state.SkipWithError("no random source for the keys");
        return;
    }
    BuildProject();
    // A fixed time, so that the clock does not vary the input between runs.
    const TDateTime when = EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 6);
    std::vector<uint8_t> image;
    for (auto _ : state) {
        if (!MyPrjData.BuildDownloadImage(image, keys, when)) {
            state.SkipWithError("the compile failed");
            break;
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["bytes"] = static_cast<double>(image.size());
    state.counters["records"] = MyPrjData.RecordCounter;
}
BENCHMARK(BM_CompileProjectToPdc)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
