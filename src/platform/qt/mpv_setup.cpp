#include "platform/qt/mpv_setup.h"

#include "platform/media_seek.h"
#include "platform/qt/picture_zoom.h"
#include "platform/picture_limit.h"

#include <mpv/client.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvo::qt {
namespace {

void setOption(mpv_handle* mpv, const std::string& name, const std::string& value) {
    const int rc = mpv_set_option_string(mpv, name.c_str(), value.c_str());
    // The built-in scripts exist only in builds with scripting: nothing to turn off otherwise.
    const bool scriptOption = name == "osc" || name.rfind("load-", 0) == 0;
    if (rc < 0 && !(scriptOption && rc == MPV_ERROR_OPTION_NOT_FOUND))
        std::fprintf(stderr, "tarvo: mpv option %s=%s: %s\n", name.c_str(), value.c_str(), mpv_error_string(rc));
}

// What a file that mpv does not recognise most likely is, from its first bytes.
std::string unrecognised(const std::string& file) {
    char head[32] = {};
    std::ifstream(file, std::ios::binary).read(head, sizeof head - 1);
    const std::string start(head);
    for (const char* list : {"#EXTM3U", "[playlist]", "# mpv EDL", "ffconcat", "<?xml"})
        if (start.rfind(list, 0) == 0) return "it is a playlist or names other files, which are not played";
    return "its contents are not a video that can be played (text, or a damaged or unknown format)";
}

bool hasGpuDriver() {
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

}  // namespace

std::string defaultVideoOutput(bool onX11, bool hasWindow) {
    if (!onX11 || !hasWindow) return "null";
    // Without a GPU driver x11 shows the same picture as software OpenGL for less processor time
    // and memory (bench_play). Not "gpu,x11" there: after mpv's failed GPU probe a later player
    // in the same program read its file as empty.
    return hasGpuDriver() ? "gpu,x11" : "x11";
}

OptionList playerOptions(const MpvOptions& options) {
    OptionList list;
    auto add = [&list](const std::string& name, const std::string& value) { list.emplace_back(name, value); };
    add("vo", options.videoOutput);
    add("gpu-sw", "yes");  // where the GPU driver renders in software, it still renders
    // libswscale, not zimg, converts for the x11 output: zimg gave it wrong colours (a red of
    // 248,47,0 for 254,0,0), libswscale the picture that the GPU output shows.
    add("sws-allow-zimg", "no");
    add("volume", "50");
    add("speed", "1");
    add("mute", "no");
    add("keepaspect", "yes");
    // The picture fits its area at any size of the window; MpvPlayer::fitPicture() keeps a small
    // one from being stretched.
    add("video-unscaled", "no");
    // The player's own controls must not respond: no on-screen controls, no key or mouse input.
    add("osc", "no");
    add("osd-level", "0");
    add("input-default-bindings", "no");
    add("input-vo-keyboard", "no");
    add("input-cursor", "no");
    add("cursor-autohide", "no");
    // Local files only, and only the one named: no configuration or scripts of the user's, no
    // playlists or references inside a file (M3U, PLS, HLS, DASH, EDL, CUE, archives), no
    // files that libavformat would open beside it (ffconcat lists, SDP streams), no files found
    // next to it (subtitles, sound tracks, cover art, linked chapters), no resume data.
    add("config", "no");
    add("load-scripts", "no");
    add("load-stats-overlay", "no");
    add("load-osd-console", "no");
    add("load-auto-profiles", "no");
    add("ytdl", "no");
    add("access-references", "no");
    add("load-unsafe-playlists", "no");
    add("demuxer-lavf-o", "protocol_whitelist=none");
    add("ordered-chapters", "no");
    add("sub-auto", "no");
    add("audio-file-auto", "no");
    add("cover-art-auto", "no");
    add("resume-playback", "no");
    add("save-position-on-quit", "no");
    add("idle", "yes");
    // At the end the last frame stays and a later seek plays on from there.
    add("keep-open", "yes");
    add("keep-open-pause", "no");
    // Seeks land on the exact frame; the latency hacks show it without waiting a frame more
    // (bench_play measures what each seek option gives).
    add("hr-seek", "yes");
    add("video-latency-hacks", "yes");
    // Open GOPs (MPEG-2 as a rule, H.264 at times): the frames just before a keyframe are
    // stored after it and need the GOP before. The demuxer starts that much earlier, so that a
    // target among them is shown and not the keyframe after it (tests/qt/mpv_seek_test.cpp; with
    // 0 a frame after such a target showed, with 0.05 s and more the target; each tenth of a
    // second more decodes more for nothing, as bench_play's seek delays show).
    // Streams without an index take a larger one for the file (platform::seekOffsetFor).
    add("hr-seek-demuxer-offset", "0.1");
    // libswscale scales the x11 output's picture bilinearly, as the GPU output does by default:
    // mpv's default (lanczos) takes markedly longer a frame and drops frames at full-screen
    // sizes where bilinear drops none (bench_play, "Choosing the output").
    add("sws-scaler", "bilinear");
    // Frame threads: mpv takes one per core and a thread more, up to 16. A seek waits until
    // every thread holds a frame, so on many cores 8 in place of 16 makes near seeks quicker and
    // leaves far ones as they were; machines of up to 7 cores keep mpv's count (bench_play's
    // seek delays).
    // No frame beyond the largest picture is ever decoded, whatever a file's header says: a
    // 16000x16000 video took the player to gigabytes before its size could be refused.
    add("vd-lavc-o", "max_pixels=" + std::to_string(platform::kMaxPicturePixels));
    add("vd-lavc-threads", std::to_string(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) + 1, 1, 8)));
    if (options.videoOutput == "x11") {
        // Drawn when due, not 50 ms ahead: a frame drawn ahead holds the output until its
        // time, and a seek behind it waited for that (half a frame on average, up to one).
        add("video-timing-offset", "0");
    }
    for (const auto& [name, value] : options.extra) add(name, value);
    return list;
}

