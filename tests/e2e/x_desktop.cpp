/*
 * Runs Xvfb, xdotool, xev, xwininfo and ImageMagick as child processes and turns their text and
 * raw pixel output into window ids, rectangles and pictures. The server comes first, since its
 * display number goes into the environment of what is started on it. The desktop keeps an xev
 * process writing window events to a log, and the waits read that log afresh at each poll,
 * matching it against the windows shown at that moment. A caller's mark is an index into the
 * logged mappings, so one mark belongs to one log. Errors surface as exceptions that carry the
 * command or the thing awaited.
 */
#include "e2e/x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarvo::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads in blocks by byte count, so raw pixels with zero bytes come through whole. The status in
// the message is the one pclose gives, in wait form: a command that exits with 1 shows as 256.
std::string shell(const std::string& command, bool allowFailure) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string output;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
    // release() hands the pipe over so that the deleter does not close it a second time; the
    // deleter serves only when reading throws.
    const int status = pclose(pipe.release());
    if (!allowFailure && status != 0)
        throw std::runtime_error("failed (" + std::to_string(status) + "): " + command);
    return output;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The condition is tested before the clock, so it is checked at least once even with a zero
// timeout, and once more after the last sleep. The timeout does not interrupt a check under way,
// and an exception from the condition ends the wait at once.
void waitUntil(const std::string& what, Seconds timeout, const std::function<bool()>& done, int pollMs) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            throw std::runtime_error("timed out after " + std::to_string(timeout.count()) +
                                     " s waiting for " + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

double Image::fraction(const std::function<bool(int, int, int)>& test) const {
    const std::size_t pixels = rgb.size() / 3;
    if (pixels == 0) return 0;
    std::size_t hits = 0;
    for (std::size_t i = 0; i < pixels; ++i)
        if (test(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) ++hits;
    return static_cast<double>(hits) / static_cast<double>(pixels);
}

bool Image::isPicture() const {
    // The brightest channel decides, so a pure blue of (0, 0, 200) counts as lit although its
    // average is low.
    return fraction([](int r, int g, int b) { return std::max({r, g, b}) > 60; }) > 0.2;
}

// Pictures of different byte counts count as wholly changed. With the threshold at 48, a channel
// going from 100 to 148 is no change, and one going to 149 is.
int Image::changedPixels(const Image& other, int threshold) const {
    if (other.rgb.size() != rgb.size()) return width * height;
    int changed = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(rgb[i + c]) - int(other.rgb[i + c])) > threshold) {
                ++changed;
                // One differing channel is enough; going on would count the same pixel up to three
                // times.
                break;
            }
    return changed;
}

int Image::yellowPixels() const {
    const double share = fraction([](int r, int g, int b) { return r > 170 && g > 170 && b < 110; });
    // Turns the share back into a count; the added half rounds to nearest, since the division may
    // leave 2.9999 where 3 pixels matched.
    return static_cast<int>(share * static_cast<double>(rgb.size() / 3) + 0.5);
}

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const std::string fd = std::to_string(fds[1]);
        // Xvfb picks a free number itself and writes it to the inherited write end of the pipe,
        // which therefore has to stay open across the exec.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit skips the exit handlers and buffered output
        // copied from the test process.
        _exit(127);
    }
    // With the parent's copy closed, the server's death ends the pipe and read returns 0;
    // otherwise the loop below would sit out its 30 seconds.
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd reader{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // The number may arrive in pieces, such as "1" and then "2\n", so only the line end shows that
    // it is complete.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (poll(&reader, 1, 200) <= 0) continue;
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child is ended and reaped
        // here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb gave no display number (is it installed?)");
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    // On a busy machine the first connections may still be refused for a moment.
    try {
        waitUntil("display " + display_ + " to answer", 30s, [&] {
            return std::system(("DISPLAY=" + display_ + " xdotool getdisplaygeometry >/dev/null 2>&1").c_str()) == 0;
        });
    } catch (...) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw;
    }
}

