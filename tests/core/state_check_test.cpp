// Save states come from outside: a state edited out of the loaded game's bounds is refused
// whole, with its reason in the log, and the run goes on as if it had never been offered; states
// of the older format are read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "retro/core_state.h"

namespace tarvo::testing {
namespace {

using retro::CoreSession;
using retro::InputWord;
using retro::SavedState;

// Joystick buttons 9 (Back) and 10 (Start) in an input word.
constexpr InputWord kSelect = 1u << 8, kStart = 1u << 9;

// SetUp brings the session to a known point late in the first scene and keeps that moment's bytes
// in state_. The tests take a decoded copy, change it, encode it again and hand it back through
// offer(); log_ then tells why it was refused.
class StateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = demoSession(folder_, [this](retro::LogLevel, const std::string& line) { log_.push_back(line); });
        ASSERT_TRUE(session_);
        // A credit, a game, Up in the first scene's window, and on into its last seconds, where
        // the screen looks up the next scene.
        play(6, kSelect);
        // Frames without input between the two buttons release Select before Start goes down.
        play(10, 0);
        play(6, kStart);
        play(200, 0);
        play(30, retro::kStickUp);
        play(180, 0);
        // A score of 100 shows that Up counted. If the run had gone another way, the tests would
        // start from the wrong place, so SetUp stops here.
        ASSERT_EQ(session_->game().currentScene, "demo-scene1.txt");
        ASSERT_EQ(session_->game().score, 100);
        // The session tells the size first; saveState then fills a buffer of just that length.
        state_.resize(session_->stateSize());
        ASSERT_TRUE(session_->saveState(state_.data(), state_.size()));
    }
    void play(int frames, InputWord input) {
        for (int i = 0; i < frames; ++i) session_->runFrame(input);
    }
    // A function that returns a value cannot use ASSERT, so a failed decode is recorded with its
    // reason and an empty SavedState lets the caller go on.
    SavedState decoded() const {
        std::string reason;
        auto state = retro::decodeState(state_.data(), state_.size(), &reason);
        EXPECT_TRUE(state) << reason;
        return state.value_or(SavedState{});
    }
    // The length goes with the pointer because an encoded state is binary and may hold zero bytes.
    bool offer(const std::string& bytes) { return session_->restoreState(bytes.data(), bytes.size()); }
    // The pictures of the next frames.
    std::vector<std::uint64_t> pictures(int frames) {
        // Asking for pictures moves the session on by that many frames with no input, so two calls
        // in a row give different stretches of the run.
        std::vector<std::uint64_t> seen;
        for (int i = 0; i < frames; ++i) {
            session_->runFrame(0);
            seen.push_back(pictureHash(session_->picture()));
        }
        return seen;
    }

    // Members are destroyed in reverse order: the session goes before log_, which its log callback
    // writes to, and before the folder its game lies in.
    TempFolder folder_;
    std::vector<std::string> log_;
    std::unique_ptr<CoreSession> session_;
    std::vector<std::uint8_t> state_;
};

