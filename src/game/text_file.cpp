#include "game/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "game/ascii.h"

namespace tarvo {

std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes a POSIX descriptor on every path out of the atomic write.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    int close() {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string systemReason(int code) { return std::generic_category().message(code); }

// Reads at most limit bytes of the file (all of it when limit is 0).
std::optional<std::string> readBytes(const fs::path& path, std::size_t limit, std::string* error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        setError(error, "cannot open " + path.string() + ": " + systemReason(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[8192];
    while (limit == 0 || bytes.size() < limit) {
        std::size_t want = sizeof buffer;
        if (limit != 0) want = std::min(want, limit - bytes.size());
        const std::size_t got = std::fread(buffer, 1, want, file.get());
        bytes.append(buffer, got);
        if (got < want) break;
    }
    if (std::ferror(file.get())) {
        setError(error, "cannot read " + path.string() + ": " + systemReason(errno));
        return std::nullopt;
    }
    return bytes;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; its five unassigned codes keep their
// C1 code points so that no byte is lost.
std::string fromWindows1252(std::string_view text) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0x9F)
            appendUtf8(out, kHigh[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::string decodeText(std::string bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (isValidUtf8(bytes)) return bytes;
    return fromWindows1252(bytes);
}

// A line ends at LF; a CR right before that LF belongs to the line end. A last line without a
// line end still counts; a file that ends with a line end has no empty line after it.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::size_t stop = end;
        if (!last && stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// Letter case is folded for ASCII and for the Latin-1 letters in their two-byte UTF-8 form,
// which covers the names that games are known to use.
std::string foldCase(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = lowerAsciiChar(out[i]);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The entry of folder whose name equals part without regard to case. Of several such entries
// the one whose name sorts first byte by byte is taken, so the choice does not depend on the
// order in which the file system lists them.
std::optional<std::string> findIgnoringCase(const fs::path& folder, const std::string& part) {
    const std::string wanted = foldCase(part);
    std::optional<std::string> best;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (foldCase(name) == wanted && (!best || name < *best)) best = std::move(name);
    }
    return best;
}

std::vector<std::string> splitName(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

}  // namespace

std::optional<std::vector<std::string>> readTextLines(const fs::path& path, std::string* error) {
    auto bytes = readBytes(path, 0, error);
    if (!bytes) return std::nullopt;
    return splitLines(decodeText(std::move(*bytes)));
}

std::optional<std::string> readFirstLine(const fs::path& path, std::string* error) {
    constexpr std::size_t kLimit = 64 * 1024;
    auto bytes = readBytes(path, kLimit, error);
    if (!bytes) return std::nullopt;
    const std::size_t end = bytes->find('\n');
    if (end != std::string::npos) bytes->resize(end > 0 && (*bytes)[end - 1] == '\r' ? end - 1 : end);
    return decodeText(std::move(*bytes));
}

fs::path resolveGamePath(const fs::path& folder, const std::string& name) {
    fs::path path = folder;
    int added = 0;          // parts appended to the folder that a ".." may take back
    int missingFrom = 0;    // when not 0: the part, counted like added, found in no letter case
    for (const std::string& part : splitName(name)) {
        // Empty parts come from doubled or leading separators; the name stays under the folder.
        if (part.empty() || part == ".") continue;
        // "a\..\b" means "b" even where "a" does not exist, as on the desktops games come from.
        if (part == ".." && added > 0) {
            path = path.parent_path();
            if (--added < missingFrom) missingFrom = 0;
            continue;
        }
        if (part != "..") ++added;
        if (part == ".." || missingFrom != 0 || entryExists(path / part)) {
            path /= part;
            continue;
        }
        if (auto match = findIgnoringCase(path, part)) {
            path /= *match;
        } else {
            path /= part;
            missingFrom = added;
        }
    }
    return path;
}

bool staysInsideFolder(const std::string& name) {
    if (name.empty()) return true;
    if (name.front() == '\\' || name.front() == '/') return false;
    const auto first = static_cast<unsigned char>(name.front());
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(first)) return false;
    int depth = 0;
    for (const std::string& part : splitName(name)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (--depth < 0) return false;
        } else {
            ++depth;
        }
    }
    return true;
}

bool writeTextFileAtomic(const fs::path& path, const std::string& content, std::string* error) {
    const auto fail = [&](int code) {
        setError(error, "cannot write " + path.string() + ": " + systemReason(code));
        return false;
    };
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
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

}  // namespace tarvo
