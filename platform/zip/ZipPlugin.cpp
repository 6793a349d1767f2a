// The entry points of the Zip plug-in. The program names the folder of its
// request file Zip.Ini first; ExtractFileToDir then unpacks as the request says.
#include "ZipExtract.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace {
std::mutex g_mutex;
std::string g_requestFolder;
} // namespace

extern "C" __attribute__((visibility("default"))) void SetRequestFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_requestFolder = folder != nullptr ? folder : "";
}

extern "C" __attribute__((visibility("default"))) int ExtractFileToDir() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        folder = g_requestFolder;
    }
    if (folder.empty())
        return 0;
    std::ifstream file(folder + "/Zip.Ini", std::ios::binary);
    if (!file)
        return 0;
    std::ostringstream text;
    text << file.rdbuf();
    ZipRequest request;
    if (!ParseZipRequest(text.str(), request))
        return 0;
    return ExtractZipArchive(request.ZipFileName, request.DestDir) ? 1 : 0;
}
