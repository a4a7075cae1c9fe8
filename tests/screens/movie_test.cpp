// The movie screen: the attract loop, the chain ending -> credits -> attract on one open
// screen, the high-score save and read, and movies that cannot be played.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>

#include "front_end.h"
#include "game/text_file.h"

namespace tarvo::testing {
namespace {

using platform::Rect;
// This name picks the movie screen out of the simulator's windows, its window log and the "open"
// records.
constexpr const char* kMovie = "frmShowMovie";

// Binary mode keeps "\r\n" as it stands on disk, so tests can compare exact bytes. A file that
// cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets up three movies whose stretches do not overlap (attract 5-5.3 s, ending 10-10.5 s, credits
// 20-20.5 s) and a saved high score of 100. Tests first schedule probes and keys on the virtual
// clock, then call run(), which plays them out. Probe times in the tests count on these lengths:
// the ending and the credits take about half a second each, so the full chain reaches attract
// shortly after one second.
class MovieTest : public ::testing::Test {
protected:
    MovieTest() {
        GameState& g = rig.game;
        g.gameName = "Harbor Run";
        rig.touch("title.avi");
        rig.touch("end.avi");
        rig.touch("cred.avi");
        g.attractFile = "title.avi";
        g.attractStart = 5;
        g.attractEnd = 5.3;
        g.endingFile = "end.avi";
        g.endingStart = 10;
        g.endingEnd = 10.5;
        g.creditsFile = "cred.avi";
        g.creditsStart = 20;
        g.creditsEnd = 20.5;
        rig.write("hs.hi", "100\r\n");
        g.highScorePath = rig.path("hs.hi");
        g.movieMode = MovieMode::Attract;
        // modesOpened() and the save checks read this trace, so it has to be attached before a run
        // starts.
        rig.ctx.observer = &trace;
    }

    // Throws where a null window would be dereferenced, so a probe that fires with no movie screen
    // open reports its cause.
    sim::SimWindow& movie() {
        sim::SimWindow* w = rig.sim.window(kMovie);
        if (!w) throw std::runtime_error("no movie screen open");
        return *w;
    }
    double position() { return movie().media("mediaMovie")->currentPosition(); }
    std::string url() { return movie().media("mediaMovie")->URL(); }
    // Resolves the name against the rig's folder, which gives the full path that the player's URL
    // is compared with.
    std::string urlOf(const std::string& name) {
        return resolveGamePath(rig.folder.path(), name).string();
    }
    // A change of movie inside the open screen is recorded as "open" too, so this lists the
    // runner's opening followed by each hand-over, for example Ending, Credits, Attract.
    std::vector<std::string> modesOpened() const {
        std::vector<std::string> modes;
        for (const auto& r : trace.of("open"))
            if (r.text("screen") == kMovie) modes.push_back(r.text("mode"));
        return modes;
    }
    // Only schedules the key, so call it before run(). The time should fall in attract mode,
    // because the ending and the credits read no keys.
    void leaveAt(std::int64_t ms) { rig.sim.keyDownAt(ms, platform::VK_ESCAPE); }
    // Only the movie screen is named to frontEnd here; a test sees which screen follows through
    // rig.opened. The limit is virtual time and stops a run that would never leave the movie.
    ScreenId run(std::int64_t limitMs = 20'000) {
        return rig.run(ScreenId::Movie, frontEnd({ScreenId::Movie}), limitMs);
    }

