// Keyboard state and joystick 0, with the values the input polls rely on.
#pragma once

#include <cstdint>

namespace tarvo::platform {

// Virtual-key codes that the screens read.
enum VirtualKey : int {
    VK_PAUSE = 0x13,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_1 = 0x31,
    VK_2 = 0x32,
    VK_B = 0x42,
    VK_C = 0x43,  // the stage's own: captions on or off
    VK_M = 0x4D,
    VK_P = 0x50,
    VK_V = 0x56,
};

// A key's 16-bit state as the program's own event processing last left it: a held key reads
// -128, or -127 with its toggle on (upper byte all set, so bit 0x1000 is set); a released key
// reads 0, or 1 with its toggle on. The toggle flips at each press.
class KeyState {
public:
    virtual ~KeyState() = default;
    virtual std::int16_t GetKeyState(int virtualKey) = 0;
};

inline constexpr std::int16_t kKeyHeld = -128;
inline constexpr std::int16_t kKeyHeldToggled = -127;

// Whether a state word says the key is held: only the held states have bit 12 set.
inline bool isKeyHeld(std::int16_t state) { return (state & 0x1000) != 0; }

// Shared by both backends: the state word for a key that is held or not, with its toggle.
inline std::int16_t keyStateWord(bool held, bool toggled) {
    return static_cast<std::int16_t>((held ? kKeyHeld : 0) + (toggled ? 1 : 0));
}

struct JOYINFO {
    std::uint32_t wXpos = 0;
    std::uint32_t wYpos = 0;
    std::uint32_t wZpos = 0;
    std::uint32_t wButtons = 0;
};

// The 72-byte head of the capabilities record; only wXmax and wYmax are used.
struct JOYCAPSA {
    std::uint16_t wMid = 0;
    std::uint16_t wPid = 0;
    char szPname[32] = {};
    std::uint32_t wXmin = 0;
    std::uint32_t wXmax = 0;
    std::uint32_t wYmin = 0;
    std::uint32_t wYmax = 0;
    std::uint32_t wZmin = 0;
    std::uint32_t wZmax = 0;
    std::uint32_t wNumButtons = 0;
    std::uint32_t wPeriodMin = 0;
    std::uint32_t wPeriodMax = 0;
};
static_assert(sizeof(JOYCAPSA) == 72, "JOYCAPSA head is 72 bytes");

inline constexpr std::uint32_t JOYERR_NOERROR = 0;
inline constexpr std::uint32_t MMSYSERR_NODRIVER = 6;
inline constexpr std::uint32_t MMSYSERR_INVALPARAM = 11;
inline constexpr std::uint32_t JOYERR_UNPLUGGED = 167;

// Joystick 0 (other ids report JOYERR_UNPLUGGED). X runs from 0 at full left to wXmax at full
// right, Y from 0 at full up to wYmax at full down; a stick held fully to one side reads exactly
// 0 or the maximum. Button n is bit n - 1 of wButtons: buttons 1 to 4 are the scene's; a game
// controller also reports its Back (Select), Start and Guide buttons as buttons 9, 10 and 11,
// which the title and continue screens read in joystick mode.
inline constexpr int kJoyButtonBack = 9;
inline constexpr int kJoyButtonStart = 10;
inline constexpr int kJoyButtonGuide = 11;
inline constexpr std::uint32_t joyButtonBit(int button) { return 1u << (button - 1); }

class Joystick {
public:
    virtual ~Joystick() = default;
    virtual std::uint32_t joyGetPos(unsigned id, JOYINFO* info) = 0;
    virtual std::uint32_t joyGetDevCapsA(unsigned id, JOYCAPSA* caps, unsigned size) = 0;
};

// Follows joystick 0's button 1 while a message box is open. A press that begins while the box
// is open closes it when the button is let go: a button still held from the scene does not close
// the box, and the button is up again when the game goes on, so no input window takes it.
class OkButtonWatch {
public:
    // One reading; true once the box is to close.
    bool closes(Joystick& joystick) {
        JOYINFO info;
        const bool held = joystick.joyGetPos(0, &info) == JOYERR_NOERROR && (info.wButtons & 1) != 0;
        if (!held && pressed_) return true;
        if (!held) armed_ = true;
        else if (armed_) pressed_ = true;
        return false;
    }

private:
    bool armed_ = false;    // the button has been seen up since the box opened
    bool pressed_ = false;  // and then down
};

}  // namespace tarvo::platform
