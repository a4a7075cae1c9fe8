// tarvo-sim: a run taken up at a scene start plays on as the whole run does, videos play as long
// as their files last (and fail as the player fails on them), a stopped run leaves nothing
// behind, and --solve prints each event's result as it finds it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "sim_fixture.h"
#include "support/temp_folder.h"
#include "tools/sim/solver.h"

extern char** environ;

namespace tarvo::tools {
namespace {

using testing::GameFolder;
using testing::script;
using testing::standIns;

// What two runs must agree on to have played alike.
void expectSamePlay(const SimResult& a, const SimResult& b, const std::string& what) {
    EXPECT_EQ(a.end, b.end) << what;
    EXPECT_EQ(a.endMs, b.endMs) << what;
    EXPECT_TRUE(a.state == b.state) << what;
    EXPECT_EQ(a.ruleCrossings, b.ruleCrossings) << what;
    EXPECT_EQ(a.opened, b.opened) << what;
    ASSERT_EQ(a.resolutions.size(), b.resolutions.size()) << what;
    for (std::size_t i = 0; i < a.resolutions.size(); ++i) {
        const Resolution& x = a.resolutions[i];
        const Resolution& y = b.resolutions[i];
        EXPECT_EQ(x.t, y.t) << what << ", resolution " << i;
        EXPECT_EQ(x.input, y.input) << what << ", resolution " << i;
        EXPECT_EQ(x.crossing, y.crossing) << what << ", resolution " << i;
        EXPECT_EQ(x.cameBack, y.cameBack) << what << ", resolution " << i;
        EXPECT_EQ(x.livesAfter, y.livesAfter) << what << ", resolution " << i;
    }
}

// Two scenes, a continue, a held key that outlives the first scene, a rule for the third pass
// over a position and a record saved after the ending: the solver's way of taking a run up at
// a scene start and adding one rule gives the run that the whole script gives from the start.
TEST(SimResume, ARunTakenUpAtASceneStartPlaysAsTheWholeRun) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s1.txt", "videofile v.avi\nendtime 1\nevent 0.2 0.4 - A\nif_entry U\nscoremod 10\nend_entry\n"
                         "if_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("s2.txt", "videofile v.avi\nendtime 2\nevent 0.5 0.9 - B\nif_entry D\nscoremod 20\nend_entry\n"
                         "if_entry L\nscoremod 30\nend_entry\nif_miss\nlifemod -1\njump 0.1\nend_entry\nend_event\n");
    game.write("g.trv", "lives 2\ncontinues 1\nending_file v.avi 0 1\nhighscore_file g.hi\nscene s1.txt\nscene s2.txt\n");
    const std::string base =
        "at 0 tap 2\nwhen screen frmGenericContinue opens tap 2\nwhen scene s1.txt reaches 0.25 tap Up\n"
        "at 1100 press Down\nat 1150 release Down\n";  // pressed before scene 2 opens, let go in it
    // Its third pass: twice in scene 2's first visit (a miss jumps back), once after the continue.
    const std::string added = "when scene s2.txt reaches 0.6 time 3 tap Left for 200\n";
    const SimOptions options = standIns();

    const SimResult whole = runSimulation(game.path("g.trv"), script(base + added), options, nullptr);
    ASSERT_EQ(whole.end, RunEnd::Title);
    EXPECT_EQ(whole.state.hiScore, 30);  // the continue set the score to 0; 30 on the third pass
    EXPECT_EQ(std::count(whole.opened.begin(), whole.opened.end(), "frmGenericContinue"), 1);
    const SimResult first = runSimulation(game.path("g.trv"), script(base), options, nullptr);
    ASSERT_GE(first.sceneStarts.size(), 3u);
    for (const SceneStart& start : first.sceneStarts) {
        if (start.visit > 3) break;  // later scene starts lie past the point where the rule steers the game
        const SimResult resumed =
            runSimulation(game.path("g.trv"), script(base + added), options, nullptr, &start);
        expectSamePlay(resumed, whole, "taken up at visit " + std::to_string(start.visit));
    }
}

