// The main menu: its layout, the game list, Play, Quit, About and the loader's verdicts.
#include <gtest/gtest.h>

#include "game/program.h"
#include "front_end.h"
#include "support/layout.h"

namespace tarvo::testing {
namespace {

using platform::Rect;

constexpr const char* kMenu = "frmMainMenu";

class MainMenuTest : public ::testing::Test {
protected:
    // Runs the menu (and any front-end screen it opens); actions run at virtual times.
    void run(std::int64_t limitMs = 10'000) {
        rig.run(ScreenId::MainMenu,
                frontEnd({ScreenId::MainMenu, ScreenId::Start, ScreenId::Movie}), limitMs);
    }
    sim::SimWindow& menu() {
        sim::SimWindow* w = rig.sim.window(kMenu);
        if (!w) throw std::runtime_error("no main menu open");
        return *w;
    }
    // Selects the game and presses Play, with the joystick option when asked.
    void play(const std::string& game, bool joystick = false) {
        menu().fileList("fileGames")->select(game);
        if (joystick) menu().option("optJoystick")->setSelected(true);
        menu().button("cmdPlay")->click();
    }

    SimRig rig;
};

TEST_F(MainMenuTest, OpensWithItsLayoutAndTheGamesOfTheFolder) {
    rig.write("harbor.trv", "game_name Harbor Run\r\n");
    rig.write("GAME.TRV", "game_name Loud\r\n");
    rig.write("notes.txt", "");
    rig.write("more/inner.trv", "game_name Below\r\n");  // only the folder itself is listed
    rig.sim.at(5, [&] {
        sim::SimWindow& w = menu();
        EXPECT_EQ(w.caption(), std::string(kProgramName) + " v" + kVersionText);
        EXPECT_TRUE(w.innerSize());
        EXPECT_EQ(w.width(), 4065);
        EXPECT_EQ(w.height(), 3975);
        EXPECT_EQ(w.borderStyle(), platform::BorderStyle::FixedSingle);
        EXPECT_TRUE(w.isShown());

        const struct {
            const char* name;
            const char* caption;
        } buttons[] = {{"cmdPlay", "&Play!"}, {"cmdAbout", "A&bout Tarvo"}, {"cmdQuit", "&Quit"},
                       {"cmdAssists", "A&ssists..."}};
        for (const auto& b : buttons) {
            ASSERT_NE(w.button(b.name), nullptr) << b.name;
            EXPECT_EQ(w.button(b.name)->caption(), b.caption);
        }
        EXPECT_TRUE(w.button("cmdPlay")->focused());
        EXPECT_FALSE(w.button("cmdQuit")->focused());

        EXPECT_EQ(w.label("lblGames")->text(), "Select a game to play!");
        EXPECT_EQ(w.label("lblGames")->alignment(), platform::Alignment::Center);
        // Every control lies inside the window and none covers another. The list, under its
        // heading, is on the left; to its right one column reads, top to bottom, Play, About,
        // Quit, Assists, then the two input options.
        const char* const controls[] = {"lblGames", "fileGames",  "cmdPlay",     "cmdAbout",
                                        "cmdQuit",  "cmdAssists", "optKeyboard", "optJoystick"};
        for (const char* name : controls) EXPECT_TRUE(insideArea(w.place(name), w.width(), w.height())) << name;
        for (std::size_t i = 0; i < std::size(controls); ++i)
            for (std::size_t j = i + 1; j < std::size(controls); ++j)
                EXPECT_FALSE(overlap(w.place(controls[i]), w.place(controls[j])))
                    << controls[i] << " and " << controls[j];
        const Rect list = w.place("fileGames");
        EXPECT_LE(bottomOf(w.place("lblGames")), list.top);
        const char* const column[] = {"cmdPlay", "cmdAbout", "cmdQuit", "cmdAssists", "optKeyboard", "optJoystick"};
        for (std::size_t i = 0; i < std::size(column); ++i) {
            const Rect r = w.place(column[i]);
            EXPECT_GE(r.left, rightOf(list)) << column[i] << " is not right of the list";
            EXPECT_EQ(r.left, w.place("cmdPlay").left) << column[i] << " is out of the column";
            if (i > 0) {
                EXPECT_GE(r.top, bottomOf(w.place(column[i - 1]))) << column[i] << " is out of order";
            }
        }
        EXPECT_EQ(w.option("optKeyboard")->caption(), "Keyboard");
        EXPECT_EQ(w.option("optJoystick")->caption(), "Joystick");
        EXPECT_TRUE(w.option("optKeyboard")->isSelected());
        EXPECT_FALSE(w.option("optJoystick")->isSelected());

        const auto names = w.fileList("fileGames")->names();
        EXPECT_EQ(names, platform::listMatchingFiles(rig.folder.path().string(), "*.trv"));
        EXPECT_EQ(names.size(), 2u);
        EXPECT_NE(std::find(names.begin(), names.end(), "GAME.TRV"), names.end());
        // The first game is selected, so that Enter plays it; Tab reads the screen.
        EXPECT_EQ(w.fileList("fileGames")->selectedName(), names.at(0));
        EXPECT_EQ(w.tabOrder(), (std::vector<std::string>{"fileGames", "cmdPlay", "cmdAbout", "cmdQuit", "cmdAssists",
                                                          "optKeyboard", "optJoystick"}));
        w.userClose();
    });
    run();
    // The close box ends the program: nothing else opens.
    EXPECT_EQ(rig.opened, std::vector<ScreenId>{ScreenId::MainMenu});
    EXPECT_FALSE(rig.sim.timeLimitReached());
}

TEST_F(MainMenuTest, PlayWithoutAGameAsksForOneAndTheMenuStays) {
    rig.write("harbor.trv", "game_name Harbor Run\r\n");
    rig.sim.simJoystick().attach();
    rig.sim.at(5, [&] {
        menu().fileList("fileGames")->select("");
        menu().option("optJoystick")->setSelected(true);
        menu().button("cmdPlay")->click();
    });
    rig.sim.at(10, [&] {
        ASSERT_EQ(rig.sim.messages().size(), 1u);
        EXPECT_EQ(rig.sim.messages()[0].text, "Please select a game.");
        EXPECT_EQ(rig.sim.messages()[0].title, "Can't");
        EXPECT_FALSE(menu().isClosed());
        EXPECT_TRUE(menu().option("optJoystick")->isSelected());
        play("harbor.trv");
    });
    run();
    EXPECT_EQ(rig.game.useJoystick, kTrue);
    EXPECT_EQ(rig.game.gameName, "Harbor Run");
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Start}));
}

