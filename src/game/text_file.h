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

// The lines of a text file, without their line ends. A line ends at CR LF or a bare LF; a
// UTF-8 byte-order mark is dropped; text that is not valid UTF-8 is read as Windows-1252 and
// returned as UTF-8. nullopt (with *error set) when the file cannot be opened or read.
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path,
                                                      std::string* error = nullptr);

// The first line of a text file, decoded like readTextLines; only the file's start is read, so
// a name that leads to a large file costs little. nullopt (with *error set) as above.
std::optional<std::string> readFirstLine(const std::filesystem::path& path,
                                         std::string* error = nullptr);

// The path of a file that a game names relative to the program's folder. "\" in the name is a
// separator. When no file exists with the exact letter case, a file whose name matches without
// regard to case is taken (folder by folder; of several such names the one that sorts first
// byte by byte); otherwise the exact path is returned. Empty, "." and leading separators add
// nothing, so the result stays under the folder unless the name holds "..".
std::filesystem::path resolveGamePath(const std::filesystem::path& folder, const std::string& name);

// True when the name, taken relative to the folder, stays inside it: not absolute, no drive
// letter, and no ".." that climbs out.
bool staysInsideFolder(const std::string& name);

// Replaces the file's whole content atomically: a temporary file beside it, then a rename.
// False (with *error set) when it cannot be written; the old file is then left as it was.
bool writeTextFileAtomic(const std::filesystem::path& path, const std::string& content,
                         std::string* error = nullptr);

}  // namespace tarvo
