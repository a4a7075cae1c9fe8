#include "game/high_score.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "game/text_file.h"

namespace tarvo {
namespace {

// The file's own format: an optional "-" and decimal digits, blanks around allowed. A fraction,
// an exponent or any other character means the file holds no high score.
std::optional<std::int32_t> parseWhole32(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value, 10);
    if (ec != std::errc{} || end != last) return std::nullopt;
    return value;
}

}  // namespace

bool createHighScoreFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
    return writeTextFileAtomic(path, "0\r\n", error);
}

void readHighScore(GameState& game) {
    game.hiScore = 0;
    if (game.highScorePath.empty()) return;
    const auto line = readFirstLine(game.highScorePath);
    if (!line) return;
    if (const auto value = parseWhole32(*line)) game.hiScore = *value;
}

bool saveHighScore(const GameState& game, std::string* error) {
    if (game.highScorePath.empty() || game.score <= game.hiScore) return true;
    return writeTextFileAtomic(game.highScorePath, std::to_string(game.score) + "\r\n", error);
}

}  // namespace tarvo