TEST_F(MainMenuTest, QuitEndsTheProgram) {
    rig.sim.at(5, [&] { menu().button("cmdQuit")->click(); });
    run();
    EXPECT_EQ(rig.opened, std::vector<ScreenId>{ScreenId::MainMenu});
    EXPECT_FALSE(rig.sim.timeLimitReached());
}

TEST_F(MainMenuTest, AboutShowsNameAndVersion) {
    rig.sim.at(5, [&] { menu().button("cmdAbout")->click(); });
    rig.sim.at(10, [&] {
        EXPECT_FALSE(menu().isClosed());
        menu().userClose();
    });
    run();
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].text, std::string(kProgramName) + " v" + kVersionText + "\r\n\r\n" +
                                              "A player for interactive full-motion-video games: press the right "
                                              "button inside each scene's windows.");
    EXPECT_EQ(rig.sim.messages()[0].title, "About Tarvo");
}

// With Joystick chosen and no pad, Play says so and the menu stays (the game screen could only
// end the program); with the pad plugged in, Play plays.
TEST_F(MainMenuTest, JoystickWithoutAPadIsRefusedInTheMenu) {
    rig.write("harbor.trv", "game_name Harbor Run\r\n");
    rig.sim.at(5, [&] { play("harbor.trv", true); });
    rig.sim.at(10, [&] {
        ASSERT_EQ(rig.sim.messages().size(), 1u);
        EXPECT_EQ(rig.sim.messages()[0].text, "No joystick connected");
        EXPECT_EQ(rig.sim.messages()[0].title, kProgramName);
        EXPECT_FALSE(menu().isClosed());
        EXPECT_TRUE(menu().option("optJoystick")->isSelected());
        rig.sim.simJoystick().attach();
        play("harbor.trv", true);
    });
    run();
    EXPECT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.game.gameName, "Harbor Run");
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Start}));
}

