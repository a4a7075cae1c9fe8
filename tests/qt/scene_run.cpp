/*
 * Runs the game screen through the real screen runner and records what happened. runScreens()
 * blocks until the screens are done, so everything that must act meanwhile, the box-closing timer
 * and the watchdog, is started before it and works from inside the event loop.
 */
#include "qt/scene_run.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <memory>

#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "player/frmMain.h"
#include "qt/qt_test_support.h"
#include "runtime/runner.h"
#include "support/sim_rig.h"

namespace tarvo::qt::test {

SceneRun playScene(QtPlatform& platform, GameState& game, const std::filesystem::path& folder, int watchdogMs) {
    SceneRun run;
    ScenePlayer scene;
    Context context{platform, game, folder, nullptr};
    QTimer dismiss;
    // A modal box spins its own event loop, in which this timer still ticks, so a box is noted and
    // accepted within about 50 ms.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            run.messages.push_back(box->text().toStdString());
            box->accept();
        }
    });
    dismiss.start(50);
    const Watchdog watchdog(watchdogMs);
    const auto started = std::chrono::steady_clock::now();
    runScreens(context, ScreenId::Game, [&](Context& ctx, ScreenId id) -> std::unique_ptr<Screen> {
        run.opened.push_back(id);
        if (id == ScreenId::Game) return std::make_unique<frmMain>(ctx, scene);
        return std::make_unique<tarvo::testing::StubScreen>(ctx, id);
    });
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.timedOut = watchdog.timedOut();
    return run;
}

}  // namespace tarvo::qt::test
