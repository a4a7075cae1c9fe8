// The show-moves cues: eight sounds apart from each other (the directions panned and pitched,
// the buttons as chimes), and played on the desktop's sound, recorded here through SDL's disk
// sink, which writes what a sound card would have played.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/cue_sound.h"
#include "platform/qt/sdl_cues.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

struct Energy {
    double left = 0, right = 0;
};
Energy energyOf(const std::vector<std::int16_t>& samples) {
    Energy e;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        e.left += static_cast<double>(samples[i]) * samples[i];
        e.right += static_cast<double>(samples[i + 1]) * samples[i + 1];
    }
    return e;
}
// How often the left channel crosses zero a second: its pitch, near enough.
double crossingsPerSecond(const std::vector<std::int16_t>& samples) {
    int crossings = 0;
    for (std::size_t i = 2; i < samples.size(); i += 2)
        if ((samples[i - 2] < 0) != (samples[i] < 0)) ++crossings;
    return crossings / (static_cast<double>(samples.size() / 2) / platform::kCueRate);
}

TEST(Cues, EachMoveSoundsApartFromTheOthers) {
    std::vector<std::vector<std::int16_t>> cues;
    for (int row = 0; row < 8; ++row) {
        cues.push_back(platform::cueSamples(row));
        const double seconds = static_cast<double>(cues.back().size() / 2) / platform::kCueRate;
        EXPECT_GE(seconds, 0.2) << row;
        EXPECT_LE(seconds, 0.6) << row;
    }
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) EXPECT_NE(cues[a], cues[b]) << a << " and " << b;
    EXPECT_TRUE(platform::cueSamples(8).empty());
    EXPECT_TRUE(platform::cueSamples(-1).empty());
    // Left on the left, Right on the right, Up and Down in the middle.
    const Energy left = energyOf(cues[4]), right = energyOf(cues[5]), up = energyOf(cues[6]);
    EXPECT_GT(left.left, 100 * left.right);
    EXPECT_GT(right.right, 100 * right.left);
    EXPECT_NEAR(up.left / up.right, 1.0, 0.01);
    // Up high, Down low; the buttons' chimes each at a pitch of its own, higher by button.
    EXPECT_GT(crossingsPerSecond(cues[6]), 2 * crossingsPerSecond(cues[7]));
    for (int row = 1; row < 4; ++row) EXPECT_GT(crossingsPerSecond(cues[row]), crossingsPerSecond(cues[row - 1]));
}

TEST(Cues, TheDesktopPlaysTheCueItMade) {
    testing::TempFolder folder;
    const std::filesystem::path recording = folder.path() / "sink.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    const std::vector<std::int16_t> cue = platform::cueSamples(4);
    {
        qt::SdlCues cues;
        cues.play(4);
        // The sink writes as a sound card plays: in real time, a buffer at a time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code ec;
        while (std::filesystem::file_size(recording, ec) < (cue.size() + 8192) * sizeof(std::int16_t) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(recording, std::ios::binary);
    std::vector<std::int16_t> played;
    for (std::int16_t sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);) played.push_back(sample);
    ASSERT_GE(played.size(), cue.size()) << "the sink recorded " << played.size() << " samples";
    const Energy made = energyOf(cue), heard = energyOf(played);
    EXPECT_NEAR(heard.left / made.left, 1.0, 0.02);
    EXPECT_GT(heard.left, 100 * heard.right);
}

}  // namespace
}  // namespace tarvo
