// tarvo-check: one small game per finding, clean games that must stay clean, and the program's
// report and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tool_fixture.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

using testing::GameFolder;

// Scene scripts start with these three lines; a case's own lines begin at line 4.
constexpr const char* kHeader = "videofile v.avi\nstarttime 0\nendtime 30\n";

// One row of the table, filled in by position, so the order of the members matters. The last two
// have defaults and most rows stop after `text`; a row that wants its own header but no forbidden
// text has to pass nullptr for `absent` first, as EndTimePastVideo does.
struct FindingCase {
    const char* name;
    std::string definition;  // "" for the one line "scene s.txt"
    std::string scene;       // lines of s.txt after kHeader
    bool inScene;            // where the finding is expected
    int line;
    bool error;
    const char* text;        // a part of the message
    const char* absent = nullptr;  // a part of a message that no finding may have
    const char* header = kHeader;  // the lines of s.txt before the case's own
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a case
// would be shown as a dump of the struct's bytes instead of its name.
void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }

std::string repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Holds no state: each case builds a GameFolder of its own, so no file of one case is there for
// the next.
class CheckFinding : public ::testing::TestWithParam<FindingCase> {};

// Writes the case's game (with a video v.avi and a high-score file g.hi) and checks it.
std::optional<CheckResult> checkCase(const FindingCase& c, GameFolder& game, std::string* failure) {
    game.writeVideo("v.avi");
    // The letter-case rows need a real file to differ from: "G.HI" is held against this g.hi, as
    // "V.AVI" and "S.TXT" are against the video and the script.
    game.write("g.hi", "0\n");
    game.write("s.txt", std::string(c.header) + c.scene);
    // s.txt is written even when the row has its own definition, so rows about the definition can
    // name a scene that exists.
    game.write("g.trv", c.definition.empty() ? "scene s.txt\n" : c.definition);
    return checkGame(game.path("g.trv"), failure);
}

// Passes when at least one finding fits the row. Other findings beside it are allowed, unless
// their message holds the row's `absent` text.
TEST_P(CheckFinding, IsReportedOnItsLine) {
    const FindingCase& c = GetParam();
    GameFolder game;
    std::string failure;
    const auto result = checkCase(c, game, &failure);
    // An empty result means the game could not be checked at all, which is not the same as a game
    // with no findings. The test has to stop here because the lines below dereference the result.
    ASSERT_TRUE(result) << failure;
    // Findings name their file by its path with forward slashes, so the expected path is built the
    // same way; the comparison is on the whole path, not just the file name.
    const std::string file = (game.root() / (c.inScene ? "s.txt" : "g.trv")).generic_string();
    // File, line, severity and text must all fit the same finding. The right message on the wrong
    // line, or a warning where an error is due, does not count.
    const auto found = std::find_if(result->findings.begin(), result->findings.end(), [&](const Finding& f) {
        return f.file == file && f.line == c.line && f.error == c.error &&
               f.message.find(c.text) != std::string::npos;
    });
    // Collected before the check so that a failure shows what was reported instead of the expected
    // finding.
    std::string all;
    for (const Finding& f : result->findings) all += formatFinding(f) + "\n";
    EXPECT_NE(found, result->findings.end()) << "expected at line " << c.line << ": " << c.text << "\ngot:\n" << all;
    // Guards against a second, misleading message for the same mistake: a line "\tlives 4" is
    // reported for its tab and must not also get "did you mean".
    if (c.absent) {
        for (const Finding& f : result->findings)
            EXPECT_EQ(f.message.find(c.absent), std::string::npos) << "unexpected: " << formatFinding(f);
    }
    // Ties the error count to the list: it is above zero exactly when some finding is an error.
    // The exact number is not compared here.
    EXPECT_EQ(result->errors > 0, std::any_of(result->findings.begin(), result->findings.end(),
                                              [](const Finding& f) { return f.error; }));
}

