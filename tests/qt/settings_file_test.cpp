// The settings file as it is saved: only what changed, under a lock, into the user's own
// regular file and nowhere else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

#include "app/settings_file.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class SettingsSaveTest : public ::testing::Test {
protected:
    Settings read() {
        const Settings settings = readSettings(file, &warning);
        EXPECT_EQ(warning, "");
        return settings;
    }
    TempFolder folder;
    const fs::path file = folder.path() / "tarvo" / "tarvo.conf";
    std::string warning;
};

// A link (to someone's file), a folder and another user's file stay as they are.
TEST_F(SettingsSaveTest, NothingIsWrittenThroughALinkOrIntoAnotherEntry) {
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n";
    const fs::path target = folder.write("passwd", passwd);
    fs::create_directories(file.parent_path());
    fs::create_symlink(target, file);
    Settings changed;
    changed.volume = 40;
    EXPECT_FALSE(saveSettings(file, Settings{}, changed, &warning));
    EXPECT_NE(warning.find("is a link"), std::string::npos) << warning;
    EXPECT_EQ(folder.readAll(target), passwd);
    EXPECT_TRUE(fs::is_symlink(file));

    fs::remove(file);
    folder.write("tarvo/tarvo.conf", "[sound]\nvolume=10\n");
    if (::geteuid() == 0) {  // only root can give a file away
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(saveSettings(file, Settings{}, changed, &warning));
        EXPECT_NE(warning.find("belongs to another user"), std::string::npos) << warning;
        EXPECT_EQ(folder.readAll(file), "[sound]\nvolume=10\n");
    }
    EXPECT_TRUE(fs::is_empty(file.parent_path()) || std::distance(fs::directory_iterator(file.parent_path()), {}) == 1)
        << "a temporary file was left behind";
}

// Random bytes are reported once when read; the first save replaces them with good settings.
TEST_F(SettingsSaveTest, AGarbageFileIsReportedOnceThenReplaced) {
    std::mt19937 random(7);
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    folder.write("tarvo/tarvo.conf", bytes);
    const Settings remembered = readSettings(file, &warning);
    EXPECT_EQ(remembered, Settings{});
    EXPECT_NE(warning.find("holds no settings"), std::string::npos) << warning;

    Settings changed = remembered;
    changed.volume = 40;
    changed.lastGame = "/games/pier/pier.trv";
    ASSERT_TRUE(saveSettings(file, remembered, changed, &warning)) << warning;
    EXPECT_EQ(warning, "");
    EXPECT_EQ(read(), changed);
    EXPECT_NE(folder.readAll(file).find("fullscreen=false"), std::string::npos) << "the whole settings are written";
}

// Two programs that each change one setting keep both changes, and keys of others stay.
TEST_F(SettingsSaveTest, OnlyTheChangedKeysAreWrittenSoTwoProgramsKeepEachOthersChanges) {
    folder.write("tarvo/tarvo.conf", "[sound]\nvolume=70\n[stage]\nfullscreen=false\n[captions]\nshown=true\n");
    const Settings start = read();
    Settings a = start, b = start;
    a.volume = 40;      // A lowers the volume
    b.fullScreen = true;  // B, started before A saved, toggles fullscreen
    ASSERT_TRUE(saveSettings(file, start, a, &warning)) << warning;
    ASSERT_TRUE(saveSettings(file, start, b, &warning)) << warning;
    Settings both = start;
    both.volume = 40;
    both.fullScreen = true;
    EXPECT_EQ(read(), both);
    EXPECT_NE(folder.readAll(file).find("shown=true"), std::string::npos) << "a key of another version went";

    // A setting that is gone (no placement) is taken out of the file.
    Settings placed = both;
    placed.stage = Placement{10, 20, 800, 600};
    ASSERT_TRUE(saveSettings(file, both, placed, &warning));
    EXPECT_EQ(read().stage, placed.stage);
    ASSERT_TRUE(saveSettings(file, placed, both, &warning));
    EXPECT_EQ(read().stage, std::nullopt);
}

// Saves of two programs at once: each read-modify-write holds the folder's lock, so none is lost.
TEST_F(SettingsSaveTest, SavesAtTheSameTimeLoseNothing) {
    constexpr int kSaves = 30;
    const auto saver = [this](bool volume) {
        Settings before;
        for (int i = 1; i <= kSaves; ++i) {
            Settings after = before;
            if (volume) after.volume = i;
            else after.lastGame = "/g/" + std::to_string(i) + ".trv";
            std::string why;
            EXPECT_TRUE(saveSettings(file, before, after, &why)) << why;
            before = after;
        }
    };
    std::thread one(saver, true), two(saver, false);
    one.join();
    two.join();
    const Settings saved = read();
    EXPECT_EQ(saved.volume, kSaves);
    EXPECT_EQ(saved.lastGame, "/g/" + std::to_string(kSaves) + ".trv");
}

}  // namespace
}  // namespace tarvo
