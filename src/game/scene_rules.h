// The words of the scene script format, each rule in one place: the keywords, the markers
// that end a block and an event, the actions and the input codes. The game screen, the
// checker and the simulator all read them from here.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarvo {

// Line keywords (field 1, compared in lower case).
inline constexpr std::string_view kVideoFileKeyword = "videofile";
inline constexpr std::string_view kStartTimeKeyword = "starttime";
inline constexpr std::string_view kEndTimeKeyword = "endtime";
inline constexpr std::string_view kEventKeyword = "event";
inline constexpr std::string_view kEntryKeyword = "if_entry";
inline constexpr std::string_view kMissKeyword = "if_miss";

// Action keywords.
inline constexpr std::string_view kMessageKeyword = "message";
inline constexpr std::string_view kPlayKeyword = "play";
inline constexpr std::string_view kJumpKeyword = "jump";
inline constexpr std::string_view kScoreModKeyword = "scoremod";
inline constexpr std::string_view kLifeModKeyword = "lifemod";

// Whole-line markers.
inline constexpr std::string_view kEndEntryMarker = "end_entry";
inline constexpr std::string_view kEndEventMarker = "end_event";
inline constexpr std::string_view kEndSceneMarker = "end_scene";

// A stored line that ends a block: "end_entry" in any letter case.
bool endsBlock(std::string_view line);
// A stored line that ends an event's walk: "end_event" or "end_scene", exactly so.
bool endsEvent(std::string_view line);
// The marker that a line was surely meant to be (it starts with one in any letter case), or
// nullopt. For the checker's warnings about markers that do not count.
std::optional<std::string_view> markerMeant(std::string_view line);

enum class Action { Message, Play, Jump, ScoreMod, LifeMod };
// The action that a keyword (in lower case) names; nullopt for any other word.
std::optional<Action> actionOf(std::string_view lowerKeyword);

// Every keyword of the format, for the checker's "did you mean".
inline constexpr std::array<std::string_view, 14> kSceneKeywords = {
    kEventKeyword, kEntryKeyword, kMissKeyword, kEndEntryMarker, kEndEventMarker, kEndSceneMarker,
    kMessageKeyword, kPlayKeyword, kJumpKeyword, kScoreModKeyword, kLifeModKeyword, kVideoFileKeyword, kStartTimeKeyword,
    kEndTimeKeyword};

// The inputs that the game screen records, in the order of the poll: an earlier row wins
// over a later one held in the same pass. A row is a joystick button (1 to 4) or a direction.
enum class Direction { None, Left, Right, Up, Down };
struct InputCode {
    std::string_view code;     // what "if_entry" tests and the poll records
    std::string_view caption;  // shown when it is recorded
    int button;                // joystick button 1 to 4; 0 for a direction
    Direction direction;
};
inline constexpr std::array<InputCode, 8> kInputCodes{{
    {"1", "Button 1", 1, Direction::None},
    {"2", "Button 2", 2, Direction::None},
    {"3", "Button 3", 3, Direction::None},
    {"4", "Button 4", 4, Direction::None},
    {"L", "Left", 0, Direction::Left},
    {"R", "Right", 0, Direction::Right},
    {"U", "Up", 0, Direction::Up},
    {"D", "Down", 0, Direction::Down},
}};

// Whether the code written after "if_entry" matches a recorded input: in any letter case.
bool inputMatches(std::string_view recorded, std::string_view written);
// The row of kInputCodes that a written code names, or nullopt when no input gives it.
std::optional<InputCode> inputCodeOf(std::string_view written);

}  // namespace tarvo