const FindingCase kCases[] = {
    // The definition.
    {"NotANumber", "lives many\nscene s.txt\n", "", false, 1, true, "\"many\" is not a whole number"},
    {"Overflow16", "continues 40000\nscene s.txt\n", "", false, 1, true, "outside the range"},
    {"ValueAfterEquals", "lives = 5\nscene s.txt\n", "", false, 1, false, "written after \"=\""},
    {"KeywordWithEquals", "lives=5\nscene s.txt\n", "", false, 1, false, "\"lives=5\" is no keyword"},
    {"CloseKeyword", "scene s.txt\nlifes 4\n", "", false, 2, false, "did you mean \"lives\""},
    {"MissingScene", "scene s.txt\nscene gone.txt\n", "", false, 2, true, "scene script \"gone.txt\" not found"},
    {"MissingMovie", "attract_file intro.avi 0 5\nscene s.txt\n", "", false, 1, true, "movie \"intro.avi\" not found"},
    {"HighScoreOutside", "highscore_file ../x.hi\nscene s.txt\n", "", false, 1, true, "outside the game's folder"},
    {"MoreThan20Scenes", repeat("scene s.txt\n", 21), "", false, 21, false, "more than 20 scenes"},
    {"SceneNameCase", "scene S.TXT\n", "", false, 1, false, "differs in letter case from the file on disk \"s.txt\""},
    {"HighScoreNameCase", "highscore_file G.HI\nscene s.txt\n", "", false, 1, false, "high-score file \"G.HI\" differs in letter case from the file on disk \"g.hi\""},
    {"DefinitionLineStartsWithTab", "scene s.txt\n\tlives 4\n", "", false, 2, false, "the line starts with a tab, which becomes part of its keyword: \"lives\"", "did you mean"},
    {"SceneNameCutAtBlank", "scene s.txt part2\n", "", false, 1, false, "only \"s.txt\" is taken"},
    {"NoScenes", "lives 3\n", "", false, 0, true, "names no scene"},
    {"NoLives", "lives 2\nscene s.txt\nlives -1\n", "", false, 3, true, "starts with -1 lives"},
    // The scene script: what the player fails on.
    {"StartTimeNotANumber", "", "starttime =2\n", true, 4, true, "\"starttime\" needs a number"},
    {"EndTimeNotANumber", "", "endtime = 5\n", true, 3, true, "\"endtime\" needs a number", "no \"endtime\" line", "videofile v.avi\nstarttime 0\n"},
    {"StoredLineAbove200", "", repeat("\n", 197) + "scoremod 1\n", true, 201, true, "at most 200 lines"},
    {"MissingVideo", "", "videofile gone.avi\n", true, 4, true, "video \"gone.avi\" not found"},
    {"EventStartNotANumber", "", "event x 5\nend_event\n", true, 4, true, "window start"},
    {"ScoreNotWhole", "", "event 1 2 - A\nif_miss\nscoremod lots\nend_entry\nend_event\n", true, 6, true, "needs a whole number"},
    {"LivesOverflow", "", "event 1 2 - A\nif_miss\nlifemod 40000\nend_entry\nend_event\n", true, 6, true, "the lives (16 bits)"},
    {"VideoWithoutName", "", "videofile\n", true, 4, true, "\"videofile\" needs a file name"},
    {"EndTimePastVideo", "", "", true, 3, false, "the end time (70 s) lies past the end of the video", nullptr,
     "videofile v.avi\nstarttime 0\nendtime 70\n"},
    // The scene script: what the player accepts but the author did not mean.
    {"VideoNameCase", "", "videofile V.AVI\n", true, 4, false, "differs in letter case"},
    {"BlockWithoutEndEntry", "", "event 1 2 - A\nif_miss\nlifemod -1\nend_event\nevent 5 6 - B\nend_event\n", true, 5, false, "no \"end_entry\" before the next event (line 8)"},
    {"BlockWithoutEndEntryBeforeBlock", "", "event 2 3 - X\nif_entry 1\nscoremod 100\nif_miss\nlifemod -1\nend_entry\nend_event\n", true, 5, false, "no \"end_entry\" before the next block (line 7)"},
    {"BlockBeforeFirstEvent", "", "if_entry 1\nscoremod 5\nend_entry\nevent 1 2 - A\nend_event\n", true, 4, false, "\"if_entry\" stands outside any event: its block never runs"},
    {"BlockAfterEndEvent", "", "event 1 2 - A\nend_event\nif_miss\nscoremod 9\nend_entry\n", true, 6, false, "\"if_miss\" stands outside any event: its block never runs"},
    {"EndEventCase", "", "event 1 2 - A\nEnd_Event\n", true, 5, false, "differs in letter case"},
    {"EndSceneTrailing", "", "event 1 2 - A\nend_scene ; done\n", true, 5, false, "has more on the line"},
    {"EventWithoutEndEvent", "", "event 1 2 - A\nevent 5 6 - B\nend_event\n", true, 4, false, "no \"end_event\" before the next event (line 5)"},
    {"HintInField4", "", "event 1 2 JUMP!\nend_event\n", true, 4, false, "\"JUMP!\" is in field 4"},
    {"EventOnLine200", "", repeat("\n", 196) + "event 1 2 - A\n", true, 200, false, "never resolved", "past line 200"},
    {"WindowEndsBeforeStart", "", "event 5 4 - A\nif_miss\nscoremod 1\nend_entry\nend_event\n", true, 4, false,
     "ends (4 s) before it starts (5 s): it never opens, and its blocks run again and again, with no input, at every tick from its end until its start"},
    {"WindowBeforeStartTime", "", "starttime 10\nevent 5 6 - A\nend_event\n", true, 5, false, "before the scene's start time (10 s)"},
    {"WindowAcrossStartTime", "", "starttime 2\nevent 1 3 - STRADDLE\nend_event\n", true, 5, false,
     "before the scene's start time (2 s): it is open only from the scene's start (2 s) to its end (3 s)", "has passed"},
    {"SceneEndsAtOnce", "", "starttime 10\nendtime 5\n", true, 5, false, "the end time (5 s) is not after the start time (10 s)"},
    {"WindowPastEndTime", "", "event 29 31 - A\nend_event\n", true, 4, false, "scene's end time (30 s)"},
    {"UnreachableByFileOrder", "", "event 20 21 - A\nend_event\nevent 10 11 - B\nend_event\n", true, 6, false, "never reached: the event on line 4"},
    {"UnreachableBySameStart", "", "event 5 6 - A\nend_event\nevent 5 7 - DUP\nend_event\n", true, 6, false,
     "never reached: the event on line 4 comes first in the file and starts at the same time (5 s)"},
    {"UnreachableInEarlierWindow", "", "event 2 8 - A\nend_event\nevent 5 6 - B\nend_event\n", true, 6, false,
     "never reached: it starts (5 s) within the window of the event on line 4 (2 to 8 s)"},
    {"CodeNoInputGives", "", "event 1 2 - A\nif_entry X\nend_entry\nend_event\n", true, 5, false, "no input gives the code \"X\""},
    {"OnlyFirstCodeCounts", "", "event 1 2 - A\nif_entry 1 2\nscoremod 1\nend_entry\nend_event\n", true, 5, false, "only the first code counts: the block is for \"1\" alone"},
    {"PlayEndsBeforeStart", "", "event 1 2 - A\nif_miss\nplay 9 8\nend_entry\nend_event\n", true, 6, false, "ends (8 s) before it starts (9 s)"},
    {"SceneCloseKeyword", "", "event 1 2 - A\nif_miss\nscormod 5\nend_entry\nend_event\n", true, 6, false, "did you mean \"scoremod\""},
    {"SceneLineStartsWithTab", "", "event 1 2 - A\n\tif_entry 1\nend_entry\nend_event\n", true, 5, false,
     "the line starts with a tab, which becomes part of its keyword: \"if_entry\"", "did you mean"},
    {"SceneKeywordWithEquals", "", "event 1 2 - A\nif_miss\nscoremod=5\nend_entry\nend_event\n", true, 6, false, "is no keyword"},
    {"SceneValueAfterEquals", "", "event 1 2 - A\nif_miss\nmessage =Hi\nend_entry\nend_event\n", true, 6, false, "written after \"=\""},
    {"ActionOutsideBlock", "", "event 1 2 - A\nscoremod 5\nend_event\n", true, 5, false, "outside any"},
    {"MessageCutAtBlank", "", "event 1 2 - A\nif_miss\nmessage Well done\nend_entry\nend_event\n", true, 6, false, "only \"Well\" is shown"},
    {"VideoNameCutAtBlank", "", "videofile v.avi extra\n", true, 4, false, "only \"v.avi\" is taken"},
};

