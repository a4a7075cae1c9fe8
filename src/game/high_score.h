// The high-score file: one line, a decimal whole number, CR LF. Creation and save replace the
// file atomically, so a crash or a full disk never leaves it truncated.
#pragma once

#include <filesystem>
#include <string>

#include "game/game_state.h"

namespace tarvo {

// Creates a new high-score file holding "0" when none exists; an existing file is not changed.
bool createHighScoreFile(const std::filesystem::path& path, std::string* error = nullptr);

// Sets hiScore from the file; 0 when no file is named, it is missing or unreadable, or its
// first line holds no whole number in 32 bits (only an optional "-" and digits, blanks
// around them; "12.5" is no high score). The file is never changed.
void readHighScore(GameState& game);

// Writes score when it beats hiScore (hiScore itself is not changed). False (with *error
// set) when the write failed; true when it wrote or had nothing to write.
bool saveHighScore(const GameState& game, std::string* error = nullptr);

}  // namespace tarvo
