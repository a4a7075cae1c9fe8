#include "tools/sim/solver.h"

#include <algorithm>
#include <cmath>

#include "tools/check/checker.h"
#include "tools/sim/trace_writer.h"

namespace tarvo::tools {
namespace {

// No input first, so that an event that needs none gets none; then the input table's order.
const char* const kCandidates[] = {"", "1", "2", "3", "4", "L", "R", "U", "D"};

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
        "at 0 tap 1\nat 200 tap 2\nwhen screen frmGenericContinue opens tap 2\n", errors);
    script.rules = start.rules;
    return script;
}

// Better outcome: no life lost, then more lives, then more score.
bool better(const Resolution& a, const Resolution& b) {
    if (a.lost() != b.lost()) return !a.lost();
    if (a.livesAfter != b.livesAfter) return a.livesAfter > b.livesAfter;
    return a.scoreAfter > b.scoreAfter;
}

}  // namespace

Solution solve(const std::filesystem::path& trvPath, const InputScript& baseScript, const SimOptions& options) {
    const InputScript base = startingScript(baseScript);
    SimOptions quiet = options;
    quiet.quiet = true;
    Solution solution;
    std::vector<Decision> decisions;
    // Each round settles the next resolution of the game; a game that loops without end is
    // cut off by the time limit, and this bound keeps the rounds finite too.
    for (int round = 0; round < 1000; ++round) {
        const std::size_t k = decisions.size();
        quiet.stopAfterResolutions = static_cast<int>(k) + 1;
        const SimResult seen = runSimulation(trvPath, compose(base, decisions, options.joystick), quiet, nullptr);
        if (seen.resolutions.size() <= k) break;
        Decision best{seen.resolutions[k], ""};
        if (best.event.windowOpened && best.event.crossing > 0) {
            for (const char* code : kCandidates) {
                std::vector<Decision> trial = decisions;
                trial.push_back({best.event, code});
                const SimResult tried = runSimulation(trvPath, compose(base, trial, options.joystick), quiet, nullptr);
                if (tried.resolutions.size() <= k) continue;
                const Resolution& r = tried.resolutions[k];
                if (r.line != best.event.line || r.scene != best.event.scene || r.input != code) continue;
                if (code[0] == '\0' || better(r, best.event)) best = {r, code};
            }
        }
        if (best.event.lost())
            solution.impasses.push_back({best.event.scene, best.event.line, best.event.windowStart,
                                         best.event.windowEnd, best.event.windowOpened});
        decisions.push_back(best);
    }

    solution.script = compose(base, decisions, options.joystick);
    SimOptions replay = options;
    replay.quiet = true;
    solution.final = runSimulation(trvPath, solution.script, replay, nullptr);
    // A position that the video passes only once needs no count: say "reaches 3 s", not
    // "reaches 3 s time 1", when the replay comes out the same.
    InputScript plain = solution.script;
    for (std::size_t i = 0; i < plain.rules.size(); ++i)
        if (plain.rules[i].trigger == InputRule::Trigger::SceneReaches && plain.rules[i].occurrence == 1 &&
            i < solution.final.ruleCrossings.size() && solution.final.ruleCrossings[i] == 1)
            plain.rules[i].occurrence = 0;
    const SimResult again = runSimulation(trvPath, plain, replay, nullptr);
    if (again.state == solution.final.state) {
        solution.script = plain;
        solution.final = again;
    }
    // The continue key that the solver keeps ready is left out when no continue was needed.
    if (baseScript.rules.empty() &&
        std::find(solution.final.opened.begin(), solution.final.opened.end(), "frmGenericContinue") ==
            solution.final.opened.end()) {
        auto& rules = solution.script.rules;
        rules.erase(std::remove_if(rules.begin(), rules.end(),
                                   [](const InputRule& r) { return r.trigger == InputRule::Trigger::ScreenOpens; }),
                    rules.end());
        solution.final = runSimulation(trvPath, solution.script, replay, nullptr);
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
    return text;
}

int solveGame(const std::filesystem::path& trvPath, const InputScript& base, const SimOptions& options,
              std::ostream& out) {
    const Solution solution = solve(trvPath, base, options);
    if (!solution.final.started) {
        out << "# the game does not start: " << solution.final.error << "\n";
        return 1;
    }
    out << formatSolution(solution, trvPath.filename().string());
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
    TraceWriter(out).writeState(run.endMs, run.state, run.end);
    return solution.impasses.empty() && played && run.notices.empty() ? 0 : 1;
}

}  // namespace tarvo::tools
