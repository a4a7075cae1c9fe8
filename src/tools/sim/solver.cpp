#include "tools/sim/solver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "game/ascii.h"
#include "game/scene_rules.h"
#include "runtime/screen.h"
#include "tools/check/checker.h"
#include "tools/sim/trace_writer.h"
#include "system/files.h"

namespace tarvo::tools {
namespace {

// The inputs tried at an event are the input codes, in their table's order. No input comes
// first and keeps the event unless one of them does better, so that an event that needs none
// gets none.

struct Decision {
    Resolution event;
    std::string code;  // "" for no input
};

InputRule ruleFor(const Decision& d, bool joystick) {
    InputRule rule;
    rule.trigger = InputRule::Trigger::SceneReaches;
    rule.name = d.event.scene;
    rule.seconds = d.event.windowStart;
    rule.occurrence = d.event.crossing;
    rule.action.verb = InputAction::Verb::Tap;
    rule.action.inputs = {inputForCode(d.code, joystick)};
    // Held through the window and let go as it closes, so it cannot count for the next one.
    rule.action.holdMs = std::max(1, static_cast<int>(std::lround((d.event.windowEnd - d.event.windowStart) * 1000)));
    return rule;
}

InputScript compose(const InputScript& base, const std::vector<Decision>& decisions, bool joystick) {
    InputScript script = base;
    for (const Decision& d : decisions)
        if (!d.code.empty()) script.rules.push_back(ruleFor(d, joystick));
    return script;
}

InputScript startingScript(const InputScript& base) {
    InputScript script = base;
    if (!script.rules.empty()) return script;
    std::vector<InputError> errors;
    const InputScript start = parseInputScript(
        std::string("at 0 tap 1\nat 200 tap 2\nwhen screen ") + screenName(ScreenId::Continue) + " opens tap 2\n",
        errors);
    script.rules = start.rules;
    return script;
}

// Better outcome: no life lost, then a game that moves on (the video is not sent back to meet
// the window again), then more lives, then more score.
bool better(const Resolution& a, const Resolution& b) {
    if (a.lost() != b.lost()) return !a.lost();
    if (a.cameBack != b.cameBack) return !a.cameBack;
    if (a.livesAfter != b.livesAfter) return a.livesAfter > b.livesAfter;
    return a.scoreAfter > b.scoreAfter;
}

bool sameEvent(const std::string& sceneA, int lineA, const std::string& sceneB, int lineB) {
    return lineA == lineB && lowerAscii(sceneA) == lowerAscii(sceneB);
}

// How many times the search follows the game to one event (a line of one scene of the list, in
// any visit).
// Every round replays the game from its start, so a game that comes back to an event without
// end (each time a life poorer, or after a continue that starts the scene over) would cost
// rounds that grow longer each time; past this count the search stops and the game plays on
// from there without inputs, up to its end or the time limit.
constexpr int kMostMeetings = 8;

// Every line of text as a comment of the input language.
std::string commented(const std::string& text) {
    std::string result;
    std::size_t start = 0;
    do {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result += "# " + line + "\n";
        start = end + 1;
    } while (start < text.size());
    return result;
}

// The latest opening of the game screen before resolution k, in the run that met it: a trial of
// an input for resolution k is taken up there instead of at the start of the game.
const SceneStart* sceneStartBefore(const SimResult& run, std::size_t k) {
    const SceneStart* found = nullptr;
    for (const SceneStart& start : run.sceneStarts)
        if (static_cast<std::size_t>(start.resolutionsBefore) <= k) found = &start;
    return found;
}

std::string describe(const Decision& d, bool joystick) {
    std::string text = "# the event on line " + std::to_string(d.event.line) + " of " + d.event.scene + " (window " +
                       formatSeconds(d.event.windowStart) + " to " + formatSeconds(d.event.windowEnd) + " s): ";
    if (d.event.lost()) return text + "every choice loses a life\n";
    if (d.code.empty()) return text + "passed without input\n";
    // With the rule itself, so that what a stopped solve found can still be used.
    return text + "passed with " + inputForCode(d.code, joystick).name + ": " + formatRule(ruleFor(d, joystick)) + "\n";
}

// Shares what is learnt of each video between the runs of a solve, which may run at once.
VideoProber sharedProber(const SimOptions& options) {
    struct Cache {
        std::mutex lock;
        std::map<std::string, media::VideoProbe> probes;
    };
    auto cache = std::make_shared<Cache>();
    return [cache, probe = options.probe](const std::string& path) {
        const std::lock_guard<std::mutex> hold(cache->lock);
        auto it = cache->probes.find(path);
        if (it == cache->probes.end())
            it = cache->probes.emplace(path, probe ? probe(path) : media::probeVideo(path)).first;
        return it->second;
    };
}

// Runs play(0) to play(count - 1) on threadCount threads, or as many as the machine has cores
// (the runs share nothing but the probes); the results in order, so that the choice among them
// does not depend on which ended first.
std::vector<SimResult> playAll(std::size_t count, int threadCount,
                               const std::function<SimResult(std::size_t)>& play) {
    std::vector<SimResult> results(count);
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(count);  // handed on to the caller's thread
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                results[i] = play(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    const std::size_t cores =
        threadCount > 0 ? static_cast<std::size_t>(threadCount) : std::thread::hardware_concurrency();
    const std::size_t threads = std::clamp<std::size_t>(cores, 1, std::max<std::size_t>(count, 1));
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace

Solution solve(const std::filesystem::path& trvPath, const InputScript& baseScript, const SimOptions& options,
               std::ostream* progress) {
    const InputScript base = startingScript(baseScript);
    SimOptions quiet = options;
    quiet.quiet = true;
    quiet.probe = sharedProber(options);
    Solution solution;
    std::vector<Decision> decisions;
    std::int64_t lastAt = 0;  // when the script's "at" rules have all been played
    for (const InputRule& rule : base.rules)
        if (rule.trigger == InputRule::Trigger::At)
            lastAt = std::max(lastAt, rule.atMs + (rule.action.verb == InputAction::Verb::Tap ? rule.action.holdMs : 0));
    // The run with the decisions so far, as far as the next resolution at least.
    quiet.stopAfterResolutions = 1;
    SimResult current = runSimulation(trvPath, compose(base, decisions, options.joystick), quiet, nullptr);
    // Each round settles the next resolution of the game; the meetings of one event are
    // bounded (above), and so are the rounds.
    for (int round = 0; round < 1000; ++round) {
        const std::size_t k = decisions.size();
        if (current.resolutions.size() <= k) break;
        const Resolution next = current.resolutions[k];
        int meetings = 1;
        bool asBefore = false;  // back at the event in the same visit with as many lives
        for (const Decision& d : decisions) {
            // Meetings count per scene of the list: a script that the game lists twelve times is
            // twelve scenes, while a continue or a jump back meets the same scene's event again.
            if (!sameEvent(d.event.scene, d.event.line, next.scene, next.line) ||
                d.event.sceneIndex != next.sceneIndex)
                continue;
            ++meetings;
            asBefore = asBefore || (d.event.visit == next.visit && d.event.livesBefore == next.livesBefore &&
                                    d.event.t > lastAt);
        }
        // Back where it was at an earlier meeting (the score steers nothing on the game screen,
        // and the script's timed inputs are over), the game would be given the same inputs as
        // then and come round again without end.
        if (asBefore || meetings > kMostMeetings) {
            solution.loop = Loop{next.scene, next.line, next.windowStart, next.windowEnd};
            break;
        }
        // Each trial plays from the start of the scene to the resolution after this one, so
        // that the winner's run also meets the next round's event.
        quiet.stopAfterResolutions = static_cast<int>(k) + 2;
        const SceneStart* from = sceneStartBefore(current, k);
        // No input first, then every input when the window opened: an input can only count
        // there.
        std::vector<std::string> codes = {""};
        if (next.windowOpened && next.crossing > 0)
            for (const InputCode& input : kInputCodes) codes.emplace_back(input.code);
        auto trials = [&](const SceneStart* start) {
            return playAll(codes.size(), options.solverThreads, [&](std::size_t i) {
                std::vector<Decision> tried = decisions;
                tried.push_back({next, codes[i]});
                return runSimulation(trvPath, compose(base, tried, options.joystick), quiet, nullptr, start);
            });
        };
        std::vector<SimResult> runs = trials(from);
        // Without input the game plays as the run so far did. Should a run taken up at the
        // scene's start not meet the same event, the round plays from the start of the game.
        auto meetsNext = [&](const SimResult& run) {
            if (run.resolutions.size() <= k) return false;
            const Resolution& r = run.resolutions[k];
            return r.line == next.line && r.scene == next.scene && r.t == next.t;
        };
        if (from && !meetsNext(runs[0])) runs = trials(nullptr);
        Decision best{runs[0].resolutions.size() > k ? runs[0].resolutions[k] : next, ""};
        std::size_t winner = 0;
        for (std::size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].resolutions.size() <= k) continue;
            const Resolution& r = runs[i].resolutions[k];
            if (r.line != best.event.line || r.scene != best.event.scene || r.input != codes[i]) continue;
            if (better(r, best.event)) {
                best = {r, codes[i]};
                winner = i;
            }
        }
        // An event met again (after a continue, or a jump back) is named once.
        const bool named = std::any_of(solution.impasses.begin(), solution.impasses.end(), [&](const Impasse& i) {
            return sameEvent(i.scene, i.line, best.event.scene, best.event.line);
        });
        if (best.event.lost() && !named)
            solution.impasses.push_back({best.event.scene, best.event.line, best.event.windowStart,
                                         best.event.windowEnd, best.event.windowOpened});
        if (progress) *progress << describe(best, options.joystick) << std::flush;
        decisions.push_back(best);
        current = std::move(runs[winner]);
    }

    solution.script = compose(base, decisions, options.joystick);
    SimOptions replay = options;
    replay.quiet = true;
    solution.final = runSimulation(trvPath, solution.script, replay, nullptr);
    // A position that the video passes only once needs no count: say "reaches 3 s", not
    // "reaches 3 s time 1", when the replay comes out the same.
    InputScript plain = solution.script;
    bool simpler = false;
    for (std::size_t i = 0; i < plain.rules.size(); ++i)
        if (plain.rules[i].trigger == InputRule::Trigger::SceneReaches && plain.rules[i].occurrence == 1 &&
            i < solution.final.ruleCrossings.size() && solution.final.ruleCrossings[i] == 1) {
            plain.rules[i].occurrence = 0;
            simpler = true;
        }
    if (simpler) {
        const SimResult again = runSimulation(trvPath, plain, replay, nullptr);
        if (again.state == solution.final.state) {
            solution.script = plain;
            solution.final = again;
        }
    }
    // The continue key that the solver keeps ready is left out when no continue was needed. It
    // never fired, so the replay stands.
    if (baseScript.rules.empty() &&
        std::find(solution.final.opened.begin(), solution.final.opened.end(), "frmGenericContinue") ==
            solution.final.opened.end()) {
        auto& rules = solution.script.rules;
        auto& crossings = solution.final.ruleCrossings;
        for (std::size_t i = rules.size(); i-- > 0;) {
            if (rules[i].trigger != InputRule::Trigger::ScreenOpens) continue;
            rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < crossings.size()) crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return solution;
}

std::string formatSolution(const Solution& solution, const std::string& gameName) {
    std::string text = "# " + gameName + ": inputs found by tarvo-sim --solve\n";
    if (solution.script.messageBoxMs) text += "messagebox " + std::to_string(*solution.script.messageBoxMs) + "\n";
    if (solution.script.connectingMs) text += "connecting " + std::to_string(*solution.script.connectingMs) + "\n";
    for (const InputRule& rule : solution.script.rules) text += formatRule(rule) + "\n";
    for (const Impasse& i : solution.impasses)
        text += "# no input passes the event on line " + std::to_string(i.line) + " of " + i.scene +
                " (window " + formatSeconds(i.windowStart) + " to " + formatSeconds(i.windowEnd) + " s" +
                (i.windowOpened ? "" : ", which never opens") + "): every choice loses a life\n";
    if (const auto& loop = solution.loop)
        text += "# the game comes back to the event on line " + std::to_string(loop->line) + " of " + loop->scene +
                " (window " + formatSeconds(loop->windowStart) + " to " + formatSeconds(loop->windowEnd) +
                " s) again and again: the search stopped there, and no input found leads the game past it\n";
    return text;
}

int solveGame(const std::filesystem::path& trvPath, const InputScript& base, const SimOptions& options,
              std::ostream& out) {
    const Solution solution = solve(trvPath, base, options, &out);
    if (!solution.final.started) {
        out << commented("the game does not start: " + solution.final.error);
        return 1;
    }
    out << formatSolution(solution, files::textOf(trvPath.filename()));
    // What stands in the way besides the events: a game that never reaches a scene, a movie or
    // video that cannot be played, a script fault. Each says so once, as a comment.
    const SimResult& run = solution.final;
    const bool played = std::find(run.opened.begin(), run.opened.end(), "frmMain") != run.opened.end();
    if (!played) out << "# no scene was played\n";
    std::vector<std::string> said;
    for (const std::string& notice : run.notices) {
        if (std::find(said.begin(), said.end(), notice) != said.end()) continue;
        said.push_back(notice);
        std::string line = notice;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::replace(line.begin(), line.end(), '\r', ' ');
        out << "# the program said: " << line << "\n";
    }
    const bool cutOff = run.end == RunEnd::Until;
    if (cutOff)
        out << "# the time limit of " << options.untilMs << " ms (--until) ended the run before the game did\n";
    TraceWriter(out).writeState(run.endMs, run.state, runEndName(run.end));
    return solution.impasses.empty() && !solution.loop && played && run.notices.empty() && !cutOff ? 0 : 1;
}

}  // namespace tarvo::tools
