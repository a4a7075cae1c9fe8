// Measures the game screen on the real backend (Qt, libmpv): one scene of ten 1 s windows on a
// generated video, played by the real frmMain. Prints the video position at which each window
// opened and closed against its script times, and the time from a key press (a Qt key event
// posted to the window) to its recording. Runs on DISPLAY, else offscreen with no video output.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/runner.h"
#include "end_screen.h"
#include "app/screens.h"
#include "platform/qt/qt_platform.h"
#include "game/scene_player.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Ten windows open at 1.5, 4.0, ... 24.0 s and last 1 s each. The 1.5 s between one's end and the
// next one's start keeps each key press and release apart from the next.
constexpr int kEvents = 10;
constexpr double kFirstStart = 1.5, kSpacing = 2.5, kLength = 1.0;
double eventStart(int i) { return kFirstStart + kSpacing * i; }
int eventLine(int i) { return 5 + 7 * i; }  // the script below: 4 header lines, 7 per event

std::string sceneScript() {
    // The scene ends 1 s after the last window closes (24 + 1 + 1 = 26 s), so that window can run
    // its full length. std::to_string writes the decimal point of the current locale, so this has
    // to run after main sets LC_NUMERIC.
    std::string text = "; bench scene\nvideofile bench.mp4\nstarttime 0\nendtime " +
                       std::to_string(eventStart(kEvents - 1) + kLength + 1.0) + "\n";
    // Adding or removing a line in this block changes the 7 in eventLine(). The if_miss block is
    // empty, so a missed window leaves the score as it was.
    for (int i = 0; i < kEvents; ++i)
        text += "event " + std::to_string(eventStart(i)) + " " + std::to_string(eventStart(i) + kLength) +
                " - GO\nif_entry 1\nscoremod 10\nend_entry\nif_miss\nend_entry\nend_event\n";
    return text;
}

// Passes everything through to the real window and keeps the media player it adds, so that
// the trace can read the position the game screen reads.
class WatchedWindow : public tarvo::platform::Window {
public:
    // player is a reference to the pointer the WatchedPlatform holds, so that object must outlive
    // this window.
    WatchedWindow(std::unique_ptr<Window> real, tarvo::platform::MediaPlayer*& player)
        : real_(std::move(real)), player_(player) {}
    std::string name() const override { return real_->name(); }
    void setCaption(const std::string& c) override { real_->setCaption(c); }
    std::string caption() const override { return real_->caption(); }
    void setOuterSize(int w, int h) override { real_->setOuterSize(w, h); }
    void setInnerSize(int w, int h) override { real_->setInnerSize(w, h); }
    void setBackground(tarvo::platform::Color c) override { real_->setBackground(c); }
    void setBorderStyle(tarvo::platform::BorderStyle s) override { real_->setBorderStyle(s); }
    void show() override { real_->show(); }
    void hide() override { real_->hide(); }
    void repaint() override { real_->repaint(); }
    void close() override { real_->close(); }
    bool isClosed() const override { return real_->isClosed(); }
    void onClose(std::function<void()> h) override { real_->onClose(std::move(h)); }
    tarvo::platform::Label* addLabel(const std::string& n, tarvo::platform::Rect p) override {
        return real_->addLabel(n, p);
    }
    tarvo::platform::Button* addButton(const std::string& n, tarvo::platform::Rect p, const std::string& c) override {
        return real_->addButton(n, p, c);
    }
    tarvo::platform::OptionButton* addOptionButton(const std::string& n, tarvo::platform::Rect p,
                                                   const std::string& c) override {
        return real_->addOptionButton(n, p, c);
    }
    tarvo::platform::FileList* addFileList(const std::string& n, tarvo::platform::Rect p) override {
        return real_->addFileList(n, p);
    }
    tarvo::platform::MediaPlayer* addMediaPlayer(const std::string& n, tarvo::platform::Rect p) override {
        // Stores the real player in the platform's pointer and returns it unwrapped, so the game
        // screen and the trace read the same object.
        return player_ = real_->addMediaPlayer(n, p);
    }
    tarvo::platform::Timer* addTimer(const std::string& n, int ms, bool on) override {
        return real_->addTimer(n, ms, on);
    }
    void setCaptions(tarvo::platform::MediaPlayer* player, const std::string& video,
                     std::shared_ptr<const tarvo::CaptionTrack> track) override {
        // The player can be passed straight on because addMediaPlayer gave the caller the real
        // window's own pointer.
        real_->setCaptions(player, video, std::move(track));
    }

private:
    std::unique_ptr<Window> real_;
    tarvo::platform::MediaPlayer*& player_;
};

// Wraps the windows of a real platform and forwards the rest. The real platform is held by
// reference and must outlive this one.
class WatchedPlatform : public tarvo::platform::Platform {
public:
    explicit WatchedPlatform(tarvo::platform::Platform& real) : real_(real) {}
    std::unique_ptr<tarvo::platform::Window> createWindow(const std::string& name) override {
        // The end screens' windows are wrapped too, but they add no player and so leave the
        // pointer as it is.
        return std::make_unique<WatchedWindow>(real_.createWindow(name), player);
    }
    void messageBox(const std::string& text, const std::string& title) override { real_.messageBox(text, title); }
    void authorReport(const std::string& line) override { real_.authorReport(line); }
    void processEvents() override { real_.processEvents(); }
    tarvo::platform::KeyState& keys() override { return real_.keys(); }
    tarvo::platform::Joystick& joystick() override { return real_.joystick(); }
    std::int64_t nowMs() override { return real_.nowMs(); }
    void pauseMs(int ms) override { real_.pauseMs(ms); }
    tarvo::platform::Pause& pause() override { return real_.pause(); }

