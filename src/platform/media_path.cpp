/*
 * Tries the path as given, then with forward slashes, then searches its folder for the name in
 * another letter case.
 */
#include "platform/media_path.h"

#include <filesystem>
#include <system_error>

#include "game/ascii.h"
#include "system/files.h"

namespace tarvo::platform {

std::string resolveMediaPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(files::pathOf(path), ec)) return path;
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const fs::path wanted = files::pathOf(slashed);
    if (fs::exists(wanted, ec)) return slashed;
    const std::string name = files::textOf(wanted.filename());
    // Only the file name is compared without regard to case; a folder that cannot be opened sets
    // ec, which skips the loop.
    for (fs::directory_iterator it(wanted.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = files::textOf(it->path().filename());
        if (equalsIgnoringAsciiCase(candidate, name)) return files::textOf(it->path());
    }
    return path;
}

}  // namespace tarvo::platform
