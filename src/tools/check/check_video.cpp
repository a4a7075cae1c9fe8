// The checker's look at the videos: each is probed as the player would open it, its length is
// held against the scenes' end times, and every position the game seeks to is held against its
// keyframes.
#include <algorithm>
#include <cmath>

#include "game/ascii.h"
#include "game/fields.h"
#include "game/numbers.h"
#include "game/scene_rules.h"
#include "game/text_file.h"
#include "platform/media_seek.h"
#include "tools/check/checker.h"
#include "system/files.h"

namespace tarvo::tools {
namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// What libavformat's name of a container without an index says, for a reader.
std::string streamKind(const std::string& formatName) {
    if (formatName == "mpeg") return "an MPEG program stream";
    if (formatName == "mpegts") return "an MPEG transport stream";
    if (formatName == "mpegvideo") return "an MPEG video elementary stream";
    if (formatName == "h264") return "an H.264 elementary stream";
    if (formatName == "hevc") return "an HEVC elementary stream";
    return "a stream of the format \"" + formatName + "\"";
}

std::string roundedMs(double ms) { return std::to_string(static_cast<long>(std::lround(ms))); }

}  // namespace

long framesAfterKeyframe(const media::VideoProbe& probe, double seconds, double* keyframe) {
    return platform::framesAfterKeyframe(probe.keyframes, probe.framesPerSecond, seconds, keyframe);
}

int VideoChecks::use(const std::string& what, const std::string& name, const std::string& file, int line,
                     std::vector<Finding>& out) {
    const FileLookup lookup = lookUpGameFile(folder_, name);
    const std::string path = files::textOf(resolveGamePath(folder_, name));
    auto cached = probes_.find(path);
    if (cached == probes_.end()) cached = probes_.emplace(path, media::probeVideo(path, true)).first;
    const media::VideoProbe& probe = cached->second;
    if (!probe.playable) {
        // The player names a missing file so; anything else it cannot play, with the reason.
        const bool missing = !lookup.exists && probe.problem == "the file does not exist";
        out.push_back({file, line, true, what + " " + inQuotes(name) +
                                             (missing ? " not found" : " cannot be played: " + probe.problem)});
        return -1;
    }
    if (lookup.caseDiffers)
        out.push_back({file, line, false, what + " " + inQuotes(name) + " differs in letter case from the file on disk " +
                                              inQuotes(lookup.diskName)});
    if (probe.cutShort && !indexes_.count(path))
        out.push_back({file, line, false, what + " " + inQuotes(name) + " is cut short: its data ends at " +
                                              formatSeconds(std::round(probe.durationSeconds * 100) / 100) +
                                              " s, although its index goes on to " +
                                              formatSeconds(std::round(probe.indexedSeconds * 100) / 100) + " s"});
    auto known = indexes_.find(path);
    if (known == indexes_.end()) {
        const std::filesystem::path dir = trvPath_.parent_path();
        const std::string shown = lookup.diskName.empty() ? name : lookup.diskName;
        videos_.push_back({dir.empty() ? shown : files::genericTextOf(dir / files::pathOf(shown)), probe, {},
                           platform::seekOffsetFor(path) > 0, path});
        known = indexes_.emplace(path, static_cast<int>(videos_.size()) - 1).first;
    }
    return known->second;
}

