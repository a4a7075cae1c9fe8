// The openings of the start and continue screens, and the continue countdown.
#include <gtest/gtest.h>

#include "front_end.h"

namespace tarvo::testing {
namespace {

using platform::Rect;

// The exact text of the label: three empty lines, the question, then the number on a line of its
// own. The line breaks are part of what the tests compare.
std::string countdownText(int n) { return "\r\n\r\n\r\nContinue?\r\n" + std::to_string(n); }

TEST(StartScreenTest, OpeningShowsTheTitleCreditsAndReadsTheHighScore) {
    // An empty game name has to open the screen as well, with an empty caption and title.
    for (const char* name : {"Harbor Run", ""}) {
        SCOPED_TRACE(name);
        SimRig rig;
        rig.game.gameName = name;
        // A negative count is shown as it is, not clamped to 0.
        rig.game.credits = -1;
        // The blanks around the number are deliberate: the value must still be read as 300.
        rig.write("hs.hi", " 300 \r\n");
        rig.game.highScorePath = rig.path("hs.hi");
        rig.sim.at(5, [&] {
            sim::SimWindow& w = *rig.sim.window("frmGenericStart");
            EXPECT_EQ(w.caption(), name);
            EXPECT_EQ(w.width(), 6675);
            EXPECT_EQ(w.height(), 5265);
            EXPECT_EQ(w.background(), platform::kBlack);
            EXPECT_EQ(w.borderStyle(), platform::BorderStyle::Sizable);
            EXPECT_TRUE(w.isShown());

            sim::SimLabel* title = w.label("lblTitle");
            EXPECT_TRUE(samePlace(w.place("lblTitle"), Rect{480, 480, 5655, 4335}));
            EXPECT_EQ(title->text(), name);
            EXPECT_EQ(title->font(), (platform::Font{"Courier", 15, false}));
            EXPECT_EQ(title->alignment(), platform::Alignment::Center);
            EXPECT_EQ(title->foreground(), platform::kDefaultColor);

            sim::SimLabel* credits = w.label("lblCredits");
            EXPECT_TRUE(samePlace(w.place("lblCredits"), Rect{480, 0, 5655, 375}));
            EXPECT_TRUE(credits->isVisible());
            EXPECT_EQ(credits->text(), "Credit(s) -1");
            EXPECT_EQ(credits->font(), (platform::Font{"Courier", 9.75, true}));
            EXPECT_EQ(credits->foreground(), platform::kYellow);
            EXPECT_EQ(credits->background(), platform::kBlack);
            EXPECT_EQ(rig.game.hiScore, 300);
            // Closing the window from inside the probe ends the run, and rig.opened then shows
            // that no other screen followed.
            w.userClose();
        });
        rig.run(ScreenId::Start, frontEnd({ScreenId::Start}), 10'000);
        EXPECT_EQ(rig.opened, std::vector<ScreenId>{ScreenId::Start});
    }
}

// Prepares a game out of lives with no credits and a saved high score of 700. The tests differ in
// how the screen is left: by its close box, by the countdown running out, or by key 2.
class ContinueTest : public ::testing::Test {
protected:
    ContinueTest() {
        rig.game.gameName = "Harbor Run";
        rig.game.credits = 0;
        // A value that the expiry into the attract movie overwrites, so tests can tell whether the
        // screen touched the mode.
        rig.game.movieMode = MovieMode::Ending;
        rig.write("hs.hi", "700\r\n");
        rig.game.highScorePath = rig.path("hs.hi");
    }
    ScreenId run() { return rig.run(ScreenId::Continue, frontEnd({ScreenId::Continue}), 60'000); }
    SimRig rig;
};

TEST_F(ContinueTest, OpeningShowsTheCountdownAndCredits) {
    // At 5 ms the first tick, due at 1000 ms, is still to come, so the label shows 10.
    rig.sim.at(5, [&] {
        sim::SimWindow& w = *rig.sim.window("frmGenericContinue");
        EXPECT_EQ(w.caption(), "Harbor Run");
        EXPECT_EQ(w.width(), 6705);
        EXPECT_EQ(w.height(), 5295);
        EXPECT_EQ(w.background(), platform::kBlack);
        EXPECT_EQ(w.borderStyle(), platform::BorderStyle::FixedSingle);

        sim::SimLabel* block = w.label("lblContinueBlock");
        EXPECT_TRUE(samePlace(w.place("lblContinueBlock"), Rect{480, 360, 5655, 4455}));
        EXPECT_EQ(block->text(), countdownText(10));
        EXPECT_EQ(block->font(), (platform::Font{"", 20, false}));
        EXPECT_EQ(block->alignment(), platform::Alignment::Center);
        EXPECT_EQ(block->foreground(), platform::kYellow);
        EXPECT_EQ(block->background(), platform::kBlack);

        EXPECT_TRUE(samePlace(w.place("lblCredits"), Rect{480, 0, 5655, 375}));
        EXPECT_TRUE(w.label("lblCredits")->isVisible());
        EXPECT_EQ(w.label("lblCredits")->text(), "Credit(s) 0");
        EXPECT_TRUE(w.timer("timerContinue")->isEnabled());
        EXPECT_EQ(rig.game.hiScore, 700);
        w.userClose();
    });
    run();
}

// 10, 9, ... 0 one second apart; the tick after 0 ends the game.
TEST_F(ContinueTest, CountdownRunsOutIntoTheTitleLoop) {
    // The attract file decides where an expired countdown leads: with one, the mode is set to
    // Attract and the movie screen opens; without one, the start screen opens and the mode stays
    // as the fixture set it.
    const struct {
        const char* attractFile;
        ScreenId next;
        MovieMode mode;
    } cases[] = {
        {"title.avi", ScreenId::Movie, MovieMode::Attract},
        {"", ScreenId::Start, MovieMode::Ending},  // the start screen does not read the mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attractFile);
        SimRig local;
        local.game = rig.game;
        local.game.attractFile = c.attractFile;
        local.game.continuesLeft = 4;
        // Made before the run so that it also catches the first text, at time 0.
        LabelLog block(local.sim, "frmGenericContinue", "lblContinueBlock");
        std::int64_t nextAt = -1;
        const ScreenFactory real = frontEnd({ScreenId::Continue});
        // Wraps the real factory to note the virtual time at which the next screen is asked for;
        // nextAt stays -1 if none ever is.
        local.run(ScreenId::Continue,
                  [&](Context& ctx, ScreenId id) {
                      if (id != ScreenId::Continue) nextAt = local.sim.now();
                      return real(ctx, id);
                  },
                  60'000);

        // Eleven texts, from 10 down to 0. An ASSERT, because the loop below indexes all of them.
        ASSERT_EQ(block.texts.size(), 11u);
        for (int i = 0; i <= 10; ++i) {
            EXPECT_EQ(block.texts[i], countdownText(10 - i));
            // Text i appears after i seconds: 10 at 0 ms, 9 at 1000 ms, and 0 at 10000 ms.
            EXPECT_EQ(block.times[i], 1000 * i);
        }
        EXPECT_EQ(local.opened, (std::vector<ScreenId>{ScreenId::Continue, c.next}));
        // The 0 stays up for a full second before the expiry, so the next screen comes at 11 s and
        // not at 10 s.
        EXPECT_EQ(nextAt, 11'000);
        EXPECT_EQ(local.game.movieMode, c.mode);
        EXPECT_EQ(local.game.continuesLeft, 4);  // the used continue is not given back
        EXPECT_EQ(local.game.credits, 0);
    }
}

TEST_F(ContinueTest, Key2AtZeroContinuesAndNoExpiryFollows) {
    rig.game.attractFile = "title.avi";
    LabelLog block(rig.sim, "frmGenericContinue", "lblContinueBlock");
    // Halfway between the 0 appearing at 10000 ms and the expiry at 11000 ms, the last second in
    // which a continue is possible.
    rig.sim.keyDownAt(10'500, platform::VK_2);
    run();
    ASSERT_FALSE(block.texts.empty());
    EXPECT_EQ(block.texts.back(), countdownText(0));
    // Had the expiry still fired after the key, the movie screen would be listed here and the mode
    // below would be Attract.
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::Continue, ScreenId::Game}));
    // Continuing takes a credit even when there is none, so the count goes from 0 to -1.
    EXPECT_EQ(rig.game.credits, -1);
    EXPECT_EQ(rig.game.movieMode, MovieMode::Ending);
}

}  // namespace
}  // namespace tarvo::testing
