// The opening and closing of the game screen, the joystick check and the input poll.
#include <array>
#include <string>

#include "game/program.h"
#include "game/scene_rules.h"
#include "player/frmMain.h"

namespace tarvo {
namespace {

// The keyboard's key for each row of the input codes, in their order.
constexpr std::array<int, kInputCodes.size()> kInputKeys{
    platform::VK_SPACE, platform::VK_V,     platform::VK_B,  platform::VK_M,
    platform::VK_LEFT,  platform::VK_RIGHT, platform::VK_UP, platform::VK_DOWN,
};

constexpr const char* kJoystickGoneText = "The joystick is disconnected: plug it in again";

}  // namespace

void frmMain::Form_Load() {
    ScenePlayer& sp = scene_;
    window_->setCaption(programCaption());
    sp.screenClosed = kFalse;
    sp.seekPending = kFalse;
    startScene();  // hands over when the game cannot go on

    if (ctx_.game.useJoystick == kFalse) {
        window_->show();
        runPollLoop(sp.screenClosed, [this] { pollKeyboard(); });
    } else {
        checkJoystick();
        window_->show();
        runPollLoop(sp.screenClosed, [this] { pollJoystick(); });
    }
}

void frmMain::Form_Unload() {
    traceWindow(0);
    scene_.screenClosed = kTrue;
}

void frmMain::checkJoystick() {
    platform::Joystick& joystick = ctx_.platform.joystick();
    platform::JOYINFO info;
    const std::uint32_t result = joystick.joyGetPos(0, &info);
    if (result == platform::JOYERR_NOERROR) {
        platform::JOYCAPSA caps;
        joystick.joyGetDevCapsA(0, &caps, sizeof caps);
        scene_.joyXMax = static_cast<std::int32_t>(caps.wXmax);
        scene_.joyYMax = static_cast<std::int32_t>(caps.wYmax);
        return;
    }
    std::string text;
    if (result == platform::JOYERR_UNPLUGGED)
        text = "No joystick connected\r\nFinishing...";
    else if (result == platform::MMSYSERR_NODRIVER)
        text = "No Joystick driver on system\r\nFinishing...";
    else
        text = "Unknown Error\r\nfinishing...";
    // The game is over on this screen: no tick runs behind the box.
    mediaTimer->setEnabled(false);
    ctx_.platform.messageBox(text, kProgramName);
    handOver(ScreenId::None);
}

void frmMain::pollKeyboard() {
    platform::KeyState& keys = ctx_.platform.keys();
    const ScenePlayer& sp = scene_;
    bool pressed = false;
    for (std::size_t row = 0; row < kInputKeys.size(); ++row) {
        const bool held = platform::isKeyHeld(keys.GetKeyState(kInputKeys[row]));
        pressed = pressed || held;
        if (sp.eventOpen != kFalse && held && sp.inputKey.empty()) recordPress(static_cast<int>(row));
    }
    watchPass(pressed);
}

void frmMain::pollJoystick() {
    platform::JOYINFO info;
    if (ctx_.platform.joystick().joyGetPos(0, &info) != platform::JOYERR_NOERROR) {
        holdForJoystick(true);
        return;
    }
    holdForJoystick(false);
    const ScenePlayer& sp = scene_;
    const auto x = static_cast<std::int64_t>(info.wXpos);
    const auto y = static_cast<std::int64_t>(info.wYpos);
    auto held = [&](const InputCode& input) {
        switch (input.direction) {
            case Direction::None: return (info.wButtons & (1u << (input.button - 1))) != 0;
            case Direction::Left: return x == 0;
            case Direction::Right: return x == sp.joyXMax;
            case Direction::Up: return y == 0;
            case Direction::Down: return y == sp.joyYMax;
        }
        return false;
    };
    bool pressed = info.wButtons != 0;
    for (std::size_t row = 0; row < kInputCodes.size(); ++row) {
        pressed = pressed || held(kInputCodes[row]);
        if (sp.eventOpen != kFalse && held(kInputCodes[row]) && sp.inputKey.empty())
            recordPress(static_cast<int>(row));
    }
    watchPass(pressed);
}

// A joystick gone in mid-scene would lose lives without a word: the video and the tick stand
// still with a message until it answers again, then the scene goes on where it stood.
void frmMain::holdForJoystick(bool gone) {
    if (gone == joystickGone_) return;
    joystickGone_ = gone;
    if (gone) {
        tickWasOn_ = mediaTimer->isEnabled();
        mediaTimer->setEnabled(false);
        mediaMain->setPaused(true);
        lblHint->setVisible(true);
        lblHint->setText(kJoystickGoneText);
        return;
    }
    lblHint->setText("");  // the next tick shows the hint again while a window is open
    mediaMain->setPaused(false);
    mediaTimer->setEnabled(tickWasOn_);
}

void frmMain::recordPress(int row) {
    const int counted = assistedRow(row);
    if (counted >= 0) recordInput(counted);
}

void frmMain::recordInput(int row) {
    const InputCode& input = kInputCodes[static_cast<std::size_t>(row)];
    lblKeys->setText(std::string(input.caption));
    scene_.inputKey = input.code;
    ctx_.notify(InputRecorded{std::string(input.code)});
}

}  // namespace tarvo
