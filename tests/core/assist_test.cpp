// The core with the watch assist: the demo plays itself from its title to its ending and
// credits, every event resolved as tarvo-sim's watch resolves it, and the game's high-score
// file is not written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core_fixture.h"
#include "support/observation_record.h"
#include "tools/sim/simulation.h"

namespace tarvo::testing {
namespace {

TEST(CoreAssists, watch_plays_the_demo_to_its_ending_as_tarvo_sim_does) {
    TempFolder simFolder, coreFolder;
    const auto simTrv = demoCopy(simFolder);
    ASSERT_FALSE(simTrv.empty());
    tools::SimOptions options;
    options.assists.watch = true;
    const tools::SimResult sim = tools::runSimulation(simTrv, {}, options, nullptr);
    ASSERT_EQ(sim.end, tools::RunEnd::Title);

    const auto trv = demoCopy(coreFolder);
    Assists assists;
    assists.watch = true;
    std::string error;
    auto session = retro::CoreSession::load(trv, "", [](retro::LogLevel, const std::string&) {}, &error, assists);
    ASSERT_TRUE(session) << error;
    RecordingTrace trace;
    session->setObserver(&trace);
    // No input at all, for as long as the simulated run took and 3 s of the title after it.
    const std::int64_t frames = (sim.endMs + 3000) * retro::kFramesPerSecond / 1000;
    bool ending = false;
    for (std::int64_t frame = 1; frame <= frames; ++frame) {
        session->runFrame(0);
        ending = ending || session->game().movieMode == MovieMode::Ending;
    }
    EXPECT_TRUE(ending);
    std::vector<std::pair<std::int64_t, std::string>> core, simulated;
    for (const TraceRecord& r : trace.of("resolve")) core.emplace_back(r.number("line"), r.text("input"));
    for (const tools::Resolution& r : sim.resolutions) simulated.emplace_back(r.line, r.input);
    EXPECT_EQ(core, simulated);
    EXPECT_FALSE(core.empty());
    EXPECT_EQ(session->game().score, sim.state.score);
    EXPECT_EQ(session->game().lives, sim.state.lives);
    EXPECT_EQ(session->game().movieMode, MovieMode::Attract) << "the title is back, and stays";
    EXPECT_TRUE(trace.of("save").empty());
    EXPECT_FALSE(std::filesystem::exists(coreFolder.path() / "demo.hi") &&
                 TempFolder::readAll(coreFolder.path() / "demo.hi") != "0\r\n");
}

}  // namespace
}  // namespace tarvo::testing