// Each video plays as long as its file lasts: a scene whose end time lies past it ends where the
// file ends, as in the player, and so does an ending movie; --any-video plays on to the end times.
TEST(SimVideos, AVideoShorterThanItsStretchEndsItWhereTheFileEnds) {
    GameFolder game;
    if (!testing::makeVideo(game.path("v.mp4"), 1, "-c:v libx264 -preset ultrafast"))
        GTEST_SKIP() << "ffmpeg cannot make a test video here";
    game.write("s.txt", "videofile v.mp4\nendtime 6\nevent 4 5 - LATE\nif_miss\nscoremod 1\nend_entry\nend_event\n");
    game.write("g.trv", "ending_file v.mp4 0 8\nscene s.txt\n");
    const std::pair<bool, std::int64_t> cases[] = {{false, 2'200}, {true, 14'100}};
    for (const auto& [anyVideo, before] : cases) {
        SimOptions options;
        options.anyVideo = anyVideo;
        // Started once the start screen is there: a load warning's box comes first.
        const SimResult result =
            runSimulation(game.path("g.trv"), script("when screen frmGenericStart opens time 1 tap 2\n"), options, nullptr);
        EXPECT_EQ(result.end, RunEnd::Title) << anyVideo;
        EXPECT_TRUE(result.notices.empty()) << anyVideo << ": " << (result.notices.empty() ? "" : result.notices[0]);
        EXPECT_LT(result.endMs, before) << anyVideo;
        EXPECT_GT(result.endMs, before - 500) << anyVideo;
        // The window at 4 s lies past the end of the file: only --any-video reaches it.
        EXPECT_EQ(result.resolutions.size(), anyVideo ? 1u : 0u);
    }
}

// A still picture never advances: its scene ends at once, as in the player.
TEST(SimVideos, AStillPictureEndsItsSceneAtOnce) {
    GameFolder game;
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 1 '" +
                             game.path("v.png").string() + "'";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ffmpeg cannot make a picture here";
    game.write("s.txt", "videofile v.png\nendtime 6\nevent 2 3 - GO\nif_miss\nscoremod 1\nend_entry\nend_event\n");
    game.write("g.trv", "scene s.txt\n");
    const SimResult result = runSimulation(game.path("g.trv"), script("at 0 tap 2\n"), SimOptions{}, nullptr);
    EXPECT_EQ(result.end, RunEnd::Title);
    EXPECT_LT(result.endMs, 200);
    EXPECT_TRUE(result.resolutions.empty());
}

// A video that the player cannot play stops the scene with the player's message, naming the file
// and why; --any-video plays it as before.
TEST(SimVideos, AVideoThePlayerCannotPlayFailsWithItsReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "the file is empty"},
        {"#EXTM3U\nhttp://127.0.0.1:9/v.mp4\n", "names other files or addresses"},
        {"not a video at all\n", "in no video format"},
    };
    for (const auto& [content, reason] : cases) {
        GameFolder game;
        game.write("v.mp4", content);
        game.write("s.txt", "videofile v.mp4\nendtime 1\nevent 0.2 0.4 - GO\nif_miss\nscoremod 5\nend_entry\nend_event\n");
        game.write("g.trv", "scene s.txt\n");
        const SimResult refused = runSimulation(game.path("g.trv"), script("at 0 tap 2\n"), SimOptions{}, nullptr);
        ASSERT_EQ(refused.notices.size(), 1u) << reason;
        EXPECT_NE(refused.notices[0].find(game.path("v.mp4").string()), std::string::npos) << refused.notices[0];
        EXPECT_NE(refused.notices[0].find(reason), std::string::npos) << refused.notices[0];
        EXPECT_EQ(refused.state.score, 0) << reason;

        SimOptions any;
        any.anyVideo = true;
        const SimResult played = runSimulation(game.path("g.trv"), script("at 0 tap 2\n"), any, nullptr);
        EXPECT_TRUE(played.notices.empty()) << reason;
        EXPECT_EQ(played.state.score, 5) << reason;

        // The command line says so by its exit status.
        GameFolder inputs;
        inputs.write("in.txt", "at 0 tap 2\n");
        const std::string run = testing::binary("tarvo-sim") + " " + game.path("g.trv").string() + " --quiet --input " +
                                inputs.path("in.txt").string();
        EXPECT_EQ(testing::runCommand(run), 1) << reason;
        EXPECT_EQ(testing::runCommand(run + " --any-video"), 0) << reason;
    }
}

