// What the authoring tools and the player learn of a video without playing it: whether it opens as the
// player would open it, whether it has a picture, how long it lasts and where its keyframes
// lie. Read with libavformat (the demuxer mpv itself uses); nothing is decoded beyond the few
// frames libavformat looks at to learn a stream's parameters.
#pragma once

#include <cstdint>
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
    // The file ends before the data its index names (cut short after the index was written):
    // durationSeconds is then where the data ends, indexedSeconds the length the index claims.
    bool cutShort = false;
    double indexedSeconds = 0;
    // What a re-encode needs to keep the picture as it is.
    int width = 0, height = 0;
    std::int64_t bitRate = 0;      // of the video stream, bits a second (0 when unknown)
    std::string pixelFormat;       // "yuv420p", ...
    std::string formatName;        // libavformat's name of the container ("mov,mp4,m4a,3gp,3g2,mj2")
    std::string encoderSettings;   // the options line that x264 writes into its stream ("" when none)
};

// Probes the file at `path` (a full path on this machine). Only regular files are opened;
// playlists, references and network protocols are not followed. `withKeyframes` reads the
// whole index or packet list to find every keyframe position.
VideoProbe probeVideo(const std::string& path, bool withKeyframes = false);

}  // namespace tarvo::media
