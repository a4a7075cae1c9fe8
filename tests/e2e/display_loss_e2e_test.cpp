// The X server going away while a scene plays (its video drawn by mpv's own X connection): the
// program ends at once with its own status and says why; it never crashes, and the high-score
// file stays whole. Each round has an X server of its own, which the test ends in the scene.
// TARVO_DISPLAY_LOSS_ROUNDS sets the number of rounds (20 by default; the crash it guards
// against came in 1 to 4 rounds of 8).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/start.h"
#include "e2e/x_desktop.h"
#include "support/temp_folder.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DisplayLoss, TheProgramEndsWithItsStatusWhenTheXServerGoesInAScene) {
    testing::TempFolder folder;
    const std::string video = (folder.path() / "v.mp4").string();
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -t 20 -an "
                             "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + video + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    folder.write("s.txt", "videofile v.mp4\nstarttime 0\nendtime 19\n");
    folder.write("g.trv", "game_name Lost\nhighscore_file g.hi\nscene s.txt\n");
    folder.write("g.hi", "1200\r\n");

    const char* asked = std::getenv("TARVO_DISPLAY_LOSS_ROUNDS");
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 20;
    std::map<int, int> statuses;  // exit status: rounds
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto server = std::make_unique<XServer>();
        const fs::path shots = fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "DisplayLoss";
        auto desktop = std::make_unique<Desktop>(server->display(), shots);
        Process program({(fs::path(TARVO_BINARY_DIR) / "bin" / "tarvo").string(), (folder.path() / "g.trv").string()},
                        server->display(), shots / "tarvo.log");
        std::size_t mapped = 0;
        const WindowId stage = desktop->waitForNewWindow("^Lost$", mapped, 60s);
        desktop->watchInside(stage);
        std::size_t screens = 0;
        desktop->focus(stage);
        desktop->key("1");
        desktop->key("2");
        desktop->waitForNewChild(screens, 30s);  // the game screen, its video playing
        desktop.reset();
        server.reset();  // the X server ends
        waitUntil("the program to end", 30s, [&] { return !program.running(); });
        ++statuses[program.exitStatus()];
        EXPECT_EQ(program.exitStatus(), kExitDisplayLost) << readFile(shots / "tarvo.log");
        EXPECT_NE(readFile(shots / "tarvo.log").find("tarvo: the connection to the display is lost; the program ends"),
                  std::string::npos)
            << readFile(shots / "tarvo.log");
        EXPECT_EQ(readFile(folder.path() / "g.hi"), "1200\r\n");
    }
    std::string figure;
    for (const auto& [status, count] : statuses)
        figure += " status " + std::to_string(status) + ": " + std::to_string(count);
    std::cout << "display lost in a scene, " << rounds << " rounds:" << figure << "\n";
}

}  // namespace
}  // namespace tarvo::e2e
