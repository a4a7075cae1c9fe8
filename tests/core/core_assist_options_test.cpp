// The assists and the captions as core options: each assist reaches the game as it loads (its
// high score is then kept apart, as on the desktop), a change while it runs waits for Restart,
// and the captions' option shows or hides them at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/core_fixture.h"
#include "core/core_front_end.h"
#include "platform/stage_text.h"
#include "retro/core_options.h"
#include "support/temp_folder.h"
#include "tools/tool_fixture.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kB = 1u << RETRO_DEVICE_ID_JOYPAD_B;
constexpr std::uint32_t kSel = 1u << RETRO_DEVICE_ID_JOYPAD_SELECT;
constexpr std::uint32_t kSt = 1u << RETRO_DEVICE_ID_JOYPAD_START;

// A game of one life and no continue. Its first scene's window, moved in (R), scores 1000;
// missed, 300 and the life. Its second scene, reached only with a life left, scores 20 for a miss
// and nothing for its right move. Its high score file holds 100.
fs::path writeGame(const fs::path& game) {
    fs::create_directories(game);
    if (!tools::testing::makeVideo(game / "v.mp4", 2, "-an -c:v libx264 -preset ultrafast")) return {};
    std::ofstream(game / "s1.txt") << "videofile v.mp4\r\nendtime 2.0\r\nevent 0.2 0.8 - GO\r\nif_entry R\r\n"
                                      "scoremod 1000\r\nend_entry\r\nif_miss\r\nscoremod 300\r\nlifemod -1\r\n"
                                      "end_entry\r\nend_event\r\n";
    std::ofstream(game / "s2.txt") << "videofile v.mp4\r\nendtime 2.0\r\nevent 0.2 0.8 - GO\r\nif_entry R\r\n"
                                      "end_entry\r\nif_miss\r\nscoremod 20\r\nend_entry\r\nend_event\r\n";
    std::ofstream(game / "g.hi") << "100\r\n";
    std::ofstream(game / "g.trv") << "game_name G\r\nlives 1\r\ncontinues 0\r\nending_file v.mp4 0.0 2.0\r\n"
                                     "highscore_file g.hi\r\nscene s1.txt\r\nscene s2.txt\r\n";
    return game / "g.trv";
}

// Starts a game from the title and plays it to its end (a notice may come first: B closes it).
void playOnce(CoreFrontEnd& front) {
    for (std::uint32_t pad : {0u, kB, 0u, kSel, 0u, kSt, 0u}) front.runFrames(30, pad);
    front.runFrames(16 * 60);
}

// The best kept with assists ("" for none).
std::string assistedBest(const fs::path& saves) {
    std::vector<fs::path> kept;
    if (fs::is_directory(saves / "tarvo" / "assisted"))
        for (const auto& entry : fs::directory_iterator(saves / "tarvo" / "assisted")) kept.push_back(entry.path());
    EXPECT_LE(kept.size(), 1u);
    return kept.empty() ? "" : TempFolder::readAll(kept[0]);
}

// Played without a move: the first window is missed unless an assist plays or keeps the life.
TEST(CoreAssistOptions, the_assists_that_change_a_game_without_a_move_reach_it_and_keep_their_best_apart) {
    const struct {
        const char* key;
        const char* best;  // kept with assists, "" for none
    } cases[] = {
        {"", ""},                            // the life taken: a game over keeps no best
        {"tarvo_infinite_lives", "320\r\n"},  // 300, the life kept, 20 in the second scene
        {"tarvo_watch", "1020\r\n"},          // the best moves: 1000, then the second scene's miss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TempFolder folder;
        const fs::path saves = folder.path() / "saves";
        fs::create_directories(saves);
        const fs::path trv = writeGame(folder.path() / "game");
        ASSERT_FALSE(trv.empty());
        CoreFrontEnd front(saves);
        if (*c.key) front.setOption(c.key, "enabled");
        ASSERT_TRUE(front.load(trv));
        // Watch starts the game itself: the player's presses would pause it.
        if (std::string(c.key) == "tarvo_watch") front.runFrames(20 * 60);
        else playOnce(front);
        EXPECT_EQ(TempFolder::readAll(trv.parent_path() / "g.hi"), "100\r\n");
        EXPECT_EQ(assistedBest(saves), c.best);
    }
}

