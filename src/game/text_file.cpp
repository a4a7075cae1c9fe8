#include "game/text_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/ascii.h"
#include "system/files.h"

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

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Why a file is no text to read, from its kind and size; "" when it is one.
std::string refusal(const std::string& name, const files::InputFile& file, bool whole) {
    if (file.kind() == files::EntryKind::folder) return name + " is a folder";
    if (file.kind() != files::EntryKind::regular) return name + " is not a regular file";
    if (whole && file.size() > kMaxTextFileBytes)
        return name + " is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB";
    return {};
}

// Reads at most limit bytes of the file (all of it when limit is 0). Only a regular file is
// opened (the seam never opens a FIFO, a device or a folder, and never blocks).
std::optional<std::string> readBytes(const fs::path& path, std::size_t limit, std::string* error) {
    const std::string name = files::textOf(path);
    const auto fail = [&](const std::string& text) {
        setError(error, text);
        return std::nullopt;
    };
    const bool whole = limit == 0;
    files::InputFile file(path);
    if (file.isLoop()) return fail(name + " is a loop of links");
    if (file.kind() == files::EntryKind::missing) return fail("cannot open " + name + ": " + file.reason());
    if (auto why = refusal(name, file, whole); !why.empty()) return fail(why);
    if (!file.isOpen()) return fail("cannot open " + name + ": " + file.reason());

    // A file that grows while it is read still stops one byte past the limit.
    const std::size_t most = whole ? kMaxTextFileBytes + 1 : limit;
    std::string bytes;
    char buffer[8192];
    while (bytes.size() < most) {
        const std::size_t want = std::min(sizeof buffer, most - bytes.size());
        const std::ptrdiff_t got = file.read(buffer, want);
        if (got < 0) return fail("cannot read " + name + ": " + file.reason());
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (whole && bytes.size() > kMaxTextFileBytes)
        return fail(name + " is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB");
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
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// What a Windows editor saves as "Unicode": UTF-16 after its byte-order mark (FF FE little
// endian, FE FF big endian). A lone surrogate or an odd last byte becomes U+FFFD.
std::string fromUtf16(std::string_view text, bool bigEndian) {
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < text.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    if (i < text.size()) appendUtf8(out, 0xFFFD);
    return out;
}

bool hasUtf16Mark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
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
    if (hasUtf16Mark(bytes)) return fromUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE');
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

// Whether the folder holds an entry of exactly that name (in that letter case too).
bool entryExists(const fs::path& folder, const std::string& part) {
    const auto onDisk = files::nameOnDisk(folder / files::pathOf(part));
    return onDisk && *onDisk == part;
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
        std::string name = files::textOf(it->path().filename());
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

std::string firstLineOf(std::string bytes) {
    // UTF-16 is decoded first: its line end is two bytes. Other text is cut first, so that a
    // character cut at the end of a read cannot turn the first line into Windows-1252.
    if (hasUtf16Mark(bytes)) bytes = decodeText(std::move(bytes));
    const std::size_t end = bytes.find('\n');
    if (end != std::string::npos) bytes.resize(end > 0 && bytes[end - 1] == '\r' ? end - 1 : end);
    return decodeText(std::move(bytes));
}

std::optional<std::string> readFirstLine(const fs::path& path, std::string* error) {
    constexpr std::size_t kLimit = 64 * 1024;
    auto bytes = readBytes(path, kLimit, error);
    if (!bytes) return std::nullopt;
    return firstLineOf(std::move(*bytes));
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
        const fs::path named = files::pathOf(part);
        if (part == ".." || missingFrom != 0 || entryExists(path, part)) {
            path /= named;
            continue;
        }
        if (auto match = findIgnoringCase(path, part)) {
            path /= files::pathOf(*match);
        } else {
            path /= named;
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

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F: C1 controls, which some terminals obey as ESC sequences.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string quoteText(std::string_view text) { return "\"" + printable(text) + "\""; }

}  // namespace tarvo
