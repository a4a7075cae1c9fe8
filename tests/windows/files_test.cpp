// The game layer's file handling on Windows, through the wide calls: names beyond the system's
// code page, devices and pipes refused, the atomic high-score save, the folder lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <thread>

#include "game/file_write.h"
#include "game/high_score.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, named beyond the ANSI code page, removed at the end.
class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / files::pathOf("tarvo-test-" + std::to_string(::GetCurrentProcessId()));
        fs::remove_all(root);
        game = root / files::pathOf("Peli äänellä");
        fs::create_directories(game);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    fs::path root, game;
};

TEST_F(WindowsFiles, NamesAreUtf8BothWays) {
    write(game / files::pathOf("kohtaus 1.txt"), "rivi\r\ntoinen\r\n");
    // As a game names it: "\" between the parts, another letter case.
    const fs::path found = resolveGamePath(root, "PELI ÄÄNELLÄ\\Kohtaus 1.TXT");
    EXPECT_TRUE(fs::equivalent(found, game / files::pathOf("kohtaus 1.txt")));
    const auto lines = readTextLines(found);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"rivi", "toinen"}));

    std::string error;
    EXPECT_FALSE(readTextLines(game / files::pathOf("ei ole.txt"), &error));
    EXPECT_NE(error.find("Peli äänellä"), std::string::npos) << error;
    EXPECT_NE(error.find(": No such file or directory"), std::string::npos) << error;
}

TEST_F(WindowsFiles, DevicesPipesAndFoldersAreNoText) {
    const std::string pipeName = "\\\\.\\pipe\\tarvo-test-" + std::to_string(::GetCurrentProcessId());
    HANDLE pipe = ::CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    struct Case {
        fs::path path;
        const char* said;
    } cases[] = {
        {game / "NUL", " is not a regular file"},
        {game / "con.txt", " is not a regular file"},
        {game / "COM1", " is not a regular file"},
        {game / "lpt2.scn", " is not a regular file"},
        {files::pathOf(pipeName), " is not a regular file"},  // the device namespace
        {game, " is a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readTextLines(c.path, &error)) << files::textOf(c.path);
        EXPECT_EQ(error, files::textOf(c.path) + c.said);
        EXPECT_FALSE(readFirstLine(c.path, &error)) << files::textOf(c.path);
    }
    ::CloseHandle(pipe);
    // A name that only begins like a device is a file.
    write(game / "console.txt", "ok\n");
    EXPECT_TRUE(readTextLines(game / "console.txt"));
}

TEST_F(WindowsFiles, TheHighScoreIsReplacedWhole) {
    const fs::path file = game / files::pathOf("ennätys.txt");
    std::string error;
    ASSERT_TRUE(createHighScoreFile(game, file, &error, fileHighScores())) << error;
    bool wrote = false;
    ASSERT_TRUE(fileHighScores().saveRecord(game, file, 1234, &wrote, &error)) << error;
    EXPECT_TRUE(wrote);
    EXPECT_EQ(readFirstLine(file), highScoreText(1234).substr(0, highScoreText(1234).find_first_of("\r\n")));
    ASSERT_TRUE(fileHighScores().saveRecord(game, file, 99, &wrote, &error)) << error;
    EXPECT_FALSE(wrote);
    // Nothing but the file is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game)) names.push_back(files::textOf(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"ennätys.txt"});
}

TEST_F(WindowsFiles, OnlyTheFolderItselfIsInside) {
    EXPECT_TRUE(liesInsideFolder(game, game / files::pathOf("ennätys.txt")));
    EXPECT_TRUE(liesInsideFolder(game, game / "uusi" / "kansio" / "x.txt"));
    EXPECT_TRUE(liesInsideFolder(game, root / files::pathOf("PELI ÄÄNELLÄ") / "x.txt"));
    EXPECT_FALSE(liesInsideFolder(game, root / "x.txt"));
    EXPECT_FALSE(liesInsideFolder(game, game / ".." / "x.txt"));
    EXPECT_FALSE(liesInsideFolder(game, root / "Peli" / "x.txt"));
}

TEST_F(WindowsFiles, ALinkOutOfTheFolderIsOutside) {
    const fs::path outside = root / "muualla";
    fs::create_directories(outside);
    const fs::path link = game / "linkki";
    // wine says it made the link and makes none: the test runs where links are made.
    if (!::CreateSymbolicLinkW(link.c_str(), outside.c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic links for the user";
    EXPECT_FALSE(liesInsideFolder(game, link / "x.txt"));
    EXPECT_FALSE(liesInsideFolder(game, link));
}

TEST_F(WindowsFiles, AFolderIsLockedForOneSaveAtATime) {
    files::FolderLock first(game, 0);
    ASSERT_TRUE(first.held()) << first.reason();
    // The lock is the user's session's: another thread (as another program) waits, then gives up.
    std::string reason;
    bool held = true;
    std::thread([&] {
        files::FolderLock second(game, 50);
        held = second.held();
        reason = second.reason();
    }).join();
    EXPECT_FALSE(held);
    EXPECT_EQ(reason, "another program keeps its folder locked");
}

TEST(WindowsArguments, AreUtf8) {
    char program[] = "x";
    char* argv[] = {program};
    const auto args = files::utf8Arguments(1, argv);
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args.front().find("test_windows_files"), std::string::npos) << args.front();
}

}  // namespace
}  // namespace tarvo
