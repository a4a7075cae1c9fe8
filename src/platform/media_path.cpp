/*
 * Tries the path as given, then with forward slashes, then looks in its folder for a name that
 * differs only in case.
 */
#include "platform/media_path.h"

#include <filesystem>
#include <system_error>

#include "game/ascii.h"

namespace tarvo::platform {

std::string resolveMediaPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const fs::path wanted(slashed);
    if (fs::exists(wanted, ec)) return slashed;
    const std::string name = wanted.filename().string();
    // Only the file name is compared loosely: a folder that cannot be opened as written leaves the
    // path unchanged.
    for (fs::directory_iterator it(wanted.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (equalsIgnoringAsciiCase(candidate, name)) return it->path().string();
    }
    return path;
}

}  // namespace tarvo::platform