    SimRig rig;
    RecordingTrace trace;
};

TEST_F(MovieTest, AttractOpeningShowsTheTitleLoop) {
    rig.game.credits = 2;
    // The checks run inside a probe because the window can be inspected only while run() is under
    // way. At 100 ms the movie is playing, and Esc follows at 150 ms.
    rig.sim.at(100, [&] {
        sim::SimWindow& w = movie();
        EXPECT_EQ(w.caption(), "Harbor Run");
        EXPECT_TRUE(w.innerSize());
        EXPECT_EQ(w.width(), 6705);
        EXPECT_EQ(w.height(), 5295);
        EXPECT_EQ(w.background(), platform::kBlack);
        EXPECT_EQ(w.borderStyle(), platform::BorderStyle::FixedSingle);
        EXPECT_TRUE(w.isShown());
        EXPECT_TRUE(samePlace(w.place("mediaMovie"), Rect{600, 375, 5655, 4545}));
        EXPECT_EQ(url(), urlOf("title.avi"));
        // A lower bound, since playback has already moved on from the start at 5 s by the time of
        // the probe.
        EXPECT_GE(position(), 5.0);

        sim::SimLabel* credits = w.label("lblCredits");
        EXPECT_TRUE(samePlace(w.place("lblCredits"), Rect{600, 0, 5655, 375}));
        EXPECT_TRUE(credits->isVisible());
        EXPECT_EQ(credits->text(), "Credit(s) 2");
        EXPECT_EQ(credits->font(), (platform::Font{"Courier", 9.75, true}));
        EXPECT_EQ(credits->foreground(), platform::kYellow);
        EXPECT_EQ(credits->background(), platform::kBlack);
        EXPECT_EQ(credits->alignment(), platform::Alignment::Center);

        sim::SimLabel* label1 = w.label("Label1");
        EXPECT_TRUE(samePlace(w.place("Label1"), Rect{0, 4920, 6375, 375}));
        EXPECT_EQ(label1->text(), "Label1");
        EXPECT_EQ(label1->background(), platform::kBlack);
        EXPECT_EQ(label1->foreground(), platform::kDefaultColor);
        EXPECT_TRUE(w.timer("timerMovie")->isEnabled());
    });
    leaveAt(150);
    run();
    EXPECT_EQ(rig.game.hiScore, 100);  // read at the opening
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::Movie, ScreenId::MainMenu}));
}

// The stretch from attractStart to attractEnd plays over and over; nothing else changes.
TEST_F(MovieTest, AttractPlaysItsStretchOverAndOver) {
    std::vector<double> samples;
    // Sampling every 25 ms is much finer than the 300 ms stretch, so a restart shows up as a drop
    // between two neighbouring samples. The first sample waits until 40 ms so that the movie is
    // already playing.
    for (std::int64_t t = 40; t <= 2000; t += 25) rig.sim.at(t, [&] { samples.push_back(position()); });
    leaveAt(2001);
    run();
    int restarts = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_GE(samples[i], 5.0);
        // Allows a reading up to 2 ms past the end, before the restart has taken effect.
        EXPECT_LE(samples[i], 5.3 + 0.002);
        if (i > 0 && samples[i] < samples[i - 1]) ++restarts;
    }
    // About 1.96 s of samples over a 0.3 s stretch makes some six passes; five restarts leaves
    // room for the time a restart takes.
    EXPECT_GE(restarts, 5);
    EXPECT_EQ(modesOpened(), std::vector<std::string>{"Attract"});  // only the runner's opening
}