// The first screen follows the definition: the movie screen when it names an attract movie.
TEST_F(MainMenuTest, PlayOpensTheFirstScreenOfTheGame) {
    const struct {
        const char* definition;
        ScreenId first;
    } cases[] = {
        {"game_name Plain\r\nscene a.txt\r\n", ScreenId::Start},
        {"game_name Loud\r\nattract_file intro.avi 0 5\r\n", ScreenId::Movie},
    };
    for (const auto& c : cases) {
        SimRig local;
        local.write("g.trv", c.definition);
        local.touch("intro.avi");
        local.sim.at(5, [&] {
            sim::SimWindow* w = local.sim.window(kMenu);
            w->fileList("fileGames")->select("g.trv");
            w->button("cmdPlay")->click();
        });
        // Leave the first screen at once so the run ends there.
        local.sim.at(50, [&] { local.sim.simKeys().press(platform::VK_ESCAPE); });
        local.sim.at(60, [&] { local.sim.window(kMenu)->userClose(); });
        local.run(ScreenId::MainMenu,
                  frontEnd({ScreenId::MainMenu, ScreenId::Start, ScreenId::Movie}), 10'000);
        EXPECT_EQ(local.opened, (std::vector<ScreenId>{ScreenId::MainMenu, c.first,
                                                       ScreenId::MainMenu}))
            << c.definition;
        EXPECT_EQ(local.game.useJoystick, kFalse);
    }
}

TEST_F(MainMenuTest, ARefusedDefinitionIsShownAndTheMenuStaysUsable) {
    rig.write("bad.trv", "game_name Broken\r\nlives many\r\n");
    rig.write("good.trv", "game_name Harbor Run\r\n");
    rig.game.gameName = "Earlier";
    rig.sim.at(5, [&] { play("bad.trv"); });
    rig.sim.at(10, [&] {
        ASSERT_EQ(rig.sim.messages().size(), 1u);
        EXPECT_NE(rig.sim.messages()[0].text.find("bad.trv"), std::string::npos);
        EXPECT_EQ(rig.sim.messages()[0].title, kProgramName);
        EXPECT_EQ(rig.game.gameName, "Earlier");
        EXPECT_FALSE(menu().isClosed());
        play("good.trv");
    });
    run();
    EXPECT_EQ(rig.game.gameName, "Harbor Run");
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Start}));
}

// All of them in one box: a game of thousands of bad lines must not give thousands of boxes.
TEST_F(MainMenuTest, WarningsAreShownInOneBoxBeforeTheFirstScreenOpens) {
    std::string definition = "game_name Harbor Run\r\n";
    for (int i = 0; i < 25; ++i) definition += "highscore_file ../outside.hi\r\n";
    rig.write("g.trv", definition);
    std::vector<bool> startOpenAtMessage;
    rig.sim.onMessage = [&](const sim::SimMessage&) {
        startOpenAtMessage.push_back(rig.sim.window("frmGenericStart") != nullptr);
    };
    rig.sim.at(5, [&] { play("g.trv"); });
    run();
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_NE(rig.sim.messages()[0].text.find("outside.hi"), std::string::npos);
    EXPECT_TRUE(rig.sim.messages()[0].text.ends_with("(15 more; 25 warnings in all)"));
    EXPECT_EQ(startOpenAtMessage, std::vector<bool>{false});
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Start}));
}

