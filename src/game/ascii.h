// Letter case in the game files: keywords, markers, input codes and names are compared with
// ASCII letters folded; other bytes (UTF-8 hints and names) pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

inline char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lowerAsciiChar(c);
    return result;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAsciiChar(a[i]) != lowerAsciiChar(b[i])) return false;
    return true;
}

}  // namespace tarvo
