// tarvo-check on the videos themselves: every video the player refuses is an error, and the
// seeks that land far after a keyframe are gone once the --keyframes recipe has run, and seeks that a
// stream without an index may miss are named.
#include <gtest/gtest.h>

#include <sstream>

#include <optional>

#include "hostile_videos.h"
#include "tool_fixture.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

using testing::GameFolder;
using testing::HostileVideo;
using testing::binary;
using testing::runCommand;

class CheckRefusesVideo : public ::testing::TestWithParam<HostileVideo> {};

// As a scene's video and as a movie: an error each, never "0 errors", and no hang on a FIFO.
TEST_P(CheckRefusesVideo, AsAnErrorWithItsReason) {
    const HostileVideo& c = GetParam();
    GameFolder game;
    ASSERT_TRUE(testing::makeHostileVideo(c, game));
    game.write("s.txt", "videofile x.mp4\nstarttime 0\nendtime 1\n");
    game.write("g.trv", "attract_file x.mp4 0 1\nscene s.txt\n");
    const std::string dir = game.root().generic_string() + "/";
    std::string out;
    EXPECT_EQ(runCommand("timeout 60 " + binary("tarvo-check") + " " + dir + "g.trv", &out), 1) << out;
    const bool missing = std::string(c.name) == "Missing";
    const std::string reason = missing ? " not found" : std::string(" cannot be played: ");
    for (const std::string& line : {dir + "g.trv:1: error: movie \"x.mp4\"" + reason,
                                    dir + "s.txt:1: error: video \"x.mp4\"" + reason}) {
        const std::size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << "no \"" << line << "\" in:\n" << out;
        if (!missing) {
            EXPECT_NE(out.find(c.problem, at), std::string::npos) << out;
        }
    }
    EXPECT_EQ(out.find("0 errors"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Hostile, CheckRefusesVideo, ::testing::ValuesIn(testing::kHostileVideos),
                         [](const auto& info) { return std::string(info.param.name); });

// The report's lines for the findings.
std::string reportOf(const CheckResult& result) {
    std::string all;
    for (const Finding& f : result.findings) all += formatFinding(f) + "\n";
    return all;
}

// A game of one scene on v.mp4, from 0 s to `end`, checked.
std::optional<CheckResult> checkOneScene(GameFolder& game, const std::string& end) {
    game.write("s.txt", "videofile v.mp4\nstarttime 0\nendtime " + end + "\n");
    game.write("g.trv", "scene s.txt\n");
    return checkGame(game.path("g.trv"), nullptr);
}

// Its index written first, then cut in half: the scene's end time is held against the data.
TEST(CheckVideo, EndTimePastTheDataOfAFileCutShort) {
    GameFolder game;
    const auto video = game.path("v.mp4");
    ASSERT_TRUE(testing::makeVideo(video, 4, "-c:v libx264 -preset ultrafast -movflags +faststart", 25, "320x240"));
    std::filesystem::resize_file(video, std::filesystem::file_size(video) / 2);
    const auto result = checkOneScene(game, "3.9");
    ASSERT_TRUE(result);
    const std::string all = reportOf(*result);
    ASSERT_EQ(result->findings.size(), 2u) << all;
    EXPECT_EQ(result->findings[0].line, 1);
    EXPECT_NE(result->findings[0].message.find("is cut short: its data ends at "), std::string::npos) << all;
    EXPECT_NE(result->findings[0].message.find("although its index goes on to 4 s"), std::string::npos) << all;
    EXPECT_EQ(result->findings[1].line, 3);
    EXPECT_NE(result->findings[1].message.find("the end time (3.9 s) lies past the end of the video"), std::string::npos)
        << all;
    EXPECT_EQ(result->errors, 0);
}

// A 6 s video whose header claims 596 hours: the end time is held against its last packet.
TEST(CheckVideo, EndTimePastTheLastPacketOfAFileWhoseHeaderLies) {
    GameFolder game;
    const auto video = game.path("v.mp4");
    ASSERT_TRUE(testing::makeVideo(video, 6, "-c:v libx264 -preset ultrafast -an", 25, "160x120"));
    std::string bytes = tarvo::testing::TempFolder::readAll(video);
    // mvhd: size, "mvhd", version and flags, two times, the time scale, then the duration.
    const std::size_t box = bytes.find("mvhd");
    ASSERT_NE(box, std::string::npos);
    const auto timescale = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[box + 16 + i]);
        return v;
    }();
    const std::uint32_t claimed = 596u * 3600u * timescale;  // a time scale of 1000: fits 32 bits
    ASSERT_EQ(timescale, 1000u);
    for (int i = 0; i < 4; ++i) bytes[box + 20 + i] = static_cast<char>(claimed >> (24 - 8 * i));
    game.write("v.mp4", bytes);
    const auto result = checkOneScene(game, "9");
    ASSERT_TRUE(result);
    const std::string all = reportOf(*result);
    ASSERT_EQ(result->findings.size(), 1u) << all;
    EXPECT_EQ(result->findings[0].line, 3);
    EXPECT_NE(result->findings[0].message.find("the end time (9 s) lies past the end of the video"), std::string::npos)
        << all;
    EXPECT_NE(result->findings[0].message.find("(6 s)"), std::string::npos) << all;
}

