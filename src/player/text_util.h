// Small text helpers of the scene player.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// Only the space character is trimmed: a tab at the start of a script line stays.
inline std::string trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Keywords and input codes are ASCII; other bytes (UTF-8 hints) pass unchanged.
inline std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace tarvo
