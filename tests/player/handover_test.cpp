// Where the game screen hands over: at the end of a scene and when the lives run out.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/text_file.h"
#include "game/scene_player.h"
#include "player_rig.h"

namespace tarvo::testing {
namespace {

using S = ScreenId;

struct SceneEndCase {
    const char* name;
    std::int16_t sceneIndex;  // of two scenes
    std::string ending, attract, credits;
    std::vector<ScreenId> opened;
    MovieMode mode;
};
void PrintTo(const SceneEndCase& c, std::ostream* os) { *os << c.name; }

class SceneEnd : public PlayerTest, public ::testing::WithParamInterface<SceneEndCase> {};

TEST_P(SceneEnd, OpensTheNextSceneOrTheEnding) {
    const SceneEndCase& c = GetParam();
    scenes({"videofile v.avi\nendtime 0.2\n", "videofile v.avi\nendtime 0.2\n"});
    rig.game.sceneIndex = c.sceneIndex;
    rig.game.currentScene = rig.game.sceneFiles[static_cast<std::size_t>(c.sceneIndex)];
    rig.game.endingFile = c.ending;
    rig.game.attractFile = c.attract;
    rig.game.creditsFile = c.credits;
    EXPECT_EQ(play(), c.opened);
    EXPECT_EQ(rig.game.movieMode, c.mode);
    EXPECT_EQ(rig.game.sceneIndex, 2);
    EXPECT_EQ(rig.game.currentScene, "s2.txt");
    EXPECT_EQ(rig.game.lives, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SceneEnd,
    ::testing::Values(
        SceneEndCase{"NextScene", 1, "", "", "", {S::Game, S::Game, S::Start}, MovieMode::None},
        SceneEndCase{"EndingBeforeEverything", 2, "end.avi", "attract.avi", "credits.avi",
                     {S::Game, S::Movie}, MovieMode::Ending},
        SceneEndCase{"AttractWithoutEnding", 2, "", "attract.avi", "credits.avi",
                     {S::Game, S::Movie}, MovieMode::Attract},
        SceneEndCase{"StartScreenEvenWithCredits", 2, "", "", "credits.avi", {S::Game, S::Start},
                     MovieMode::None}),
    [](const auto& info) { return std::string(info.param.name); });

// The game screen tells its player what opens after the scene once the change is near (the
// scene's end within 3 s, or a target of the current event at or past it), so that a player
// can prime it: the next scene's video (this one's without a "videofile" line) at its start, or
// the ending movie after the last scene. Only a hint: what plays is as without it.
struct NextOpeningCase {
    const char* name;
    std::string first, second;  // the scripts; "" second: no such file
    std::int16_t sceneIndex;    // which one plays first
    std::string file;           // hinted, "" for none
    double start;
    double from, to;            // the first hint with that file comes while the video is between
};
void PrintTo(const NextOpeningCase& c, std::ostream* os) { *os << c.name; }

class NextOpening : public PlayerTest, public ::testing::WithParamInterface<NextOpeningCase> {};

TEST_P(NextOpening, IsHintedOnceTheSceneChangeIsNear) {
    const NextOpeningCase& c = GetParam();
    rig.touch("w.avi");
    rig.touch("end.avi");
    scenes({c.first, c.second.empty() ? "starttime 1\n" : c.second});
    if (c.second.empty()) std::filesystem::remove(rig.path("s2.txt"));
    rig.game.sceneIndex = c.sceneIndex;
    rig.game.currentScene = rig.game.sceneFiles[static_cast<std::size_t>(c.sceneIndex)];
    rig.game.endingFile = "end.avi";
    rig.game.endingStart = 2.5;
    play();
    std::vector<sim::SimNextURLHint> hints;
    for (const sim::SimNextURLHint& hint : rig.sim.nextURLHints())
        if (hint.t < at(c.to) + 1000) hints.push_back(hint);  // the first scene's, and its end
    const auto first = std::find_if(hints.begin(), hints.end(), [](const auto& h) { return !h.path.empty(); });
    if (c.file.empty()) {
        EXPECT_EQ(first, hints.end()) << first->path;
        return;
    }
    ASSERT_NE(first, hints.end()) << "no opening hinted";
    EXPECT_EQ(first->player, "mediaMain");
    EXPECT_EQ(first->path, resolveGamePath(rig.folder.path(), c.file).string());
    EXPECT_DOUBLE_EQ(first->start, c.start);
    EXPECT_GE(first->t, at(c.from));
    EXPECT_LE(first->t, at(c.to));
}

INSTANTIATE_TEST_SUITE_P(
    Hints, NextOpening,
    ::testing::Values(
        NextOpeningCase{"TheNextScenesVideoAtItsStart", "videofile v.avi\nendtime 6\n",
                        "videofile w.avi\nstarttime 12.5\nendtime 13\n", 1, "w.avi", 12.5, 3.0, 3.1},
        NextOpeningCase{"ThisVideoWhenTheNextSceneNamesNone", "videofile v.avi\nendtime 6\n",
                        "starttime 4\nendtime 5\n", 1, "v.avi", 4, 3.0, 3.1},
        NextOpeningCase{"EarlierWhenAJumpCanEndTheScene",
                        "videofile v.avi\nendtime 6\nevent 1 1.5 - GO\nif_miss\njump 7\nend_entry\nend_event\n",
                        "videofile w.avi\nstarttime 12.5\nendtime 13\n", 1, "w.avi", 12.5, 0.0, 1.5},
        NextOpeningCase{"TheEndingAfterTheLastScene", "videofile v.avi\nendtime 6\n", "videofile v.avi\nendtime 6\n",
                        2, "end.avi", 2.5, 3.0, 3.1},
        NextOpeningCase{"NothingWhenTheNextScriptCannotBeRead", "videofile v.avi\nendtime 6\n", "", 1, "", 0, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SceneEndStopsAndClosesTheVideo) {
    scenes({"videofile v.avi\nendtime 0.2\n"});
    rig.sim.at(at(0.2) - 1, [this] { EXPECT_NE(rig.sim.window("frmMain")->media("mediaMain")->URL(), ""); });
    play();
    // The screen is gone once the run ends; the record of the last scene is not.
    EXPECT_EQ(rig.sim.window("frmMain"), nullptr);
    EXPECT_EQ(rig.scene.screenClosed, kTrue);
    // At the scene's end the video is stopped, then its URL emptied (the closing window stops
    // its player once more afterwards).
    std::vector<std::string> calls;
    for (const sim::SimMediaCall& call : rig.sim.mediaCalls())
        if (call.t == at(0.2)) calls.push_back(call.call + "(" + call.argument + ")");
    EXPECT_EQ(calls, (std::vector<std::string>{"stop()", "setURL()", "stop()"}));
}

// An end time past the end of the video, or a jump beyond it, would hold the last frame for
// good: the end of the file ends the scene, with the window before it settled.
TEST_F(PlayerTest, AVideoThatEndsBeforeTheEndTimeEndsTheScene) {
    scenes({"videofile v.avi\nendtime 600\nevent 1 2 - GO\nif_miss\nscoremod 7\nend_entry\nend_event\n",
            "endtime 600\nevent 1 2 - GO\nif_miss\nscoremod 10\njump 50\nend_entry\nend_event\n"});
    rig.sim.mediaDuration = [](const std::string&) { return 4.0; };
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Game, ScreenId::Start}));
    EXPECT_EQ(rig.game.score, 17);
    const auto opened = trace.of("open");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_LE(opened[1].t, at(4) + 5) << "scene 1 ends with its four seconds of video";
    EXPECT_LE(opened[2].t, opened[1].t + kConnect + 2005) << "scene 2 ends at its jump past the end";
}

struct LivesCase {
    const char* name;
    std::int16_t lives;
    std::string lifemod;
    std::int16_t continues;
    std::string attract;
    std::vector<ScreenId> opened;
    std::int16_t livesAfter;
    std::int16_t continuesAfter;
    MovieMode mode;
};
void PrintTo(const LivesCase& c, std::ostream* os) { *os << c.name; }

class LivesOut : public PlayerTest, public ::testing::WithParamInterface<LivesCase> {};

TEST_P(LivesOut, EndsTheLifeWithOrWithoutAContinue) {
    const LivesCase& c = GetParam();
    // The scoremod after the lifemod runs only when the game goes on.
    scenes({"videofile v.avi\nendtime 3\nevent 1 2\nif_miss\nlifemod " + c.lifemod +
            "\nscoremod 5\nend_entry\nend_event\n"});
    rig.game.lives = c.lives;
    rig.game.continuesLeft = c.continues;
    rig.game.attractFile = c.attract;
    rig.game.endingFile = "end.avi";
    EXPECT_EQ(play(), c.opened);
    EXPECT_EQ(rig.game.lives, c.livesAfter);
    EXPECT_EQ(textsOf("lblLives").back(), "Lives: " + std::to_string(c.livesAfter));
    EXPECT_EQ(rig.game.continuesLeft, c.continuesAfter);
    const bool goesOn = c.livesAfter > 0;
    EXPECT_EQ(rig.game.score, goesOn ? 5 : 0);
    EXPECT_EQ(rig.game.movieMode, c.mode);
    EXPECT_EQ(rig.game.currentScene, "s1.txt");  // a continue replays this scene
}

INSTANTIATE_TEST_SUITE_P(
    Lives, LivesOut,
    ::testing::Values(
        LivesCase{"ContinueLeft", 1, "-1", 1, "", {S::Game, S::Continue}, 0, 0, MovieMode::None},
        LivesCase{"NoContinueAttract", 1, "-1", 0, "attract.avi", {S::Game, S::Movie}, 0, 0, MovieMode::Attract},
        // An ending movie is named, but a lost game never shows it.
        LivesCase{"NoContinueStart", 1, "-1", 0, "", {S::Game, S::Start}, 0, 0, MovieMode::None},
        LivesCase{"NegativeContinuesOfferNone", 1, "-1", -1, "", {S::Game, S::Start}, 0, -1, MovieMode::None},
        // Below 0 ends the life just as 0 does, and the line shows the real count.
        LivesCase{"BelowZeroEndsTheLife", 1, "-2", 2, "", {S::Game, S::Continue}, -1, 1, MovieMode::None},
        // The game goes on to the end of its last scene: the ending movie.
        LivesCase{"LifeWonBack", 1, "1", 0, "", {S::Game, S::Movie}, 2, 0, MovieMode::Ending},
        LivesCase{"LifeLostWithLivesLeft", 3, "-1", 0, "", {S::Game, S::Movie}, 2, 0,
                  MovieMode::Ending}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a definition that gives no lives starts a scene without any: the game cannot be played.
// It says so and ends without using a continue, so a held key 2 cannot restart it in a loop.
TEST_F(PlayerTest, NoLivesAtSceneStartSaysSoAndEndsTheGame) {
    scenes({"videofile v.avi\nendtime 3\nevent 1 2\nend_event\n"});
    rig.game.gameName = "Harbor";
    rig.game.lives = 0;
    rig.game.continuesLeft = 2;
    EXPECT_EQ(play(), (std::vector<ScreenId>{S::Game, S::Start}));
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].text, "The game \"Harbor\" starts with 0 lives: there is nothing to play.");
    EXPECT_EQ(rig.sim.messages()[0].title, kProgramName);
    EXPECT_EQ(std::count(rig.sim.shownLog().begin(), rig.sim.shownLog().end(), "frmMain"), 0);
    EXPECT_EQ(rig.game.continuesLeft, 2);
    EXPECT_TRUE(textsOf("lblTimer").empty());
}

TEST_F(PlayerTest, WholeGameCarriesScoreAndLivesAcrossScenes) {
    const std::string scene =
        "videofile v.avi\nendtime 1.5\nevent 0.5 1 x GO\nif_entry 1\nscoremod 100\nend_entry\n"
        "if_miss\nlifemod -1\nend_entry\nend_event\n";
    scenes({scene, scene, scene});
    rig.game.attractFile = "attract.avi";
    rig.game.endingFile = "end.avi";
    // Scene 1 won, scene 2 missed, scene 3 won; each scene opens at the end of the last.
    for (std::int64_t opening : {std::int64_t{0}, 2 * at(1.5)}) {
        rig.sim.keyDownAt(opening + at(0.7), platform::VK_SPACE);
        rig.sim.keyUpAt(opening + at(0.8), platform::VK_SPACE);
    }
    EXPECT_EQ(play(), (std::vector<ScreenId>{S::Game, S::Game, S::Game, S::Movie}));
    EXPECT_EQ(rig.game.score, 200);
    EXPECT_EQ(rig.game.lives, 2);
    EXPECT_EQ(rig.game.movieMode, MovieMode::Ending);
    EXPECT_EQ(trace.of("resolve").size(), 3u);
}

}  // namespace
}  // namespace tarvo::testing
