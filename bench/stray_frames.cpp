#include "stray_frames.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "app/screens.h"
#include "end_screen.h"
#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "runtime/runner.h"

// Last: Xlib defines macros (None, Bool, Status) that Qt's headers and ours use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace bench {
namespace {

constexpr double kFps = 30000.0 / 1001.0;
constexpr int kWidth = 320, kHeight = 240;
// The frame number in the top band: kBits blocks of kBlock x kBand pixels, white for a set bit.
constexpr int kBits = 11, kBlock = 29, kBand = 24;  // 2048 frames: 68 s
// The player area of the game screen at the layout's own size, in pixels.
constexpr double kAreaWidth = 377, kAreaHeight = 303;
// Window i is open from kFirst + i * kSpacing for kOpen s; its miss jumps to kSkip s after its
// start; every third one plays a segment of kOpen s at kSegments + n first.
constexpr double kFirst = 1.0, kSpacing = 0.8, kOpen = 0.3, kSkip = 0.7, kSegments = 40;
constexpr double kLength = kSegments + 12;

double start(int i) { return kFirst + kSpacing * i; }
bool playsSegment(int i) { return i % 3 == 2; }
double segment(int i) { return kSegments + i / 3; }

std::string number(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

fs::path makeVideo(const fs::path& folder) {
    const fs::path file = folder / "stray.mp4";
    std::string filters = "drawbox=x=0:y=0:w=" + std::to_string(kWidth) + ":h=" + std::to_string(kBand) +
                          ":color=black:t=fill";
    for (int bit = 0; bit < kBits; ++bit)
        filters += ",drawbox=x=" + std::to_string(bit * kBlock) + ":y=0:w=" + std::to_string(kBlock) + ":h=" +
                   std::to_string(kBand) + ":color=white:t=fill:enable='mod(floor(n/" + std::to_string(1 << bit) +
                   "),2)'";
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) +
                                "x" + std::to_string(kHeight) + ":rate=30000/1001 -t " + number(kLength) +
                                " -vf \"" + filters + "\" -an -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 '" +
                                file.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return file;
}

// Five or six lines a window: 30 windows stay within a script's 200 lines.
std::string sceneScript(int windows) {
    std::string text = "videofile stray.mp4\nstarttime 0.5\nendtime " + number(start(windows)) + "\n";
    for (int i = 0; i < windows; ++i) {
        text += "event " + number(start(i)) + " " + number(start(i) + kOpen) + " - MISS\nif_miss\n";
        if (playsSegment(i)) text += "play " + number(segment(i)) + " " + number(segment(i) + kOpen) + "\n";
        text += "jump " + number(start(i) + kSkip) + "\nend_entry\nend_event\n";
    }
    return text;
}

// Where the picture's band lies on the screen, set from the user-interface thread.
struct Band {
    std::atomic<int> left{0}, top{0}, scaleMilli{0};  // scaleMilli 0: not known yet
};

void follow(Band& band) {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() != QLatin1String("mediaMain") || !w->isVisible()) continue;
        const double factor = w->width() / kAreaWidth;
        const double scale = factor * std::min({1.0, kAreaWidth / kWidth, kAreaHeight / kHeight});
        const QPoint origin = w->mapToGlobal(QPoint(static_cast<int>((w->width() - kWidth * scale) / 2),
                                                    static_cast<int>((w->height() - kHeight * scale) / 2)));
        band.left = origin.x();
        band.top = origin.y();
        band.scaleMilli = static_cast<int>(scale * 1000);
        return;
    }
    band.scaleMilli = 0;
}

// The frame number shown, or -1 when the band holds no clean number (no picture, a blend).
int readFrame(Display* display, const Band& band) {
    const double scale = band.scaleMilli / 1000.0;
    if (scale <= 0) return -1;
    const int width = static_cast<int>(kWidth * scale);
    XImage* row = XGetImage(display, DefaultRootWindow(display), band.left, band.top + static_cast<int>(kBand * scale / 2),
                            static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (!row) return -1;
    int frame = 0;
    for (int bit = 0; bit < kBits && frame >= 0; ++bit) {
        const unsigned long pixel = XGetPixel(row, static_cast<int>((bit * kBlock + kBlock / 2) * scale), 0);
        const int gray = static_cast<int>(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)) / 3;
        if (gray > 96 && gray < 160) frame = -1;
        else if (gray >= 160) frame |= 1 << bit;
    }
    XDestroyImage(row);
    return frame;
}

