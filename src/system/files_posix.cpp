// The file-system seam on POSIX systems: names are bytes, UTF-8 by convention.
#include "system/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tarvo::files {
namespace {

namespace fs = std::filesystem;

EntryKind kindOf(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return EntryKind::folder;
    if (S_ISREG(info.st_mode)) return EntryKind::regular;
    return EntryKind::other;
}

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A descriptor closed on every way out of the function that opened it.
struct Descriptor {
    int fd;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int close() {
        const int result = fd >= 0 ? ::close(fd) : 0;
        fd = -1;
        return result;
    }
};

}  // namespace

fs::path pathOf(std::string_view utf8) { return fs::path(std::string(utf8)); }
std::string textOf(const fs::path& path) { return path.string(); }
std::string genericTextOf(const fs::path& path) { return path.generic_string(); }

std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> nameOnDisk(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return path.filename().string();
}

std::string reasonOf(int errorNumber) { return std::generic_category().message(errorNumber); }

InputFile::InputFile(const fs::path& path) {
    // The type is read first, so that a FIFO or a device is never opened; the open does not
    // block either, so a name swapped for a FIFO in between cannot hang the program.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        loop_ = errno == ELOOP;
        notFound_ = errno == ENOENT;
        reason_ = reasonOf(errno);
        return;
    }
    kind_ = kindOf(info);
    size_ = static_cast<std::uintmax_t>(info.st_size);
    if (kind_ != EntryKind::regular) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason_ = reasonOf(errno);
        return;
    }
    if (::fstat(fd, &info) != 0) {
        reason_ = reasonOf(errno);
        ::close(fd);
        return;
    }
    kind_ = kindOf(info);
    size_ = static_cast<std::uintmax_t>(info.st_size);
    if (kind_ != EntryKind::regular) {
        ::close(fd);
        return;
    }
    handle_ = fd;
}

InputFile::~InputFile() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

std::ptrdiff_t InputFile::read(char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, n);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        reason_ = reasonOf(errno);
        return -1;
    }
}

std::int64_t InputFile::seek(std::int64_t offset, int whence) {
    const off_t at = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
    if (at < 0) reason_ = reasonOf(errno);
    return at;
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

bool replaceFile(const fs::path& path, const std::string& content, std::string* reason) {
    const auto fail = [&](int code) {
        *reason = reasonOf(code);
        return false;
    };
    const fs::path folder = folderOf(path);
    std::string pattern = (folder / (temporaryPrefix(path) + "XXXXXX")).string();
    Descriptor fd(::mkstemp(pattern.data()));
    if (fd.fd < 0) return fail(errno);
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
    if (::fchmod(fd.fd, mode) != 0) return fail(errno);

    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd.fd, content.data() + done, content.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // The data must be on the disk before the rename makes it the file's content.
    if (::fsync(fd.fd) != 0) return fail(errno);
    if (fd.close() != 0) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    guard.keep = true;

    // Makes the rename itself durable; a failure here leaves a correct file behind.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

bool folderIsWritable(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

fs::path runningProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

// The file itself cannot carry the lock: each save replaces it by a new one.
FolderLock::FolderLock(const fs::path& folder, int waitMs) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) {
        reason_ = reasonOf(errno);
        return;
    }
    for (int waited = 0;; waited += 10) {
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd.fd;
            fd.fd = -1;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= waitMs) break;
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    reason_ = errno == EWOULDBLOCK ? "another program keeps its folder locked" : reasonOf(errno);
}

FolderLock::~FolderLock() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));  // closing it lets go of the lock
}

}  // namespace tarvo::files
