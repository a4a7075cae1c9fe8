// Debian's RetroArch with run-ahead of one frame (single instance) and the desktop keys: three
// presses of key 1 on the keyboard (X events, RetroArch's own X input) give three credits, as in
// our own front end. The screenshot is kept in e2e-shots/RetroArchEndToEnd/.
#include <gtest/gtest.h>

#include "core/retroarch_run.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using tools::testing::runCommand;

TEST(RetroArchRunAhead, replays_three_presses_of_key_one_as_three_credits) {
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
    // The keys go in once the game is loaded, each held, and let go, for far longer than a frame
    // of run-ahead takes on a busy machine (each restores a state); the screenshot is RetroArch's
    // own (F8), of the core's picture.
    const fs::path shot = home.path() / "shot.png";
    home.write("drive.sh",
               "retroarch -v -c '" + h + "/retroarch.cfg' -L '" + CoreFrontEnd::corePath().string() + "' '" +
                   trv.string() + "' > '" + h + "/retroarch.log' 2>&1 &\n"
               "ra=$!\n"
               "for i in $(seq 1 600); do w=$(xdotool search --name RetroArch 2>/dev/null | head -1); "
               "[ -n \"$w\" ] && grep -q 'Run-Ahead\\|SET_CONTROLLER_INFO' '" + h + "/retroarch.log' && break; sleep 0.1; done\n"
               "xdotool windowfocus \"$w\"\n"
               "for k in 1 2 3; do xdotool keydown 1; sleep 2.5; xdotool keyup 1; sleep 2.5; done\n"
               "xdotool keydown F8; sleep 2.5; xdotool keyup F8\n"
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
    EXPECT_GT(yellowPixels(expected, retro::kBaseWidth, 0, 0, retro::kBaseWidth, 40), 100) << "our front end shows the credits";
    // The credit line: the top rows of the picture, over black.
    EXPECT_EQ(differingPixels(home, shot, expected, static_cast<std::size_t>(retro::kBaseWidth) * 40), 0)
        << "RetroArch's picture reads \"Credit(s) 3\" as ours does";
}

}  // namespace
}  // namespace tarvo::testing