// A table of chains: which modes follow the ending, on one open screen.
TEST_F(MovieTest, EndingHandsOnToCreditsAndAttractOnOneScreen) {
    const struct {
        const char* creditsFile;
        std::vector<std::string> modes;  // the runner's opening, then the changes
    } cases[] = {
        {"cred.avi", {"Ending", "Credits", "Attract"}},
        {"", {"Ending", "Attract"}},
    };
    for (const auto& c : cases) {
        // Both cases share one rig, so the records of the case before must go or they would be
        // counted again.
        trace.records.clear();
        rig.opened.clear();
        rig.game.creditsFile = c.creditsFile;
        rig.game.movieMode = MovieMode::Ending;
        // The window log is not cleared between cases, so the test compares the counts before and
        // after the run.
        const auto movieWindows = [&] {
            const auto& log = rig.sim.windowLog();
            return std::count(log.begin(), log.end(), std::string(kMovie));
        };
        const auto windowsBefore = movieWindows();
        // The virtual clock does not go back to zero for the second case, so each time below is an
        // offset from here.
        const std::int64_t t0 = rig.sim.now();
        bool attractLooped = false;
        double lastAttract = 0;
        // The probes stay idle until the mode turns to Attract, then look for a position lower
        // than the last one, which only a restart can cause. Starting lastAttract at 0 keeps the
        // first reading, about 5, from counting as a drop. They write to locals of this iteration,
        // which is sound because run() finishes within it.
        for (std::int64_t t = t0 + 40; t < t0 + 3000; t += 10) {
            rig.sim.at(t, [&] {
                if (rig.game.movieMode != MovieMode::Attract) return;
                EXPECT_EQ(url(), urlOf("title.avi"));
                const double p = position();
                if (p < lastAttract) attractLooped = true;
                lastAttract = p;
            });
        }
        leaveAt(t0 + 3000);
        // Lets go of Esc so that it does not stay down for the next case on the same rig.
        rig.sim.keyUpAt(t0 + 3005, platform::VK_ESCAPE);
        run();
        EXPECT_EQ(modesOpened(), c.modes) << c.creditsFile;
        EXPECT_TRUE(attractLooped) << "the attract loop runs with its ticks after the chain";
        EXPECT_EQ(movieWindows(), windowsBefore + 1) << "one screen for the chain";
        EXPECT_EQ(rig.opened.back(), ScreenId::MainMenu);
    }
}

TEST_F(MovieTest, EndingAndCreditsReadNoKeysAndSaveTheHighScore) {
    rig.game.movieMode = MovieMode::Ending;
    rig.game.score = 500;
    rig.game.credits = 1;
    // The state at one moment: the file on disk, the score in memory and whether the credits label
    // shows. The three snapshots fall in the ending, the credits and attract.
    struct Seen {
        std::string file;
        std::int32_t hiScore;
        bool creditsVisible;
    };
    std::vector<Seen> seen;
    // In ending (~30-530 ms) and credits (~560-1060 ms) keys do nothing; in attract they work.
    for (std::int64_t t : {100, 700, 1500}) {
        rig.sim.at(t, [&] {
            seen.push_back({readFile(rig.path("hs.hi")), rig.game.hiScore,
                            movie().label("lblCredits")->isVisible()});
        });
        // Pressed 10 ms after the snapshot, so key 1 cannot affect what that snapshot saw.
        rig.sim.keyDownAt(t + 10, platform::VK_1);
        rig.sim.keyUpAt(t + 20, platform::VK_1);
    }
    // Key 2 held during the ending: had it counted, the game screen would appear in rig.opened.
    rig.sim.at(300, [&] { rig.sim.simKeys().press(platform::VK_2); });
    rig.sim.at(310, [&] { rig.sim.simKeys().release(platform::VK_2); });
    leaveAt(2000);
    run();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].file, "100\r\n");  // not before the ending is over
    EXPECT_EQ(seen[0].hiScore, 100);
    EXPECT_FALSE(seen[0].creditsVisible);
    EXPECT_EQ(seen[1].file, "500\r\n");
    EXPECT_EQ(seen[1].hiScore, 500);  // read back by the credits movie
    EXPECT_FALSE(seen[1].creditsVisible);
    EXPECT_TRUE(seen[2].creditsVisible);
    // Key 1 is pressed at 110, 710 and 1510 ms; starting from 1, only the last press adds a
    // credit.
    EXPECT_EQ(rig.game.credits, 2);  // only the press in attract mode counted
    EXPECT_EQ(rig.opened, (std::vector<ScreenId>{ScreenId::Movie, ScreenId::MainMenu}));

    const auto saves = trace.of("save");
    // One save for the whole chain: handing on from the credits to attract does not write again.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].text("path"), rig.path("hs.hi"));
    EXPECT_EQ(saves[0].number("value"), 500);
}

