// The assists on the game screen. Each does nothing while it is off, so that without them the
// scene plays exactly as written.
#include <algorithm>
#include <string>

#include "game/scene_rules.h"
#include "player/frmMain.h"

namespace tarvo {
namespace {

int rowOf(const std::string& code) {
    for (std::size_t row = 0; row < kInputCodes.size(); ++row)
        if (inputMatches(code, kInputCodes[row].code)) return static_cast<int>(row);
    return -1;
}

// The mark of a move: an arrow for a direction, the key or the pad's button for a button.
std::string markOf(const InputCode& input, bool joystick) {
    switch (input.direction) {
        case Direction::Left: return "\u2190";
        case Direction::Right: return "\u2192";
        case Direction::Up: return "\u2191";
        case Direction::Down: return "\u2193";
        case Direction::None: break;
    }
    if (joystick) return "BUTTON " + std::to_string(input.button);
    static const char* const keys[] = {"", "SPACE", "V", "B", "M"};
    return keys[input.button];
}

}  // namespace

void frmMain::decideMove(double position) {
    const Assists& assists = ctx_.assists;
    if (!assists.oneButton && !assists.showMoves && !assists.watch) return;
    if (!moveStale_ || !walk_.eventPending()) return;
    if (!moves_)
        moves_ = std::make_unique<RightMoves>(scene_.sceneLines, scene_.sceneStart, scene_.sceneEnd,
                                              assists.infiniteLives);
    move_ = moves_->decide(position, ctx_.game.lives);
    moveStale_ = false;
}

bool frmMain::waitForMove(double position) {
    const Assists& assists = ctx_.assists;
    ScenePlayer& sp = scene_;
    const bool due = assists.waits() && walk_.eventPending() && sp.eventLine != kSceneLineSlots &&
                     sp.inputKey.empty() && position >= sp.eventEnd &&
                     (sp.sceneEnd <= 0 || sp.eventEnd < sp.sceneEnd);
    if (due && !waitSince_) {
        waitSince_ = ctx_.platform.nowMs();
        mediaMain->setPaused(true);  // the picture holds on its frame, silent
    }
    const bool holds = due && (assists.waitForever ||
                               ctx_.platform.nowMs() - *waitSince_ < static_cast<std::int64_t>(*assists.waitSeconds * 1000));
    if (holds) {
        windowOpened(sp.eventLine, sp.hintText);
        sp.eventOpen = kTrue;
        return true;
    }
    if (waitSince_ && !due) {
        waitSince_.reset();
        mediaMain->setPaused(false);
    } else if (waitSince_ && sp.inputKey.empty()) {
        // The time is up: the window settles as usual, and the video goes on from there.
        mediaMain->setPaused(false);
    }
    return false;
}

void frmMain::paceWindow(double position) {
    const double slow = ctx_.assists.slow;
    if (slow <= 1 && speed_ == 1) return;
    const ScenePlayer& sp = scene_;
    const bool inWindow = walk_.eventPending() && sp.eventLine != kSceneLineSlots &&
                          position >= sp.eventStart - kSlowLeadSeconds && position <= sp.eventEnd;
    const double speed = inWindow && slow > 1 ? 1 / slow : 1;
    if (speed == speed_) return;
    speed_ = speed;
    mediaMain->setSpeed(speed);
}

void frmMain::watchPass(bool playerPressed) {
    Assists& assists = ctx_.assists;
    if (!assists.watch) return;
    if (playerPressed) {
        assists.watch = false;  // the player takes the game back from here
        return;
    }
    const ScenePlayer& sp = scene_;
    const int row = rowOf(move_.code);
    if (sp.eventOpen != kFalse && sp.inputKey.empty() && !moveStale_ && row >= 0) recordInput(row);
}

int frmMain::assistedRow(int row) const {
    if (!ctx_.assists.oneButton || moveStale_) return row;
    return rowOf(move_.code);
}

void frmMain::showMove(bool open) {
    if (!ctx_.assists.showMoves || !lblMove) return;
    const int row = moveStale_ ? -1 : rowOf(move_.code);
    const bool show = open && row >= 0;
    if (show == moveShown_) return;
    moveShown_ = show;
    if (show) {
        const InputCode& input = kInputCodes[static_cast<std::size_t>(row)];
        lblMove->setText(markOf(input, ctx_.game.useJoystick != kFalse));
        ctx_.platform.playCue(row);
    }
    lblMove->setVisible(show);
}

}  // namespace tarvo
