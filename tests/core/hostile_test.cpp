// Hostile games in the core: a scene whose video is any of the videos the player refuses
// (missing, empty, a playlist, a FIFO, a link to /dev/zero, ...) neither crashes nor hangs it:
// the box names the reason, button 1 closes it and the title is back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/core_fixture.h"
#include "retro/core_session.h"
#include "support/observation_record.h"
#include "tools/hostile_videos.h"

namespace tarvo::testing {
namespace {

using tools::testing::GameFolder;
using tools::testing::HostileVideo;
using tools::testing::kHostileVideos;

class CoreHostileVideo : public ::testing::TestWithParam<HostileVideo> {};

TEST_P(CoreHostileVideo, ends_the_game_with_the_reason_and_returns_to_the_title) {
    GameFolder folder;
    ASSERT_TRUE(tools::testing::makeHostileVideo(GetParam(), folder));
    folder.write("hostile.trv", "game_name Hostile\r\nlives 3\r\nscene s1.txt\r\n");
    folder.write("s1.txt", "videofile x.mp4\r\nstarttime 0.0\r\nendtime 1.0\r\n");
    std::vector<std::string> log;
    std::string error;
    auto session = retro::CoreSession::load(folder.path("hostile.trv"), "",
                                            [&log](retro::LogLevel, const std::string& line) { log.push_back(line); },
                                            &error);
    ASSERT_TRUE(session) << error;
    RecordingTrace trace;
    session->setObserver(&trace);
    const retro::InputWord start = 1u << 9, ok = 1u << 0;
    for (int i = 0; i < 10; ++i) session->runFrame(start);
    for (int i = 0; i < 120; ++i) session->runFrame(0);
    for (int i = 0; i < 5; ++i) session->runFrame(ok);
    for (int i = 0; i < 60; ++i) session->runFrame(0);

    bool told = false;
    for (const std::string& line : log) told = told || line.find(GetParam().problem) != std::string::npos;
    if (!GetParam().still) {
        EXPECT_TRUE(told) << "no message says \"" << GetParam().problem << "\"";
    }
    const auto opened = trace.of("open");
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened.front().text("screen"), "frmMain");
    EXPECT_EQ(opened.back().text("screen"), "frmGenericStart") << "the title is back";
    EXPECT_FALSE(session->hasEnded());
}

// The box is drawn over the picture until the player closes it: with the pad's button 1 once it is
// let go, or with Enter.
TEST(CoreMessageBox, is_drawn_until_button_one_is_let_go_or_enter_is_pressed) {
    struct Close {
        const char* how;
        std::vector<retro::InputWord> inputs;
    };
    const retro::InputWord ok = 1u << 0, enter = retro::keyBit(retro::kVkReturn);
    for (const Close& close : {Close{"button 1", {ok, ok, 0}}, Close{"Enter", {enter, 0}}}) {
        GameFolder folder;
        folder.write("box.trv", "lives 3\r\nscene s1.txt\r\n");
        folder.write("s1.txt", "videofile missing.mp4\r\nendtime 1.0\r\n");
        std::string error;
        auto session = retro::CoreSession::load(folder.path("box.trv"), "", [](retro::LogLevel, const std::string&) {},
                                                &error);
        ASSERT_TRUE(session) << error;
        for (int i = 0; i < 10; ++i) session->runFrame(1u << 9);
        for (int i = 0; i < 30; ++i) session->runFrame(0);
        const std::uint64_t withBox = pictureHash(session->picture());
        for (int i = 0; i < 120; ++i) session->runFrame(0);
        EXPECT_EQ(pictureHash(session->picture()), withBox) << close.how << ": the box waits for the player";
        int grey = 0;
        for (std::uint32_t pixel : session->picture()) grey += (pixel & 0xFFFFFF) == 0xEFEFEF;
        EXPECT_GT(grey, 20000) << close.how << ": the box is drawn";
        for (retro::InputWord input : close.inputs) session->runFrame(input);
        for (int i = 0; i < 10; ++i) session->runFrame(0);
        EXPECT_NE(pictureHash(session->picture()), withBox) << close.how << " closes the box";
    }
}

INSTANTIATE_TEST_SUITE_P(Videos, CoreHostileVideo, ::testing::ValuesIn(kHostileVideos),
                         [](const auto& info) { return std::string(info.param.name); });

// The games of the desktop's hostile tables, in the core: a scene whose end time lies far past
// its video, a still picture as the video, a name of 15 MB. Each is over within a bounded
// number of frames, with the desktop's outcome, and at the speed of any other game.
struct HostileGameCase {
    const char* name;
    const char* video;     // "short": a 2 s video without sound; "still": a PNG picture named as a video
    std::size_t nameSize;  // characters of the game's name
    std::int32_t score;    // a picture that never moves never passes the window that scores
};
void PrintTo(const HostileGameCase& c, std::ostream* os) { *os << c.name; }

// A game of one scene: a window at 0.2 to 0.5 s whose miss scores 300, over the video, with
// the same video as the ending; "100" in its high-score file g.hi.
void writeHostileGame(GameFolder& folder, const HostileGameCase& c) {
    const std::string video = folder.path("v.mp4").string();
    if (std::string(c.video) == "still")
        ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240 -frames:v 1 "
                               "-f image2 -c:v png '" + video + "'").c_str()), 0);
    else
        ASSERT_TRUE(tools::testing::makeVideo(video, 2, "-an -c:v libx264 -preset ultrafast", 25, "320x240"));
    folder.write("s.txt", "videofile v.mp4\r\nendtime 600\r\nevent 0.2 0.5 - GO\r\nif_miss\r\nscoremod 300\r\n"
                          "end_entry\r\nend_event\r\n");
    folder.write("g.hi", "100\r\n");
    folder.write("g.trv", "game_name " + std::string(c.nameSize, 'N') +
                              "\r\nlives 3\r\nending_file v.mp4 0.0 600\r\nhighscore_file g.hi\r\nscene s.txt\r\n");
}

