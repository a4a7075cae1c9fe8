/*
 * Opens the core's shared library, gives it plain C callbacks and drives it through its exported
 * functions, while the callbacks store what the core tells them in the CoreFrontEnd object. They
 * find that object through current and answer from globals (folders, held buttons and keys,
 * options) which the constructor resets. A test builds a front end, sets options, calls load, then
 * run for each frame, and reads the public fields in between. The next front end may be built only
 * once the last is destroyed, as both would share api and current.
 */
#include "core/core_front_end.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tarvo::testing {

namespace {

CoreFrontEnd* current = nullptr;
std::string saveFolderText;
std::string systemFolderText;
std::uint32_t padHeld = 0;
std::vector<bool> keysHeld(RETROK_LAST);
std::map<std::string, std::string> options;
bool optionsChanged = false;

// Throws only when throwIn equals the name passed in, so the default empty throwIn never throws.
// The exception starts below the core's own call and unwinds into the core's code.
void throwIf(const char* name) {
    if (current && current->throwIn == name) throw std::runtime_error(std::string("a fault in ") + name);
}

// A template because the v1 and v2 definitions are different structs that both have key and
// default_value. A null key ends the list; a null default is kept as "".
template <typename Definition>
void recordOptions(const Definition* definitions) {
    if (!current) return;
    current->optionKeys.clear();
    for (const Definition* d = definitions; d->key; ++d) {
        current->optionKeys.push_back(d->key);
        current->optionDefaults[d->key] = d->default_value ? d->default_value : "";
    }
}

struct Api {
    void (*set_environment)(retro_environment_t);
    void (*set_video_refresh)(retro_video_refresh_t);
    void (*set_audio_sample)(retro_audio_sample_t);
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
    void (*set_input_poll)(retro_input_poll_t);
    void (*set_input_state)(retro_input_state_t);
    void (*init)();
    void (*deinit)();
    void (*get_system_info)(retro_system_info*);
    void (*get_system_av_info)(retro_system_av_info*);
    bool (*load_game)(const retro_game_info*);
    void (*unload_game)();
    void (*run)();
    void (*reset)();
    size_t (*serialize_size)();
    bool (*serialize)(void*, size_t);
    bool (*unserialize)(const void*, size_t);
} api;

// The printf arguments last only for this call, so the text is made here, cut at 4095 characters.
// RETRO_LOG_WARN with "slow\n" is kept as "WARN slow".
void logLine(retro_log_level level, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    static const char* names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    std::string line = std::string(names[level & 3]) + " " + buffer;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (current) current->log.push_back(line);
}

bool environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
            static_cast<retro_log_callback*>(data)->log = logLine;
            return true;
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            if (current) current->format = *static_cast<const retro_pixel_format*>(data);
            return true;
        // The answer points into a global string, not a temporary, so it stays valid until the
        // next front end is built.
        case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
            *static_cast<const char**>(data) = systemFolderText.empty() ? nullptr : systemFolderText.c_str();
            return !systemFolderText.empty();
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
            throwIf("save_directory");
            *static_cast<const char**>(data) = saveFolderText.empty() ? nullptr : saveFolderText.c_str();
            return !saveFolderText.empty();
        case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
            *static_cast<unsigned*>(data) = current ? current->optionsVersion : 0;
            return true;
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
            // With optionsVersion 1 this is refused and SET_CORE_OPTIONS accepted; with 0 both are
            // refused, which leaves SET_VARIABLES.
            if (!current || current->optionsVersion < 2) return false;
            const auto* v2 = static_cast<const retro_core_options_v2*>(data);
            recordOptions(v2->definitions);
            current->optionCategories.clear();
            for (const auto* c = v2->categories; c && c->key; ++c) current->optionCategories.push_back(c->key);
            return true;
        }
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
            if (!current || current->optionsVersion < 1) return false;
            recordOptions(static_cast<const retro_core_option_definition*>(data));
            return true;
        case RETRO_ENVIRONMENT_SET_VARIABLES:
            if (!current) return false;
            current->optionKeys.clear();
            for (const auto* v = static_cast<const retro_variable*>(data); v->key; ++v) {
                current->optionKeys.push_back(v->key);
                // "Label; default|other": the first value is the default.
                const std::string text = v->value;
                // For "Keys; off|on" the "; " is at 4, so from is 6, to is 9 and the default is
                // "off". Without a '|', to is npos and substr takes the rest.
                const std::size_t from = text.find("; ") + 2, to = text.find('|', from);
                current->optionDefaults[v->key] = text.substr(from, to - from);
            }
            return true;
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            auto* variable = static_cast<retro_variable*>(data);
            const auto it = options.find(variable->key);
            // Points into the map's own string, which stays in place when other keys are added;
            // setting this key again may invalidate it.
            variable->value = it == options.end() ? nullptr : it->second.c_str();
            return it != options.end();
        }
        // Reading the flag also clears it, so several setOption calls between two questions are
        // told as one change.
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
            *static_cast<bool*>(data) = std::exchange(optionsChanged, false);
            return true;
        case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
            // Unset, the request is refused, as by a front end that does not know it. Otherwise
            // bit 0 is the picture and bit 1 the sound: hidden answers 2, shown 3.
            if (!current || !current->videoShown) return false;
            *static_cast<int*>(data) = (*current->videoShown ? 1 : 0) | 2;
            return true;
        case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: {
            if (!current) return false;
            const auto* port = static_cast<const retro_controller_info*>(data);
            current->controllers.clear();
            for (unsigned i = 0; port->types && i < port->num_types; ++i) current->controllers.push_back(port->types[i].desc);
            return true;
        }
        case RETRO_ENVIRONMENT_SHUTDOWN:
            if (current) current->shutdownAsked = true;
            return true;
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
            return true;
        default:
            return false;
    }
}

