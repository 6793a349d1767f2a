// IR code files and texts, the reader chosen by the first byte: the AMX layout
// (*.irl), the tagged layout (*.ir), the headed layout with its check, the IR
// library description with its check, and the words of a Pronto code.
#include "FuzzSupport.h"

#include "IRCodeFiles.h"
#include "Irlibexploer.h"
#include "Prontoccf.h"

#include <memory>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The stored length and byte sum as the headed layouts' writer would set them; the
// sum leaves out its own four bytes at `sumAt`.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size, size_t lengthAt, size_t sumAt) {
    std::vector<uint8_t> b(data, data + size);
    if (b.size() < sumAt + 4)
        return b;
    Put32(b, lengthAt, static_cast<uint32_t>(b.size()));
    Put32(b, sumAt, 0);
    uint32_t sum = 0;
    for (uint8_t byte : b)
        sum += byte;
    Put32(b, sumAt, sum);
    return b;
}

// Every text and code of a library read, as the pickers show them.
void Show(const IRHeaderDetialClass* library) {
    if (library == nullptr)
        return;
    (void)library->GetHeaderText();
    (void)library->GetCodeListText();
    for (const IRCodeClass* code = library->FirstCode; code != nullptr; code = code->Next) {
        (void)code->GetDisplayText();
        (void)IsValidIRCode(code->GetCodeText(), code->GetCodeType());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 5;
    ++data;
    --size;
    switch (kind) {
    case 0: {
        std::unique_ptr<IRHeaderDetialClass> library(ReadAMXIRBytes(data, size));
        Show(library.get());
        break;
    }
    case 1: {
        std::unique_ptr<IRHeaderDetialClass> library(ReadTaggedIRBytes(data, size));
        Show(library.get());
        break;
    }
    case 2: {
        const std::vector<uint8_t> file = Sealed(data, size, 24, 28);
        if (!CheckRemoteControlBytes(file.data(), file.size()))
            break;
        IRHeaderDetialClass library;
        ReadRemoteControlBytes(&library, file.data(), file.size());
        Show(&library);
        break;
    }
    case 3: {
        const std::vector<uint8_t> file = Sealed(data, size, 24, 32);
        LibDescribeLists lists;
        if (CheckLibDescribeBytes(file.data(), file.size()))
            ReadLibDescribeBytes(file.data(), file.size(), lists);
        // The reader bounds itself by the stored length, checked or not.
        ReadLibDescribeBytes(data, size, lists);
        break;
    }
    default: {
        const AnsiString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
        auto words = std::make_unique<ProntoWords>();
        AnsiString message;
        if (CheckProntoWords(NormaliseProntoText(text), *words, message))
            (void)BuildProntoCode(*words, size % 16);
        (void)CheckProntoWords(text, *words, message);
        break;
    }
    }
    return 0;
}
