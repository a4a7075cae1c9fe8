// Tarvo: reads the command line and the settings, starts the real desktop backend and opens the
// main menu, or the title of the game given on the command line (then the menu never shows and
// leaving the game ends the program). The program's own folder, the folder of the executable,
// is the first folder of the game library.
#include <QApplication>
#include <QIcon>
#include <QRect>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/process_memory.h"
#include "app/screens.h"
#include "app/settings_file.h"
#include "app/start.h"
#include "game/captions.h"
#include "game/given_game.h"
#include "game/high_score_spare.h"
#include "game/library.h"
#include "game/program.h"
#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/x11_native.h"
#include "runtime/runner.h"

namespace {

namespace fs = std::filesystem;

const char* environment(const char* name) { return std::getenv(name); }

fs::path programFolder(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::absolute(argv0, ec).parent_path() : self.parent_path();
}

// A message for the standard error on one line: the loader's may hold a second.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The game given on the command line, loaded; or the status to end with, its line written.
struct GivenGame {
    fs::path folder;
    tarvo::DefinitionLoad load;
    int failure = tarvo::kExitOk;
};

GivenGame loadGivenGame(const fs::path& path, tarvo::GameState& game, tarvo::HighScoreStore& store) {
    const tarvo::GivenGame loaded = tarvo::loadGivenGame(game, path, store);
    GivenGame given{loaded.folder, loaded.load, tarvo::kExitOk};
    if (!loaded.load.ok) {
        std::cerr << "tarvo: " << loaded.problem << '\n';
        given.failure = loaded.unreadable ? tarvo::kExitUnreadableGame : tarvo::kExitRefusedGame;
    }
    return given;
}

bool displayAvailable() {
    return environment("QT_QPA_PLATFORM") || environment("DISPLAY") || environment("WAYLAND_DISPLAY");
}

void warn(const std::string& warning) {
    if (!warning.empty()) std::cerr << warning << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts.
    tarvo::capMallocArenas();
    const tarvo::CommandLineResult command = tarvo::readCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!command.line) {
        std::cout << command.output;
        std::cerr << command.error;
        return command.status;
    }
    const tarvo::CommandLine& line = *command.line;

    // High scores of games whose folder cannot be written are kept in the user's data folder.
    const fs::path dataHome = tarvo::userDataHome(environment);
    tarvo::SpareHighScores highScores(tarvo::fileHighScores(), dataHome.empty() ? fs::path() : dataHome / "tarvo" / "scores");

    std::error_code ec;
    const bool gameGiven = !line.game.empty() && !fs::is_directory(line.game, ec);
    // A folder given: its games, and those of the --games folders, in place of the standard ones.
    const tarvo::Library library = !line.game.empty() && !gameGiven
                                       ? tarvo::folderLibrary(line.game, environment, line.games)
                                       : tarvo::standardLibrary(programFolder(argv[0]), environment, line.games);
    tarvo::GameState game;
    GivenGame given;
    if (gameGiven) {
        given = loadGivenGame(line.game, game, highScores);
        if (given.failure != tarvo::kExitOk) return given.failure;
    }
    if (!displayAvailable()) {
        std::cerr << "tarvo: no display to show the program on (DISPLAY is not set)\n";
        return tarvo::kExitNoDisplay;
    }

    // The video is embedded in an X11 window: on a Wayland desktop run through XWayland.
    if (environment("WAYLAND_DISPLAY") && !environment("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    int qtArgc = 1;  // the command line is read already: Qt's own options are not taken
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(tarvo::kProgramName);
    QApplication::setApplicationVersion(tarvo::kVersionText);
    // The windows belong to the installed desktop entry and carry its icon (none in a portable
    // folder, where no icon theme holds it).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tarvo::kDesktopId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(tarvo::kDesktopId)));
    tarvo::qt::endWhenTheDisplayIsLost(tarvo::kExitDisplayLost);
    // libmpv needs C number formatting, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    const fs::path settingsFile = tarvo::settingsPath();
    std::string warning;
    const tarvo::Settings remembered = tarvo::readSettings(settingsFile, &warning);
    warn(warning);
    const tarvo::Settings start = tarvo::withCommandLine(remembered, line);

    tarvo::qt::QtPlatform platform(app);
    platform.keepHighScoresIn(highScores);
    platform.setVolume(start.volume);
    platform.setCaptionsShown(start.captions);
    platform.captionLanguages = tarvo::desktopLanguages(environment);
    tarvo::qt::StagePlacement placement{std::nullopt, start.fullScreen};
    if (start.stage) placement.normal = QRect(start.stage->x, start.stage->y, start.stage->width, start.stage->height);
    platform.stage().setFirstPlacement(placement);

    tarvo::ScenePlayer scene;
    tarvo::MenuChoice choice{start.lastGame, start.joystick};
    tarvo::Context context{platform, game, gameGiven ? given.folder : library.folders.front(), nullptr, library, &choice};
    // With the joystick chosen, its button 1 closes message boxes as OK does.
    platform.setJoystickChosen([&game] { return game.useJoystick != tarvo::kFalse; });

    tarvo::ScreenId first = tarvo::ScreenId::MainMenu;
    if (gameGiven) {
        game.useJoystick = start.joystick ? tarvo::kTrue : tarvo::kFalse;
        for (const std::string& text : given.load.warnings) std::cerr << "tarvo: " << oneLine(text) << '\n';
        if (!given.load.warnings.empty())
            platform.messageBox(tarvo::warningsText(given.load.warnings), tarvo::kProgramName);
        first = tarvo::screenOf(given.load.first);
    }
    const int ran = tarvo::runReportingFaults(
        [&] {
            tarvo::runScreens(context, first, [&scene, gameGiven](tarvo::Context& c, tarvo::ScreenId id) {
                // A game given on the command line has no menu to go back to: leaving it ends
                // the program.
                return gameGiven && id == tarvo::ScreenId::MainMenu ? nullptr : tarvo::makeScreen(c, id, scene);
            });
        },
        std::cerr);
    if (ran != tarvo::kExitOk) return ran;

    tarvo::Settings atEnd = start;
    atEnd.volume = platform.volume();
    if (const auto shown = platform.stage().placement()) {
        atEnd.fullScreen = shown->fullScreen;
        if (shown->normal) atEnd.stage = tarvo::Placement{shown->normal->x(), shown->normal->y(),
                                                          shown->normal->width(), shown->normal->height()};
    }
    atEnd.joystick = choice.joystick;
    atEnd.captions = platform.captionsShown();
    atEnd.lastGame = choice.game.string();
    const tarvo::Settings kept = tarvo::settingsToKeep(remembered, start, atEnd);
    if (kept != remembered) {
        fs::create_directories(settingsFile.parent_path(), ec);
        tarvo::writeSettings(settingsFile, kept, &warning);
        warn(warning);
    }
    return tarvo::kExitOk;
}