// A null picture means "repeat the last frame" in libretro, so it changes nothing here. Rows lie
// pitch bytes apart, which may be more than width * 4; copying them one by one drops the padding,
// so that pixel (x, y) is at y * width + x.
void video(const void* data, unsigned width, unsigned height, size_t pitch) {
    if (!current || !data) return;
    ++current->framesShown;
    const std::vector<std::uint32_t> before = current->picture;
    current->width = width;
    current->height = height;
    current->picture.resize(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(current->picture.data() + static_cast<std::size_t>(y) * width,
                    static_cast<const char*>(data) + y * pitch, width * 4);
    if (current->picture != before) ++current->paintedFrames;
}

// Left and right samples alternate, so a frame loud on both sides adds 2 to loudSamples. Returning
// frames tells the core that the whole batch was taken.
size_t audioBatch(const int16_t* data, size_t frames) {
    if (!current) return frames;
    current->batches.push_back(frames);
    current->soundFrames += static_cast<std::int64_t>(frames);
    for (size_t i = 0; i < frames * 2; ++i)
        if (std::abs(data[i]) > 64) ++current->loudSamples;
    return frames;
}

void audioSample(int16_t, int16_t) {}
void inputPoll() {}
// Only port 0 has devices. A pad button is the bit of its id: with START (3) held padHeld is 8,
// and 8 >> 3 gives 1.
int16_t inputState(unsigned port, unsigned device, unsigned, unsigned id) {
    throwIf("input_state");
    if (port == 0 && device == RETRO_DEVICE_KEYBOARD) return id < keysHeld.size() && keysHeld[id] ? 1 : 0;
    if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
    return (padHeld >> id) & 1 ? 1 : 0;
}

// T comes from the slot, so the symbol is cast to the type declared in api; the compiler cannot
// check that it fits the export.
template <typename T>
void bind(void* library, T& slot, const char* name) {
    slot = reinterpret_cast<T>(dlsym(library, name));
    if (!slot) ADD_FAILURE() << "the core does not export " << name;
}

}  // namespace

std::filesystem::path CoreFrontEnd::corePath() {
    return std::filesystem::path(TARVO_BINARY_DIR) / "core" / "tarvo_libretro.so";
}

