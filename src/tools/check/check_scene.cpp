// The checker's reading of a scene script: the same reading as the game screen's, then the
// traps of the format, line by line, and the order in which the events can become current.
#include <algorithm>
#include <optional>

#include "game/fields.h"
#include "game/numbers.h"
#include "game/scene_script.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

const std::vector<std::string> kSceneKeywords = {
    "event", "if_entry", "if_miss", "end_entry", "end_event", "end_scene", "message", "play",
    "jump", "scoremod", "lifemod", "videofile", "starttime", "endtime"};

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string q(const std::string& text) { return "\"" + text + "\""; }

std::string trimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isAction(const std::string& keyword) {
    return keyword == "message" || keyword == "play" || keyword == "jump" ||
           keyword == "scoremod" || keyword == "lifemod";
}

struct EventInfo {
    int line;
    double start, end;
};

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
        for (const auto& e : script_.errors) add(e.line, true, e.message);
        checkHeaders(raw, isFirstScene);
        for (int n = 1; n <= kSceneLineSlots; ++n)
            if (!script_.lines[n].empty()) checkStored(n);
        checkEventOrder();
    }

private:
    std::string keywordAt(int n) const {
        Fields f;
        splitFields(script_.lines[n], f);
        return lower(f[1]);
    }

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
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const std::string line = trimSpaces(raw[i]);
            if (line.empty() || line.front() == ';') continue;
            splitFields(line, f);
            const std::string keyword = lower(f[1]);
            if (keyword != "videofile" && keyword != "starttime" && keyword != "endtime") continue;
            checkEquals(n, f);
            if (keyword == "videofile" && !f[3].empty())
                add(n, false, "a file name ends at the first blank: only " + q(f[2]) +
                                  " is taken and " + q(f[3]) + " is ignored");
        }
        if (script_.videoLine == 0) {
            if (isFirstScene) add(0, true, "no \"videofile\" line: the first scene has no video to play");
        } else if (script_.videoFile.empty()) {
            add(script_.videoLine, true, "\"videofile\" needs a file name");
        } else {
            const FileLookup video = lookUpGameFile(folder_, script_.videoFile);
            if (!video.exists)
                add(script_.videoLine, true, "video " + q(script_.videoFile) + " not found");
            else if (video.caseDiffers)
                add(script_.videoLine, false, "video " + q(script_.videoFile) +
                                                  " differs in letter case from the file on disk " +
                                                  q(video.diskName));
        }
        if (script_.endLine == 0)
            add(0, false, "no \"endtime\" line: the scene ends as soon as its video has opened");
    }

    std::optional<double> number(int n, const std::string& keyword, const std::string& text,
                                 const char* what) {
        auto value = toNumber(text);
        if (!value) add(n, true, q(keyword) + " needs " + what + ", not " + q(text));
        return value;
    }

    // Where the block or event that starts at line n ends, as the resolution walks it.
    void checkEnd(int n, bool block) {
        for (int m = n + 1; m <= kSceneLineSlots; ++m) {
            const std::string& text = script_.lines[m];
            if (block ? lower(text) == "end_entry" : text == "end_event" || text == "end_scene") return;
            if (keywordAt(m) == "event") {
                add(n, false, block ? "the block has no \"end_entry\" before the next event (line " +
                                          std::to_string(m) + "): its actions run on into that event"
                                    : "the event has no \"end_event\" before the next event (line " +
                                          std::to_string(m) + "): its resolution walks on into that event's blocks");
                return;
            }
        }
        add(n, false, block ? "the block has no \"end_entry\": running it fails past line 200"
                            : "the event has no \"end_event\": its resolution fails past line 200");
    }

    bool checkMarker(int n, const std::string& text) {
        const std::string low = lower(text);
        for (const char* marker : {"end_event", "end_scene"}) {
            if (low.rfind(marker, 0) != 0 || text == marker) continue;
            add(n, false, low == marker ? q(text) + " differs in letter case: only " + q(marker) +
                                              " in lower case ends the event"
                                        : q(text) + " has more on the line: only a line that is exactly " +
                                              q(marker) + " ends the event");
            return true;
        }
        if (low.rfind("end_entry", 0) == 0 && low != "end_entry") {
            add(n, false, q(text) + " has more on the line: only a line that is exactly \"end_entry\" ends the block");
            return true;
        }
        return low == "end_entry" || text == "end_event" || text == "end_scene";
    }

    void checkStored(int n) {
        const std::string& text = script_.lines[n];
        Fields f;
        splitFields(text, f);
        const std::string keyword = lower(f[1]);
        if (lower(text) == "end_entry") inBlock_ = false;
        if (checkMarker(n, text)) return;
        checkEquals(n, f);
        if (keyword == "event") {
            inBlock_ = false;
            checkEvent(n, f);
        } else if (keyword == "if_entry" || keyword == "if_miss") {
            static const std::vector<std::string> codes = {"", "1", "2", "3", "4", "l", "r", "u", "d"};
            if (keyword == "if_entry" && std::find(codes.begin(), codes.end(), lower(f[2])) == codes.end())
                add(n, false, "no input gives the code " + q(f[2]) +
                                  ": the codes are 1, 2, 3, 4, L, R, U and D");
            checkEnd(n, true);
            inBlock_ = true;
        } else if (isAction(keyword)) {
            if (!inBlock_)
                add(n, false, q(keyword) + " stands outside any \"if_entry\" or \"if_miss\" block and never runs");
            checkAction(n, keyword, f);
        } else {
            const std::string meant = closeKeyword(keyword, kSceneKeywords);
            if (keyword.find('=') != std::string::npos)
                add(n, false, q(f[1]) + " is no keyword and the line does nothing: \"=\" does not separate a value");
            else if (!meant.empty())
                add(n, false, "unknown keyword " + q(f[1]) + " does nothing; did you mean " + q(meant) + "?");
        }
    }

    void checkEvent(int n, const Fields& f) {
        const auto start = number(n, "event", f[2], "a window start in seconds");
        const auto end = number(n, "event", f[3], "a window end in seconds");
        if (!f[4].empty() && f[5].empty())
            add(n, false, "the hint " + q(f[4]) + " is in field 4, which is never shown: the hint is field 5 (\"event " +
                              f[2] + " " + f[3] + " - " + f[4] + "\")");
        if (n == kSceneLineSlots) add(n, false, "an event on line 200 is never resolved");
        checkEnd(n, false);
        if (!start || !end) return;
        events_.push_back({n, *start, *end});
        const double sceneStart = script_.sceneStart, sceneEnd = script_.sceneEnd;
        if (*end < *start)
            add(n, false, "the window ends (" + formatSeconds(*end) + " s) before it starts (" +
                              formatSeconds(*start) + " s): it never opens and is resolved with no input");
        if (*start < sceneStart)
            add(n, false, "the window starts before the scene's start time (" + formatSeconds(sceneStart) +
                              " s): it has passed when the scene begins");
        else if (script_.endLine != 0 && *start >= sceneEnd)
            add(n, false, "the window starts at or after the scene's end time (" + formatSeconds(sceneEnd) +
                              " s): it never opens");
        else if (script_.endLine != 0 && *end >= sceneEnd)
            add(n, false, "the window reaches the scene's end time (" + formatSeconds(sceneEnd) +
                              " s): the scene ends first and the event is never resolved");
    }

    void checkAction(int n, const std::string& keyword, const Fields& f) {
        if (keyword == "message") {
            if (!f[3].empty())
                add(n, false, "a message is one word: only " + q(f[2]) + " is shown");
        } else if (keyword == "play") {
            const auto from = number(n, keyword, f[2], "a segment start in seconds");
            const auto to = number(n, keyword, f[3], "a segment end in seconds");
            if (from && to && *to < *from)
                add(n, false, "the segment ends (" + formatSeconds(*to) + " s) before it starts (" +
                                  formatSeconds(*from) + " s)");
        } else if (keyword == "jump") {
            number(n, keyword, f[2], "a position in seconds");
        } else {
            const bool score = keyword == "scoremod";
            const bool fits = score ? toWhole32(f[2]).has_value() : toWhole16(f[2]).has_value();
            if (!fits)
                add(n, true, toNumber(f[2]) ? q(f[2]) + " is outside the range of " +
                                                  (score ? "the score (32 bits)" : "the lives (16 bits)")
                                            : q(keyword) + " needs a whole number, not " + q(f[2]));
        }
    }

    // The events in the order a run without jumps makes them current: after each resolution
    // the first event in file order that starts later becomes current.
    void checkEventOrder() {
        std::vector<bool> chosen(events_.size(), false);
        double position = 0;
        for (;;) {
            std::size_t next = events_.size();
            for (std::size_t i = 0; i < events_.size(); ++i)
                if (events_[i].start > position) { next = i; break; }
            if (next == events_.size()) break;
            const EventInfo& e = events_[next];
            chosen[next] = true;
            // Current until the scene ends: no later event gets its turn.
            if (script_.endLine != 0 && std::max(e.start, e.end) >= script_.sceneEnd) break;
            // Resolved at the first tick past its end, or at once when that has passed; a window
            // that ends before it starts stays current until the video passes its start.
            const double after = std::max({position, e.end, script_.sceneStart});
            position = after > position ? after : e.start;
        }
        for (std::size_t i = 0; i < events_.size(); ++i) {
            const EventInfo& f = events_[i];
            if (chosen[i] || f.start < script_.sceneStart) continue;
            if (script_.endLine != 0 && f.end >= script_.sceneEnd) continue;
            for (std::size_t j = 0; j < i; ++j) {
                if (!chosen[j] || events_[j].start <= f.start) continue;
                add(f.line, false, "the event is never reached: the event on line " +
                                       std::to_string(events_[j].line) + " comes first in the file but starts later (" +
                                       formatSeconds(events_[j].start) + " s), and once it is over this one has passed");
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
};

}  // namespace

void checkSceneScript(const std::filesystem::path& folder, const std::string& reportName,
                      const std::vector<std::string>& lines, bool isFirstScene,
                      std::vector<Finding>& out) {
    SceneChecker(folder, reportName, out).run(lines, isFirstScene);
}

}  // namespace tarvo::tools
