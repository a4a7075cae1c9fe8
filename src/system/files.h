// The one place where the program meets the system's file calls: game files are opened, written
// and named here, on POSIX (files_posix.cpp) and on Windows (files_windows.cpp, wide calls).
// Every name that crosses this seam as a std::string is UTF-8 on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::files {

// Whether the program runs on Windows, for what the user is handed (a cmd script, not a shell's).
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// A path from a UTF-8 name, and the UTF-8 name of a path. On Windows the narrow conversions of
// std::filesystem use the system's code page, which cannot hold every name a game may use.
std::filesystem::path pathOf(std::string_view utf8);
std::string textOf(const std::filesystem::path& path);
// The UTF-8 name with "/" between its parts on every system, as reports show it.
std::string genericTextOf(const std::filesystem::path& path);

// The program's arguments as UTF-8 (on Windows argv holds them in the system's code page).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// The name of the folder's entry that path names, as the folder holds it (a link itself, not
// followed); nullopt when there is none. Where names are found whatever their letter case
// (Windows), it may differ from the name asked for.
std::optional<std::string> nameOnDisk(const std::filesystem::path& path);

enum class EntryKind { missing, regular, folder, other };

// A file opened for reading only if it is a regular file: a folder, a device, a pipe or a
// socket is told by its kind and never opened, and opening never blocks.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool isOpen() const { return handle_ != kClosed; }
    EntryKind kind() const { return kind_; }  // what the path names, links followed
    std::uintmax_t size() const { return size_; }
    bool isLoop() const { return loop_; }        // the links on the way lead in a circle
    bool notFound() const { return notFound_; }  // nothing of that name, or no such folder on the way
    const std::string& reason() const { return reason_; }  // why it is not open, or why a read failed
    // Reads up to n bytes: the count, 0 at the end, -1 (reason() set) on an error.
    std::ptrdiff_t read(char* buffer, std::size_t n);
    // Moves the read position (SEEK_SET, SEEK_CUR, SEEK_END): the new position, -1 on an error.
    std::int64_t seek(std::int64_t offset, int whence);

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    EntryKind kind_ = EntryKind::missing;
    std::uintmax_t size_ = 0;
    bool loop_ = false;
    bool notFound_ = false;
    std::string reason_;
};

// True when path, with every link (on Windows: reparse point) on its way and at its end
// resolved, lies inside folder (also resolved). A link that leads out, a dangling link or a loop
// on the way counts as outside; parts of the path that do not exist yet are taken as written.
bool liesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// The temporary file of a replacement: ".NAME." and six letters or digits, beside the file.
inline std::string temporaryPrefix(const std::filesystem::path& path) {
    return "." + textOf(path.filename()) + ".";
}

// Puts content in the file's place in one step, durably: a temporary file beside it written and
// flushed, then renamed over it. False (with *reason set) when it cannot; the old file stays.
bool replaceFile(const std::filesystem::path& path, const std::string& content, std::string* reason);

// Whether the program may create files in the folder.
bool folderIsWritable(const std::filesystem::path& folder);

// The running program's own file; "" when the system does not say.
std::filesystem::path runningProgram();

// An exclusive lock that the programs saving into one folder take for the read and the write of
// a save, waited for up to waitMs.
class FolderLock {
public:
    FolderLock(const std::filesystem::path& folder, int waitMs);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();
    bool held() const { return handle_ != kNone; }
    const std::string& reason() const { return reason_; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
    std::string reason_;
};

// The text of a system error code as the C library words it ("No such file or directory").
std::string reasonOf(int errorNumber);

}  // namespace tarvo::files
