// The high-score files on disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "game/descriptor.h"
#include "game/high_score.h"
#include "game/high_score_guard.h"
#include "game/text_file.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// How long a save waits for another program's save to finish before it gives up: a save takes
// milliseconds, so only a stuck program holds the lock that long.
constexpr int kLockWaitMs = 3000;

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// An exclusive lock on the folder that holds the file, for the read and the write of one save.
// The file itself cannot carry the lock: each save replaces it by a new one.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) :
        fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_.get() < 0) {
            reason_ = std::generic_category().message(errno);
            return;
        }
        for (int waited = 0;; waited += 10) {
            if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (waited >= kLockWaitMs) break;
            const timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
        reason_ = errno == EWOULDBLOCK ? "another program keeps its folder locked"
                                       : std::generic_category().message(errno);
        fd_.close();
    }
    bool held() const { return fd_.get() >= 0; }
    const std::string& reason() const { return reason_; }

private:
    Descriptor fd_;  // closing it lets go of the lock
    std::string reason_;
};

// Why an existing entry cannot be the high-score file; "" when it is a regular file or absent.
std::string existingEntryProblem(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    const auto type = fs::status(path, ec).type();
    if (type == fs::file_type::directory) return path.string() + " is a folder";
    if (type != fs::file_type::regular) return path.string() + " is not a regular file";
    return {};
}

bool fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

// The checks and the lock that come before every write of a high-score file: the lock is
// taken only on a folder inside the game's. nullptr (with *error set) when nothing may be written.
std::unique_ptr<FolderLock> prepareWrite(const fs::path& folder, const fs::path& path, std::string* error) {
    if (!liesInsideFolder(folder, path)) {
        fail(error, path.string() + " leads outside the game's folder");
        return nullptr;
    }
    auto lock = std::make_unique<FolderLock>(folderOf(path));
    if (!lock->held()) {
        fail(error, "cannot write " + path.string() + ": " + lock->reason());
        return nullptr;
    }
    removeLeftoverTemporaryFiles(path);
    if (auto problem = existingEntryProblem(path); !problem.empty()) {
        fail(error, problem);
        return nullptr;
    }
    // A file that became some other text since the game was loaded is not the player's record.
    if (auto problem = highScoreTextProblem(path); !problem.empty()) {
        fail(error, path.string() + " holds no high score (" + problem + ") and is not replaced");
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
