// What the authoring tools learn of a video without playing it: whether it opens as the
// player would open it, whether it has a picture, how long it lasts and where its keyframes
// lie. Read with libavformat (the demuxer mpv itself uses); nothing is decoded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvo::media {

struct VideoProbe {
    bool playable = false;         // opens, has a video stream and a length
    std::string problem;           // why not, one clear text ("" when playable)
    double durationSeconds = 0;    // length of the file (0 when unknown)
    double framesPerSecond = 0;    // of the video stream (0 when unknown)
    std::string codec;             // the video stream's codec name ("h264", "mpeg2video", ...)
    bool stillPicture = false;     // a single picture, never advances
    std::vector<double> keyframes; // positions in seconds, ascending; filled on request only
};

// Probes the file at `path` (a full path on this machine). Only regular files are opened;
// playlists, references and network protocols are not followed. `withKeyframes` reads the
// whole index or packet list to find every keyframe position.
VideoProbe probeVideo(const std::string& path, bool withKeyframes = false);

}  // namespace tarvo::media
