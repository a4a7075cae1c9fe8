/*
 * Keeps a simulated run's high scores in memory while treating the game's real files as the
 * starting point. A path that the memory store has content for is answered from memory; other
 * paths are checked and read on disk. Both create and saveRecord pass through writable first, so a
 * refusal leaves the memory store untouched.
 */
#include "tools/sim/game_high_scores.h"

#include <system_error>

#include "game/file_write.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo::tools {

namespace fs = std::filesystem;

// Content the run already holds passes at once, with no look at the disk, since the file may exist
// in memory alone. The error text is set only on refusal, and error may be null.
bool GameHighScores::writable(const fs::path& folder, const fs::path& path, std::string* error) const {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (content(path)) return true;
    if (!liesInsideFolder(folder, path)) return fail(files::textOf(path) + " leads outside the game's folder");
    std::error_code ec;
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec)) return fail("cannot write " + files::textOf(path) + ": No such file or directory");
    // Asks about the entry itself, not its target: a link that leads nowhere counts as existing
    // here and is then refused as no regular file.
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    const auto type = fs::status(path, ec).type();
    if (type == fs::file_type::directory) return fail(files::textOf(path) + " is a folder");
    if (type != fs::file_type::regular) return fail(files::textOf(path) + " is not a regular file");
    return true;
}

bool GameHighScores::create(const fs::path& folder, const fs::path& path, std::string* error) {
    if (!writable(folder, path, error)) return false;
    std::error_code ec;
    // A file that exists in memory or on disk is left as it is, and the call still succeeds.
    if (!content(path) && !fs::exists(fs::symlink_status(path, ec))) MemoryHighScoreStore::create(folder, path, error);
    return true;
}

std::optional<std::string> GameHighScores::readFirstLine(const fs::path& path) {
    if (!content(path)) return tarvo::readFirstLine(path);
    return MemoryHighScoreStore::readFirstLine(path);
}

// The memory store's save reads the score to beat through readFirstLine: the disk's, until the
// run has written the file.
bool GameHighScores::saveRecord(const fs::path& folder, const fs::path& path, std::int32_t score, bool* wrote,
                                std::string* error) {
    *wrote = false;
    if (!writable(folder, path, error)) return false;
    return MemoryHighScoreStore::saveRecord(folder, path, score, wrote, error);
}

}  // namespace tarvo::tools
