// The core as a front end meets it: nothing thrown below an entry point reaches the front end, a
// screens' thread that cannot start fails the loading with a reason, the keyboard is polled (so
// run-ahead replays it) and plays only with the desktop keys' option on, the options reach
// front ends of every options interface, and frames the front end will not show are not painted.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>

#include "core/core_fixture.h"
#include "core/core_front_end.h"

namespace {
std::atomic<bool> failThreadStarts{false};
}  // namespace

// Stands in for the C library's (the core's calls find the program's first): fails with EAGAIN
// while asked to, as a process at its thread limit does.
extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                     void* (*start)(void*), void* arg) {
    using Real = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_create"));
    if (failThreadStarts) return EAGAIN;
    return real(thread, attr, start, arg);
}

namespace tarvo::testing {
namespace {

constexpr std::uint32_t kSelect = pad(RETRO_DEVICE_ID_JOYPAD_SELECT), kStart = pad(RETRO_DEVICE_ID_JOYPAD_START);

TEST(CoreApi, a_fault_below_an_entry_point_fails_that_call_and_never_reaches_the_front_end) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    {
        CoreFrontEnd front;
        front.throwIn = "save_directory";
        bool loaded = true;
        EXPECT_NO_THROW(loaded = front.load(trv));
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(front.logged("ERROR [Tarvo] the game cannot be loaded: a fault in save_directory"));
    }
    for (const char* entry : {"retro_run", "retro_reset"}) {
        SCOPED_TRACE(entry);
        CoreFrontEnd front;
        ASSERT_TRUE(front.load(trv));
        front.runFrames(10);
        const std::string entryName = entry;
        front.throwIn = entryName == "retro_run" ? "input_state" : "save_directory";
        EXPECT_NO_THROW(entryName == "retro_run" ? front.run() : front.reset());
        EXPECT_TRUE(front.logged(std::string("ERROR [Tarvo] ") + entry + ": a fault in")) << front.log.back();
        EXPECT_TRUE(front.shutdownAsked) << "the content is ended";
        front.throwIn.clear();
        const int shown = front.framesShown;
        EXPECT_NO_THROW(front.runFrames(5));
        EXPECT_EQ(front.framesShown, shown) << "a game ended by a fault is not run again";
    }
}

TEST(CoreApi, a_screens_thread_that_cannot_start_fails_the_loading_with_its_reason) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    CoreFrontEnd front;
    failThreadStarts = true;
    const bool loaded = front.load(trv);
    failThreadStarts = false;
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(front.logged("the game's thread cannot start: Resource temporarily unavailable"));
    // And the next loading, with threads to be had, plays.
    ASSERT_TRUE(front.load(trv));
    front.runFrames(10);
    EXPECT_EQ(front.framesShown, 10);

    // A state loaded while no thread can be had: the call fails, and the game, which has no
    // screens' thread left, ends.
    const std::vector<std::uint8_t> state = front.save();
    ASSERT_FALSE(state.empty());
    failThreadStarts = true;
    bool restored = true;
    EXPECT_NO_THROW(restored = front.restore(state));
    failThreadStarts = false;
    EXPECT_FALSE(restored);
    EXPECT_TRUE(front.logged("ERROR [Tarvo] retro_unserialize: ")) << front.log.back();
    EXPECT_TRUE(front.shutdownAsked) << "the content is ended";
}

// Keys that RetroArch keeps for itself (Esc quits it) play only with the desktop keys turned on;
// the option changes while the game runs, and port 1 then offers the keyboard as well.
TEST(CoreApi, the_desktop_keys_play_only_when_the_option_turns_them_on_even_while_a_game_runs) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    CoreFrontEnd front;
    ASSERT_TRUE(front.load(trv));
    EXPECT_EQ(front.controllers, (std::vector<std::string>{"RetroPad"}));
    front.runFrames(30);
    front.key(RETROK_ESCAPE, true);
    front.runFrames(30);
    EXPECT_FALSE(front.shutdownAsked) << "Esc is RetroArch's";
    front.key(RETROK_ESCAPE, false);
    front.setOption("tarvo_desktop_keys", "enabled");
    front.runFrames(2);
    EXPECT_EQ(front.controllers, (std::vector<std::string>{"RetroPad", "Keyboard (the desktop's keys)"}));
    front.key(RETROK_ESCAPE, true);
    front.runFrames(10);
    EXPECT_TRUE(front.shutdownAsked) << "Esc leaves the title as on the desktop";
}

