/*
 * Makes test videos by running ffmpeg through the shell, and keeps them under names that spell out
 * their parameters, so that a later call finds the file and skips the encoding. testVideo composes
 * the name and the arguments, mediaFolder gives the place, and makeMediaOnce runs the command.
 * waitUntil stands apart: it drives a platform's events until a condition holds.
 */
#include "support/media_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace tarvo::testing {

std::string mediaFolder() {
#ifdef TARVO_BINARY_DIR
    fs::path folder = fs::path(TARVO_BINARY_DIR) / "test_media";
#else
    fs::path folder = fs::temp_directory_path() / "tarvo_test_media";
#endif
    fs::create_directories(folder);
    return folder.string();
}

bool makeMediaOnce(const std::string& file, const std::string& arguments) {
    // Only the name is looked at, so other arguments need another file name.
    if (fs::exists(file)) return true;
    // Test programs run in parallel: each makes its own copy and renames it into place.
    const fs::path target(file);
    // The extension is repeated at the end because ffmpeg picks the container by it: in process
    // 123, v.mp4 is made as v.mp4.123.part.mp4.
    const std::string part = file + "." + std::to_string(getpid()) + ".part" + target.extension().string();
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + part + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "ffmpeg could not make the test video: " << command;
        return false;
    }
    fs::rename(part, file);
    return true;
}

std::string testVideo(int keyframeEvery, int seconds, const std::string& size) {
    // The defaults 15, 10 and 640x480 give testsrc2_g15_10s.mp4; a size of 320x240 adds _320x240
    // before the extension.
    const std::string file = (fs::path(mediaFolder()) / ("testsrc2_g" + std::to_string(keyframeEvery) + "_" +
                                                         std::to_string(seconds) + "s" +
                                                         (size == "640x480" ? "" : "_" + size) + ".mp4"))
                                 .string();
    // Equal -g and -keyint_min with scene cuts off fix the keyframe distance: 15 frames at 25 a
    // second is one every 0.6 s.
    const std::string arguments = "-f lavfi -i testsrc2=size=" + size + ":rate=25 -t " + std::to_string(seconds) +
                                  " -an -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g " +
                                  std::to_string(keyframeEvery) + " -keyint_min " + std::to_string(keyframeEvery) +
                                  " -sc_threshold 0";
    return makeMediaOnce(file, arguments) ? file : std::string();
}

bool waitUntil(platform::Platform& platform, const std::function<bool()>& condition, int timeoutMs) {
    const std::int64_t end = platform.nowMs() + timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds without
    // processing an event.
    while (!condition()) {
        if (platform.nowMs() > end) return false;
        platform.processEvents();
    }
    return true;
}

}  // namespace tarvo::testing