TEST_F(StateCheckTest, a_field_out_of_the_games_bounds_is_refused_whole_and_the_game_goes_on) {
    // Each case spoils one thing and names a piece of text the log must hold. The frame and clock
    // cases sit one step past their limit: one frame before the opening, one frame more than
    // kMostFramesSinceOpening after it, one millisecond after the end of the opening's frame.
    const struct {
        const char* what;
        std::function<void(SavedState&)> edit;
        const char* reason;
    } cases[] = {
        {"scene index -3", [](SavedState& s) { s.at.game.sceneIndex = -3; }, "scene index (-3)"},
        {"scene index past the last", [](SavedState& s) { s.at.game.sceneIndex = 21; }, "scene index (21)"},
        {"current scene of another index", [](SavedState& s) { s.at.game.currentScene = "demo-scene3.txt"; },
         "current scene"},
        {"scene count", [](SavedState& s) { s.at.game.sceneCount = 20; }, "definition"},
        {"movie mode", [](SavedState& s) { s.at.game.movieMode = static_cast<MovieMode>(9); }, "movie mode"},
        {"screen", [](SavedState& s) { s.at.screen = static_cast<ScreenId>(-1); }, "screen (-1)"},
        {"event line", [](SavedState& s) { s.at.scene.eventLine = 999; }, "event line (999)"},
        {"flag", [](SavedState& s) { s.at.scene.eventOpen = 5; }, "flag"},
        {"time", [](SavedState& s) { s.at.scene.sceneEnd = std::nan(""); }, "time"},
        {"video outside the game", [](SavedState& s) { s.at.scene.videoPath = "../../etc/passwd"; }, "video"},
        {"absolute video", [](SavedState& s) { s.at.scene.videoPath = "/etc/passwd"; }, "video"},
        {"frames without end", [](SavedState& s) { s.frame = s.at.frame + retro::kMostFramesSinceOpening + 1; },
         "frame count"},
        {"frame before the opening", [](SavedState& s) { s.frame = s.at.frame - 1; }, "frame count"},
        {"clock past its frame", [](SavedState& s) { s.at.ms = retro::frameEndMs(s.at.frame) + 1; }, "clock"},
        {"input changes out of order",
         [](SavedState& s) { s.changes.push_back(retro::InputChange{s.at.frame, 0}); }, "changes of input"},
        {"unknown input bits", [](SavedState& s) { s.at.input = 1u << 30; }, "input"},
        {"another game", [](SavedState& s) { s.contentHash ^= 1; }, "another game"},
    };
    // Taken once, before the loop: no frame is run between the cases, so each refusal must leave
    // exactly these values.
    const std::int64_t frame = session_->frame();
    const GameState game = session_->game();
    const std::uint64_t shown = pictureHash(session_->picture());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Decoded anew for each case, so that an earlier edit cannot be the cause of a later
        // refusal.
        SavedState edited = decoded();
        c.edit(edited);
        log_.clear();
        EXPECT_FALSE(offer(retro::encodeState(edited)));
        // Exactly one line for each refusal; the assertion also guards the reads of log_[0] below.
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find("the save state is refused"), std::string::npos) << log_[0];
        EXPECT_NE(log_[0].find(c.reason), std::string::npos) << log_[0];
        EXPECT_EQ(session_->frame(), frame);
        EXPECT_EQ(session_->game(), game);
        EXPECT_EQ(pictureHash(session_->picture()), shown);
    }
    // Past the scene's end into the next, as the same run after the state itself.
    const std::vector<std::uint64_t> goneOn = pictures(240);
    // The 240 frames must cross into the second scene, or the comparison below would not cover the
    // change of scene.
    EXPECT_EQ(session_->game().currentScene, "demo-scene2.txt");
    // The unedited state takes the session back to where SetUp left it. The same 240 idle frames
    // must then give the same pictures; a trace left by a refused state would show as a difference
    // between the two passes.
    ASSERT_TRUE(session_->restoreState(state_.data(), state_.size()));
    EXPECT_EQ(pictures(240), goneOn);
}

TEST_F(StateCheckTest, damaged_bytes_and_other_versions_are_refused_with_their_reason) {
    // The first eight bytes are the format's mark, with the version digit last, so putting
    // TARVOST3 before the rest from byte 8 on changes the version alone. The flag case swaps byte
    // 24 for the value 7 and keeps the length.
    const std::string good = retro::encodeState(decoded());
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"no state", std::string(64, 'x'), "no save state"},
        {"cut short", good.substr(0, good.size() / 2), "cut short"},
        {"a newer version", "TARVOST3" + good.substr(8), "newer than this core's (2)"},
        {"a flag that is no flag", good.substr(0, 24) + '\x07' + good.substr(25), "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        EXPECT_FALSE(offer(c.bytes));
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find(c.reason), std::string::npos) << log_[0];
    }
}

TEST_F(StateCheckTest, a_state_of_format_one_is_read_where_its_full_video_path_is_this_games) {
    play(240, 0);  // the second scene opened: the game screen's record holds the first one's video
    ASSERT_EQ(session_->game().currentScene, "demo-scene2.txt");
    // Overwrites the state from SetUp, so decoded() below reads the second scene's.
    ASSERT_TRUE(session_->saveState(state_.data(), state_.size()));
    SavedState state = decoded();
    ASSERT_EQ(state.at.scene.videoPath, "demo-scene1.mp4") << "version 2 keeps the video by its place in the game";
    const std::string relative = state.at.scene.videoPath;
    // Encodes in the present format, then turns the version digit at byte 7 into 1; apart from the
    // video path the other bytes stay as they were. Each call sets the path anew in the shared
    // state, so the calls do not depend on each other.
    auto asVersionOne = [&](const std::string& video) {
        state.at.scene.videoPath = video;
        std::string bytes = retro::encodeState(state);
        bytes[7] = '1';
        return bytes;
    };
    const GameState game = session_->game();
    // Moves the game away from the saved moment; otherwise the equality after the restore would
    // hold even if nothing had been restored.
    play(120, 0);
    ASSERT_NE(session_->game(), game);
    EXPECT_TRUE(offer(asVersionOne((folder_.path() / relative).string())));
    EXPECT_EQ(session_->game(), game);

    log_.clear();
    // The path ends in the same file name but lies in another folder: the name alone is not enough
    // to accept it.
    EXPECT_FALSE(offer(asVersionOne("/elsewhere/demo/" + relative)));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("format 1 keeps the full path"), std::string::npos) << log_[0];
}

}  // namespace
}  // namespace tarvo::testing
