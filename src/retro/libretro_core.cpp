// The libretro entry points of tarvo_libretro.so: content is a game's definition (.trv), its
// folder the game's folder. The front end calls everything from one thread; the session runs
// the screens in turns with it (core_session.h).
#include <libretro.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "game/program.h"
#include "platform/retro/font_files.h"
#include "retro/core_input.h"
#include "retro/core_options.h"
#include "retro/core_session.h"
#include "system/files.h"

namespace {

using namespace tarvo::retro;

// The front end's callbacks, null until the retro_set_ functions store them. log_cb stays null
// when the front end offers no log interface, so log tests it before use.
retro_environment_t environ_cb = nullptr;
retro_video_refresh_t video_cb = nullptr;
retro_audio_sample_batch_t audio_batch_cb = nullptr;
retro_input_poll_t input_poll_cb = nullptr;
retro_input_state_t input_state_cb = nullptr;
retro_log_printf_t log_cb = nullptr;

// Null while no game is loaded, and also after a reset whose load was refused; the entry points
// that use the session test for that.
std::unique_ptr<CoreSession> session;
// A copy of the path, kept because retro_reset loads the same definition again without being given
// it.
std::string contentPath;
// Keeps the shutdown request to one for an ended session, as retro_run may be called again before
// the front end closes the game. A new session or a restored state clears it.
bool shutdownAsked = false;

CoreSettings settings;
bool padConnected = true;
bool failed = false;  // a fault ended the content: the session is left alone until it is unloaded

void log(LogLevel level, const std::string& line) {
    const retro_log_level retroLevel = level == LogLevel::Error     ? RETRO_LOG_ERROR
                                       : level == LogLevel::Warning ? RETRO_LOG_WARN
                                                                    : RETRO_LOG_INFO;
    if (log_cb) log_cb(retroLevel, "[Tarvo] %s\n", line.c_str());
    else std::fprintf(stderr, "[Tarvo] %s\n", line.c_str());
}

// Allocates nothing: the fault may be that memory ran out.
void logFault(const char* entry, const char* what) noexcept {
    if (log_cb) log_cb(RETRO_LOG_ERROR, "[Tarvo] %s: %s\n", entry, what);
    else std::fprintf(stderr, "[Tarvo] %s: %s\n", entry, what);
}

// What the C++ below an entry point throws ends there: the front end is C and must never see it.
template <typename Result, typename Body>
Result guarded(const char* entry, Result failure, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        logFault(entry, error.what());
    } catch (...) {
        logFault(entry, "an unknown fault");
    }
    return failure;
}

// A fault in a running game: it ends, and the front end is asked to close it.
void endOnFault() {
    failed = true;
    if (!shutdownAsked && environ_cb) {
        shutdownAsked = true;
        environ_cb(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
}

// The RetroPad's buttons, named for what they do.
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
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Insert credit (with Start: leave)"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start / Continue / Pause"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L3, "Captions on / off"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Left / Right"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Up / Down"},
        {0, 0, 0, 0, nullptr},
    };
    environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
}

// Port 1 takes the RetroPad; with the desktop keys on, the keyboard as well (it plays with the
// pad whichever of the two is chosen).
void describeControllers() {
    static const retro_controller_description padOnly[] = {{"RetroPad", RETRO_DEVICE_JOYPAD}};
    static const retro_controller_description withKeys[] = {{"RetroPad", RETRO_DEVICE_JOYPAD},
                                                            {"Keyboard (the desktop's keys)", RETRO_DEVICE_KEYBOARD}};
    const retro_controller_info ports[] = {
        settings.desktopKeys ? retro_controller_info{withKeys, 2} : retro_controller_info{padOnly, 1},
        {nullptr, 0},
    };
    environ_cb(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info*>(ports));
}

void takeOptions(bool loading) {
    const bool keys = settings.desktopKeys;
    if (!readCoreOptions(environ_cb, settings, loading)) return;
    if (loading || keys != settings.desktopKeys) describeControllers();
    if (session) session->setScoreLineOver(settings.scoreLineOver);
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
    session->setScoreLineOver(settings.scoreLineOver);
    shutdownAsked = false;
    failed = false;
    return true;
}

