// Tarvo: starts the real desktop backend and opens the main menu. The program's folder (where
// games live) is the folder of the executable.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "app/screens.h"
#include "game/program.h"
#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "runtime/runner.h"

int main(int argc, char** argv) {
    // The video is embedded in an X11 window: on a Wayland desktop run through XWayland.
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(tarvo::kProgramName);
    QApplication::setApplicationVersion(tarvo::kVersionText);
    // libmpv needs C number formatting, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    tarvo::qt::QtPlatform platform(app);
    tarvo::GameState game;
    tarvo::ScenePlayer scene;
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    tarvo::Context context{platform, game, folder};
    // With the joystick chosen, its button 1 closes message boxes as OK does.
    platform.setJoystickChosen([&game] { return game.useJoystick != tarvo::kFalse; });

    tarvo::runScreens(context, tarvo::ScreenId::MainMenu, [&scene](tarvo::Context& c, tarvo::ScreenId id) {
        return tarvo::makeScreen(c, id, scene);
    });
    return 0;
}
