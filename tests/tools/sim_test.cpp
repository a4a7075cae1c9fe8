// tarvo-sim: the trace of a short scene, a game lost on purpose, how runs end, scene positions
// reached more than once, joystick mode, and the demo game solved and replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tool_fixture.h"
#include "tools/sim/input_script.h"
#include "tools/sim/simulation.h"
#include "tools/sim/solver.h"

namespace tarvo::tools {
namespace {

using testing::GameFolder;

// One scene of one second, one window from 0.2 to 0.4 s: Up scores, a miss costs a life.
void writeShortGame(GameFolder& game, const std::string& definition = "lives 2\ncontinues 0\n") {
    game.write("v.avi", "");
    game.write("s.txt",
               "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_entry U\nscoremod 10\nend_entry\n"
               "if_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", definition + "highscore_file g.hi\nscene s.txt\n");
}

InputScript script(const std::string& text) {
    std::vector<InputError> errors;
    InputScript parsed = parseInputScript(text, errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
    return parsed;
}

// The trace lines whose kind is one of kinds.
std::vector<std::string> linesOf(const std::string& trace, std::initializer_list<const char*> kinds) {
    std::vector<std::string> picked;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        for (const char* kind : kinds)
            if (line.find(std::string("\"kind\":\"") + kind + "\"") != std::string::npos) picked.push_back(line);
    return picked;
}

TEST(Sim, TraceOfAShortScene) {
    GameFolder game;
    writeShortGame(game);
    std::ostringstream out;
    SimOptions options;
    const SimResult result = runSimulation(game.path("g.trv"), script("at 0 tap 2\nwhen scene s.txt reaches 0.25 tap Up\n"),
                                           options, &out);
    ASSERT_TRUE(result.started);
    // Key 2 at ms 1; the video opens 30 ms later; the window opens at 0.2 s of video and is
    // resolved at the first tick past 0.4 s; the scene ends at 1 s.
    const std::vector<std::string> expected = {
        R"({"t":0,"kind":"open","screen":"frmGenericStart"})",
        R"({"t":1,"kind":"open","screen":"frmMain","scene":"s.txt"})",
        R"({"t":231,"kind":"window","line":3,"open":true})",
        R"({"t":281,"kind":"input","code":"U"})",
        R"({"t":432,"kind":"window","line":3,"open":false})",
        R"({"t":432,"kind":"resolve","line":3,"input":"U"})",
        R"({"t":432,"kind":"action","keyword":"scoremod","value":"10"})",
        R"({"t":1031,"kind":"open","screen":"frmGenericStart"})",
    };
    EXPECT_EQ(linesOf(out.str(), {"open", "window", "input", "resolve", "action"}), expected) << out.str();
    const auto labels = linesOf(out.str(), {"label"});
    EXPECT_NE(std::find(labels.begin(), labels.end(),
                        R"({"t":432,"kind":"label","window":"frmMain","name":"lblScore","text":"Score: 10"})"),
              labels.end());
    for (const std::string& line : labels) EXPECT_EQ(line.find("lblTimer"), std::string::npos) << line;

    const auto state = linesOf(out.str(), {"state"});
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(out.str().substr(out.str().size() - state[0].size() - 1), state[0] + "\n");  // the last line
    for (const char* field : {R"("end":"title")", R"("score":10)", R"("lives":2)", R"("credits":-1)",
                              R"("currentScene":"s.txt")", R"("sceneFiles":["s.txt","",)", R"("movieMode":"")",
                              R"("useJoystick":0)", R"("startContinues":0)", R"("hiScore":0)"})
        EXPECT_NE(state[0].find(field), std::string::npos) << field << " in " << state[0];
    // The high-score file was made in a scratch folder, never in the game's own.
    EXPECT_FALSE(std::filesystem::exists(game.path("g.hi")));
    EXPECT_EQ(result.state.highScorePath, (game.root() / "g.hi").string());
}

TEST(Sim, AGameLostOnPurposeUsesItsContinueAndEndsOnTheTitle) {
    GameFolder game;
    writeShortGame(game, "lives 1\ncontinues 1\n");
    std::ostringstream out;
    const SimResult result = runSimulation(game.path("g.trv"),
                                           script("at 0 tap 2\nwhen screen frmGenericContinue opens tap 2\n"),
                                           SimOptions{}, &out);
    const std::vector<std::string> expectedOpens = {
        "frmGenericStart", "frmMain", "frmGenericContinue", "frmMain", "frmGenericStart"};
    EXPECT_EQ(result.opened, expectedOpens) << out.str();
    ASSERT_EQ(result.resolutions.size(), 2u);
    for (const Resolution& r : result.resolutions) {
        EXPECT_EQ(r.input, "");
        EXPECT_TRUE(r.lost());
    }
    EXPECT_EQ(result.end, "title");
    EXPECT_EQ(result.state.lives, 0);
    EXPECT_EQ(result.state.continuesLeft, 0);
    EXPECT_EQ(result.state.score, 0);
    EXPECT_EQ(linesOf(out.str(), {"message"}).size(), 0u);
}

TEST(Sim, RunsEndAtTheMenuAtTheTimeLimitAndWhenTheProgramEnds) {
    struct Case {
        const char* input;
        bool joystick;
        std::int64_t until;
        const char* end;
    };
    const Case cases[] = {
        {"at 50 tap Esc\n", false, 3'600'000, "menu"},
        {"", false, 5000, "until"},                       // nobody presses 2: the start screen waits
        {"at 0 tap 2\nat 0 joystick unplug\n", true, 3'600'000, "ended"},  // the joystick check fails
    };
    for (const Case& c : cases) {
        GameFolder game;
        writeShortGame(game);
        SimOptions options;
        options.joystick = c.joystick;
        options.untilMs = c.until;
        std::ostringstream out;
        const SimResult result = runSimulation(game.path("g.trv"), script(c.input), options, &out);
        EXPECT_EQ(result.end, c.end) << c.input;
        if (std::string(c.end) == "until") {
            EXPECT_EQ(result.endMs, c.until + 1);
        }
        if (std::string(c.end) == "ended") {
            const auto messages = linesOf(out.str(), {"message"});
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(R"("text":"No joystick connected\r\nFinishing...")"), std::string::npos);
        }
    }
}

// A game that gives no lives, with key 2 held for good: each start ends at a message box, so the
// run moves on in time instead of restarting the game without end at one moment.
TEST(Sim, AGameWithoutLivesAndKey2HeldDoesNotLoop) {
    GameFolder game;
    writeShortGame(game, "lives 0\ncontinues 0\n");
    SimOptions options;
    options.untilMs = 5000;
    const SimResult result = runSimulation(game.path("g.trv"), script("at 0 press 2\nwhen screen frmGenericStart opens press 2\n"), options, nullptr);
    EXPECT_EQ(result.end, "until");
    const auto games = std::count(result.opened.begin(), result.opened.end(), "frmMain");
    EXPECT_GE(games, 1);
    EXPECT_LE(games, 6);  // one at the start and one a message box second
}

// A miss jumps back before the window, so the video reaches 0.25 s twice: "time 2" presses
// only on the second pass, a rule without a count on both.
TEST(Sim, ScenePositionsReachedAgainAfterAJumpAreCounted) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_entry U\nscoremod 10\nend_entry\n"
                        "if_miss\nlifemod -1\njump 0.1\nend_entry\nend_event\n");
    game.write("g.trv", "lives 3\nscene s.txt\n");
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"when scene s.txt reaches 0.25 time 2 tap Up", {"", "U"}},
        {"when scene S.TXT reaches 0.25 tap Up", {"U"}},
        {"when scene other.txt reaches 0.25 tap Up", {"", "", ""}},
    };
    for (const auto& [rule, inputs] : cases) {
        const SimResult result =
            runSimulation(game.path("g.trv"), script(std::string("at 0 tap 2\n") + rule + "\n"), SimOptions{}, nullptr);
        std::vector<std::string> seen;
        for (const Resolution& r : result.resolutions) seen.push_back(r.input);
        EXPECT_EQ(seen, inputs) << rule;
    }
}

