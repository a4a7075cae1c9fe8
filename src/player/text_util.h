// Small text helpers of the scene player.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// Keywords and input codes are ASCII; other bytes (UTF-8 hints) pass unchanged.
inline std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace tarvo
