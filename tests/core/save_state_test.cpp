// Save states: saved inside an open window, played on, restored and played again with the same
// input, the run is the same frame by frame: the same pictures, score, lives and trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/core_fixture.h"
#include "retro/core_session.h"
#include "support/observation_record.h"

namespace tarvo::testing {
namespace {

using retro::CoreSession;
using retro::InputWord;

// Runs a session on scripted input and reduces it to two comparable logs: one Step per frame, and
// the observer's trace records turned into text. The fixture owns the session and its trace;
// play() drives the session on from wherever it stands, and traceSince() reads the trace from a
// given index. One test saves, plays, restores and plays again, then compares both logs. The other
// checks the size of the state and that bad data is refused.
struct Step {
    std::uint64_t picture;
    std::int32_t score;
    std::int16_t lives;
    bool operator==(const Step&) const = default;
};

// The time is part of the line, so two runs compare equal only if the session's clock also goes
// back on restore.
std::string describe(const TraceRecord& r) {
    std::ostringstream out;
    out << r.t << ' ' << r.kind;
    for (const auto& [key, value] : r.fields) {
        out << ' ' << key << '=';
        std::visit([&out](const auto& v) { out << v; }, value);
    }
    return out.str();
}

class SaveStateTest : public ::testing::Test {
protected:
    // The assertion comes first because setObserver() would otherwise go through a null session.
    void SetUp() override {
        session_ = demoSession(folder_);
        ASSERT_TRUE(session_);
        session_->setObserver(&trace_);
    }
    // Frames with one input each; what each frame shows and leaves of the game.
    std::vector<Step> play(const std::vector<InputWord>& inputs) {
        std::vector<Step> steps;
        for (InputWord input : inputs) {
            session_->runFrame(input);
            steps.push_back(Step{pictureHash(session_->picture()), session_->game().score, session_->game().lives});
        }
        return steps;
    }
    std::vector<std::string> traceSince(std::size_t from) const {
        std::vector<std::string> lines;
        for (std::size_t i = from; i < trace_.records.size(); ++i) lines.push_back(describe(trace_.records[i]));
        return lines;
    }

    // Declared before the session, so the folder is destroyed after it.
    TempFolder folder_;
    std::unique_ptr<CoreSession> session_;
    // The clock is read through the fixture at the time of the call; before SetUp() has made a
    // session it gives 0.
    RecordingTrace trace_{[this] { return session_ ? session_->nowMs() : 0; }};
};

std::vector<InputWord> frames(int count, InputWord input = 0) { return std::vector<InputWord>(count, input); }

TEST_F(SaveStateTest, a_state_saved_in_an_open_window_gives_the_same_run_again) {
    const InputWord select = 1u << 8, start = 1u << 9;
    play(frames(6, select));
    play(frames(10));
    play(frames(6, start));  // the first scene opens; its window is at 3 to 5 s
    // At 60 frames a second, 206 frames from the first Start press are about 3.4 s, inside the
    // window.
    play(frames(200));
    ASSERT_EQ(session_->game().currentScene, "demo-scene1.txt");
    ASSERT_FALSE(trace_.of("window").empty()) << "the window is open";
    const std::uint64_t shownAtSave = pictureHash(session_->picture());

    std::vector<std::uint8_t> state(session_->stateSize());
    ASSERT_TRUE(session_->saveState(state.data(), state.size()));
    // Restoring does not shorten the recorded trace, so each run is cut out by the count of
    // records taken just before it.
    const std::size_t traced = trace_.records.size();
    std::vector<InputWord> after = frames(30, retro::kStickUp);
    const std::vector<InputWord> rest = frames(400);
    // 30 frames of Up and 400 without input make 430, the same list for both runs.
    after.insert(after.end(), rest.begin(), rest.end());  // past the scene's end into the next
    const std::vector<Step> first = play(after);
    const std::vector<std::string> firstTrace = traceSince(traced);
    EXPECT_EQ(first.back().score, 100) << "Up in the window scored";
    EXPECT_EQ(session_->game().currentScene, "demo-scene2.txt");

    ASSERT_TRUE(session_->restoreState(state.data(), state.size()));
    // Checked before another frame runs, so the restore itself must bring the picture back.
    EXPECT_EQ(pictureHash(session_->picture()), shownAtSave) << "restoring shows the saved frame";
    EXPECT_EQ(session_->game().score, 0);
    const std::size_t retraced = trace_.records.size();
    const std::vector<Step> again = play(after);
    EXPECT_EQ(again, first);
    EXPECT_EQ(traceSince(retraced), firstTrace);
    // The 222 is 6 + 10 + 6 + 200, written out in the text; it must follow those counts if they
    // change.
    std::printf("saved in the window at frame 222, %zu bytes; played on %zu frames: score %d, lives %d, %zu trace "
                "records; restored and played again: score %d, lives %d, %zu trace records, %s\n",
                state.size(), after.size(), first.back().score, first.back().lives, firstTrace.size(),
                again.back().score, again.back().lives, traceSince(retraced).size(),
                again == first ? "every frame the same" : "frames differ");
}

TEST_F(SaveStateTest, the_size_is_fixed_for_the_game_and_other_data_is_refused) {
    const std::size_t size = session_->stateSize();
    play(frames(6, 1u << 8));
    play(frames(30, 1u << 9));
    std::vector<InputWord> changing;
    // Up is down on odd frames only, giving 300 separate presses in 600 frames.
    for (int i = 0; i < 600; ++i) changing.push_back(i % 2 ? retro::kStickUp : 0);
    play(changing);
    EXPECT_EQ(session_->stateSize(), size);
    std::vector<std::uint8_t> state(size);
    ASSERT_TRUE(session_->saveState(state.data(), state.size()));
    const std::int64_t frame = session_->frame();

    // The length is right and only the content is wrong, so the size alone cannot cause the
    // refusal.
    std::vector<std::uint8_t> junk(size, 0x5A);
    EXPECT_FALSE(session_->restoreState(junk.data(), junk.size()));
    // The opposite case: a genuine beginning, cut to 40 bytes.
    std::vector<std::uint8_t> cut(state.begin(), state.begin() + 40);
    EXPECT_FALSE(session_->restoreState(cut.data(), cut.size()));
    EXPECT_EQ(session_->frame(), frame) << "a refused state leaves the run as it was";
}

}  // namespace
}  // namespace tarvo::testing