// The row's name becomes the end of the test's name, as in
// Findings/CheckFinding.IsReportedOnItsLine/NotANumber. GoogleTest therefore needs each name to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Findings, CheckFinding, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every message of the table, the player's own included, ends alike: without a full stop.
TEST(Check, MessagesEndWithoutAFullStop) {
    for (const FindingCase& c : kCases) {
        // A new folder in each round, so files left by the case before cannot change what this one
        // reports.
        GameFolder game;
        std::string failure;
        const auto result = checkCase(c, game, &failure);
        ASSERT_TRUE(result) << c.name << ": " << failure;
        // Looks at all findings of the case, not just the one its row expects, so side messages
        // are held to the same rule.
        for (const Finding& f : result->findings)
            EXPECT_NE(f.message.back(), '.') << c.name << ": " << formatFinding(f);
    }
}

// Every construct of the format, written as meant: no finding at all.
TEST(Check, CleanGameHasNoFindings) {
    GameFolder game;
    for (const char* file : {"a.avi", "b.avi", "m.avi"}) game.writeVideo(file);
    // Holds the near misses of the table's mistakes. The hint stands in field 5, after the "-" or
    // "x"; END_ENTRY is accepted in capitals, although End_Event is not; end_scene closes an event
    // when nothing follows it on the line; an if_entry directly before another shares its block
    // and needs no end_entry. The play from 50 to 52.5 s lies past the scene's end time of 40 s
    // and is still no finding.
    game.write("one.txt",
               "; the first scene\nvideofile a.avi\nstarttime 2\nendtime 40\n\n"
               "event 5 7 - UP!\nif_entry U\nscoremod 100\nend_entry\nif_entry u\nmessage Twice!\nend_entry\n"
               "if_miss\nplay 50 52.5\nlifemod -1\njump 2\nend_entry\nend_event\n"
               "event 10 12 x SPACE!\nif_entry\nlifemod -1\nend_entry\nif_entry 1\nscoremod 5\nEND_ENTRY\nend_scene\n"
               "event 20 21 -\nif_entry 2 ; two codes, one block:\nif_entry 3\nscoremod 5\nend_entry\nend_event\n");
    // The bonus window starts inside the first one: only the jump after a hit reaches it.
    game.write("two.txt", "starttime 0\nendtime 10\nevent 3 6 - R\nif_entry R\nscoremod 1\njump 4\nend_entry\nend_event\n"
                          "event 5 5.5 - BONUS!\nif_entry 1\nscoremod 9\nend_entry\nend_event\n");
    // The "=" in the game's name is part of the value, so it must not be taken for the "lives=5"
    // mistake, and LIVES shows that keywords here may be in capitals. This test writes no g.hi: a
    // high-score file that is named but absent is no finding.
    game.write("g.trv",
               "game_name Clean = Game\nauthor Me\nversion 1.5\nLIVES 4\ncontinues 0\n"
               "attract_file m.avi 0 10\nending_file m.avi 10 20\nhighscore_file g.hi\n"
               "; scenes\nscene one.txt\nscene two.txt\n");
    std::string failure;
    const auto result = checkGame(game.path("g.trv"), &failure);
    ASSERT_TRUE(result) << failure;
    // Reports each finding as a failure with its own text, which says more than a wrong count
    // would.
    for (const Finding& f : result->findings) ADD_FAILURE() << formatFinding(f);
    // The definition and its two scene scripts are counted; the three videos are not.
    EXPECT_EQ(result->files, 3);
}

