// How long the libretro core takes to restore a save state, by how far the screen shown has
// played since it opened: on the demo game (its own videos) and on a game whose videos have a
// keyframe every 250 frames. For each, a state is saved at frames 60, 600, 3600 and 18000 of a
// run that idles on the title and of one that starts a game and then plays on without input
// (misses, continues, the title again), then restored a number of times: by the session that
// saved it, a frame after each restore (as run-ahead and rewind do), and by a session just
// loaded (as a state file). Prints the median and the 90th percentile of each.
//
//   bench_restore [--repeats N] [--frames F,F,...]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_play.h"
#include "retro/core_session.h"

namespace fs = std::filesystem;
using namespace tarvo::retro;

namespace {

std::unique_ptr<CoreSession> load(const fs::path& trv) {
    std::string error;
    auto session = CoreSession::load(trv, "", [](LogLevel, const std::string&) {}, &error);
    if (!session) std::fprintf(stderr, "%s: %s\n", trv.c_str(), error.c_str());
    return session;
}

std::string screenOf(const CoreSession& session) {
    switch (session.screen()) {
        case tarvo::ScreenId::Game: return session.game().currentScene;
        case tarvo::ScreenId::Movie: return "movie";
        case tarvo::ScreenId::Start: return "start screen";
        case tarvo::ScreenId::Continue: return "continue screen";
        default: return "ended";
    }
}

void measure(const char* name, const fs::path& trv, bool playing, const std::vector<long>& at, int repeats) {
    for (long frame : at) {
        auto session = load(trv);
        if (!session) std::exit(1);
        // A credit (Back) and Start, as a player starts a game; then nothing more.
        const InputWord back = 1u << 8, start = 1u << 9;
        while (session->frame() < frame) {
            const long f = session->frame();
            session->runFrame(!playing ? 0 : f < 6 ? back : f >= 16 && f < 22 ? start : 0);
        }
        std::vector<std::uint8_t> state(session->stateSize());
        if (!session->saveState(state.data(), state.size())) std::exit(1);
        // Warm: the same session restores, a frame after each restore, as run-ahead and rewind
        // do. Cold: a session of its own restores the state first thing, as a state file loaded.
        std::vector<double> warm, cold;
        auto timed = [&state](CoreSession& into, std::vector<double>& times) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!into.restoreState(state.data(), state.size())) std::exit(1);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        };
        for (int i = 0; i < repeats; ++i) {
            timed(*session, warm);
            session->runFrame(0);
            auto fresh = load(trv);
            if (!fresh) std::exit(1);
            timed(*fresh, cold);
        }
        const bench::Figures w = bench::figures(warm), c = bench::figures(cold);
        std::printf("  %-18s %-7s frame %5ld %-16s warm median %6.2f p90 %6.2f ms, cold median %6.2f p90 %6.2f ms\n",
                    name, playing ? "playing" : "title", frame, screenOf(*session).c_str(), w.median, w.p90, c.median,
                    c.p90);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int repeats = 11;
    std::vector<long> at{60, 600, 3600, 18000};
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeats") repeats = std::atoi(argv[++i]);
        if (arg == "--frames") {
            at.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) at.push_back(std::atol(item.c_str()));
        }
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_restore_" + std::to_string(getpid()));
    fs::create_directories(folder / "demo");
    const std::string generate = std::string(TARVO_SOURCE_DIR) + "/demo/generate.sh";
    if (std::system(("bash '" + generate + "' '" + (folder / "demo").string() + "' > /dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "the demo game cannot be made (%s)\n", generate.c_str());
        return 1;
    }
    const fs::path video = bench::makeVideo(folder, {"h264", 250, 40, true});
    std::ofstream(folder / "gop250.trv", std::ios::binary)
        << "game_name Keyframes\r\nlives 3\r\nattract_file " << video.filename().string() << " 0.0 39.0\r\n"
        << "scene play.txt\r\n";
    std::ofstream(folder / "play.txt", std::ios::binary)
        << "videofile " << video.filename().string() << "\r\nstarttime 0\r\nendtime 39\r\n"
        << "event 5 7 - UP!\r\nif_entry U\r\nscoremod 100\r\nend_entry\r\nif_miss\r\nlifemod -1\r\njump 1.0\r\n"
        << "end_entry\r\nend_event\r\n";
    std::printf("Restoring a save state: %d restores each; 60 frames a second; 640x480 H.264\n", repeats);
    for (bool playing : {false, true}) {
        measure("demo", folder / "demo/demo.trv", playing, at, repeats);
        measure("keyframe every 250", folder / "gop250.trv", playing, at, repeats);
    }
    fs::remove_all(folder);
    return 0;
}
