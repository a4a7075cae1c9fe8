/*
 * Redirects a game's high score to a per-user folder when its own folder cannot or should not hold
 * it. needsSpare makes that choice afresh for each create and saveRecord, and sparePath turns the
 * game's path into the substitute file; the wrapped store then does the actual disk work for
 * either place. Reads do not ask needsSpare but weigh both files against each other. The only
 * state that changes after construction is the notice, which create sets and takeNotice hands out.
 */
#include "game/high_score_spare.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "game/file_write.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits: the same name on every run and every machine.
std::uint64_t hashOf(const std::string& text) {
    // Existing spare files are found again through this hash, so a change to the constants or to
    // the text hashed would leave saved scores behind under their old names.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // unsigned char matters: a signed byte above 127 would be sign-extended and flip the upper
    // bits of the hash too.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

std::optional<std::int32_t> valueOf(const std::optional<std::string>& line) {
    return line ? parseHighScore(*line) : std::nullopt;
}

// The part of a file name that a spare name keeps: bounded, and nothing a terminal obeys.
std::string readableName(const std::string& name) {
    std::string kept = name.substr(0, SpareHighScores::kSpareNameBytes);
    for (char& c : kept)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    return kept;
}

}  // namespace

bool folderIsWritable(const fs::path& folder) { return files::folderIsWritable(folder); }

// games is kept as a reference, so the wrapped store must outlive this object.
SpareHighScores::SpareHighScores(HighScoreStore& games, fs::path scoresFolder, WritableTest writable,
                                 std::vector<fs::path> systemFolders) :
    games_(games), scoresFolder_(std::move(scoresFolder)), writable_(std::move(writable)),
    systemFolders_(std::move(systemFolders)) {}

fs::path SpareHighScores::sparePath(const fs::path& path) const {
    std::error_code ec;
    // Made absolute and resolved first, so a relative and a full spelling of the same path give
    // the same hash.
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) full = path.lexically_normal();
    // 16 digits and the closing zero; %016llx pads a small hash with zeros, so the prefix has a
    // fixed length.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hashOf(files::textOf(full))));
    return scoresFolder_ / (std::string(hex) + "-" + readableName(files::textOf(path.filename())));
}

bool SpareHighScores::isInstalled(const fs::path& path) const {
    return std::any_of(systemFolders_.begin(), systemFolders_.end(),
                       [&](const fs::path& system) { return liesInsideFolder(system, path); });
}

bool SpareHighScores::needsSpare(const fs::path& folder, const fs::path& path) const {
    // An empty scoresFolder_ turns redirection off. isInstalled comes before writable_, so an
    // installed game is redirected even for a user who could write its folder.
    return !scoresFolder_.empty() && liesInsideFolder(folder, path) &&
           (isInstalled(path) || !writable_(folderOf(path)));
}

bool SpareHighScores::create(const fs::path& folder, const fs::path& path, std::string* error) {
    if (!needsSpare(folder, path)) return games_.create(folder, path, error);
    const fs::path spare = sparePath(path);
    std::error_code ec;
    fs::create_directories(scoresFolder_, ec);
    // Must be asked before games_.create, after which the file is there in either case and the
    // notice would never be set.
    const bool existed = fs::exists(fs::symlink_status(spare, ec));
    if (!games_.create(scoresFolder_, spare, error)) return false;
    if (!existed && !isInstalled(path))
        notice_ = "the game's folder cannot be written; its high score is kept in " + files::textOf(spare) + " instead";
    return true;
}

std::optional<std::string> SpareHighScores::readFirstLine(const fs::path& path) {
    auto own = games_.readFirstLine(path);
    std::error_code ec;
    const fs::path spare = sparePath(path);
    if (scoresFolder_.empty() || !fs::exists(spare, ec)) return own;
    auto kept = games_.readFirstLine(spare);
    const auto ownValue = valueOf(own), keptValue = valueOf(kept);
    // Without a number in the spare file the game's own line wins, even an unparsable one; the
    // spare line is returned only if there is no own line.
    if (!keptValue) return own ? own : kept;
    // With 500 in the game's file and 700 in the spare one, the 700 is returned; on a tie the
    // game's own line is.
    if (!ownValue || *keptValue > *ownValue) return kept;
    return own;
}

bool SpareHighScores::saveRecord(const fs::path& folder, const fs::path& path, std::int32_t score, bool* wrote,
                                 std::string* error) {
    if (!needsSpare(folder, path)) return games_.saveRecord(folder, path, score, wrote, error);
    std::error_code ec;
    fs::create_directories(scoresFolder_, ec);
    return games_.saveRecord(scoresFolder_, sparePath(path), score, wrote, error);
}

// The exchange empties notice_, so a second call gives "" until create sets a new one.
std::string SpareHighScores::takeNotice() { return std::exchange(notice_, {}); }

}  // namespace tarvo
