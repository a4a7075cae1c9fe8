// The one record of the loaded game and the running game (module mdlTarvo).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarvo {

// Booleans are 16-bit values: true is -1, false is 0.
using Bool16 = std::int16_t;
inline constexpr Bool16 kTrue = -1;
inline constexpr Bool16 kFalse = 0;

// Which movie the movie screen plays; 0 until the first mode is set.
enum class MovieMode : std::int16_t { None = 0, Attract = 1, Ending = 2, Credits = 3 };

inline constexpr int kMaxScenes = 20;
inline constexpr int kSceneLineSlots = 200;

// Fields in their defined order. Texts are UTF-8. Slot arrays are 1-based: slot 0 is unused.
struct GameState {
    Bool16 useJoystick = kFalse;
    double attractStart = 0;
    double attractEnd = 0;
    double endingStart = 0;
    double endingEnd = 0;
    double creditsStart = 0;
    double creditsEnd = 0;
    double gameVersion = 0;
    std::int16_t sceneCount = 0;
    std::int16_t sceneIndex = 0;
    std::int16_t startLives = 0;
    std::int16_t startContinues = 0;
    std::int16_t sceneRandFirst = 0;
    std::int16_t sceneRandSecond = 0;
    std::int16_t credits = 0;
    std::int16_t lives = 0;
    std::int16_t continuesLeft = 0;
    std::int32_t score = 0;
    std::int32_t hiScore = 0;
    std::string currentScene;
    std::string gameName;
    std::string author;
    std::string attractFile;
    std::string endingFile;
    std::string creditsFile;
    std::string highScorePath;
    MovieMode movieMode = MovieMode::None;
    std::array<std::string, kMaxScenes + 1> sceneFiles{};  // slots 1 to 20

    friend bool operator==(const GameState&, const GameState&) = default;
};

// The current scene script's stored lines, by line number (slots 1 to 200).
using SceneLines = std::array<std::string, kSceneLineSlots + 1>;

}  // namespace tarvo
