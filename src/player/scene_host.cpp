// The game screen as the scene walk's host: the video, the score line, the boxes, the labels
// of the open window and what a tracing tool is told.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/program.h"
#include "game/scene_script.h"
#include "game/text_file.h"
#include "player/frmMain.h"
#include "system/files.h"

namespace tarvo {

double frmMain::position() { return mediaMain->currentPosition(); }

void frmMain::seek(double seconds) { mediaMain->setCurrentPosition(seconds); }

// Holds the tick while the segment plays (the game's clock, which a pause stops). Besides passing the segment's end, the wait ends
// when the player stops or runs out of file, or when the segment has had its length plus two
// seconds of wall time, so a segment past the end of the video cannot hang the game.
void frmMain::playSegment(double from, double to) {
    // Nothing repaints while the tick waits: show the labels as the tick left them (the hint of
    // the window that just passed is gone) before the segment plays.
    window().repaint();
    mediaMain->setHoldPoint(to);  // whatever follows the segment, nothing after it shows first
    const std::int64_t started = ctx_.platform.nowMs();
    const auto limitMs = static_cast<std::int64_t>(std::clamp(to - from, 0.0, 86400.0) * 1000.0) + 2000;
    while (mediaMain->currentPosition() <= to) {
        if (mediaMain->isFinished()) return;
        if (ctx_.platform.nowMs() - started >= limitMs) return;
        ctx_.platform.waitForPlayers();
        // The stage's keys work during the wait: a close box, or Esc while paused, ends the
        // screen here, and the rest of the tick with it.
        if (scene_.screenClosed != kFalse) throw HandOver{};
    }
}

// A scene change this near is primed: a priming takes a tenth of a second at most, a new file's
// opening included, and a spare held longer costs memory for nothing.
constexpr double kNextOpeningLeadSeconds = 3.0;

void frmMain::seekTargetsAhead(const std::vector<double>& seconds) {
    eventTargets_ = seconds;
    targetsChanged_ = true;
}

// Called by the tick after each window pass, which tells the walk's targets. The next opening
// goes first: told after the targets, a hint without a slow target would let a spare go that
// the opening then primes again.
void frmMain::hintTargets(double position) {
    const ScenePlayer& sp = scene_;
    bool near = sp.sceneEnd > 0 && sp.sceneEnd - position <= kNextOpeningLeadSeconds;
    for (const double at : eventTargets_) near = near || (sp.sceneEnd > 0 && at >= sp.sceneEnd);
    if (near != nextHinted_) {
        nextHinted_ = near;
        const std::optional<Opening> next = near ? nextOpening() : std::nullopt;
        if (next) mediaMain->hintNextURL(next->path, next->start);
        else mediaMain->hintNextURL("", 0);
    }
    // Every target stays one: a "play" segment past the scene's end plays whole, and the
    // actions after it may jump back.
    if (std::exchange(targetsChanged_, false)) mediaMain->hintSeekTargets(eventTargets_);
}

const std::optional<frmMain::Opening>& frmMain::nextOpening() {
    if (std::exchange(nextLooked_, true)) return next_;
    const GameState& game = ctx_.game;
    if (game.sceneIndex >= game.sceneCount || game.sceneIndex >= kMaxScenes) {
        // The last scene: the movie screen opens the ending movie, else the attract movie.
        if (!game.endingFile.empty()) next_ = Opening{files::textOf(resolveGamePath(ctx_.folder, game.endingFile)), game.endingStart};
        else if (!game.attractFile.empty())
            next_ = Opening{files::textOf(resolveGamePath(ctx_.folder, game.attractFile)), game.attractStart};
        return next_;
    }
    const std::string& name = game.sceneFiles[static_cast<std::size_t>(game.sceneIndex + 1)];
    const auto text = readTextLines(resolveGamePath(ctx_.folder, name), nullptr);
    if (!text) return next_;
    const SceneScript script = parseSceneScript(*text);
    if (!script.errors.empty()) return next_;
    // Without a "videofile" line the next scene plays this scene's video again.
    const std::string video =
        script.videoLine != 0 ? files::textOf(resolveGamePath(ctx_.folder, script.videoFile)) : scene_.videoPath;
    next_ = Opening{video, script.sceneStart};
    return next_;
}

// The player may leave while the box is open (the close box, Esc while paused): the rest of
// the tick then goes no further, and no further box opens.
void frmMain::showMessage(const std::string& text) {
    if (scene_.screenClosed == kFalse) ctx_.platform.messageBox(text, kProgramName);
    if (scene_.screenClosed != kFalse) throw HandOver{};
}

void frmMain::scoreOrLivesChanged() { updateHud(); }

void frmMain::windowOpened(int eventLine, const std::string& hint) {
    lblEvent->setText("EVENT");
    if (!hint.empty()) {
        lblHint->setVisible(true);
        lblHint->setText(hint);
    }
    traceWindow(static_cast<std::int16_t>(eventLine));
    showMove(true);
}

void frmMain::windowClosed() {
    lblEvent->setText("");
    lblKeys->setText("");
    lblHint->setText("");
    traceWindow(0);
    showMove(false);
}

void frmMain::eventResolved(int eventLine, const std::string& input) {
    moveStale_ = true;
    ctx_.notify(EventResolved{eventLine, input});
}

void frmMain::actionRun(std::string_view keyword, const std::string& value) {
    ctx_.notify(ActionRun{std::string(keyword), value});
}

void frmMain::authorReport(int line, const std::string& text) {
    std::string report = scriptName_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + text;
    if (report == lastReport_) return;
    ctx_.platform.authorReport(report);
    lastReport_ = std::move(report);
}

}  // namespace tarvo
