#include "tools/sim/simulation.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>

#include "app/runtime/runner.h"
#include "app/screens.h"
#include "game/definition.h"
#include "game/text_file.h"
#include "platform/sim/sim_platform.h"
#include "player/scene_player.h"
#include "tools/sim/scratch_folder.h"
#include "tools/sim/trace_writer.h"

namespace tarvo::tools {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Stands in for the main menu: reaching it ends the run.
class MenuReached : public Screen {
public:
    explicit MenuReached(Context& c) : Screen(c), window_(c.platform.createWindow("frmMainMenu")) {}

protected:
    void Form_Load() override { handOver(ScreenId::None); }
    platform::Window& window() override { return *window_; }

private:
    std::unique_ptr<platform::Window> window_;
};

std::string textField(std::initializer_list<TraceField> fields, std::string_view key) {
    for (const auto& f : fields)
        if (f.key == key)
            if (const auto* s = std::get_if<std::string>(&f.value)) return *s;
    return {};
}

std::int64_t wholeField(std::initializer_list<TraceField> fields, std::string_view key) {
    for (const auto& f : fields)
        if (f.key == key)
            if (const auto* i = std::get_if<std::int64_t>(&f.value)) return *i;
    return 0;
}

bool boolField(std::initializer_list<TraceField> fields, std::string_view key) {
    for (const auto& f : fields)
        if (f.key == key)
            if (const auto* b = std::get_if<bool>(&f.value)) return *b;
    return false;
}

class Simulation : public Trace {
public:
    Simulation(const fs::path& trvPath, const InputScript& script, const SimOptions& options,
               std::ostream* out)
        : script_(script), options_(options), gameFolder_(trvPath.parent_path().empty() ? fs::path(".") : trvPath.parent_path()),
          scratch_(gameFolder_, trvPath), ctx_{sim_, game_, scene_, lines_, scratch_.path(), this} {
        trvName_ = trvPath.filename().string();
        if (out) writer_.emplace(*out, scratch_.path().string(), gameFolder_.string());
        crossings_.assign(script_.rules.size(), 0);
        fired_.assign(script_.rules.size(), 0);
    }

    SimResult run() {
        sim_.connectingMs = script_.connectingMs.value_or(sim_.connectingMs);
        sim_.messageBoxMs = script_.messageBoxMs.value_or(options_.messageBoxMs);
        if (options_.anyVideo) sim_.mediaDuration = [](const std::string&) { return std::optional<double>(1e6); };
        sim_.onLabelText = [this](const std::string& window, const std::string& label, const std::string& text) {
            if (!options_.allLabels && (label == "lblTimer" || label == "lblEndTime")) return;
            emit("label", {{"window", window}, {"name", label}, {"text", text}});
        };
        sim_.onMessage = [this](const sim::SimMessage& m) {
            emit("message", {{"title", m.title}, {"text", m.text}});
            if (scriptMessage_) scriptMessage_ = false;
            else notices_.push_back(replacePath(m.text, scratch_.path().string(), gameFolder_.string()));
        };
        sim_.simJoystick().attach();
        game_.useJoystick = options_.joystick ? kTrue : kFalse;
        for (std::size_t i = 0; i < script_.rules.size(); ++i) {
            const InputRule& rule = script_.rules[i];
            if (rule.trigger != InputRule::Trigger::At) continue;
            ++pendingAt_;
            sim_.at(rule.atMs, [this, i] {
                --pendingAt_;
                apply(script_.rules[i].action);
            });
        }
        watch();

        SimResult result;
        const DefinitionLoad load = loadGameDefinition(game_, scratch_.path(), trvName_);
        if (!load.ok) {
            sim_.messageBox(load.error, "Tarvo");
            result.error = load.error;
            end_ = "refused";
        } else {
            if (!load.warnings.empty()) sim_.messageBox(warningsText(load.warnings), "Tarvo");
            result.started = true;
            sim_.setTimeLimit(options_.untilMs);
            runScreens(ctx_, load.first == FirstScreen::Movie ? ScreenId::Movie : ScreenId::Start,
                       [this](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
                           if (id == ScreenId::MainMenu) return std::make_unique<MenuReached>(c);
                           return makeScreen(c, id);
                       },
                       [this] { return sim_.timeLimitReached(); });
            if (end_.empty()) end_ = sim_.timeLimitReached() ? "until" : "ended";
        }
        closeResolution();
        if (writer_) writer_->writeState(sim_.now(), game_, end_);
        result.state = game_;
        const std::string scratch = scratch_.path().string();
        if (result.state.highScorePath.rfind(scratch, 0) == 0)
            result.state.highScorePath = gameFolder_.string() + result.state.highScorePath.substr(scratch.size());
        result.end = end_;
        result.endMs = sim_.now();
        result.resolutions = std::move(resolutions_);
        result.ruleCrossings = crossings_;
        result.opened = std::move(opened_);
        result.notices = std::move(notices_);
        return result;
    }