// Whether the front end shows this frame's picture (run-ahead's hidden frames: not).
bool videoWanted() {
    int enabled = 0;
    if (!environ_cb(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &enabled)) return true;
    return (enabled & 1) != 0;
}

void runFrame() {
    takeOptions(false);
    input_poll_cb();
    session->runFrame(readFrameInput(input_state_cb, settings, padConnected), videoWanted());
    video_cb(session->picture().data(), kBaseWidth, kBaseHeight, kBaseWidth * sizeof(std::uint32_t));
    audio_batch_cb(session->sound().data(), kSamplesPerFrame);
    // Leaving the title (as Esc on the desktop) closes the game in the front end.
    if (session->hasEnded() && !shutdownAsked) {
        shutdownAsked = true;
        environ_cb(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
}

bool loadGame(const retro_game_info* game) {
    if (!game || !game->path) {
        log(LogLevel::Error, "no game given: load a game's .trv file");
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log(LogLevel::Error, "the front end cannot show XRGB8888 pictures");
        return false;
    }
    describeInputs();
    takeOptions(true);
    std::uint64_t quirks = RETRO_SERIALIZATION_QUIRK_ENDIAN_DEPENDENT | RETRO_SERIALIZATION_QUIRK_PLATFORM_DEPENDENT;
    environ_cb(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);
    contentPath = game->path;
    return startSession();
}

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t cb) {
    environ_cb = cb;
    guarded("retro_set_environment", 0, [cb] {
        retro_log_callback logging{};
        if (cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging)) log_cb = logging.log;
        bool noGame = false;
        cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
        declareCoreOptions(cb);
        return 0;
    });
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

RETRO_API void retro_init(void) {}
RETRO_API void retro_deinit(void) {
    guarded("retro_deinit", 0, [] {
        session.reset();
        return 0;
    });
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = retro_system_info{};
    info->library_name = tarvo::kProgramName;
    info->library_version = tarvo::kVersionText;
    info->valid_extensions = "trv";
    info->need_fullpath = true;  // the game is a folder of files beside its definition
    // Stops the front end from unpacking archives itself before the load.
    info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    *info = retro_system_av_info{};
    info->geometry.base_width = kBaseWidth;
    info->geometry.base_height = kBaseHeight;
    info->geometry.max_width = kBaseWidth;
    info->geometry.max_height = kBaseHeight;
    // The cast comes before the division; in whole numbers a ratio such as 4 to 3 would become 1.
    info->geometry.aspect_ratio = static_cast<float>(kBaseWidth) / kBaseHeight;
    info->timing.fps = kFramesPerSecond;
    info->timing.sample_rate = kAudioRate;
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    if (port == 0) padConnected = device != RETRO_DEVICE_NONE;
}

RETRO_API void retro_reset(void) {
    if (!session) return;
    const bool restarted = guarded("retro_reset", false, [] {
        session.reset();
        return startSession();
    });
    if (!restarted) endOnFault();
}

RETRO_API void retro_run(void) {
    if (!session || failed) return;
    if (!guarded("retro_run", false, [] {
            runFrame();
            return true;
        }))
        endOnFault();
}

RETRO_API size_t retro_serialize_size(void) {
    return guarded("retro_serialize_size", size_t{0}, [] { return session ? session->stateSize() : size_t{0}; });
}
RETRO_API bool retro_serialize(void* data, size_t size) {
    return guarded("retro_serialize", false, [data, size] { return session && session->saveState(data, size); });
}
RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!session) return false;
    // A state is checked whole before anything changes; a fault after that (the screens' thread
    // that cannot start again) leaves no game to go on with, so the content ends.
    bool faulted = true;
    const bool restored = guarded("retro_unserialize", false, [data, size, &faulted] {
        const bool accepted = session->restoreState(data, size);
        faulted = false;
        return accepted;
    });
    if (faulted) {
        endOnFault();
        return false;
    }
    if (!restored) return false;
    shutdownAsked = false;
    return true;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
    return guarded("the game cannot be loaded", false, [game] { return loadGame(game); });
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }
RETRO_API void retro_unload_game(void) {
    guarded("retro_unload_game", 0, [] {
        session.reset();
        return 0;
    });
}
RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
