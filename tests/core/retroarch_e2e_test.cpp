// Debian's RetroArch with the core, under a virtual X display of its own: a state saved in a
// scene by our front end is loaded by RetroArch as the game starts, and the screenshot it takes
// after 60 frames is the picture our front end shows 60 frames after the same state, pixel for
// pixel: the score line, the scene's picture and the hint of its open window. With run-ahead
// (a state saved and restored every frame) and with rewind on (a state saved every frame),
// RetroArch plays the whole run and shows what our front end shows; the speed it ran at, from
// its frame count, is printed. The screenshots are kept in e2e-shots/RetroArchEndToEnd/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "core/core_fixture.h"
#include "core/core_front_end.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using tools::testing::runCommand;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// RetroArch on the game for `frames` frames under a display of its own, with the config lines
// given, and its screenshot of the last frame; home holds its settings, log and shot.png.
// Returns the seconds it took.
double runRetroArch(const TempFolder& home, const fs::path& trv, int frames, const std::string& config) {
    const std::string h = home.path().string();
    home.write("retroarch.cfg",
               "gamemode_enable = \"false\"\n"
               "audio_driver = \"null\"\naudio_enable = \"false\"\n"
               "video_driver = \"gl\"\nvideo_vsync = \"false\"\nvideo_gpu_screenshot = \"false\"\n"
               "video_scale = \"1.0\"\n"
               "menu_driver = \"rgui\"\npause_nonactive = \"false\"\nconfig_save_on_exit = \"false\"\n"
               "history_list_enable = \"false\"\n"
               "savestate_directory = \"" + h + "/states\"\nsavefile_directory = \"" + h + "/saves\"\n"
               "screenshot_directory = \"" + h + "\"\n" + config);
    const fs::path shot = home.path() / "shot.png";
    const std::string command =
        "cd " + quoted(home.path()) + " && HOME=" + quoted(home.path()) + " XDG_CONFIG_HOME=" + quoted(home.path()) +
        " timeout 300 bash " + quoted(fs::path(TARVO_SOURCE_DIR) / "tests/support/own-display.sh") +
        " dbus-run-session -- retroarch -v -c " + quoted(home.path() / "retroarch.cfg") + " -L " +
        quoted(CoreFrontEnd::corePath()) + " " + quoted(trv) + " --max-frames=" + std::to_string(frames) +
        " --max-frames-ss --max-frames-ss-path=" + quoted(shot) + " > " + quoted(home.path() / "retroarch.log") +
        " 2>&1";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runCommand(command), 0) << home.read("retroarch.log");
    EXPECT_TRUE(fs::exists(shot)) << home.read("retroarch.log");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The screenshot as 0x00RRGGBB pixels, kept for people to look at (empty when it is not the
// core's picture at its base size).
std::vector<std::uint32_t> screenshot(const TempFolder& home, const std::string& keepAs) {
    const fs::path shot = home.path() / "shot.png";
    const fs::path kept = fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "RetroArchEndToEnd";
    fs::create_directories(kept);
    std::error_code ec;
    fs::copy_file(shot, kept / keepAs, fs::copy_options::overwrite_existing, ec);
    if (runCommand("convert " + quoted(shot) + " -depth 8 rgb:" + quoted(home.path() / "shot.rgb")) != 0) return {};
    const std::string rgb = home.read("shot.rgb");
    if (rgb.size() != std::size_t{retro::kBaseWidth} * retro::kBaseHeight * 3) return {};
    std::vector<std::uint32_t> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (static_cast<std::uint8_t>(rgb[3 * i]) << 16) | (static_cast<std::uint8_t>(rgb[3 * i + 1]) << 8) |
                    static_cast<std::uint8_t>(rgb[3 * i + 2]);
    return pixels;
}

TEST(RetroArchEndToEnd, shows_a_scene_from_a_saved_state_as_our_front_end_does) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "RetroArch cannot load a core built with the sanitizers; the plain build runs this test";
#endif
    TempFolder home;
    const fs::path game = home.path() / "game";
    fs::create_directories(game);
    TempFolder demo;
    const fs::path source = demoCopy(demo);
    ASSERT_FALSE(source.empty());
    for (const auto& entry : fs::directory_iterator(demo.path())) fs::copy_file(entry.path(), game / entry.path().filename());
    const fs::path trv = game / "demo.trv";

    std::vector<std::uint32_t> expected;
    {
        CoreFrontEnd front;
        ASSERT_TRUE(front.load(trv));
        front.runFrames(6, pad(RETRO_DEVICE_ID_JOYPAD_SELECT));
        front.runFrames(10);
        front.runFrames(6, pad(RETRO_DEVICE_ID_JOYPAD_START));
        front.runFrames(200);  // the first scene, inside its window
        const std::vector<std::uint8_t> state = front.save();
        ASSERT_FALSE(state.empty());
        fs::create_directories(home.path() / "states");
        std::ofstream(home.path() / "states" / "demo.state.auto", std::ios::binary)
            .write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
        ASSERT_TRUE(front.restore(state));
        front.runFrames(60);
        expected = front.picture;
        ASSERT_GT(yellowPixels(expected, retro::kBaseWidth, 0, 0, retro::kBaseWidth, 40), 100) << "our front end shows the score line";
    }

    runRetroArch(home, trv, 60, "savestate_auto_load = \"true\"\nsavestate_auto_save = \"false\"\n");
    EXPECT_NE(home.read("retroarch.log").find("demo.state.auto"), std::string::npos) << "RetroArch loaded the state";
    const std::vector<std::uint32_t> shown = screenshot(home, "scene.png");
    ASSERT_EQ(shown.size(), expected.size()) << "the screenshot is the core's own picture at its base size";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differing += shown[i] != (expected[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
}

// Run-ahead restores a state every frame and runs the frames ahead unseen; rewind saves one every
// frame. The picture after 300 frames without input is one our front end shows near that frame
// (run-ahead shows frames ahead of the count).
TEST(RetroArchEndToEnd, plays_on_with_run_ahead_and_rewind_as_our_front_end_does) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "RetroArch cannot load a core built with the sanitizers; the plain build runs this test";
#endif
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
    const std::string info = "libretro_directory = \"" + core + "\"\nlibretro_info_path = \"" + core + "\"\n";
    const struct {
        const char* name;
        std::string config;
    } cases[] = {
        {"run-ahead-1", "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"1\"\n"},
        {"run-ahead-2-secondary",
         "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\nrun_ahead_secondary_instance = \"true\"\n"},
        {"rewind", "rewind_enable = \"true\"\nrewind_granularity = \"1\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const double seconds = runRetroArch(home, trv, kFrames, info + c.config);
        const std::string log = home.read("retroarch.log");
        EXPECT_EQ(log.find("unavailable"), std::string::npos) << log;
        EXPECT_EQ(log.find("the save state is refused"), std::string::npos) << log;
        const std::vector<std::uint32_t> shown = screenshot(home, std::string(c.name) + ".png");
        ASSERT_FALSE(shown.empty()) << "the screenshot is the core's own picture at its base size";
        int match = -3;
        for (std::size_t i = 0; i < near.size(); ++i) {
            std::size_t differing = 0;
            for (std::size_t p = 0; p < shown.size(); ++p) differing += shown[p] != (near[i][p] & 0xFFFFFF);
            if (differing == 0) match = static_cast<int>(i) - 2;
        }
        EXPECT_GE(match, -2) << "RetroArch shows a frame of our run near frame " << kFrames;
        std::printf("%s: %d frames in %.1f s with RetroArch's start and end (%.0f frames a second unthrottled), "
                    "the last picture our frame %d%+d\n",
                    c.name, kFrames, seconds, kFrames / seconds, kFrames, match);
    }
}

}  // namespace
}  // namespace tarvo::testing
