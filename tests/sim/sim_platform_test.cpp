// The simulated desktop's clock, timers, keys, joystick and message boxes: what every
// simulated test of the screens relies on.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/definition.h"
#include "platform/sim/sim_platform.h"
#include "support/temp_folder.h"

namespace tarvo::sim {
namespace {

using namespace tarvo::platform;

TEST(SimPlatform, TimersFireOnTheirPeriodInsideEventProcessingOnly) {
    SimPlatform sim;
    auto window = sim.createWindow("w");
    int fast = 0, slow = 0;
    window->addTimer("fast", 1, true)->onTimer([&] { ++fast; });
    window->addTimer("slow", 1000, true)->onTimer([&] { ++slow; });
    sim.pauseMs(5000);  // no event processing: nothing fires
    EXPECT_EQ(fast, 0);
    for (int i = 0; i < 2500; ++i) sim.processEvents();
    EXPECT_GE(fast, 2500 - 1);
    EXPECT_LE(fast, 2500);
    // The 1000 ms timer came due during the pause: it fires once at the first processing (5001),
    // not once per missed period, then keeps its period (6001, 7001).
    EXPECT_EQ(slow, 3);
}

TEST(SimPlatform, ATimerIsNotReenteredWhileItsHandlerRuns) {
    SimPlatform sim;
    auto window = sim.createWindow("w");
    int depth = 0, maxDepth = 0, calls = 0;
    window->addTimer("t", 1, true)->onTimer([&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        if (calls == 1)
            for (int i = 0; i < 10; ++i) sim.processEvents();
        --depth;
    });
    sim.processEvents();
    EXPECT_EQ(maxDepth, 1);
}

TEST(SimPlatform, ClosingAWindowStopsItsTimersAndPlayersAndCallsItsHandlerOnce) {
    SimPlatform sim;
    auto window = sim.createWindow("w");
    int ticks = 0, closes = 0;
    window->addTimer("t", 1, true)->onTimer([&] { ++ticks; });
    MediaPlayer* player = window->addMediaPlayer("m", {});
    window->onClose([&] { ++closes; });
    sim.connectingMs = 0;
    sim.mediaDuration = [](const std::string&) { return 100.0; };
    player->setURL("/x.mp4");
    sim.processEvents();
    window->close();
    window->close();
    int before = ticks;
    for (int i = 0; i < 10; ++i) sim.processEvents();
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(player->status(), kStatusStopped);
}

TEST(SimPlatform, APositionSetWhileConnectingPlaysOnFromTheMomentTheFileOpened) {
    SimPlatform sim;
    auto window = sim.createWindow("w");
    MediaPlayer* player = window->addMediaPlayer("m", {});
    sim.connectingMs = 30;
    sim.mediaDuration = [](const std::string&) { return 100.0; };
    player->setURL("/x.mp4");
    player->setCurrentPosition(5.0);
    sim.pauseMs(1000);  // nobody reads the player meanwhile
    EXPECT_NEAR(player->currentPosition(), 5.0 + 0.970, 1e-9);
}

TEST(SimPlatform, KeysReadHeldAndToggleStates) {
    SimPlatform sim;
    KeyState& keys = sim.keys();
    EXPECT_EQ(keys.GetKeyState(VK_1), 0);
    sim.simKeys().press(VK_1);
    EXPECT_EQ(keys.GetKeyState(VK_1), -127);  // held, toggle now on
    sim.simKeys().press(VK_1);                // a second press while held is no new press
    EXPECT_EQ(keys.GetKeyState(VK_1), -127);
    sim.simKeys().release(VK_1);
    EXPECT_EQ(keys.GetKeyState(VK_1), 1);
    sim.simKeys().press(VK_1);
    EXPECT_EQ(keys.GetKeyState(VK_1), -128);
    EXPECT_TRUE(keys.GetKeyState(VK_1) & 0x1000);
    sim.simKeys().release(VK_1);
    EXPECT_EQ(keys.GetKeyState(VK_1), 0);
}

TEST(SimPlatform, ScheduledInputLandsAtItsVirtualTime) {
    SimPlatform sim;
    sim.keyDownAt(10, VK_SPACE);
    sim.keyUpAt(20, VK_SPACE);
    while (sim.now() < 9) sim.processEvents();
    EXPECT_FALSE(sim.keys().GetKeyState(VK_SPACE) & 0x1000);
    sim.processEvents();
    EXPECT_TRUE(sim.keys().GetKeyState(VK_SPACE) & 0x1000);
    sim.pauseMs(10);  // scheduled input also lands while nothing processes events
    EXPECT_FALSE(sim.keys().GetKeyState(VK_SPACE) & 0x1000);
}

TEST(SimPlatform, JoystickReportsUnpluggedUntilAttached) {
    SimPlatform sim;
    JOYINFO info{};
    JOYCAPSA caps{};
    EXPECT_EQ(sim.joystick().joyGetPos(0, &info), JOYERR_UNPLUGGED);
    sim.simJoystick().attach();
    sim.simJoystick().state.wButtons = 5;
    EXPECT_EQ(sim.joystick().joyGetPos(0, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.wButtons, 5u);
    EXPECT_EQ(sim.joystick().joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wXmax, 65535u);
    sim.simJoystick().result = MMSYSERR_NODRIVER;
    EXPECT_EQ(sim.joystick().joyGetPos(0, &info), MMSYSERR_NODRIVER);
}

TEST(SimPlatform, MessageBoxesAreRecordedAndHoldTheClockForTheirTime) {
    SimPlatform sim;
    auto window = sim.createWindow("w");
    int ticks = 0;
    window->addTimer("t", 1, true)->onTimer([&] { ++ticks; });
    sim.messageBoxMs = 500;
    sim.messageBox("Hello", "Tarvo");
    ASSERT_EQ(sim.messages().size(), 1u);
    EXPECT_EQ(sim.messages()[0].title, "Tarvo");
    EXPECT_EQ(sim.messages()[0].text, "Hello");
    EXPECT_EQ(sim.now(), 500);
    EXPECT_EQ(ticks, 0);
}

// Joystick button 1 as OK: only while the platform is told so, and only a press that begins
// while the box is open, closed at its release.
struct OkCase {
    const char* name;
    bool joystickCloses;
    bool heldAtOpening;
    std::vector<std::pair<std::int64_t, bool>> button;  // (time after opening, held)
    std::int64_t closedAt;
};

TEST(SimPlatform, JoystickButton1ClosesAMessageBoxAtItsRelease) {
    const OkCase cases[] = {
        {"pressed and let go", true, false, {{100, true}, {250, false}}, 250},
        {"held from before needs a new press", true, true, {{100, false}, {300, true}, {400, false}}, 400},
        {"held and never let go", true, false, {{100, true}}, 1000},
        {"another button does nothing", true, false, {}, 1000},
        {"not told to: the box stays its time", false, false, {{100, true}, {250, false}}, 1000},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform sim;
        sim.setJoystickChosen([&c] { return c.joystickCloses; });
        sim.messageBoxMs = 1000;
        SimJoystick& pad = sim.simJoystick();
        pad.attach();
        if (c.heldAtOpening) pad.state.wButtons = 1;
        if (c.button.empty()) sim.at(100, [&pad] { pad.state.wButtons = joyButtonBit(2); });
        for (const auto& [t, held] : c.button) sim.at(t, [&pad, held = held] { pad.state.wButtons = held ? 1 : 0; });
        sim.messageBox("Missed!", "Tarvo");
        EXPECT_EQ(sim.now(), c.closedAt);
        if (!c.joystickCloses) {
            EXPECT_EQ(pad.posReads, 0);
        }
    }
}

TEST(SimPlatform, TimeLimitClosesEveryWindow) {
    SimPlatform sim;
    auto window = sim.createWindow("w");
    sim.setTimeLimit(100);
    while (!window->isClosed()) sim.processEvents();
    EXPECT_TRUE(sim.timeLimitReached());
    EXPECT_EQ(sim.now(), 101);
}

// Kept in memory, the high score of a game goes through the loader, the read and the save
// as it would on disk, and the game's folder is never written to.
TEST(SimPlatform, HighScoresInMemoryLeaveTheDiskAlone) {
    tarvo::testing::TempFolder game;
    game.write("g.trv", "highscore_file g.hi\nscene s.txt\n");
    SimPlatform sim;
    sim.keepHighScoresInMemory();
    HighScoreStore& store = sim.highScores();
    GameState state;
    ASSERT_TRUE(loadGameDefinition(state, game.path(), "g.trv", store).ok);
    EXPECT_EQ(sim.memoryHighScores().content(state.highScorePath), "0\r\n");
    state.score = 300;
    bool wrote = false;
    ASSERT_TRUE(saveHighScore(state, game.path(), nullptr, &wrote, store));
    EXPECT_TRUE(wrote);
    readHighScore(state, store);
    EXPECT_EQ(state.hiScore, 300);
    // A record saved meanwhile by someone else is kept, as in a file.
    sim.memoryHighScores().setContent(state.highScorePath, "900\r\n");
    state.hiScore = 300;
    state.score = 400;
    ASSERT_TRUE(saveHighScore(state, game.path(), nullptr, &wrote, store));
    EXPECT_FALSE(wrote);
    EXPECT_EQ(sim.memoryHighScores().content(state.highScorePath), "900\r\n");
    EXPECT_FALSE(std::filesystem::exists(game.path() / "g.hi"));
    // Until asked, the simulated desktop keeps them in files, as the player does.
    EXPECT_EQ(&SimPlatform().highScores(), &fileHighScores());
}

}  // namespace
}  // namespace tarvo::sim
