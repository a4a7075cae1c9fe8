// The demo game played from its title to its title again with a game controller alone, through
// tarvo-sim --joystick: a credit and the start, a life lost and a message box closed with
// button 1, a continue, the ending and the credits, and Guide back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace tarvo::tools {
namespace {

using testing::GameFolder;

// What each trace line of one kind says, in order.
std::vector<std::string> linesOf(const std::string& trace, const std::string& kind) {
    std::vector<std::string> picked;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"kind\":\"" + kind + "\"") != std::string::npos) picked.push_back(line);
    return picked;
}

// Only joystick inputs. Boxes stay open for ten minutes unless button 1 closes them.
constexpr const char* kPadOnly = R"(messagebox 600 s
at 500 tap Back
at 1 s tap Start
# scene 1: the first try at the window is missed, the second one passes
when scene demo-scene1.txt reaches 3.5 s time 2 tap StickUp
# scene 2: the first window is missed: the fall, and "Missed!" until button 1
when scene demo-scene2.txt reaches 11 s tap Button1
# scene 3: the last life goes at its first window; Start continues, and the scene is won
when screen frmGenericContinue opens tap Start
when scene demo-scene3.txt reaches 3.5 s time 2 tap StickRight
when scene demo-scene3.txt reaches 8.5 s tap StickDown
# after the ending and the credits, the attract movie again: Guide leads to the menu
when screen Attract opens time 2 tap Guide
)";

TEST(GamepadSim, DemoGamePlayedWithAGamepadAlone) {
    const std::filesystem::path demo = std::filesystem::path(TARVO_SOURCE_DIR) / "demo/game/demo.trv";
    if (!std::filesystem::exists(demo)) GTEST_SKIP() << "no demo game in this tree";
    GameFolder work;
    work.write("pad.txt", kPadOnly);
    std::string trace;
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-sim") + " " + demo.string() +
                                      " --joystick --any-video --input " + work.path("pad.txt").string(),
                                  &trace),
              0)
        << trace;

    const std::vector<std::string> opens = linesOf(trace, "open");
    const std::vector<std::string> expected = {
        R"("screen":"frmShowMovie","mode":"Attract")", R"("screen":"frmMain","scene":"demo-scene1.txt")",
        R"("screen":"frmMain","scene":"demo-scene2.txt")", R"("screen":"frmMain","scene":"demo-scene3.txt")",
        R"("screen":"frmGenericContinue")",             R"("screen":"frmMain","scene":"demo-scene3.txt")",
        R"("screen":"frmShowMovie","mode":"Ending")",   R"("screen":"frmShowMovie","mode":"Credits")",
        R"("screen":"frmShowMovie","mode":"Attract")",  R"("screen":"frmMainMenu")",
    };
    ASSERT_EQ(opens.size(), expected.size()) << trace;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NE(opens[i].find(expected[i]), std::string::npos) << opens[i];

    // The box closed when button 1 was let go, 100 ms after it went down, not after ten minutes.
    const auto messages = linesOf(trace, "message");
    ASSERT_EQ(messages.size(), 1u) << trace;
    EXPECT_NE(messages[0].find(R"("text":"Missed!")"), std::string::npos);
    const std::string state = trace.substr(trace.rfind("{\"t\":"));
    // Scene 3 after the continue, from a score of 0: 300 + 500 and an extra life.
    for (const char* field : {R"("end":"menu")", R"("score":800)", R"("lives":4)", R"("continuesLeft":1)",
                              R"("credits":-1)", R"("useJoystick":-1)"})
        EXPECT_NE(state.find(field), std::string::npos) << field << "\n" << state;
    const auto saves = linesOf(trace, "save");
    ASSERT_EQ(saves.size(), 1u) << trace;
    EXPECT_NE(saves[0].find(R"("value":800)"), std::string::npos);
    const long endMs = std::stol(state.substr(5));
    EXPECT_LT(endMs, 120'000) << "a box waited for its ten minutes";
}

}  // namespace
}  // namespace tarvo::tools