void applyOptions(mpv_handle* mpv, const MpvOptions& options, std::uint64_t wid) {
    if (wid) setOption(mpv, "wid", std::to_string(wid));
    for (const auto& [name, value] : playerOptions(options)) setOption(mpv, name, value);
}

std::optional<std::string> refusal(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);  // follows links
    if (status.type() == fs::file_type::not_found) return "the file does not exist";
    if (ec) return "the file cannot be read (" + ec.message() + ")";
    if (status.type() == fs::file_type::directory) return "it is a folder";
    if (status.type() != fs::file_type::regular) return "it is not a regular file";
    if (fs::file_size(file, ec) == 0 && !ec) return "the file is empty";
    return std::nullopt;
}

std::string causeOf(int mpvError, const std::string& file) {
    switch (mpvError) {
        case MPV_ERROR_UNKNOWN_FORMAT: return unrecognised(file);
        case MPV_ERROR_LOADING_FAILED: return "it could not be read";
        case MPV_ERROR_NOTHING_TO_PLAY: return "it holds no video or sound that can be played";
        case MPV_ERROR_AO_INIT_FAILED: return "no sound output could start";
        default: return mpv_error_string(mpvError);
    }
}

int loadFile(mpv_handle* mpv, const std::string& file, std::optional<double> start, std::int64_t& entryId) {
    // Named arguments: the same call on mpv 0.35 and later. A start position opens the file
    // there, so that nothing from before it is drawn. Options given here hold for this file.
    std::string fileOptions = start ? "start=" + std::to_string(*start) : std::string();
    if (const double offset = platform::seekOffsetFor(file); offset > 0)
        fileOptions += (fileOptions.empty() ? "" : ",") + std::string("hr-seek-demuxer-offset=") + std::to_string(offset);
    std::vector<const char*> keys{"name", "url", "flags"};
    std::vector<const char*> values{"loadfile", file.c_str(), "replace"};
    if (!fileOptions.empty()) {
        keys.push_back("options");
        values.push_back(fileOptions.c_str());
    }
    std::vector<mpv_node> items(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char*>(values[i]);
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), const_cast<char**>(keys.data())};
    mpv_node command{};
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &list;
    mpv_node result{};
    if (const int rc = mpv_command_node(mpv, &command, &result); rc < 0) return rc;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i)
            if (std::string(result.u.list->keys[i]) == "playlist_entry_id" &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId = result.u.list->values[i].u.int64;
    }
    mpv_free_node_contents(&result);
    return 0;
}

Tracks readTracks(mpv_handle* mpv) {
    Tracks tracks;
    std::int64_t count = 0;
    if (mpv_get_property(mpv, "track-list/count", MPV_FORMAT_INT64, &count) < 0) return tracks;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string key = "track-list/" + std::to_string(i);
        char* type = mpv_get_property_string(mpv, (key + "/type").c_str());
        const std::string kind = type ? type : "";
        mpv_free(type);
        if (kind != "video" || tracks.video) continue;
        tracks.video = true;
        mpv_get_property(mpv, (key + "/demux-w").c_str(), MPV_FORMAT_INT64, &tracks.width);
        mpv_get_property(mpv, (key + "/demux-h").c_str(), MPV_FORMAT_INT64, &tracks.height);
    }
    return tracks;
}

void fitPicture(mpv_handle* mpv, const char* widthProperty, const char* heightProperty, QSize area) {
    std::int64_t width = 0, height = 0;
    if (mpv_get_property(mpv, widthProperty, MPV_FORMAT_INT64, &width) < 0 ||
        mpv_get_property(mpv, heightProperty, MPV_FORMAT_INT64, &height) < 0)
        return;
    double zoom = unstretchedZoom(static_cast<int>(width), static_cast<int>(height), area.width(), area.height());
    mpv_set_property(mpv, "video-zoom", MPV_FORMAT_DOUBLE, &zoom);
}

std::optional<std::string> refusedPicture(mpv_handle* mpv) {
    const Tracks tracks = readTracks(mpv);
    if (!tracks.video) return platform::kNoPictureCause;
    return platform::pictureSizeProblem(tracks.width, tracks.height);
}

void reportVideoOutput(const std::string& requested, const std::string& running) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::string why;
        if (running.rfind("gpu", 0) == 0)
            why = hasGpuDriver() ? "a GPU driver renders the picture" : "software OpenGL renders the picture";
        else if (running == "x11" && requested.rfind("gpu", 0) == 0)
            why = "the GPU output could not start";
        else if (running == "x11" && !hasGpuDriver())
            why = "no GPU driver found (/dev/dri), and x11 shows the same picture as software OpenGL "
                  "for less processor time and memory";
        else why = "as asked for";
        std::fprintf(stderr, "tarvo: video output %s: %s\n", running.c_str(), why.c_str());
    });
}

}  // namespace tarvo::qt
