/*
 * Lists a folder's regular files whose names match a wildcard pattern, sorted without regard to
 * ASCII case; a folder that cannot be read gives an empty list.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/ascii.h"
#include "platform/window.h"
#include "system/files.h"

namespace tarvo::platform {
namespace {

char lower(char c) { return lowerAsciiChar(c); }

// "*" matches any run of characters and "?" any one; letters compare without regard to case.
bool matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Mismatch: the last "*" takes one more character and matching resumes behind it. With
            // "*.mpg" and "a.mpg.mpg", the pattern runs out at the second dot, so the star grows
            // from "a" to "a.mpg" and the rest fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<std::string> listMatchingFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that an entry whose type cannot be read is skipped without ending
        // the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = files::textOf(it->path().filename());
        if (matches(pattern, name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return lower(x) < lower(y); });
    });
    return names;
}

}  // namespace tarvo::platform
