// Tarvo: reads the command line and the settings, starts the real desktop backend and opens the
// main menu, or the title of the game given on the command line (then the menu never shows and
// leaving the game ends the program). The program's own folder, the folder of the executable,
// is the first folder of the game library.
#include <QApplication>
#include <QIcon>
#include <QRect>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "game/text_file.h"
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

// A message for the standard error on one line (the loader's may hold a second), with every
// other control byte that a game's names may hold written out.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return tarvo::printable(text);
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
    if (!warning.empty()) std::cerr << oneLine(warning) << '\n';
}

// Saves each change of a setting soon after it is made (a volume step, F11, the window moved,
// a game or the input chosen), and what is left at the end: only the keys that changed, so
// that another program running beside this one keeps its own changes. A save that failed is
// tried again at the next check; its warning is not repeated.
class SettingsKeeper {
public:
    // garbage: the file holds no settings; it is replaced at once, so it is reported only once.
    SettingsKeeper(fs::path file, const tarvo::Settings& remembered, const tarvo::Settings& start,
                   std::function<tarvo::Settings()> now, bool garbage) :
        file_(std::move(file)), saved_(remembered), remembered_(remembered), start_(start), now_(std::move(now)) {
        if (garbage) {
            tarvo::saveSettings(file_, saved_, saved_, &lastWarning_);
            warn(lastWarning_);
        }
        QObject::connect(&timer_, &QTimer::timeout, [this] { save(); });
        timer_.start(kCheckMs);
    }
    void save() {
        const tarvo::Settings kept = tarvo::settingsToKeep(remembered_, start_, now_());
        if (kept == saved_) return;
        std::string warning;
        // What could not be saved is tried again with the next change, or at the end.
        if (tarvo::saveSettings(file_, saved_, kept, &warning)) saved_ = kept;
        if (warning != lastWarning_) warn(warning);
        lastWarning_ = warning;
    }

private:
    static constexpr int kCheckMs = 500;
    fs::path file_;
    tarvo::Settings saved_;
    const tarvo::Settings remembered_, start_;
    std::function<tarvo::Settings()> now_;
    std::string lastWarning_;
    QTimer timer_;
};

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
    tarvo::SpareHighScores highScores(tarvo::fileHighScores(), dataHome.empty() ? fs::path() : dataHome / "tarvo" / "scores",
                                      tarvo::folderIsWritable, tarvo::systemDataFolders(environment));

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
    bool garbage = false;
    const tarvo::Settings remembered = tarvo::readSettings(settingsFile, &warning, &garbage);
    warn(warning);
    const tarvo::Settings start = tarvo::withCommandLine(remembered, line);

    tarvo::qt::QtPlatform platform(app);
    platform.keepHighScoresIn(highScores);
    platform.setNoMenu(gameGiven);
    platform.setVolume(start.volume);
    platform.setCaptionsShown(start.captions);
    platform.captionLanguages = tarvo::desktopLanguages(environment);
    tarvo::qt::StagePlacement placement{std::nullopt, start.fullScreen, start.maximised};
    if (start.stage) placement.normal = QRect(start.stage->x, start.stage->y, start.stage->width, start.stage->height);
    platform.stage().setFirstPlacement(placement);

    tarvo::ScenePlayer scene;
    tarvo::MenuChoice choice{start.lastGame, start.joystick};
    tarvo::Context context{platform, game, gameGiven ? given.folder : library.folders.front(), nullptr, library, &choice};
    context.assists = start.assists;
    choice.assists = start.assists;
    if (!dataHome.empty()) context.assistedScores = dataHome / "tarvo" / "assisted";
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
    SettingsKeeper keeper(settingsFile, remembered, start, [&] {
        tarvo::Settings now = start;
        now.volume = platform.volume();
        if (const auto shown = platform.stage().placement()) {
            now.fullScreen = shown->fullScreen;
            now.maximised = shown->maximised;
            if (shown->normal) now.stage = tarvo::Placement{shown->normal->x(), shown->normal->y(),
                                                            shown->normal->width(), shown->normal->height()};
        }
        now.joystick = choice.joystick;
        now.captions = platform.captionsShown();
        now.lastGame = choice.game.string();
        // As the player set them; watch handed back by a key stays as it was set.
        now.assists = choice.assists;
        return now;
    }, garbage);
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

    keeper.save();
    return tarvo::kExitOk;
}
