// The real program shows the demo's captions over the lower part of the picture, on the dark box
// it draws for them, at the stage's first size and fullscreen; C turns them off, and the choice
// is kept in the settings. Screenshots go to e2e-shots/<test name>/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "e2e/program_folder.h"
#include "e2e/x_desktop.h"
#include "platform/stage_text.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The caption box's colour and its text's, as the X server gives them back.
bool boxColour(int r, int g, int b) {
    const int box = platform::kCaptionBox & 0xFF;
    return std::abs(r - box) <= 2 && std::abs(g - box) <= 2 && std::abs(b - box) <= 2;
}
bool white(int r, int g, int b) { return std::min({r, g, b}) > 235; }

TEST(CaptionsE2E, ShowUnderThePictureAtFirstSizeAndFullscreenAndCTurnsThemOff) {
    XServer server;
    ProgramFolder folder;
    Desktop desktop(server.display(), fs::path(TARVO_BINARY_DIR) / "e2e-shots" /
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Process program({folder.program().string(), (folder.path() / "demo.trv").string()}, server.display(),
                    desktop.folder() / "tarvo.log");
    std::size_t mapped = 0;
    const WindowId stage = desktop.waitForNewWindow("^Tarvo Demo$", mapped, 60s);
    desktop.focus(stage);
    // The lower third of the stage, where the captions lie; its upper two thirds hold none.
    const auto part = [&](bool lower) {
        const Rect r = desktop.geometry(stage);
        return desktop.grab(stage, {0, lower ? r.height * 2 / 3 : 0, r.width, r.height / 3});
    };
    const auto captioned = [&] {
        const Image lower = part(true);
        return lower.fraction(boxColour) > 0.03 && lower.fraction(white) > 0.003;
    };

    waitUntil("the attract movie's captions", 30s, captioned);
    const Image first = desktop.shot(stage, "captions-first-size");
    EXPECT_EQ(first.width, 475) << "the stage at 1x, its first size on the 1280x1024 screen";
    EXPECT_LT(part(false).fraction(boxColour), 0.01) << "a caption box above the picture's lower part";

    desktop.key("F11");
    waitUntil("fullscreen", 10s, [&] { return desktop.geometry(stage).width == 1280; });
    waitUntil("the captions, fullscreen", 30s, captioned);
    const Image full = desktop.shot(stage, "captions-fullscreen");
    EXPECT_GT(part(true).fraction(white) * full.width * full.height, 2.0 * first.width * first.height * 0.003)
        << "the captions did not grow with the stage";

    const double on = part(true).fraction(boxColour);
    desktop.key("c");
    waitUntil("the captions to go", 10s, [&] { return part(true).fraction(boxColour) < on / 4; });
    desktop.shot(stage, "captions-off");

    desktop.keyDown("Escape");  // leaves the title: the program ends, its settings saved
    waitUntil("the program to end", 30s, [&] { return !program.running(); }, 10);
    desktop.keyUp("Escape");
    std::ifstream settings(desktop.folder() / "home" / ".config" / "tarvo" / "tarvo.conf");
    const std::string kept((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(kept.find("captions=off"), std::string::npos) << kept;
}

}  // namespace
}  // namespace tarvo::e2e
