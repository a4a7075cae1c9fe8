// The simulated run's inputs and its saved state: what the script's actions do to the
// simulated keys and joystick, the work that waits on the clock, and the state saved at each
// opening of the game screen and taken up again.
#include <algorithm>

#include "game/ascii.h"
#include "tools/sim/simulation_run.h"

namespace tarvo::tools {

// Puts work both in pending_, where it can be saved, and on the clock. The callback captures the
// order number rather than an iterator, because the vector shifts as work comes and goes. If
// pending work 3 and 5 is restored with nextOrder_ at 6, both keep their numbers and new work gets
// 6.
void Simulation::schedule(PendingInput work, bool restored) {
    if (!restored) work.order = nextOrder_++;
    pending_.push_back(work);
    const std::uint64_t order = work.order;
    sim_.at(work.t, [this, order] {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const PendingInput& p) { return p.order == order; });
        if (it == pending_.end()) return;
        // Copied and erased before it runs: a tap action schedules its own release, and that
        // push_back could invalidate the iterator.
        const PendingInput done = *it;
        pending_.erase(it);
        // Work is either a rule's action or, with rule -1, the release at the end of a tap.
        if (done.rule >= 0) apply(script_.rules[static_cast<std::size_t>(done.rule)].action);
        for (const auto& input : done.release) setHeld(input, false);
    });
}

void Simulation::setHeld(const InputName& input, bool held) {
    sim::SimJoystick& joy = sim_.simJoystick();
    switch (input.kind) {
        case InputName::Kind::Key:
            held ? sim_.simKeys().press(input.code) : sim_.simKeys().release(input.code);
            break;
        case InputName::Kind::Button: {
            // Buttons count from 1, so button 1 is bit value 1 and button 3 is bit value 4. A code
            // of 0 would give an invalid shift.
            const std::uint32_t bit = 1u << (input.code - 1);
            joy.state.wButtons = held ? joy.state.wButtons | bit : joy.state.wButtons & ~bit;
            break;
        }
        case InputName::Kind::Stick:
            // Left and right share one axis, so releasing either puts X back at half its range; up
            // and down do the same to Y. As the axes are separate, a diagonal can be held.
            if (input.code == 'L' || input.code == 'R')
                joy.state.wXpos = !held ? joy.xMax / 2 : input.code == 'L' ? 0 : joy.xMax;
            else
                joy.state.wYpos = !held ? joy.yMax / 2 : input.code == 'U' ? 0 : joy.yMax;
            break;
    }
    emit(held ? "press" : "release", {{"input", input.name}});
}

void Simulation::apply(const InputAction& a) {
    sim::SimJoystick& joy = sim_.simJoystick();
    switch (a.verb) {
        case InputAction::Verb::Press:
            for (const auto& input : a.inputs) setHeld(input, true);
            break;
        case InputAction::Verb::Release:
            for (const auto& input : a.inputs) setHeld(input, false);
            break;
        case InputAction::Verb::ReleaseAll:
            // Clears the devices directly and traces one release named "all" instead of one per
            // input. Work in pending_ is left as it is.
            sim_.simKeys().releaseAll();
            joy.state.wButtons = 0;
            joy.centre();
            emit("release", {{"input", std::string("all")}});
            break;
        case InputAction::Verb::Tap:
            for (const auto& input : a.inputs) setHeld(input, true);
            // The release goes through pending_, so a tap still held when a scene start is saved
            // is let go on time in the run taken up there. Tapped at 1000 ms with a hold of 200,
            // the input is released at 1200.
            schedule({0, sim_.now() + a.holdMs, -1, a.inputs});
            break;
        case InputAction::Verb::Axis:
            (a.axis == 'x' ? joy.state.wXpos : joy.state.wYpos) = static_cast<std::uint32_t>(a.value);
            emit("axis", {{"axis", std::string(1, a.axis)}, {"value", a.value}});
            break;
        case InputAction::Verb::Joystick:
            if (a.joystickResult == platform::JOYERR_NOERROR) joy.attach();
            else joy.result = a.joystickResult;
            emit("joystick", {{"result", static_cast<std::int64_t>(a.joystickResult)}});
            break;
    }
}

// Copies the members, so the snapshot stays unchanged as this run plays on. The visit's scene,
// rules and video pointers are left out because opened() and watch() set them up again when the
// game screen opens.
std::shared_ptr<const RunState> Simulation::saveState() {
    auto state = std::make_shared<RunState>();
    state->t = sim_.now();
    state->game = game_;
    state->scene = scene_;
    state->keys = sim_.simKeys();
    state->joystick = sim_.simJoystick();
    state->pending = pending_;
    state->nextOrder = nextOrder_;
    state->crossings = crossings_;
    state->fired = fired_;
    state->visit = visit_;
    state->played = played_;
    state->resolutionOpen = resolutionOpen_;
    state->scriptMessage = scriptMessage_;
    state->resolutions = resolutions_;
    state->opened = opened_;
    state->notices = notices_;
    state->stretches = stretches_;
    state->highScores = highScores_.files();
    return state;
}

void Simulation::restore(const RunState& state) {
    // The clock is set first, since the pending work below is scheduled at absolute times on it.
    sim_.startAt(state.t);
    game_ = state.game;
    scene_ = state.scene;
    sim_.simKeys() = state.keys;
    sim_.simJoystick() = state.joystick;
    nextOrder_ = state.nextOrder;
    // Puts each entry back into pending_ and registers a fresh callback for this object, as the
    // saved ones belonged to another run's clock.
    for (const PendingInput& work : state.pending) schedule(work, true);
    visit_ = state.visit;
    played_ = state.played;
    resolutionOpen_ = state.resolutionOpen;
    scriptMessage_ = state.scriptMessage;
    resolutions_ = state.resolutions;
    opened_ = state.opened;
    notices_ = state.notices;
    stretches_ = state.stretches;
    // Rules that the saved run did not have are counted over what it played and opened.
    for (std::size_t i = 0; i < script_.rules.size(); ++i) {
        const InputRule& rule = script_.rules[i];
        // Relies on the saved run's rules standing first and in the same order, with added ones
        // after them. If 3 rules were saved and the script has 4, rules 0 to 2 take their saved
        // counts and rule 3 is counted afresh.
        if (i < state.crossings.size()) {
            crossings_[i] = state.crossings[i];
            fired_[i] = state.fired[i];
        } else if (rule.trigger == InputRule::Trigger::SceneReaches) {
            // Needs stretches_ restored above. If the video passed the position once before the
            // save, the count starts at 1, so a rule for occurrence 2 fires at the next crossing.
            crossings_[i] = crossingsOf(ruleNames_[i], rule.seconds);
        } else if (rule.trigger == InputRule::Trigger::ScreenOpens) {
            // An opening is written "frmShowMovie Attract": the screen, and the mode after it.
            fired_[i] = static_cast<int>(std::count_if(opened_.begin(), opened_.end(), [&](const std::string& o) {
                const std::string name = lowerAscii(o);
                const std::size_t blank = name.find(' ');
                // Without a blank, the first substr() takes the whole name, and the second test is
                // skipped.
                return name.substr(0, blank) == ruleNames_[i] ||
                       (blank != std::string::npos && name.substr(blank + 1) == ruleNames_[i]);
            }));
        }
    }
    highScores_.setFiles(state.highScores);
}

}  // namespace tarvo::tools