// A run stopped by a signal leaves no file: nothing in the temporary folder, the game's folder
// as it was.
TEST(SimRun, AStoppedRunLeavesNothingBehind) {
    for (const int signal : {SIGINT, SIGTERM}) {
        GameFolder game;
        testing::writeShortGame(game);
        game.write("s.txt", "videofile v.avi\nendtime 3500\n");  // seconds of playing the scene
        GameFolder inputs;
        inputs.write("in.txt", "at 0 tap 2\n");
        tarvo::testing::TempFolder temp;
        const std::string tmpdir = "TMPDIR=" + temp.path().string();
        const std::string program = testing::binary("tarvo-sim");
        const std::string trv = game.path("g.trv").string();
        const std::string input = inputs.path("in.txt").string();
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(trv.c_str()),
                                   const_cast<char*>("--any-video"), const_cast<char*>("--quiet"),
                                   const_cast<char*>("--input"), const_cast<char*>(input.c_str()), nullptr};
        std::vector<char*> env = {const_cast<char*>(tmpdir.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the run
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal came: " << status;
        EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << signal;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(game.root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"g.trv", "s.txt", "v.avi"})) << signal;
    }
}

// Hostile and careless game folders: each run ends, within its time limit and without a hang on
// a FIFO or an endless file, says why where the player does, and writes nothing anywhere (a
// link that leads out of the folder included); a playlist's address is never connected to.
// An input script that is no regular text: refused at once with its reason (exit status 2),
// never read without end or waited on.
TEST(SimRun, AnInputThatIsNoTextFileIsRefusedWithItsReason) {
    GameFolder game;
    testing::writeShortGame(game);
    ASSERT_EQ(::mkfifo(game.path("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(game.path("folder"));
    game.write("huge.txt", std::string(17 * 1024 * 1024, '#'));
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zero", "/dev/zero is not a regular file"},
        {game.path("fifo").string(), game.path("fifo").string() + " is not a regular file"},
        {game.path("folder").string(), game.path("folder").string() + " is a folder"},
        {game.path("huge.txt").string(), game.path("huge.txt").string() + " is larger than 16 MB"},
    };
    for (const auto& [input, reason] : cases) {
        std::string out;
        const std::string run = "{ timeout 20 " + testing::binary("tarvo-sim") + " " + game.path("g.trv").string() +
                                " --quiet --input '" + input + "' 2>&1; }";
        EXPECT_EQ(testing::runCommand(run, &out), 2) << input << ": " << out;
        EXPECT_EQ(out, "tarvo-sim: cannot read the input script: " + reason + "\n");
    }
}

// A game definition that is no text file: named for what it is, as tarvo-check names it.
TEST(SimRun, AGameThatIsNoTextFileIsRefusedWithTheReasonTheCheckerGives) {
    GameFolder game;
    ASSERT_EQ(::mkfifo(game.path("fifo.trv").c_str(), 0644), 0);
    std::filesystem::create_directory(game.path("folder.trv"));
    std::filesystem::create_symlink("b.trv", game.path("a.trv"));
    std::filesystem::create_symlink("a.trv", game.path("b.trv"));
    const std::pair<std::string, std::string> cases[] = {
        {game.path("fifo.trv").string(), "is not a regular file"},
        {game.path("folder.trv").string(), "is a folder"},
        {game.path("a.trv").string(), "is a loop of links"},
        {"/dev/zero", "is not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        std::string sim, check;
        EXPECT_EQ(testing::runCommand("{ timeout 20 " + testing::binary("tarvo-sim") + " '" + path + "' --quiet 2>&1; }", &sim), 2)
            << sim;
        EXPECT_EQ(sim, "tarvo-sim: " + path + ": " + path + " " + reason + "\n");
        testing::runCommand("{ timeout 20 " + testing::binary("tarvo-check") + " '" + path + "' 2>&1; }", &check);
        EXPECT_EQ(sim.substr(sim.find(": ") + 2), check.substr(check.find(": ") + 2)) << "the checker says " << check;
    }
}

TEST(SimRun, HostileGameFoldersEndSayWhyAndWriteNothing) {
    // A listener that fails the test when anything connects to it.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v.mp4";

    const std::string scene = "videofile v.mp4\nendtime 1\nevent 0.2 0.4 - GO\nif_miss\nscoremod 5\nend_entry\nend_event\n";
    struct Case {
        const char* name;
        std::function<void(GameFolder&, const std::filesystem::path& outside)> make;
        const char* said;  // in one of the program's messages
    };
    const Case cases[] = {
        {"a FIFO as the scene script", [](GameFolder& g, auto&) { ::mkfifo(g.path("s.txt").c_str(), 0600); },
         "s.txt is not a regular file"},
        {"the scene script a link to /dev/zero",
         [](GameFolder& g, auto&) { std::filesystem::create_symlink("/dev/zero", g.path("s.txt")); },
         "s.txt is not a regular file"},
        {"a FIFO as the video", [&](GameFolder& g, auto&) {
             g.write("s.txt", scene);
             std::filesystem::remove(g.path("v.mp4"));
             ::mkfifo(g.path("v.mp4").c_str(), 0600);
         }, "not a regular file"},
        {"a playlist as the video", [&](GameFolder& g, auto&) {
             g.write("s.txt", scene);
             g.write("v.mp4", "#EXTM3U\n" + url + "\n");
         }, "names other files or addresses"},
        {"a FIFO as the high-score file", [&](GameFolder& g, auto&) {
             g.write("s.txt", scene);
             ::mkfifo(g.path("g.hi").c_str(), 0600);
         }, "g.hi is not a regular file"},
        {"a high-score file in a linked folder that leads out", [&](GameFolder& g, const std::filesystem::path& outside) {
             g.write("s.txt", scene);
             std::filesystem::create_symlink(outside, g.path("sub"));
             g.write("g.trv", "highscore_file sub\\notes.txt\nscene s.txt\n");
         }, "leads outside the game's folder"},
    };
    for (const Case& c : cases) {
        GameFolder game, outside;
        game.write("v.mp4", "");
        game.write("g.trv", "highscore_file g.hi\nscene s.txt\n");
        c.make(game, outside.root());
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(game.root()))
            before.push_back(entry.path().filename().string());
        SimOptions options;
        options.untilMs = 60'000;
        // Started once the start screen is there: a load warning's box comes first.
        const SimResult result =
            runSimulation(game.path("g.trv"), script("when screen frmGenericStart opens time 1 tap 2\n"), options, nullptr);
        EXPECT_EQ(result.end, RunEnd::Title) << c.name;  // the game went on to its end
        std::string said;
        for (const std::string& notice : result.notices) said += notice + "\n";
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ":\n" << said;
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(game.root()))
            after.push_back(entry.path().filename().string());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(outside.root())) << c.name;
    }
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "something connected to " << url;
    ::close(listener);
}

