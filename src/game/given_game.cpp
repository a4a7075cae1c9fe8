#include "game/given_game.h"

#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

// A loader's message may hold a second line; a refusal is told on one, with every other
// control byte that a game's names may hold written out.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return printable(text);
}

}  // namespace

GivenGame loadGivenGame(GameState& game, const std::filesystem::path& path, HighScoreStore& store) {
    GivenGame given;
    std::error_code ec;
    given.file = std::filesystem::absolute(path, ec);
    if (ec) given.file = path;
    given.folder = given.file.parent_path();
    std::string readError;
    if (!readTextLines(given.file, &readError)) {
        given.unreadable = true;
        given.problem = oneLine(readError);
        return given;
    }
    given.load = loadGameDefinition(game, given.folder, files::textOf(given.file.filename()), store);
    if (!given.load.ok) {
        given.problem = oneLine(files::textOf(given.file)) + " is refused: " + oneLine(given.load.error);
    } else if (game.sceneCount == 0) {
        given.load.ok = false;
        given.problem = oneLine(files::textOf(given.file)) + " is refused: it names no scene";
    }
    return given;
}

}  // namespace tarvo
