#include "platform/retro/stream_pool.h"

#include "platform/retro/sound_stream.h"
#include "platform/retro/video_stream.h"

namespace tarvo::retro {

namespace {
// A screen has one or two players; a few more keep the files of the screens around it.
constexpr std::size_t kKeptFiles = 4;
}  // namespace

StreamPool::StreamPool() = default;
StreamPool::~StreamPool() = default;

OpenStreams StreamPool::take(const std::string& file) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first != file) continue;
        OpenStreams streams = std::move(it->second);
        kept_.erase(it);
        if (streams.sound) streams.sound->resync();
        return streams;
    }
    return {};
}

void StreamPool::give(const std::string& file, OpenStreams streams) {
    if (!streams.video) return;
    kept_.insert(kept_.begin(), {file, std::move(streams)});
    if (kept_.size() > kKeptFiles) kept_.resize(kKeptFiles);
}

}  // namespace tarvo::retro