// The result of each event is written as soon as it is found, as a comment, before the script.
TEST(SimSolve, EachEventsResultIsPrintedAsItIsFound) {
    GameFolder game;
    game.write("v.avi", "");
    game.write("s.txt", "videofile v.avi\nendtime 3\nevent 0.2 0.4 - UP\nif_entry U\nscoremod 10\nend_entry\n"
                        "if_miss\nlifemod -1\nend_entry\nend_event\nevent 1 1.2 - WAIT\nif_entry U\nlifemod -1\n"
                        "end_entry\nend_event\nevent 2 2.2 - X\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", "scene s.txt\n");
    std::ostringstream out;
    EXPECT_EQ(solveGame(game.path("g.trv"), InputScript{}, standIns(), out), 1);
    const std::string text = out.str();
    const std::size_t header = text.find("# g.trv: inputs found by tarvo-sim --solve");
    ASSERT_NE(header, std::string::npos) << text;
    const std::string found = text.substr(0, header);
    EXPECT_EQ(found,
              "# the event on line 3 of s.txt (window 0.2 to 0.4 s): passed with Up: "
              "when scene s.txt reaches 0.2 s time 1 tap Up for 200\n"
              "# the event on line 11 of s.txt (window 1 to 1.2 s): passed without input\n"
              "# the event on line 16 of s.txt (window 2 to 2.2 s): every choice loses a life\n")
        << text;
}

}  // namespace
}  // namespace tarvo::tools