// RetroArch's single-instance run-ahead of one frame: each frame is run hidden, saved, run again
// shown, and the state put back. Keys read by polling are the same in both runs, so three presses
// of key 1 give three credits: the picture is the one a plain run shows one frame later.
TEST(CoreApi, run_ahead_replays_the_keyboard_as_it_does_the_pad) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    std::vector<bool> held;  // key 1, frame by frame
    for (int press = 0; press < 3; ++press) {
        held.insert(held.end(), 6, true);
        held.insert(held.end(), 10, false);
    }
    held.insert(held.end(), 20, false);
    auto play = [&](bool runAhead, bool withKeys) {
        CoreFrontEnd front;
        front.setOption("tarvo_desktop_keys", "enabled");
        EXPECT_TRUE(front.load(trv));
        for (bool down : held) {
            front.key(RETROK_1, down && withKeys);
            if (!runAhead) {
                front.run();
                continue;
            }
            front.videoShown = false;
            front.run();
            const std::vector<std::uint8_t> state = front.save();
            front.videoShown = true;
            front.run();
            EXPECT_TRUE(front.restore(state));
        }
        if (!runAhead) front.run();  // the frame that run-ahead showed ahead
        return front.picture;
    };
    const auto ahead = play(true, true);
    EXPECT_EQ(pictureHash(ahead), pictureHash(play(false, true)));
    EXPECT_NE(pictureHash(ahead), pictureHash(play(false, false))) << "the presses show in the credits";
}

TEST(CoreApi, every_options_interface_gets_the_same_options_and_defaults) {
    std::map<std::string, std::string> newest;
    for (unsigned version : {2u, 1u, 0u}) {
        SCOPED_TRACE(version);
        CoreFrontEnd front({}, {}, {}, version);
        EXPECT_FALSE(front.optionKeys.empty());
        EXPECT_EQ(front.optionKeys.front(), "tarvo_desktop_keys");
        EXPECT_EQ(front.optionDefaults["tarvo_desktop_keys"], "disabled");
        EXPECT_EQ(front.optionCategories.empty(), version < 2);
        if (version == 2) newest = front.optionDefaults;
        EXPECT_EQ(front.optionDefaults, newest);
    }
}

// Over the picture, the scene's picture fills the frame's height (it reaches x = 60, black bars
// beside it otherwise) and the score line is still drawn, over its top edge; the option changes
// while the scene plays.
TEST(CoreApi, the_score_line_is_drawn_beside_the_picture_or_over_it_as_the_option_says) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    CoreFrontEnd front;
    ASSERT_TRUE(front.load(trv));
    front.runFrames(6, kSelect);
    front.runFrames(10);
    front.runFrames(6, kStart);
    front.runFrames(100);
    auto videoAt = [&front](int x) {
        int lit = 0;
        for (int y = 200; y < 500; ++y) lit += (front.picture[static_cast<std::size_t>(y) * front.width + x] & 0xFFFFFF) != 0;
        return lit;
    };
    for (const char* where : {"beside", "over", "beside"}) {
        SCOPED_TRACE(where);
        front.setOption("tarvo_score_line", where);
        front.runFrames(2);
        EXPECT_EQ(videoAt(60) > 250, std::string(where) == "over");
        EXPECT_GT(videoAt(475), 250) << "the picture's middle";
        EXPECT_GT(yellowPixels(front.picture, retro::kBaseWidth, 0, 0, retro::kBaseWidth, 90), 100) << "the score line";
    }
}

// Hidden frames (run-ahead's) cost no drawing; the next shown frame is drawn again.
TEST(CoreApi, frames_the_front_end_will_not_show_are_not_painted) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    CoreFrontEnd front;
    ASSERT_TRUE(front.load(trv));
    front.runFrames(20);
    const int painted = front.paintedFrames;
    front.videoShown = false;
    front.runFrames(60);
    EXPECT_EQ(front.paintedFrames, painted);
    front.videoShown = true;
    front.runFrames(60);
    EXPECT_GT(front.paintedFrames, painted + 20) << "the movie moves on at about 30 pictures a second";
}

// The core takes a game as the desktop program does: what tarvo refuses it refuses, in the same
// words, and a content path relative to the working folder finds the game's folder.
TEST(CoreApi, a_game_is_refused_as_tarvo_refuses_it_and_a_relative_path_finds_its_folder) {
    TempFolder folder;
    std::mt19937 random(27);
    std::string noise(5000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const auto garbage = folder.write("g.trv", noise);
    const std::string reason = garbage.string() + " is refused: it names no scene";
    {
        CoreFrontEnd front;
        EXPECT_FALSE(front.load(garbage));
        EXPECT_TRUE(front.logged("ERROR [Tarvo] " + reason));
    }
    const std::filesystem::path tarvo = std::filesystem::path(TARVO_BINARY_DIR) / "bin" / "tarvo";
    if (std::filesystem::exists(tarvo)) {  // built with the desktop program
        std::string said;
        EXPECT_EQ(tools::testing::runCommand("{ '" + tarvo.string() + "' '" + garbage.string() + "' 2>&1; }", &said), 3);
        EXPECT_EQ(said, "tarvo: " + reason + "\n");
    }
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    std::filesystem::remove(folder.path() / "demo.hi");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    CoreFrontEnd front;
    const bool loaded = front.load("demo.trv");
    std::filesystem::current_path(before);
    ASSERT_TRUE(loaded);
    front.runFrames(10);
    EXPECT_FALSE(front.logged("leads outside"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "demo.hi")) << "the high-score file is made in the game's folder";
}

}  // namespace
}  // namespace tarvo::testing
