// tarvo-front: a small libretro front end for Windows, for the tests under wine. It loads the
// core DLL as RetroArch does (environment first, then init, load, a run a frame) and plays the
// game from an input script, then writes what it saw.
//   tarvo-front CORE.dll GAME.trv SCRIPT OUT_FOLDER
// The script has one line a frame, the RetroPad's buttons held in it (a number of
// RETRO_DEVICE_ID_JOYPAD_* bits); between them "save NAME" writes the state as it stands,
// "load NAME" restores one, "picture NAME" writes the last picture (a PPM), all in OUT_FOLDER.
// At the end OUT_FOLDER/final.state is the state and OUT_FOLDER/run.txt tells the run. The
// front end's save folder is OUT_FOLDER/saves. Names are UTF-8, as RetroArch hands them over.
#include <libretro.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "system/files.h"

namespace {

namespace fs = std::filesystem;
using tarvo::files::pathOf;

// The core gets a bare pointer into this string, so run() fills it before the DLL is loaded and
// nothing changes it afterwards.
std::string saveFolder;
// The callbacks carry no user pointer, so they share their state with run() through these globals.
// Bit n stands for the button with id n.
std::uint32_t padHeld = 0;
// The last picture shown, rows packed without padding, one XRGB8888 pixel to an element.
std::vector<std::uint32_t> picture;
unsigned width = 0, height = 0;
long framesShown = 0, soundFrames = 0;
bool shutdownAsked = false;
std::FILE* logFile = nullptr;

// Adds no line end of its own, and writes to logFile unchecked, so the log must be open before the
// core can call this.
void logLine(retro_log_level level, const char* format, ...) {
    static const char* names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    va_list args;
    va_start(args, format);
    // The mask keeps the index inside the four names whatever level arrives.
    std::fprintf(logFile, "%s ", names[level & 3]);
    std::vfprintf(logFile, format, args);
    va_end(args);
}

bool environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
            static_cast<retro_log_callback*>(data)->log = logLine;
            return true;
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            // Other formats are refused because video() copies four bytes a pixel and the
            // "picture" command takes 8-bit channels out of them.
            return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
            *static_cast<const char**>(data) = saveFolder.c_str();
            return true;
        case RETRO_ENVIRONMENT_SHUTDOWN:
            // Only noted for run.txt; the script still plays to its end.
            shutdownAsked = true;
            return true;
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
        case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
            return true;
        default:
            return false;
    }
}

void video(const void* data, unsigned w, unsigned h, size_t pitch) {
    // In libretro a null picture means the last one is shown again: it stays as it is and the
    // frame isn't counted as shown.
    if (!data) return;
    ++framesShown;
    width = w;
    height = h;
    picture.resize(static_cast<std::size_t>(w) * h);
    // The pitch is in bytes and may exceed the visible row, so rows are copied one by one. With w
    // 320 and a pitch of 1536, each row gives 1280 bytes and the next starts 256 bytes further on.
    for (unsigned y = 0; y < h; ++y)
        std::memcpy(picture.data() + static_cast<std::size_t>(y) * w, static_cast<const char*>(data) + y * pitch, w * 4);
}
size_t audioBatch(const int16_t*, size_t frames) {
    soundFrames += static_cast<long>(frames);
    // Reports the whole batch as taken, so the core has nothing to send again.
    return frames;
}
void audioSample(int16_t, int16_t) {}
void inputPoll() {}
int16_t inputState(unsigned port, unsigned device, unsigned, unsigned id) {
    // With padHeld 9 (bits 0 and 3), ids 0 and 3 on the first port read 1 and the other buttons 0.
    return port == 0 && device == RETRO_DEVICE_JOYPAD && ((padHeld >> id) & 1) ? 1 : 0;
}

struct Core {
    HMODULE module;
    template <typename T>
    T get(const char* name) {
        auto* address = reinterpret_cast<void*>(::GetProcAddress(module, name));
        // The exception ends in main(), which prints it and returns 2.
        if (!address) throw std::runtime_error(std::string("the core does not export ") + name);
        return reinterpret_cast<T>(address);
    }
};

