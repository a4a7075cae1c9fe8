// tarvo-sim: the trace of a short scene, a game lost on purpose, how runs end, scene positions
// reached more than once, joystick mode, the game's folder left as it was, the solver on games
// that come back to an event, and the demo game solved and replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sim_fixture.h"
#include "tools/sim/input_script.h"
#include "tools/sim/simulation.h"
#include "tools/sim/solver.h"
#include "tools/sim/trace_writer.h"

namespace tarvo::tools {
namespace {

using testing::GameFolder;
using testing::linesOf;
using testing::script;
using testing::standIns;
using testing::writeShortGame;

TEST(Sim, TraceOfAShortScene) {
    GameFolder game;
    writeShortGame(game);
    std::ostringstream out;
    SimOptions options = standIns();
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
    // The high-score file was made in the run's memory, never in the game's folder.
    EXPECT_FALSE(std::filesystem::exists(game.path("g.hi")));
    EXPECT_EQ(result.state.highScorePath, (game.root() / "g.hi").string());
}

// A fault met while playing reaches the trace as a report of its own, once, with script and line.
TEST(Sim, AFaultMetWhilePlayingIsTracedAsAReport) {
    GameFolder game;
    writeShortGame(game);
    game.write("s.txt",
               "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_miss\nscoremod ten\nend_entry\nend_event\n");
    std::ostringstream out;
    const SimResult result = runSimulation(game.path("g.trv"), script("at 0 tap 2\n"), standIns(), &out);
    ASSERT_TRUE(result.started);
    const auto reports = linesOf(out.str(), {"report"});
    ASSERT_EQ(reports.size(), 1u) << out.str();
    EXPECT_NE(reports[0].find(R"("text":"s.txt:5: )"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("ten"), std::string::npos) << reports[0];
}

TEST(Sim, AGameLostOnPurposeUsesItsContinueAndEndsOnTheTitle) {
    GameFolder game;
    writeShortGame(game, "lives 1\ncontinues 1\n");
    std::ostringstream out;
    const SimResult result = runSimulation(game.path("g.trv"),
                                           script("at 0 tap 2\nwhen screen frmGenericContinue opens tap 2\n"),
                                           standIns(), &out);
    const std::vector<std::string> expectedOpens = {
        "frmGenericStart", "frmMain", "frmGenericContinue", "frmMain", "frmGenericStart"};
    EXPECT_EQ(result.opened, expectedOpens) << out.str();
    ASSERT_EQ(result.resolutions.size(), 2u);
    for (const Resolution& r : result.resolutions) {
        EXPECT_EQ(r.input, "");
        EXPECT_TRUE(r.lost());
    }
    EXPECT_EQ(result.end, RunEnd::Title);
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
        RunEnd end;
    };
    const Case cases[] = {
        {"at 50 tap Esc\n", false, 3'600'000, RunEnd::Menu},
        {"", false, 5000, RunEnd::Until},                       // nobody presses 2: the start screen waits
        {"at 0 tap 2\nat 0 joystick unplug\n", true, 3'600'000, RunEnd::Ended},  // the joystick check fails
    };
    for (const Case& c : cases) {
        GameFolder game;
        writeShortGame(game);
        SimOptions options = standIns();
        options.joystick = c.joystick;
        options.untilMs = c.until;
        std::ostringstream out;
        const SimResult result = runSimulation(game.path("g.trv"), script(c.input), options, &out);
        EXPECT_EQ(result.end, c.end) << c.input;
        if (c.end == RunEnd::Until) {
            EXPECT_EQ(result.endMs, c.until + 1);
        }
        if (c.end == RunEnd::Ended) {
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
    SimOptions options = standIns();
    options.untilMs = 5000;
    const SimResult result = runSimulation(game.path("g.trv"), script("at 0 press 2\nwhen screen frmGenericStart opens press 2\n"), options, nullptr);
    EXPECT_EQ(result.end, RunEnd::Until);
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
            runSimulation(game.path("g.trv"), script(std::string("at 0 tap 2\n") + rule + "\n"), standIns(), nullptr);
        std::vector<std::string> seen;
        for (const Resolution& r : result.resolutions) {
            seen.push_back(r.input);
            // A miss jumps back, unless it ends the game.
            EXPECT_EQ(r.cameBack, r.input != "U" && r.livesAfter > 0) << rule;
        }
        EXPECT_EQ(seen, inputs) << rule;
    }
}

// Every file under folder, with its content ("/" for a folder), to see that nothing changed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_directory()) {
            files[name] = "/";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The high-score file lies in a folder of the game's own: it is read from there, made and saved
// in the run's memory, the game's folder stays as it was, and the trace names the game's folder.
TEST(Sim, AHighScoreFileInASubfolderIsNeverWrittenInTheGameFolder) {
    struct Case {
        const char* name;      // as the definition names it
        const char* file;      // where it lies in the game's folder
        const char* content;   // nullptr: the folder is there, the file is not yet
    };
    const Case cases[] = {
        {"sub/g.hi", "sub/g.hi", "100\r\n"},
        {"sub/g.hi", "sub/g.hi", nullptr},
        {"SUB\\deeper\\G.HI", "sub/deeper/g.hi", "100\r\n"},  // found in another letter case
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.write("v.avi", "");
        game.write("s.txt", "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_miss\nscoremod 500\nend_entry\nend_event\n");
        game.write("g.trv", std::string("ending_file v.avi 0 1\nhighscore_file ") + c.name + "\nscene s.txt\n");
        const std::filesystem::path file = game.path(c.file);
        std::filesystem::create_directories(file.parent_path());
        if (c.content) game.write(c.file, c.content);
        const auto before = snapshot(game.root());

        std::ostringstream out;
        const SimResult result = runSimulation(game.path("g.trv"), script("at 0 tap 2\n"), standIns(), &out);
        EXPECT_EQ(result.end, RunEnd::Title) << c.name;
        EXPECT_EQ(snapshot(game.root()), before) << c.name;
        const auto saves = linesOf(out.str(), {"save"});
        ASSERT_EQ(saves.size(), 1u) << c.name << "\n" << out.str();
        EXPECT_NE(saves[0].find("\"path\":" + jsonString(file.string()) + ",\"value\":500"), std::string::npos)
            << saves[0];
        EXPECT_EQ(result.state.highScorePath, file.string());
        EXPECT_EQ(result.state.hiScore, 500) << c.name;  // read back from what the run saved
    }
}

// The player takes a video from outside the game's folder ("..\media\v.avi"), and so does the
// simulator, from one level up or more.
TEST(Sim, AVideoNamedOutsideTheGameFolderPlays) {
    const std::pair<const char*, const char*> cases[] = {
        {"game", "..\\media\\v.avi"},
        {"games/one", "..\\..\\media\\v.avi"},
    };
    for (const auto& [folder, video] : cases) {
        GameFolder root;
        std::filesystem::create_directories(root.path("media"));
        std::filesystem::create_directories(root.path(folder));
        root.write("media/v.avi", "");
        const std::string game = std::string(folder) + "/";
        root.write(game + "s.txt", std::string("videofile ") + video +
                                       "\nendtime 1\nevent 0.2 0.4 - GO\nif_miss\nscoremod 5\nend_entry\nend_event\n");
        root.write(game + "g.trv", "scene s.txt\n");
        const SimResult result = runSimulation(root.path(game + "g.trv"), script("at 0 tap 2\n"), standIns(), nullptr);
        EXPECT_TRUE(result.notices.empty()) << video << ": " << (result.notices.empty() ? "" : result.notices[0]);
        EXPECT_EQ(result.state.score, 5) << video;  // the scene played through its window
    }
}

// A message box of 100 s opens at 0.4 s; a time limit of 4 s ends the run inside it.
TEST(Sim, TheTimeLimitEndsAMessageBoxThatIsOpen) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_miss\nmessage Missed\nend_entry\nend_event\n");
    game.write("g.trv", "scene s.txt\n");
    SimOptions options = standIns();
    options.untilMs = 4000;
    const SimResult result = runSimulation(game.path("g.trv"), script("messagebox 100 s\nat 0 tap 2\n"), options, nullptr);
    EXPECT_EQ(result.end, RunEnd::Until);
    EXPECT_EQ(result.endMs, 4001);
}

TEST(Sim, TraceStringsAreValidUtf8) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC\""},  // kept as it is
        {"caf\xE9/g.hi", "\"caf\xEF\xBF\xBD/g.hi\""},          // Latin-1
        {"a\x80\xBF", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},          // continuation bytes alone
        {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},            // cut short at the end
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},            // overlong "/"
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
        {"tab\t\"q\"\x01", "\"tab\\t\\\"q\\\"\\u0001\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << text;
}