// The audio of a file, as a checksum of its packets.
std::string audioChecksum(const std::filesystem::path& file) {
    std::string out;
    runCommand("ffmpeg -nostdin -v error -i '" + file.string() + "' -map 0:a -c copy -f md5 -", &out);
    return out;
}

// An encoder's defaults: one keyframe at the start of a 12 s video. The scene starts at 2 s,
// jumps to 5.5 s (between two frames) and 0.2 s (5 frames after the keyframe), and plays from
// 9 s; the attract movie starts at 3 s.
TEST(CheckKeyframes, SlowSeeksAreNamedAndTheRecipeRemovesThem) {
    GameFolder game;
    const auto video = game.path("g.mp4");
    ASSERT_TRUE(testing::makeVideo(video, 12,
                                   "-f lavfi -i sine=d=12 -c:v libx264 -preset ultrafast -crf 30 -g 250 "
                                   "-keyint_min 250 -sc_threshold 0 -c:a aac"));
    game.write("s.txt", "videofile g.mp4\nstarttime 2\nendtime 11\nevent 3 4 - A\nif_entry 1\njump 5.5\nend_entry\n"
                        "if_miss\njump 0.2\nplay 9 10\nend_entry\nend_event\n");
    game.write("g.trv", "attract_file g.mp4 3 4\nscene s.txt\n");
    const std::string dir = game.root().generic_string() + "/";
    std::string out;
    EXPECT_EQ(runCommand(binary("tarvo-check") + " " + dir + "g.trv", &out), 0) << out;
    for (const char* where : {"g.trv:1: warning: the seek to 3 s", "s.txt:2: warning: the seek to 2 s",
                              "s.txt:6: warning: the seek to 5.5 s in \"" , "s.txt:10: warning: the seek to 9 s"})
        EXPECT_NE(out.find(dir + where), std::string::npos) << where << " missing in:\n" << out;
    EXPECT_NE(out.find("lands 138 frames after its keyframe at 0 s"), std::string::npos) << out;
    EXPECT_EQ(out.find("s.txt:9:"), std::string::npos) << out;
    EXPECT_NE(out.find("0 errors, 4 warnings"), std::string::npos) << out;

    std::string recipe;
    ASSERT_EQ(runCommand(binary("tarvo-check") + " --keyframes " + dir + "g.trv", &recipe), 0);
    EXPECT_NE(recipe.find("-force_key_frames 0.2,2,3,5.48,9 "), std::string::npos) << recipe;
    game.write("recipe.sh", recipe);
    std::string log;
    ASSERT_EQ(runCommand("sh " + dir + "recipe.sh 2>&1", &log), 0) << recipe << log;
    const auto redone = game.path("g.keyframes.mp4");
    ASSERT_TRUE(std::filesystem::exists(redone)) << recipe;
    EXPECT_EQ(audioChecksum(redone), audioChecksum(video));
    const media::VideoProbe probe = media::probeVideo(redone.string(), true);
    EXPECT_NE(probe.encoderSettings.find("crf=30.0"), std::string::npos) << probe.encoderSettings;
    EXPECT_NEAR(probe.durationSeconds, 12, 0.1);

    std::filesystem::rename(redone, video);
    EXPECT_EQ(runCommand(binary("tarvo-check") + " " + dir + "g.trv", &out), 0) << out;
    EXPECT_EQ(out, "0 errors, 0 warnings in 2 files\n");
}