// A file that can't be opened gives an empty vector, not an error.
std::vector<char> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeAll(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Needs the five arguments main() has checked. Returns 0 when all went well, 1 when the game or a
// state failed, 2 when the DLL can't be loaded.
int run(const std::vector<std::string>& args) {
    const fs::path out = pathOf(args[4]);
    fs::create_directories(out / "saves");
    saveFolder = tarvo::files::textOf(out / "saves");
    logFile = _wfopen((out / "log.txt").c_str(), L"w");
    Core core{::LoadLibraryW(pathOf(args[1]).c_str())};
    if (!core.module) {
        std::cerr << "tarvo-front: cannot load " << args[1] << " (error " << ::GetLastError() << ")\n";
        return 2;
    }
    core.get<void (*)(retro_environment_t)>("retro_set_environment")(environment);
    core.get<void (*)(retro_video_refresh_t)>("retro_set_video_refresh")(video);
    core.get<void (*)(retro_audio_sample_t)>("retro_set_audio_sample")(audioSample);
    core.get<void (*)(retro_audio_sample_batch_t)>("retro_set_audio_sample_batch")(audioBatch);
    core.get<void (*)(retro_input_poll_t)>("retro_set_input_poll")(inputPoll);
    core.get<void (*)(retro_input_state_t)>("retro_set_input_state")(inputState);
    core.get<void (*)()>("retro_init")();
    const std::string game = args[2];
    // Only the path is handed over, with no data and size 0, so the core has to open the game
    // itself.
    retro_game_info info{game.c_str(), nullptr, 0, nullptr};
    if (!core.get<bool (*)(const retro_game_info*)>("retro_load_game")(&info)) {
        std::cerr << "tarvo-front: the core does not load " << game << "\n";
        return 1;
    }
    const auto runFrame = core.get<void (*)()>("retro_run");
    const auto stateSize = core.get<size_t (*)()>("retro_serialize_size");
    const auto serialize = core.get<bool (*)(void*, size_t)>("retro_serialize");
    const auto unserialize = core.get<bool (*)(const void*, size_t)>("retro_unserialize");
    const auto save = [&](const fs::path& file) {
        // The size is asked anew for each save, so the buffer fits what the core reports at that
        // moment.
        std::vector<char> state(stateSize());
        if (!serialize(state.data(), state.size())) return false;
        writeAll(file, state.data(), state.size());
        return true;
    };

    std::ifstream script(pathOf(args[3]));
    long frames = 0;
    int failures = 0;
    for (std::string line; std::getline(script, line);) {
        // A script with Windows line ends would otherwise leave "\r" on the last word, and so in a
        // file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word, name;
        words >> word >> name;
        if (word == "save") {
            if (!save(out / pathOf(name))) ++failures, std::cerr << "tarvo-front: no state saved at frame " << frames << "\n";
        } else if (word == "load") {
            const std::vector<char> state = readAll(out / pathOf(name));
            if (!unserialize(state.data(), state.size())) ++failures, std::cerr << "tarvo-front: " << name << " not restored\n";
        } else if (word == "picture") {
            std::ofstream ppm(out / pathOf(name), std::ios::binary);
            ppm << "P6\n" << width << " " << height << "\n255\n";
            // The top byte is dropped: 0x00112233 is written as the bytes 11, 22, 33.
            for (std::uint32_t pixel : picture) ppm.put(char(pixel >> 16)).put(char(pixel >> 8)).put(char(pixel));
        } else if (!word.empty()) {
            // Set before the frame runs, since the core asks for it through inputState()
            // meanwhile. The number is decimal; a word that is none throws and ends the run before
            // run.txt is written. Blank lines run no frame.
            padHeld = static_cast<std::uint32_t>(std::stoul(word));
            runFrame();
            ++frames;
        }
    }
    // The state must be taken while the game is still loaded.
    if (!save(out / "final.state")) ++failures;
    std::ofstream(out / "run.txt", std::ios::binary) << "frames " << frames << "\nshown " << framesShown << "\nsound " << soundFrames
                                   << "\nsize " << width << "x" << height << "\nshutdown " << shutdownAsked << "\n";
    core.get<void (*)()>("retro_unload_game")();
    core.get<void (*)()>("retro_deinit")();
    ::FreeLibrary(core.module);
    // Closed last, so that messages the core logs while unloading still have their file.
    std::fclose(logFile);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are taken as UTF-8, which pathOf() and the core's game path rely on.
    const std::vector<std::string> args = tarvo::files::utf8Arguments(argc, argv);
    if (args.size() != 5) {
        std::cerr << "usage: tarvo-front CORE.dll GAME.trv SCRIPT OUT_FOLDER\n";
        return 2;
    }
    try {
        return run(args);
    } catch (const std::exception& e) {
        std::cerr << "tarvo-front: " << e.what() << "\n";
        return 2;
    }
}
