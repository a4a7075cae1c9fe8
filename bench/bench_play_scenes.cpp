// Scene changes on the real game screen, with the spare decoder primed on the next scene's start
// and without: a game of short scenes, each starting far after a keyframe (a keyframe every 250
// frames), in two files taken in turn, so that each change opens another file. The stage holds
// the last scene's picture until the next screen has drawn, as in the game. The delay is from
// the game screen's opening for the next scene (the last one has just closed) to that scene's
// first frame on the screen, read from the frame marker by a thread straight from the X server,
// about once a millisecond. Wrong: frames seen on the way that are neither the last scene's
// last ones (the held picture) nor the new scene's first.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_play.h"
#include "end_screen.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "runtime/runner.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScenes = 8;
constexpr double kSceneSeconds = 3.0;
constexpr int kKeyframeEvery = 250;  // the other file: every 251

// Scene i starts at this frame, 59 to 247 frames after a keyframe in either file; the marker
// counts to 1023.
constexpr int kFirstFrames[kScenes] = {130, 310, 440, 600, 700, 830, 920, 1000};
int firstFrame(int i) { return kFirstFrames[i]; }
double seconds(int frame) { return (frame - 0.3) / kFps; }  // an exact seek there shows that frame
int lastFrame(int i) { return static_cast<int>((seconds(firstFrame(i)) + kSceneSeconds) * kFps); }

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Where the marker's row lies on the screen, set from the user-interface thread.
struct Place {
    std::atomic<int> left{0}, top{0}, scaleMicro{0};  // scaleMicro 0: not known
};

void follow(Place& place) {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() != QLatin1String("mediaMain") || !w->isVisible()) continue;
        const double scale = std::min({1.0, w->width() / 640.0, w->height() / 480.0});
        const QPoint origin = w->mapToGlobal(QPoint(static_cast<int>((w->width() - 640 * scale) / 2),
                                                    static_cast<int>((w->height() - 480 * scale) / 2)));
        place.left = origin.x();
        place.top = origin.y();
        place.scaleMicro = static_cast<int>(scale * 1e6);
        return;
    }
}

int readFrame(Display* display, const Place& place) {
    const double scale = place.scaleMicro / 1e6;
    if (scale <= 0) return -1;
    XImage* row = XGetImage(display, DefaultRootWindow(display), place.left, place.top + static_cast<int>(kMarkerHeight * scale / 2),
                            static_cast<unsigned>(640 * scale), 1, AllPlanes, ZPixmap);
    if (!row) return -1;
    int frame = 0;
    for (int bit = 0; bit < kMarkerBits && frame >= 0; ++bit) {
        const unsigned long pixel = XGetPixel(row, static_cast<int>((bit * kMarkerWidth + kMarkerWidth / 2) * scale), 0);
        const int gray = static_cast<int>(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)) / 3;
        if (gray > 96 && gray < 160) frame = -1;
        else if (gray >= 160) frame |= 1 << bit;
    }
    XDestroyImage(row);
    return frame;
}

// The times at which the game screen opened for each scene.
class Openings : public tarvo::Observer {
public:
    void observe(const tarvo::Observation& observation) override {
        if (const auto* opened = std::get_if<tarvo::ScreenOpened>(&observation))
            if (opened->screen == tarvo::ScreenId::Game) at.push_back(Clock::now());
    }
    std::vector<Clock::time_point> at;
};

struct Changes {
    std::vector<double> delays;   // to the first frame of the next scene shown
    int late = 0;                 // changes whose first frame shown was not the scene's first
    int wrong = 0, missed = 0;
};

