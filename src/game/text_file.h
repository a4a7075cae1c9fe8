// Reading game files written on any desktop, and finding them by the names that games give.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// The length of the well-formed UTF-8 sequence at text[i]; 0 when the byte there starts none
// (a stray continuation byte, a sequence cut short or overlong, a surrogate, a code point past
// U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// The largest text file that is read: far above any real game's file (a scene script holds
// at most 200 stored lines), far below what could exhaust the memory.
inline constexpr std::size_t kMaxTextFileBytes = 16 * 1024 * 1024;

// The lines of a text file, without their line ends. A line ends at CR LF or a bare LF; a
// UTF-8 byte-order mark is dropped; UTF-16 with a byte-order mark is decoded; other text that
// is not valid UTF-8 is read as Windows-1252. All of it is returned as UTF-8. Only a regular
// file up to kMaxTextFileBytes is read; nullopt (with *error set: "PATH is a folder", "PATH is
// not a regular file", "PATH is larger than 16 MB", "PATH is a loop of links", "cannot open
// PATH: reason") otherwise or when the file cannot be read. Opening never blocks (a FIFO is
// refused by its type).
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path,
                                                      std::string* error = nullptr);

// The first line of a text file, decoded like readTextLines; only the file's start is read, so
// a name that leads to a large file costs little. nullopt (with *error set) as above.
std::optional<std::string> readFirstLine(const std::filesystem::path& path,
                                         std::string* error = nullptr);
// The first line of a text's bytes, decoded as readFirstLine decodes a file's (for texts kept in
// memory in place of a file).
std::string firstLineOf(std::string bytes);

// The path of a file that a game names relative to the program's folder. "\" in the name is a
// separator. When no file exists with the exact letter case, a file whose name matches without
// regard to case is taken (folder by folder; of several such names the one that sorts first
// byte by byte); otherwise the exact path is returned. Empty, "." and leading separators add
// nothing, so the result stays under the folder unless the name holds "..".
std::filesystem::path resolveGamePath(const std::filesystem::path& folder, const std::string& name);

// True when the name, taken relative to the folder, stays inside it: not absolute, no drive
// letter, and no ".." that climbs out.
bool staysInsideFolder(const std::string& name);

// The text with every control character written out ("\x1B", "\u009B"; the tab stays), so that
// nothing a game's files hold can move or clear a terminal or forge a line of a report.
std::string printable(std::string_view text);

// The text in double quotes, written out as printable does, so that a NUL or an escape in a
// file shows in a message instead of cutting it.
std::string quoteText(std::string_view text);

}  // namespace tarvo
