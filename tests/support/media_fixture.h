// What the tests of the media players share: test videos made with ffmpeg, and waits that poll
// a platform with a time limit, on whichever clock it runs.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace tarvo::testing {

// A 640x480 (or size) H.264 testsrc2 video at 25 frames a second, without sound, with a
// keyframe every keyframeEvery frames; made once and kept in a folder of the build.
std::string testVideo(int keyframeEvery = 15, int seconds = 10, const std::string& size = "640x480");

// Makes `file` once with the ffmpeg command line `arguments` (inputs, filters, codecs; the
// output is appended), so that test programs running in parallel each see a whole file.
// False, with a failure added, when ffmpeg fails.
bool makeMediaOnce(const std::string& file, const std::string& arguments);
// The build's folder for such files.
std::string mediaFolder();

// Processes events until the condition holds or timeoutMs of the platform's clock have passed.
bool waitUntil(platform::Platform& platform, const std::function<bool()>& condition,
               int timeoutMs = 20000);

}  // namespace tarvo::testing
