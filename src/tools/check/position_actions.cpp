#include "tools/check/position_actions.h"

#include <algorithm>
#include <string>

#include "game/scene_player.h"
#include "game/scene_walk.h"

namespace tarvo::tools {
namespace {

// A host for the scene walk that plays nothing and records what the blocks do to the position.
class PositionRecorder : public SceneHost {
public:
    std::vector<PositionAction> actions;

    double position() override { return at_; }
    void seek(double seconds) override {
        at_ = seconds;
        actions.push_back({PositionAction::Jump, seconds});
    }
    void playSegment(double from, double to) override {
        // The seek to the segment's start came just before: the two are one "play". The wait
        // ends once the position is past the end; one moved there already is.
        if (!actions.empty() && actions.back().kind == PositionAction::Jump && actions.back().to == from)
            actions.pop_back();
        at_ = std::max(from, to);
        actions.push_back({PositionAction::Play, at_});
    }
    void showMessage(const std::string&) override { actions.push_back({PositionAction::Message}); }
    void scoreOrLivesChanged() override {}
    void windowOpened(int, const std::string&) override {}
    void windowClosed() override {}
    void eventResolved(int, const std::string&) override {}
    void actionRun(std::string_view, const std::string&) override {}
    void authorReport(int, const std::string&) override {}
    void moveTo(double position) { at_ = position; }

private:
    double at_ = 0;
};

}  // namespace

std::vector<PositionAction> positionActions(const SceneLines& lines, int line) {
    GameState game;
    ScenePlayer scene;
    PositionRecorder recorder;
    SceneWalk walk(game, scene, recorder);
    walk.setLines(lines);
    walk.walkEveryBlock(line);
    return recorder.actions;
}

struct EventChoice::Walk {
    GameState game;
    ScenePlayer scene;
    PositionRecorder host;
    SceneWalk walk{game, scene, host};
};

EventChoice::EventChoice(const SceneLines& lines) : walk_(std::make_unique<Walk>()) { walk_->walk.setLines(lines); }

EventChoice::~EventChoice() = default;

std::optional<int> EventChoice::at(double position) {
    walk_->host.moveTo(position);
    try {
        walk_->walk.findNextEvent();
    } catch (const SceneError&) {
        return std::nullopt;
    }
    if (!walk_->walk.eventPending()) return std::nullopt;
    return walk_->scene.eventLine;
}

}  // namespace tarvo::tools
