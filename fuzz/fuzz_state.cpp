// Offers the core states through retro_unserialize, as a front end passes a state file on:
// random bytes, and states of a real game (the demo, in its first and second scene) cut short,
// with bits flipped, or with fields set to any value. Whatever a state holds, the core must
// refuse it or take it up, and then go on playing.
#include <libretro.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "retro/core_state.h"

namespace {

namespace fs = std::filesystem;
using tarvo::retro::SavedState;

std::vector<std::vector<std::uint8_t>> bases;  // states of the demo
fs::path folder;

void RETRO_CALLCONV quiet(retro_log_level, const char*, ...) {}

bool RETRO_CALLCONV environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: return true;
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
            static_cast<retro_log_callback*>(data)->log = quiet;
            return true;
        default: return false;
    }
}
void RETRO_CALLCONV video(const void*, unsigned, unsigned, size_t) {}
size_t RETRO_CALLCONV audio(const int16_t*, size_t frames) { return frames; }
void RETRO_CALLCONV poll() {}
// Credit (Select), Start, then Up through the first scene's window; nothing after.
unsigned frameCount = 0;
int16_t RETRO_CALLCONV input(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
    if (frameCount < 6) return id == RETRO_DEVICE_ID_JOYPAD_SELECT;
    if (frameCount >= 16 && frameCount < 22) return id == RETRO_DEVICE_ID_JOYPAD_START;
    if (frameCount >= 222 && frameCount < 252) return id == RETRO_DEVICE_ID_JOYPAD_UP;
    return 0;
}

void run(unsigned frames) {
    for (unsigned i = 0; i < frames; ++i, ++frameCount) retro_run();
}

std::vector<std::uint8_t> serialized() {
    std::vector<std::uint8_t> state(retro_serialize_size());
    if (!retro_serialize(state.data(), state.size())) std::abort();
    return state;
}

// Reads fuzz bytes in turn; zeros once they run out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::uint64_t take(int count) {
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i) v = v << 8 | (at < size ? data[at++] : 0);
        return v;
    }
    bool empty() const { return at >= size; }
    std::string text() {
        const std::size_t n = std::min<std::size_t>(take(1), size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

double anyDouble(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void edit(SavedState& s, Bytes& in) {
    const std::uint64_t v = in.take(8);
    const auto i16 = static_cast<std::int16_t>(v);
    const auto i32 = static_cast<std::int32_t>(v);
    const auto i64 = static_cast<std::int64_t>(v);
    tarvo::GameState& g = s.at.game;
    tarvo::ScenePlayer& p = s.at.scene;
    switch (in.take(1) % 24) {
        case 0: s.frame = i64 % 4096 + s.at.frame; break;  // mostly near, as a real state is
        case 1: s.frame = i64; break;
        case 2: s.at.frame = i64 % 4096; break;
        case 3: s.at.ms = i64 % 100000; break;
        case 4: s.at.screen = static_cast<tarvo::ScreenId>(i32 % 8); break;
        case 5: s.at.input = static_cast<std::uint32_t>(v); break;
        case 6: s.ended = v & 1; s.left = v & 2; break;
        case 7: g.sceneIndex = i16; break;
        case 8: g.sceneCount = i16; break;
        case 9: g.credits = i16; g.lives = static_cast<std::int16_t>(v >> 16); break;
        case 10: g.continuesLeft = i16; g.score = static_cast<std::int32_t>(v >> 16); break;
        case 11: g.movieMode = static_cast<tarvo::MovieMode>(i16); break;
        case 12: g.useJoystick = i16; break;
        case 13: g.currentScene = g.sceneFiles[v % g.sceneFiles.size()]; break;
        case 14: g.currentScene = in.text(); break;
        case 15: p.eventLine = i16; break;
        case 16: p.eventOpen = i16; p.screenClosed = static_cast<std::int16_t>(v >> 16); break;
        case 17: (v & 1 ? p.sceneStart : p.sceneEnd) = anyDouble(in.take(8)); break;
        case 18: (v & 1 ? p.eventStart : p.playUntil) = anyDouble(in.take(8)); break;
        case 19: p.videoPath = in.text(); break;
        case 20: p.sceneLines[v % p.sceneLines.size()] = in.text(); break;
        case 21: s.changes.push_back({s.at.frame + i64 % 4096, static_cast<std::uint32_t>(in.take(4))}); break;
        case 22: s.at.toggles.resize(v % 300); break;
        default: p.joyXMax = i32; p.seekPending = static_cast<std::int16_t>(v >> 32); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = fs::temp_directory_path() / ("fuzz_state_" + std::to_string(getpid()));
    const std::string command = "bash '" TARVO_SOURCE_DIR "/demo/generate.sh' '" + folder.string() + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::abort();
    std::atexit([] {
        retro_deinit();
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    retro_set_environment(environment);
    retro_set_video_refresh(video);
    retro_set_audio_sample_batch(audio);
    retro_set_input_poll(poll);
    retro_set_input_state(input);
    retro_init();
    const std::string trv = (folder / "demo.trv").string();
    retro_game_info game{trv.c_str(), nullptr, 0, nullptr};
    if (!retro_load_game(&game)) std::abort();
    run(400);  // late in the first scene, the window passed
    bases.push_back(serialized());
    run(240);  // the second scene
    bases.push_back(serialized());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Bytes in{data + 2, size - 2};
    const std::vector<std::uint8_t>& base = bases[data[1] % bases.size()];
    std::vector<std::uint8_t> offered;
    switch (data[0] % 4) {
        case 0: offered.assign(data + 2, data + size); break;
        case 1: offered.assign(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(in.take(4) % base.size())); break;
        case 2:
            offered = base;
            while (!in.empty()) {
                const std::uint64_t bit = in.take(4) % (offered.size() * 8);
                offered[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            }
            break;
        default: {
            std::string reason;
            auto state = tarvo::retro::decodeState(base.data(), base.size(), &reason);
            if (!state) std::abort();  // the core's own state must read
            while (!in.empty()) edit(*state, in);
            const std::string bytes = tarvo::retro::encodeState(*state);
            offered.assign(bytes.begin(), bytes.end());
        }
    }
    // As a front end hands a state file over: at least the size the core asks for.
    offered.resize(std::max(offered.size(), retro_serialize_size()), 0);
    if (retro_unserialize(offered.data(), offered.size())) {
        run(4);
        // The state taken up saves again, and that state is taken up as well.
        const std::vector<std::uint8_t> again = serialized();
        if (!retro_unserialize(again.data(), again.size())) std::abort();
        run(2);
    }
    return 0;
}
