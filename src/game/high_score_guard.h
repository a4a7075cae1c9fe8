// The files a game's high-score file may never be. A save replaces its file whole, so a name
// that leads to the program, to a file the game needs or to a text of someone's would destroy it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/definition.h"

namespace tarvo {

// The largest file that is taken for a high-score text. What the program writes is one number
// and CR LF (at most 13 bytes); anything much larger is some other file.
inline constexpr std::uintmax_t kMaxHighScoreFileBytes = 256;

// Why the existing regular file at path holds no high score and is never to be replaced: it is
// larger than kMaxHighScoreFileBytes, or its first line is neither empty nor a whole number.
// "" when it may be replaced, and for a missing entry or one that is no regular file (those
// have refusals of their own).
std::string highScoreTextProblem(const std::filesystem::path& path);

// The files that the game of this definition reads: the definition itself, its movies, its scene
// scripts and the videos that those name, each as the player resolves the name.
std::vector<std::filesystem::path> gameOwnFiles(const std::filesystem::path& folder,
                                                const std::string& definitionName,
                                                const DefinitionParse& parse);

// Why "highscore_file NAME" (resolved to path) is refused: the path is the program or one of
// its tools, one of ownFiles, or an existing file that is no high-score text. The reason ends
// "; the game is played without a high-score file"; "" when the name may be used.
std::string highScoreTargetRefusal(const std::string& name, const std::filesystem::path& path,
                                   const std::vector<std::filesystem::path>& ownFiles);

}  // namespace tarvo
