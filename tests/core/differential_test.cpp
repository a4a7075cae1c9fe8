// The core against tarvo-sim: the demo played to its ending with the inputs that the solver
// finds (replayed at the same virtual times, a frame at a time) ends with the same score and
// lives, resolves the same events with the same inputs, and saves the same high score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "core/core_fixture.h"
#include "core/core_front_end.h"
#include "core/solved_demo.h"
#include "retro/core_session.h"
#include "support/observation_record.h"
#include "tools/sim/simulation.h"
#include "tools/sim/solver.h"

namespace tarvo::testing {
namespace {

// Solves the demo and replays it in the simulator before each test, leaving the result in sim_ as
// the reference for the core. The core plays from a copy in another folder, so the high score file
// of one run cannot pass for that of the other.
class DifferentialTest : public ::testing::Test {
protected:
    void SetUp() override {
        simTrv_ = demoCopy(simFolder_);
        ASSERT_FALSE(simTrv_.empty());
        sim_ = solveAndReplay(simTrv_);
        ASSERT_TRUE(sim_.result.started);
        ASSERT_EQ(sim_.result.end, tools::RunEnd::Title) << "the solved game plays to its end";
        ASSERT_GT(sim_.saved, 0) << "the simulator saved a high score";
        // Multiplied before the division, so that parts of a second are not lost: at 60 frames a
        // second an endMs of 61500 gives 64500 * 60 / 1000 = 3870 frames.
        frames_ = (sim_.timeline.endMs + 3000) * retro::kFramesPerSecond / 1000;  // and 3 s of the title
    }
    // Takes the inputs at one moment, a millisecond after the previous frame's end, and they stand
    // for the whole frame. Frames count from 1, as frame - 1 must be a valid frame number or 0.
    std::set<std::string> heldIn(std::int64_t frame) const {
        return sim_.timeline.heldAt(retro::frameEndMs(frame - 1) + 1);
    }

    TempFolder simFolder_, coreFolder_;
    std::filesystem::path simTrv_;
    SimRun sim_;
    std::int64_t frames_ = 0;
};

// The same inputs on the keyboard, polled from the front end, with the desktop's keys on.
unsigned retroKeyOf(const std::string& name) {
    static const std::map<std::string, unsigned> keys{
        {"Space", RETROK_SPACE}, {"V", RETROK_v},         {"B", RETROK_b},   {"M", RETROK_m},
        {"Left", RETROK_LEFT},   {"Right", RETROK_RIGHT}, {"Up", RETROK_UP}, {"Down", RETROK_DOWN},
        {"1", RETROK_1},         {"2", RETROK_2},
    };
    const auto it = keys.find(name);
    // An expectation and not an assertion, since gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_NE(it, keys.end()) << "no key for " << name;
    return it == keys.end() ? unsigned{RETROK_UNKNOWN} : it->second;
}

// Plays the whole game twice through the shared library, each time from a new copy and front end,
// so that neither pass finds the other's score or held keys.
TEST_F(DifferentialTest, the_core_in_a_front_end_saves_the_high_score_that_tarvo_sim_saves) {
    for (const bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "on the keyboard" : "on the RetroPad");
        TempFolder folder;
        const auto trv = demoCopy(folder);
        CoreFrontEnd front;
        if (keyboard) front.setOption("tarvo_desktop_keys", "enabled");
        ASSERT_TRUE(front.load(trv));
        std::set<std::string> down;
        for (std::int64_t frame = 1; frame <= frames_; ++frame) {
            const std::set<std::string> held = heldIn(frame);
            if (!keyboard) {
                front.run(padOf(held));
                continue;
            }
            // The front end keeps a key down until told otherwise, so only changes are sent: from
            // {Left} to {Left, Space} presses Space, and then to {Space} releases Left.
            for (const std::string& name : down)
                if (!held.count(name)) front.key(retroKeyOf(name), false);
            for (const std::string& name : held)
                if (!down.count(name)) front.key(retroKeyOf(name), true);
            down = held;
            front.run();
        }
        EXPECT_FALSE(front.shutdownAsked);
        // The sound of the whole game: the declared rate over the frame rate in every frame.
        EXPECT_EQ(front.soundFrames, frames_ * 48000 / 60);
        // The total alone would miss uneven batches, such as 799 and then 801; this count requires
        // 800 in each frame.
        EXPECT_EQ(std::count(front.batches.begin(), front.batches.end(), 800u), frames_);
        EXPECT_EQ(TempFolder::readAll(folder.path() / "demo.hi"), std::to_string(sim_.saved) + "\r\n");
    }
    EXPECT_EQ(sim_.saved, sim_.result.state.score) << "the record is the final score";
}

// Drives CoreSession directly, without the shared library, so that an observer can record each
// event and the game's state can be read at the end.
TEST_F(DifferentialTest, the_core_resolves_every_event_as_tarvo_sim_and_ends_with_its_score_and_lives) {
    const auto trv = demoCopy(coreFolder_);
    std::string error;
    auto session = retro::CoreSession::load(trv, "", [](retro::LogLevel, const std::string&) {}, &error);
    ASSERT_TRUE(session) << error;
    RecordingTrace trace;
    session->setObserver(&trace);
    for (std::int64_t frame = 1; frame <= frames_; ++frame) session->runFrame(wordOf(heldIn(frame)));

    // Pairs of script line and input, in the order resolved. Comparing the vectors also catches a
    // missing, extra or reordered event, which the final score might hide.
    std::vector<std::pair<std::int64_t, std::string>> coreResolutions, simResolutions;
    for (const TraceRecord& r : trace.of("resolve")) coreResolutions.emplace_back(r.number("line"), r.text("input"));
    for (const tools::Resolution& r : sim_.result.resolutions) simResolutions.emplace_back(r.line, r.input);
    EXPECT_EQ(coreResolutions, simResolutions);
    EXPECT_EQ(session->game().score, sim_.result.state.score);
    EXPECT_EQ(session->game().lives, sim_.result.state.lives);
    EXPECT_EQ(session->game().movieMode, MovieMode::Attract) << "the title is back";
    // Must stop the test on failure, because front() below needs a record; a second save fails
    // here too.
    ASSERT_EQ(trace.of("save").size(), 1u);
    EXPECT_EQ(trace.of("save").front().number("value"), sim_.saved);
    std::printf("tarvo-sim: final score %d, lives %d, high score saved %lld; the core: final score %d, lives %d, "
                "high score saved %lld; %zu events resolved by each\n",
                sim_.result.state.score, sim_.result.state.lives, static_cast<long long>(sim_.saved),
                session->game().score, session->game().lives,
                static_cast<long long>(trace.of("save").front().number("value")), coreResolutions.size());
}

}  // namespace
}  // namespace tarvo::testing
