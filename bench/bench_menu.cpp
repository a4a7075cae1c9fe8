// How long the main menu takes to show a large library (--games DIR): from the screen's
// opening until the first event after it is shown, for 1,000, 10,000 and 100,000 games.
//   bench_menu [COUNT...]      (QT_QPA_PLATFORM=offscreen, or a display)
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/screens.h"
#include "game/library.h"
#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "runtime/runner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// COUNT games of one scene each, named so that they sort as a library's do.
void writeGames(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string name = "game" + std::to_string(i);
        std::ofstream(folder / (name + ".trv")) << "game_name Game " << i << "\r\nauthor Bench\r\nversion 1.0\r\nscene "
                                                << name << ".txt\r\n";
    }
}

double secondsToShowMenu(QApplication& app, const fs::path& games) {
    tarvo::qt::QtPlatform platform(app);
    tarvo::GameState game;
    tarvo::ScenePlayer scene;
    tarvo::Library library = tarvo::folderLibrary(games, [](const char*) -> const char* { return nullptr; });
    tarvo::Context context{platform, game, games, nullptr, library};
    const Clock::time_point start = Clock::now();
    Clock::time_point shown{};
    // The first event after the menu has opened: its list is built and its window shown.
    QTimer::singleShot(0, &app, [&] {
        shown = Clock::now();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) window->close();
    });
    tarvo::runScreens(context, tarvo::ScreenId::MainMenu, [&scene](tarvo::Context& c, tarvo::ScreenId id) {
        return tarvo::makeScreen(c, id, scene);
    });
    return std::chrono::duration<double>(shown - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000, 100000};
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const fs::path root = fs::temp_directory_path() / ("bench_menu." + std::to_string(::getpid()));
    for (int count : counts) {
        const fs::path games = root / std::to_string(count);
        writeGames(games, count);
        std::printf("%7d games: the menu shows after %.3f s\n", count, secondsToShowMenu(app, games));
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
