// Where the core keeps high scores: the file the game names in the game's folder, as the
// desktop program does; where that folder or file cannot be written (a game on a read-only
// card or share), a file of the same name in the front end's save folder, in a folder of the
// game's own: its definition's name and a hash of the definition's full path, so two games
// that name the same file never share it. A record already in the game's folder counts there
// too: the copy starts from it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/high_score.h"

namespace tarvo::retro {

class CoreHighScores : public HighScoreStore {
public:
    // saveFolder "" when the front end has none: then only the game's folder is used.
    CoreHighScores(const std::filesystem::path& definition, const std::filesystem::path& saveFolder);

    bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                std::string* error) override;
    std::optional<std::string> readFirstLine(const std::filesystem::path& path) override;
    bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                    std::int32_t score, bool* wrote, std::string* error) override;

    // The game's own folder in the save folder ("" without a save folder).
    const std::filesystem::path& ownFolder() const { return ownFolder_; }
    // Where a high-score file the game names is kept.
    std::filesystem::path placeOf(const std::filesystem::path& path) const;

private:
    bool redirected(const std::filesystem::path& path) const;
    std::filesystem::path ownFolder_;
};

}  // namespace tarvo::retro
