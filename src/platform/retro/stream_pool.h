// Files the core's players have open, kept when a player lets them go, so that the next player
// of the same file (the run a save state starts, the next opening of a screen) takes them up
// without opening, probing and setting up its decoders again. A stream taken up is wherever
// its last player left it: showing a position seeks it as any position does.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::retro {

class VideoStream;
class SoundStream;

struct OpenStreams {
    std::unique_ptr<VideoStream> video;
    std::unique_ptr<SoundStream> sound;  // none for a video without sound
};

class StreamPool {
public:
    StreamPool();
    ~StreamPool();
    StreamPool(const StreamPool&) = delete;
    StreamPool& operator=(const StreamPool&) = delete;

    // The streams kept for the file (by its resolved name), else none.
    OpenStreams take(const std::string& file);
    // Keeps them, newest first; the oldest beyond a few files are closed.
    void give(const std::string& file, OpenStreams streams);

private:
    std::vector<std::pair<std::string, OpenStreams>> kept_;
};

}  // namespace tarvo::retro
