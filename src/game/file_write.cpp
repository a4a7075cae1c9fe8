// Writing the files that the program keeps for a game: only inside its folder, atomically.
#include "game/file_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "game/descriptor.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string systemReason(int code) { return std::generic_category().message(code); }

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// The temporary file of a write: ".NAME." and six characters of mkstemp, beside the file.
std::string temporaryPrefix(const fs::path& path) { return "." + path.filename().string() + "."; }

constexpr int kLockWaitMs = 3000;

}  // namespace

FolderLock::FolderLock(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_.get() < 0) {
        reason_ = systemReason(errno);
        return;
    }
    for (int waited = 0;; waited += 10) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= kLockWaitMs) break;
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    reason_ = errno == EWOULDBLOCK ? "another program keeps its folder locked" : systemReason(errno);
    fd_.close();
}

bool liesInsideFolder(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return false;
    const fs::path full = fs::absolute(path, ec);
    if (ec) return false;
    // weakly_canonical takes a dangling link as a part that does not exist yet, which a write
    // would then follow: refuse those (and loops) on the whole way.
    fs::path prefix;
    for (const fs::path& part : full) {
        prefix /= part;
        const auto type = fs::symlink_status(prefix, ec).type();
        if (ec) break;  // nothing below a missing part exists
        if (type == fs::file_type::symlink && !fs::exists(fs::status(prefix, ec))) return false;
    }
    const fs::path resolved = fs::weakly_canonical(full, ec);
    if (ec) return false;
    const auto [rootEnd, pathEnd] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    (void)pathEnd;
    return rootEnd == root.end();
}

bool writeTextFileAtomic(const fs::path& path, const std::string& content, std::string* error) {
    const auto fail = [&](int code) {
        setError(error, "cannot write " + path.string() + ": " + systemReason(code));
        return false;
    };
    const fs::path folder = folderOf(path);
    std::string pattern = (folder / (temporaryPrefix(path) + "XXXXXX")).string();
    Descriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0) return fail(errno);
    const fs::path temp = pattern;
    // Removes the temporary file unless the rename has consumed it.
    struct TempGuard {
        const fs::path& temp;
        bool keep = false;
        ~TempGuard() {
            if (!keep) ::unlink(temp.c_str());
        }
    } guard{temp};

    // The new file keeps the permissions of the one it replaces; a first file gets rw-r--r--.
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd.get(), mode) != 0) return fail(errno);

    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd.get(), content.data() + done, content.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // The data must be on the disk before the rename makes it the file's content.
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (fd.close() != 0) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    guard.keep = true;

    // Makes the rename itself durable; a failure here leaves a correct file behind.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

void removeLeftoverTemporaryFiles(const fs::path& path) {
    const std::string prefix = temporaryPrefix(path);
    std::error_code ec;
    fs::directory_iterator it(folderOf(path), ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        if (it->symlink_status(ec).type() == fs::file_type::regular) ::unlink(it->path().c_str());
    }
}

}  // namespace tarvo
