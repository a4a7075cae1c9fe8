// "tarvo-check --keyframes": the ffmpeg commands that give each slow video a keyframe at every
// position the game seeks to.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/media_seek.h"
#include "tools/check/checker.h"
#include "system/files.h"

namespace tarvo::tools {

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

// The settings line comes from the file itself: only plain numbers go into the command.
bool isPlainNumber(const std::string& text) {
    return !text.empty() && text.size() <= 16 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// "cabac=1 ref=3 ... crf=23.0 ..." after "options: " in x264's line, as key and value.
std::map<std::string, std::string> x264Options(const std::string& settings) {
    std::map<std::string, std::string> options;
    const std::size_t at = settings.find("options: ");
    if (at == std::string::npos) return options;
    std::istringstream words(settings.substr(at + 9));
    for (std::string word; words >> word;)
        if (const std::size_t eq = word.find('='); eq != std::string::npos)
            if (const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
                key == "rc" || isPlainNumber(value))
                options[key] = value;
    return options;
}

// The encoder of the same codec, with the original's rate control and keyframe interval.
std::string encoderOptions(const media::VideoProbe& probe) {
    const auto x264 = probe.codec == "h264" ? x264Options(probe.encoderSettings) : std::map<std::string, std::string>{};
    std::string options;
    long interval = 0;  // frames between the encoder's own keyframes
    if (!x264.empty()) {
        options = "-c:v libx264";
        const auto get = [&](const char* key) {
            const auto found = x264.find(key);
            return found == x264.end() ? std::string() : found->second;
        };
        const std::string rc = get("rc");
        if (rc == "crf" && !get("crf").empty()) options += " -crf " + get("crf");
        else if (rc == "cqp" && !get("qp").empty()) options += " -qp " + get("qp");
        else if (!get("bitrate").empty()) options += " -b:v " + get("bitrate") + "k";
        if (!get("bframes").empty()) options += " -bf " + get("bframes");
        interval = std::atol(get("keyint").c_str());
    } else {
        const std::map<std::string, std::string> encoders = {
            {"h264", "libx264"}, {"hevc", "libx265"}, {"vp8", "libvpx"}, {"vp9", "libvpx-vp9"}, {"av1", "libaom-av1"}};
        const auto found = encoders.find(probe.codec);
        options = "-c:v " + (found == encoders.end() ? probe.codec : found->second);
        if (probe.bitRate > 0) options += " -b:v " + std::to_string((probe.bitRate + 500) / 1000) + "k";
    }
    if (interval <= 0 && probe.framesPerSecond > 0) {
        for (std::size_t i = 1; i < probe.keyframes.size(); ++i)
            interval = std::max(interval, std::lround((probe.keyframes[i] - probe.keyframes[i - 1]) * probe.framesPerSecond));
    }
    if (interval > 0) options += " -g " + std::to_string(interval);
    if (!probe.pixelFormat.empty()) options += " -pix_fmt " + probe.pixelFormat;
    return options;
}

// A name that the report writes out (a line end, ESC, DEL, a C1 control such as CSI): in a
// command it would reach the author's terminal raw whenever the script is shown.
bool holdsControls(const std::string& text) { return printable(text) != text; }

// Beside the original, under a name that is not taken (no file, no link): "scene1.mp4" becomes
// "scene1.keyframes.mp4", else "scene1.keyframes-2.mp4" and so on; a name without a dot gets
// ".mp4", which tells ffmpeg the container.
std::string outputName(const std::string& report) {
    const std::size_t slash = report.find_last_of('/');
    std::size_t dot = report.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) dot = report.size();
    const std::string stem = report.substr(0, dot);
    const std::string extension = dot < report.size() ? report.substr(dot) : ".mp4";
    for (int n = 1;; ++n) {
        const std::string name = stem + ".keyframes" + (n > 1 ? "-" + std::to_string(n) : "") + extension;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) return name;
    }
}

}  // namespace

namespace {

std::string fullPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : files::textOf(full.lexically_normal());
}

}  // namespace

std::string ffmpegFile(const std::string& path) { return shellQuoted("file:" + fullPath(path)); }