// The names and the settings line come from the game's files: the script runs ffmpeg and
// nothing else, whatever they hold.
TEST(CheckKeyframes, RecipeRunsNothingThatAFileNames) {
    VideoSeeks video;
    video.report = "it's >pwned; $(>pwned) `>pwned`.mp4";
    video.probe.playable = true;
    video.probe.codec = "h264";
    video.probe.framesPerSecond = 25;
    video.probe.durationSeconds = 20;
    video.probe.keyframes = {0};
    video.probe.encoderSettings = "x264 - core 164 - options: rc=crf crf=23;>pwned bframes=$(>pwned) keyint=250";
    video.targets = {{"s.txt", 4, 9.5}};
    CheckResult result;
    result.videos.push_back(video);
    const std::string recipe = keyframeRecipes(result);
    GameFolder game;
    game.write("recipe.sh", recipe);
    std::string out;
    // Without a PATH not even ffmpeg runs: only the shell's own redirections could write.
    runCommand("cd '" + game.root().string() + "' && PATH=/nonexistent /bin/sh recipe.sh 2>&1", &out);
    EXPECT_FALSE(std::filesystem::exists(game.path("pwned"))) << recipe;
    EXPECT_NE(recipe.find("-c:v libx264 -g 250 "), std::string::npos) << recipe;
    EXPECT_NE(recipe.find("\n# it's >pwned; "), std::string::npos) << recipe;

    // A name with a line end or another control character (DEL and the C1 controls such as CSI
    // included) gets no command at all, only a comment of one line that writes it out as the
    // report does: showing the script sends nothing raw to the terminal.
    const std::pair<const char*, const char*> names[] = {
        {"it's\n>pwned\x1b[2J.mp4", "it's\\x0A>pwned\\x1B[2J.mp4"},
        {"a\rb.mp4", "a\\x0Db.mp4"},
        {"del\x7f.mp4", "del\\x7F.mp4"},
        {"csi\xc2\x9b" "2J.mp4", "csi\\u009B2J.mp4"},
    };
    for (const auto& [name, written] : names) {
        result.videos[0].report = name;
        const std::string named = keyframeRecipes(result);
        EXPECT_EQ(named.find("ffmpeg"), std::string::npos) << named;
        EXPECT_EQ(named.find(name), std::string::npos) << named;
        EXPECT_NE(named.find(std::string("\n# ") + written + ": its name holds control characters; rename the file first\n"),
                  std::string::npos) << named;
    }
}