// A later scene without "videofile" plays the video before it again; the first one has none.
TEST(Check, OnlyTheFirstSceneNeedsAVideo) {
    GameFolder game;
    game.writeVideo("v.avi");
    // Without "videofile" this scene depends on its place in the list, and that is the one thing
    // the two orders below change.
    game.write("a.txt", "endtime 5\n");
    game.write("b.txt", std::string(kHeader));
    for (const char* order : {"scene a.txt\nscene b.txt\n", "scene b.txt\nscene a.txt\n"}) {
        game.write("g.trv", order);
        std::string failure;
        const auto result = checkGame(game.path("g.trv"), &failure);
        ASSERT_TRUE(result) << failure;
        // rfind with position 0 can match only at the start, so this asks whether a.txt is the
        // first scene.
        const bool first = std::string(order).rfind("scene a.txt", 0) == 0;
        // Must stop the test on a wrong count, since findings[0] is read next.
        ASSERT_EQ(result->findings.size(), first ? 1u : 0u) << order;
        if (first) {
            // The finding is about a line that is not there, so the report gives the file without
            // a line number.
            EXPECT_EQ(formatFinding(result->findings[0]),
                      (game.root() / "a.txt").generic_string() + ": error: no \"videofile\" line: the first scene has no video to play");
        }
    }
}

