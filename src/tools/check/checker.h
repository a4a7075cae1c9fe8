// tarvo-check: reads a game's definition and scene scripts exactly as the player does and
// reports what the player would refuse or fail on (errors) and what it accepts although the
// author surely meant something else (warnings).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scene_script.h"
#include "game/text_file.h"
#include "platform/av/video_probe.h"

namespace tarvo::tools {

struct Finding {
    std::string file;  // as the report names it: the definition path as given, scripts beside it
    int line = 0;      // 1-based; 0 for a finding about the whole file
    bool error = false;
    std::string message;
};

// A position that the game moves a video to: a scene's start, a "jump" or "play" target, a
// movie's start.
struct SeekTarget {
    std::string file;  // the file and line that name it, as findings name them
    int line = 0;
    double seconds = 0;
};

// A video that plays, with every position the game seeks to in it, in file order.
struct VideoSeeks {
    std::string report;  // the video's path as the report names it
    media::VideoProbe probe;  // with its keyframes
    std::vector<SeekTarget> targets;
    bool unindexed = false;  // a stream without a keyframe index, sought by its time stamps
    std::filesystem::path path;  // where the player finds it
};

// Each frame between the keyframe and the position adds about this much to a seek in a 640x480
// H.264 video (bench_keyframes measures it through the player's own adapter); the checker
// scales it by a video's pixel count.
inline constexpr double kDecodeMsPerFrameAt640x480 = 0.35;

// How many frames after the last keyframe at or before `seconds` the position lies; -1 when the
// video's rate or keyframes are unknown or no keyframe lies before it.
long framesAfterKeyframe(const media::VideoProbe& probe, double seconds, double* keyframe = nullptr);

struct CheckResult {
    std::vector<Finding> findings;  // in file order: the definition, then the scenes in list order
    std::vector<VideoSeeks> videos;  // the playable videos, in the order the game names them
    int errors = 0;
    int warnings = 0;
    int files = 0;  // the definition and the scene scripts that were read
};

// Checks the game whose definition is trvPath. nullopt (with *failure set) when the definition
// itself cannot be read.
std::optional<CheckResult> checkGame(const std::filesystem::path& trvPath, std::string* failure);

using tarvo::printable;
// "FILE:LINE: error: MESSAGE" (no ":LINE" for a finding about the whole file), printable.
std::string formatFinding(const Finding& finding);
// "2 errors, 1 warning in 4 files" and the like.
std::string summaryLine(const CheckResult& result);

// "tarvo-check --keyframes": for each video with a slow seek, an ffmpeg command that encodes it
// again with keyframes forced at every position the game seeks to, the rest kept (audio copied,
// the same rate control, keyframe interval and pixel format); a POSIX shell script, or a cmd
// script for Windows. A name that the script's language cannot take literally gets a comment
// instead of a command.
enum class RecipeForm { posixShell, windowsCmd };
std::string keyframeRecipes(const CheckResult& result, RecipeForm form = RecipeForm::posixShell);
// The text as one word for a POSIX shell, taken literally: in single quotes.
std::string shellQuoted(const std::string& text);
// A file for an ffmpeg command: "file:" and its full path, quoted for the shell, so that no name
// reads as an option ("-y.mp4") or as another protocol (a folder named "http:").
std::string ffmpegFile(const std::string& path);

// ---- the parts, for the tests and for each other ----

// Where a file that a game names is found, and whether its name matches only when letter case
// is ignored.
struct FileLookup {
    bool exists = false;
    bool caseDiffers = false;
    std::string diskName;  // the name as it is on disk, relative to the folder
};
FileLookup lookUpGameFile(const std::filesystem::path& folder, const std::string& name);

// The known keyword that an unknown one was probably meant to be ("" when none is close).
std::string closeKeyword(const std::string& lowerKeyword, const std::vector<std::string>& known);

// A number of seconds as the author would write it: "7.5", "12".
std::string formatSeconds(double seconds);

// Findings of one scene script; isFirstScene says whether an earlier scene can have set a video.
void checkSceneScript(const std::filesystem::path& folder, const std::string& reportName,
                      const std::vector<std::string>& lines, bool isFirstScene,
                      std::vector<Finding>& out);

// The videos of a game, each probed once: whether they play, their length, and the seeks that
// land far after a keyframe.
class VideoChecks {
public:
    explicit VideoChecks(std::filesystem::path folder, std::filesystem::path trvPath)
        : folder_(std::move(folder)), trvPath_(std::move(trvPath)) {}

    // Finds and probes the video that `what` ("video", "movie") names at file:line. Its index
    // in videos(), or -1 (with an error in out) when it is missing or cannot play.
    int use(const std::string& what, const std::string& name, const std::string& file, int line,
            std::vector<Finding>& out);
    // A seek to `seconds` in video `index`; a warning in out when it lands far after a keyframe.
    void seek(int index, const std::string& file, int line, double seconds, std::vector<Finding>& out);
    // A scene's seeks (start, jumps, segments) and its end time against the video's length.
    void checkScene(int index, const std::string& file, const SceneScript& script, std::vector<Finding>& out);

    const std::vector<VideoSeeks>& videos() const { return videos_; }
    std::vector<VideoSeeks> take() { return std::move(videos_); }

private:
    std::filesystem::path folder_, trvPath_;
    std::vector<VideoSeeks> videos_;
    std::map<std::string, media::VideoProbe> probes_;  // by resolved path
    std::map<std::string, int> indexes_;               // the playable ones: their index in videos_
};

// The caption files of the game's videos, and those in the game's folder and the videos' folders
// that stand beside no video: what does not parse, captions that overlap, captions past the
// end of their video. Warnings: the player shows what it can read.
void checkCaptions(const std::filesystem::path& folder, const std::filesystem::path& trvPath,
                   const std::vector<VideoSeeks>& videos, std::vector<Finding>& out);

}  // namespace tarvo::tools
