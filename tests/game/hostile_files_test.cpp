// Files that a downloaded game can hold instead of text: FIFOs, folders, devices, link loops,
// huge files, links that lead out of its folder. Each is refused quickly with its own reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/scene_script.h"
#include "game/file_write.h"
#include "game/text_file.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Makes "x" in the folder: the entry that the case is about.
using Make = std::function<void(const fs::path& x)>;

void makeSized(const fs::path& x, std::uintmax_t size) {
    { std::ofstream(x, std::ios::binary); }
    fs::resize_file(x, size);  // sparse: costs no disk
}

struct RefusalCase {
    const char* name;
    Make make;
    const char* reason;  // the end of the message, after the path
};

TEST(ReadTextLines, RefusesEverythingButARegularFileOfAtMost16MB) {
    const std::vector<RefusalCase> cases = {
        {"folder", [](const fs::path& x) { fs::create_directory(x); }, " is a folder"},
        {"fifo", [](const fs::path& x) { ASSERT_EQ(::mkfifo(x.c_str(), 0644), 0); }, " is not a regular file"},
        {"zero", [](const fs::path& x) { fs::create_symlink("/dev/zero", x); }, " is not a regular file"},
        {"urandom", [](const fs::path& x) { fs::create_symlink("/dev/urandom", x); }, " is not a regular file"},
        {"loop", [](const fs::path& x) { fs::create_symlink(x.filename(), x); }, " is a loop of links"},
        {"dangling", [](const fs::path& x) { fs::create_symlink("gone", x); }, ": No such file or directory"},
        {"huge", [](const fs::path& x) { makeSized(x, kMaxTextFileBytes + 1); }, " is larger than 16 MB"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path x = folder.path() / "x";
        c.make(x);
        std::string error;
        EXPECT_FALSE(readTextLines(x, &error).has_value());
        EXPECT_TRUE(error.ends_with(c.reason)) << error;
        EXPECT_NE(error.find(x.string()), std::string::npos) << error;
        // The first line alone is read from a file of any size; the rest is refused alike.
        error.clear();
        const auto first = readFirstLine(x, &error);
        EXPECT_EQ(first.has_value(), std::string(c.name) == "huge") << error;
    }
    TempFolder folder;
    const fs::path largest = folder.path() / "largest";
    makeSized(largest, kMaxTextFileBytes);
    const auto lines = readTextLines(largest);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front().size(), kMaxTextFileBytes);
}

TEST(ReadTextLines, ReadsUtf16WithAByteOrderMark) {
    // "videofile é€😀" CR LF "endtime 5", as a Windows editor saves "Unicode".
    const std::u16string text = u"videofile \u00E9\u20AC\U0001F600\r\nendtime 5";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (char16_t unit : text) {
        little += static_cast<char>(unit & 0xFF);
        little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit & 0xFF);
    }
    const std::vector<std::string> expected = {"videofile \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "endtime 5"};
    TempFolder folder;
    EXPECT_EQ(readTextLines(folder.write("le.txt", little)), expected);
    EXPECT_EQ(readTextLines(folder.write("be.txt", big)), expected);
    EXPECT_EQ(readFirstLine(folder.write("le.hi", std::string("\xFF\xFE" "4\0" "2\0\r\0\n\0" "9\0", 12))), "42");
    // A lone surrogate and an odd last byte cannot be decoded: U+FFFD, not lost text.
    EXPECT_EQ(readTextLines(folder.write("bad.txt", std::string("\xFF\xFE" "a\0\x00\xD8" "b\0c", 9))),
              (std::vector<std::string>{"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}));
    // The reader's parse then finds its header lines.
    const SceneScript script = parseSceneScript(*readTextLines(folder.path() / "le.txt"));
    EXPECT_EQ(script.videoLine, 1);
    EXPECT_EQ(script.sceneEnd, 5);
}

TEST(QuoteText, ShowsControlCharactersInAMessage) {
    EXPECT_EQ(quoteText("3"), "\"3\"");
    EXPECT_EQ(quoteText(std::string("3\0", 2)), "\"3\\x00\"");
    EXPECT_EQ(quoteText("a\x1B[2Jb\x7F\tc"), "\"a\\x1B[2Jb\\x7F\tc\"");
    const SceneScript script = parseSceneScript({std::string("starttime 3\0", 12)});
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].message, "\"starttime\" needs a number of seconds, not \"3\\x00\".");
}

TEST(LiesInsideFolder, ResolvesEveryLinkOnTheWay) {
    TempFolder outside, game;
    fs::create_directories(game.path() / "sub" / "deep");
    game.write("real.hi", "1");
    fs::create_directory_symlink(outside.path(), game.path() / "out");
    fs::create_directory_symlink("sub", game.path() / "insub");
    fs::create_symlink(outside.write("notes.txt", "keep").string(), game.path() / "notes.hi");
    fs::create_symlink("real.hi", game.path() / "alias.hi");
    fs::create_symlink("gone/x", game.path() / "dangling");
    fs::create_symlink("loop", game.path() / "loop");
    fs::create_symlink("../..", game.path() / "sub" / "up");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"real.hi", true},           {"new.hi", true},           {"sub/deep/new.hi", true},
        {"missing/folder/x.hi", true}, {"insub/deep/x.hi", true}, {"alias.hi", true},
        {"sub/../real.hi", true},    {"out/notes.txt", false},   {"out/new.hi", false},
        {"notes.hi", false},         {"dangling", false},        {"dangling/x.hi", false},
        {"loop", false},             {"loop/x.hi", false},       {"sub/up/x.hi", false},
        {"../x.hi", false},          {"sub/up/" + game.path().filename().string() + "/x.hi", true},
    };
    for (const auto& [name, inside] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(liesInsideFolder(game.path(), game.path() / name), inside);
    }
    // A folder that is itself reached through a link counts by where it really is.
    fs::create_directory_symlink(game.path(), outside.path() / "game-link");
    EXPECT_TRUE(liesInsideFolder(outside.path() / "game-link", game.path() / "real.hi"));
    EXPECT_TRUE(liesInsideFolder(game.path(), outside.path() / "game-link" / "x.hi"));
}

}  // namespace
}  // namespace tarvo