TEST_F(MovieTest, NoRecordWritesNothing) {
    rig.game.movieMode = MovieMode::Ending;
    // Equal to the saved 100, the boundary case: a score has to be higher to count as a record.
    rig.game.score = 100;
    leaveAt(1500);
    run();
    EXPECT_EQ(readFile(rig.path("hs.hi")), "100\r\n");
    EXPECT_TRUE(trace.of("save").empty());
    EXPECT_TRUE(rig.sim.messages().empty());
    EXPECT_EQ(modesOpened(), (std::vector<std::string>{"Ending", "Credits", "Attract"}));
}

TEST_F(MovieTest, ASaveThatFailsIsShownAndTheChainGoesOn) {
    // The folder does not exist, so the file can be neither read nor written.
    rig.game.highScorePath = rig.path("no-such-folder/hs.hi");
    rig.game.movieMode = MovieMode::Ending;
    rig.game.score = 500;
    leaveAt(1500);
    run();
    // Exactly one message, for the failed save; reading the missing score file at each movie shows
    // none.
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].title, "Tarvo");
    // A save is recorded only when the write succeeded.
    EXPECT_TRUE(trace.of("save").empty());
    EXPECT_EQ(modesOpened(), (std::vector<std::string>{"Ending", "Credits", "Attract"}));
}

// An end at or before the start counts as reached at once: the ending hands on at the first
// tick that sees the movie playing, and attract sits at its start.
TEST_F(MovieTest, AnEndAtTheStartIsReachedAtOnce) {
    rig.game.movieMode = MovieMode::Ending;
    rig.game.endingEnd = rig.game.endingStart;
    rig.game.creditsFile = "";
    rig.game.attractEnd = 4;
    // Starts as None, so the check below also fails if the probe never ran.
    MovieMode at40 = MovieMode::None;
    std::vector<double> attract;
    // An ending of normal length would still be playing at 40 ms, until about 530 ms.
    rig.sim.at(40, [&] { at40 = rig.game.movieMode; });
    for (std::int64_t t = 100; t < 600; t += 50) rig.sim.at(t, [&] { attract.push_back(position()); });
    leaveAt(600);
    run();
    EXPECT_EQ(at40, MovieMode::Attract);
    // The loop is restarted before it can drift: each reading stays within 1.5 ms of attractStart,
    // although attractEnd (4) lies before it.
    for (double p : attract) EXPECT_NEAR(p, 5.0, 0.0015);
}

// An end position beyond the length of the file (a common slip) would leave the position short
// of it for good: the ending could never be left and its high score never saved. The end of the
// file counts as the end of the movie: the ending hands on, the title loop starts over.
TEST_F(MovieTest, AMovieThatRunsOutOfFileBeforeItsEndIsOver) {
    // Gives the title 6 s and the ending 12 s, and leaves the credits far longer than their
    // stretch. The ending thus runs from 10 to 12 s, and with half a second of credits attract
    // begins near 2.6 s, ahead of the first sample at 3000 ms.
    rig.sim.mediaDuration = [](const std::string& path) -> std::optional<double> {
        // The size check comes first because size() - 9 would wrap around on a shorter path and
        // compare() would throw.
        if (path.size() >= 9 && path.compare(path.size() - 9, 9, "title.avi") == 0) return 6.0;
        return path.find("end.avi") != std::string::npos ? 12.0 : 1e6;
    };
    rig.game.endingEnd = 1e9;
    rig.game.attractEnd = 1e9;
    rig.game.score = 500;
    rig.game.movieMode = MovieMode::Ending;
    std::vector<double> attract;
    for (std::int64_t t = 3000; t <= 6000; t += 250) rig.sim.at(t, [&] { attract.push_back(position()); });
    leaveAt(6500);
    run();
    EXPECT_EQ(modesOpened(), (std::vector<std::string>{"Ending", "Credits", "Attract"}));
    EXPECT_EQ(readFile(rig.path("hs.hi")), "500\r\n");
    // The title loop from 5 s to the end of its 6 s file, over and over.
    ASSERT_FALSE(attract.empty());
    for (double p : attract) {
        EXPECT_GE(p, 5.0);
        EXPECT_LE(p, 6.0);
    }
    // The title loop lasts about a second and is sampled every 250 ms, so readings near both ends
    // show that it sweeps the whole stretch and does not stop at the end of the file.
    EXPECT_LT(*std::min_element(attract.begin(), attract.end()), 5.3);
    EXPECT_GT(*std::max_element(attract.begin(), attract.end()), 5.7);
}