namespace {

// What differs between the two forms of the script: its head, quoting, comments, the test
// before each command.
struct ScriptForm {
    std::string head;
    std::string (*quoted)(const std::string&);
    std::string (*comment)(const std::string&);
    std::string (*refusal)(const std::string& name);  // why a name gets no command; "" when none
    std::string (*keepOff)(const std::string& target);
    std::string (*stopOnFailure)();
    std::string map;  // the optional streams' maps, quoted
};

std::string controlsRefusal(const std::string& name) {
    return holdsControls(name) ? "its name holds control characters; rename the file first" : "";
}

// cmd takes nothing literally: "%" expands even in quotes, and a quote cannot be escaped within
// quotes. Names with either are refused; the others are safe in double quotes with delayed
// expansion off.
std::string cmdQuoted(const std::string& text) { return "\"" + text + "\""; }
std::string cmdRefusal(const std::string& name) {
    if (auto controls = controlsRefusal(name); !controls.empty()) return controls;
    if (name.find_first_of("\"%") != std::string::npos)
        return "its name holds \" or %, which a Windows command cannot quote; rename the file first";
    return "";
}
std::string cmdComment(const std::string& text) {
    std::string out = "rem ";
    for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out + "\n";
}

const ScriptForm& formOf(RecipeForm form) {
    static const ScriptForm posix{
        "#!/bin/sh\n# made by tarvo-check --keyframes\nset -e\n", shellQuoted,
        [](const std::string& text) { return "# " + text + "\n"; }, controlsRefusal,
        // Never over a file or a link that has appeared since: the test, then ffmpeg's -n.
        [](const std::string& target) {
            return "if [ -e " + target + " ] || [ -h " + target + " ]; then echo 'tarvo-check: not overwritten:' " +
                   target + " >&2; exit 1; fi\n";
        },
        [] { return std::string("\n"); }, "-map '0:a?' -map '0:s?'"};
    static const ScriptForm cmd{
        "@echo off\nrem made by tarvo-check --keyframes\nsetlocal DisableDelayedExpansion\nchcp 65001 >nul\n",
        cmdQuoted, cmdComment, cmdRefusal,
        [](const std::string& target) {
            return "if exist " + target + " (echo tarvo-check: not overwritten: " + target + " 1>&2 & exit /b 1)\n";
        },
        [] { return std::string(" || exit /b 1\n"); }, "-map \"0:a?\" -map \"0:s?\""};
    return form == RecipeForm::windowsCmd ? cmd : posix;
}

}  // namespace

std::string keyframeRecipes(const CheckResult& result, RecipeForm which) {
    const ScriptForm& form = formOf(which);
    // Stops at the first command that fails.
    std::string out = form.head;
    for (const VideoSeeks& video : result.videos) {
        if (video.targets.empty()) continue;
        if (const std::string refusal = form.refusal(video.report); !refusal.empty()) {
            out += form.comment(printable(video.report) + ": " + refusal);
            continue;
        }
        const media::VideoProbe& probe = video.probe;
        int slow = 0;
        // ffmpeg forces a keyframe on the first frame at or after a time; the frame that holds
        // the position starts at or before it.
        std::set<long> frames;
        for (const SeekTarget& target : video.targets) {
            if (framesAfterKeyframe(probe, target.seconds) > platform::kSlowSeekFrames) ++slow;
            frames.insert(static_cast<long>(std::floor(target.seconds * probe.framesPerSecond + 1e-6)));
        }
        if (slow == 0) {
            out += form.comment(printable(video.report) + ": every seek lands within " +
                                std::to_string(platform::kSlowSeekFrames) + " frames of a keyframe");
            continue;
        }
        std::string times;
        for (const long frame : frames) {
            const double at = std::round(static_cast<double>(frame) / probe.framesPerSecond * 1000) / 1000;
            times += (times.empty() ? "" : ",") + formatSeconds(at);
        }
        const std::string output = outputName(video.report);
        // The output's name is the input's with a plain ending: refused for the same reasons.
        out += form.comment(printable(video.report) + ": " + std::to_string(slow) + " of " +
                            std::to_string(video.targets.size()) + " seeks land more than " +
                            std::to_string(platform::kSlowSeekFrames) +
                            " frames after a keyframe; encoded again with a keyframe at each of the " +
                            std::to_string(frames.size()) + " positions the game seeks to; then put " +
                            printable(output) + " in its place");
        out += form.keepOff(form.quoted(fullPath(output)));
        out += "ffmpeg -nostdin -hide_banner -n -protocol_whitelist file -i " + form.quoted("file:" + fullPath(video.report)) +
               " -map 0:v:0 " + form.map + " -c:a copy -c:s copy " + encoderOptions(probe) + " -force_key_frames " +
               times + " " + form.quoted("file:" + fullPath(output)) + form.stopOnFailure();
    }
    return out;
}

}  // namespace tarvo::tools