// Caption files: what does not parse, overlaps or lies past the video's end (v.avi: 60 s), each
// on its line of the caption file, and a caption file beside no video; a clean one says nothing.
TEST(Check, CaptionFilesAreReadAsThePlayerReadsThem) {
    GameFolder game;
    game.writeVideo("v.avi");
    game.writeVideo("quiet.avi");
    game.write("s.txt", std::string(kHeader));
    // quiet.avi is used as the attract movie, so its caption file belongs to a video of the game.
    // It is the clean one and must add nothing to the list.
    game.write("g.trv", "attract_file quiet.avi 0 5\nscene s.txt\n");
    game.write("v.srt", "1\n00:00:01,000 --> 00:00:04,000\na\n\n2\n00:00:03,000 --> 00:00:05,000\nb\n\n"
                        "3\n00:00:06,000 --> later\nc\n\n4\n00:00:59,000 --> 00:01:02,000\nd\n\n"
                        "5\n00:01:10,000 --> 00:01:11,000\ne\n");
    // Differs from v.avi in letter case and has a language in its name, yet it counts as a caption
    // file of that video: the expected finding is about its content, not about a missing video.
    game.write("V.de.vtt", "no header\n");
    game.write("quiet.srt", "1\n00:00:01,000 --> 00:00:02,000\n[Wind]\n");
    // The captions themselves are in order here and in lost.fr.vtt, so what is left to report is
    // that no video named "lost" exists.
    game.write("lost.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
    game.write("lost.fr.vtt", "WEBVTT\n");
    std::string failure;
    const auto result = checkGame(game.path("g.trv"), &failure);
    ASSERT_TRUE(result) << failure;
    std::vector<std::string> found;
    for (const Finding& f : result->findings) found.push_back(formatFinding(f));
    const std::string root = game.root().generic_string() + "/";
    const std::vector<std::string> expected = {
        root + "V.de.vtt:1: warning: a WebVTT file begins with \"WEBVTT\"",
        root + "v.srt:10: warning: the times \"00:00:06,000 --> later\" cannot be read",
        root + "v.srt:6: warning: the caption overlaps the one at line 2: both show at once, one above the other",
        root + "v.srt:14: warning: the caption ends at 62 s, past the end of its video (60 s)",
        root + "v.srt:18: warning: the caption begins at 70 s, past the end of its video (60 s)",
        root + "lost.fr.vtt: warning: the caption file stands beside no video: captions are read from NAME.srt, "
               "NAME.vtt or NAME.LANG.srt beside the video NAME.mp4",
        root + "lost.srt: warning: the caption file stands beside no video: captions are read from NAME.srt, "
               "NAME.vtt or NAME.LANG.srt beside the video NAME.mp4",
    };
    // Both lists are sorted because the order of findings is not under test here. Comparing whole
    // lists still catches an extra, missing or doubled finding.
    std::vector<std::string> sorted = found, wanted = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted);
    // Caption mistakes are warnings throughout and do not make the game fail the check.
    EXPECT_EQ(result->errors, 0);
}