// A rule that waits for a scene the game does not list would never fire: the command line
// refuses the script, naming the line. Scene names match in any letter case.
TEST(Sim, RulesForASceneTheGameDoesNotHaveAreRefused) {
    GameFolder game;
    writeShortGame(game);
    const std::string text = "at 0 tap 2\nwhen scene S.TXT reaches 0.2 tap Up\nwhen scene docks.txt reaches 1 tap Up\n";
    const std::vector<InputError> errors = unknownScenes(game.path("g.trv"), script(text));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_NE(errors[0].message.find("no scene \"docks.txt\""), std::string::npos) << errors[0].message;
    EXPECT_TRUE(unknownScenes(game.path("g.trv"), script("when scene s.txt reaches 0.2 tap Up\n")).empty());

    game.write("in.txt", text);
    const std::string run = testing::binary("tarvo-sim") + " " + game.path("g.trv").string() + " --input " +
                            game.path("in.txt").string() + " 2> /dev/null";
    EXPECT_EQ(testing::runCommand(run), 2);
}

TEST(Sim, JoystickModeReadsTheStickAndButtons) {
    GameFolder game;
    writeShortGame(game);
    SimOptions options = standIns();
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

// The pause from an input script: P, Pause, and the pad's Start in joystick mode. The window
// (0.2 to 0.4 s of video, at ms 231 unpaused) opens as much later as the pause lasted, and a
// press while paused is no input; Esc, or Guide on the pad, while paused leaves for the menu.
// Each caption line is traced as it shows and as it goes, in the video's own time; C turns them
// off (what shows goes at once) and on again; a run without captions traces none.
TEST(Sim, CaptionsAreTracedAsTheyShowAndGo) {
    GameFolder game;
    writeShortGame(game);
    game.write("V.SRT", "1\r\n00:00:00,100 --> 00:00:00,300\r\n[Door]\r\n\r\n2\r\n00:00:00,500 --> 00:00:00,900\r\n"
                        "Anna: <i>Run!</i>\r\nNow!\r\n");
    const InputScript input = script("at 0 tap 2\nwhen scene s.txt reaches 0.6 tap C\nwhen scene s.txt reaches 0.8 tap C\n");
    std::ostringstream out;
    ASSERT_TRUE(runSimulation(game.path("g.trv"), input, standIns(), &out).started);
    // The video plays from 31 ms on (key 2 at 1 ms, 30 ms to open); C is pressed a millisecond
    // after the tick that sees the position the rule waits for.
    const std::vector<std::string> expected = {
        R"({"t":131,"kind":"caption","window":"frmMain","text":"[Door]","shown":true})",
        R"({"t":331,"kind":"caption","window":"frmMain","text":"[Door]","shown":false})",
        R"({"t":531,"kind":"caption","window":"frmMain","text":"Anna: Run!\nNow!","shown":true})",
        R"({"t":632,"kind":"caption","window":"frmMain","text":"Anna: Run!\nNow!","shown":false})",
        R"({"t":832,"kind":"caption","window":"frmMain","text":"Anna: Run!\nNow!","shown":true})",
        R"({"t":931,"kind":"caption","window":"frmMain","text":"Anna: Run!\nNow!","shown":false})",
    };
    EXPECT_EQ(linesOf(out.str(), {"caption"}), expected) << out.str();

    SimOptions off = standIns();
    off.captions = false;
    std::ostringstream none;
    ASSERT_TRUE(runSimulation(game.path("g.trv"), script("at 0 tap 2\n"), off, &none).started);
    EXPECT_TRUE(linesOf(none.str(), {"caption"}).empty()) << none.str();
}

TEST(Sim, TheInputScriptPausesAScene) {
    GameFolder game;
    writeShortGame(game);
    struct Case {
        const char* pause;
        bool joystick;
        const char* input;  // what scores in the window, pressed while paused
        const char* leave;
    };
    for (const Case& c : {Case{"P", false, "Up", "Esc"}, Case{"Pause", false, "Up", "Escape"},
                          Case{"Start", true, "StickUp", "Guide"}}) {
        SCOPED_TRACE(c.pause);
        SimOptions options = standIns();
        options.joystick = c.joystick;
        const std::string pause = std::string("at 0 tap 2\nwhen scene s.txt reaches 0.1 tap ") + c.pause + "\n";
        std::ostringstream out;
        const SimResult result = runSimulation(
            game.path("g.trv"), script(pause + "at 1000 tap " + c.input + "\nat 3000 tap " + c.pause + "\n"),
            options, &out);
        const auto windows = linesOf(out.str(), {"window"});
        ASSERT_FALSE(windows.empty()) << out.str();
        EXPECT_NE(windows[0].find(R"("kind":"window","line":3,"open":true)"), std::string::npos) << windows[0];
        // The pad is read a millisecond after the press of a key would be.
        EXPECT_NEAR(std::stol(windows[0].substr(5)), 3100, 1) << out.str();
        ASSERT_EQ(result.resolutions.size(), 1u);
        EXPECT_EQ(result.resolutions[0].input, "") << "a press while paused counted";

        const SimResult left = runSimulation(game.path("g.trv"), script(pause + "at 1000 tap " + c.leave + "\n"),
                                             options, nullptr);
        EXPECT_EQ(left.end, RunEnd::Menu);
        EXPECT_TRUE(left.resolutions.empty());
    }
}

TEST(Sim, AnEventThatEveryInputLosesAtIsNamed) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 2\nevent 0.2 0.4 - GO\nif_entry U\nscoremod 10\nend_entry\nend_event\n"
                        "event 1 1.2 - NO\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", "scene s.txt\n");
    const Solution solution = solve(game.path("g.trv"), InputScript{}, standIns());
    ASSERT_EQ(solution.impasses.size(), 1u);
    EXPECT_EQ(solution.impasses[0].line, 8);
    EXPECT_EQ(solution.final.state.score, 10);
    EXPECT_EQ(solution.final.state.lives, 2);
    const std::string text = formatSolution(solution, "g.trv");
    EXPECT_NE(text.find("when scene s.txt reaches 0.2 s tap Up for 200\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# no input passes the event on line 8 of s.txt (window 1 to 1.2 s)"), std::string::npos) << text;
    std::ostringstream out;
    EXPECT_EQ(solveGame(game.path("g.trv"), InputScript{}, standIns(), out), 1);
}

