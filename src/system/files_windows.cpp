// The file-system seam on Windows: every call is the wide one, names are converted from and to
// UTF-8 here and nowhere else.
#include "system/files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <random>
#include <system_error>

namespace tarvo::files {
namespace {

namespace fs = std::filesystem;

std::wstring wideOf(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string utf8Of(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The C library's wording of a Windows error, so that messages read as on the other systems.
int errnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

std::string lastReason() { return reasonOf(errnoOf(::GetLastError())); }

// The names that Windows takes for a device in any folder and with any extension ("NUL.txt"),
// and the names of its device namespace ("\\.\pipe\x", "\\.\COM1").
bool isDeviceName(const fs::path& path) {
    if (path.native().starts_with(L"\\\\.\\") || path.native().starts_with(L"//./")) return true;
    std::wstring stem = path.filename().wstring();
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    static const wchar_t* kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::any_of(std::begin(kDevices), std::end(kDevices), [&](const wchar_t* d) { return stem == d; }))
        return true;
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'0' &&
           stem[3] <= L'9';
}

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE value) : h(value) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool closed = !ok() || ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        return closed;
    }
};

// The path that an existing entry leads to, every reparse point on the way followed; "" (with
// the error left in GetLastError) when it cannot be opened.
std::wstring finalPathOf(const fs::path& path) {
    Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok()) return {};
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h.h, out.data(), static_cast<DWORD>(out.size()), 0);
        if (n == 0) return {};
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.resize(n + 1);
    }
}

bool entryExists(const fs::path& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring folded(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

}  // namespace

fs::path pathOf(std::string_view utf8) { return fs::path(wideOf(utf8)); }
std::string textOf(const fs::path& path) { return utf8Of(path.native()); }
std::string genericTextOf(const fs::path& path) { return utf8Of(path.generic_wstring()); }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(utf8Of(wide[i]));
    ::LocalFree(wide);
    return out;
}

std::optional<std::string> nameOnDisk(const fs::path& path) {
    // A pattern's wildcards would match other names: such a name is on no disk.
    if (path.filename().native().find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    ::FindClose(search);
    return utf8Of(found.cFileName);
}

std::string reasonOf(int errorNumber) { return std::generic_category().message(errorNumber); }

InputFile::InputFile(const fs::path& path) {
    // A device name opens the device whatever the folder: it is no file of the game's.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        loop_ = code == ERROR_CANT_RESOLVE_FILENAME;
        if (isDeviceName(path) && code != ERROR_PATH_NOT_FOUND) {
            kind_ = EntryKind::other;
            return;
        }
        notFound_ = errnoOf(code) == ENOENT;
        reason_ = reasonOf(errnoOf(code));
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind_ = EntryKind::folder;
        return;
    }
    if (isDeviceName(path)) {
        kind_ = EntryKind::other;
        return;
    }
    // Others may go on reading, writing, renaming the file while it is read, as on POSIX.
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) {
        loop_ = ::GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
        reason_ = lastReason();
        return;
    }
    // What was opened, not what the name said a moment before: a pipe or a device is refused.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.h, &info)) {
        kind_ = EntryKind::other;
        return;
    }
    kind_ = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder : EntryKind::regular;
    size_ = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (kind_ != EntryKind::regular) return;
    handle_ = reinterpret_cast<std::intptr_t>(h.h);
    h.h = INVALID_HANDLE_VALUE;
}

InputFile::~InputFile() {
    if (handle_ != kClosed) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::ptrdiff_t InputFile::read(char* buffer, std::size_t n) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, want, &got, nullptr)) {
        reason_ = lastReason();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::int64_t InputFile::seek(std::int64_t offset, int whence) {
    const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance, at;
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), distance, &at, method)) {
        reason_ = lastReason();
        return -1;
    }
    return at.QuadPart;
}

bool liesInsideFolder(const fs::path& folder, const fs::path& path) {
    const std::wstring root = finalPathOf(folder);
    if (root.empty()) return false;
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    if (ec) return false;
    // The deepest part of the path that exists is resolved by the system (junctions, links and
    // mount points followed); what lies below it does not exist yet and is taken as written.
    fs::path existing = full, rest;
    while (!entryExists(existing)) {
        if (!existing.has_relative_path()) return false;
        rest = existing.filename() / rest;
        existing = existing.parent_path();
    }
    const std::wstring resolved = finalPathOf(existing);
    if (resolved.empty()) return false;  // a dangling link or a loop
    fs::path target = fs::path(resolved) / rest;
    target = target.lexically_normal();
    const fs::path rootPath = fs::path(root);
    const auto [rootEnd, pathEnd] = std::mismatch(rootPath.begin(), rootPath.end(), target.begin(), target.end(),
                                                  [](const fs::path& a, const fs::path& b) {
                                                      return folded(a.native()) == folded(b.native());
                                                  });
    (void)pathEnd;
    return rootEnd == rootPath.end();
}

bool replaceFile(const fs::path& path, const std::string& content, std::string* reason) {
    const auto fail = [&] {
        *reason = lastReason();
        return false;
    };
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    fs::path temp;
    Handle file(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        std::string name = temporaryPrefix(path);
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        temp = folder / pathOf(name);
        file.h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!file.ok() && ::GetLastError() != ERROR_FILE_EXISTS) return fail();
    }
    if (!file.ok()) return fail();
    struct TempGuard {
        const fs::path& temp;
        bool keep = false;
        ~TempGuard() {
            if (!keep) ::DeleteFileW(temp.c_str());
        }
    } guard{temp};
    for (std::size_t done = 0; done < content.size();) {
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        if (!::WriteFile(file.h, content.data() + done, want, &wrote, nullptr)) return fail();
        done += wrote;
    }
    // The data must be on the disk before the move makes it the file's content; the move
    // returns once it is on the disk itself.
    if (!::FlushFileBuffers(file.h)) return fail();
    if (!file.close()) return fail();
    if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail();
    guard.keep = true;
    return true;
}

// Windows tells no folder's rights short of trying: a file that is gone again when closed.
bool folderIsWritable(const fs::path& folder) {
    const fs::path probe = folder / pathOf(".tarvo-write-test-" + std::to_string(::GetCurrentProcessId()));
    Handle h(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return h.ok();
}

fs::path runningProgram() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return fs::path(name);
        }
        name.resize(name.size() * 2);
    }
}

// A named mutex per folder (its resolved path, in small letters) for all programs of the user's
// session; one left by a program that died is taken over (WAIT_ABANDONED).
FolderLock::FolderLock(const fs::path& folder, int waitMs) {
    const std::wstring resolved = finalPathOf(folder);
    if (resolved.empty()) {
        reason_ = lastReason();
        return;
    }
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (wchar_t c : folded(resolved)) {
        hash ^= static_cast<std::uint64_t>(c);
        hash *= 0x100000001b3ull;
    }
    const std::wstring name = L"Local\\tarvo-folder-" + std::to_wstring(hash);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        reason_ = lastReason();
        return;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, static_cast<DWORD>(waitMs));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        handle_ = reinterpret_cast<std::intptr_t>(mutex);
        return;
    }
    reason_ = waited == WAIT_TIMEOUT ? "another program keeps its folder locked" : lastReason();
    ::CloseHandle(mutex);
}

FolderLock::~FolderLock() {
    if (handle_ == kNone) return;
    ::ReleaseMutex(reinterpret_cast<HANDLE>(handle_));
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace tarvo::files
