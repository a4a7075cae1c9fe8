// Hostile games in the core: a scene whose video is any of the videos the player refuses
// (missing, empty, a playlist, a FIFO, a link to /dev/zero, ...) neither crashes nor hangs it:
// the box names the reason, button 1 closes it and the title is back.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvo::testing
