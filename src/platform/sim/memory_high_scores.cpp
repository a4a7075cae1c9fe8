/*
 * Keeps each high score file as one string in a map keyed by the path's text. Creating and saving
 * store a whole content and reading hands back its first line, so a score is compared in the form
 * a file would hold it.
 */
#include "platform/sim/memory_high_scores.h"

#include "game/text_file.h"
#include "system/files.h"

namespace tarvo::sim {

bool MemoryHighScoreStore::create(const std::filesystem::path&, const std::filesystem::path& path,
                                  std::string*) {
    // A file already there keeps its content, so creating it again never sets a record back to 0.
    files_.try_emplace(files::textOf(path), highScoreText(0));
    return true;
}

std::optional<std::string> MemoryHighScoreStore::readFirstLine(const std::filesystem::path& path) {
    const auto file = files_.find(files::textOf(path));
    if (file == files_.end()) return std::nullopt;
    return firstLineOf(file->second);
}

bool MemoryHighScoreStore::saveRecord(const std::filesystem::path&, const std::filesystem::path& path,
                                      std::int32_t score, bool* wrote, std::string*) {
    *wrote = isHigherScore(score, readFirstLine(path));
    // A score that is not higher leaves the content alone and still counts as success; only *wrote
    // tells the two apart.
    if (*wrote) files_[files::textOf(path)] = highScoreText(score);
    return true;
}

std::optional<std::string> MemoryHighScoreStore::content(const std::filesystem::path& path) const {
    const auto file = files_.find(files::textOf(path));
    if (file == files_.end()) return std::nullopt;
    return file->second;
}

void MemoryHighScoreStore::setContent(const std::filesystem::path& path, std::string content) {
    files_[files::textOf(path)] = std::move(content);
}

}  // namespace tarvo::sim
