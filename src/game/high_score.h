// The high-score file: one line, a decimal whole number, CR LF. Creation and save replace the
// file atomically, so a crash or a full disk never leaves it truncated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace tarvo {

// Where high scores are kept: in files for the player, in memory for a simulated run. Paths
// are the full paths that GameState holds; folder is the game's folder, which no write leaves.
class HighScoreStore {
public:
    virtual ~HighScoreStore() = default;
    // Creates the file holding "0" when none exists; an existing file is not changed. False
    // (with *error set) when it cannot be created or an existing entry is no regular file.
    virtual bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                        std::string* error) = 0;
    // The file's first line; nullopt when it is missing, is no regular file or cannot be read.
    virtual std::optional<std::string> readFirstLine(const std::filesystem::path& path) = 0;
    // Writes score when it beats what the file holds at this moment (isHigherScore); no other
    // save comes between that read and the write. *wrote tells whether it wrote. False (with
    // *error set) when the file cannot be written.
    virtual bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                            std::int32_t score, bool* wrote, std::string* error) = 0;
    // What the player is to be told once about where a score is kept (a store that keeps it
    // elsewhere than the game names says so); "" when nothing. Taking it clears it.
    virtual std::string takeNotice() { return {}; }
};

// The files on disk, inside the game's folder only (liesInsideFolder, checked at each
// creation and save); a save is serialised with saves of other running programs by a lock on
// the file's folder, and removes temporary files that an interrupted save left behind.
class FileHighScoreStore : public HighScoreStore {
public:
    bool create(const std::filesystem::path& folder, const std::filesystem::path& path,
                std::string* error) override;
    std::optional<std::string> readFirstLine(const std::filesystem::path& path) override;
    bool saveRecord(const std::filesystem::path& folder, const std::filesystem::path& path,
                    std::int32_t score, bool* wrote, std::string* error) override;
};

// The default store (it holds no state of its own).
HighScoreStore& fileHighScores();

// The file's content for a score: the number and CR LF.
std::string highScoreText(std::int32_t score);
// A first line as the file's own format reads it: an optional "-" and decimal digits, blanks
// around allowed; nullopt for anything else ("12.5" is no high score).
std::optional<std::int32_t> parseHighScore(std::string_view line);
// Whether score is to replace a file whose first line is current (nullopt: no file, or one that
// cannot be read): when the file holds no whole number, or a smaller one.
bool isHigherScore(std::int32_t score, const std::optional<std::string>& current);

// Creates a new high-score file holding "0" when none exists; an existing file is not changed.
bool createHighScoreFile(const std::filesystem::path& folder, const std::filesystem::path& path,
                         std::string* error = nullptr, HighScoreStore& store = fileHighScores());

// Sets hiScore from the file; 0 when no file is named, it is missing or unreadable, or its
// first line holds no whole number in 32 bits (only an optional "-" and digits, blanks
// around them; "12.5" is no high score). The file is never changed.
void readHighScore(GameState& game, HighScoreStore& store = fileHighScores());

// Writes score when it beats hiScore (hiScore itself is not changed) and, read again at the
// moment of writing, what the file holds: a record that another program saved meanwhile is
// kept. False (with *error set) when the write failed; true when it wrote (*wrote set) or had
// nothing to write.
bool saveHighScore(const GameState& game, const std::filesystem::path& folder,
                   std::string* error = nullptr, bool* wrote = nullptr,
                   HighScoreStore& store = fileHighScores());

}  // namespace tarvo
