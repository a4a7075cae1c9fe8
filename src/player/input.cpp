// The opening and closing of the game screen, the joystick check and the input poll.
#include <array>
#include <string>

#include "player/frmMain.h"
#include "player/scene_player.h"

namespace tarvo {
namespace {

struct InputRow {
    int key;               // virtual key in keyboard mode
    std::uint32_t button;  // button bit in joystick mode; 0 for a direction
    const char* caption;
    const char* code;
};

// In this order: an earlier row wins over a later one held in the same pass.
constexpr std::array<InputRow, 8> kInputRows{{
    {platform::VK_SPACE, 1, "Button 1", "1"},
    {platform::VK_V, 2, "Button 2", "2"},
    {platform::VK_B, 4, "Button 3", "3"},
    {platform::VK_M, 8, "Button 4", "4"},
    {platform::VK_LEFT, 0, "Left", "L"},
    {platform::VK_RIGHT, 0, "Right", "R"},
    {platform::VK_UP, 0, "Up", "U"},
    {platform::VK_DOWN, 0, "Down", "D"},
}};

constexpr int kHeldBit = 0x1000;

constexpr const char* kJoystickGoneText = "The joystick is disconnected: plug it in again";

}  // namespace

void frmMain::Form_Load() {
    ScenePlayer& sp = ctx_.scene;
    window_->setCaption("Tarvo v0.01");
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
    ctx_.scene.screenClosed = kTrue;
}

void frmMain::checkJoystick() {
    platform::Joystick& joystick = ctx_.platform.joystick();
    platform::JOYINFO info;
    const std::uint32_t result = joystick.joyGetPos(0, &info);
    if (result == platform::JOYERR_NOERROR) {
        platform::JOYCAPSA caps;
        joystick.joyGetDevCapsA(0, &caps, sizeof caps);
        ctx_.scene.joyXMax = static_cast<std::int32_t>(caps.wXmax);
        ctx_.scene.joyYMax = static_cast<std::int32_t>(caps.wYmax);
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
    ctx_.platform.messageBox(text, "Tarvo");
    handOver(ScreenId::None);
}

void frmMain::pollKeyboard() {
    platform::KeyState& keys = ctx_.platform.keys();
    const ScenePlayer& sp = ctx_.scene;
    for (std::size_t row = 0; row < kInputRows.size(); ++row) {
        const int state = keys.GetKeyState(kInputRows[row].key);
        if (sp.eventOpen != kFalse && (state & kHeldBit) != 0 && sp.inputKey.empty())
            recordInput(static_cast<int>(row));
    }
}

void frmMain::pollJoystick() {
    platform::JOYINFO info;
    if (ctx_.platform.joystick().joyGetPos(0, &info) != platform::JOYERR_NOERROR) {
        holdForJoystick(true);
        return;
    }
    holdForJoystick(false);
    const ScenePlayer& sp = ctx_.scene;
    const auto x = static_cast<std::int64_t>(info.wXpos);
    const auto y = static_cast<std::int64_t>(info.wYpos);
    const std::array<bool, 8> held{
        (info.wButtons & 1) != 0, (info.wButtons & 2) != 0, (info.wButtons & 4) != 0,
        (info.wButtons & 8) != 0, x == 0, x == sp.joyXMax, y == 0, y == sp.joyYMax,
    };
    for (std::size_t row = 0; row < kInputRows.size(); ++row)
        if (sp.eventOpen != kFalse && held[row] && sp.inputKey.empty())
            recordInput(static_cast<int>(row));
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

void frmMain::recordInput(int row) {
    const InputRow& input = kInputRows[static_cast<std::size_t>(row)];
    lblKeys->setText(input.caption);
    ctx_.scene.inputKey = input.code;
    ctx_.notify(InputRecorded{input.code});
}

}  // namespace tarvo