// Every opening of the menu selects Keyboard again and reads the folder again.
TEST_F(MainMenuTest, EscBackToTheMenuSelectsKeyboardAgain) {
    rig.write("harbor.trv", "game_name Harbor Run\r\n");
    rig.sim.simJoystick().attach();
    Bool16 firstChoice = kFalse;
    rig.sim.at(5, [&] { play("harbor.trv", true); });
    rig.sim.at(10, [&] { firstChoice = rig.game.useJoystick; });
    rig.sim.keyDownAt(20, platform::VK_ESCAPE);
    rig.sim.keyUpAt(30, platform::VK_ESCAPE);
    rig.sim.at(12, [&] { rig.write("later.trv", "game_name Later\r\n"); });
    rig.sim.at(50, [&] {
        ASSERT_EQ(rig.opened.size(), 3u);
        EXPECT_TRUE(menu().option("optKeyboard")->isSelected());
        EXPECT_FALSE(menu().option("optJoystick")->isSelected());
        EXPECT_EQ(menu().fileList("fileGames")->names().size(), 2u);  // read again at the opening
        play("harbor.trv");
    });
    rig.sim.at(60, [&] { rig.sim.window("frmGenericStart")->userClose(); });
    run();
    EXPECT_EQ(firstChoice, kTrue);
    EXPECT_EQ(rig.game.useJoystick, kFalse);
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Start,
                                                 ScreenId::MainMenu, ScreenId::Start}));
}

// A double click or Enter on a name does what Play does with that name selected: the input
// option counts, and a refused definition is shown with the menu kept.
TEST_F(MainMenuTest, ActivatingAGamePlaysItAsPlayDoes) {
    rig.write("bad.trv", "game_name Broken\r\nlives many\r\n");
    rig.write("harbor.trv", "game_name Harbor Run\r\n");
    rig.sim.simJoystick().attach();
    rig.sim.at(5, [&] { menu().fileList("fileGames")->activate("bad.trv"); });
    rig.sim.at(10, [&] {
        ASSERT_EQ(rig.sim.messages().size(), 1u);
        EXPECT_NE(rig.sim.messages()[0].text.find("bad.trv"), std::string::npos);
        EXPECT_FALSE(menu().isClosed());
        menu().option("optJoystick")->setSelected(true);
        menu().fileList("fileGames")->activate("harbor.trv");
    });
    run();
    EXPECT_EQ(rig.game.gameName, "Harbor Run");
    EXPECT_EQ(rig.game.useJoystick, kTrue);
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::MainMenu, ScreenId::Start}));
}

// The tip over each game: its name, author and version as written; a definition with faults
// still gets one from its good lines, and the game stays listed.
TEST_F(MainMenuTest, EachGameHasATipWithItsNameAuthorAndVersion) {
    const struct {
        const char* file;
        const char* definition;
        const char* tip;
    } cases[] = {
        {"harbor.trv", "game_name Harbor Run\r\nauthor J. Doe\r\nversion 1.20\r\n", "Harbor Run\nby J. Doe\nversion 1.20"},
        {"bare.trv", "scene a.txt\r\n", "bare.trv"},
        {"faults.trv", "game_name Broken\r\nlives x\r\nversion y\r\nauthor Me\r\n", "Broken\nby Me"},
        {"last.trv", "game_name One\r\ngame_name Two\r\nversion 1\r\nversion 2.5\r\n", "Two\nversion 2.5"},
    };
    for (const auto& c : cases) rig.write(c.file, c.definition);
    rig.sim.at(5, [&] {
        sim::SimFileList& list = *menu().fileList("fileGames");
        EXPECT_EQ(list.names().size(), std::size(cases));
        for (const auto& c : cases) EXPECT_EQ(list.toolTip(c.file), c.tip) << c.file;
        menu().userClose();
    });
    run();
    EXPECT_TRUE(rig.sim.messages().empty());
}

}  // namespace
}  // namespace tarvo::testing
