#include "FuzzSupport.h"

#include "Forms.h"
#include "Hooks.h"
#include "ProgramFonts.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ec;
    if (!Folder().empty())
        std::filesystem::remove_all(Folder(), ec);
}

} // namespace

void Init() {
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Every execution writes its input to a file: a memory file system costs far less.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) &&
                                               access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "m63-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    Folder() = tmpl;
    std::atexit(RemoveFolder);
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    // Without one Qt makes runtime-<user> in TMPDIR and leaves it there.
    setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 0);
    // The program's keys are made in the scratch settings folder on first use.
    unsetenv("M63_SIGNING_KEYS");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = vcl::NewApplication(argc, argv).release();
    (void)app;
    // Warnings about the malformed inputs cost more than reading them; fatal messages
    // still end the run.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            std::abort();
        }
    });
    vcl::SetMessageBoxHook([](const AnsiString&, const AnsiString&, int flags) {
        // The first button of the box: OK, Yes, Abort or Retry.
        switch (flags & 0x0F) {
        case 2: // MB_ABORTRETRYIGNORE
            return 3;
        case 3: // MB_YESNOCANCEL
        case 4: // MB_YESNO
            return 6;
        case 5: // MB_RETRYCANCEL
            return 4;
        default:
            return 1;
        }
    });
    vcl::SetFileDialogHook([](vcl::FileDialogRequest&) { return false; });
    vcl::SetColorDialogHook([](TColor&) { return false; });
    vcl::SetFontDialogHook([](TFont&) { return false; });
    vcl::SetModalFormHook([](TForm*) {});
}

const std::string& ScratchFolder() {
    return Folder();
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    chmod(path.c_str(), 0600);
    return path;
}

std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> b(data, data + size);
    if (b.size() < 48)
        return b;
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(40, static_cast<uint32_t>(b.size()));
    put32(44, 0);
    uint32_t sum = 0;
    for (uint8_t byte : b)
        sum += byte;
    put32(44, sum);
    return b;
}

} // namespace fuzz
