/*
 * Finds the current event of a scene, watches its window and carries out its blocks once the
 * window has passed. setLines comes first and builds the event list; findNextEvent then picks from
 * it by the host's position, and windowPass drives the rest at each tick. A resolution goes from
 * walk through runBlock to runAction, which changes the game and calls the host, and a "jump"
 * leads back into findNextEvent. The current event, the input and the fields of the line being
 * read live in the shared ScenePlayer. The flags everyBlock_ and probing_ turn the same walk into
 * a full run or a dry run.
 */
#include "game/scene_walk.h"

#include <algorithm>
#include <exception>

#include "game/ascii.h"
#include "game/fields.h"
#include "game/numbers.h"
#include "game/scene_rules.h"
#include "game/text_file.h"

namespace tarvo {

void SceneWalk::setLines(const SceneLines& lines) {
    scene_.sceneLines = lines;
    events_.clear();
    pending_ = false;
    // No line has this number, so the next hintSeekTargets is sure to tell the host.
    hintedLine_ = -1;
    Fields fields;
    for (int n = 1; n <= kSceneLineSlots; ++n) {
        splitFields(lines[n], fields);
        if (lowerAscii(fields[1]) != kEventKeyword) continue;
        // Times that are no numbers are stored as empty values; the fault is raised only when
        // findNextEvent needs them.
        events_.push_back({n, toNumber(fields[2]), toNumber(fields[3]), fields[2], fields[3], fields[5]});
    }
}

void SceneWalk::findNextEvent() {
    ScenePlayer& sp = scene_;
    sp.eventStart = 0;
    sp.eventEnd = 0;
    sp.hintText.clear();
    // Set before the loop can throw, so that a faulty event line leaves no event pending.
    sp.eventLine = static_cast<std::int16_t>(kSceneLineSlots);
    pending_ = false;
    std::optional<double> position;
    // File order decides, not time: at position 10, an event starting at 30 is chosen over one
    // starting at 20 that stands further down.
    for (const EventLine& event : events_) {
        if (!event.start)
            throw SceneError(event.line, "\"event\" needs a window start in seconds, not " +
                                             quoteText(event.startText) + ".");
        if (!position) position = host_.position();
        // An event that starts exactly at the position counts as past.
        if (*event.start <= *position) continue;
        if (!event.end)
            throw SceneError(event.line, "\"event\" needs a window end in seconds, not " +
                                             quoteText(event.endText) + ".");
        sp.eventStart = *event.start;
        sp.eventEnd = *event.end;
        sp.hintText = event.hint;
        sp.eventLine = static_cast<std::int16_t>(event.line);
        pending_ = true;
        return;
    }
}

void SceneWalk::windowPass(double position) {
    ScenePlayer& sp = scene_;
    hintSeekTargets();
    // The marker of "no further event" (0 to 0) is no window: nothing shows, nothing is recorded.
    if (pending_ && position >= sp.eventStart && position <= sp.eventEnd) {
        host_.windowOpened(sp.eventLine, sp.hintText);
        sp.eventOpen = kTrue;
        return;
    }
    host_.windowClosed();
    sp.eventOpen = kFalse;
    // True before the window opens as well as inside it. With no event pending the end is 0, so
    // from position 0 on the pass continues: the resolution does nothing and the lookup is tried
    // again.
    if (host_.position() < sp.eventEnd) return;
    // A resolution that fails still counts as done, so its actions never run twice.
    try {
        resolveEvent(sp.eventLine);
    } catch (const SceneError& error) {
        host_.authorReport(error.line(), error.what());
    } catch (const std::exception& error) {
        host_.authorReport(sp.eventLine, error.what());
    }
    try {
        // Looked up again even after a "jump", since later actions may have moved the video
        // further.
        findNextEvent();
    } catch (const SceneError& error) {
        // No event is pending now; the lookup fails again at every pass.
        host_.authorReport(error.line(), error.what());
    }
    // Cleared only after the resolution has used it, and before the hint below, which is then
    // worked out for the new event without input.
    sp.inputKey.clear();
    sp.entryMatched = kFalse;
    hintSeekTargets();
}

// The same choice of blocks as walk(), reading the lines only: the targets of the blocks that
// would run with the input recorded so far, then those of the others, each position once.
void SceneWalk::hintSeekTargets() {
    const ScenePlayer& sp = scene_;
    if (sp.eventLine == hintedLine_ && sp.inputKey == hintedInput_) return;
    hintedLine_ = sp.eventLine;
    hintedInput_ = sp.inputKey;
    std::vector<double> likely, others;
    Fields fields;
    bool matched = false;
    int n = sp.eventLine;
    while (n >= 1 && n < kSceneLineSlots && !endsEvent(sp.sceneLines[n])) {
        splitFields(sp.sceneLines[++n], fields);
        const std::string keyword = lowerAscii(fields[1]);
        const bool entry = keyword == kEntryKeyword, miss = keyword == kMissKeyword;
        if (!entry && !miss) continue;
        // A miss block runs only if no entry block above it matched. With input "L" and the blocks
        // "R", "L" and miss, only the targets of "L" are likely.
        const bool runs = entry ? inputMatches(sp.inputKey, fields[2]) : !matched;
        matched = matched || (entry && runs);
        std::vector<double>& into = runs ? likely : others;
        while (n < kSceneLineSlots && !endsBlock(sp.sceneLines[n])) {
            splitFields(sp.sceneLines[++n], fields);
            const std::optional<Action> action = actionOf(lowerAscii(fields[1]));
            if (action != Action::Play && action != Action::Jump) continue;
            // A target that is no number is passed over here; runAction reports it if the action
            // is really run.
            if (const auto to = toNumber(fields[2])) into.push_back(*to);
        }
    }
    std::vector<double> targets;
    // Likely targets go first and keep their place: 30, then 45 and 30 from the others, gives 30,
    // 45.
    for (const std::vector<double>* list : {&likely, &others})
        for (double at : *list)
            if (std::find(targets.begin(), targets.end(), at) == targets.end()) targets.push_back(at);
    host_.seekTargetsAhead(targets);
}

void SceneWalk::resolveEvent(int line) {
    if (line == kSceneLineSlots) return;
    host_.eventResolved(line, scene_.inputKey);
    // Reset here too, because an exception other than SceneError leaves walkEveryBlock before its
    // own reset.
    everyBlock_ = false;
    walk(line);
}

bool SceneWalk::resolutionMovesVideo(int line) {
    if (line == kSceneLineSlots) return false;
    ScenePlayer& sp = scene_;
    // The dry run goes through walk, which overwrites both of these; they are put back below so
    // that the real resolution starts unchanged.
    const Bool16 matched = sp.entryMatched;
    const Fields fields = sp.fields;
    probing_ = true;
    probeMoves_ = false;
    try {
        walk(line);
    } catch (const SceneError&) {
        probeMoves_ = true;
    }
    probing_ = false;
    sp.entryMatched = matched;
    sp.fields = fields;
    return probeMoves_;
}

void SceneWalk::walkEveryBlock(int line) {
    everyBlock_ = true;
    try {
        walk(line);
    } catch (const SceneError&) {
        // The walk ran past line 200: nothing more can run.
    }
    everyBlock_ = false;
}

void SceneWalk::walk(int line) {
    ScenePlayer& sp = scene_;
    walkingLine_ = line;
    int n = line;
    // Lines of a block that was not chosen need no skipping: they are read one by one here and
    // match neither keyword.
    while (!endsEvent(sp.sceneLines[n])) {
        n = nextLine(n);
        splitFields(sp.sceneLines[n], sp.fields);
        const std::string keyword = lowerAscii(sp.fields[1]);
        if (keyword == kEntryKeyword && (everyBlock_ || inputMatches(sp.inputKey, sp.fields[2]))) {
            // Stays set for the rest of the event, so several entry blocks may run but no miss
            // block after them.
            sp.entryMatched = kTrue;
            runBlock(n);
        } else if (keyword == kMissKeyword && (everyBlock_ || sp.entryMatched == kFalse)) {
            runBlock(n);
        }
    }
}

int SceneWalk::nextLine(int n) const {
    if (n >= kSceneLineSlots)
        throw SceneError(kSceneLineSlots, "the event of line " + std::to_string(walkingLine_) +
                                              " runs past line " + std::to_string(kSceneLineSlots) +
                                              " without its \"" + std::string(kEndEventMarker) +
                                              "\" or \"" + std::string(kEndEntryMarker) + "\".");
    return n + 1;
}

// Runs the block whose opening line is n; leaves n on the block's closing line.
void SceneWalk::runBlock(int& n) {
    ScenePlayer& sp = scene_;
    // Only "end_entry" closes a block. An "end_event" met inside it is no action and is read past.
    while (!endsBlock(sp.sceneLines[n])) {
        // Outside the try, so running past the last line ends the walk even when every block is
        // run.
        n = nextLine(n);
        splitFields(sp.sceneLines[n], sp.fields);
        try {
            runAction(n);
        } catch (const SceneError&) {
            if (!everyBlock_) throw;
        }
    }
}

void SceneWalk::runAction(int line) {
    const Fields& fields = scene_.fields;
    const std::string keyword = lowerAscii(fields[1]);
    const std::optional<Action> action = actionOf(keyword);
    // Any other word in a block is ignored without a report.
    if (!action) return;
    if (probing_) {
        // Returns before the host or the game is touched; of all the actions only "scoremod"
        // leaves the video alone.
        probeMoves_ = probeMoves_ || *action != Action::ScoreMod;
        return;
    }
    host_.actionRun(keyword, fields[2]);

    auto seconds = [&](int slot) {
        const auto value = toNumber(fields[slot]);
        if (!value)
            throw SceneError(line, "\"" + keyword + "\" needs a number of seconds, not " +
                                       quoteText(fields[slot]) + ".");
        return *value;
    };
    auto notWhole = [&] {
        return SceneError(line, "\"" + keyword + "\" needs a whole number, not " +
                                    quoteText(fields[2]) + ".");
    };

    switch (*action) {
        case Action::Message:
            host_.showMessage(fields[2]);
            break;
        case Action::Play: {
            const double from = seconds(2);
            // The seek comes before the end is read, so a bad end time throws with the video
            // already moved to from.
            host_.seek(from);
            scene_.playUntil = seconds(3);
            host_.playSegment(from, scene_.playUntil);
            break;
        }
        case Action::Jump:
            host_.seek(seconds(2));
            // Changes the current event in the scene record only; the walk keeps its own line
            // number, so the actions after the "jump" still run.
            findNextEvent();
            break;
        case Action::ScoreMod: {
            const auto amount = toWhole32(fields[2]);
            if (!amount) throw notWhole();
            game_.score = addSaturated32(game_.score, *amount);
            host_.scoreOrLivesChanged();
            break;
        }
        case Action::LifeMod: {
            const auto amount = toWhole16(fields[2]);
            if (!amount) throw notWhole();
            const std::int16_t before = game_.lives;
            game_.lives = addSaturated16(game_.lives, *amount);
            // Must come before the host is told, which may end the game at once. With 2 lives, a
            // "lifemod" of -3 gives -1 and is raised to 1; a game already at 0 is not revived.
            if (keepLastLife_ && before > 0 && game_.lives < 1) game_.lives = 1;
            host_.scoreOrLivesChanged();
            break;
        }
    }
}

}  // namespace tarvo
