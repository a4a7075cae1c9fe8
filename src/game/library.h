// The game library: the folders whose games the main menu lists, and the games in them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "system/files.h"

namespace tarvo {

// Where games are looked for. A folder's own "*.trv" files are its games; a shelf is a folder
// each of whose subfolders holds one game (or several) with its files.
struct Library {
    std::vector<std::filesystem::path> folders = {};
    std::vector<std::filesystem::path> shelves = {};
    std::filesystem::path userShelf = {};  // where the player adds games; "" : beside the program
    std::filesystem::path home = {};       // written "~" in the names shown

    bool empty() const { return folders.empty() && shelves.empty(); }
};

struct LibraryGame {
    std::filesystem::path folder;  // the game's own folder: its files resolve against it
    std::string fileName;          // the definition, "demo.trv"
    std::string shownName;         // the file name, with its folder where two games share it
    std::filesystem::path path() const { return folder / files::pathOf(fileName); }
};

// Reads an environment variable; nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share; "" when neither HOME nor
// XDG_DATA_HOME is set. Only absolute paths count, as the XDG rules say.
std::filesystem::path userDataHome(const Environment& env);
// The folders of installed data: each absolute folder of $XDG_DATA_DIRS, else /usr/local/share
// and /usr/share.
std::vector<std::filesystem::path> systemDataFolders(const Environment& env);

// The library of a player's computer: the program's own folder; the shelves
// $XDG_DATA_HOME/tarvo/games and each $XDG_DATA_DIRS/tarvo/games; and each extra folder with its
// own games and as a shelf. A shelf that does not exist adds nothing.
Library standardLibrary(const std::filesystem::path& programFolder, const Environment& env,
                        const std::vector<std::filesystem::path>& extraFolders = {});
// The library of a folder of games given in place of the standard one: its own games and those
// of its subfolders, then each extra folder as in the standard library. Games are added to that
// folder, so the empty list names it.
Library folderLibrary(const std::filesystem::path& folder, const Environment& env,
                      const std::vector<std::filesystem::path>& extraFolders = {});

// The games of the library, sorted by shown name without regard to letter case. A folder that
// appears twice (by another path, or as a folder and a shelf's subfolder) is listed once.
// Regular files only, matched by "*.trv" without regard to case; games of exactly the same
// file name show their folders too, by the folders' names where those differ ("demo.trv (pier)"),
// else in full ("demo.trv (~/.local/share/tarvo/games/demo)", the home folder written "~").
std::vector<LibraryGame> listGames(const Library& library);

// The line the menu shows in place of an empty list: where to put a game.
std::string emptyLibraryText(const Library& library);

}  // namespace tarvo