// Counts the windows and segments as the game screen resolves and plays them.
class Counter : public tarvo::Observer {
public:
    void observe(const tarvo::Observation& observation) override {
        if (std::holds_alternative<tarvo::EventResolved>(observation)) ++windows;
        if (const auto* action = std::get_if<tarvo::ActionRun>(&observation))
            if (action->keyword == "play") ++segments;
    }
    int windows = 0, segments = 0;
};

}  // namespace

StrayFrames playMissedWindows(tarvo::qt::QtPlatform& platform, const fs::path& folder, int windows) {
    windows = std::clamp(windows, 1, 30);
    StrayFrames result;
    const fs::path video = makeVideo(folder);
    if (video.empty()) {
        result.details.push_back("ffmpeg could not make the video");
        return result;
    }
    std::ofstream(folder / "stray.txt", std::ios::binary) << sceneScript(windows);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        result.details.push_back("no X display to read the picture from");
        return result;
    }
    Band band;
    QTimer where;
    QObject::connect(&where, &QTimer::timeout, [&band] { follow(band); });
    where.start(100);
    std::atomic<bool> reading{true};
    std::vector<int> shown;  // each frame as it first shows after another one
    std::vector<double> shownAt;  // and when, in ms
    std::thread reader([&] {
        int last = -1;
        const auto began = std::chrono::steady_clock::now();
        while (reading) {
            const int frame = readFrame(display, band);
            if (frame >= 0 && frame != last) {
                shown.push_back(last = frame);
                shownAt.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
    });

    Counter counter;
    playOneScene(platform, folder, "stray.txt", &counter);
    reading = false;
    reader.join();
    XCloseDisplay(display);

    result.windows = counter.windows;
    result.segments = counter.segments;
    result.framesSeen = static_cast<int>(std::set<int>(shown.begin(), shown.end()).size());
    // The footage a miss never shows: after each window up to its jump's target, and after
    // each segment up to the next one.
    auto skipped = [&](double at) {
        for (int i = 0; i < windows; ++i) {
            if (at > start(i) + kOpen + 1e-4 && at < start(i) + kSkip - 1e-4) return i;
            if (playsSegment(i) && at > segment(i) + kOpen + 1e-4 && at < segment(i) + 1 - 1e-4) return i;
        }
        return -1;
    };
    // A jump is a step other than a frame or two on; it is over once the frame after its target
    // shows, the target having had its own frame's time.
    const double frameMs = 1000 / kFps;
    auto jumpsAt = [&](std::size_t k) { return shown[k] - shown[k - 1] > 3 || shown[k] < shown[k - 1]; };
    for (std::size_t k = 1; k < shown.size(); ++k) {
        if (jumpsAt(k)) {
            if (k + 1 < shown.size() && shown[k + 1] == shown[k] + 1)
                result.jumpStillMs.push_back(shownAt[k + 1] - shownAt[k - 1] - 2 * frameMs);
        } else if (shown[k] == shown[k - 1] + 1 && !(k > 1 && jumpsAt(k - 1))) {
            result.playingStillMs = std::max(result.playingStillMs, shownAt[k] - shownAt[k - 1] - frameMs);
        }
    }
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const double at = shown[k] / kFps;
        const int window = skipped(at);
        if (window < 0) continue;
        ++result.strays;
        result.details.push_back("frame " + std::to_string(shown[k]) + " (" + number(at) + " s) after window " +
                                 std::to_string(window + 1) + ", shown after frame " +
                                 (k > 0 ? std::to_string(shown[k - 1]) : std::string("none")));
    }
    return result;
}

}  // namespace bench
