// The Windows core (tarvo_libretro.dll) in a front end of ours for Windows, under wine, against
// tarvo-sim and the core on Linux: the demo, in a folder named beyond ASCII, played to its ending
// with the solver's inputs, ends with tarvo-sim's score, lives and high score; a state saved by
// either core loads in the other and plays on to the same end. Run where TARVO_WINDOWS_BUILD
// names the Windows build (the test command's Windows step); skipped elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/core_fixture.h"
#include "core/solved_demo.h"
#include "core/wine_front.h"
#include "retro/core_session.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

std::vector<char> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every test works in its own folder, the current one while it runs: the game is named by a
// path relative to it, the same text on both systems.
class WindowsCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("TARVO_WINDOWS_BUILD");
        if (!build || !fs::exists(fs::path(build) / "tarvo_libretro.dll"))
            GTEST_SKIP() << "no Windows build named in TARVO_WINDOWS_BUILD";
        windows_ = build;
        const fs::path game = root_.path() / "Peli äänellä";
        fs::create_directories(game);
        const TempFolder made;
        ASSERT_FALSE(demoCopy(made).empty());
        for (const auto& entry : fs::directory_iterator(made.path())) fs::copy_file(entry.path(), game / entry.path().filename());
        // The first scene's script under a name beyond ASCII, named in another letter case.
        fs::rename(game / "demo-scene1.txt", game / "kohtaus_ä1.txt");
        std::string trv = TempFolder::readAll(game / "demo.trv");
        trv.replace(trv.find("scene demo-scene1.txt"), 21, "scene KOHTAUS_Ä1.TXT");
        std::ofstream(game / "demo.trv", std::ios::binary) << trv;
        old_ = fs::current_path();
        fs::current_path(root_.path());
        sim_ = solveAndReplay(trv_);
        ASSERT_EQ(sim_.result.end, tools::RunEnd::Title) << "the solved game plays to its end";
        ASSERT_GT(sim_.saved, 0);
        frames_ = (sim_.timeline.endMs + 3000) * retro::kFramesPerSecond / 1000;
    }
    void TearDown() override {
        if (!old_.empty()) fs::current_path(old_);
    }
    std::set<std::string> heldIn(std::int64_t frame) const {
        return sim_.timeline.heldAt(retro::frameEndMs(frame - 1) + 1);
    }
    std::uint32_t padIn(std::int64_t frame) const { return padOf(heldIn(frame)); }  // the front end's
    retro::InputWord wordIn(std::int64_t frame) const { return wordOf(heldIn(frame)); }  // the session's
    // The front end's script: frames from..to with the solver's pads, `before` first.
    std::string script(const std::string& before, std::int64_t from, std::int64_t to, std::int64_t saveAt = 0) const {
        std::string text = before;
        for (std::int64_t frame = from; frame <= to; ++frame) {
            text += std::to_string(padIn(frame)) + "\n";
            if (frame == saveAt) text += "save windows.state\n";
        }
        return text;
    }
    // Runs the Windows front end in out/ of the test's folder; its exit status.
    int runWindows(const std::string& text) {
        return runWineFront(windows_, windows_ / "tarvo_libretro.dll", trv_, text, "out");
    }
    std::unique_ptr<retro::CoreSession> linuxSession() const {
        std::string error;
        auto session = retro::CoreSession::load(trv_, "", [](retro::LogLevel, const std::string&) {}, &error);
        EXPECT_TRUE(session) << error;
        return session;
    }
    // The game as a Windows state leaves it, read by the Linux core; with the title back when
    // `title` (see the report of the first test).
    void expectTheSimulatorsEnd(const fs::path& state, const char* what, bool title) {
        auto session = linuxSession();
        ASSERT_TRUE(session);
        const std::vector<char> bytes = bytesOf(state);
        ASSERT_TRUE(session->restoreState(bytes.data(), bytes.size())) << what << ": " << state;
        session->runFrame(0);  // the game as the next frame shows it
        EXPECT_EQ(session->game().score, sim_.result.state.score) << what;
        EXPECT_EQ(session->game().lives, sim_.result.state.lives) << what;
        if (!title) return;
        EXPECT_EQ(session->game().hiScore, sim_.saved) << what;
        EXPECT_EQ(session->game().movieMode, MovieMode::Attract) << what << ": the title is back";
    }

    TempFolder root_;
    fs::path windows_, old_;
    const fs::path trv_ = fs::path("Peli äänellä") / "demo.trv";
    SimRun sim_;
    std::int64_t frames_ = 0;
};

