// A game given by the path of its definition (the desktop's command line, a libretro front
// end's content), loaded as the main menu's Play loads a listed one, with the same refusals and
// the same words for them wherever it is given.
#pragma once

#include <filesystem>
#include <string>

#include "game/definition.h"

namespace tarvo {

struct GivenGame {
    std::filesystem::path file;    // the definition's full path: a relative one is taken from the
                                   // working folder now, so the game's own files are found later
    std::filesystem::path folder;  // the game's folder
    DefinitionLoad load;           // load.ok false: refused, with the reason in `problem`
    bool unreadable = false;       // refused because the file cannot be read at all
    std::string problem;           // one line: "PATH is refused: it names no scene"
};

// Refuses a file that cannot be read as text (missing, no regular file, a FIFO, a device, a
// folder, a loop of links), a definition with an error, and one that names no scene.
GivenGame loadGivenGame(GameState& game, const std::filesystem::path& path, HighScoreStore& store);

}  // namespace tarvo