    void event(std::string_view kind, std::initializer_list<TraceField> fields) override {
        emit(kind, fields);
        if (kind == "open") opened(textField(fields, "screen"), textField(fields, "mode"), textField(fields, "scene"));
        else if (kind == "window" && boolField(fields, "open"))
            windowLine_ = static_cast<int>(wholeField(fields, "line"));
        else if (kind == "action" && textField(fields, "keyword") == "message") scriptMessage_ = true;
        else if (kind == "resolve") resolved(static_cast<int>(wholeField(fields, "line")), textField(fields, "input"));
    }

private:
    void emit(std::string_view kind, std::initializer_list<TraceField> fields) {
        if (writer_ && !options_.quiet) writer_->write(sim_.now(), kind, fields);
    }

    void opened(const std::string& screen, const std::string& mode, const std::string& sceneName) {
        closeResolution();
        opened_.push_back(mode.empty() ? screen : screen + " " + mode);
        if (enoughResolutions()) return;
        visitScene_.clear();
        if (screen == "frmMain") {
            ++visit_;
            visitScene_ = sceneName;
            previous_.reset();
            windowLine_ = 0;
            played_ = true;
        }
        if (screen == "frmMainMenu") end_ = "menu";
        bool ruleFired = false;
        for (std::size_t i = 0; i < script_.rules.size(); ++i) {
            const InputRule& rule = script_.rules[i];
            if (rule.trigger != InputRule::Trigger::ScreenOpens) continue;
            const std::string name = lower(rule.name);
            if (name != lower(screen) && (mode.empty() || name != lower(mode))) continue;
            ++fired_[i];
            if (rule.occurrence == 0 || fired_[i] == rule.occurrence) {
                apply(rule.action);
                ruleFired = true;
            }
        }
        // Back on the title after a game, with nothing left in the script: the game is over.
        const bool title = screen == "frmGenericStart" || (screen == "frmShowMovie" && mode == "Attract");
        if (title && played_ && pendingAt_ == 0 && !ruleFired) {
            end_ = "title";
            sim_.setTimeLimit(sim_.now());
        }
    }

    // The solver has seen what it asked for: stop at this boundary.
    bool enoughResolutions() {
        const int wanted = options_.stopAfterResolutions;
        if (wanted <= 0 || static_cast<int>(resolutions_.size()) < wanted) return false;
        end_ = "enough";
        sim_.setTimeLimit(sim_.now());
        return true;
    }

    void resolved(int line, const std::string& input) {
        closeResolution();
        if (enoughResolutions()) return;
        Resolution r;
        r.t = sim_.now();
        r.scene = visitScene_;
        r.visit = visit_;
        r.line = line;
        r.input = input;
        r.windowStart = scene_.eventStart;
        r.windowEnd = scene_.eventEnd;
        r.windowOpened = windowLine_ == line;
        r.crossing = crossingsOf(visitScene_, scene_.eventStart);
        r.livesBefore = game_.lives;
        r.scoreBefore = game_.score;
        resolutions_.push_back(r);
        open_ = true;
        windowLine_ = 0;
    }

    void closeResolution() {
        if (!open_) return;
        open_ = false;
        resolutions_.back().livesAfter = game_.lives;
        resolutions_.back().scoreAfter = game_.score;
    }

    int crossingsOf(const std::string& sceneName, double at) const {
        int n = 0;
        for (const auto& [name, lo, hi] : segments_)
            if (name == lower(sceneName) && lo < at && at <= hi) ++n;
        return n;
    }

    // Every virtual ms: follow the game screen's video and fire the "reaches" rules whose
    // position it has passed since the last ms.
    void watch() {
        sim_.at(sim_.now() + 1, [this] { watch(); });
        if (visitScene_.empty()) return;
        sim::SimWindow* window = sim_.window("frmMain");
        if (!window || window->isClosed()) return;
        sim::SimMediaPlayer* media = window->media("mediaMain");
        if (!media) return;
        const double position = media->currentPosition();
        const bool first = !previous_;
        const double before = first ? -std::numeric_limits<double>::infinity() : *previous_;
        previous_ = position;
        if (first || position < before)
            segments_.push_back({lower(visitScene_), first ? before : position, position});
        else
            std::get<2>(segments_.back()) = position;
        if (open_ && resolutions_.back().visit == visit_ && position < resolutions_.back().windowStart)
            resolutions_.back().cameBack = true;
        for (std::size_t i = 0; i < script_.rules.size(); ++i) {
            const InputRule& rule = script_.rules[i];
            if (rule.trigger != InputRule::Trigger::SceneReaches) continue;
            if (!(before < rule.seconds && rule.seconds <= position)) continue;
            if (lower(rule.name) != lower(visitScene_)) continue;
            ++crossings_[i];
            if (rule.occurrence == 0 || crossings_[i] == rule.occurrence) apply(rule.action);
        }
    }