// Movies that cannot be played count as over; an attract loop that cannot run is replaced by
// the start screen.
TEST_F(MovieTest, MoviesThatCannotBePlayed) {
    // messagesNaming lists the files that the messages must name, in order: the ending fails
    // before attract does. A named file that is missing gives a message, while an empty name gives
    // none. The modes still list a movie that could not play, because its opening is recorded
    // before it is skipped.
    const struct {
        const char* name;
        MovieMode mode;
        const char* attractFile;
        const char* endingFile;
        std::vector<std::string> messagesNaming;
        std::vector<std::string> modes;
        std::vector<ScreenId> opened;
    } cases[] = {
        {"MissingAttract", MovieMode::Attract, "gone.avi", "end.avi", {"gone.avi"},
         {"Attract"}, {ScreenId::Movie, ScreenId::Start}},
        {"NoAttractNamed", MovieMode::Attract, "", "end.avi", {}, {"Attract"},
         {ScreenId::Movie, ScreenId::Start}},
        {"MissingEnding", MovieMode::Ending, "title.avi", "lost.avi", {"lost.avi"},
         {"Ending", "Credits", "Attract"}, {ScreenId::Movie, ScreenId::MainMenu}},
        {"EndingWithoutAttract", MovieMode::Ending, "", "end.avi", {},
         {"Ending", "Credits", "Attract"}, {ScreenId::Movie, ScreenId::Start}},
        {"NothingPlayable", MovieMode::Ending, "gone.avi", "lost.avi", {"lost.avi", "gone.avi"},
         {"Ending", "Credits", "Attract"}, {ScreenId::Movie, ScreenId::Start}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps messages, openings and the clock apart.
        SimRig local;
        RecordingTrace localTrace;
        local.ctx.observer = &localTrace;
        local.game = rig.game;
        // The copied path points into the fixture's folder, and this test is not about high
        // scores.
        local.game.highScorePath = "";
        // Only these three files exist, so "gone.avi" and "lost.avi" are the missing ones.
        local.touch("title.avi");
        local.touch("end.avi");
        local.touch("cred.avi");
        local.game.movieMode = c.mode;
        local.game.attractFile = c.attractFile;
        local.game.endingFile = c.endingFile;
        // Reaches only the cases where the title loop plays; the others have gone to the start
        // screen well before 3 s.
        local.sim.keyDownAt(3000, platform::VK_ESCAPE);
        local.run(ScreenId::Movie, frontEnd({ScreenId::Movie}), 20'000);

        // Has to be an ASSERT, since the loop below indexes messages by the expected count.
        ASSERT_EQ(local.sim.messages().size(), c.messagesNaming.size());
        for (std::size_t i = 0; i < c.messagesNaming.size(); ++i) {
            EXPECT_NE(local.sim.messages()[i].text.find(local.path(c.messagesNaming[i])),
                      std::string::npos)
                << local.sim.messages()[i].text;
        }
        // Collected by hand because modesOpened() reads the fixture's trace, not this rig's.
        std::vector<std::string> modes;
        for (const auto& r : localTrace.of("open"))
            if (r.text("screen") == kMovie) modes.push_back(r.text("mode"));
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(local.opened, c.opened);
    }
}

}  // namespace
}  // namespace tarvo::testing
