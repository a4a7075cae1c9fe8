// What the tests of the real desktop backend share: the one QApplication of the test
// program, test videos made with ffmpeg, and waits that poll a platform with a time limit.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "support/media_fixture.h"
#include "support/temp_folder.h"

class QApplication;
class QWidget;

namespace tarvo::qt::test {

QApplication& app();
// True when windows are real X11 windows (under Xvfb or a desktop), not offscreen.
bool onX11();

using tarvo::testing::testVideo;
using tarvo::testing::waitUntil;
// A 320x240 video of 8 s at kNumberedFps that shows its frame number in its top band (white
// blocks for the set bits), encoded with the given ffmpeg options, written to folder/name.
inline constexpr int kNumberedFps = 25;
std::string numberedVideo(const std::filesystem::path& folder, const std::string& name, const std::string& codec);
// The frame number that a player's area shows at its top left, or -1 while the band shows no
// clean number.
int shownFrame(QWidget& area);

// A folder of its own for one test, removed with the object.
using TempFolder = tarvo::testing::TempFolder;

// Sends what a window manager sends when the user clicks a window's close box (X11 only).
void clickCloseBox(QWidget& window);

// Closes every window after ms of wall time, so that a screen that hangs ends its loop and the
// test fails instead of waiting for good; timedOut() tells whether it fired.
class Watchdog {
public:
    explicit Watchdog(int ms);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    bool timedOut() const { return timedOut_; }

private:
    struct Timer;
    Timer* timer_;
    bool timedOut_ = false;
};

}  // namespace tarvo::qt::test