TEST(Sim, JoystickModeReadsTheStickAndButtons) {
    GameFolder game;
    writeShortGame(game);
    SimOptions options;
    options.joystick = true;
    for (const auto& [input, code] : {std::pair{"StickUp", "U"}, {"Button3", "3"}, {"Up", ""}}) {
        const SimResult result = runSimulation(
            game.path("g.trv"), script(std::string("at 0 tap 2\nwhen scene s.txt reaches 0.25 tap ") + input + "\n"),
            options, nullptr);
        ASSERT_EQ(result.resolutions.size(), 1u) << input;
        EXPECT_EQ(result.resolutions[0].input, code) << input;
        EXPECT_EQ(result.state.useJoystick, kTrue);
    }
}

TEST(Sim, AnEventThatEveryInputLosesAtIsNamed) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 2\nevent 0.2 0.4 - GO\nif_entry U\nscoremod 10\nend_entry\nend_event\n"
                        "event 1 1.2 - NO\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", "scene s.txt\n");
    const Solution solution = solve(game.path("g.trv"), InputScript{}, SimOptions{});
    ASSERT_EQ(solution.impasses.size(), 1u);
    EXPECT_EQ(solution.impasses[0].line, 8);
    EXPECT_EQ(solution.final.state.score, 10);
    EXPECT_EQ(solution.final.state.lives, 2);
    const std::string text = formatSolution(solution, "g.trv");
    EXPECT_NE(text.find("when scene s.txt reaches 0.2 s tap Up for 200\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# no input passes the event on line 8 of s.txt (window 1 to 1.2 s)"), std::string::npos) << text;
    std::ostringstream out;
    EXPECT_EQ(solveGame(game.path("g.trv"), InputScript{}, SimOptions{}, out), 1);
}

