// Where the core keeps a game's high score: in the game's folder, as on the desktop; where that
// folder cannot be written, in the front end's save folder, under a name made from the full
// path of the game's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/core_front_end.h"
#include "support/temp_folder.h"
#include "tools/tool_fixture.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

// Plays the one scene of the game (a window whose miss scores 300) to its ending and the title,
// in a process of its own that cannot write the game's folder when readOnly: as a user without
// the right (root writes anywhere, so it plays as nobody there). True when it played.
// The core is loaded before the user changes: the build that holds it may lie in a folder that
// only its owner can enter (a clone in root's home).
bool playInItsOwnProcess(const fs::path& trv, const fs::path& saveFolder, bool readOnly) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        {
            CoreFrontEnd front(saveFolder);
            if (readOnly && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            if (front.load(trv)) {
                constexpr std::uint32_t b = 1u << RETRO_DEVICE_ID_JOYPAD_B;
                constexpr std::uint32_t select = 1u << RETRO_DEVICE_ID_JOYPAD_SELECT;
                constexpr std::uint32_t start = 1u << RETRO_DEVICE_ID_JOYPAD_START;
                // A notice of where the score goes may come first: OK closes it.
                for (std::uint32_t pad : {0u, b, 0u, select, 0u, start, 0u}) front.runFrames(30, pad);
                front.runFrames(10 * 60);
                status = front.shutdownAsked ? 2 : 0;
            }
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(CoreHighScores, go_to_the_games_folder_or_where_it_cannot_be_written_to_the_save_folder) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only game" : "writable game");
        TempFolder folder;
        const fs::path game = folder.path() / "game", saves = folder.path() / "saves";
        fs::create_directories(game);
        fs::create_directories(saves);
        ASSERT_TRUE(tools::testing::makeVideo(game / "v.mp4", 2, "-an -c:v libx264 -preset ultrafast"));
        std::ofstream(game / "s.txt") << "videofile v.mp4\r\nendtime 2.0\r\nevent 0.2 0.5 - GO\r\nif_miss\r\n"
                                         "scoremod 300\r\nend_entry\r\nend_event\r\n";
        std::ofstream(game / "g.hi") << "100\r\n";
        std::ofstream(game / "g.trv") << "game_name G\r\nlives 3\r\nending_file v.mp4 0.0 2.0\r\n"
                                         "highscore_file g.hi\r\nscene s.txt\r\n";
        // Readable by all; the save folder writable by all.
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(saves, fs::perms::all);
        if (readOnly)
            fs::permissions(game, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

        ASSERT_TRUE(playInItsOwnProcess(game / "g.trv", saves, readOnly));
        std::vector<fs::path> kept;
        if (fs::exists(saves / "tarvo"))
            for (const auto& entry : fs::directory_iterator(saves / "tarvo")) kept.push_back(entry.path());
        if (readOnly) {
            EXPECT_EQ(TempFolder::readAll(game / "g.hi"), "100\r\n") << "the game's file is left as it was";
            ASSERT_EQ(kept.size(), 1u);
            const std::string name = kept[0].filename().string();
            EXPECT_EQ(name.size(), 16 + 1 + 4) << name;
            EXPECT_EQ(name.substr(16), "-g.hi") << "named after the game's file and its full path";
            EXPECT_EQ(TempFolder::readAll(kept[0]), "300\r\n");
        } else {
            EXPECT_EQ(TempFolder::readAll(game / "g.hi"), "300\r\n");
            EXPECT_TRUE(kept.empty()) << "nothing in the save folder";
        }
        fs::permissions(game, fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace tarvo::testing
