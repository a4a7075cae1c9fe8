/*
 * Finds the Liberation font file that stands for a family. liberationFile() turns the family and
 * weight into a file name, and shippedFontFile() tries that name in the folders that fontFolders()
 * lists, the first hit winning. The one shared state is systemFolder, which setSystemFolder()
 * writes and fontFolders() reads under folderLock.
 */
#include "platform/retro/font_files.h"

#include <mutex>
#include <system_error>

#include "game/ascii.h"
#include "system/files.h"

namespace tarvo::retro {
namespace {

std::mutex folderLock;
std::filesystem::path systemFolder;

bool isOneOf(const std::string& family, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (equalsIgnoringAsciiCase(family, name)) return true;
    return false;
}

}  // namespace

void setSystemFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> hold(folderLock);
    systemFolder = folder;
}

// Built afresh on each call, so a system folder set later counts from the next search. An unknown
// module folder or an unset system folder is left out.
std::vector<std::filesystem::path> fontFolders() {
    std::vector<std::filesystem::path> folders;
    if (std::filesystem::path own = moduleFolder(); !own.empty()) folders.push_back(own);
    std::lock_guard<std::mutex> hold(folderLock);
    if (!systemFolder.empty()) folders.push_back(systemFolder / "tarvo");
    return folders;
}

std::string liberationFile(const std::string& family, bool bold, bool anyFamily) {
    std::string base;
    if (family.empty() || isOneOf(family, {"Liberation Sans", "Arial", "Helvetica", "MS Sans Serif",
                                           "Microsoft Sans Serif", "sans-serif", "sans"}))
        base = "LiberationSans";
    else if (isOneOf(family, {"Liberation Serif", "Times New Roman", "Times", "serif"}))
        base = "LiberationSerif";
    else if (isOneOf(family, {"Liberation Mono", "Courier New", "Courier", "monospace"}))
        base = "LiberationMono";
    else if (anyFamily)
        base = "LiberationSans";
    else
        return "";
    return base + (bold ? "-Bold.ttf" : "-Regular.ttf");
}

std::string shippedFontFile(const std::string& family, bool bold, bool anyFamily) {
    const std::string name = liberationFile(family, bold, anyFamily);
    if (name.empty()) return "";
    for (const std::filesystem::path& folder : fontFolders()) {
        std::error_code error;
        const std::filesystem::path file = folder / name;
        // The error_code form keeps a missing or unreadable folder from throwing; it counts as no
        // file and the search goes on.
        if (std::filesystem::is_regular_file(file, error)) return files::textOf(file);
    }
    return "";
}

}  // namespace tarvo::retro