class CoreHostileGame : public ::testing::TestWithParam<HostileGameCase> {};

TEST_P(CoreHostileGame, reaches_its_ending_saves_its_record_and_shows_the_title) {
    const HostileGameCase& c = GetParam();
    GameFolder folder;
    ASSERT_NO_FATAL_FAILURE(writeHostileGame(folder, c));
    std::string error;
    auto session = retro::CoreSession::load(folder.path("g.trv"), "", [](retro::LogLevel, const std::string&) {},
                                            &error);
    ASSERT_TRUE(session) << error;
    RecordingTrace trace;
    session->setObserver(&trace);
    const retro::InputWord select = 1u << 8, start = 1u << 9;
    int frames = 0, loudFrames = 0;
    const auto started = std::chrono::steady_clock::now();
    auto run = [&](retro::InputWord input) {
        session->runFrame(input);
        ++frames;
        const auto& sound = session->sound();
        loudFrames += std::any_of(sound.begin(), sound.end(), [](std::int16_t s) { return s != 0; });
    };
    // The screens opened, each once (the movie screen tells of each change of its mode too).
    auto opened = [&trace] {
        std::vector<std::string> screens;
        for (const TraceRecord& r : trace.of("open"))
            if (screens.empty() || screens.back() != r.text("screen")) screens.push_back(r.text("screen"));
        return screens;
    };
    for (retro::InputWord input : {select, 0u, start})
        for (int i = 0; i < 2; ++i) run(input);
    // A minute of play at most: the scene ends with its video, the ending with its file.
    while (frames < 60 * 60 && (opened().empty() || opened().back() != "frmGenericStart")) run(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(opened(), (std::vector<std::string>{"frmMain", "frmShowMovie", "frmGenericStart"}))
        << "after " << frames << " frames";
    EXPECT_EQ(session->game().score, c.score);
    EXPECT_EQ(TempFolder::readAll(folder.path("g.hi")), c.score > 100 ? "300\r\n" : "100\r\n");
    EXPECT_EQ(loudFrames, 0) << "a video without sound is silence";
    EXPECT_FALSE(session->hasEnded());
    std::printf("%s: the title is back after %d frames, %.1f s\n", c.name, frames, seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreHostileGame,
                         ::testing::Values(HostileGameCase{"EndTimePastTheVideo", "short", 20, 300},
                                           HostileGameCase{"StillPicture", "still", 20, 0},
                                           HostileGameCase{"NameOf15MB", "short", 15u << 20, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// A downloaded game with FIFOs for its high-score file and its scene script, and a second
// high-score name that leads out through a linked folder: one box names both refused files,
// the title shows, Start gives a box naming the script, and the title is back; nothing outside
// the game's folder is written and no FIFO is opened (the core would hang on it).
TEST(CoreHostileGame, fifos_and_a_link_out_give_their_messages_and_the_title_comes_back) {
    GameFolder folder;
    tarvo::testing::TempFolder outside;
    folder.write("g.trv", "game_name Hostile\nhighscore_file g.hi\nhighscore_file sub\\notes.txt\nscene s.txt\n");
    ASSERT_EQ(::mkfifo(folder.path("g.hi").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(folder.path("s.txt").c_str(), 0644), 0);
    std::filesystem::create_directory_symlink(outside.path(), folder.path("sub"));
    std::vector<std::string> boxes;
    std::string error;
    auto session = retro::CoreSession::load(folder.path("g.trv"), "",
                                            [&boxes](retro::LogLevel, const std::string& line) {
                                                if (line.rfind("message: ", 0) == 0) boxes.push_back(line);
                                            },
                                            &error);
    ASSERT_TRUE(session) << error;
    RecordingTrace trace;
    session->setObserver(&trace);
    const retro::InputWord ok = 1u << 0, select = 1u << 8, start = 1u << 9;
    auto run = [&](int frames, retro::InputWord input) {
        for (int i = 0; i < frames; ++i) session->runFrame(input);
    };
    run(30, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("g.hi"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("leads outside the game's folder"), std::string::npos) << boxes[0];
    run(3, ok);
    run(30, 0);
    run(8, select);
    run(8, 0);
    run(8, start);
    run(60, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("s.txt"), std::string::npos) << boxes[1];
    run(3, ok);
    run(60, 0);
    std::vector<std::string> opened;
    for (const TraceRecord& r : trace.of("open")) opened.push_back(r.text("screen"));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "frmGenericStart") << "the title is back";
    EXPECT_FALSE(session->hasEnded());
    EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << "something was written outside the game's folder";
}

}  // namespace
}  // namespace tarvo::testing
