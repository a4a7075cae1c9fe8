// Debian's RetroArch with the core, under a virtual X display of its own: a state saved in a
// scene by our front end is loaded by RetroArch as the game starts, and the screenshot it takes
// after 60 frames is the picture our front end shows 60 frames after the same state, pixel for
// pixel: the score line, the scene's picture and the hint of its open window. The screenshot is
// kept in e2e-shots/RetroArchEndToEnd/. With run-ahead on and the desktop keys, three presses
// of key 1 on the keyboard (X events, RetroArch's own X input) give three credits.
#include <gtest/gtest.h>

#include <fstream>

#include "core/core_fixture.h"
#include "core/core_front_end.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using tools::testing::runCommand;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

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

    const std::string h = home.path().string();
    home.write("retroarch.cfg",
               "gamemode_enable = \"false\"\n"
               "audio_driver = \"null\"\naudio_enable = \"false\"\n"
               "video_driver = \"gl\"\nvideo_vsync = \"false\"\nvideo_gpu_screenshot = \"false\"\n"
               "menu_driver = \"rgui\"\npause_nonactive = \"false\"\nconfig_save_on_exit = \"false\"\n"
               "history_list_enable = \"false\"\n"
               "savestate_auto_load = \"true\"\nsavestate_auto_save = \"false\"\n"
               "savestate_directory = \"" + h + "/states\"\nsavefile_directory = \"" + h + "/saves\"\n"
               "screenshot_directory = \"" + h + "\"\n");
    const fs::path shot = home.path() / "shot.png";
    const std::string command =
        "cd " + quoted(home.path()) + " && HOME=" + quoted(home.path()) + " XDG_CONFIG_HOME=" + quoted(home.path()) +
        " timeout 300 bash " + quoted(fs::path(TARVO_SOURCE_DIR) / "tests/support/own-display.sh") +
        " dbus-run-session -- retroarch -v -c " + quoted(home.path() / "retroarch.cfg") + " -L " +
        quoted(CoreFrontEnd::corePath()) + " " + quoted(trv) + " --max-frames=60 --max-frames-ss --max-frames-ss-path=" +
        quoted(shot) + " > " + quoted(home.path() / "retroarch.log") + " 2>&1";
    ASSERT_EQ(runCommand(command), 0) << home.read("retroarch.log");
    ASSERT_TRUE(fs::exists(shot)) << home.read("retroarch.log");
    EXPECT_NE(home.read("retroarch.log").find("demo.state.auto"), std::string::npos) << "RetroArch loaded the state";
    // Kept for people to look at, with the other end-to-end screenshots.
    const fs::path kept = fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "RetroArchEndToEnd";
    fs::create_directories(kept);
    fs::copy_file(shot, kept / "scene.png", fs::copy_options::overwrite_existing);

    ASSERT_EQ(runCommand("convert " + quoted(shot) + " -depth 8 rgb:" + quoted(home.path() / "shot.rgb")), 0);
    const std::string rgb = home.read("shot.rgb");
    ASSERT_EQ(rgb.size(), expected.size() * 3) << "the screenshot is the core's own picture at its base size";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint32_t pixel = (static_cast<std::uint8_t>(rgb[3 * i]) << 16) |
                                    (static_cast<std::uint8_t>(rgb[3 * i + 1]) << 8) |
                                    static_cast<std::uint8_t>(rgb[3 * i + 2]);
        differing += pixel != (expected[i] & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0u);
}

