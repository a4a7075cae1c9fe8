/*
 * Checks the reading of text files, the lookup of names inside a game's folder and the replacing
 * of a file as a whole. The tests that need files make them in their own temporary folder, so no
 * test depends on what another left behind. resolveGamePath is checked against entries on disk,
 * while staysInsideFolder gets nothing but a name and judges its spelling.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/file_write.h"
#include "game/text_file.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// A line end closes a line and does not open another: "\r\n" gives one empty line, an empty file
// gives none, and a last line without an end still counts. Bytes that are not valid UTF-8 are
// taken as Windows-1252, one character each, so ED A0 80 becomes U+00ED, U+00A0 and the euro sign.
TEST(ReadTextLines, SplitsAtLineEndsAndDecodesTheText) {
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"lives 5\r\nscene a.txt\r\n", {"lives 5", "scene a.txt"}},
        {"lives 5\nscene a.txt\n", {"lives 5", "scene a.txt"}},
        {"lives 5\r\nscene a.txt\nlast", {"lives 5", "scene a.txt", "last"}},
        {"a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"one\rtwo\r\n", {"one\rtwo"}},  // a lone CR is no line end
        {"trailing\r", {"trailing\r"}},
        {"", {}},
        {"\r\n", {""}},
        {"\xEF\xBB\xBFgame_name X\r\n", {"game_name X"}},
        {"\xEF\xBB\xBF", {}},
        {"caf\xC3\xA9 \xE2\x82\xAC\r\n", {"caf\xC3\xA9 \xE2\x82\xAC"}},  // valid UTF-8 as is
        // Windows-1252: é, €, the typographic quotes, ÿ, and an unassigned code kept as U+0081.
        {"caf\xE9 \x80\r\n\x93q\x94 \xFF \x81\r\n",
         {"caf\xC3\xA9 \xE2\x82\xAC", "\xE2\x80\x9Cq\xE2\x80\x9D \xC3\xBF \xC2\x81"}},
        // Overlong forms, surrogates and truncated sequences are not UTF-8 either.
        {"\xC0\xAF", {"\xC3\x80\xC2\xAF"}},
        {"\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xE2\x82\xAC"}},
        {"ab\xC3", {"ab\xC3\x83"}},
    };
    TempFolder folder;
    int n = 0;
    for (const auto& [bytes, expected] : cases) {
        // The label must be made before n is raised in the next statement, so that "case 3" in a
        // failure and case3.txt mean the same row.
        SCOPED_TRACE("case " + std::to_string(n));
        const auto file = folder.write("case" + std::to_string(n++) + ".txt", bytes);
        std::string error = "untouched";
        const auto lines = readTextLines(file, &error);
        // An assertion, because the next line dereferences the result; a file that cannot be read
        // ends the whole test here.
        ASSERT_TRUE(lines.has_value()) << error;
        EXPECT_EQ(*lines, expected);
    }
}

TEST(ReadTextLines, ReportsFilesThatCannotBeRead) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(readTextLines(folder.path() / "missing.trv", &error).has_value());
    EXPECT_NE(error.find("missing.trv"), std::string::npos) << error;

    fs::create_directory(folder.path() / "folder.trv");
    // Emptied so that the check below sees only what the second call wrote.
    error.clear();
    EXPECT_FALSE(readTextLines(folder.path() / "folder.trv", &error).has_value());
    EXPECT_NE(error.find("folder.trv"), std::string::npos) << error;
}

// An empty file has an empty first line, whereas a missing file gives no value at all. Blanks
// around the text stay, so trimming is left to whoever parses it.
TEST(ReadFirstLine, ReadsOnlyTheFirstLineDecoded) {
    TempFolder folder;
    EXPECT_EQ(readFirstLine(folder.write("a", " 300 \r\n12\r\n")), " 300 ");
    EXPECT_EQ(readFirstLine(folder.write("b", "\xEF\xBB\xBF-7\n")), "-7");
    EXPECT_EQ(readFirstLine(folder.write("c", "")), "");
    EXPECT_EQ(readFirstLine(folder.write("d", "\xE9t\xE9\r\n")), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(readFirstLine(folder.write("e", "5\r\n" + std::string(200000, 'x'))), "5");
    EXPECT_FALSE(readFirstLine(folder.path() / "missing").has_value());
}

// Each part of the name is matched on its own: in "videos\none.avi" the folder still gets its real
// spelling although the file is not found. Comparing fs::path values looks at their text and not
// at the disk, so the expected paths pin the exact case.
TEST(ResolveGamePath, TakesBackslashesAndFindsNamesWhateverTheirCase) {
    TempFolder folder;
    folder.write("Videos/Intro.AVI", "v");
    folder.write("Scenes/Level1/Pier.txt", "s");
    folder.write("exact.txt", "e");
    const fs::path& root = folder.path();

    EXPECT_EQ(resolveGamePath(root, "exact.txt"), root / "exact.txt");
    EXPECT_EQ(resolveGamePath(root, "Videos\\Intro.AVI"), root / "Videos" / "Intro.AVI");
    EXPECT_EQ(resolveGamePath(root, "videos\\intro.avi"), root / "Videos" / "Intro.AVI");
    EXPECT_EQ(resolveGamePath(root, "VIDEOS/INTRO.avi"), root / "Videos" / "Intro.AVI");
    EXPECT_EQ(resolveGamePath(root, "scenes\\level1\\pier.TXT"),
              root / "Scenes" / "Level1" / "Pier.txt");
    // A "." part and the empty part between doubled separators are dropped.
    EXPECT_EQ(resolveGamePath(root, ".\\Videos\\\\Intro.AVI"), root / "Videos" / "Intro.AVI");
    // A leading backslash counts from the game's folder, not from the root of the file system.
    EXPECT_EQ(resolveGamePath(root, "\\exact.txt"), root / "exact.txt");
    // Nothing matches: the name as written, with "\" as a separator.
    EXPECT_EQ(resolveGamePath(root, "videos\\none.avi"), root / "Videos" / "none.avi");
    EXPECT_EQ(resolveGamePath(root, "Nowhere\\Intro.AVI"), root / "Nowhere" / "Intro.AVI");
    // A ".." takes back the part before it, whether that exists or not; one that climbs out of
    // the folder is kept, so a game may name files beside its folder.
    EXPECT_EQ(resolveGamePath(root, "nowhere\\..\\Exact.TXT"), root / "exact.txt");
    EXPECT_EQ(resolveGamePath(root, "videos\\..\\scenes\\level1\\PIER.txt"),
              root / "Scenes" / "Level1" / "Pier.txt");
    // The ".." stays in the result, and the part after it is still matched, now among the entries
    // of the parent folder.
    EXPECT_EQ(resolveGamePath(root / "Videos", "..\\EXACT.txt"), root / "Videos" / ".." / "exact.txt");
}

// The two cases of this letter differ in their second UTF-8 byte, 89 against A9, so folding only A
// to Z would not find the file.
TEST(ResolveGamePath, FoldsLatinLettersToo) {
    TempFolder folder;
    folder.write("\xC3\x89t\xC3\xA9.txt", "x");  // "Été.txt"
    EXPECT_EQ(resolveGamePath(folder.path(), "\xC3\xA9T\xC3\x89.TXT"),
              folder.path() / "\xC3\x89t\xC3\xA9.txt");
}

// Needs a file system that tells case apart, as the three names would otherwise be one file.
// Capitals have lower byte values, so the order is "DEMO.trv", "Demo.trv", "demo.TRV"; the exact
// name wins even though it sorts last.
TEST(ResolveGamePath, PrefersTheExactNameAndOtherwiseTheFirstInByteOrder) {
    TempFolder folder;
    folder.write("Demo.trv", "1");
    folder.write("demo.TRV", "2");
    folder.write("DEMO.trv", "3");
    EXPECT_EQ(resolveGamePath(folder.path(), "demo.TRV"), folder.path() / "demo.TRV");
    // None is spelt "demo.trv": of the three, "DEMO.trv" sorts first byte by byte.
    EXPECT_EQ(resolveGamePath(folder.path(), "demo.trv"), folder.path() / "DEMO.trv");
}

// What counts is the depth after each part: "a\b\..\..\c.hi" goes 1, 2, 1, 0 and stays inside,
// while "a\..\..\game.hi" goes 1, 0, -1 and is refused. "..hi" is an ordinary name. Drive letters
// are refused even without a separator after the colon.
TEST(StaysInsideFolder, RefusesAbsoluteNamesAndClimbingOut) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"game.hi", true},          {"scores\\game.hi", true}, {"scores/../game.hi", true},
        {"a\\b\\..\\..\\c.hi", true}, {".\\game.hi", true},      {"..hi", true},
        {"..", false},              {"..\\game.hi", false},    {"../game.hi", false},
        {"a\\..\\..\\game.hi", false}, {"\\game.hi", false},   {"/etc/passwd", false},
        {"C:\\game.hi", false},     {"c:game.hi", false},      {"\\\\server\\share\\x", false},
    };
    for (const auto& [name, inside] : cases) {
        SCOPED_TRACE("name: '" + name + "'");
        EXPECT_EQ(staysInsideFolder(name), inside);
    }
}

TEST(WriteTextFileAtomic, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    // The old content is longer than the new, so writing over it without cutting the file would
    // leave a visible tail.
    const auto file = folder.write("game.hi", "a much longer old content\r\n");
    std::string error;
    ASSERT_TRUE(writeTextFileAtomic(file, "42\r\n", &error)) << error;
    EXPECT_EQ(folder.read("game.hi"), "42\r\n");
    ASSERT_TRUE(writeTextFileAtomic(folder.path() / "new.hi", "0\r\n", &error)) << error;
    EXPECT_EQ(folder.read("new.hi"), "0\r\n");
    // Only game.hi and new.hi may be there; a leftover temporary file would make it three.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(WriteTextFileAtomic, ReportsAFailureAndKeepsTheOldFile) {
    TempFolder folder;
    std::string error;
    // The parent folder does not exist, and the write must fail instead of creating it; the count
    // at the end would show a new folder too.
    EXPECT_FALSE(writeTextFileAtomic(folder.path() / "missing" / "game.hi", "1\r\n", &error));
    EXPECT_NE(error.find("game.hi"), std::string::npos) << error;

    // A folder standing where the file should be cannot be replaced by a file.
    fs::create_directory(folder.path() / "taken.hi");
    // Shows afterwards that the failed write did not remove or empty the folder.
    folder.write("taken.hi/inner", "keep");
    error.clear();
    EXPECT_FALSE(writeTextFileAtomic(folder.path() / "taken.hi", "1\r\n", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder.read("taken.hi/inner"), "keep");
    // The iterator does not descend, so taken.hi counts once and its inner file not at all.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file may be left behind";
}

}  // namespace
}  // namespace tarvo
