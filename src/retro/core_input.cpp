/*
 * Polls port 0's pad and keyboard and packs what is held into a single InputWord, the form in
 * which a session holds, records and decodes input. Pad, key and stick sources of the same action
 * are OR-ed into the same bit, so holding two of them counts as one press. Sources that are
 * switched off or disconnected read as not held and are not polled.
 */
#include "retro/core_input.h"

namespace tarvo::retro {

InputWord readFrameInput(retro_input_state_t state, const CoreSettings& settings, bool padConnected) {
    auto pad = [&](unsigned id) { return padConnected && state(0, RETRO_DEVICE_JOYPAD, 0, id) != 0; };
    auto key = [&](unsigned code) { return settings.desktopKeys && state(0, RETRO_DEVICE_KEYBOARD, 0, code) != 0; };
    // At 50 percent this gives 32767 * 50 / 100 = 16383. At 0 the reach becomes 32769, which a
    // 16-bit axis (-32768 to 32767) cannot attain either way, so no comparison below holds and the
    // stick is off.
    const int reach = settings.stickPercent > 0 ? 0x7FFF * settings.stickPercent / 100 : 0x8000 + 1;
    auto stick = [&](unsigned axis) {
        return padConnected ? int{state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, axis)} : 0;
    };
    const int x = stick(RETRO_DEVICE_ID_ANALOG_X), y = stick(RETRO_DEVICE_ID_ANALOG_Y);
    InputWord word = 0;
    auto set = [&word](bool on, std::uint32_t bit) {
        if (on) word |= bit;
    };
    const auto button = [](int n) { return 1u << (n - 1); };
    set(pad(RETRO_DEVICE_ID_JOYPAD_B) || key(RETROK_SPACE), button(1));
    set(pad(RETRO_DEVICE_ID_JOYPAD_A) || key(RETROK_v), button(2));
    set(pad(RETRO_DEVICE_ID_JOYPAD_Y) || key(RETROK_b), button(3));
    set(pad(RETRO_DEVICE_ID_JOYPAD_X) || key(RETROK_m), button(4));
    set(pad(RETRO_DEVICE_ID_JOYPAD_SELECT), button(platform::kJoyButtonBack));
    set(pad(RETRO_DEVICE_ID_JOYPAD_START), button(platform::kJoyButtonStart));
    set(pad(RETRO_DEVICE_ID_JOYPAD_LEFT) || key(RETROK_LEFT) || x <= -reach, kStickLeft);
    set(pad(RETRO_DEVICE_ID_JOYPAD_RIGHT) || key(RETROK_RIGHT) || x >= reach, kStickRight);
    set(pad(RETRO_DEVICE_ID_JOYPAD_UP) || key(RETROK_UP) || y <= -reach, kStickUp);
    set(pad(RETRO_DEVICE_ID_JOYPAD_DOWN) || key(RETROK_DOWN) || y >= reach, kStickDown);
    set(key(RETROK_1), keyBit(platform::VK_1));
    set(key(RETROK_2), keyBit(platform::VK_2));
    set(key(RETROK_ESCAPE), keyBit(platform::VK_ESCAPE));
    set(key(RETROK_RETURN) || key(RETROK_KP_ENTER), keyBit(kVkReturn));
    set(key(RETROK_p), keyBit(platform::VK_P));
    set(key(RETROK_PAUSE), keyBit(platform::VK_PAUSE));
    set(pad(RETRO_DEVICE_ID_JOYPAD_L3) || key(RETROK_c), keyBit(platform::VK_C));
    return word;
}

}  // namespace tarvo::retro
