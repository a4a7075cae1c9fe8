#include "platform/qt/mpv_setup.h"

#include <mpv/client.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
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
    // Without a GPU driver x11 shows the same picture for less processor time and memory than
    // software OpenGL (bench_play). Not "gpu,x11" there: mpv's failed GPU probe leaves a later
    // player in the same program reading its file as empty. With gpu-sw=no a software renderer
    // behind a render node still falls back to x11.
    return hasGpuDriver() ? "gpu,x11" : "x11";
}

void applyOptions(mpv_handle* mpv, const MpvOptions& options, std::uint64_t wid) {
    if (wid) setOption(mpv, "wid", std::to_string(wid));
    setOption(mpv, "vo", options.videoOutput);
    setOption(mpv, "gpu-sw", "no");
    setOption(mpv, "volume", "50");
    setOption(mpv, "speed", "1");
    setOption(mpv, "mute", "no");
    setOption(mpv, "keepaspect", "yes");
    setOption(mpv, "video-unscaled", "downscale-big");  // no stretching: a small picture keeps its size
    // The player's own controls must not respond: no on-screen controls, no key or mouse input.
    setOption(mpv, "osc", "no");
    setOption(mpv, "osd-level", "0");
    setOption(mpv, "input-default-bindings", "no");
    setOption(mpv, "input-vo-keyboard", "no");
    setOption(mpv, "input-cursor", "no");
    setOption(mpv, "cursor-autohide", "no");
    // Local files only, and only the one named: no configuration or scripts of the user's, no
    // playlists or references inside a file (M3U, PLS, HLS, DASH, EDL, CUE, archives), no
    // files that libavformat would open beside it (ffconcat lists, SDP streams), no files found
    // next to it (subtitles, sound tracks, cover art, linked chapters), no resume data.
    setOption(mpv, "config", "no");
    setOption(mpv, "load-scripts", "no");
    setOption(mpv, "load-stats-overlay", "no");
    setOption(mpv, "load-osd-console", "no");
    setOption(mpv, "load-auto-profiles", "no");
    setOption(mpv, "ytdl", "no");
    setOption(mpv, "access-references", "no");
    setOption(mpv, "load-unsafe-playlists", "no");
    setOption(mpv, "demuxer-lavf-o", "protocol_whitelist=none");
    setOption(mpv, "ordered-chapters", "no");
    setOption(mpv, "sub-auto", "no");
    setOption(mpv, "audio-file-auto", "no");
    setOption(mpv, "cover-art-auto", "no");
    setOption(mpv, "resume-playback", "no");
    setOption(mpv, "save-position-on-quit", "no");
    setOption(mpv, "idle", "yes");
    // At the end the last frame stays and a later seek plays on from there.
    setOption(mpv, "keep-open", "yes");
    setOption(mpv, "keep-open-pause", "no");
    // Seeks land on the exact frame; the latency hacks show it without waiting a frame more
    // (bench_play measures what each seek option gives).
    setOption(mpv, "hr-seek", "yes");
    setOption(mpv, "video-latency-hacks", "yes");
    for (const auto& [name, value] : options.extra) setOption(mpv, name, value);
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
    // there, so that nothing from before it is drawn.
    const std::string startOption = start ? "start=" + std::to_string(*start) : std::string();
    std::vector<const char*> keys{"name", "url", "flags"};
    std::vector<const char*> values{"loadfile", file.c_str(), "replace"};
    if (start) {
        keys.push_back("options");
        values.push_back(startOption.c_str());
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
        int image = 0;
        mpv_get_property(mpv, (key + "/image").c_str(), MPV_FORMAT_FLAG, &image);
        if (kind == "video") tracks.video = true;
        if ((kind == "video" && !image) || kind == "audio") tracks.moving = true;
    }
    return tracks;
}

void reportVideoOutput(const std::string& requested, const std::string& running) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::string why;
        if (running.rfind("gpu", 0) == 0) why = "a GPU driver renders the picture";
        else if (running == "x11" && requested != "x11")
            why = "the GPU driver renders in software only";
        else if (running == "x11" && !hasGpuDriver())
            why = "no GPU driver found (/dev/dri), and x11 shows the same picture for less processor "
                  "time and memory than software OpenGL";
        else why = "as asked for";
        std::fprintf(stderr, "tarvo: video output %s: %s\n", running.c_str(), why.c_str());
    });
}

}  // namespace tarvo::qt
