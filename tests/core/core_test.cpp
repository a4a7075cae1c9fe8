// The core in a front end of our own: loading, a picture and a batch of sound each run, the
// refusals of the player in the log, leaving the title.
#include <gtest/gtest.h>

#include "core/core_front_end.h"
#include "support/temp_folder.h"
#include "tools/tool_fixture.h"

namespace tarvo::testing {
namespace {

using tools::testing::generatedDemo;

TEST(CoreTest, declares_the_game_content_and_its_picture_and_sound) {
    CoreFrontEnd front;
    EXPECT_STREQ(front.system.valid_extensions, "trv");
    EXPECT_TRUE(front.system.need_fullpath);
    ASSERT_FALSE(generatedDemo().empty());
    ASSERT_TRUE(front.load(generatedDemo()));
    EXPECT_EQ(front.format, RETRO_PIXEL_FORMAT_XRGB8888);
    EXPECT_EQ(front.av.timing.fps, 60.0);
    EXPECT_EQ(front.av.timing.sample_rate, 48000.0);
    EXPECT_GT(front.av.geometry.base_width, 0u);

    // The .info beside the core, which the front end reads before it loads the core, says the same.
    std::filesystem::path info = CoreFrontEnd::corePath();
    info.replace_extension(".info");
    const std::string text = TempFolder::readAll(info);
    for (const char* line : {"supported_extensions = \"trv\"", "needs_fullpath = \"true\"", "savestate = \"true\"",
                             "display_name = \"", "license = \"", "corename = \"Tarvo\""})
        EXPECT_NE(text.find(std::string("\n") + line), std::string::npos) << info << " lacks " << line;
}

TEST(CoreTest, the_demo_gives_a_picture_and_the_declared_sound_every_run) {
    CoreFrontEnd front;
    ASSERT_TRUE(front.load(generatedDemo()));
    const int frames = 10 * 60;  // ten seconds: the attract movie and its loop
    front.runFrames(frames);
    EXPECT_EQ(front.framesShown, frames);
    ASSERT_EQ(front.batches.size(), static_cast<std::size_t>(frames));
    for (std::size_t batch : front.batches) ASSERT_EQ(batch, 800u);  // 48000 / 60, every frame
    EXPECT_GT(front.loudSamples, 48000) << "the attract movie's tone is heard";
    EXPECT_EQ(front.width, front.av.geometry.base_width);
    std::size_t lit = 0;
    for (std::uint32_t pixel : front.picture) lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(lit, front.picture.size() / 3) << "the movie's picture fills the screen";
    EXPECT_FALSE(front.shutdownAsked);
}

TEST(CoreTest, a_refused_game_fails_to_load_with_the_players_message_in_the_log) {
    TempFolder folder;
    const auto trv = folder.write("bad.trv", "lives = 5\r\nscene a.txt\r\n");
    CoreFrontEnd front;
    EXPECT_FALSE(front.load(trv));
    EXPECT_TRUE(front.logged("ERROR")) << "no error logged";
    EXPECT_TRUE(front.logged("bad.trv line 1")) << "the message names the file and line";
}

// Leaving the title as Esc does on the desktop: Select and Start together on the pad (Select
// first or both in one frame), or Esc on the keyboard, on the attract movie and on the start screen of a
// game without one; the front end is asked to close the game. Select alone inserts a credit.
TEST(CoreTest, select_and_start_together_or_esc_on_the_title_ask_the_front_end_to_close) {
    TempFolder plain;
    const auto video = plain.path() / "v.mp4";
    ASSERT_TRUE(tools::testing::makeVideo(video, 2, "-an -c:v libx264 -preset ultrafast"));
    const auto noAttract = plain.write("plain.trv", "game_name Plain\r\nlives 3\r\nscene s.txt\r\n");
    plain.write("s.txt", "videofile v.mp4\r\nendtime 2.0\r\n");
    constexpr std::uint32_t select = 1u << RETRO_DEVICE_ID_JOYPAD_SELECT, start = 1u << RETRO_DEVICE_ID_JOYPAD_START;
    struct Leave {
        const char* on;
        std::filesystem::path game;
        std::vector<std::uint32_t> pads;  // one frame each; 0 with key: Esc held in that frame
        bool key = false;
    };
    for (const Leave& leave : {Leave{"the attract movie", generatedDemo(), {select, select | start}},
                               Leave{"the start screen, in one frame", noAttract, {select | start}},
                               Leave{"the attract movie, Esc", generatedDemo(), {0}, true},
                               Leave{"the start screen, Esc", noAttract, {0}, true}}) {
        CoreFrontEnd front;
        if (leave.key) front.setOption("tarvo_desktop_keys", "enabled");
        ASSERT_TRUE(front.load(leave.game)) << leave.on;
        front.runFrames(30);
        if (leave.key) front.key(RETROK_ESCAPE, true);
        for (std::uint32_t pad : leave.pads) front.run(pad);
        for (int i = 0; i < 10 && !front.shutdownAsked; ++i) front.run(leave.pads.back());
        if (leave.key) front.key(RETROK_ESCAPE, false);
        EXPECT_TRUE(front.shutdownAsked) << leave.on;
    }
}

}  // namespace
}  // namespace tarvo::testing