void VideoChecks::seek(int index, const std::string& file, int line, double seconds, std::vector<Finding>& out) {
    if (index < 0 || seconds < 0) return;
    VideoSeeks& video = videos_[static_cast<std::size_t>(index)];
    const media::VideoProbe& probe = video.probe;
    // A position past the end shows the last frame; the scene or movie then ends.
    if (seconds >= probe.durationSeconds) return;
    video.targets.push_back({file, line, seconds});
    double keyframe = 0;
    const long frames = framesAfterKeyframe(probe, seconds, &keyframe);
    // A stream without an index is sought from a little before the position, landing anywhere
    // near there, and decoded from the next keyframe on: where the keyframes around the
    // position lie far apart, the frame shown may be a later one.
    double nextKeyframe = probe.durationSeconds;
    if (frames >= 0) {  // the rate and keyframes are known
        const auto next = std::upper_bound(probe.keyframes.begin(), probe.keyframes.end(),
                                           seconds + 0.25 / probe.framesPerSecond);
        if (next != probe.keyframes.end()) nextKeyframe = *next;
    }
    if (video.unindexed && frames >= 0 && nextKeyframe - keyframe > platform::kUnindexedExactGopSeconds + 1e-6) {
        const std::filesystem::path mp4 = std::filesystem::path(video.report).replace_extension(".mp4");
        out.push_back({file, line, false,
                       "the seek to " + formatSeconds(seconds) + " s in " + inQuotes(video.report) +
                           " may show a later frame: its keyframes at " +
                           formatSeconds(std::round(keyframe * 1000) / 1000) + " s and " +
                           formatSeconds(std::round(nextKeyframe * 1000) / 1000) + " s lie more than " +
                           formatSeconds(platform::kUnindexedExactGopSeconds) + " s apart, and " + streamKind(probe.formatName) +
                           " has no index of its keyframes to seek by; copied into MP4 it seeks exactly: ffmpeg -n -protocol_whitelist file -i " +
                           ffmpegFile(video.report) + " -c copy " + ffmpegFile(files::genericTextOf(mp4))});
    }
    if (frames <= platform::kSlowSeekFrames) return;
    const double pixels = probe.width > 0 && probe.height > 0 ? double(probe.width) * probe.height : 640.0 * 480;
    const double ms = static_cast<double>(frames) * kDecodeMsPerFrameAt640x480 * pixels / (640.0 * 480);
    const std::string delay = ms < 1 ? "under 1 ms" : "about " + roundedMs(ms) + " ms";
    out.push_back({file, line, false,
                   "the seek to " + formatSeconds(seconds) + " s in " + inQuotes(video.report) + " lands " +
                       std::to_string(frames) + " frames after its keyframe at " +
                       formatSeconds(std::round(keyframe * 1000) / 1000) + " s: the picture waits " + delay +
                       " longer than at a keyframe while they are decoded (" +
                       formatSeconds(kDecodeMsPerFrameAt640x480) + " ms a frame at 640x480, measured for H.264, scaled to " +
                       std::to_string(probe.width) + "x" + std::to_string(probe.height) +
                       "); \"tarvo-check --keyframes\" gives the command that puts a keyframe there"});
}

void VideoChecks::checkScene(int index, const std::string& file, const SceneScript& script, std::vector<Finding>& out) {
    if (index < 0) return;
    const double length = videos_[static_cast<std::size_t>(index)].probe.durationSeconds;
    const std::string& report = videos_[static_cast<std::size_t>(index)].report;
    if (script.endLine != 0 && script.sceneEnd > length && script.sceneEnd > script.sceneStart)
        out.push_back({file, script.endLine, false,
                       "the end time (" + formatSeconds(script.sceneEnd) + " s) lies past the end of the video " +
                           inQuotes(report) + " (" + formatSeconds(std::round(length * 100) / 100) +
                           " s): the scene ends when the video does"});
    // Every scene start moves the video to the start time, also when the scene is played again.
    seek(index, file, script.startLine != 0 ? script.startLine : script.videoLine, script.sceneStart, out);
    Fields f;
    for (int n = 1; n <= kSceneLineSlots; ++n) {
        if (script.lines[n].empty()) continue;
        splitFields(script.lines[n], f);
        const std::optional<Action> action = actionOf(lowerAscii(f[1]));
        if (action != Action::Jump && action != Action::Play) continue;
        if (const auto to = toNumber(f[2])) seek(index, file, n, *to, out);
    }
}

}  // namespace tarvo::tools