    // Null until a window adds a player, and not reset when that window goes: read it only while
    // the game screen is open.
    tarvo::platform::MediaPlayer* player = nullptr;

private:
    tarvo::platform::Platform& real_;
};

void postKey(QEvent::Type type) {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
            QCoreApplication::postEvent(w, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier));
}

// Notes where windows open and close and presses Space 250 ms into every window.
class Recorder : public tarvo::Observer {
public:
    explicit Recorder(WatchedPlatform& platform) : platform_(platform) {}
    void observe(const tarvo::Observation& observation) override {
        const auto* window = std::get_if<tarvo::EventWindowChanged>(&observation);
        const bool input = std::holds_alternative<tarvo::InputRecorded>(observation);
        if (!window && !input) return;  // the player lives only as long as frmMain
        // Read while the game screen is still reporting the change, so this is the position at the
        // change itself. NAN stands for no player.
        const double position = platform_.player ? platform_.player->currentPosition() : NAN;
        if (window) {
            (window->open ? opened : closed)[window->line] = position;
            if (window->open) {
                // Runs later from the event loop, so observe() returns at once and the game screen
                // is not held up. The 250 ms are wall time and leave about 750 ms of the window
                // for the press to be recorded.
                QTimer::singleShot(250, [this] {
                    // Taken before the event is posted, so that the queueing counts.
                    pressedAt = Clock::now();
                    postKey(QEvent::KeyPress);
                });
            } else {
                // The key stays down until the window closes, then comes up so that the next
                // window gets a fresh press.
                postKey(QEvent::KeyRelease);
            }
        } else {
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressedAt).count());
        }
    }
    std::map<int, double> opened, closed;
    std::vector<double> latenciesMs;
    // Overwritten by each press; one value is enough because a window gets a single press and the
    // next window opens well after it.
    Clock::time_point pressedAt;

private:
    WatchedPlatform& platform_;
};

// Takes a copy because it sorts. Values keep their sign: a window that opened before its start
// time counts as negative, and the maximum is the latest one.
void summary(const char* what, std::vector<double> values) {
    // The median and back() below need at least one value.
    if (values.empty()) {
        std::printf("%-34s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // With ten values this is the mean of the fifth and sixth.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-34s median %7.1f ms   max %7.1f ms   (%zu)\n", what, median, values.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin when constructed.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Has to follow the QApplication, which on Unix sets the locale from the environment. libmpv
    // requires the C numeric locale, and the script and the ffmpeg command need a point in their
    // decimals.
    std::setlocale(LC_NUMERIC, "C");

    const fs::path folder = fs::temp_directory_path() / ("bench_windows_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::string video = (folder / "bench.mp4").string();
    // The length is eventStart(10) + 2 = 28.5 s, past the script's end at 26 s, so the footage
    // does not run out first. At 25 frames a second a frame lasts 40 ms, a scale to read the
    // window errors against.
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=480x360:rate=25 -t " +
                               std::to_string(eventStart(kEvents) + 2) +
                               " -an -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 12 '" + video + "'";
    if (std::system(ffmpeg.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.c_str());
        return 1;
    }
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the scene is played.
    std::ofstream(folder / "bench.txt", std::ios::binary) << sceneScript();

    tarvo::qt::QtPlatform real(app);
    WatchedPlatform platform(real);
    Recorder recorder(platform);
    // Returns only when the run is over; the recorder is complete from here on.
    const tarvo::GameState game = bench::playOneScene(platform, folder, "bench.txt", &recorder);
    std::error_code ec;
    // The error_code overload does not throw for a failed removal, so the results are still
    // printed.
    fs::remove_all(folder, ec);

    std::printf("video output: %s; score %d of %d\n", std::getenv("DISPLAY") ? "X11 window" : "none (offscreen)",
                game.score, 10 * kEvents);
    std::printf("%5s %8s %8s %8s %8s\n", "event", "start", "opened", "end", "closed");
    std::vector<double> openErrors, closeErrors;
    for (int i = 0; i < kEvents; ++i) {
        const int line = eventLine(i);
        const double start = eventStart(i), end = start + kLength;
        // Uses count() because operator[] would insert a 0 for a window that never opened or
        // closed. Such a window prints nan and stays out of the summaries.
        const bool seen = recorder.opened.count(line) && recorder.closed.count(line);
        const double o = seen ? recorder.opened[line] : NAN, c = seen ? recorder.closed[line] : NAN;
        std::printf("%5d %8.3f %8.3f %8.3f %8.3f\n", i + 1, start, o, end, c);
        if (!seen) continue;
        // Seconds to milliseconds, positive when late: window 2 opened at 4.040 s gives 40 ms.
        openErrors.push_back(1000 * (o - start));
        closeErrors.push_back(1000 * (c - end));
    }
    summary("window opened after its start", openErrors);
    summary("window closed after its end", closeErrors);
    summary("key press to its recording", recorder.latenciesMs);
    // Succeeds only if all ten windows were seen to open and close; the score and the latencies do
    // not affect the exit code.
    return openErrors.size() == kEvents ? 0 : 1;
}
