// Event resolution: the walk over an event's blocks, and the five actions.
#include <algorithm>
#include <string>

#include "game/fields.h"
#include "game/numbers.h"
#include "game/text_file.h"
#include "player/frmMain.h"
#include "player/scene_player.h"
#include "player/text_util.h"

namespace tarvo {
namespace {

int nextLine(int n, int eventLine) {
    if (n >= kSceneLineSlots)
        throw SceneError(kSceneLineSlots, "the event of line " + std::to_string(eventLine) +
                                              " runs past line " +
                                              std::to_string(kSceneLineSlots) +
                                              " without its \"end_event\" or \"end_entry\".");
    return n + 1;
}

}  // namespace

void frmMain::resolveEvent(std::int16_t line) {
    if (line == kSceneLineSlots) return;
    ScenePlayer& sp = ctx_.scene;
    const SceneLines& lines = ctx_.sceneLines;
    ctx_.notify(EventResolved{line, sp.inputKey});
    resolvingLine_ = line;
    const std::string input = lowerAscii(sp.inputKey);
    int n = line;
    while (lines[n] != "end_event" && lines[n] != "end_scene") {
        n = nextLine(n, line);
        splitFields(lines[n], sp.fields);
        const std::string keyword = lowerAscii(sp.fields[1]);
        if (keyword == "if_entry" && input == lowerAscii(sp.fields[2])) {
            sp.entryMatched = kTrue;
            runBlock(n);
        } else if (keyword == "if_miss" && sp.entryMatched == kFalse) {
            runBlock(n);
        }
    }
}

// Runs the block whose opening line is n; leaves n on the block's "end_entry" line.
void frmMain::runBlock(int& n) {
    ScenePlayer& sp = ctx_.scene;
    const SceneLines& lines = ctx_.sceneLines;
    while (lowerAscii(lines[n]) != "end_entry") {
        n = nextLine(n, resolvingLine_);
        splitFields(lines[n], sp.fields);
        runAction(n);
    }
}

void frmMain::runAction(int line) {
    ScenePlayer& sp = ctx_.scene;
    GameState& game = ctx_.game;
    const Fields& fields = sp.fields;
    const std::string keyword = lowerAscii(fields[1]);
    if (keyword != "message" && keyword != "play" && keyword != "jump" && keyword != "scoremod" &&
        keyword != "lifemod")
        return;
    ctx_.notify(ActionRun{keyword, fields[2]});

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

    if (keyword == "message") {
        ctx_.platform.messageBox(fields[2], "Tarvo");
    } else if (keyword == "play") {
        const double from = seconds(2);
        mediaMain->setCurrentPosition(from);
        sp.playUntil = seconds(3);
        playSegment(from, sp.playUntil);
    } else if (keyword == "jump") {
        mediaMain->setCurrentPosition(seconds(2));
        findNextEvent();
    } else if (keyword == "scoremod") {
        const auto amount = toWhole32(fields[2]);
        if (!amount) throw notWhole();
        game.score = addSaturated32(game.score, *amount);
        updateHud();
    } else {
        const auto amount = toWhole16(fields[2]);
        if (!amount) throw notWhole();
        game.lives = addSaturated16(game.lives, *amount);
        updateHud();
    }
}

// Holds the tick while the segment plays. Besides passing the segment's end, the wait ends
// when the player stops or runs out of file, or when the segment has had its length plus two
// seconds of wall time, so a segment past the end of the video cannot hang the game.
void frmMain::playSegment(double from, double to) {
    // Nothing repaints while the tick waits: show the labels as the tick left them (the hint of
    // the window that just passed is gone) before the segment plays.
    window().repaint();
    const std::int64_t started = ctx_.platform.nowMs();
    const auto limitMs = static_cast<std::int64_t>(std::clamp(to - from, 0.0, 86400.0) * 1000.0) + 2000;
    while (mediaMain->currentPosition() <= to) {
        if (mediaMain->isFinished()) return;
        if (ctx_.platform.nowMs() - started >= limitMs) return;
        ctx_.platform.pauseMs(1);
    }
}

}  // namespace tarvo
