// Debian's RetroArch with the core shows a scene from a state of our front end as our front end
// does (core/retroarch_run.h). With run-ahead (a state saved and restored every frame) and with
// rewind on (a state saved every frame), it plays the whole run and shows what our front end
// shows; the speed it ran at, from its frame count, is printed. The screenshots are kept in
// e2e-shots/RetroArchEndToEnd/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "core/retroarch_run.h"

namespace tarvo::testing {
namespace {

TEST(RetroArchEndToEnd, shows_a_scene_from_a_saved_state_as_our_front_end_does) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "RetroArch cannot load a core built with the sanitizers; the plain build runs this test";
#endif
    TempFolder home;
    showsSceneFromSavedState(home, "");
}

// The picture after 300 frames without input is one our front end shows near that frame (run-ahead
// shows frames ahead of the count).
TEST(RetroArchEndToEnd, plays_on_with_run_ahead_and_rewind_as_our_front_end_does) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "RetroArch cannot load a core built with the sanitizers; the plain build runs this test";
#endif
    namespace fs = std::filesystem;
    TempFolder demo;
    const fs::path trv = demoCopy(demo);
    ASSERT_FALSE(trv.empty());
    constexpr int kFrames = 300;
    std::vector<std::vector<std::uint32_t>> near;  // frames kFrames - 2 to kFrames + 3
    {
        CoreFrontEnd front;
        ASSERT_TRUE(front.load(trv));
        front.runFrames(kFrames - 3);
        for (int i = 0; i < 6; ++i) {
            front.runFrames(1);
            near.push_back(front.picture);
        }
    }
    // RetroArch finds what the core's states can do in its .info, beside the core.
    const std::string core = CoreFrontEnd::corePath().parent_path().string();
    const std::string info = "video_scale = \"1.0\"\nlibretro_directory = \"" + core + "\"\nlibretro_info_path = \"" +
                             core + "\"\n";
    const struct {
        const char* name;
        std::string config;
    } cases[] = {
        {"run-ahead-1", "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"1\"\n"},
        {"run-ahead-2-secondary",
         "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\nrun_ahead_secondary_instance = \"true\"\n"},
        {"rewind", "rewind_enable = \"true\"\nrewind_granularity = \"1\"\n"},
    };
    const fs::path kept = fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "RetroArchEndToEnd";
    fs::create_directories(kept);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const fs::path shot = home.path() / "shot.png";
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(runRetroArch(home, CoreFrontEnd::corePath(), trv, kFrames, shot, "", info + c.config), 0)
            << home.read("retroarch.log");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(fs::exists(shot)) << home.read("retroarch.log");
        fs::copy_file(shot, kept / (std::string(c.name) + ".png"), fs::copy_options::overwrite_existing);
        const std::string log = home.read("retroarch.log");
        EXPECT_EQ(log.find("unavailable"), std::string::npos) << log;
        EXPECT_EQ(log.find("the save state is refused"), std::string::npos) << log;
        const std::vector<std::uint32_t> shown = screenshotPixels(home, shot);
        int match = -3;
        for (std::size_t i = 0; i < near.size(); ++i)
            if (differingPixels(shown, near[i]) == 0) match = static_cast<int>(i) - 2;
        EXPECT_GE(match, -2) << "RetroArch shows a frame of our run near frame " << kFrames;
        std::printf("%s: %d frames in %.1f s with RetroArch's start and end (%.0f frames a second unthrottled), "
                    "the last picture our frame %d%+d\n",
                    c.name, kFrames, seconds, kFrames / seconds, kFrames, match);
    }
}

}  // namespace
}  // namespace tarvo::testing
