// The libretro entry points of tarvo_libretro.so: content is a game's definition (.trv), its
// folder the game's folder. The front end calls everything from one thread; the session runs
// the screens in turns with it (core_session.h).
#include <libretro.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "game/program.h"
#include "platform/retro/font_files.h"
#include "retro/core_session.h"
#include "system/files.h"

namespace {

using namespace tarvo::retro;

retro_environment_t environ_cb = nullptr;
retro_video_refresh_t video_cb = nullptr;
retro_audio_sample_batch_t audio_batch_cb = nullptr;
retro_input_poll_t input_poll_cb = nullptr;
retro_input_state_t input_state_cb = nullptr;
retro_log_printf_t log_cb = nullptr;

std::unique_ptr<CoreSession> session;
std::string contentPath;
bool shutdownAsked = false;

// The keyboard as the callback leaves it, by RETROK code.
std::array<std::atomic<bool>, RETROK_LAST> keyHeld{};

void log(LogLevel level, const std::string& line) {
    const retro_log_level retroLevel = level == LogLevel::Error     ? RETRO_LOG_ERROR
                                       : level == LogLevel::Warning ? RETRO_LOG_WARN
                                                                    : RETRO_LOG_INFO;
    if (log_cb) log_cb(retroLevel, "[Tarvo] %s\n", line.c_str());
    else std::fprintf(stderr, "[Tarvo] %s\n", line.c_str());
}

void RETRO_CALLCONV keyboardEvent(bool down, unsigned keycode, uint32_t, uint16_t) {
    if (keycode < keyHeld.size()) keyHeld[keycode] = down;
}

bool key(unsigned code) { return keyHeld[code].load(); }

// The RetroPad of port 0 and the keyboard, as the desktop's joystick 0 and keys: B (south) is
// button 1, A (east) 2, Y (west) 3, X (north) 4; Select is Back, Start is Start; the D-pad and
// the left stick (past half way) the four directions. Space, V, B, M and the arrows are the
// same four buttons and directions; 1, 2, Esc, Enter, P and Pause are passed on as keys, and C
// or the pad's L3 (captions on or off) as C.
InputWord readInput() {
    input_poll_cb();
    auto pad = [](unsigned id) { return input_state_cb(0, RETRO_DEVICE_JOYPAD, 0, id) != 0; };
    auto stick = [](unsigned axis) {
        return input_state_cb(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, axis);
    };
    constexpr int kHalf = 0x4000;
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
    set(pad(RETRO_DEVICE_ID_JOYPAD_SELECT), button(tarvo::platform::kJoyButtonBack));
    set(pad(RETRO_DEVICE_ID_JOYPAD_START), button(tarvo::platform::kJoyButtonStart));
    set(pad(RETRO_DEVICE_ID_JOYPAD_LEFT) || key(RETROK_LEFT) || x <= -kHalf, kStickLeft);
    set(pad(RETRO_DEVICE_ID_JOYPAD_RIGHT) || key(RETROK_RIGHT) || x >= kHalf, kStickRight);
    set(pad(RETRO_DEVICE_ID_JOYPAD_UP) || key(RETROK_UP) || y <= -kHalf, kStickUp);
    set(pad(RETRO_DEVICE_ID_JOYPAD_DOWN) || key(RETROK_DOWN) || y >= kHalf, kStickDown);
    set(key(RETROK_1), keyBit(tarvo::platform::VK_1));
    set(key(RETROK_2), keyBit(tarvo::platform::VK_2));
    set(key(RETROK_ESCAPE), keyBit(tarvo::platform::VK_ESCAPE));
    set(key(RETROK_RETURN) || key(RETROK_KP_ENTER), keyBit(kVkReturn));
    set(key(RETROK_p), keyBit(0x50));
    set(key(RETROK_PAUSE), keyBit(0x13));
    set(key(RETROK_c) || pad(RETRO_DEVICE_ID_JOYPAD_L3), keyBit(tarvo::platform::VK_C));
    return word;
}

void describeInputs() {
    static const retro_input_descriptor descriptors[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Button 1 / OK"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Button 2"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Button 3"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Button 4"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Up"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Insert credit"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start / Continue"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L3, "Captions on / off"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Left / Right"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Up / Down"},
        {0, 0, 0, 0, nullptr},
    };
    environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
}

bool startSession() {
    const char* saveDir = nullptr;
    if (!environ_cb(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &saveDir)) saveDir = nullptr;
    const char* systemDir = nullptr;
    if (!environ_cb(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &systemDir)) systemDir = nullptr;
    // The front end's names are UTF-8, on Windows too.
    tarvo::retro::setSystemFolder(tarvo::files::pathOf(systemDir ? systemDir : ""));
    std::string error;
    session = CoreSession::load(tarvo::files::pathOf(contentPath), tarvo::files::pathOf(saveDir ? saveDir : ""), log,
                                &error);
    if (!session) {
        log(LogLevel::Error, error);
        return false;
    }
    shutdownAsked = false;
    return true;
}

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t cb) {
    environ_cb = cb;
    bool noGame = false;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
    retro_log_callback logging{};
    if (cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging)) log_cb = logging.log;
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

RETRO_API void retro_init(void) {}
RETRO_API void retro_deinit(void) { session.reset(); }

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = retro_system_info{};
    info->library_name = tarvo::kProgramName;
    info->library_version = tarvo::kVersionText;
    info->valid_extensions = "trv";
    info->need_fullpath = true;  // the game is a folder of files beside its definition
    info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    *info = retro_system_av_info{};
    info->geometry.base_width = kBaseWidth;
    info->geometry.base_height = kBaseHeight;
    info->geometry.max_width = kBaseWidth;
    info->geometry.max_height = kBaseHeight;
    info->geometry.aspect_ratio = static_cast<float>(kBaseWidth) / kBaseHeight;
    info->timing.fps = kFramesPerSecond;
    info->timing.sample_rate = kAudioRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset(void) {
    if (!session) return;
    session.reset();
    startSession();
}

RETRO_API void retro_run(void) {
    if (!session) return;
    session->runFrame(readInput());
    video_cb(session->picture().data(), kBaseWidth, kBaseHeight, kBaseWidth * sizeof(std::uint32_t));
    audio_batch_cb(session->sound().data(), kSamplesPerFrame);
    // Leaving the title (as Esc on the desktop) closes the game in the front end.
    if (session->hasEnded() && !shutdownAsked) {
        shutdownAsked = true;
        environ_cb(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
}

RETRO_API size_t retro_serialize_size(void) { return session ? session->stateSize() : 0; }
RETRO_API bool retro_serialize(void* data, size_t size) { return session && session->saveState(data, size); }
RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!session || !session->restoreState(data, size)) return false;
    shutdownAsked = false;
    return true;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
    if (!game || !game->path) {
        log(LogLevel::Error, "no game given: load a game's .trv file");
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log(LogLevel::Error, "the front end cannot show XRGB8888 pictures");
        return false;
    }
    retro_keyboard_callback keyboard{keyboardEvent};
    environ_cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
    describeInputs();
    std::uint64_t quirks = RETRO_SERIALIZATION_QUIRK_ENDIAN_DEPENDENT | RETRO_SERIALIZATION_QUIRK_PLATFORM_DEPENDENT;
    environ_cb(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);
    for (auto& held : keyHeld) held = false;
    contentPath = game->path;
    return startSession();
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }
RETRO_API void retro_unload_game(void) { session.reset(); }
RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
