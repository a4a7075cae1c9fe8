// The real program on a downloaded game that is hostile where the program once hung or wrote
// outside: a FIFO as its high-score file and as its scene script, and a high-score name that
// leads out through a linked folder. Played with xdotool on an X display of its own: one box
// with both warnings, the start screen, key 2, one box naming the script, the start screen
// again; nothing outside the game's folder is written. Screenshots go to e2e-shots/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "e2e/x_desktop.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr Rect kMenuList{8, 56, 153, 188};

TEST(HostileProgram, FifosAndALinkOutGiveTheirMessagesAndTheGameGoesOn) {
    const std::string unique = std::to_string(std::random_device{}());
    const fs::path folder = fs::temp_directory_path() / ("tarvo_hostile_" + unique);
    const fs::path outside = fs::temp_directory_path() / ("tarvo_hostile_outside_" + unique);
    fs::create_directories(folder);
    fs::create_directories(outside);
    struct Cleanup {
        fs::path a, b;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(a, ec);
            fs::remove_all(b, ec);
        }
    } cleanup{folder, outside};
    fs::copy_file(fs::path(TARVO_BINARY_DIR) / "bin" / "tarvo", folder / "tarvo");
    std::ofstream(folder / "g.trv") << "game_name Hostile\nhighscore_file g.hi\nhighscore_file sub\\notes.txt\n"
                                       "scene s.txt\n";
    ASSERT_EQ(::mkfifo((folder / "g.hi").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder / "s.txt").c_str(), 0644), 0);
    fs::create_directory_symlink(outside, folder / "sub");

    XServer server;
    Desktop desktop(server.display(), fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "HostileProgram");
    Process program({(folder / "tarvo").string()}, server.display(), desktop.folder() / "tarvo.log");
    std::size_t mapped = 0;
    const WindowId menu = desktop.waitForNewWindow("^Tarvo v0\\.01$", mapped, 60s);
    desktop.focus(menu);
    desktop.click(menu, kMenuList.x + 20, kMenuList.y + 8);
    desktop.key("alt+p");

    // One box for both refused high-score files, then the start screen.
    const WindowId warnings = desktop.waitForNewWindow("^Tarvo$", mapped, 30s);
    desktop.shot(warnings, "warnings");
    desktop.focus(warnings);
    desktop.key("Return");
    const WindowId start = desktop.waitForNewWindow("^Hostile$", mapped, 30s);
    desktop.shot(start, "start-screen");
    EXPECT_EQ(desktop.windows("^Tarvo$").size(), 0u) << "a second warning box: " << desktop.describe();

    // Key 2: the scene script is a FIFO; the game screen says so and the game ends.
    desktop.watchInside(start);
    std::size_t screens = 0;
    desktop.focus(start);
    desktop.key("1");
    desktop.key("2");
    const WindowId refusal = desktop.waitForNewWindow("^Tarvo$", mapped, 30s);
    desktop.shot(refusal, "scene-refused");
    desktop.focus(refusal);
    desktop.key("Return");
    // The start screen again, inside the same window.
    desktop.waitForNewChild(screens, 30s);
    EXPECT_EQ(desktop.caption(start), "Hostile");
    desktop.shot(start, "start-screen-again");
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(fs::is_empty(outside)) << "something was written outside the game's folder";
    EXPECT_EQ(fs::status(folder / "g.hi").type(), fs::file_type::fifo);
    const std::string log = [&] {
        std::ifstream in(desktop.folder() / "tarvo.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(log.find("X11 connection"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvo::e2e
