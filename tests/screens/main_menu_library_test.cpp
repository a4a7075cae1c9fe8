// The main menu over a game library: games of several folders, each played from its own folder,
// and the player's last choice selected again.
#include <gtest/gtest.h>

#include "front_end.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

// Fixture that gives the menu a library of two folders under the rig's temporary root. Tests write
// games and schedule actions with `at` first, then call `run()`, which opens the menu and plays
// those actions at their virtual times.
class MainMenuLibraryTest : public ::testing::Test {
protected:
    MainMenuLibraryTest() {
        // Games in `bin` lie directly in that folder, those in `shelf` one folder deeper. The last
        // two paths shape the hint of an empty list: `shelf` below the root is shown as `~/shelf`.
        rig.ctx.library = Library{{rig.folder.path() / "bin"}, {rig.folder.path() / "shelf"},
                                  rig.folder.path() / "shelf", rig.folder.path()};
        // The menu reads and writes the choice through this pointer, so a test can fill `choice`
        // before the run and check it afterwards.
        rig.ctx.choice = &choice;
        // Play with the joystick option is refused when no pad is attached.
        rig.sim.simJoystick().attach();
    }
    void run() {
        rig.run(ScreenId::MainMenu, frontEnd({ScreenId::MainMenu, ScreenId::Start, ScreenId::Movie}), 10'000);
    }
    // Dereferenced without a check: call it only from an action timed while the menu is open.
    sim::SimWindow& menu() { return *rig.sim.window("frmMainMenu"); }
    sim::SimFileList& list() { return *menu().fileList("fileGames"); }

    SimRig rig;
    MenuChoice choice;
};

TEST_F(MainMenuLibraryTest, ListsEveryFolderAndPlaysAGameFromItsOwnFolder) {
    rig.write("bin/demo.trv", "game_name Beside\r\n");
    rig.write("shelf/demo/demo.trv", "game_name Shelved\r\nhighscore_file demo.hi\r\nscene s1.txt\r\n");
    rig.write("shelf/pier/pier.trv", "game_name Pier\r\n");
    const std::string shelved = "demo.trv (demo)";
    rig.sim.at(5, [&] {
        // Two files share the name `demo.trv`, so both carry their parent folder in brackets;
        // `pier.trv` is unique and stays bare.
        EXPECT_EQ(list().names(), (std::vector<std::string>{"demo.trv (bin)", shelved, "pier.trv"}));
        EXPECT_EQ(list().toolTip(shelved), "Shelved");
        EXPECT_EQ(list().selectedName(), "demo.trv (bin)");  // no game played before: the first
        menu().option("optJoystick")->setSelected(true);
        list().select(shelved);
        menu().button("cmdPlay")->click();
    });
    run();
    EXPECT_EQ(rig.game.gameName, "Shelved");
    EXPECT_EQ(rig.ctx.folder, rig.folder.path() / "shelf/demo");
    // The definition names just `demo.hi`; the path is resolved against the game's own folder, not
    // against `bin`, which holds a `demo.trv` too.
    EXPECT_EQ(rig.game.highScorePath, (rig.folder.path() / "shelf/demo/demo.hi").string());
    EXPECT_TRUE(fs::exists(rig.folder.path() / "shelf/demo/demo.hi"));
    EXPECT_EQ(choice.game, rig.folder.path() / "shelf/demo/demo.trv");
    EXPECT_TRUE(choice.joystick);
}

// The input option is remembered when chosen, even when no game is played after it.
TEST_F(MainMenuLibraryTest, TheInputOptionChosenIsKeptWhenTheMenuEndsWithoutPlay) {
    rig.write("shelf/pier/pier.trv", "game_name Pier\r\n");
    for (const bool quit : {true, false}) {
        // Each pass needs its own rig and choice, so that the first pass cannot leave the joystick
        // set for the second. The library still points at the fixture's folder, where `pier.trv`
        // was written.
        SimRig again;
        again.ctx.library = rig.ctx.library;
        MenuChoice kept;
        again.ctx.choice = &kept;
        again.sim.at(5, [&] {
            sim::SimWindow& w = *again.sim.window("frmMainMenu");
            w.option("optJoystick")->setSelected(true);
            if (quit) w.button("cmdQuit")->click();
            else w.userClose();
        });
        again.run(ScreenId::MainMenu, frontEnd({ScreenId::MainMenu}), 10'000);
        EXPECT_TRUE(kept.joystick) << (quit ? "Quit" : "the close box");
        EXPECT_TRUE(kept.game.empty()) << "no game was played";
    }
}

// Back from a game, the menu selects the game just played, so that Enter plays it again.
TEST_F(MainMenuLibraryTest, BackFromAGameTheGamePlayedIsSelected) {
    rig.write("shelf/demo/demo.trv", "game_name Shelved\r\n");
    rig.write("shelf/pier/pier.trv", "game_name Pier\r\n");
    rig.sim.at(5, [&] {
        EXPECT_EQ(list().selectedName(), "demo.trv");
        list().select("pier.trv");
        menu().button("cmdPlay")->click();
    });
    rig.sim.keyDownAt(20, platform::VK_ESCAPE);
    rig.sim.keyUpAt(30, platform::VK_ESCAPE);
    rig.sim.at(50, [&] {
        // Menu, start screen, then the menu again after Esc: three openings. Without this check
        // the selection could be read from the wrong window.
        ASSERT_EQ(rig.opened.size(), 3u);
        EXPECT_EQ(list().selectedName(), "pier.trv");
        menu().userClose();
    });
    run();
}

TEST_F(MainMenuLibraryTest, TheLastChoiceIsSelectedAgainAndAnEmptyListSaysWhereGamesGo) {
    rig.write("shelf/pier/pier.trv", "game_name Pier\r\n");
    // Assigned in place, so the pointer set by the constructor still holds. It stands for a choice
    // kept from an earlier run.
    choice = MenuChoice{rig.folder.path() / "shelf/pier/pier.trv", true};
    rig.sim.at(5, [&] {
        EXPECT_EQ(list().selectedName(), "pier.trv");
        EXPECT_TRUE(menu().option("optJoystick")->isSelected());
        EXPECT_EQ(list().emptyText(), "");
        // The list was read at the opening and still shows the game, so Play meets a file that no
        // longer exists.
        fs::remove_all(rig.folder.path() / "shelf/pier");
        menu().button("cmdPlay")->click();  // the game went away meanwhile: it is refused, the menu stays
    });
    rig.sim.at(10, [&] {
        ASSERT_EQ(rig.sim.messages().size(), 1u);
        menu().userClose();
    });
    run();

    SimRig again;
    // This path was deleted above, so the remembered game matches nothing and no entry is
    // selected.
    MenuChoice gone{rig.folder.path() / "shelf/pier/pier.trv", false};
    again.ctx.library = rig.ctx.library;
    again.ctx.choice = &gone;
    again.sim.at(5, [&] {
        sim::SimFileList& empty = *again.sim.window("frmMainMenu")->fileList("fileGames");
        EXPECT_TRUE(empty.names().empty());
        EXPECT_EQ(empty.emptyText(), "No games: put a game's folder into ~/shelf");
        again.sim.window("frmMainMenu")->button("cmdPlay")->click();
    });
    again.sim.at(10, [&] { again.sim.window("frmMainMenu")->userClose(); });
    again.run(ScreenId::MainMenu, frontEnd({ScreenId::MainMenu}), 10'000);
    ASSERT_EQ(again.sim.messages().size(), 1u);
    EXPECT_EQ(again.sim.messages()[0].text, "Please select a game.");
}

}  // namespace
}  // namespace tarvo::testing
