// Scene scripts that a downloaded game can hold instead of text, met at key 2 or at the next
// scene: each ends the game at once with a message that names the reason, and none hangs.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "player_rig.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

struct HostileScene {
    const char* name;
    std::function<void(const fs::path& script)> make;  // turns the second scene into it
    const char* reason;
};
void PrintTo(const HostileScene& c, std::ostream* os) { *os << c.name; }

class HostileSceneTest : public PlayerTest, public ::testing::WithParamInterface<HostileScene> {};

TEST_P(HostileSceneTest, EndsTheGameWithItsReason) {
    scenes({"videofile v.avi\nendtime 0.5\n", "videofile v.avi\nendtime 0.5\n"});
    const fs::path second = rig.path("s2.txt");
    fs::remove(second);
    GetParam().make(second);
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Game, ScreenId::Start}));
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].text, "s2.txt: the scene script cannot be read (" + second.string() +
                                              GetParam().reason + ").");
    EXPECT_LT(rig.sim.now(), 5000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSceneTest,
    ::testing::Values(
        HostileScene{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                     " is not a regular file"},
        HostileScene{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                     " is not a regular file"},
        HostileScene{"Folder", [](const fs::path& p) { fs::create_directory(p); }, " is a folder"},
        HostileScene{"LinkLoop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
                     " is a loop of links"},
        HostileScene{"Huge",
                     [](const fs::path& p) {
                         { std::ofstream(p, std::ios::binary); }
                         fs::resize_file(p, (16u << 20) + 1);
                     },
                     " is larger than 16 MB"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that climbs out of the folder to a device is read as the player reads any name, and
// refused by what it leads to: the program once grew to gigabytes reading /dev/zero.
TEST_F(PlayerTest, ASceneNamedUpToDevZeroIsRefused) {
    scenes({"videofile v.avi\nendtime 0.5\n"});
    std::string name;
    for (int i = 0; i < 40; ++i) name += "..\\";
    rig.game.sceneFiles[1] = rig.game.currentScene = name + "dev\\zero";
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_TRUE(rig.sim.messages()[0].text.ends_with("/dev/zero is not a regular file)."))
        << rig.sim.messages()[0].text;
}

// A script saved by a Windows editor as "Unicode" plays like any other.
TEST_F(PlayerTest, AUtf16SceneScriptPlays) {
    scenes({""});
    const std::u16string text = u"\uFEFFvideofile v.avi\r\nendtime 3\r\nevent 1 2 - GO\r\nif_miss\r\n"
                                u"scoremod 40\r\nend_entry\r\nend_event\r\n";
    std::string bytes;
    for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    rig.write("s1.txt", bytes);
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    EXPECT_TRUE(rig.sim.messages().empty()) << rig.sim.messages()[0].text;
    EXPECT_EQ(rig.game.score, 40);
}

}  // namespace
}  // namespace tarvo::testing