// The continue starts the scene over and the game meets its impasse again: it is named once.
TEST(Sim, AnImpasseMetAgainAfterAContinueIsNamedOnce) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 3\nevent 1 2 - X\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", "lives 1\ncontinues 2\nscene s.txt\n");
    const Solution solution = solve(game.path("g.trv"), InputScript{}, standIns());
    EXPECT_EQ(std::count(solution.final.opened.begin(), solution.final.opened.end(), "frmGenericContinue"), 2);
    ASSERT_EQ(solution.impasses.size(), 1u);
    EXPECT_EQ(solution.impasses[0].line, 3);
    const std::string text = formatSolution(solution, "g.trv");
    EXPECT_EQ(text.find("# no input passes"), text.rfind("# no input passes")) << text;
}

// "Again!" and a jump back lose no life, but only Up leads the game on: the solver takes Up.
TEST(Sim, SolvingPrefersTheInputAfterWhichTheGameMovesOn) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 6\nevent 2 3 - UP!\nif_entry U\nend_entry\n"
                        "if_miss\nmessage Again!\njump 1\nend_entry\nend_event\n");
    game.write("g.trv", "scene s.txt\n");
    SimOptions options = standIns();
    options.untilMs = 60'000;
    const Solution solution = solve(game.path("g.trv"), InputScript{}, options);
    EXPECT_FALSE(solution.loop);
    EXPECT_EQ(solution.final.end, RunEnd::Title);
    ASSERT_EQ(solution.final.resolutions.size(), 1u);
    EXPECT_EQ(solution.final.resolutions[0].input, "U");
    EXPECT_FALSE(solution.final.resolutions[0].cameBack);
}

