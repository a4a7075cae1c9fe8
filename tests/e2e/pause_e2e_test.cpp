// The pause on the real stage where the desktop alone shows it: P and Esc during a "play" wait
// take hold at once (no timer or poll pass runs there, but the stage's own keys do), and a
// game controller's Start pauses a scene and Guide then leaves it (SDL's virtual joystick,
// the same path as a device).
#include <SDL.h>

#include <chrono>

#include "stage_game.h"
#include "qt/virtual_controller.h"

namespace tarvo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The window at 0.5 s is missed; its miss plays 2 s to 6 s and then costs a life.
constexpr const char* kPlayScene =
    "videofile scene.mp4\nendtime 8\nevent 0.5 1 x\nif_miss\nplay 2 6\nlifemod -1\nend_entry\nend_event\n";

TEST_F(StageGame, PAndEscDuringAPlayWaitTakeHoldAtOnce) {
    video("scene.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 9 -g 15");
    folder.write("scene.txt", kPlayScene);
    bool pausedSoon = false;
    Clock::time_point playBegan;
    double leftAfter = -1;
    watch.onAction = [&](const std::string& keyword) {
        if (keyword != "play") return;
        playBegan = Clock::now();
        sendKey(QEvent::KeyPress, Qt::Key_P);
        QTimer::singleShot(400, [&] {
            pausedSoon = platform.pause().isPaused();
            sendKey(QEvent::KeyPress, Qt::Key_Escape);
        });
    };
    const std::vector<ScreenId> opened = run(ScreenId::Game);
    leftAfter = secondsSince(playBegan);
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(pausedSoon) << "P waited for the segment";
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::MainMenu}));
    EXPECT_LT(leftAfter, 3.0) << "Esc waited for the 4 s segment";
    EXPECT_EQ(game.lives, 3) << "the walk went on after the screen had closed";
}

class PadStageGame : public StageGame {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is attached";
        const SDL_VirtualJoystickDesc desc = tarvo::testing::virtualControllerDesc("Pause Pad");
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        device_ = SDL_JoystickOpen(index_);
        ASSERT_NE(device_, nullptr) << SDL_GetError();
        game.useJoystick = kTrue;
        platform.setJoystickChosen([this] { return game.useJoystick != kFalse; });
    }
    void TearDown() override {
        if (device_) SDL_JoystickClose(device_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    // Presses the button for 100 ms, ms from now.
    void tapAt(int ms, SDL_GameControllerButton button) {
        QTimer::singleShot(ms, [this, button] { SDL_JoystickSetVirtualButton(device_, button, 1); });
        QTimer::singleShot(ms + 100, [this, button] { SDL_JoystickSetVirtualButton(device_, button, 0); });
    }

    int index_ = -1;
    SDL_Joystick* device_ = nullptr;
};

TEST_F(PadStageGame, StartPausesASceneAndGuideWhilePausedLeavesForTheMenu) {
    video("scene.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 9 -g 15");
    folder.write("scene.txt", "videofile scene.mp4\nendtime 8\nevent 3 4 x\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    bool paused = false, hinted = false;
    QTimer::singleShot(1500, [&] { tapAt(0, SDL_CONTROLLER_BUTTON_START); });
    QTimer::singleShot(2300, [&] {
        paused = platform.pause().isPaused();
        for (QLabel* label : platform.stage().findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains("Start to resume")) hinted = true;
        tapAt(0, SDL_CONTROLLER_BUTTON_GUIDE);
    });
    const std::vector<ScreenId> opened = run(ScreenId::Game);
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(paused) << "Start did not pause the scene";
    EXPECT_TRUE(hinted);
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::MainMenu}));
    EXPECT_TRUE(watch.resolved.empty()) << "the window came while paused";
}

}  // namespace
}  // namespace tarvo::e2e
