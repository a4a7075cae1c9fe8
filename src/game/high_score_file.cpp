// The high-score files on disk.
#include <memory>
#include <system_error>

#include "game/high_score.h"
#include "game/high_score_guard.h"
#include "game/file_write.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// How long a save waits for another program's save to finish before it gives up: a save takes
// milliseconds, so only a stuck program holds the lock that long.
constexpr int kLockWaitMs = 3000;

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Why an existing entry cannot be the high-score file; "" when it is a regular file or absent.
std::string existingEntryProblem(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    const auto type = fs::status(path, ec).type();
    if (type == fs::file_type::directory) return files::textOf(path) + " is a folder";
    if (type != fs::file_type::regular) return files::textOf(path) + " is not a regular file";
    return {};
}

bool fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

// The checks and the lock that come before every write of a high-score file: the lock is
// taken only on a folder inside the game's. nullptr (with *error set) when nothing may be written.
std::unique_ptr<files::FolderLock> prepareWrite(const fs::path& folder, const fs::path& path, std::string* error) {
    if (!liesInsideFolder(folder, path)) {
        fail(error, files::textOf(path) + " leads outside the game's folder");
        return nullptr;
    }
    auto lock = std::make_unique<files::FolderLock>(folderOf(path), kLockWaitMs);
    if (!lock->held()) {
        fail(error, "cannot write " + files::textOf(path) + ": " + lock->reason());
        return nullptr;
    }
    removeLeftoverTemporaryFiles(path);
    if (auto problem = existingEntryProblem(path); !problem.empty()) {
        fail(error, problem);
        return nullptr;
    }
    // A file that became some other text since the game was loaded is not the player's record.
    if (auto problem = highScoreTextProblem(path); !problem.empty()) {
        fail(error, files::textOf(path) + " holds no high score (" + problem + ") and is not replaced");
        return nullptr;
    }
    return lock;
}

}  // namespace

bool FileHighScoreStore::create(const fs::path& folder, const fs::path& path, std::string* error) {
    const auto lock = prepareWrite(folder, path, error);
    if (!lock) return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    return writeTextFileAtomic(path, highScoreText(0), error);
}

std::optional<std::string> FileHighScoreStore::readFirstLine(const fs::path& path) {
    return tarvo::readFirstLine(path);
}

bool FileHighScoreStore::saveRecord(const fs::path& folder, const fs::path& path, std::int32_t score,
                                    bool* wrote, std::string* error) {
    *wrote = false;
    const auto lock = prepareWrite(folder, path, error);
    if (!lock) return false;
    if (!isHigherScore(score, tarvo::readFirstLine(path))) return true;
    if (!writeTextFileAtomic(path, highScoreText(score), error)) return false;
    *wrote = true;
    return true;
}

HighScoreStore& fileHighScores() {
    static FileHighScoreStore store;  // stateless: every call works on the disk alone
    return store;
}

}  // namespace tarvo