// A solve succeeds only when scenes were played and the program itself said nothing: a box of a
// script's "message" is part of the game, a movie or video that cannot play is not.
TEST(Sim, SolvingFailsOnWhatTheProgramSaysBesideTheEvents) {
    struct Case {
        const char* name;
        const char* definition;  // before the scene lines
        const char* secondScene;  // "" for a game of one scene
        int status;
        std::vector<std::string> said, unsaid;
    };
    const Case cases[] = {
        {"a script's message", "", "", 0, {}, {"# the program said", "# no scene"}},
        {"a missing video in scene 2", "", "videofile gone.avi\nendtime 1\n", 1,
         {"# the program said: ", "gone.avi"}, {"# no scene", "tarvo-sim-"}},
        {"a missing attract movie", "attract_file lost.avi 0 5\n", "", 1,
         {"# no scene was played\n", "# the program said: Cannot play the movie ", "lost.avi"}, {"tarvo-sim-"}},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.write("v.avi", "");
        game.write("s.txt", "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_entry U\nmessage Well-done\n"
                            "end_entry\nif_miss\nlifemod -1\nend_entry\nend_event\n");
        std::string definition = std::string(c.definition) + "scene s.txt\n";
        if (*c.secondScene) {
            game.write("s2.txt", c.secondScene);
            definition += "scene s2.txt\n";
        }
        game.write("g.trv", definition);
        std::ostringstream out;
        EXPECT_EQ(solveGame(game.path("g.trv"), InputScript{}, SimOptions{}, out), c.status) << c.name << "\n" << out.str();
        for (const std::string& text : c.said) EXPECT_NE(out.str().find(text), std::string::npos) << c.name << ": " << text << "\n" << out.str();
        for (const std::string& text : c.unsaid) EXPECT_EQ(out.str().find(text), std::string::npos) << c.name << ": " << text << "\n" << out.str();
    }
}

TEST(Sim, DemoGameIsSolvedAndTheSolutionReplays) {
    const std::filesystem::path demo = std::filesystem::path(TARVO_SOURCE_DIR) / "demo/game/demo.trv";
    if (!std::filesystem::exists(demo)) GTEST_SKIP() << "no demo game in this tree";
    GameFolder work;
    std::string solved;
    ASSERT_EQ(testing::runCommand(testing::binary("tarvo-sim") + " " + demo.string() + " --any-video --solve", &solved), 0)
        << solved;
    work.write("solved.txt", solved);
    // Every window of the demo is passed: 100 + 200 + 300 + 300 + 500 points and the extra life.
    for (const char* field : {R"("end":"title")", R"("score":1400)", R"("lives":4)", R"("continuesLeft":2)"})
        EXPECT_NE(solved.find(field), std::string::npos) << field << "\n" << solved;
    EXPECT_EQ(solved.find("# no input passes"), std::string::npos);

    std::string replayed;
    ASSERT_EQ(testing::runCommand(testing::binary("tarvo-sim") + " " + demo.string() + " --any-video --quiet --input " +
                                      work.path("solved.txt").string(), &replayed), 0);
    const std::string state = solved.substr(solved.rfind("{\"t\":"));
    EXPECT_EQ(replayed, state);

    // The full trace of the replay shows the whole road: three scenes, the movies, the save.
    std::string trace;
    testing::runCommand(testing::binary("tarvo-sim") + " " + demo.string() + " --any-video --input " +
                        work.path("solved.txt").string(), &trace);
    const std::vector<std::string> opens = linesOf(trace, {"open"});
    ASSERT_EQ(opens.size(), 7u) << trace;
    EXPECT_NE(opens[6].find(R"("mode":"Attract")"), std::string::npos);
    const auto saves = linesOf(trace, {"save"});
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].find(R"("value":1400)"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::tools