TEST(RetroArchEndToEnd, run_ahead_replays_three_presses_of_key_one_as_three_credits) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "RetroArch cannot load a core built with the sanitizers; the plain build runs this test";
#endif
    TempFolder home;
    TempFolder demo;
    const fs::path trv = demoCopy(demo);
    ASSERT_FALSE(trv.empty());
    // What the credit line shows with three credits, from our own front end.
    std::vector<std::uint32_t> expected;
    {
        CoreFrontEnd front;
        front.setOption("tarvo_desktop_keys", "enabled");
        ASSERT_TRUE(front.load(trv));
        for (int press = 0; press < 3; ++press) {
            front.key(RETROK_1, true);
            front.runFrames(6);
            front.key(RETROK_1, false);
            front.runFrames(10);
        }
        expected = front.picture;
    }
    fs::create_directories(home.path() / "retroarch" / "config" / "Tarvo");
    home.write("retroarch/config/Tarvo/Tarvo.opt", "tarvo_desktop_keys = \"enabled\"\n");
    const std::string h = home.path().string(), core = CoreFrontEnd::corePath().parent_path().string();
    home.write("retroarch.cfg",
               "gamemode_enable = \"false\"\naudio_driver = \"null\"\naudio_enable = \"false\"\ninput_driver = \"x\"\n"
               "video_driver = \"gl\"\nvideo_gpu_screenshot = \"false\"\nmenu_driver = \"rgui\"\n"
               "pause_nonactive = \"false\"\nconfig_save_on_exit = \"false\"\nhistory_list_enable = \"false\"\n"
               "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"1\"\nrun_ahead_secondary_instance = \"false\"\n"
               "libretro_directory = \"" + core + "\"\nlibretro_info_path = \"" + core + "\"\n"
               "screenshot_directory = \"" + h + "\"\n");
    // The keys go in once RetroArch's window is there, each held for several of its frames
    // (run-ahead runs slowly); the screenshot is RetroArch's own (F8), of the core's picture.
    const fs::path shot = home.path() / "shot.png";
    home.write("drive.sh",
               "retroarch -v -c '" + h + "/retroarch.cfg' -L '" + CoreFrontEnd::corePath().string() + "' '" +
                   trv.string() + "' > '" + h + "/retroarch.log' 2>&1 &\n"
               "ra=$!\n"
               "for i in $(seq 1 600); do w=$(xdotool search --name RetroArch 2>/dev/null | head -1); "
               "[ -n \"$w\" ] && grep -q 'Run-Ahead\\|SET_CONTROLLER_INFO' '" + h + "/retroarch.log' && break; sleep 0.1; done\n"
               "sleep 2\nxdotool windowfocus \"$w\"\n"
               "for k in 1 2 3; do xdotool keydown 1; sleep 1; xdotool keyup 1; sleep 1; done\n"
               "xdotool keydown F8; sleep 1; xdotool keyup F8\n"
               "for i in $(seq 1 100); do ls '" + h + "'/demo*.png >/dev/null 2>&1 && break; sleep 0.1; done\n"
               "kill $ra; wait $ra\nmv '" + h + "'/demo*.png '" + shot.string() + "'\n");
    const std::string command = "cd " + quoted(home.path()) + " && HOME=" + quoted(home.path()) +
                                " XDG_CONFIG_HOME=" + quoted(home.path()) + " timeout 300 bash " +
                                quoted(fs::path(TARVO_SOURCE_DIR) / "tests/support/own-display.sh") +
                                " dbus-run-session -- bash " + quoted(home.path() / "drive.sh") + " > " +
                                quoted(home.path() / "drive.log") + " 2>&1";
    runCommand(command);
    ASSERT_TRUE(fs::exists(shot)) << home.read("drive.log") << home.read("retroarch.log");
    EXPECT_EQ(home.read("retroarch.log").find("Run-Ahead unavailable"), std::string::npos) << "run-ahead was on";
    const fs::path kept = fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "RetroArchEndToEnd";
    fs::create_directories(kept);
    fs::copy_file(shot, kept / "run-ahead-credits.png", fs::copy_options::overwrite_existing);
    ASSERT_EQ(runCommand("convert " + quoted(shot) + " -depth 8 rgb:" + quoted(home.path() / "shot.rgb")), 0);
    const std::string rgb = home.read("shot.rgb");
    ASSERT_EQ(rgb.size(), expected.size() * 3);
    // The credit line: the top rows of the picture, over black.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(retro::kBaseWidth) * 40; ++i) {
        const std::uint32_t pixel = (static_cast<std::uint8_t>(rgb[3 * i]) << 16) |
                                    (static_cast<std::uint8_t>(rgb[3 * i + 1]) << 8) |
                                    static_cast<std::uint8_t>(rgb[3 * i + 2]);
        differing += pixel != (expected[i] & 0xFFFFFF);
    }
    EXPECT_GT(yellowPixels(expected, retro::kBaseWidth, 0, 0, retro::kBaseWidth, 40), 100) << "our front end shows the credits";
    EXPECT_EQ(differing, 0u) << "RetroArch's picture reads \"Credit(s) 3\" as ours does";
}

}  // namespace
}  // namespace tarvo::testing
