// The high scores of a simulated run: read from the game's files as the player reads them, but
// every creation and save is kept in memory, so that a simulated game writes nothing at all.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "game/high_score.h"

namespace tarvo::tools {

class GameHighScores : public HighScoreStore {
public:
    // Refuses what the player's files refuse (a name that leads out of the game's folder, a
    // folder or other entry that is no regular file, a folder that is not there), with its words.
    bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                std::string* error) override;
    // What the run wrote, else the file on disk.
    std::optional<std::string> readFirstLine(const std::filesystem::path& path) override;
    bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                    std::int32_t score, bool* wrote, std::string* error) override;

    // What the run wrote so far, by path: a run taken up later starts from it.
    const std::map<std::string, std::string>& written() const { return written_; }
    void setWritten(std::map<std::string, std::string> written) { written_ = std::move(written); }

private:
    bool writable(const std::filesystem::path& folder, const std::filesystem::path& path, std::string* error) const;
    std::map<std::string, std::string> written_;
};

}  // namespace tarvo::tools
