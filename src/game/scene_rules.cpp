/*
 * Answers what a word or line of a scene script means by comparing it with the constants of the
 * header. The functions keep no state; letter case counts in endsEvent, must already be lowered
 * for actionOf, and is ignored by the others.
 */
#include "game/scene_rules.h"

#include "game/ascii.h"

namespace tarvo {

bool endsBlock(std::string_view line) { return equalsIgnoringAsciiCase(line, kEndEntryMarker); }

bool endsEvent(std::string_view line) { return line == kEndEventMarker || line == kEndSceneMarker; }

std::optional<std::string_view> markerMeant(std::string_view line) {
    const std::string low = lowerAscii(line);
    // Only the start has to match, so "End_Scene 2" gives "end_scene". The view returned points to
    // the constant, not to low, which ends with this call.
    for (std::string_view marker : {kEndEventMarker, kEndSceneMarker, kEndEntryMarker})
        if (std::string_view(low).starts_with(marker)) return marker;
    return std::nullopt;
}

std::optional<Action> actionOf(std::string_view lowerKeyword) {
    if (lowerKeyword == kMessageKeyword) return Action::Message;
    if (lowerKeyword == kPlayKeyword) return Action::Play;
    if (lowerKeyword == kJumpKeyword) return Action::Jump;
    if (lowerKeyword == kScoreModKeyword) return Action::ScoreMod;
    if (lowerKeyword == kLifeModKeyword) return Action::LifeMod;
    return std::nullopt;
}

bool inputMatches(std::string_view recorded, std::string_view written) {
    return equalsIgnoringAsciiCase(recorded, written);
}

std::optional<InputCode> inputCodeOf(std::string_view written) {
    for (const InputCode& row : kInputCodes)
        if (inputMatches(row.code, written)) return row;
    return std::nullopt;
}

}  // namespace tarvo
