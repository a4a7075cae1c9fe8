/*
 * Picks the game's folder or ownFolder_ anew on each call and leaves the reading and writing
 * itself to fileHighScores(). The constructor sets ownFolder_ once; redirected() then judges by
 * the permissions of the moment, and the other methods follow its answer. A copy made by create()
 * starts from the record beside the game, if that one can be parsed.
 */
#include "retro/core_high_scores.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "game/text_file.h"

namespace tarvo::retro {

namespace fs = std::filesystem;

namespace {

// The result becomes part of a folder name on disk: other constants or another order of steps
// would lead to a new folder and leave earlier records behind.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool writable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

}  // namespace

CoreHighScores::CoreHighScores(const fs::path& definition, const fs::path& saveFolder) {
    if (saveFolder.empty()) return;
    std::error_code ec;
    // Links and dots are resolved first, so one game gets the same hash however its path is
    // spelled.
    fs::path full = fs::weakly_canonical(fs::absolute(definition, ec), ec);
    if (full.empty()) full = definition;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(full.string())));
    ownFolder_ = saveFolder / "tarvo" / (definition.stem().string() + "-" + hash);
}

bool CoreHighScores::redirected(const fs::path& path) const {
    if (ownFolder_.empty()) return false;
    std::error_code ec;
    if (!writable(path.parent_path())) return true;
    // symlink_status does not follow a link, so a dangling one counts as existing and, as access()
    // fails on it, is redirected.
    return fs::exists(fs::symlink_status(path, ec)) && !writable(path);
}

fs::path CoreHighScores::placeOf(const fs::path& path) const {
    return redirected(path) ? ownFolder_ / path.filename() : path;
}

bool CoreHighScores::create(const fs::path& folder, const fs::path& path, std::string* error) {
    // A name that leads out of the game's folder is refused as the game's folder refuses it.
    if (!redirected(path) || !liesInsideFolder(folder, path)) return fileHighScores().create(folder, path, error);
    std::error_code ec;
    fs::create_directories(ownFolder_, ec);
    const fs::path copy = ownFolder_ / path.filename();
    const bool existed = fs::exists(copy, ec);
    if (!fileHighScores().create(ownFolder_, copy, error)) return false;
    // An older copy may hold a score of its own, so only a new one is seeded.
    if (existed) return true;
    const auto shipped = fileHighScores().readFirstLine(path);
    const auto value = shipped ? parseHighScore(*shipped) : std::nullopt;
    bool wrote = false;
    return !value || fileHighScores().saveRecord(ownFolder_, copy, *value, &wrote, error);
}

std::optional<std::string> CoreHighScores::readFirstLine(const fs::path& path) {
    if (redirected(path)) {
        // Until a copy has a line to give, the file beside the game answers.
        if (auto line = fileHighScores().readFirstLine(ownFolder_ / path.filename())) return line;
    }
    return fileHighScores().readFirstLine(path);
}

bool CoreHighScores::saveRecord(const fs::path& folder, const fs::path& path, std::int32_t score,
                                bool* wrote, std::string* error) {
    if (!redirected(path) || !liesInsideFolder(folder, path))
        return fileHighScores().saveRecord(folder, path, score, wrote, error);
    std::error_code ec;
    fs::create_directories(ownFolder_, ec);
    return fileHighScores().saveRecord(ownFolder_, ownFolder_ / path.filename(), score, wrote, error);
}

}  // namespace tarvo::retro