XServer::~XServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Only a failed fork throws here. A program that cannot be started shows up later, as exit status
// 127 from running() and exitStatus().
Process::Process(const std::vector<std::string>& command, const std::string& display, const fs::path& log,
                 const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Appending lets output and errors share the file without overwriting each other, and
        // keeps earlier lines when listen() starts xev again on the same log.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // The program must use this display, never an offscreen or Wayland one of the test's.
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        // Nor the settings, games and scores of the user running the tests: a home of its own
        // beside its log, and no installed games.
        const fs::path home = log.parent_path() / "home";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home / "no-installed-data").c_str(), 1);
        // Comes last so that the caller's settings win over those above. putenv keeps the pointer
        // rather than a copy, which holds because the strings live until the exec.
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

bool Process::running() {
    if (pid_ < 0) return false;
    int status = 0;
    // A successful wait reaps the child, after which its number may be given to another process.
    // Clearing pid_ keeps the destructor from signalling that one, and later calls return false
    // without waiting again. An end by signal 9 is stored as 137.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return pid_ >= 0;
}

Process::~Process() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    // Allows about 5 seconds (50 times 100 ms) for an orderly end; running() also reaps the child
    // as soon as it stops.
    for (int i = 0; i < 50 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// The log path is built from the member, as the parameter has been moved from by then; this relies
// on shotFolder_ being declared before eventLog_. The folder is emptied, and mappings count only
// from here on, so construct this before starting the program to be watched.
Desktop::Desktop(std::string display, fs::path shotFolder)
    : display_(std::move(display)), shotFolder_(std::move(shotFolder)), eventLog_(shotFolder_ / "x-events.log") {
    fs::remove_all(shotFolder_);
    fs::create_directories(shotFolder_);
    events_ = listen("-root", eventLog_);
}

std::unique_ptr<Process> Desktop::listen(const std::string& window, const fs::path& log) const {
    std::unique_ptr<Process> events;
    const std::string which = window == "-root" ? "-root" : "-id " + window;
    // Listening has begun once a change of the window's property comes back.
    waitUntil("xev to listen", 30s, [&] {
        // Starts xev at the first poll and again if it has ended, for example because it could not
        // connect.
        if (!events || !events->running()) {
            std::vector<std::string> command{"xev"};
            if (window == "-root") command.push_back("-root");
            else command.insert(command.end(), {"-id", window});
            command.insert(command.end(), {"-event", "substructure", "-event", "property"});
            events = std::make_unique<Process>(command, display_, log);
        }
        // Set anew at each poll, because a change made before xev was listening is never reported
        // to it.
        run("xprop " + which + " -f _TARVO_E2E 8s -set _TARVO_E2E ready");
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("_TARVO_E2E") != std::string::npos;
    });
    return events;
}

namespace {

// The windows of one kind of event in an xev log, in order: "MapNotify event, serial 18, ..."
// then "    event 0x50d, window 0x400006, override NO".
std::vector<WindowId> windowsOf(const fs::path& log, const std::string& kind) {
    std::ifstream in(log);
    std::vector<WindowId> found;
    bool ofKind = false;
    for (std::string line; std::getline(in, line);) {
        if (ofKind) {
            const auto at = line.find(", window 0x");
            // Skips the 9 characters of ", window " and leaves "0x400006", which base 16 reads as
            // 4194310. The id after "event" on the same line is the window listened on, hence the
            // search for the longer text.
            if (at != std::string::npos) found.push_back(std::stoul(line.substr(at + 9), nullptr, 16));
        }
        // The kind must open the line, so "UnmapNotify event" does not pass for "MapNotify event".
        // The flag is set after the line is handled, and so applies to the next one.
        ofKind = line.rfind(kind + " event", 0) == 0;
    }
    return found;
}

}  // namespace

std::vector<WindowId> Desktop::mappings() const { return windowsOf(eventLog_, "MapNotify"); }

std::size_t Desktop::unmappingsOf(WindowId id) const {
    const std::vector<WindowId> unmapped = windowsOf(eventLog_, "UnmapNotify");
    return static_cast<std::size_t>(std::count(unmapped.begin(), unmapped.end(), id));
}

// The old listener stops before its successor's log is prepared. Listening starts before the
// children are listed, so a window mapped in between is in both and is left out, while one created
// later is sure to be logged. The log starts empty, so marks for a new watch start at 0.
void Desktop::watchInside(WindowId parent) {
    childEvents_.reset();
    childLog_ = shotFolder_ / ("x-events-" + std::to_string(parent) + ".log");
    fs::remove(childLog_);
    childEvents_ = listen(std::to_string(parent), childLog_);
    // "     0x200014 "Tarvo": ("tarvo" "Tarvo")  100x30+0+0  +736+363"
    firstChildren_.clear();
    std::istringstream tree(run("xwininfo -children -id " + std::to_string(parent)));
    for (std::string line; std::getline(tree, line);) {
        const auto at = line.find("0x");
        // Keeps lines whose first text is the id; the heading lines, which name the window, root
        // and parent, have words before theirs.
        if (at != std::string::npos && line.find_first_not_of(' ') == at && line.find("children") == std::string::npos)
            firstChildren_.push_back(std::stoul(line.substr(at), nullptr, 16));
    }
}

std::vector<WindowId> Desktop::childMappings() const {
    return childLog_.empty() ? std::vector<WindowId>{} : windowsOf(childLog_, "MapNotify");
}

// Takes the first mapping from the mark on that is still shown and was not among the first
// children. The mark is left as it was on a timeout.
WindowId Desktop::waitForNewChild(std::size_t& mark, Seconds timeout) const {
    WindowId fresh = 0;
    try {
        waitUntil("a new screen inside the window", timeout, [&] {
            const std::vector<WindowId> mapped = childMappings();
            // The search covers windows at every depth, unlike windows(). A failed search reads as
            // an empty list, so polling goes on.
            std::istringstream ids(run("xdotool search --onlyvisible --name '.*' 2>/dev/null", true));
            std::vector<WindowId> shown;
            for (WindowId id; ids >> id;) shown.push_back(id);
            for (std::size_t i = mark; i < mapped.size() && fresh == 0; ++i) {
                if (std::find(shown.begin(), shown.end(), mapped[i]) == shown.end()) continue;
                if (std::find(firstChildren_.begin(), firstChildren_.end(), mapped[i]) != firstChildren_.end()) continue;
                fresh = mapped[i];
                mark = i + 1;
            }
            return fresh != 0;
        });
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(error.what() + ("; " + describe()));
    }
    return fresh;
}

std::string Desktop::caption(WindowId id) const {
    std::string name = run("xdotool getwindowname " + std::to_string(id), true);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The command reaches the shell as it stands, so callers quote what needs it. The assignment in
// front covers only the first command of a pipeline or list.
std::string Desktop::run(const std::string& command, bool allowFailure) const {
    return shell("DISPLAY=" + display_ + " " + command, allowFailure);
}

std::vector<WindowId> Desktop::windows(const std::string& captionRegex) const {
    // The root's children only: the windows inside the program's own (its screens, their
    // controls) carry names too.
    std::istringstream ids(run("xdotool search --maxdepth 1 --onlyvisible --name " + quoted(captionRegex) + " 2>/dev/null", true));
    std::vector<WindowId> found;
    for (WindowId id; ids >> id;) found.push_back(id);
    return found;
}

WindowId Desktop::waitForNewWindow(const std::string& captionRegex, std::size_t& mark, Seconds timeout) const {
    WindowId fresh = 0;
    try {
        waitUntil("a new window \"" + captionRegex + "\"", timeout, [&] {
            const std::vector<WindowId> mapped = mappings();
            const std::vector<WindowId> shown = windows(captionRegex);
            // With mappings {10, 11, 12, 10}, mark 2 and only 10 shown, entry 2 is passed over and
            // entry 3 is taken: the result is 10 and the mark becomes 4. Going by position rather
            // than by id is what lets a reused number count as new. Entries passed over are not
            // looked at again once the mark has moved.
            for (std::size_t i = mark; i < mapped.size() && fresh == 0; ++i) {
                if (std::find(shown.begin(), shown.end(), mapped[i]) == shown.end()) continue;
                fresh = mapped[i];
                mark = i + 1;
            }
            return fresh != 0;
        });
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(error.what() + ("; " + describe()));
    }
    return fresh;
}

std::string Desktop::describe() const {
    std::string text = "windows shown:";
    for (WindowId id : windows(".*")) {
        const Rect r = geometry(id);
        text += " " + std::to_string(id) + " \"" + run("xdotool getwindowname " + std::to_string(id), true);
        text.pop_back();  // the line end
        text += "\" " + std::to_string(r.width) + "x" + std::to_string(r.height) + ";";
    }
    return text + " focus: " + run("xdotool getwindowfocus", true);
}

// Looks among top-level windows only, so a window inside another gives false.
bool Desktop::isVisible(WindowId id) const {
    for (WindowId shown : windows(".*"))
        if (shown == id) return true;
    return false;
}

// Reads lines such as WIDTH=800; other keys are ignored, and a value not printed stays 0.
Rect Desktop::geometry(WindowId id) const {
    std::istringstream lines(run("xdotool getwindowgeometry --shell " + std::to_string(id)));
    Rect r;
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") r.x = value;
        if (key == "Y") r.y = value;
        if (key == "WIDTH") r.width = value;
        if (key == "HEIGHT") r.height = value;
    }
    return r;
}

// Waits until the focus has moved; after 20 seconds timeout ends the command with an error, which
// run() throws.
void Desktop::focus(WindowId id) const {
    // Without a window manager nothing else gives a new window the keyboard.
    run("timeout 20 xdotool windowfocus --sync " + std::to_string(id));
}

// Keys go to the window that has the focus, so call focus() first. A key pressed here stays down
// until keyUp().
void Desktop::keyDown(const std::string& key) const { run("xdotool keydown " + key); }
void Desktop::keyUp(const std::string& key) const { run("xdotool keyup " + key); }
void Desktop::key(const std::string& key) const { run("xdotool key " + key); }

void Desktop::click(WindowId id, int x, int y) const {
    run("xdotool mousemove --window " + std::to_string(id) + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
}

namespace {

// Shifts the area to root coordinates: a window at 100,50 and an area of 200x30 at 10,20 give
// 200x30+110+70.
std::string cropOf(const Rect& window, const Rect& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(window.x + area.x) + "+" + std::to_string(window.y + area.y);
}

Image readRaw(const std::string& bytes, const Rect& area) {
    Image image{area.width, area.height, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    // Raw data has no header, so its length is the only check: 200x30 needs 18000 bytes. An area
    // reaching past the screen's edge is cut short and ends here.
    if (image.rgb.size() != static_cast<std::size_t>(area.width) * area.height * 3)
        throw std::runtime_error("a screenshot came out at the wrong size");
    return image;
}

}  // namespace

// The root window, not the program's: the video is drawn into child windows of its own.
Image Desktop::grab(WindowId id, Rect area) const {
    const std::string crop = cropOf(geometry(id), area);
    return readRaw(run("import -window root -crop " + crop + " -depth 8 rgb:-"), area);
}

Image Desktop::shot(WindowId id, const std::string& name) {
    const Rect window = geometry(id);
    char prefix[16];
    // The running number keeps shots in order and stops a repeated name from overwriting an
    // earlier file.
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shotCount_);
    const fs::path file = shotFolder_ / (prefix + name + ".png");
    const Rect whole{0, 0, window.width, window.height};
    // +repage drops the offset the crop leaves behind, so the file holds just the window. The
    // returned picture is read back from that file, and so matches what was saved.
    run("import -window root -crop " + cropOf(window, whole) + " +repage " + quoted(file.string()));
    return readRaw(run("convert " + quoted(file.string()) + " -depth 8 rgb:-"), whole);
}

}  // namespace tarvo::e2e
