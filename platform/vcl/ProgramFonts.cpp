#include "ProgramFonts.h"
#include "EditingKeys.h"
#include "ModalActivation.h"

#include <QApplication>
#include <QFont>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace vcl {

const char* const kLatinFace = "DejaVu Sans";
const char* const kMonoFace = "DejaVu Sans Mono";
const char* const kSerifFace = "DejaVu Serif";
const char* const kSongFace = "AR PL UMing CN";

const std::vector<std::string>& ProgramFontFiles() {
    static const std::vector<std::string> files = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf",
        "/usr/share/fonts/truetype/arphic/uming.ttc",
    };
    return files;
}

bool PinProgramFonts() {
    static int pinned = -1;
    if (pinned >= 0)
        return pinned == 1;
    for (const std::string& file : ProgramFontFiles())
        if (access(file.c_str(), R_OK) != 0) {
            std::fprintf(stderr,
                         "m63: font file %s is missing; text is drawn in the machine's fonts\n",
                         file.c_str());
            pinned = 0;
            return false;
        }
    // A configuration of its own with no folder and no rule: the machine's fonts, its
    // aliases, its rendering rules and the user's font settings stay out. Only the
    // program's files are added.
    FcConfig* config = FcConfigCreate();
    bool ok = config != nullptr;
    for (const std::string& file : ProgramFontFiles())
        ok = ok && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    ok = ok && FcConfigSetCurrent(config);
    if (config != nullptr)
        FcConfigDestroy(config); // the current configuration holds its own reference
    if (!ok) {
        std::fprintf(stderr, "m63: the program's fonts could not be loaded; text is drawn in the "
                             "machine's fonts\n");
        pinned = 0;
        return false;
    }
    // Settings of the environment that change how glyphs are drawn.
    unsetenv("FREETYPE_PROPERTIES");
    unsetenv("QT_NO_SYNTHESIZED_BOLD");
    unsetenv("QT_NO_SYNTHESIZED_ITALIC");
    pinned = 1;
    return true;
}

std::unique_ptr<QApplication> NewApplication(int& argc, char** argv) {
    const bool pinned = PinProgramFonts();
    auto app = std::make_unique<QApplication>(argc, argv);
    KeepEditingKeysInTextEditors(app.get());
    KeepActivationOnShownWindows(app.get());
    // Qt takes the machine's locale for the C library; numbers are read and written as
    // the program's files and images have them, with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    if (pinned) {
        QFont font = QApplication::font();
        font.setFamilies({QString::fromLatin1(kLatinFace), QString::fromLatin1(kSongFace)});
        QApplication::setFont(font);
    }
    return app;
}

bool IsProgramFace(const QString& family) {
    for (const char* face : {kLatinFace, kMonoFace, kSerifFace, kSongFace})
        if (family.compare(QLatin1String(face), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace vcl