// Games that come back to an event whatever input the search finds for it: the search stops
// there and says so, and the game plays on without inputs to its end or the time limit.
TEST(Sim, SolvingAGameThatComesBackToAnEventStops) {
    struct Case {
        const char* name;
        const char* definition;  // before the scene line
        const char* scene;
        int line;                // of the event named
        RunEnd end;
    };
    const Case cases[] = {
        {"every input jumps back", "",
         "videofile v.avi\nendtime 6\nevent 2 3 - GO\nif_entry U\njump 1\nend_entry\nif_miss\njump 1\nend_entry\nend_event\n",
         3, RunEnd::Until},
        {"every input scores and jumps back", "",
         "videofile v.avi\nendtime 6\nevent 2 3 - GO\nif_entry U\nscoremod 5\njump 1\nend_entry\n"
         "if_miss\nscoremod 5\njump 1\nend_entry\nend_event\n",
         3, RunEnd::Until},
        {"Up scores, and the only input that loses no life later jumps back before it", "lives 3\n",
         "videofile v.avi\nendtime 9\nevent 2 3 - A\nif_entry U\nscoremod 100\nend_entry\nif_entry D\njump 7\nend_entry\n"
         "if_miss\nlifemod -1\nend_entry\nend_event\nevent 5 6 - B\nif_entry R\njump 1.5\nend_entry\n"
         "if_miss\nlifemod -1\nend_entry\nend_event\n",
         3, RunEnd::Title},
        {"a continue starts the scene over, without end", "lives 1\n",
         "videofile v.avi\nendtime 3\nevent 1 2 - X\nif_miss\nlifemod -1\nend_entry\nend_event\n", 3, RunEnd::Until},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.write("v.avi", "");
        game.write("s.txt", c.scene);
        game.write("g.trv", std::string(c.definition) + "scene s.txt\n");
        SimOptions options = standIns();
        options.untilMs = 120'000;
        const Solution solution = solve(game.path("g.trv"), InputScript{}, options);
        EXPECT_TRUE(solution.loop) << c.name;
        if (solution.loop) {
            EXPECT_EQ(solution.loop->line, c.line) << c.name;
        }
        EXPECT_EQ(solution.final.end, c.end) << c.name;
        const std::string text = formatSolution(solution, "g.trv");
        EXPECT_NE(text.find("# the game comes back to the event on line " + std::to_string(c.line) + " of s.txt"),
                  std::string::npos) << c.name << "\n" << text;
    }
}

