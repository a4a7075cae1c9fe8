// Debian's RetroArch run on a game with a core, under a virtual X display of its own, in a home
// folder of the test's: it loads the state in home/states/ as the game starts (when there is one),
// runs a number of frames and takes a screenshot of the last.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/core_fixture.h"
#include "core/core_front_end.h"
#include "support/temp_folder.h"
#include "tools/tool_fixture.h"

namespace tarvo::testing {

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The exit status; RetroArch's output is in home/retroarch.log. environment: assignments put
// before the command ("NAME=value ..."); config: lines added to its retroarch.cfg.
inline int runRetroArch(const TempFolder& home, const std::filesystem::path& core, const std::filesystem::path& trv,
                        int frames, const std::filesystem::path& shot, const std::string& environment = "",
                        const std::string& config = "") {
    const std::string h = home.path().string();
    home.write("retroarch.cfg",
               "gamemode_enable = \"false\"\n"
               "audio_driver = \"null\"\naudio_enable = \"false\"\n"
               "video_driver = \"gl\"\nvideo_vsync = \"false\"\nvideo_gpu_screenshot = \"false\"\n"
               "menu_driver = \"rgui\"\npause_nonactive = \"false\"\nconfig_save_on_exit = \"false\"\n"
               "history_list_enable = \"false\"\n"
               "savestate_auto_load = \"true\"\nsavestate_auto_save = \"false\"\n"
               "savestate_directory = \"" + h + "/states\"\nsavefile_directory = \"" + h + "/saves\"\n"
               "screenshot_directory = \"" + h + "\"\n" + config);
    // TMPDIR: run-ahead's secondary instance copies the core to retroarch_temp/ in the temporary
    // folder under the core's own name; two runs at once (parallel tests or test trees) sharing
    // /tmp overwrote each other's copy while it was loaded, and RetroArch died of SIGBUS or SIGSEGV.
    const std::string command =
        "cd " + quoted(home.path()) + " && HOME=" + quoted(home.path()) + " XDG_CONFIG_HOME=" + quoted(home.path()) +
        " TMPDIR=" + quoted(home.path()) +
        " timeout 300 bash " + quoted(std::filesystem::path(TARVO_SOURCE_DIR) / "tests/support/own-display.sh") +
        " env " + environment + " dbus-run-session -- retroarch -v -c " + quoted(home.path() / "retroarch.cfg") +
        " -L " + quoted(core) + " " + quoted(trv) + " --max-frames=" + std::to_string(frames) +
        " --max-frames-ss --max-frames-ss-path=" + quoted(shot) + " > " + quoted(home.path() / "retroarch.log") +
        " 2>&1";
    return tools::testing::runCommand(command);
}

// A screenshot as 0x00RRGGBB pixels (empty when it does not convert), by way of home/shot.rgb.
inline std::vector<std::uint32_t> screenshotPixels(const TempFolder& home, const std::filesystem::path& shot) {
    const std::filesystem::path rgbFile = home.path() / "shot.rgb";
    if (tools::testing::runCommand("convert " + quoted(shot) + " -depth 8 rgb:" + quoted(rgbFile)) != 0) return {};
    const std::string rgb = home.read("shot.rgb");
    std::vector<std::uint32_t> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (static_cast<std::uint8_t>(rgb[3 * i]) << 16) | (static_cast<std::uint8_t>(rgb[3 * i + 1]) << 8) |
                    static_cast<std::uint8_t>(rgb[3 * i + 2]);
    return pixels;
}

// Pixels of two pictures that differ (all of the larger one's where their sizes differ).
inline std::size_t differingPixels(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& expected) {
    if (shown.size() != expected.size()) return std::max(shown.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differing += shown[i] != (expected[i] & 0xFFFFFF);
    return differing;
}

// A state saved in a scene by our front end is loaded by RetroArch as the game starts, and the
// screenshot it takes after 60 frames is the picture our front end shows 60 frames after the same
// state, pixel for pixel: the score line, the scene's picture and the hint of its open window.
// The screenshot is kept in e2e-shots/RetroArchEndToEnd/.
inline void showsSceneFromSavedState(const TempFolder& home, const std::string& environment) {
    namespace fs = std::filesystem;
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

    const fs::path shot = home.path() / "shot.png";
    ASSERT_EQ(runRetroArch(home, CoreFrontEnd::corePath(), trv, 60, shot, environment), 0) << home.read("retroarch.log");
    ASSERT_TRUE(fs::exists(shot)) << home.read("retroarch.log");
    EXPECT_NE(home.read("retroarch.log").find("demo.state.auto"), std::string::npos) << "RetroArch loaded the state";
    // Kept for people to look at, with the other end-to-end screenshots.
    const fs::path kept = fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "RetroArchEndToEnd";
    fs::create_directories(kept);
    fs::copy_file(shot, kept / "scene.png", fs::copy_options::overwrite_existing);

    const std::vector<std::uint32_t> shown = screenshotPixels(home, shot);
    ASSERT_EQ(shown.size(), expected.size()) << "the screenshot is the core's own picture at its base size";
    EXPECT_EQ(differingPixels(shown, expected), 0u);
}

}  // namespace tarvo::testing
