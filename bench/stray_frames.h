// Frames shown past a window's end before its jump: the real game screen plays a scene of
// windows that are all missed, each miss jumping ahead over footage that only a hit would show
// (every third one after a "play" segment), while a thread reads the frame number drawn into
// each frame straight from the X server, about once a millisecond. Shared by bench_play and
// the end-to-end test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::qt {
class QtPlatform;
}

namespace bench {

struct StrayFrames {
    int windows = 0;        // windows resolved
    int segments = 0;       // "play" segments played
    int framesSeen = 0;     // distinct frames read from the screen
    int strays = 0;         // of those, frames from footage that a jump skips
    std::vector<std::string> details;  // one line per stray frame
    // At each jump, how long the picture stood still beyond the frames' own time: from the last
    // frame before the jump showing to the one after its target showing, less two frames.
    std::vector<double> jumpStillMs;
    double playingStillMs = 0;  // the longest wait beyond a frame's time between frames in order
};

// Plays `windows` windows (1 to 30) in a generated video made in folder.
StrayFrames playMissedWindows(tarvo::qt::QtPlatform& platform, const std::filesystem::path& folder,
                              int windows = 30);

}  // namespace bench
