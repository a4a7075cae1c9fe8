// The key loop that the start screen, the movie screen in attract mode and the continue screen
// share: every case runs on all three.
#include <gtest/gtest.h>

#include <tuple>

#include "front_end.h"

namespace tarvo::testing {
namespace {

using platform::VK_1;
using platform::VK_2;
using platform::VK_ESCAPE;

// A game between two scenes, so that the resets can be told from the state they replace.
void prepareGame(SimRig& rig, ScreenId screen) {
    // Each value differs from what a fresh start gives: lives -1 against 3, continues 0 against 2,
    // scene 2 against 1, score 900 against 0. A reset that is left out, or one that happens when
    // it must not, therefore shows in the checks.
    GameState& g = rig.game;
    g.gameName = "Harbor Run";
    g.startLives = 3;
    g.startContinues = 2;
    g.sceneFiles[1] = "pier.txt";
    g.sceneFiles[2] = "docks.txt";
    g.sceneCount = 2;
    g.sceneIndex = 2;
    g.currentScene = "docks.txt";
    g.score = 900;
    g.lives = -1;
    g.continuesLeft = 0;
    // The tests open the movie screen directly, without the menu, so the attract movie and its
    // mode have to be put into the game state here.
    if (screen == ScreenId::Movie) {
        rig.touch("attract.avi");
        g.attractFile = "attract.avi";
        g.attractEnd = 1000;
        g.movieMode = MovieMode::Attract;
    }
}

// With a negative time the `down` flag is not looked at: the key is simply pressed before the run
// begins. From time 0 on, `down` chooses between a press and a release.
struct KeyEvent {
    std::int64_t at;  // -1: already held when the screen opens
    int key;
    bool down = true;
};

// `creditTexts` is the complete list, with the text shown at opening first. A press that leaves
// the count as it was adds no entry, which is why the two limit cases expect a single text.
struct KeyCase {
    const char* name;
    std::int16_t credits;
    std::vector<KeyEvent> script;
    ScreenId next;
    std::int16_t creditsAfter;
    std::vector<std::string> creditTexts;
    bool changedAtOpening = false;  // the first credit change came on the first pass
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Key 1 adds a credit and key 2 takes one, in that order within a pass: from 0 both together give
// 1, then 0, and the game opens. Key 2 also comes before Esc, so with 1 credit the pair ends in
// the game with 0. Key 2 does not ask for a credit, hence -1. At 32767 and -32768 the count stays
// put instead of wrapping round.
const KeyCase kKeyCases[] = {
    {"HeldKey1CountsOnce", 0, {{10, VK_1}, {3000, VK_ESCAPE}}, ScreenId::MainMenu, 1,
     {"Credit(s) 0", "Credit(s) 1"}},
    // The second press reads -127: its toggle is on.
    {"Key1PressedAgainCountsAgain", 0,
     {{10, VK_1}, {20, VK_1, false}, {30, VK_1}, {100, VK_ESCAPE}}, ScreenId::MainMenu, 2,
     {"Credit(s) 0", "Credit(s) 1", "Credit(s) 2"}},
    {"Key1HeldAtOpening", 0, {{-1, VK_1}, {50, VK_ESCAPE}}, ScreenId::MainMenu, 1,
     {"Credit(s) 0", "Credit(s) 1"}, true},
    {"Keys1And2InOnePass", 0, {{-1, VK_1}, {-1, VK_2}}, ScreenId::Game, 0,
     {"Credit(s) 0", "Credit(s) 1", "Credit(s) 0"}, true},
    {"Key2HeldAtOpening", 4, {{-1, VK_2}}, ScreenId::Game, 3, {"Credit(s) 4", "Credit(s) 3"},
     true},
    {"Key2WithNoCredit", 0, {{10, VK_2}}, ScreenId::Game, -1, {"Credit(s) 0", "Credit(s) -1"}},
    {"Keys2AndEscInOnePass", 1, {{10, VK_2}, {10, VK_ESCAPE}}, ScreenId::Game, 0,
     {"Credit(s) 1", "Credit(s) 0"}},
    {"EscKeepsCredits", 2, {{10, VK_ESCAPE}}, ScreenId::MainMenu, 2, {"Credit(s) 2"}},
    {"CreditsStopAtTheTop", 32767, {{10, VK_1}, {50, VK_ESCAPE}}, ScreenId::MainMenu, 32767,
     {"Credit(s) 32767"}},
    {"CreditsStopAtTheBottom", -32768, {{10, VK_2}}, ScreenId::Game, -32768,
     {"Credit(s) -32768"}},
};

// The screen and the key case are separate parameters, so a new row in the table is run on all
// three screens without further code.
class KeyPollTest : public ::testing::TestWithParam<std::tuple<ScreenId, KeyCase>> {};

TEST_P(KeyPollTest, CreditsAndHandOver) {
    const auto& [screen, c] = GetParam();
    SimRig rig;
    prepareGame(rig, screen);
    rig.game.credits = c.credits;
    // The whole script is laid out before the run. Keys held at opening are pressed at once, so
    // the first pass already finds them down; the others wait for their virtual time.
    for (const KeyEvent& e : c.script) {
        if (e.at < 0) {
            rig.sim.simKeys().press(e.key);
        } else if (e.down) {
            rig.sim.keyDownAt(e.at, e.key);
        } else {
            rig.sim.keyUpAt(e.at, e.key);
        }
    }
    // The log must be in place before the run, or the text set at opening would be missed. Its
    // handler writes into this object, so it also has to live until the run is over.
    LabelLog credits(rig.sim, screenName(screen), "lblCredits");

    // Only the screen under test is real. The one it hands over to is a stub, so the run stops
    // there and the game state stays as the key loop left it.
    rig.run(screen, frontEnd({screen}), 20'000);

    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{screen, c.next}));
    EXPECT_EQ(rig.game.credits, c.creditsAfter);
    EXPECT_EQ(credits.texts, c.creditTexts);
    // Equal times mean that no virtual time passed between the opening text and the first change,
    // so the keys were read before any wait. The size check protects the index 1. Rows without the
    // flag claim nothing about the times.
    if (c.changedAtOpening) {
        ASSERT_GE(credits.times.size(), 2u);
        EXPECT_EQ(credits.times[1], credits.times[0]);
    }
}

// The screen name in front keeps the test names unique, since each case name comes up once for
// every screen.
std::string caseName(const ::testing::TestParamInfo<KeyPollTest::ParamType>& info) {
    return std::string(screenName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(AllKeyScreens, KeyPollTest,
                         ::testing::Combine(::testing::Values(ScreenId::Start, ScreenId::Movie,
                                                              ScreenId::Continue),
                                            ::testing::ValuesIn(kKeyCases)),
                         caseName);

// A game controller beside the keys. Pad events hold or let go of joystick buttons; key events
// press keys. Only joystick mode reads the pad, and the keys keep working there.
constexpr int kBack = platform::kJoyButtonBack;
constexpr int kStart = platform::kJoyButtonStart;
constexpr int kGuide = platform::kJoyButtonGuide;

// Button 0 marks a key event, so a real button can't have that number. `down` counts for buttons
// only; a key event is a press that is never let go.
struct PadEvent {
    std::int64_t at;
    int button;  // a joystick button number, or 0 with a key
    bool down = true;
    int key = 0;
};

// `joystick` is the mode chosen in the game state and `attached` is whether a pad is plugged in.
// They are separate so that joystick mode without a pad, and a pad in keyboard mode, can both be
// tried.
struct PadCase {
    const char* name;
    bool joystick;
    bool attached;
    std::vector<PadEvent> script;
    ScreenId next;
    std::int16_t creditsAfter;
};
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

// In the first row two presses of Back give 2 credits and Start takes one, leaving 1. Back must be
// let go in between, both to count twice and to keep Start from meaning a return to the menu. In
// the row where Start comes first, the screen has already gone by 300, so Back adds nothing and
// the count stays at -1.
const PadCase kPadCases[] = {
    {"BackCountsEachPressStartStarts", true, true,
     {{10, kBack}, {200, kBack, false}, {300, kBack}, {400, kBack, false}, {500, kStart}},
     ScreenId::Game, 1},
    {"GuideReturnsToTheMenu", true, true, {{10, kGuide}}, ScreenId::MainMenu, 0},
    // Back held first inserts its credit; Start then does not start a game.
    {"BackThenStartReturnsToTheMenu", true, true, {{10, kBack}, {300, kStart}}, ScreenId::MainMenu, 1},
    {"BackAndStartInOnePass", true, true, {{10, kBack}, {10, kStart}}, ScreenId::MainMenu, 1},
    {"StartWinsOverALaterBack", true, true, {{10, kStart}, {300, kBack}}, ScreenId::Game, -1},
    {"KeysWorkBesideThePad", true, true, {{10, 0, true, platform::VK_1}, {50, 0, true, platform::VK_2}},
     ScreenId::Game, 0},
    {"KeysWorkWithoutAJoystick", true, false, {{10, 0, true, platform::VK_1}, {50, 0, true, platform::VK_ESCAPE}},
     ScreenId::MainMenu, 1},
    {"KeyboardModeIgnoresThePad", false, true,
     {{10, kBack}, {20, kStart}, {30, kGuide}, {500, 0, true, platform::VK_ESCAPE}}, ScreenId::MainMenu, 0},
};

class PadPollTest : public ::testing::TestWithParam<std::tuple<ScreenId, PadCase>> {};

TEST_P(PadPollTest, CreditsAndHandOver) {
    const auto& [screen, c] = GetParam();
    SimRig rig;
    prepareGame(rig, screen);
    rig.game.credits = 0;
    rig.game.useJoystick = c.joystick ? kTrue : kFalse;
    sim::SimJoystick& pad = rig.sim.simJoystick();
    if (c.attached) pad.attach();
    for (const PadEvent& e : c.script) {
        if (e.button == 0) {
            rig.sim.keyDownAt(e.at, e.key);
            continue;
        }
        // The bit and the direction are copied into the action, which runs later. Only this
        // button's bit changes, so buttons pressed by earlier events stay held: Back from 10 is
        // still down when Start arrives at 300.
        const std::uint32_t bit = platform::joyButtonBit(e.button);
        const bool down = e.down;
        rig.sim.at(e.at, [&pad, bit, down] { pad.state.wButtons = down ? pad.state.wButtons | bit : pad.state.wButtons & ~bit; });
    }

    rig.run(screen, frontEnd({screen}), 20'000);

    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{screen, c.next}));
    EXPECT_EQ(rig.game.credits, c.creditsAfter);
    // This asks for more than unchanged credits: in keyboard mode the pad's position must not be
    // read even once.
    if (!c.joystick) {
        EXPECT_EQ(pad.posReads, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKeyScreens, PadPollTest,
                         ::testing::Combine(::testing::Values(ScreenId::Start, ScreenId::Movie,
                                                              ScreenId::Continue),
                                            ::testing::ValuesIn(kPadCases)),
                         [](const auto& info) {
                             return std::string(screenName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// What key 2 resets differs: a new game starts over at the first scene; a continue replays the
// scene in which the last life was lost and keeps the continues that are left.
struct StartCase {
    ScreenId screen;
    std::int16_t sceneIndex;
    const char* currentScene;
    std::int16_t continuesLeft;
};
void PrintTo(const StartCase& c, std::ostream* os) { PrintTo(c.screen, os); }

class Key2ResetTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(Key2ResetTest, ResetsTheGame) {
    const StartCase& c = GetParam();
    SimRig rig;
    prepareGame(rig, c.screen);
    rig.sim.keyDownAt(10, VK_2);

    rig.run(c.screen, frontEnd({c.screen}), 20'000);

    // Without the hand-over to the game the values below would mean nothing, so the test stops
    // here if it did not happen.
    ASSERT_EQ(rig.opened.back(), ScreenId::Game);
    EXPECT_EQ(rig.game.score, 0);
    EXPECT_EQ(rig.game.lives, 3);
    EXPECT_EQ(rig.game.continuesLeft, c.continuesLeft);
    EXPECT_EQ(rig.game.sceneIndex, c.sceneIndex);
    EXPECT_EQ(rig.game.currentScene, c.currentScene);
}

// The first two rows expect the first scene and the 2 starting continues; the last expects the
// scene index 2 and the 0 continues that prepareGame set.
INSTANTIATE_TEST_SUITE_P(
    AllKeyScreens, Key2ResetTest,
    ::testing::Values(StartCase{ScreenId::Start, 1, "pier.txt", 2},
                      StartCase{ScreenId::Movie, 1, "pier.txt", 2},
                      StartCase{ScreenId::Continue, 2, "docks.txt", 0}),
    [](const auto& info) { return std::string(screenName(info.param.screen)); });

class EscTest : public ::testing::TestWithParam<ScreenId> {};

// The expected values are those of prepareGame, so a reset made before Esc is handled would be
// noticed.
TEST_P(EscTest, LeavesTheGameAsItWas) {
    SimRig rig;
    prepareGame(rig, GetParam());
    rig.sim.keyDownAt(10, VK_ESCAPE);

    rig.run(GetParam(), frontEnd({GetParam()}), 20'000);

    ASSERT_EQ(rig.opened.back(), ScreenId::MainMenu);
    EXPECT_EQ(rig.game.score, 900);
    EXPECT_EQ(rig.game.lives, -1);
    EXPECT_EQ(rig.game.continuesLeft, 0);
    EXPECT_EQ(rig.game.sceneIndex, 2);
    EXPECT_EQ(rig.game.currentScene, "docks.txt");
}

// The user's close box ends the loop and opens nothing.
TEST_P(EscTest, CloseBoxEndsTheProgram) {
    SimRig rig;
    prepareGame(rig, GetParam());
    const std::string name = screenName(GetParam());
    // The window exists only once the run has opened it, so it is looked up when the action fires
    // and not when it is scheduled.
    rig.sim.at(100, [&] { rig.sim.window(name)->userClose(); });

    EXPECT_EQ(rig.run(GetParam(), frontEnd({GetParam()}), 20'000), GetParam());
    EXPECT_EQ(rig.opened, std::vector<ScreenId>{GetParam()});
    // A run cut off by the time limit would also have opened just this one screen; this check
    // tells the two endings apart.
    EXPECT_FALSE(rig.sim.timeLimitReached());
}

INSTANTIATE_TEST_SUITE_P(AllKeyScreens, EscTest,
                         ::testing::Values(ScreenId::Start, ScreenId::Movie, ScreenId::Continue),
                         [](const auto& info) { return std::string(screenName(info.param)); });

}  // namespace
}  // namespace tarvo::testing
