// The game library: which folders it takes from the environment, and the games it lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/library.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

Environment envOf(const std::map<std::string, std::string>& values) {
    return [values](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

std::vector<std::string> shown(const std::vector<LibraryGame>& games) {
    std::vector<std::string> names;
    for (const auto& game : games) names.push_back(game.shownName);
    return names;
}

TEST(Library, FoldersFollowTheXdgRules) {
    const struct {
        std::map<std::string, std::string> env;
        fs::path dataHome;
        std::vector<fs::path> dataDirs;
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.local/share", {"/usr/local/share", "/usr/share"}},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/opt/share:/usr/share"}},
         "/data", {"/opt/share", "/usr/share"}},
        // Relative entries are ignored, as the rules say; an empty list means the default.
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", "rel::/x"}},
         "/home/ann/.local/share", {"/x"}},
        {{{"XDG_DATA_DIRS", ""}}, "", {"/usr/local/share", "/usr/share"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome.string());
        EXPECT_EQ(userDataHome(envOf(c.env)), c.dataHome);
        EXPECT_EQ(systemDataFolders(envOf(c.env)), c.dataDirs);
    }
    const Library library = standardLibrary("/opt/tarvo", envOf({{"HOME", "/home/ann"}, {"XDG_DATA_DIRS", "/usr/share"}}),
                                            {"/media/games"});
    EXPECT_EQ(library.folders, (std::vector<fs::path>{"/opt/tarvo", "/media/games"}));
    EXPECT_EQ(library.shelves, (std::vector<fs::path>{"/home/ann/.local/share/tarvo/games",
                                                      "/usr/share/tarvo/games", "/media/games"}));
    EXPECT_EQ(emptyLibraryText(library), "No games: put a game's folder into ~/.local/share/tarvo/games");
}

TEST(Library, ListsTheGamesOfFoldersAndShelvesSortedWithTwinsShowingTheirFolder) {
    TempFolder root;
    const fs::path program = root.path() / "bin", user = root.path() / "home/.local/share/tarvo/games",
                   system = root.path() / "usr/share/tarvo/games";
    root.write("bin/Zebra.trv", "");
    root.write("bin/readme.txt", "");
    root.write("bin/deep/hidden.trv", "");  // a subfolder of a folder is not listed
    root.write("home/.local/share/tarvo/games/demo/demo.trv", "");
    root.write("home/.local/share/tarvo/games/pier/PIER.TRV", "");
    root.write("home/.local/share/tarvo/games/pier/more/deeper.trv", "");  // nor one below a shelf's
    root.write("home/.local/share/tarvo/games/loose.trv", "");  // a shelf's own files are no game
    root.write("usr/share/tarvo/games/demo/demo.trv", "");
    root.write("usr/share/tarvo/games/quay/Zebra.trv", "");  // folders of other names: by name
    fs::create_directories(system / "demo" / "folder.trv");  // a folder is no game
    Library library{{program}, {user, system}, user, root.path() / "home"};
    library.folders.push_back(user / "pier");  // the same folder twice is listed once

    const auto games = listGames(library);
    EXPECT_EQ(shown(games), (std::vector<std::string>{"demo.trv (~/.local/share/tarvo/games/demo)",
                                                      "demo.trv (" + (system / "demo").string() + ")",
                                                      "PIER.TRV", "Zebra.trv (bin)", "Zebra.trv (quay)"}));
    ASSERT_EQ(games.size(), 5u);
    EXPECT_EQ(games[0].path(), user / "demo" / "demo.trv");  // the user's own first
    EXPECT_EQ(games[2].folder, user / "pier");

    EXPECT_TRUE(listGames(Library{{root.path() / "missing"}, {root.path() / "none"}}).empty());
}

// `tarvo FOLDER`: that folder's games and its subfolders' beside the --games folders, none of the
// program's or the data folders'; an empty list says to put games into that folder.
TEST(Library, AFolderGivenListsItsOwnGamesInPlaceOfTheStandardOnes) {
    TempFolder root;
    root.write("home/.local/share/tarvo/games/demo/demo.trv", "");
    root.write("usr/share/tarvo/games/demo/demo.trv", "");
    root.write("given/top.trv", "");
    root.write("given/pier/pier.trv", "");
    root.write("more/quay/quay.trv", "");
    const Environment env = envOf({{"HOME", (root.path() / "home").string()},
                                   {"XDG_DATA_DIRS", (root.path() / "usr/share").string()}});
    const Library library = folderLibrary(root.path() / "given", env, {root.path() / "more"});
    EXPECT_EQ(shown(listGames(library)), (std::vector<std::string>{"pier.trv", "quay.trv", "top.trv"}));

    root.write("home/empty/.keep", "");
    const fs::path cwd = fs::current_path();
    fs::current_path(root.path() / "home");
    const Library relative = folderLibrary("empty", env);
    fs::current_path(cwd);
    EXPECT_EQ(relative.folders, std::vector<fs::path>{root.path() / "home" / "empty"}) << "made absolute";
    EXPECT_TRUE(listGames(relative).empty());
    EXPECT_EQ(emptyLibraryText(relative), "No games: put a game's folder into ~/empty");
}

}  // namespace
}  // namespace tarvo
