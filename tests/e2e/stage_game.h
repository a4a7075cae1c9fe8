// A game of one scene on the real stage (Qt, libmpv) for the tests that drive its screens with
// Qt key events: the fixture, a watch over the windows and the key helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "player/frmMain.h"
#include "qt/qt_test_support.h"
#include "runtime/runner.h"
#include "screens/frmShowMovie.h"
#include "support/sim_rig.h"

namespace tarvo::e2e {


inline QWidget* stageWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("stage") && widget->isVisible()) return widget;
    return nullptr;
}

inline void sendKey(QEvent::Type type, Qt::Key key) {
    if (QWidget* stage = stageWindow()) QCoreApplication::postEvent(stage, new QKeyEvent(type, key, Qt::NoModifier));
}

// Calls a handler for each window that opens or closes (its event line, open or not) and each
// action run, and notes the inputs recorded and resolved.
class WindowWatch : public Observer {
public:
    std::function<void(std::int64_t line, bool open)> onWindow;
    std::function<void(const std::string& keyword)> onAction;
    std::vector<std::string> inputs, resolved;

    void observe(const Observation& observation) override {
        if (const auto* a = std::get_if<ActionRun>(&observation); a && onAction) onAction(a->keyword);
        if (const auto* w = std::get_if<EventWindowChanged>(&observation); w && onWindow) onWindow(w->line, w->open);
        if (const auto* i = std::get_if<InputRecorded>(&observation)) inputs.push_back(i->code);
        if (const auto* r = std::get_if<EventResolved>(&observation)) resolved.push_back(r->input);
    }
};

// A game of one scene in a folder of its own, played on the real backend; screens other than
// the game and movie screens are stubs that end the run.
class StageGame : public ::testing::Test {
protected:
    StageGame() {
        game.gameName = "E2E";
        game.lives = 3;
        game.sceneCount = 1;
        game.sceneIndex = 1;
        game.sceneFiles[1] = game.currentScene = "scene.txt";
        // A safety net: a run that never ends is closed as its close box would.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            timedOut = true;
            QApplication::closeAllWindows();
        });
    }

    void video(const std::string& name, const std::string& lavfi) {
        const std::string command = "ffmpeg -nostdin -v error -y " + lavfi + " -an -c:v libx264 -preset ultrafast "
                                    "-pix_fmt yuv420p '" + (folder.path() / name).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::vector<ScreenId> run(ScreenId first) {
        std::vector<ScreenId> opened;
        watchdog.start(90'000);
        runScreens(context, first, [&](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
            opened.push_back(id);
            if (id == ScreenId::Game) return std::make_unique<frmMain>(c, scene);
            if (id == ScreenId::Movie) return std::make_unique<frmShowMovie>(c);
            return std::make_unique<testing::StubScreen>(c, id);
        });
        watchdog.stop();
        return opened;
    }

    qt::test::TempFolder folder;
    qt::QtPlatform platform{qt::test::app()};
    GameState game;
    ScenePlayer scene;
    WindowWatch watch;
    Context context{platform, game, folder.path(), &watch};
    QTimer watchdog;
    bool timedOut = false;
};

}  // namespace tarvo::e2e