CoreFrontEnd::CoreFrontEnd(std::filesystem::path saveFolder, std::filesystem::path systemFolder,
                           const std::filesystem::path& core, unsigned optionsVersion)
    : optionsVersion(optionsVersion) {
    // The globals are set before the library is called, because the core may use the environment
    // callback as soon as it has it.
    current = this;
    saveFolderText = saveFolder.string();
    systemFolderText = systemFolder.string();
    padHeld = 0;
    keysHeld.assign(RETROK_LAST, false);
    options.clear();
    optionsChanged = false;
    library_ = dlopen((core.empty() ? corePath() : core).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        ADD_FAILURE() << "cannot open the core: " << dlerror();
        return;
    }
    bind(library_, api.set_environment, "retro_set_environment");
    bind(library_, api.set_video_refresh, "retro_set_video_refresh");
    bind(library_, api.set_audio_sample, "retro_set_audio_sample");
    bind(library_, api.set_audio_sample_batch, "retro_set_audio_sample_batch");
    bind(library_, api.set_input_poll, "retro_set_input_poll");
    bind(library_, api.set_input_state, "retro_set_input_state");
    bind(library_, api.init, "retro_init");
    bind(library_, api.deinit, "retro_deinit");
    bind(library_, api.get_system_info, "retro_get_system_info");
    bind(library_, api.get_system_av_info, "retro_get_system_av_info");
    bind(library_, api.load_game, "retro_load_game");
    bind(library_, api.unload_game, "retro_unload_game");
    bind(library_, api.run, "retro_run");
    bind(library_, api.reset, "retro_reset");
    bind(library_, api.serialize_size, "retro_serialize_size");
    bind(library_, api.serialize, "retro_serialize");
    bind(library_, api.unserialize, "retro_unserialize");
    api.set_environment(environment);
    api.set_video_refresh(video);
    api.set_audio_sample(audioSample);
    api.set_audio_sample_batch(audioBatch);
    api.set_input_poll(inputPoll);
    api.set_input_state(inputState);
    api.init();
    api.get_system_info(&system);
}

// The order matters: the game closes before the core shuts down, and the library goes after both,
// as api points into it. current is cleared last, so that what the core logs while closing still
// has an object to go to.
CoreFrontEnd::~CoreFrontEnd() {
    if (library_) {
        unload();
        api.deinit();
        dlclose(library_);
    }
    current = nullptr;
}

bool CoreFrontEnd::load(const std::filesystem::path& game) {
    if (!library_) return false;
    const std::string path = game.string();
    retro_game_info info{path.c_str(), nullptr, 0, nullptr};
    loaded_ = api.load_game(&info);
    // libretro defines these values only once a game is loaded, so a refused game leaves av as it
    // was.
    if (loaded_) api.get_system_av_info(&av);
    return loaded_;
}

void CoreFrontEnd::unload() {
    // Does nothing without a loaded game, so the destructor can call it after a test already has.
    if (loaded_) api.unload_game();
    loaded_ = false;
}

void CoreFrontEnd::run(std::uint32_t pad) {
    padHeld = pad;
    ++runs;
    api.run();
}

void CoreFrontEnd::key(unsigned retroKey, bool down) {
    if (retroKey < keysHeld.size()) keysHeld[retroKey] = down;
}

void CoreFrontEnd::setOption(const std::string& key, const std::string& value) {
    options[key] = value;
    optionsChanged = true;
}

void CoreFrontEnd::reset() { api.reset(); }

std::vector<std::uint8_t> CoreFrontEnd::save() {
    std::vector<std::uint8_t> state(api.serialize_size());
    if (!api.serialize(state.data(), state.size())) state.clear();
    return state;
}

bool CoreFrontEnd::restore(const std::vector<std::uint8_t>& state) {
    return api.unserialize(state.data(), state.size());
}

bool CoreFrontEnd::logged(const std::string& part) const {
    // Lines begin with their level, so "ERROR" finds any error line, but also a message that
    // contains that word.
    for (const std::string& line : log)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace tarvo::testing