// The cmd script for Windows: a name is put in double quotes with delayed expansion off, so
// that & | < > ^ ! and ' stay letters; a quote or a "%" (which cmd expands even in quotes) gets
// no command, and a comment writes every "%" doubled.
TEST(CheckKeyframes, WindowsRecipeQuotesOrRefusesEveryName) {
    VideoSeeks video;
    video.probe.playable = true;
    video.probe.codec = "h264";
    video.probe.framesPerSecond = 25;
    video.probe.durationSeconds = 20;
    video.probe.keyframes = {0};
    video.targets = {{"s.txt", 4, 9.5}};
    CheckResult result;
    result.videos.push_back(video);
    const std::pair<const char*, bool> names[] = {
        {"a & b | c ^ d !x! 'e' <f>.mp4", true},
        {"quote\" & del x.mp4", false},
        {"%PATH%.mp4", false},
        {"%~f0.mp4", false},
        {"line\r\nend.mp4", false},
    };
    for (const auto& [name, quoted] : names) {
        SCOPED_TRACE(name);
        result.videos[0].report = name;
        const std::string recipe = keyframeRecipes(result, RecipeForm::windowsCmd);
        EXPECT_EQ(recipe.rfind("@echo off\nrem made by tarvo-check --keyframes\nsetlocal DisableDelayedExpansion\n", 0), 0u)
            << recipe;
        const std::size_t command = recipe.find("\nffmpeg ");
        EXPECT_EQ(command != std::string::npos, quoted) << recipe;
        if (quoted) {
            EXPECT_NE(recipe.find("-i \"file:"), std::string::npos) << recipe;
            EXPECT_NE(recipe.find("a & b | c ^ d !x! 'e' <f>.mp4\" -map 0:v:0 -map \"0:a?\""), std::string::npos) << recipe;
            EXPECT_NE(recipe.find(".keyframes.mp4\" || exit /b 1\n"), std::string::npos) << recipe;
            EXPECT_NE(recipe.find("\nif exist \""), std::string::npos) << recipe;
        }
        // Every line but the commands is a comment, and no "%" stands alone in one.
        std::istringstream lines(recipe);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("ffmpeg ") || line.starts_with("if exist ") || line == "@echo off" ||
                line == "setlocal DisableDelayedExpansion" || line == "chcp 65001 >nul")
                continue;
            EXPECT_TRUE(line.starts_with("rem ")) << line;
            std::string rest = line;
            for (std::size_t at; (at = rest.find("%%")) != std::string::npos;) rest.erase(at, 2);
            EXPECT_EQ(rest.find('%'), std::string::npos) << line;
        }
    }
}

// A program stream has no keyframe index: seeks between keyframes far apart are named, with
// the copy into MP4; keyframes every 12 frames, and the same video copied into MP4, pass.
TEST(CheckKeyframes, SeeksInAProgramStreamWithKeyframesFarApartAreNamed) {
    GameFolder game;
    ASSERT_TRUE(testing::makeVideo(game.path("far.mpg"), 12, "-c:v mpeg2video -g 100 -bf 2 -f vob"));
    ASSERT_TRUE(testing::makeVideo(game.path("near.mpg"), 12, "-c:v mpeg2video -g 12 -bf 2 -f vob"));
    game.write("far.txt", "videofile far.mpg\nstarttime 5.5\nendtime 11\n");
    game.write("near.txt", "videofile near.mpg\nstarttime 5.5\nendtime 11\n");
    game.write("g.trv", "scene far.txt\nscene near.txt\n");
    const std::string dir = game.root().generic_string() + "/";
    std::string out;
    EXPECT_EQ(runCommand(binary("tarvo-check") + " " + dir + "g.trv", &out), 0) << out;
    // The keyframes lie 100 frames (4 s) apart, at the times the stream gives them.
    const std::size_t warning = out.find(dir + "far.txt:2: warning: the seek to 5.5 s in \"" + dir +
                                         "far.mpg\" may show a later frame: its keyframes at 3.96 s and 7.92 s");
    ASSERT_NE(warning, std::string::npos) << out;
    const std::string tail = " lie more than 0.8 s apart, and an MPEG program stream has no index of its keyframes to "
                             "seek by; copied into MP4 it seeks exactly: ffmpeg -n -protocol_whitelist file -i 'file:" + dir +
                             "far.mpg' -c copy 'file:" + dir + "far.mp4'\n";
    const std::size_t end = out.find('\n', warning) + 1;
    EXPECT_EQ(out.substr(end - tail.size(), tail.size()), tail) << out;
    EXPECT_EQ(out.find("near.txt:2: warning: the seek to 5.5 s in \"" + dir + "near.mpg\" may show"), std::string::npos)
        << out;

    ASSERT_EQ(runCommand("ffmpeg -nostdin -v error -i '" + dir + "far.mpg' -c copy '" + dir + "far.mp4'"), 0);
    game.write("far.txt", "videofile far.mp4\nstarttime 5.5\nendtime 11\n");
    EXPECT_EQ(runCommand(binary("tarvo-check") + " " + dir + "g.trv", &out), 0) << out;
    EXPECT_EQ(out.find("may show a later frame"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvo::tools
