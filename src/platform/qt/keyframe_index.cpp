#include "platform/qt/keyframe_index.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/av/media_file.h"
#include "platform/av/video_probe.h"

namespace tarvo::qt {
namespace {

struct Entry {
    std::shared_ptr<const Keyframes> keyframes;  // null while being read
    std::vector<std::pair<std::function<void()>, std::weak_ptr<void>>> waiting;
};

// Never destroyed: a reading thread may still finish while the program ends.
std::mutex& lock() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<std::string, Entry>& entries() {
    static auto* map = new std::map<std::string, Entry>;
    return *map;
}

void read(const std::string& file) {
    // The desktop program's own process: libavformat's complaints about a broken file are no
    // news for its standard error (the player says what is wrong in its own words).
    static const bool quiet = (av::quietLibraryLog(), true);
    (void)quiet;
    const media::VideoProbe probe = media::probeVideo(file, true);
    auto keyframes = std::make_shared<Keyframes>();
    if (probe.playable) {
        keyframes->seconds = probe.keyframes;
        keyframes->framesPerSecond = probe.framesPerSecond;
        keyframes->durationSeconds = probe.durationSeconds;
    }
    std::lock_guard<std::mutex> hold(lock());
    Entry& entry = entries()[file];
    entry.keyframes = std::move(keyframes);
    auto waiting = std::exchange(entry.waiting, {});
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [waiting = std::move(waiting)] {
            for (const auto& [run, guard] : waiting)
                if (!guard.expired()) run();
        }, Qt::QueuedConnection);
    }
}

}  // namespace

std::shared_ptr<const Keyframes> KeyframeIndex::lookUp(const std::string& file, std::function<void()> whenRead,
                                                       const std::shared_ptr<void>& guard) {
    std::lock_guard<std::mutex> hold(lock());
    auto [at, added] = entries().try_emplace(file);
    if (at->second.keyframes) return at->second.keyframes;
    at->second.waiting.emplace_back(std::move(whenRead), guard);
    // Only the ask that created the entry starts a thread; later ones just join the list.
    if (added) std::thread(read, file).detach();
    return nullptr;
}

}  // namespace tarvo::qt
