// A small libretro front end for the tests: loads tarvo_libretro.so with dlopen and calls it as
// RetroArch does (environment first, then init, load, a run a frame), recording every picture,
// every sound batch, the log and the shutdown request. One front end at a time per process:
// the core's callbacks carry no context.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::testing {

class CoreFrontEnd {
public:
    // saveFolder and systemFolder: what RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY and
    // GET_SYSTEM_DIRECTORY answer ("" for none); core: the file loaded ("" for the build's);
    // optionsVersion: the core options' interface the front end offers (0: plain variables).
    explicit CoreFrontEnd(std::filesystem::path saveFolder = {}, std::filesystem::path systemFolder = {},
                          const std::filesystem::path& core = {}, unsigned optionsVersion = 2);
    ~CoreFrontEnd();
    CoreFrontEnd(const CoreFrontEnd&) = delete;
    CoreFrontEnd& operator=(const CoreFrontEnd&) = delete;

    bool load(const std::filesystem::path& game);
    void unload();
    // One retro_run with the pad's buttons held (RETRO_DEVICE_ID_JOYPAD_* bits).
    void run(std::uint32_t pad = 0);
    void runFrames(int frames, std::uint32_t pad = 0) {
        for (int i = 0; i < frames; ++i) run(pad);
    }
    // A key of the keyboard held or let go, as input_state_cb answers for RETRO_DEVICE_KEYBOARD
    // from the next frame on.
    void key(unsigned retroKey, bool down);
    // A core option's value, as RETRO_ENVIRONMENT_GET_VARIABLE answers (a change while a game
    // runs is told through GET_VARIABLE_UPDATE).
    void setOption(const std::string& key, const std::string& value);

    void reset();
    std::vector<std::uint8_t> save();
    bool restore(const std::vector<std::uint8_t>& state);

    retro_system_info system{};
    retro_system_av_info av{};
    retro_pixel_format format = RETRO_PIXEL_FORMAT_0RGB1555;
    std::vector<std::string> log;     // "LEVEL text"
    bool shutdownAsked = false;
    int framesShown = 0;              // video callbacks with a picture
    int runs = 0;
    std::vector<std::size_t> batches; // stereo frames in each sound batch
    std::int64_t soundFrames = 0;
    std::int64_t loudSamples = 0;     // samples away from silence
    // The last picture, 0x00RRGGBB a pixel.
    std::vector<std::uint32_t> picture;
    unsigned width = 0, height = 0;
    bool logged(const std::string& part) const;

    unsigned optionsVersion = 2;
    // Whether the front end shows the next picture (GET_AUDIO_VIDEO_ENABLE's video bit;
    // unanswered when not set).
    std::optional<bool> videoShown;
    // Told by the core.
    std::vector<std::string> optionKeys;        // declared, in order
    std::vector<std::string> optionCategories;  // v2 only
    std::map<std::string, std::string> optionDefaults;
    std::vector<std::string> controllers;       // port 1's, as last described
    int paintedFrames = 0;                      // frames whose picture differed from the one before
    // Throws std::runtime_error from the front end's callback of that name ("input_state",
    // "save_directory") while set, as a fault below an entry point would.
    std::string throwIn;

    static std::filesystem::path corePath();

private:
    void* library_ = nullptr;
    bool loaded_ = false;
};

}  // namespace tarvo::testing
