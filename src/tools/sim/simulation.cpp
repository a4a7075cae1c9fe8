/*
 * Plays one game on the simulated platform, applies the input script to it and gathers what
 * happened into a SimResult. Control comes in by two ways: the screens report through observe, and
 * the platform calls watch at every virtual millisecond. Observations open and close the records
 * of screens and event resolutions, while watch follows the video position to fire scene rules and
 * to log played stretches. Both sides share the current visit, the open resolution and the rule
 * counters, so opened must reset the visit before watch looks at a new game screen.
 */
#include "tools/sim/simulation.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "app/screens.h"
#include "game/ascii.h"
#include "game/definition.h"
#include "game/program.h"
#include "game/scene_rules.h"
#include "game/text_file.h"
#include "runtime/runner.h"
#include "tools/sim/simulation_run.h"
#include "system/files.h"

namespace tarvo::tools {
namespace {

// Stands in for the main menu: reaching it ends the run.
class MenuReached : public Screen {
public:
    explicit MenuReached(Context& c)
        : Screen(c), window_(c.platform.createWindow(screenName(ScreenId::MainMenu))) {}

protected:
    // Hands over to no further screen as soon as it loads, so the simulated run does not wait in a
    // menu.
    void Form_Load() override { handOver(ScreenId::None); }
    platform::Window& window() override { return *window_; }

private:
    std::unique_ptr<platform::Window> window_;
};

}  // namespace

// ruleNames_, crossings_ and fired_ run parallel to the script's rules by index. The names are
// lowered once here because each later comparison is against a lowered name. Without an output
// stream writer_ stays empty, and every use of it is guarded by a test.
Simulation::Simulation(const std::filesystem::path& trvPath, const InputScript& script, const SimOptions& options,
                       std::ostream* out)
    : script_(script), options_(options),
      gameFolder_(trvPath.parent_path().empty() ? std::filesystem::path(".") : trvPath.parent_path()),
      ctx_{sim_, game_, gameFolder_, this} {
    trvName_ = files::textOf(trvPath.filename());
    if (out) writer_.emplace(*out);
    sim_.useHighScores(&highScores_);
    ctx_.assists = options.assists;
    ctx_.assistedScores = gameFolder_;
    for (const InputRule& rule : script_.rules) ruleNames_.push_back(lowerAscii(rule.name));
    crossings_.assign(script_.rules.size(), 0);
    fired_.assign(script_.rules.size(), 0);
}

// With a SceneStart the saved state replaces the loading of the definition and play begins at the
// game screen; otherwise the run starts from the definition's first screen. The lists of results
// are moved out at the end, so one object serves one run.
SimResult Simulation::run(const SceneStart* from) {
    sim_.connectingMs = script_.connectingMs.value_or(sim_.connectingMs);
    sim_.messageBoxMs = script_.messageBoxMs.value_or(options_.messageBoxMs);
    useVideos();
    if (writer_ && !options_.quiet)
        sim_.onLabelText = [this](const std::string& window, const std::string& label, const std::string& text) {
            if (!options_.allLabels && (label == "lblTimer" || label == "lblEndTime")) return;
            emit("label", {{"window", window}, {"name", label}, {"text", text}});
        };
    sim_.setCaptionsShown(options_.captions);
    sim_.captionLanguages = options_.captionLanguages;
    if (writer_ && !options_.quiet)
        sim_.onCaption = [this](const std::string& window, const std::string& text, bool shown) {
            emit("caption", {{"window", window}, {"text", text}, {"shown", shown}});
        };
    sim_.onMessage = [this](const sim::SimMessage& m) {
        emit("message", {{"title", m.title}, {"text", m.text}});
        // The flag was raised by observe when the script's message action ran, so this box is the
        // game's own and uses the flag up. Any other box comes from the program and becomes a
        // notice, which the command line turns into a failing exit code.
        if (scriptMessage_) scriptMessage_ = false;
        else notices_.push_back(m.text);
    };
    // Reports to the game's author are a kind of their own in the trace; without a trace they go
    // to the standard error, as the program's do.
    if (writer_ && !options_.quiet)
        sim_.onAuthorReport = [this](const std::string& line) { emit("report", {{"text", line}}); };
    sim_.onEachMs = [this] { watch(); };
    // As in the program: with the joystick chosen, its button 1 closes message boxes.
    sim_.setJoystickChosen([this] { return game_.useJoystick != kFalse; });

    SimResult result;
    if (from) {
        restore(*from->state);
        result.started = true;
        sim_.setTimeLimit(options_.untilMs);
        play(ScreenId::Game);
    } else {
        sim_.simJoystick().attach();
        game_.useJoystick = options_.joystick ? kTrue : kFalse;
        // Queued in file order, so that two rules for the same millisecond are taken up as the
        // author wrote them. The other triggers wait for a screen or a video position instead.
        for (std::size_t i = 0; i < script_.rules.size(); ++i)
            if (script_.rules[i].trigger == InputRule::Trigger::At)
                schedule({0, script_.rules[i].atMs, static_cast<int>(i), {}});
        const DefinitionLoad load = loadGameDefinition(game_, gameFolder_, trvName_, highScores_);
        if (!load.ok) {
            sim_.messageBox(load.error, kProgramName);
            result.error = load.error;
            // A refused game plays no screen, but it still goes through the closing steps below,
            // so the trace ends with a state line and the caller gets the error.
            end_ = RunEnd::Refused;
        } else {
            if (!load.warnings.empty()) sim_.messageBox(warningsText(load.warnings), kProgramName);
            result.started = true;
            sim_.setTimeLimit(options_.untilMs);
            play(screenOf(load.first));
        }
    }
    // The last resolution has no later event or screen to close it, so it takes the final lives
    // and score here, before the list is moved into the result.
    closeResolution();
    if (writer_) writer_->writeState(sim_.now(), game_, runEndName(end_));
    result.state = game_;
    result.end = end_;
    result.endMs = sim_.now();
    result.resolutions = std::move(resolutions_);
    result.ruleCrossings = crossings_;
    result.opened = std::move(opened_);
    result.notices = std::move(notices_);
    result.sceneStarts = std::move(sceneStarts_);
    return result;
}

// The trace line is written before the run reacts, so whatever a fired rule adds to the trace
// comes after the observation that caused it.
void Simulation::observe(const Observation& observation) {
    if (writer_ && !options_.quiet) writer_->write(sim_.now(), observation);
    if (const auto* o = std::get_if<ScreenOpened>(&observation)) opened(*o);
    else if (const auto* w = std::get_if<EventWindowChanged>(&observation)) {
        // Closing a window does not clear the line, so a resolution reported after its window
        // closed still finds that the window had been open.
        if (w->open) windowLine_ = w->line;
    } else if (const auto* a = std::get_if<ActionRun>(&observation)) {
        if (a->keyword == kMessageKeyword) scriptMessage_ = true;
    } else if (const auto* r = std::get_if<EventResolved>(&observation)) {
        resolved(r->line, r->input);
    }
}

void Simulation::play(ScreenId first) {
    runScreens(ctx_, first,
               [this](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
                   if (id == ScreenId::MainMenu) return std::make_unique<MenuReached>(c);
                   return makeScreen(c, id, scene_);
               },
               [this] { return sim_.timeLimitReached(); });
    // A reason set earlier stands. Title and Enough stop the run by pulling the time limit to the
    // present, and without this test they would be reported as Until.
    if (end_ == RunEnd::None) end_ = sim_.timeLimitReached() ? RunEnd::Until : RunEnd::Ended;
}

void Simulation::useVideos() {
    if (options_.anyVideo) {
        // Every path, present or not, passes for a video of a million seconds, long enough to
        // cover ordinary scene times; no file is probed.
        sim_.mediaDuration = [](const std::string&) { return std::optional<double>(1e6); };
        return;
    }
    sim_.mediaDuration = [this](const std::string& path) -> std::optional<double> {
        const media::VideoProbe& probe = probed(path);
        if (probe.playable) return probe.durationSeconds;
        if (probe.stillPicture) return 0.0;  // shows one picture and never advances
        return std::nullopt;
    };
    sim_.mediaError = [this](const std::string& path) { return probed(path).problem; };
}

// Each path is probed once per run and the answer kept, since the duration and the error text are
// asked for separately. A probe function in the options takes the place of the real one.
const media::VideoProbe& Simulation::probed(const std::string& path) {
    auto it = probes_.find(path);
    if (it == probes_.end())
        it = probes_.emplace(path, options_.probe ? options_.probe(path) : media::probeVideo(path)).first;
    return it->second;
}

void Simulation::emit(std::string_view kind, std::initializer_list<TraceField> fields) {
    if (writer_ && !options_.quiet) writer_->write(sim_.now(), kind, fields);
}

void Simulation::opened(const ScreenOpened& o) {
    // Saved before anything below changes: a run resumed from here opens the game screen again and
    // passes through this method itself, so a state saved later would count the visit and the
    // opened screen twice.
    if (o.screen == ScreenId::Game) sceneStarts_.push_back(save());
    closeResolution();
    const std::string screen = screenName(o.screen);
    const std::string mode = o.screen == ScreenId::Movie ? movieModeName(o.mode) : "";
    opened_.push_back(mode.empty() ? screen : screen + " " + mode);
    // An empty scene name makes watch return at once, so no position is read until a game screen
    // opens.
    visitScene_.clear();
    gameWindow_ = nullptr;  // the last screen is gone
    gameVideo_ = nullptr;
    // Checked after closeResolution, so the last wanted resolution already has its outcome, and
    // before the rules, so none acts on a screen that will not be played.
    if (enoughResolutions()) return;
    if (o.screen == ScreenId::Game) {
        ++visit_;
        visitScene_ = lowerAscii(o.scene);
        visitRules_.clear();
        for (std::size_t i = 0; i < script_.rules.size(); ++i)
            if (script_.rules[i].trigger == InputRule::Trigger::SceneReaches && ruleNames_[i] == visitScene_)
                visitRules_.push_back(i);
        // watch searches this list by binary search and needs it ascending by seconds.
        std::stable_sort(visitRules_.begin(), visitRules_.end(), [this](std::size_t a, std::size_t b) {
            return script_.rules[a].seconds < script_.rules[b].seconds;
        });
        previous_.reset();
        windowLine_ = 0;
        played_ = true;
    }
    if (o.screen == ScreenId::MainMenu) end_ = RunEnd::Menu;
    bool ruleFired = false;
    for (std::size_t i = 0; i < script_.rules.size(); ++i) {
        const InputRule& rule = script_.rules[i];
        if (rule.trigger != InputRule::Trigger::ScreenOpens) continue;
        if (ruleNames_[i] != lowerAscii(screen) && (mode.empty() || ruleNames_[i] != lowerAscii(mode))) continue;
        // Each match is counted, whether or not the rule acts. With occurrence 2 the first opening
        // only raises the count to 1, the second applies the action, and the third passes.
        ++fired_[i];
        if (rule.occurrence == 0 || fired_[i] == rule.occurrence) {
            apply(rule.action);
            ruleFired = true;
        }
    }
    // Back on the title after a game, with nothing left in the script: the game is over.
    const bool title = o.screen == ScreenId::Start || (o.screen == ScreenId::Movie && o.mode == MovieMode::Attract);
    // The title shown before the first game does not count, as played_ is still false. Waiting
    // input, or a rule that fired for this very screen, may start another game, so either keeps
    // the run going.
    if (title && played_ && pending_.empty() && !ruleFired) {
        end_ = RunEnd::Title;
        sim_.setTimeLimit(sim_.now());
    }
}

// A wanted count of zero or less means no limit.
bool Simulation::enoughResolutions() {
    const int wanted = options_.stopAfterResolutions;
    if (wanted <= 0 || static_cast<int>(resolutions_.size()) < wanted) return false;
    end_ = RunEnd::Enough;
    sim_.setTimeLimit(sim_.now());
    return true;
}

// The previous resolution is closed first, so its final lives and score are the ones this event
// starts from. The new record stays open, its outcome unknown, until the next resolution, the next
// screen or the end of the run.
void Simulation::resolved(int line, const std::string& input) {
    closeResolution();
    if (enoughResolutions()) return;
    Resolution r;
    r.t = sim_.now();
    r.scene = game_.currentScene;
    r.visit = visit_;
    r.sceneIndex = game_.sceneIndex;
    r.line = line;
    r.input = input;
    r.windowStart = scene_.eventStart;
    r.windowEnd = scene_.eventEnd;
    r.windowOpened = windowLine_ == line;
    r.crossing = crossingsOf(visitScene_, scene_.eventStart);
    r.livesBefore = game_.lives;
    r.scoreBefore = game_.score;
    resolutions_.push_back(r);
    resolutionOpen_ = true;
    // Cleared so that a second resolution of the same line counts as opened only if its window
    // opens again.
    windowLine_ = 0;
}

void Simulation::closeResolution() {
    if (!resolutionOpen_) return;
    resolutionOpen_ = false;
    resolutions_.back().livesAfter = game_.lives;
    resolutions_.back().scoreAfter = game_.score;
}

// Counts how often the video has passed a position, over all visits to the scene. If it played to
// 12, jumped back to 5 and went on to 9, position 8 gives 2 but position 5 gives 1, because a
// stretch leaves out its lower end.
int Simulation::crossingsOf(const std::string& lowerScene, double at) const {
    int n = 0;
    for (const PlayedStretch& s : stretches_)
        if (s.scene == lowerScene && s.lo < at && at <= s.hi) ++n;
    return n;
}

void Simulation::watch() {
    if (visitScene_.empty()) return;
    // Looked up on the first tick that finds the window and kept until another screen opens; while
    // there is no window yet, the next tick tries again.
    if (!gameWindow_) {
        gameWindow_ = sim_.window(screenName(ScreenId::Game));
        gameVideo_ = gameWindow_ ? gameWindow_->media("mediaMain") : nullptr;
    }
    if (!gameVideo_ || gameWindow_->isClosed()) return;
    const double position = gameVideo_->currentPosition();
    const bool first = !previous_;
    // Minus infinity puts everything up to the first seen position in the first step, so a rule at
    // 0 fires even when the video is first seen at 0.
    const double before = first ? -std::numeric_limits<double>::infinity() : *previous_;
    previous_ = position;
    // A step back starts a new stretch at the new position, while a step forward or a standstill
    // extends the last one. The first tick of a visit always adds a stretch, so back() below has
    // an element.
    if (first || position < before)
        stretches_.push_back({visitScene_, first ? before : position, position});
    else
        stretches_.back().hi = position;
    // The visit is compared because an open resolution from an earlier visit says nothing about
    // this video's position.
    if (resolutionOpen_ && resolutions_.back().visit == visit_ && position < resolutions_.back().windowStart)
        resolutions_.back().cameBack = true;
    // A standstill or a jump back fires nothing; the next step forward is measured from the new
    // position.
    if (!(before < position)) return;
    // The rules whose position lies in (before, position], in the script's order.
    auto seconds = [this](std::size_t i) { return script_.rules[i].seconds; };
    // With a step from 4.9 to 5.0 and rules at 4.9, 5.0, 5.0 and 5.1, the range holds the two at
    // 5.0. The one at 4.9 belonged to the step before.
    const auto from = std::upper_bound(visitRules_.begin(), visitRules_.end(), before,
                                       [&](double value, std::size_t i) { return value < seconds(i); });
    const auto to = std::upper_bound(from, visitRules_.end(), position,
                                     [&](double value, std::size_t i) { return value < seconds(i); });
    if (from == to) return;
    // A copy, because sorting by rule index would spoil the order by seconds that the next search
    // relies on.
    std::vector<std::size_t> due(from, to);
    std::sort(due.begin(), due.end());
    for (std::size_t i : due) {
        const InputRule& rule = script_.rules[i];
        ++crossings_[i];
        if (rule.occurrence == 0 || crossings_[i] == rule.occurrence) apply(rule.action);
    }
}

const char* runEndName(RunEnd end) {
    switch (end) {
        case RunEnd::Title: return "title";
        case RunEnd::Menu: return "menu";
        case RunEnd::Until: return "until";
        case RunEnd::Ended: return "ended";
        case RunEnd::Refused: return "refused";
        case RunEnd::Enough: return "enough";
        case RunEnd::None: break;
    }
    return "";
}

// Gives no errors when the definition cannot be read or does not parse, since its scene list would
// then prove nothing about the rules.
std::vector<InputError> unknownScenes(const std::filesystem::path& trvPath, const InputScript& script) {
    std::vector<InputError> errors;
    const auto lines = readTextLines(trvPath);
    if (!lines) return errors;
    const DefinitionParse parse = parseGameDefinition(*lines);
    if (!parse.errors.empty()) return errors;
    std::vector<std::string> scenes;  // the ones the player keeps: the first kMaxScenes
    // A scene past the limit is left out, so a rule that waits for it is reported like one for a
    // name that does not exist.
    for (const DefinitionEntry& entry : parse.entries)
        if (entry.key == DefinitionKey::Scene && scenes.size() < static_cast<std::size_t>(kMaxScenes))
            scenes.push_back(entry.text);
    std::string listed;
    for (const std::string& scene : scenes) listed += (listed.empty() ? "" : ", ") + scene;
    for (const InputRule& rule : script.rules) {
        if (rule.trigger != InputRule::Trigger::SceneReaches) continue;
        const bool known = std::any_of(scenes.begin(), scenes.end(), [&](const std::string& scene) {
            return lowerAscii(scene) == lowerAscii(rule.name);
        });
        if (!known)
            errors.push_back({rule.line, "the game has no scene \"" + rule.name + "\", so the rule never fires" +
                                             (listed.empty() ? std::string() : " (its scenes: " + listed + ")")});
    }
    return errors;
}

// Builds a fresh Simulation for each call, so no counters or records carry over between runs
// except through from.
SimResult runSimulation(const std::filesystem::path& trvPath, const InputScript& script,
                        const SimOptions& options, std::ostream* trace, const SceneStart* from) {
    return Simulation(trvPath, script, options, trace).run(from);
}

}  // namespace tarvo::tools
