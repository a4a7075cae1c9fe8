// Creates each screen afresh for the runner.
#pragma once

#include <memory>

#include "game/scene_player.h"
#include "runtime/screen.h"

namespace tarvo {

// scene is the game screen's record, which lives as long as the program runs.
std::unique_ptr<Screen> makeScreen(Context& context, ScreenId id, ScenePlayer& scene);

}  // namespace tarvo
