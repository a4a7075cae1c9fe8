// What the blocks of an event can do to the video position, found by the player's own walk.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "game/game_state.h"

namespace tarvo::tools {

struct PositionAction {
    enum Kind { Jump, Play, Message } kind;
    double to = 0;  // where the video goes on: the jump's target, the end of the segment
};

// The jumps, segments and messages that a resolution of the event at line can run, in the
// order the walk meets them, as if every block ran: that walk meets every line that any real
// one runs. An action whose values are no numbers is passed over as the checker reports it.
std::vector<PositionAction> positionActions(const SceneLines& lines, int line);

// The event that the game screen makes current at a position: its own walk's choice.
class EventChoice {
public:
    explicit EventChoice(const SceneLines& lines);
    ~EventChoice();
    EventChoice(const EventChoice&) = delete;
    EventChoice& operator=(const EventChoice&) = delete;
    // The line of the event chosen with the video at position; none when no event is pending
    // then (every one has passed, or an event line met on the way cannot be read).
    std::optional<int> at(double position);

private:
    struct Walk;
    std::unique_ptr<Walk> walk_;
};

}  // namespace tarvo::tools