    void setHeld(const InputName& input, bool held) {
        sim::SimJoystick& joy = sim_.simJoystick();
        switch (input.kind) {
            case InputName::Kind::Key:
                held ? sim_.simKeys().press(input.code) : sim_.simKeys().release(input.code);
                break;
            case InputName::Kind::Button: {
                const std::uint32_t bit = 1u << (input.code - 1);
                joy.state.wButtons = held ? joy.state.wButtons | bit : joy.state.wButtons & ~bit;
                break;
            }
            case InputName::Kind::Stick:
                if (input.code == 'L' || input.code == 'R')
                    joy.state.wXpos = !held ? joy.xMax / 2 : input.code == 'L' ? 0 : joy.xMax;
                else
                    joy.state.wYpos = !held ? joy.yMax / 2 : input.code == 'U' ? 0 : joy.yMax;
                break;
        }
        emit(held ? "press" : "release", {{"input", input.name}});
    }

    void apply(const InputAction& a) {
        sim::SimJoystick& joy = sim_.simJoystick();
        switch (a.verb) {
            case InputAction::Verb::Press:
                for (const auto& input : a.inputs) setHeld(input, true);
                break;
            case InputAction::Verb::Release:
                for (const auto& input : a.inputs) setHeld(input, false);
                break;
            case InputAction::Verb::ReleaseAll:
                sim_.simKeys().releaseAll();
                joy.state.wButtons = 0;
                joy.centre();
                emit("release", {{"input", std::string("all")}});
                break;
            case InputAction::Verb::Tap: {
                for (const auto& input : a.inputs) setHeld(input, true);
                ++pendingAt_;
                const std::vector<InputName> inputs = a.inputs;
                sim_.at(sim_.now() + a.holdMs, [this, inputs] {
                    --pendingAt_;
                    for (const auto& input : inputs) setHeld(input, false);
                });
                break;
            }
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

    const InputScript& script_;
    const SimOptions& options_;
    fs::path gameFolder_;
    ScratchFolder scratch_;
    sim::SimPlatform sim_;
    GameState game_;
    ScenePlayer scene_;
    SceneLines lines_{};
    Context ctx_;
    std::string trvName_;
    std::optional<TraceWriter> writer_;

    std::string end_;
    bool played_ = false;
    int pendingAt_ = 0;
    int visit_ = 0;
    std::string visitScene_;
    std::optional<double> previous_;
    int windowLine_ = 0;
    bool open_ = false;
    std::vector<Resolution> resolutions_;
    std::vector<int> crossings_, fired_;
    std::vector<std::string> opened_;
    bool scriptMessage_ = false;  // the next box is a script's "message"
    std::vector<std::string> notices_;
    std::vector<std::tuple<std::string, double, double>> segments_;  // scene, (lo, hi]
};

}  // namespace

std::vector<InputError> unknownScenes(const std::filesystem::path& trvPath, const InputScript& script) {
    std::vector<InputError> errors;
    const auto lines = readTextLines(trvPath);
    if (!lines) return errors;
    const DefinitionParse parse = parseGameDefinition(*lines);
    if (!parse.errors.empty()) return errors;
    std::vector<std::string> scenes;  // the ones the player keeps: the first kMaxScenes
    for (const DefinitionEntry& entry : parse.entries)
        if (entry.key == DefinitionKey::Scene && scenes.size() < static_cast<std::size_t>(kMaxScenes))
            scenes.push_back(entry.text);
    std::string listed;
    for (const std::string& scene : scenes) listed += (listed.empty() ? "" : ", ") + scene;
    for (const InputRule& rule : script.rules) {
        if (rule.trigger != InputRule::Trigger::SceneReaches) continue;
        const bool known = std::any_of(scenes.begin(), scenes.end(),
                                       [&](const std::string& scene) { return lower(scene) == lower(rule.name); });
        if (!known)
            errors.push_back({rule.line, "the game has no scene \"" + rule.name + "\", so the rule never fires" +
                                             (listed.empty() ? std::string() : " (its scenes: " + listed + ")")});
    }
    return errors;
}

SimResult runSimulation(const std::filesystem::path& trvPath, const InputScript& script,
                        const SimOptions& options, std::ostream* trace) {
    return Simulation(trvPath, script, options, trace).run();
}

}  // namespace tarvo::tools