// One scene script listed many times is as many scenes: each of its events is solved anew in
// each of them, however often the same line comes up in the game.
TEST(Sim, SolvingAGameThatListsOneSceneManyTimes) {
    for (const int repeats : {12, 20}) {
        GameFolder game;
        game.write("v.avi", "");
        game.write("corridor.txt", "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_entry U\nscoremod 10\nend_entry\n"
                                   "if_miss\nlifemod -1\nend_entry\nend_event\n");
        std::string definition = "lives 1\ncontinues 0\n";
        for (int i = 0; i < repeats; ++i) definition += "scene corridor.txt\n";
        game.write("g.trv", definition);
        const Solution solution = solve(game.path("g.trv"), InputScript{}, standIns());
        EXPECT_FALSE(solution.loop) << repeats;
        EXPECT_TRUE(solution.impasses.empty()) << repeats;
        EXPECT_EQ(solution.final.state.score, 10 * repeats);
        EXPECT_EQ(solution.final.state.sceneIndex, repeats);
        EXPECT_EQ(solution.final.end, RunEnd::Title) << repeats;
    }
}

// However a solve ends, what it prints reads back as an input script: all that is not a rule
// or the final state is a comment.
TEST(Sim, WhatASolvePrintsReadsBackAsAScript) {
    struct Case {
        const char* name;
        const char* definition;
        std::int64_t until;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"a game played to its end", "scene s.txt\n", 3'600'000, 0, "\"end\":\"title\""},
        {"a run cut off by the time limit", "scene s.txt\n", 500, 1,
         "\n# the time limit of 500 ms (--until) ended the run before the game did\n{"},
        {"a definition refused on two lines", "lives x\ncontinues y\nscene s.txt\n", 3'600'000, 1,
         "# the game does not start: g.trv line 1"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        writeShortGame(game);
        game.write("g.trv", c.definition);
        SimOptions options = standIns();
        options.untilMs = c.until;
        std::ostringstream out;
        EXPECT_EQ(solveGame(game.path("g.trv"), InputScript{}, options, out), c.status) << c.name << "\n" << out.str();
        EXPECT_NE(out.str().find(c.said), std::string::npos) << c.name << "\n" << out.str();
        std::vector<InputError> errors;
        parseInputScript(out.str(), errors);
        EXPECT_TRUE(errors.empty()) << c.name << ": line " << errors[0].line << "\n" << out.str();
    }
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
        EXPECT_EQ(solveGame(game.path("g.trv"), InputScript{}, standIns(), out), c.status) << c.name << "\n" << out.str();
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