// One game of kScenes scenes; the changes' delays are added to `changes`.
void playGame(tarvo::qt::QtPlatform& platform, const fs::path& folder, Changes& changes) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    Place place;
    QTimer where;
    QObject::connect(&where, &QTimer::timeout, [&place] { follow(place); });
    where.start(50);
    struct Seen {
        Clock::time_point at;
        int frame;
    };
    std::vector<Seen> seen;  // each frame as it first shows after another one
    std::mutex mutex;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        int last = -2;
        while (reading) {
            const int frame = readFrame(display, place);
            if (frame != last) {
                const std::lock_guard<std::mutex> lock(mutex);
                seen.push_back({Clock::now(), last = frame});
            }
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
    });

    tarvo::GameState game;
    game.gameName = "Bench";
    game.lives = 3;
    game.sceneCount = kScenes;
    game.sceneIndex = 1;
    for (int i = 0; i < kScenes; ++i) game.sceneFiles[static_cast<std::size_t>(i + 1)] = "scene" + std::to_string(i) + ".txt";
    game.currentScene = game.sceneFiles[1];
    tarvo::ScenePlayer scene;
    Openings openings;
    tarvo::Context context{platform, game, folder, &openings};
    tarvo::runScreens(context, tarvo::ScreenId::Game, [&scene](tarvo::Context& c, tarvo::ScreenId id) {
        return id == tarvo::ScreenId::Game ? tarvo::makeScreen(c, id, scene)
                                           : std::unique_ptr<tarvo::Screen>(std::make_unique<EndScreen>(c, id));
    });
    reading = false;
    reader.join();
    XCloseDisplay(display);

    for (std::size_t i = 1; i < openings.at.size() && i < kScenes; ++i) {
        const int target = firstFrame(static_cast<int>(i)), before = lastFrame(static_cast<int>(i) - 1);
        std::optional<double> delay;
        for (const Seen& s : seen) {
            if (s.at < openings.at[i] || s.frame < 0) continue;
            if (s.frame >= target && s.frame <= target + 30) {
                delay = std::chrono::duration<double, std::milli>(s.at - openings.at[i]).count();
                if (s.frame != target) ++changes.late;
                break;
            }
            if (s.frame < before - 3 || s.frame > before + 3) ++changes.wrong;
        }
        if (delay) changes.delays.push_back(*delay);
        else ++changes.missed;
    }
}

}  // namespace

int runSceneChangeBench(const fs::path& folder, int rounds) {
    const fs::path files[2] = {makeVideo(folder, {"h264", kKeyframeEvery, 40}),
                               makeVideo(folder, {"h264", kKeyframeEvery + 1, 40})};
    for (int i = 0; i < kScenes; ++i) {
        const double start = seconds(firstFrame(i));
        std::ofstream(folder / ("scene" + std::to_string(i) + ".txt"), std::ios::binary)
            << "videofile " << files[i % 2].filename().string() << "\r\nstarttime " << number(start)
            << "\r\nendtime " << number(start + kSceneSeconds) << "\r\n";
    }
    std::printf("\nScene changes on the game screen, with the next scene's start primed and without (%d rounds of "
                "%d changes each, %.0f s scenes taking two files in turn, each start 59 to 247 frames after a keyframe, "
                "H.264 a keyframe every 250 frames):\n", rounds, kScenes - 1, kSceneSeconds);
    std::printf("(delay: from the game screen's opening for the next scene, right after the last one closed, to the "
                "first frame of the next scene on the screen; late: changes whose first frame shown was a later one "
                "than the scene's first, which the held picture of the last scene covered; wrong: frames on the way "
                "that are neither the last scene's last nor the next one's)\n");
    std::printf("%-8s %9s %9s %9s %7s %7s %7s\n", "priming", "median", "p90", "max", "late", "wrong", "missed");
    Changes on, off;
    for (int round = 0; round < rounds; ++round)
        for (const bool priming : {true, false}) {
            tarvo::qt::QtPlatform platform(*qApp);
            platform.mediaOptions.videoOutput = "x11";
            platform.mediaOptions.primeSlowSeeks = priming;
            tarvo::qt::StagePlacement placement;
            placement.normal = QRect(QPoint(0, 0), tarvo::qt::Stage::frameSize());
            platform.stage().setFirstPlacement(placement);
            playGame(platform, folder, priming ? on : off);
        }
    for (const bool priming : {true, false}) {
        const Changes& c = priming ? on : off;
        const Figures f = figures(c.delays);
        const double longest = c.delays.empty() ? 0 : *std::max_element(c.delays.begin(), c.delays.end());
        std::printf("%-8s %6.1f ms %6.1f ms %6.1f ms %4d/%-2zu %7d %7d\n", priming ? "on" : "off", f.median, f.p90,
                    longest, c.late, c.delays.size(), c.wrong, c.missed);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace bench
