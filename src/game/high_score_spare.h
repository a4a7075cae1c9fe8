// High scores of games whose folder cannot be written (an installed game, a read-only share or
// medium): kept in a folder of the user's own instead, $XDG_DATA_HOME/tarvo/scores/.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/high_score.h"

namespace tarvo {

// Whether the program may create and replace files in the folder (it exists and is writable).
bool folderIsWritable(const std::filesystem::path& folder);

// Wraps the store of the games' own files. Where the high-score file's folder can be written,
// everything goes to that store as before. Where it cannot, the score is created and saved in
// the spare file in scoresFolder instead (named after the file's full path, so that two games
// never share one), and the first creation of the spare file leaves a notice for the loader.
// A game installed in one of systemFolders (the system's data folders) always keeps its score
// in the spare file, whoever runs it, and without a notice: that is where it belongs.
// A read gives the higher of the game's file and the spare file, wherever the record was made.
class SpareHighScores : public HighScoreStore {
public:
    using WritableTest = std::function<bool(const std::filesystem::path&)>;
    SpareHighScores(HighScoreStore& games, std::filesystem::path scoresFolder,
                    WritableTest writable = folderIsWritable,
                    std::vector<std::filesystem::path> systemFolders = {});

    bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                std::string* error) override;
    std::optional<std::string> readFirstLine(const std::filesystem::path& path) override;
    bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                    std::int32_t score, bool* wrote, std::string* error) override;
    std::string takeNotice() override;

    // "<16 hex digits of the full path's hash>-<file name>" in the scores folder, the file name
    // cut to its first kSpareNameBytes bytes and every byte but a letter, a digit, ".", "-" and
    // "_" written "_": the hash alone tells two games apart, the name is for the reader.
    std::filesystem::path sparePath(const std::filesystem::path& path) const;
    static constexpr std::size_t kSpareNameBytes = 64;

private:
    // Whether path is to be kept in the spare file: it lies inside the game's folder (a refused
    // name stays refused), and its own folder cannot be written or is a system folder's.
    bool needsSpare(const std::filesystem::path& folder, const std::filesystem::path& path) const;
    bool isInstalled(const std::filesystem::path& path) const;

    HighScoreStore& games_;
    std::filesystem::path scoresFolder_;
    WritableTest writable_;
    std::vector<std::filesystem::path> systemFolders_;
    std::string notice_;
};

}  // namespace tarvo
