/*
 * Finds a media file whose stored path differs from the disk in its slashes or in the letter case
 * of its file name. It tries the path as given, then with forward slashes, then compares names in
 * that directory; the directory part must match exactly.
 */
#include "platform/qt/media_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tarvo::qt {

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
    for (fs::directory_iterator it(wanted.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (candidate.size() == name.size() &&
            std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return it->path().string();
    }
    // With no match the caller gets its own path back, unchanged.
    return path;
}

}  // namespace tarvo::qt
