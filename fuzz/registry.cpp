// The registry store file: every key and value of the current user's store is listed
// and read, then a value is written (the store is saved) and read back.
#include "FuzzSupport.h"

#include "Classes.h"
#include "Registry.h"
#include "SysUtils.h"

#include <functional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::string file = vcl::RegistryFile(HKEY_CURRENT_USER);
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string name = file.substr(file.rfind('/') + 1);
    {
        // The folder exists once the store has been saved.
        TRegistry first;
        first.OpenKey("\\", true);
        first.WriteString("seed", "1");
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    int visited = 0;
    std::function<void(const AnsiString&, int)> walk = [&](const AnsiString& path, int depth) {
        if (depth > 8 || ++visited > 64)
            return;
        TRegistry reg;
        if (!reg.OpenKey(path, false))
            return;
        TStringList values;
        reg.GetValueNames(&values);
        for (int i = 0; i < values.Count() && i < 32; ++i) {
            try {
                reg.ReadString(values.Strings(i));
            } catch (const Exception&) {
            }
            try {
                reg.ReadInteger(values.Strings(i));
            } catch (const Exception&) {
            }
        }
        TStringList keys;
        reg.GetKeyNames(&keys);
        for (int i = 0; i < keys.Count() && i < 16; ++i)
            walk(path + "\\" + keys.Strings(i), depth + 1);
    };
    walk("\\", 0);

    TRegistry reg;
    if (reg.OpenKey("\\Software\\m63", true)) {
        reg.WriteString("fuzz", "value");
        reg.WriteInteger("count", 7);
        if (reg.ReadString("fuzz") != "value" || reg.ReadInteger("count") != 7)
            __builtin_trap();
    }
    return 0;
}
