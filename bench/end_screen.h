// What the benchmarks that play the game screen put in place of the other screens.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/screens.h"
#include "game/scene_player.h"
#include "runtime/runner.h"
#include "runtime/screen.h"

namespace bench {

// A screen the benchmark does not play: it ends the run as soon as it opens.
class EndScreen : public tarvo::Screen {
public:
    EndScreen(tarvo::Context& c, tarvo::ScreenId id) : Screen(c), window_(c.platform.createWindow(tarvo::screenName(id))) {}

protected:
    void Form_Load() override { handOver(tarvo::ScreenId::None); }
    tarvo::platform::Window& window() override { return *window_; }

private:
    std::unique_ptr<tarvo::platform::Window> window_;
};

// Plays one scene script of the folder on the real game screen, as the only scene of a game
// with three lives; the run ends with the scene. Returns the game's state at its end.
inline tarvo::GameState playOneScene(tarvo::platform::Platform& platform, const std::filesystem::path& folder,
                                     const std::string& script, tarvo::Observer* observer = nullptr) {
    tarvo::GameState game;
    game.gameName = "Bench";
    game.lives = 3;
    game.sceneCount = game.sceneIndex = 1;
    game.sceneFiles[1] = game.currentScene = script;
    tarvo::ScenePlayer scene;
    tarvo::Context context{platform, game, folder, observer};
    tarvo::runScreens(context, tarvo::ScreenId::Game, [&scene](tarvo::Context& c, tarvo::ScreenId id) {
        return id == tarvo::ScreenId::Game ? tarvo::makeScreen(c, id, scene)
                                           : std::unique_ptr<tarvo::Screen>(std::make_unique<EndScreen>(c, id));
    });
    return game;
}

}  // namespace bench
