// Writing the files that the program keeps for a game: only inside its folder, atomically.
#include "game/file_write.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// A bare file name has an empty parent path, which cannot be listed as a folder; "." stands for
// the working folder instead.
fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

bool liesInsideFolder(const fs::path& folder, const fs::path& path) { return files::liesInsideFolder(folder, path); }

bool writeTextFileAtomic(const fs::path& path, const std::string& content, std::string* error) {
    std::string reason;
    if (files::replaceFile(path, content, &reason)) return true;
    if (error) *error = "cannot write " + files::textOf(path) + ": " + reason;
    return false;
}

// Cleans up as far as it can and reports nothing: a folder that cannot be listed or a file that
// cannot be removed is left as it is.
void removeLeftoverTemporaryFiles(const fs::path& path) {
    const std::string prefix = files::temporaryPrefix(path);
    std::error_code ec;
    fs::directory_iterator it(folderOf(path), ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = files::textOf(it->path().filename());
        // Only the prefix followed by exactly six letters or digits counts as a leftover, so other
        // files that merely begin alike are kept.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        std::error_code removeError;
        // symlink_status looks at the entry itself and not at a link's target, so a link with a
        // matching name stays.
        if (it->symlink_status(ec).type() == fs::file_type::regular) fs::remove(it->path(), removeError);
    }
}

}  // namespace tarvo
