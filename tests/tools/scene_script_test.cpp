// The scene script reader: line kinds, line numbers, trimming, headers, and its two errors.
#include <gtest/gtest.h>

#include "game/scene_script.h"

namespace tarvo {
namespace {

// Hands parseSceneScript a list of lines and checks the one result it returns: body lines, header
// values with the line each came from, and errors. Body lines are stored under their number in the
// file, counted from 1, and comments, blanks and headers leave an empty string in their place. A
// header's line number stays 0 until a line with a usable value sets it.
TEST(SceneScript, StoresLinesByTheirNumberAndReadsTheHeaders) {
    const SceneScript s = parseSceneScript({
        "; the bridge",            // 1 comment
        "VideoFile bridge.avi",    // 2 header in any case
        "  starttime 12.5  ",      // 3 trimmed
        "endtime 48",              // 4
        "",                        // 5 blank
        "   ; indented comment",   // 6
        "  event 20.0 21.5 x JUMP!  ",  // 7 stored, trimmed
        "\tif_entry U",            // 8 a tab is not trimmed
        "end_event",               // 9
    });
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(s.videoFile, "bridge.avi");
    EXPECT_EQ(s.videoLine, 2);
    EXPECT_DOUBLE_EQ(s.sceneStart, 12.5);
    EXPECT_DOUBLE_EQ(s.sceneEnd, 48);
    EXPECT_EQ(s.startLine, 3);
    EXPECT_EQ(s.endLine, 4);
    for (int n : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(s.lines[n], "") << n;
    EXPECT_EQ(s.lines[7], "event 20.0 21.5 x JUMP!");
    EXPECT_EQ(s.lines[8], "\tif_entry U");
    EXPECT_EQ(s.lines[9], "end_event");
    // One past the last line given: the slot exists and is empty.
    EXPECT_EQ(s.lines[10], "");
}

TEST(SceneScript, LastHeaderWinsAndVideoNameIsFieldTwoAsWritten) {
    const SceneScript s = parseSceneScript({
        "videofile first.avi", "starttime 1", "videofile My Movie.AVI", "starttime 2.5",
        "endtime 9", "endtime 10",
    });
    EXPECT_EQ(s.videoFile, "My");  // cut at the blank, letter case kept
    EXPECT_EQ(s.videoLine, 3);
    EXPECT_DOUBLE_EQ(s.sceneStart, 2.5);
    EXPECT_DOUBLE_EQ(s.sceneEnd, 10);
    EXPECT_EQ(s.endLine, 6);
}

TEST(SceneScript, NoHeadersLeaveZeroTimesAndNoVideo) {
    const SceneScript s = parseSceneScript({"event 1 2"});
    EXPECT_EQ(s.videoFile, "");
    EXPECT_EQ(s.videoLine, 0);
    EXPECT_EQ(s.sceneStart, 0);
    EXPECT_EQ(s.sceneEnd, 0);
    EXPECT_EQ(s.lines[1], "event 1 2");
}

TEST(SceneScript, TimesThatAreNoNumberAreErrorsAndKeepTheEarlierValue) {
    const SceneScript s = parseSceneScript({"starttime 5", "starttime = 6", "endtime", "endtime 1,5"});
    ASSERT_EQ(s.errors.size(), 3u);
    EXPECT_EQ(s.errors[0].line, 2);
    // The message quotes the rest of the line without its blanks, so "= 6" appears as "=6".
    EXPECT_EQ(s.errors[0].message, "\"starttime\" needs a number of seconds, not \"=6\".");
    EXPECT_EQ(s.errors[1].line, 3);
    EXPECT_EQ(s.errors[2].line, 4);
    EXPECT_DOUBLE_EQ(s.sceneStart, 5);
    EXPECT_EQ(s.startLine, 1);
    EXPECT_EQ(s.endLine, 0);
}

TEST(SceneScript, OnlyStoredLinesAbove200AreErrors) {
    // 199 blank lines, so the next one added is number 200, the last that can be stored.
    std::vector<std::string> lines(199, "");
    lines.push_back("end_event");       // 200: stored
    lines.push_back("; comment");       // 201
    lines.push_back("");                // 202
    lines.push_back("endtime 30");      // 203: headers are still read
    lines.push_back("scoremod 5");      // 204: error
    lines.push_back("  ");              // 205
    lines.push_back("jump 1");          // 206: error
    const SceneScript s = parseSceneScript(lines);
    EXPECT_EQ(s.lines[200], "end_event");
    EXPECT_DOUBLE_EQ(s.sceneEnd, 30);
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 204);
    EXPECT_EQ(s.errors[1].line, 206);
}

}  // namespace
}  // namespace tarvo