TEST(CoreAssistOptions, an_assist_set_while_the_game_runs_waits_for_restart) {
    TempFolder folder;
    const fs::path saves = folder.path() / "saves";
    fs::create_directories(saves);
    const fs::path trv = writeGame(folder.path() / "game");
    ASSERT_FALSE(trv.empty());
    CoreFrontEnd front(saves);
    ASSERT_TRUE(front.load(trv));
    front.runFrames(10);
    front.setOption("tarvo_infinite_lives", "enabled");
    playOnce(front);
    EXPECT_EQ(assistedBest(saves), "") << "played with the assist before Restart";
    front.reset();
    playOnce(front);
    EXPECT_EQ(assistedBest(saves), "320\r\n") << "Restart did not take the assist up";
    EXPECT_EQ(TempFolder::readAll(trv.parent_path() / "g.hi"), "100\r\n");
}

int captionBox(const std::vector<std::uint32_t>& picture) {
    int box = 0;
    for (std::size_t i = picture.size() * 2 / 3; i < picture.size(); ++i)
        box += (picture[i] & 0xFFFFFF) == platform::kCaptionBox;
    return box;
}

// What the front end answers for each option; an option it does not name has its default.
std::map<std::string, std::string> answered;
bool answer(unsigned cmd, void* data) {
    if (cmd != RETRO_ENVIRONMENT_GET_VARIABLE) return false;
    auto* variable = static_cast<retro_variable*>(data);
    const auto found = answered.find(variable->key);
    variable->value = found == answered.end() ? nullptr : found->second.c_str();
    return true;
}

// The assists whose effect needs a timed move, as the options set them (the way to the game is
// the one the tests above take).
TEST(CoreAssistOptions, each_value_sets_its_assist) {
    auto with = [](auto change) {
        Assists a;
        change(a);
        return a;
    };
    const struct {
        std::map<std::string, std::string> options;
        Assists expected;
    } cases[] = {
        {{}, Assists{}},
        {{{"tarvo_wait", "3"}}, with([](Assists& a) { a.waitSeconds = 3; })},
        {{{"tarvo_wait", "10"}}, with([](Assists& a) { a.waitSeconds = 10; })},
        {{{"tarvo_wait", "forever"}}, with([](Assists& a) { a.waitForever = true; })},
        {{{"tarvo_wait", "7"}}, Assists{}},  // not one of its values: the default
        {{{"tarvo_one_button", "enabled"}}, with([](Assists& a) { a.oneButton = true; })},
        {{{"tarvo_show_moves", "enabled"}}, with([](Assists& a) { a.showMoves = true; })},
        {{{"tarvo_infinite_lives", "enabled"}, {"tarvo_watch", "enabled"}},
         with([](Assists& a) { a.infiniteLives = a.watch = true; })},
    };
    for (const auto& c : cases) {
        answered = c.options;
        retro::CoreSettings settings;
        settings.assists.oneButton = true;  // what an earlier loading set is read afresh
        ASSERT_TRUE(retro::readCoreOptions(answer, settings, true));
        EXPECT_EQ(settings.assists, c.expected) << formatAssists(settings.assists);
        EXPECT_TRUE(settings.captionsShown);
    }
}

// Two seconds into the demo's attract movie its first caption shows (core_captions_test).
TEST(CoreAssistOptions, the_captions_option_hides_and_shows_them_at_once) {
    TempFolder folder;
    const auto trv = demoCopy(folder);
    ASSERT_FALSE(trv.empty());
    CoreFrontEnd front;
    front.setOption("tarvo_captions", "disabled");
    ASSERT_TRUE(front.load(trv));
    front.runFrames(120);
    EXPECT_LT(captionBox(front.picture), 100) << "shown with the option off";
    front.setOption("tarvo_captions", "enabled");
    front.runFrames(3);
    EXPECT_GT(captionBox(front.picture), 5000) << "the option did not bring them back";
    // L3 still turns them off, and the option, unchanged, leaves that alone.
    front.runFrames(3, 1u << RETRO_DEVICE_ID_JOYPAD_L3);
    front.runFrames(3);
    EXPECT_LT(captionBox(front.picture), 100) << "L3 left them on";
}

}  // namespace
}  // namespace tarvo::testing