TEST(Check, GeneratedDemoGameChecksClean) {
    const auto demo = testing::generatedDemo();
    // Making the demo needs ffmpeg; an empty path means it could not be made, and the test is
    // skipped rather than failed.
    if (demo.empty()) GTEST_SKIP() << "the demo game cannot be generated here (no ffmpeg)";
    std::string out;
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " " + demo.string(), &out), 0) << out;
    // The summary line must be the whole output, so a single warning would fail this as well.
    EXPECT_EQ(out, "0 errors, 0 warnings in 4 files\n");
}

TEST(Check, ProgramPrintsFindingsInFileOrderAndExitsByWhatItFound) {
    GameFolder game;
    game.writeVideo("v.avi");
    game.write("s.txt", std::string(kHeader) + "event 1 2 - A\nif_miss\nlifemod x\nend_entry\nEnd_Event\n");
    game.write("g.trv", "scene s.txt\nlives=2\nscene gone.txt\n");
    const std::string dir = game.root().generic_string() + "/";
    std::string out;
    // The exit status is 1 because errors were found; warnings alone leave it at 0, as the second
    // half of the test shows.
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " " + dir + "g.trv", &out), 1);
    // Compares the full text, so the order counts: the definition before its scene, and rising
    // lines within a file. The totals follow from the lines above them: errors at g.trv:3 and
    // s.txt:6, warnings at g.trv:2, s.txt:4 and s.txt:8. The absent gone.txt is not counted as a
    // file.
    EXPECT_EQ(out, dir + "g.trv:2: warning: \"lives=2\" is no keyword and the line is ignored: \"=\" does not "
                         "separate a value; write \"lives VALUE\"\n" +
                   dir + "g.trv:3: error: scene script \"gone.txt\" not found\n" +
                   dir + "s.txt:4: warning: the event has no \"end_event\": its resolution fails past line 200\n" +
                   dir + "s.txt:6: error: \"lifemod\" needs a whole number, not \"x\"\n" +
                   dir + "s.txt:8: warning: \"End_Event\" differs in letter case: only \"end_event\" in lower case ends the event\n" +
                   "2 errors, 3 warnings in 2 files\n");

    // Keeps the "lives=2" warning and removes both errors, so the next run tells warnings from
    // errors by exit status.
    game.write("g.trv", "scene s.txt\nlives=2\n");
    game.write("s.txt", std::string(kHeader));
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " " + dir + "g.trv", &out), 0) << out;
    // Status 2 means that no check took place, here because the definition does not exist and
    // below because none was given. This keeps it apart from 1, a game that was checked and has
    // errors.
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " " + dir + "none.trv 2>/dev/null", &out), 2);
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " 2>/dev/null", &out), 2);
}

}  // namespace
}  // namespace tarvo::tools
