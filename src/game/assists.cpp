/*
 * Translates assists between their text form and the Assists struct, and names the file for a
 * game's assisted best score. parseAssists gets trimmed lower-case words from splitList and
 * applies them left to right, so the last slow= or wait= wins, while the first bad word ends the
 * reading. formatAssists writes the words back in a fixed order.
 */
#include "game/assists.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/ascii.h"
#include "game/numbers.h"

namespace tarvo {
namespace {

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> words;
    std::string word;
    // The added comma closes the last word, so nothing is left to flush after the loop. Blank
    // words vanish: "slow=2,, Watch" gives "slow=2" and "watch".
    for (const char c : list + ",") {
        if (c != ',') {
            word += c;
            continue;
        }
        const std::size_t from = word.find_first_not_of(" \t"), to = word.find_last_not_of(" \t");
        if (from != std::string::npos) words.push_back(lowerAscii(word.substr(from, to - from + 1)));
        word.clear();
    }
    return words;
}

// to_string writes six decimals: "1.500000" becomes "1.5", and "2.000000" becomes "2." and then
// "2".
std::string number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::filesystem::path assistedBestFile(const std::filesystem::path& scores, const GameState& game) {
    // FNV-1a: the same name in every run and every build.
    std::uint64_t hash = 1469598103934665603ull;
    // Without the cast, bytes above 127 would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    for (const char c : game.highScorePath) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::string stem;
    for (const char c : std::filesystem::path(game.highScorePath).stem().string())
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            stem += c;
    // 64 bits make sixteen hex digits, plus the terminating zero.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(hash));
    return scores / ((stem.empty() ? std::string("game") : stem) + "-" + tag + ".hi");
}

std::optional<Assists> parseAssists(const std::string& list, std::string* error) {
    Assists assists;
    auto fail = [&](const std::string& why) -> std::optional<Assists> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (const std::string& word : splitList(list)) {
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
        const bool hasValue = equals != std::string::npos;
        if (name == "none" && !hasValue) continue;
        if (name == "slow" && hasValue) {
            const auto factor = toNumber(value);
            bool known = false;
            // An unreadable value leaves factor empty and known false, so factor is dereferenced
            // below only when it holds a number.
            for (const double f : kSlowFactors) known = known || (factor && std::abs(*factor - f) < 1e-9);
            if (!known) return fail("slow= takes 1.5, 2 or 3, not \"" + value + "\"");
            assists.slow = *factor;
        } else if (name == "wait" && hasValue) {
            if (value == "forever") {
                // Each form of wait clears the other, so "wait=5,wait=forever" keeps no seconds.
                assists.waitForever = true;
                assists.waitSeconds.reset();
                continue;
            }
            const auto seconds = toNumber(value);
            // The form !(x > 0) also refuses NaN, which would pass a test for x <= 0.
            if (!seconds || !(*seconds > 0) || *seconds > kMostWaitSeconds)
                return fail("wait= takes seconds from 0 to 3600 or \"forever\", not \"" + value + "\"");
            assists.waitSeconds = *seconds;
            assists.waitForever = false;
        } else if (!hasValue && name == "one-button") {
            assists.oneButton = true;
        } else if (!hasValue && name == "show-moves") {
            assists.showMoves = true;
        } else if (!hasValue && name == "infinite-lives") {
            assists.infiniteLives = true;
        } else if (!hasValue && name == "watch") {
            assists.watch = true;
        } else {
            // A known word in the wrong form ends here too, such as "watch=1" or a bare "slow".
            return fail("\"" + word +
                        "\" is no assist (slow=1.5|2|3, wait=SECONDS|forever, one-button, show-moves, "
                        "infinite-lives, watch)");
        }
    }
    return assists;
}

std::string formatAssists(const Assists& assists) {
    std::vector<std::string> words;
    // A slow of 1 means off and has to be left out, since parseAssists would refuse "slow=1".
    if (assists.slow != 1) words.push_back("slow=" + number(assists.slow));
    if (assists.waitForever) words.emplace_back("wait=forever");
    else if (assists.waitSeconds) words.push_back("wait=" + number(*assists.waitSeconds));
    if (assists.oneButton) words.emplace_back("one-button");
    if (assists.showMoves) words.emplace_back("show-moves");
    if (assists.infiniteLives) words.emplace_back("infinite-lives");
    if (assists.watch) words.emplace_back("watch");
    std::string list;
    for (const std::string& word : words) list += (list.empty() ? "" : ",") + word;
    return list;
}

}  // namespace tarvo
