// The Assists dialog: the menu's Assists button opens it, each control steps its setting and
// shows it, the settings reach the run and what the program remembers, a pad moves and presses,
// Done, Esc and the pad's Back go back to the menu.
#include <gtest/gtest.h>

#include "front_end.h"
#include "screens/frmAssists.h"

namespace tarvo::testing {
namespace {

// Drives the real menu and dialog screens through a script: each test first registers clicks, key
// presses or pad states at simulated times, then calls run(), which plays them while the screens
// are open. Expectations inside the callbacks look at live windows; those after run() look at the
// order of screens opened and the settings left in choice and the context. Every script ends by
// clicking the menu's Quit.
class AssistsDialogTest : public ::testing::Test {
protected:
    void run() {
        // The context gets a pointer to the fixture's own choice, so what the dialog changed can
        // still be read after the screens have closed.
        rig.ctx.choice = &choice;
        rig.run(ScreenId::MainMenu, [](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
            if (id == ScreenId::MainMenu) return std::make_unique<frmMainMenu>(c);
            if (id == ScreenId::Assists) return std::make_unique<frmAssists>(c);
            return nullptr;
        }, 10'000);
    }
    // Looks the window up anew at each call and dereferences it at once, so it may be called only
    // while the dialog is open.
    sim::SimWindow& dialog() { return *rig.sim.window("frmAssists"); }
    std::string caption(const char* control) { return dialog().button(control)->caption(); }

    SimRig rig;
    MenuChoice choice;
};

TEST_F(AssistsDialogTest, EachControlStepsItsSettingForTheRunAndTheSettings) {
    std::vector<std::string> waits, slows;
    rig.sim.at(5, [&] {
        // Set before the dialog opens, so that the check at 20 covers the way there and back.
        rig.sim.window("frmMainMenu")->option("optJoystick")->setSelected(true);
        rig.sim.window("frmMainMenu")->button("cmdAssists")->click();
    });
    rig.sim.at(10, [&] {
        EXPECT_EQ(dialog().tabOrder(), std::vector<std::string>(frmAssists::controlNames().begin(),
                                                                frmAssists::controlNames().end()));
        // Each caption is read before its click, so the lists begin with the starting value. The
        // fifth click goes from forever back to off, which shows only in the final text having no
        // wait part.
        for (int i = 0; i < 5; ++i) {
            waits.push_back(caption("cmdWait"));
            dialog().button("cmdWait")->click();
        }
        // Four clicks go round once: off, 1.5, 2, 3 and off again. The two after the loop then
        // leave 2.
        for (int i = 0; i < 4; ++i) {
            slows.push_back(caption("cmdSlow"));
            dialog().button("cmdSlow")->click();
        }
        dialog().button("cmdSlow")->click();  // 1.5
        dialog().button("cmdSlow")->click();  // 2
        for (const char* toggle : {"cmdOneButton", "cmdShowMoves", "cmdLives", "cmdCaptions"})
            dialog().button(toggle)->click();
        EXPECT_EQ(caption("cmdOneButton"), "&One button: on");
        EXPECT_EQ(caption("cmdCaptions"), "&Captions: off");
        EXPECT_EQ(caption("cmdWatch"), "W&atch the game play itself: off");
        dialog().button("cmdDone")->click();
    });
    rig.sim.at(20, [&] {
        // Back at the menu, with the input option as it was left.
        EXPECT_TRUE(rig.sim.window("frmMainMenu")->option("optJoystick")->isSelected());
        rig.sim.window("frmMainMenu")->button("cmdQuit")->click();
    });
    run();
    EXPECT_EQ(waits, (std::vector<std::string>{"&Wait for me: off", "&Wait for me: 3 s", "&Wait for me: 5 s",
                                               "&Wait for me: 10 s", "&Wait for me: forever"}));
    EXPECT_EQ(slows, (std::vector<std::string>{"&Slower windows: off", "&Slower windows: 1.5 times as long",
                                               "&Slower windows: 2 times as long", "&Slower windows: 3 times as long"}));
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Assists, ScreenId::MainMenu}));
    EXPECT_EQ(formatAssists(choice.assists), "slow=2,one-button,show-moves,infinite-lives");
    EXPECT_EQ(rig.ctx.assists, choice.assists);
    // The settings text does not mention captions, so their switch is checked on the platform
    // itself.
    EXPECT_FALSE(rig.sim.captionsShown());
}

TEST_F(AssistsDialogTest, APadMovesDownPressesAndGoesBack) {
    sim::SimJoystick& pad = rig.sim.simJoystick();
    pad.attach();
    // y and buttons are captured by value because the callback runs later, during run(), when this
    // call's arguments are gone.
    auto set = [&](std::int64_t at, std::uint32_t y, std::uint32_t buttons) {
        rig.sim.at(at, [&pad, y, buttons] {
            pad.state.wYpos = y;
            pad.state.wButtons = buttons;
        });
    };
    rig.sim.at(5, [&] { rig.sim.window("frmMainMenu")->button("cmdAssists")->click(); });
    // The stick goes back to the middle between pushes, so two pushes down are two separate moves
    // rather than one long hold.
    const std::uint32_t middle = pad.yMax / 2;
    set(20, pad.yMax, 0);  // down: One button is two below Slower windows
    set(30, middle, 0);
    set(40, pad.yMax, 0);
    set(50, middle, 0);
    set(60, middle, platform::joyButtonBit(1));
    set(70, middle, 0);
    set(80, 0, 0);  // up, to Wait for me, and pressed
    set(90, middle, 0);
    set(100, middle, platform::joyButtonBit(1));
    set(110, middle, 0);
    // Checked after the press at 100 and before Back closes the dialog at 130.
    rig.sim.at(120, [&] { EXPECT_TRUE(dialog().button("cmdWait")->focused()); });
    set(130, middle, platform::joyButtonBit(platform::kJoyButtonBack));
    rig.sim.at(200, [&] { rig.sim.window("frmMainMenu")->button("cmdQuit")->click(); });
    run();
    EXPECT_EQ(formatAssists(choice.assists), "wait=3,one-button");
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Assists, ScreenId::MainMenu}));
}

TEST_F(AssistsDialogTest, EscGoesBackToTheMenu) {
    rig.sim.at(5, [&] { rig.sim.window("frmMainMenu")->button("cmdAssists")->click(); });
    rig.sim.at(10, [&] { dialog().button("cmdOneButton")->click(); });
    rig.sim.keyDownAt(20, platform::VK_ESCAPE);
    rig.sim.at(200, [&] {
        EXPECT_EQ(rig.opened.back(), ScreenId::MainMenu) << "Esc did not leave the dialog";
        // Lets the script still reach the menu's Quit when Esc has failed. The list of screens
        // would then look the same as after Esc, so only the expectation above tells the two
        // apart.
        if (rig.opened.back() == ScreenId::Assists) dialog().button("cmdDone")->click();
    });
    rig.sim.at(300, [&] { rig.sim.window("frmMainMenu")->button("cmdQuit")->click(); });
    run();
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Assists, ScreenId::MainMenu}));
    // Leaving by Esc keeps the change made at 10; it does not cancel it.
    EXPECT_EQ(formatAssists(choice.assists), "one-button");
}

}  // namespace
}  // namespace tarvo::testing
