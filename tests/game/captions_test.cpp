/*
 * Checks how captions get from a file to the text on screen: parsing lines into a track with a
 * list of faults, finding the text for a moment, and locating the caption file that belongs to a
 * video. The lookup tests build their tracks by hand, so they do not depend on the parser. The
 * loader test writes real files and asks for the text at one moment, which shows which file was
 * read. Locale variables come in through a lookup function, so the machine's environment plays no
 * part.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/captions.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// Times are in seconds: 01:02:03,004 is expected as 3600 + 120 + 3.004 = 3723.004.
struct Expected {
    double start, end;
    std::string text;
};

void expectCaptions(const CaptionParse& parse, const std::vector<Expected>& expected) {
    // The fatal check keeps the loop from indexing past a shorter track. It leaves only this
    // helper, so the caller still goes on to compare the faults.
    ASSERT_EQ(parse.track.captions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(parse.track.captions[i].start, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(parse.track.captions[i].end, expected[i].end, 1e-9) << i;
        EXPECT_EQ(parse.track.captions[i].text, expected[i].text) << i;
    }
}

TEST(ParseCaptions, ReadsSrtAndWebVtt) {
    struct Case {
        const char* name;
        CaptionFormat format;
        Lines lines;
        std::vector<Expected> captions;
        std::size_t faults;
    };
    // Lines come without their line ends. Minutes stop at 59 (00:61 is a fault), a fraction of
    // four digits is refused, and a caption must last longer than zero: 3 to 3 is refused like 3
    // to 2. A block gives one fault, not one for each of its lines.
    const std::vector<Case> cases = {
        {"srt", CaptionFormat::Srt,
         {"1", "00:00:01,500 --> 00:00:03,000", "Hello", "world", "", "2", "01:02:03,004 --> 01:02:04,000", "[Bang]"},
         {{1.5, 3, "Hello\nworld"}, {3723.004, 3724, "[Bang]"}}, 0},
        {"srt without numbers, blank lines around, tags and spaces", CaptionFormat::Srt,
         {"", "", "00:00:01,000 --> 00:00:02,000 X1:10 X2:20", "  <i>Quiet</i>  ", "{\\an8}<b>now</b>", "", ""},
         {{1, 2, "Quiet\nnow"}}, 0},
        {"srt with a dot and short fractions", CaptionFormat::Srt, {"1", "0:00:01.5 --> 0:00:02.25", "a"}, {{1.5, 2.25, "a"}}, 0},
        {"vtt", CaptionFormat::Vtt,
         {"WEBVTT - a title", "Kind: captions", "", "NOTE a note", "that goes on", "", "STYLE", "::cue { color: red }", "",
          "intro", "00:01.000 --> 00:02.500 line:80% align:center", "<v Anna>Hi &amp; bye &lt;3</v>", "",
          "01:00:00.000 --> 01:00:01.000", "<c.loud>LOUD</c>"},
         {{1, 2.5, "Hi & bye <3"}, {3600, 3601, "LOUD"}}, 0},
        // Faults: each bad caption is left out, the rest still read.
        {"times that cannot be read", CaptionFormat::Srt,
         {"1", "00:00:01,000 --> soon", "a", "", "2", "00:61:00,000 --> 00:62:00,000", "b", "", "3",
          "00:00:05,000 --> 00:00:06,000", "c"},
         {{5, 6, "c"}}, 2},
        {"no times", CaptionFormat::Srt, {"just words", "more", "", "00:00:01,000 --> 00:00:02,000", "ok"}, {{1, 2, "ok"}}, 1},
        {"ends before it begins", CaptionFormat::Srt, {"00:00:03,000 --> 00:00:02,000", "back", "", "00:00:03,000 --> 00:00:03,000", "zero"}, {}, 2},
        {"a vtt without its header", CaptionFormat::Vtt, {"00:01.000 --> 00:02.000", "a"}, {}, 1},
        {"WEBVTTX is no header", CaptionFormat::Vtt, {"WEBVTTX", "", "00:01.000 --> 00:02.000", "a"}, {}, 1},
        {"a caption with no text", CaptionFormat::Srt, {"1", "00:00:01,000 --> 00:00:02,000", "", "2"}, {}, 1},
        {"hostile numbers", CaptionFormat::Srt,
         {"99999999999999999999:00:00,000 --> 1:00:00,000", "x", "", "-1:00:00,000 --> 00:00:01,000", "y", "",
          "00:00:00,0000 --> 00:00:01,000", "z", "", "00:00:00:00,000 --> 00:00:01,000", "w"},
         {}, 4},
        {"an empty file", CaptionFormat::Srt, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptionParse parse = parseCaptions(c.lines, c.format);
        expectCaptions(parse, c.captions);
        EXPECT_EQ(parse.faults.size(), c.faults);
        for (const std::string& fault : parse.faults) EXPECT_NE(fault.find(": "), std::string::npos) << fault;
    }
    // A fault names its line.
    EXPECT_EQ(parseCaptions({"1", "00:00:01,000 --> soon", "a"}, CaptionFormat::Srt).faults.at(0).rfind("2: ", 0), 0u);
}

TEST(CaptionTextAt, ShowsFromTheStartUntilBeforeTheEndAndStacksOverlaps) {
    const CaptionTrack track{"", {{1, 2, "one", 1}, {1.5, 3, "two", 5}}};
    // The captions overlap from 1.5 to 2. At 1.5 both show, in track order; at 2 the first is gone
    // because an end is exclusive, and at 3 nothing is left.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.999, ""}, {1, "one"}, {1.5, "one\ntwo"}, {2, "two"}, {2.999, "two"}, {3, ""}};
    const CaptionIndex index(std::make_shared<const CaptionTrack>(track));
    for (const auto& [at, text] : cases) {
        EXPECT_EQ(captionTextAt(track, at), text) << at;
        EXPECT_EQ(index.textAt(at), text) << at;
    }
}

// The index that the stages ask gives what the track says, for tracks out of order, with
// overlaps and long captions over short ones.
TEST(CaptionIndex, AgreesWithTheTrackEverywhere) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        auto track = std::make_shared<CaptionTrack>();
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            // Starts fall between 0 and 99.9 s in no order. Lengths run from 0.1 to 4 s, but up to
            // 60 s for i = 0, 7, 14 and so on, which lays long captions over short ones; adding 1
            // keeps a length from being zero.
            const double start = static_cast<double>(random() % 1000) / 10;
            const double length = static_cast<double>(1 + random() % (i % 7 == 0 ? 600 : 40)) / 10;
            track->captions.push_back({start, start + length, "c" + std::to_string(i), i + 1});
        }
        const CaptionIndex index(track);
        // The latest possible end is 99.9 + 60 = 159.9, so the walk begins before the first
        // caption and goes on past the last. The fatal check stops at the first mismatch instead
        // of reporting thousands.
        for (double t = -1; t < 170; t += 0.05) ASSERT_EQ(index.textAt(t), captionTextAt(*track, t)) << round << " " << t;
    }
    EXPECT_EQ(CaptionIndex().textAt(1), "");
}

TEST(LoadCaptions, ReadsTheFileBesideTheVideoAsTheGameFilesAreRead) {
    TempFolder folder;
    const std::string srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xC3\xA9\r\n";
    folder.write("movie.mp4", "");
    // Windows letter case, CR LF, UTF-16 with its byte-order mark.
    folder.write("MOVIE.SRT", srt);
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character becomes two bytes, low byte first, to match the mark FF FE. The braces
    // matter: std::string(c, '\0') would mean c copies of a zero byte. Wrapping the literal in
    // std::string keeps its closing zero out of the loop.
    for (char c : std::string("WEBVTT\n\n00:01.000 --> 00:02.000\nHej\n")) utf16 += std::string{c, '\0'};
    folder.write("sub/clip.sv.vtt", utf16);
    folder.write("sub/clip.mp4", "");
    // This caption starts at 5 s and the one in clip.sv.vtt at 1 s, so the moment asked for shows
    // which file was chosen.
    folder.write("sub/clip.srt", "1\n00:00:05,000 --> 00:00:06,000\nplain\n");

    auto track = loadCaptions(folder.path(), folder.path() / "movie.mp4", {});
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(captionTextAt(*track, 1.5), "Caf\xC3\xA9");

    // The desktop's language first, then the file without one.
    track = loadCaptions(folder.path(), folder.path() / "sub/clip.mp4", {"sv_SE", "sv"});
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(captionTextAt(*track, 1.5), "Hej");
    track = loadCaptions(folder.path(), folder.path() / "sub/clip.mp4", {"de"});
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(captionTextAt(*track, 5.5), "plain");

    EXPECT_EQ(loadCaptions(folder.path(), folder.path() / "none.mp4", {}), nullptr);
    // No file outside the game's folder: a video outside it, or a caption file that is a link out.
    TempFolder outside;
    outside.write("far.mp4", "");
    // The same bytes load well from inside the game's folder above, so the refusal of far.srt,
    // direct or through the link, comes from where it lies.
    outside.write("far.srt", srt);
    EXPECT_EQ(loadCaptions(folder.path(), outside.path() / "far.mp4", {}), nullptr);
    EXPECT_EQ(loadCaptions(folder.path(), folder.path() / "sub/../../x/far.mp4", {}), nullptr);
    folder.write("linked.mp4", "");
    fs::create_symlink(outside.path() / "far.srt", folder.path() / "linked.srt");
    EXPECT_EQ(loadCaptions(folder.path(), folder.path() / "linked.mp4", {}), nullptr);

    // What cannot be read is told with the file's name; what can is shown.
    folder.write("bad.mp4", "");
    folder.write("bad.srt", "1\n00:00:01,000 --> never\nx\n\n2\n00:00:03,000 --> 00:00:04,000\ny\n");
    std::string fault;
    track = loadCaptions(folder.path(), folder.path() / "bad.mp4", {}, &fault);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(captionTextAt(*track, 3.5), "y");
    EXPECT_NE(fault.find("bad.srt:2: "), std::string::npos) << fault;
    folder.write("huge.mp4", "");
    // 17 << 20 is 17825792 bytes, 1 MiB over the limit; growing an empty file saves writing them
    // out.
    fs::resize_file(folder.write("huge.srt", ""), 17u << 20);
    fault.clear();
    EXPECT_EQ(loadCaptions(folder.path(), folder.path() / "huge.mp4", {}, &fault), nullptr);
    EXPECT_NE(fault.find("larger than 16 MB"), std::string::npos) << fault;
}

TEST(DesktopLanguages, FromTheLocaleVariables) {
    // A name with a region is followed by its language alone (fr_CA, then fr), and what comes
    // after a dot or @ is dropped. LANGUAGE may list several names, which go before those of LANG;
    // C and POSIX name no language.
    const std::vector<std::pair<std::map<std::string, std::string>, std::vector<std::string>>> cases = {
        {{{"LANG", "pt_BR.UTF-8"}}, {"pt_BR", "pt"}},
        {{{"LANGUAGE", "de:fr_CA"}, {"LANG", "en_GB.UTF-8"}}, {"de", "fr_CA", "fr", "en_GB", "en"}},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "fi_FI"}}, {}},  // the first locale set counts
        {{{"LC_MESSAGES", "sv_SE@euro"}}, {"sv_SE", "sv"}},
        {{{"LANG", "POSIX"}}, {}},
        {{}, {}},
    };
    for (const auto& [variables, expected] : cases) {
        const auto get = [&](const char* name) -> const char* {
            const auto it = variables.find(name);
            // Unset is null, as with getenv. The pointer lies in the map's own string, which
            // outlives the call.
            return it == variables.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(desktopLanguages(get), expected);
    }
}

}  // namespace
}  // namespace tarvo
