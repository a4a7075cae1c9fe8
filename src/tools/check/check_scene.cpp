// The checker's reading of a scene script: the same reading as the game screen's, then the
// traps of the format, line by line, and the order in which the events can become current.
#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

#include "game/ascii.h"
#include "game/fields.h"
#include "game/numbers.h"
#include "game/scene_rules.h"
#include "game/scene_script.h"
#include "tools/check/checker.h"
#include "tools/check/position_actions.h"

namespace tarvo::tools {
namespace {

const std::vector<std::string> kKeywords(kSceneKeywords.begin(), kSceneKeywords.end());

std::string lower(std::string_view text) { return lowerAscii(text); }

std::string q(const std::string& text) { return "\"" + text + "\""; }

std::string trimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isAction(const std::string& keyword) { return actionOf(keyword).has_value(); }

// The messages of the shared reading end with a full stop; the checker's own end without one.
std::string withoutFullStop(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

struct EventInfo {
    int line;
    double start, end;
    std::vector<PositionAction> actions;  // in the order the walk meets them, every block run
};

bool isInputCode(const std::string& code) { return inputCodeOf(code).has_value(); }

// Every input code as the checker names them: "1, 2, 3, 4, L, R, U and D".
std::string inputCodeList() {
    std::string list;
    for (std::size_t i = 0; i < kInputCodes.size(); ++i)
        list += (i == 0 ? "" : i + 1 == kInputCodes.size() ? " and " : ", ") + std::string(kInputCodes[i].code);
    return list;
}

class SceneChecker {
public:
    SceneChecker(const std::filesystem::path& folder, const std::string& report,
                 std::vector<Finding>& out)
        : folder_(folder), report_(report), out_(out) {}

    void add(int line, bool error, std::string message) {
        out_.push_back({report_, line, error, std::move(message)});
    }

    void run(const std::vector<std::string>& raw, bool isFirstScene) {
        script_ = parseSceneScript(raw);
        for (const auto& e : script_.errors) add(e.line, true, withoutFullStop(e.message));
        checkHeaders(raw, isFirstScene);
        for (int n = 1; n <= kSceneLineSlots; ++n)
            if (!script_.lines[n].empty()) checkStored(n);
        if (!endsAtOnce()) checkEventOrder();
    }

private:
    std::string keywordAt(int n) const {
        Fields f;
        splitFields(script_.lines[n], f);
        return lower(f[1]);
    }

    // An end time at or before the start time: the scene is over at its first tick.
    bool endsAtOnce() const { return script_.endLine != 0 && script_.sceneEnd <= script_.sceneStart; }

    void checkEquals(int n, const Fields& f) {
        for (int slot = 2; slot <= 5; ++slot) {
            if (!f[slot].empty() && f[slot].front() == '=') {
                add(n, false, "a value is written after \"=\", which becomes part of it: " + q(f[slot]));
                return;
            }
        }
    }

    void checkHeaders(const std::vector<std::string>& raw, bool isFirstScene) {
        Fields f;
        bool endTimeWritten = false;  // also one that is no number, which is an error of its own
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const std::string line = trimSpaces(raw[i]);
            if (line.empty() || line.front() == ';') continue;
            splitFields(line, f);
            const std::string keyword = lower(f[1]);
            if (keyword != kVideoFileKeyword && keyword != kStartTimeKeyword && keyword != kEndTimeKeyword) continue;
            if (keyword == kEndTimeKeyword) endTimeWritten = true;
            checkEquals(n, f);
            if (keyword == kVideoFileKeyword && !f[3].empty())
                add(n, false, "a file name ends at the first blank: only " + q(f[2]) +
                                  " is taken and " + q(f[3]) + " is ignored");
        }
        if (script_.videoLine == 0) {
            if (isFirstScene) add(0, true, "no \"videofile\" line: the first scene has no video to play");
        } else if (script_.videoFile.empty()) {
            add(script_.videoLine, true, "\"videofile\" needs a file name");
        }  // the video itself is looked at with the game's other videos (check_video.cpp)
        if (!endTimeWritten)
            add(0, false, "no \"endtime\" line: the scene ends as soon as its video has opened");
        else if (endsAtOnce())
            add(script_.endLine, false, "the end time (" + formatSeconds(script_.sceneEnd) +
                                            " s) is not after the start time (" +
                                            formatSeconds(script_.sceneStart) +
                                            " s): the scene ends as soon as its video has opened");
    }

    std::optional<double> number(int n, const std::string& keyword, const std::string& text,
                                 const char* what) {
        auto value = toNumber(text);
        if (!value) add(n, true, q(keyword) + " needs " + what + ", not " + q(text));
        return value;
    }

    // Where the block or event that starts at line n ends, as the resolution walks it. A block
    // start inside a running block is an ordinary line of it: a block written right after an
    // opening line shares its actions, one after actions runs along with them.
    void checkEnd(int n, bool block) {
        bool actions = false;
        for (int m = n + 1; m <= kSceneLineSlots; ++m) {
            const std::string& text = script_.lines[m];
            if (block ? endsBlock(text) : endsEvent(text)) return;
            const std::string keyword = keywordAt(m);
            if (keyword == kEventKeyword) {
                add(n, false, block ? "the block has no \"end_entry\" before the next event (line " +
                                          std::to_string(m) + "): its actions run on into that event"
                                    : "the event has no \"end_event\" before the next event (line " +
                                          std::to_string(m) + "): its resolution walks on into that event's blocks");
                return;
            }
            if (block && actions && (keyword == kEntryKeyword || keyword == kMissKeyword)) {
                add(n, false, "the block has no \"end_entry\" before the next block (line " + std::to_string(m) +
                                  "): when it runs, the actions of that block run with it");
                return;
            }
            actions = actions || isAction(keyword);
        }
        add(n, false, block ? "the block has no \"end_entry\": running it fails past line 200"
                            : "the event has no \"end_event\": its resolution fails past line 200");
    }

    // A line meant as a marker (it starts with one in any letter case): whether it counts, and
    // a warning when it does not.
    bool checkMarker(int n, const std::string& text) {
        const auto meant = markerMeant(text);
        if (!meant) return false;
        const bool block = *meant == kEndEntryMarker;
        if (block ? endsBlock(text) : endsEvent(text)) return true;
        const std::string marker(*meant);
        add(n, false, lower(text) == marker
                          ? q(text) + " differs in letter case: only " + q(marker) + " in lower case ends the event"
                          : q(text) + " has more on the line: only a line that is exactly " + q(marker) +
                                (block ? " ends the block" : " ends the event"));
        return true;
    }

    void checkStored(int n) {
        const std::string& text = script_.lines[n];
        Fields f;
        splitFields(text, f);
        const std::string keyword = lower(f[1]);
        if (endsBlock(text)) inBlock_ = false;
        // Outside a running block the walk ends at the event's end; inside one it goes on.
        if (endsEvent(text) && !inBlock_) inEvent_ = false;
        if (checkMarker(n, text)) return;
        checkEquals(n, f);
        if (keyword == kEventKeyword) {
            inBlock_ = false;
            inEvent_ = true;
            checkEvent(n, f);
        } else if (keyword == kEntryKeyword || keyword == kMissKeyword) {
            const std::string& code = f[2];
            if (keyword == kEntryKeyword && !code.empty() && !isInputCode(code))
                add(n, false, "no input gives the code " + q(f[2]) + ": the codes are " + inputCodeList());
            else if (keyword == kEntryKeyword && !code.empty() && isInputCode(f[3]))
                add(n, false, "only the first code counts: the block is for " + q(f[2]) + " alone and " +
                                  q(f[3]) + " is ignored; write a block for each input");
            if (!inEvent_)
                add(n, false, q(keyword) + " stands outside any event: its block never runs");
            else
                checkEnd(n, true);
            inBlock_ = true;
        } else if (const std::optional<Action> action = actionOf(keyword)) {
            if (!inBlock_)
                add(n, false, q(keyword) + " stands outside any \"if_entry\" or \"if_miss\" block and never runs");
            checkAction(n, *action, keyword, f);
        } else if (keyword.front() == '\t') {
            // Only spaces are trimmed: the tab stays in front of the keyword.
            const std::size_t word = keyword.find_first_not_of('\t');
            const std::string rest = word == std::string::npos ? "" : keyword.substr(word);
            const bool known = std::find(kKeywords.begin(), kKeywords.end(), rest) != kKeywords.end();
            const std::string meant = known ? rest : closeKeyword(rest, kKeywords);
            if (!meant.empty())
                add(n, false, "the line starts with a tab, which becomes part of its keyword: " + q(meant) +
                                  " is not recognised and the line does nothing; indent with spaces");
        } else {
            const std::string meant = closeKeyword(keyword, kKeywords);
            if (keyword.find('=') != std::string::npos)
                add(n, false, q(f[1]) + " is no keyword and the line does nothing: \"=\" does not separate a value");
            else if (!meant.empty())
                add(n, false, "unknown keyword " + q(f[1]) + " does nothing; did you mean " + q(meant) + "?");
        }
    }

    void checkEvent(int n, const Fields& f) {
        const std::string keyword(kEventKeyword);
        const auto start = number(n, keyword, f[2], "a window start in seconds");
        const auto end = number(n, keyword, f[3], "a window end in seconds");
        // A lone "-" in field 4 is the placeholder that a hint in field 5 needs.
        if (!f[4].empty() && f[4] != "-" && f[5].empty())
            add(n, false, "the hint " + q(f[4]) + " is in field 4, which is never shown: the hint is field 5 (\"event " +
                              f[2] + " " + f[3] + " - " + f[4] + "\")");
        // Line 200 is the number that stands for "no event", so its walk never starts.
        if (n == kSceneLineSlots)
            add(n, false, "an event on line 200 gets its window but is never resolved");
        else
            checkEnd(n, false);
        if (!start || !end) return;
        events_.push_back({n, *start, *end, positionActions(script_.lines, n)});
        if (endsAtOnce()) return;
        const double sceneStart = script_.sceneStart, sceneEnd = script_.sceneEnd;
        const bool hasEnd = script_.endLine != 0;
        if (*end < *start) {
            // Passed but not before its start, it is chosen again after every resolution.
            std::string what = "the window ends (" + formatSeconds(*end) + " s) before it starts (" +
                               formatSeconds(*start) + " s): it never opens";
            if (*start <= sceneStart)
                what += ", and it has passed when the scene begins";
            else if (hasEnd && *end >= sceneEnd)
                what += ", and the scene ends before the event is resolved";
            else
                what += std::string(", and its blocks run again and again, with no input, at every tick from ") +
                        (*end < sceneStart ? "the scene's start" : "its end") + " until " +
                        (hasEnd && *start >= sceneEnd ? "the scene ends" : "its start");
            add(n, false, what);
            return;
        }
        if (*end < sceneStart) {
            add(n, false, "the window starts before the scene's start time (" + formatSeconds(sceneStart) +
                              " s): it has passed when the scene begins");
            return;
        }
        if (*start < sceneStart)
            add(n, false, "the window starts before the scene's start time (" + formatSeconds(sceneStart) +
                              " s): " + (*end == sceneStart ? std::string("it is open only at the moment the scene begins")
                                                            : "it is open only from the scene's start (" +
                                                                  formatSeconds(sceneStart) + " s) to its end (" +
                                                                  formatSeconds(*end) + " s)"));
        if (hasEnd && *start >= sceneEnd)
            add(n, false, "the window starts at or after the scene's end time (" + formatSeconds(sceneEnd) +
                              " s): it never opens");
        else if (hasEnd && *end >= sceneEnd)
            add(n, false, "the window reaches the scene's end time (" + formatSeconds(sceneEnd) +
                              " s): the scene ends first and the event is never resolved");
    }

    // Every action the walk knows has its case here: one without falls out of the switch,
    // which the compiler names, never into another action's checks.
    void checkAction(int n, Action action, const std::string& keyword, const Fields& f) {
        switch (action) {
            case Action::Message:
                if (!f[3].empty()) add(n, false, "a message is one word: only " + q(f[2]) + " is shown");
                return;
            case Action::Play: {
                const auto from = number(n, keyword, f[2], "a segment start in seconds");
                const auto to = number(n, keyword, f[3], "a segment end in seconds");
                if (from && to && *to < *from)
                    add(n, false, "the segment ends (" + formatSeconds(*to) + " s) before it starts (" +
                                      formatSeconds(*from) + " s)");
                return;
            }
            case Action::Jump:
                number(n, keyword, f[2], "a position in seconds");
                return;
            case Action::ScoreMod:
            case Action::LifeMod: {
                const bool score = action == Action::ScoreMod;
                const bool fits = score ? toWhole32(f[2]).has_value() : toWhole16(f[2]).has_value();
                if (!fits)
                    add(n, true, toNumber(f[2]) ? q(f[2]) + " is outside the range of " +
                                                      (score ? "the score (32 bits)" : "the lives (16 bits)")
                                                : q(keyword) + " needs a whole number, not " + q(f[2]));
                return;
            }
        }
        add(n, true, q(keyword) + " is an action that this checker cannot check");
    }

    // The events that can become current. After each resolution, and after a jump, the first
    // event in file order that starts later than the position becomes current; the positions
    // from which that choice is made are followed from the scene's load on, through every
    // event reached and what its blocks can do. A message box lets the video play on, so after
    // one the choice may be made at any later position. Erring towards "reachable" keeps a
    // game that jumps back free of false alarms.
    void checkEventOrder() {
        struct Choice {
            double at;        // the position of the choice
            bool orLater;     // or any position after it
            double playsFrom; // where the video is while the chosen event waits
        };
        std::vector<bool> reached(events_.size(), false);
        std::set<std::tuple<double, bool, double>> seen;
        // The load chooses at position 0; the video then starts at the scene's start time.
        std::vector<Choice> todo{{0, false, script_.sceneStart}};
        auto later = [&](double at, bool orLater, double playsFrom) {
            if (seen.insert({at, orLater, playsFrom}).second) todo.push_back({at, orLater, playsFrom});
        };
        const bool hasEnd = script_.endLine != 0;
        EventChoice choice(script_.lines);
        while (!todo.empty()) {
            const Choice c = todo.back();
            todo.pop_back();
            // At or past the end time the scene is over before any window opens.
            if (hasEnd && c.at >= script_.sceneEnd) continue;
            // The choice changes only where the position passes an event's start: the positions
            // of a choice made at any time from c.at on are c.at and the starts after it.
            std::vector<double> positions{c.at};
            if (c.orLater)
                for (const EventInfo& e : events_)
                    if (e.start > c.at) positions.push_back(e.start);
            for (const double at : positions) {
                const std::optional<int> line = choice.at(at);
                const auto chosen = std::find_if(events_.begin(), events_.end(),
                                                 [&](const EventInfo& e) { return line && e.line == *line; });
                if (chosen == events_.end()) continue;
                const EventInfo& e = *chosen;
                reached[static_cast<std::size_t>(chosen - events_.begin())] = true;
                // The scene ends inside the window, or before a window that ends before it starts
                // has been passed: nothing is resolved.
                if (hasEnd && e.end >= script_.sceneEnd) continue;
                // Resolved once the video has passed the end; a window that ends before it starts
                // is chosen again after every resolution until the video passes its start.
                const double resolved = std::max(c.orLater ? at : c.playsFrom, e.end);
                later(resolved, c.orLater && e.end < e.start, resolved);
                if (resolved < e.start) later(e.start, false, e.start);
                double earliest = resolved;  // where a message box may find the video
                for (const PositionAction& action : e.actions) {
                    if (action.kind == PositionAction::Message) {
                        later(earliest, true, earliest);
                    } else {
                        later(action.to, false, action.to);
                        earliest = std::min(earliest, action.to);
                    }
                }
            }
        }
        for (std::size_t i = 0; i < events_.size(); ++i) {
            const EventInfo& f = events_[i];
            if (reached[i] || f.start < script_.sceneStart) continue;
            if (hasEnd && f.end >= script_.sceneEnd) continue;
            // Above it and starting no earlier: whatever the position, that one is taken first.
            const auto first = std::find_if(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(i),
                                            [&](const EventInfo& e) { return e.start >= f.start; });
            if (first != events_.begin() + static_cast<std::ptrdiff_t>(i)) {
                add(f.line, false, first->start > f.start
                                       ? "the event is never reached: the event on line " + std::to_string(first->line) +
                                             " comes first in the file but starts later (" + formatSeconds(first->start) +
                                             " s), and once it is over this one has passed"
                                       : "the event is never reached: the event on line " + std::to_string(first->line) +
                                             " comes first in the file and starts at the same time (" +
                                             formatSeconds(f.start) + " s), so that one is always taken");
                continue;
            }
            // Its start lies in the window of one above it, which is resolved only after that start.
            for (std::size_t j = 0; j < i; ++j) {
                const EventInfo& e = events_[j];
                if (!reached[j] || e.start > f.start || f.start > e.end) continue;
                if (hasEnd && e.end >= script_.sceneEnd) break;  // that one is reported itself
                add(f.line, false, "the event is never reached: it starts (" + formatSeconds(f.start) +
                                       " s) within the window of the event on line " + std::to_string(e.line) + " (" +
                                       formatSeconds(e.start) + " to " + formatSeconds(e.end) +
                                       " s), which comes first in the file; once that is resolved this one has "
                                       "passed, and nothing jumps back to before its start");
                break;
            }
        }
    }

    const std::filesystem::path& folder_;
    std::string report_;
    std::vector<Finding>& out_;
    SceneScript script_;
    std::vector<EventInfo> events_;
    bool inBlock_ = false;
    bool inEvent_ = false;  // between an "event" line and the end of its walk
};

}  // namespace

void checkSceneScript(const std::filesystem::path& folder, const std::string& reportName,
                      const std::vector<std::string>& lines, bool isFirstScene,
                      std::vector<Finding>& out) {
    SceneChecker(folder, reportName, out).run(lines, isFirstScene);
}

}  // namespace tarvo::tools
