// Where a video's keyframes lie, read once per file in the background for the whole program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvo::qt {

struct Keyframes {
    std::vector<double> seconds;  // ascending; empty when the file could not be probed
    double framesPerSecond = 0;
    double durationSeconds = 0;
};

// The keyframes of `file` (a full path), or nullptr while they are still being read. The first
// ask starts the reading on a thread of its own; `whenRead` then runs on the user-interface
// thread once they are known, unless `guard` has gone by then.
class KeyframeIndex {
public:
    static std::shared_ptr<const Keyframes> lookUp(const std::string& file, std::function<void()> whenRead,
                                                   const std::shared_ptr<void>& guard);
};

}  // namespace tarvo::qt
