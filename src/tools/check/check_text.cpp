// Helpers of the checker: file lookup as the player does it, near-miss keywords, the report.
#include <algorithm>
#include <charconv>
#include <system_error>

#include "game/text_file.h"
#include "tools/check/checker.h"
#include "system/files.h"

namespace tarvo::tools {
namespace {

// Edit distance with swaps of neighbours counted once ("lifes" is one step from "lives").
int editDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    // d[i][j] is the distance between the first i characters of a and the first j of b; against an
    // empty prefix it is the length of the other.
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swapped pair costs one step from the cell before both letters: "ivdeo" against
            // "video" gets d[2][2] = d[0][0] + 1 = 1, where two replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

}  // namespace

FileLookup lookUpGameFile(const std::filesystem::path& folder, const std::string& name) {
    FileLookup result;
    std::error_code ec;
    const std::filesystem::path found = resolveGamePath(folder, name);
    // The overload with ec doesn't throw: a path that cannot be examined counts as missing.
    result.exists = !name.empty() && std::filesystem::is_regular_file(found, ec);
    if (!result.exists) return result;
    std::string exact = name;
    std::replace(exact.begin(), exact.end(), '\\', '/');
    // With a leading slash left on, operator/ could drop the folder and look from the root. A name
    // of slashes alone becomes empty, as npos erases everything.
    exact.erase(0, exact.find_first_not_of('/'));
    // Where the system finds names whatever their case (Windows), the names on disk tell.
    const std::filesystem::path asWritten = folder / files::pathOf(exact);
    // Both sides are normalized so that a "./" or "a/../" in the name isn't taken for a difference
    // in case.
    result.caseDiffers = !std::filesystem::is_regular_file(asWritten, ec) ||
                         files::textOf(found.lexically_normal()) != files::textOf(asWritten.lexically_normal());
    result.diskName = files::genericTextOf(found.lexically_relative(folder));
    return result;
}

std::string closeKeyword(const std::string& lowerKeyword, const std::vector<std::string>& known) {
    // 'lives=5' and 'lives:' are the keyword with something glued on.
    const std::size_t glue = lowerKeyword.find_first_of("=:");
    // With nothing before the sign, as in "=5", there is no head to look up and the distances
    // decide.
    if (glue != std::string::npos && glue > 0) {
        const std::string head = lowerKeyword.substr(0, glue);
        if (std::find(known.begin(), known.end(), head) != known.end()) return head;
    }
    std::string best;
    // One more than the largest distance allowed below; at equal distances the earlier entry of
    // known stays.
    int bestDistance = 3;
    for (const std::string& candidate : known) {
        // Two edits would change too much of a short word to suggest it.
        const int allowed = candidate.size() <= 5 ? 1 : 2;
        const int distance = editDistance(lowerKeyword, candidate);
        if (distance > 0 && distance <= allowed && distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string formatSeconds(double seconds) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // which fits easily in 64 characters. Computed values can need many digits, so callers round
    // them first.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr;
    return std::string(buffer, end);
}

std::string formatFinding(const Finding& finding) {
    std::string text = finding.file;
    if (finding.line > 0) text += ":" + std::to_string(finding.line);
    text += finding.error ? ": error: " : ": warning: ";
    return printable(text + finding.message);
}

std::string summaryLine(const CheckResult& result) {
    auto count = [](int n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    return count(result.errors, "error") + ", " + count(result.warnings, "warning") + " in " +
           count(result.files, "file");
}

}  // namespace tarvo::tools
