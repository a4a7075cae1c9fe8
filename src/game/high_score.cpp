/*
 * Converts scores to and from the text of the high-score file and decides when a record is
 * written, while a HighScoreStore does the reading and writing. readHighScore fills hiScore, which
 * saveHighScore later uses as its first hurdle before the store compares again.
 */
#include "game/high_score.h"

#include <charconv>
#include <system_error>

#include "system/files.h"

namespace tarvo {

std::string highScoreText(std::int32_t score) { return std::to_string(score) + "\r\n"; }

std::optional<std::int32_t> parseHighScore(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* last = text.data() + text.size();
    // from_chars stops at the first character that does not fit and reports overflow: "12.5" ends
    // at the point, so end differs from last and the text is refused.
    const auto [end, ec] = std::from_chars(text.data(), last, value, 10);
    if (ec != std::errc{} || end != last) return std::nullopt;
    return value;
}

bool isHigherScore(std::int32_t score, const std::optional<std::string>& current) {
    const auto held = current ? parseHighScore(*current) : std::nullopt;
    // An equal score does not replace the record.
    return !held || score > *held;
}

bool createHighScoreFile(const std::filesystem::path& folder, const std::filesystem::path& path,
                         std::string* error, HighScoreStore& store) {
    // Gives the store a string to write to even when the caller wants no message.
    std::string ignored;
    return store.create(folder, path, error ? error : &ignored);
}

void readHighScore(GameState& game, HighScoreStore& store) {
    // Set first, so that each early return below leaves 0 and not the previous game's record.
    game.hiScore = 0;
    if (game.highScorePath.empty()) return;
    const auto line = store.readFirstLine(files::pathOf(game.highScorePath));
    if (!line) return;
    if (const auto value = parseHighScore(*line)) game.hiScore = *value;
}

bool saveHighScore(const GameState& game, const std::filesystem::path& folder, std::string* error,
                   bool* wrote, HighScoreStore& store) {
    if (wrote) *wrote = false;
    if (game.highScorePath.empty() || game.score <= game.hiScore) return true;
    bool written = false;
    std::string ignored;
    const bool ok = store.saveRecord(folder, files::pathOf(game.highScorePath), game.score, &written,
                                     error ? error : &ignored);
    if (wrote) *wrote = written;
    return ok;
}

}  // namespace tarvo