TEST_F(WindowsCoreTest, the_demo_played_with_the_solvers_inputs_ends_as_tarvo_sim_ends_it) {
    ASSERT_EQ(runWindows(script("", 1, frames_)), 0) << TempFolder::readAll("out/front.log");
    EXPECT_EQ(TempFolder::readAll("Peli äänellä/demo.hi"), std::to_string(sim_.saved) + "\r\n");
    EXPECT_EQ(TempFolder::readAll("out/run.txt"), "frames " + std::to_string(frames_) + "\nshown " +
                                                      std::to_string(frames_) + "\nsound " +
                                                      std::to_string(frames_ * 48000 / 60) + "\nsize " +
                                                      std::to_string(retro::kBaseWidth) + "x" +
                                                      std::to_string(retro::kBaseHeight) + "\nshutdown 0\n");
    // The record is the file the Windows core wrote. Its last state, restored on Linux, gives the
    // same score and lives; the replay from the ending's opening there cannot save the record:
    // the state holds the high-score file as Windows names it ("Peli äänellä\demo.hi"), which
    // on Linux leads outside the folder. The title is checked where Linux's own name is kept.
    expectTheSimulatorsEnd("out/final.state", "the Windows core's last state", false);
    std::printf("tarvo-sim on Linux: score %d, lives %d, high score %lld; the Windows core: high score file %s",
                sim_.result.state.score, sim_.result.state.lives, static_cast<long long>(sim_.saved),
                TempFolder::readAll("Peli äänellä/demo.hi").c_str());
}

TEST_F(WindowsCoreTest, a_state_saved_by_either_core_plays_on_in_the_other) {
    const std::int64_t half = frames_ / 2;  // inside the second scene
    // Windows saves halfway; Linux restores it and plays the rest.
    ASSERT_EQ(runWindows(script("", 1, half, half)), 0) << TempFolder::readAll("out/front.log");
    {
        auto session = linuxSession();
        ASSERT_TRUE(session);
        const std::vector<char> bytes = bytesOf("out/windows.state");
        ASSERT_TRUE(session->restoreState(bytes.data(), bytes.size())) << "the Windows state on Linux";
        for (std::int64_t frame = half + 1; frame <= frames_; ++frame) session->runFrame(wordIn(frame));
        EXPECT_EQ(session->game().score, sim_.result.state.score);
        EXPECT_EQ(session->game().lives, sim_.result.state.lives);
    }
    // Linux saves halfway; Windows restores it, plays the rest, and its last state ends as the
    // simulator's run.
    fs::remove("Peli äänellä/demo.hi");
    auto session = linuxSession();
    ASSERT_TRUE(session);
    for (std::int64_t frame = 1; frame <= half; ++frame) session->runFrame(wordIn(frame));
    std::vector<char> state(session->stateSize());
    ASSERT_TRUE(session->saveState(state.data(), state.size()));
    std::ofstream("out/linux.state", std::ios::binary).write(state.data(), static_cast<std::streamsize>(state.size()));
    session.reset();
    ASSERT_EQ(runWindows(script("load linux.state\n", half + 1, frames_)), 0) << TempFolder::readAll("out/front.log");
    expectTheSimulatorsEnd("out/final.state", "the Linux state played on in the Windows core", true);
}

// The core installed in a folder named beyond ASCII, with its fonts beside it, as a Windows
// player's RetroArch folder may be: it finds them and draws the score line.
TEST(WindowsCoreFonts, are_found_beside_the_core_in_a_folder_named_beyond_ascii) {
    const char* build = std::getenv("TARVO_WINDOWS_BUILD");
    if (!build || !fs::exists(fs::path(build) / "tarvo_libretro.dll"))
        GTEST_SKIP() << "no Windows build named in TARVO_WINDOWS_BUILD";
    const fs::path windows = build;
    TempFolder root, demo;
    const fs::path trv = demoCopy(demo);
    ASSERT_FALSE(trv.empty());
    const fs::path cores = root.path() / "Peli äänellä" / "cores";
    fs::create_directories(cores);
    fs::copy_file(windows / "tarvo_libretro.dll", cores / "tarvo_libretro.dll");
    int fonts = 0;
    for (const auto& entry : fs::directory_iterator(windows))
        if (entry.path().extension() == ".ttf") fs::copy_file(entry.path(), cores / entry.path().filename()), ++fonts;
    ASSERT_GT(fonts, 0) << "the Windows build puts the fonts beside the core";

    expectTheCoreDrawsItsTexts(windows, cores / "tarvo_libretro.dll", trv, root.path() / "out");
}

}  // namespace
}  // namespace tarvo::testing
