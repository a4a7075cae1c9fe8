// The high scores of a simulated run: read from the game's files as the player reads them, but
// every creation and save is kept in memory, so that a simulated game writes nothing at all.
#pragma once

#include <optional>
#include <string>

#include "platform/sim/memory_high_scores.h"

namespace tarvo::tools {

// The memory store, with the files on disk behind it: a file the run has not written is read
// from the disk, and what the player's files refuse is refused.
class GameHighScores : public sim::MemoryHighScoreStore {
public:
    // Refuses what the player's files refuse (a name that leads out of the game's folder, a
    // folder or other entry that is no regular file, a folder that is not there), with its words.
    bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                std::string* error) override;
    // What the run wrote, else the file on disk.
    std::optional<std::string> readFirstLine(const std::filesystem::path& path) override;
    bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                    std::int32_t score, bool* wrote, std::string* error) override;

private:
    bool writable(const std::filesystem::path& folder, const std::filesystem::path& path, std::string* error) const;
};

}  // namespace tarvo::tools
