// Finding the video file that a game names.
#pragma once

#include <string>

namespace tarvo::platform {

// Game files written on Windows join folder and name with "\\" and may differ in letter case
// from the file on disk: the file that was meant, or the path unchanged when none is found.
std::string resolveMediaPath(const std::string& path);

}  // namespace tarvo::platform
