// The game screen's own record: it lives as long as the program runs; each scene start resets
// its per-scene fields.
#pragma once

#include <cstdint>
#include <string>

#include "game/fields.h"
#include "game/game_state.h"

namespace tarvo {

struct ScenePlayer {
    Bool16 screenClosed = kFalse;
    std::int32_t joyXMax = 0;
    std::int32_t joyYMax = 0;
    std::string videoPath;         // full path of the scene's video; kept across scripts
    std::string videoOrigin;       // the script and line that named videoPath, for messages
    double sceneStart = 0;
    double sceneEnd = 0;
    Bool16 seekPending = kFalse;
    std::int16_t eventLine = 0;    // 200 when no event is pending
    double eventStart = 0;
    double eventEnd = 0;
    std::string hintText;
    Bool16 eventOpen = kFalse;
    std::string inputKey;          // "" when no input was recorded
    Bool16 entryMatched = kFalse;
    double playUntil = 0;
    Fields fields{};
    SceneLines sceneLines{};       // the current scene script's stored lines
};

}  // namespace tarvo
