// The playback tick: seeks to the scene's start, ends the scene, and opens, closes and
// resolves the current event's window, all on the video's own position.
#include <charconv>
#include <exception>
#include <string>

#include "player/frmMain.h"

namespace tarvo {
namespace {

std::string positionText(double seconds) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    if (result.ec != std::errc()) return std::to_string(seconds);  // too long for the buffer
    return std::string(buffer, result.ptr);
}

}  // namespace

void frmMain::mediaTimer_Timer() {
    // A modal box or a "play" wait inside a tick may let a backend deliver timer events.
    if (inTick_) return;
    inTick_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inTick_};
    // Any failure ends the tick, told to the author as a failed resolution is; the next
    // tick starts afresh.
    try {
        tick();
    } catch (const HandOver&) {
        throw;
    } catch (const SceneError& error) {
        authorReport(error.line(), error.what());
    } catch (const std::exception& error) {
        authorReport(0, std::string("the playback tick failed: ") + error.what());
    } catch (...) {
        authorReport(0, "the playback tick failed.");
    }
}

void frmMain::tick() {
    ScenePlayer& sp = scene_;
    platform::MediaPlayer& player = *mediaMain;

    const std::string shown = positionText(player.currentPosition());
    if (shown != lblTimer->text()) {
        lblTimer->setText(shown);
        lblTimer_Change();
    }

    const std::string status = player.status();
    const bool connecting = status == platform::kStatusConnecting;
    if (!connecting && player.hasFailed())
        endOnError(sp.videoOrigin + ": the video \"" + sp.videoPath + "\" cannot be played (" +
                   player.errorText() + ").");
    if (!connecting && sp.seekPending) {
        player.setCurrentPosition(sp.sceneStart);
        sp.seekPending = kFalse;
    }
    if (connecting) return;

    // A video that ends before the scene's end time ends the scene there: the last frame would
    // otherwise stay for good, with no key that leaves it.
    if (platform::stretchIsOver(player, sp.sceneEnd)) sceneEnded();

    const double position = player.currentPosition();
    if (waitForMove(position)) return;
    // Before the pass: a window that has closed is back at full speed before its resolution
    // plays a segment.
    paceWindow(position);
    walk_.windowPass(position);
    decideMove(position);
    hintTargets(position);
    player.setHoldPoint(holdPoint());
}

std::optional<double> frmMain::holdPoint() {
    const ScenePlayer& sp = scene_;
    if (sp.eventLine != probedLine_ || sp.inputKey != probedInput_) {
        probedLine_ = sp.eventLine;
        probedInput_ = sp.inputKey;
        probedMoves_ = walk_.resolutionMovesVideo(sp.eventLine);
    }
    std::optional<double> point;
    // Wait for me holds every window's end that has no move yet.
    if (probedMoves_ || (ctx_.assists.waits() && sp.inputKey.empty() && sp.eventLine != kSceneLineSlots))
        point = sp.eventEnd;
    if (sp.sceneEnd > 0 && (!point || sp.sceneEnd < *point)) point = sp.sceneEnd;
    return point;
}

void frmMain::sceneEnded() {
    mediaMain->stop();
    mediaMain->setURL("");
    GameState& game = ctx_.game;
    // "Not the last scene" stays inside the list even if the position was set oddly.
    if (game.sceneIndex < game.sceneCount && game.sceneIndex < kMaxScenes) {
        ++game.sceneIndex;
        game.currentScene = game.sceneFiles[static_cast<std::size_t>(game.sceneIndex)];
        handOver(ScreenId::Game);
    }
    if (!game.endingFile.empty()) {
        game.movieMode = MovieMode::Ending;
        handOver(ScreenId::Movie);
    }
    endGame();
}

// Pairs every traced opening with a closing on this screen (the closing of the screen closes
// a window that is open), also when a scene starts with the last one still marked open.
void frmMain::traceWindow(std::int16_t openLine) {
    if (openLine != 0 && tracedOpen_ == 0) {
        ctx_.notify(EventWindowChanged{openLine, true});
    } else if (openLine == 0 && tracedOpen_ != 0) {
        ctx_.notify(EventWindowChanged{tracedOpen_, false});
    }
    tracedOpen_ = openLine;
}

void frmMain::lblTimer_Change() {
    if (mediaMain->currentPosition() > 0) lblEndTime->setText(lblTimer->text());
}

}  // namespace tarvo
