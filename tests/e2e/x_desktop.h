// A private X desktop for driving the real program as a user would: an Xvfb server of its own,
// the program started on it, windows found by caption, keys and clicks sent with xdotool and
// screenshots taken with ImageMagick's import. Failures throw, with what was awaited.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::e2e {

// A pattern for window searches that matches exactly this caption.
inline std::string exactly(std::string_view caption) {
    std::string pattern = "^";
    for (char c : caption) {
        if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Runs a shell command and returns its standard output; throws when it exits with an error,
// unless allowFailure.
std::string shell(const std::string& command, bool allowFailure = false);
std::string quoted(const std::string& text);

// Polls `done` every pollMs until it holds; throws naming `what` after timeout.
void waitUntil(const std::string& what, Seconds timeout, const std::function<bool()>& done,
               int pollMs = 100);

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// An RGB picture, 8 bits a channel.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    double fraction(const std::function<bool(int r, int g, int b)>& test) const;
    // Pixels of which some channel differs from the other picture's by more than threshold.
    int changedPixels(const Image& other, int threshold = 48) const;
    // More than a fifth of the pixels are clearly lit: a picture, not a black screen.
    bool isPicture() const;
    int yellowPixels() const;  // bright yellow text, as the labels and prompts draw it
};

// An Xvfb server on a free display number, stopped when this goes.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program running on a display, its output going to a log file; ended when this goes. Its
// home (settings, games and scores of its own) is the folder "home" beside the log, and no
// installed games are seen; environment ("NAME=value") is set over that.
class Process {
public:
    Process(const std::vector<std::string>& command, const std::string& display,
            const std::filesystem::path& log, const std::vector<std::string>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool running();
    // The status it ended with (128 + the signal when one ended it); -1 while it runs.
    int exitStatus() { return running() ? -1 : exitStatus_; }

private:
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

using WindowId = unsigned long;

// What a user does on the display: look at windows, focus, type, click, take screenshots.
// Top-level windows are told apart by their mappings, as the X server reports them: the
// program may give a new screen the number of one it has closed.
class Desktop {
public:
    Desktop(std::string display, std::filesystem::path shotFolder);

    // Visible top-level windows whose caption matches the regular expression.
    std::vector<WindowId> windows(const std::string& captionRegex) const;
    // Waits for a window of that caption to be mapped after the first `mark` mappings and to
    // be shown still; moves the mark past it.
    WindowId waitForNewWindow(const std::string& captionRegex, std::size_t& mark, Seconds timeout) const;
    std::size_t mappingCount() const { return mappings().size(); }
    // How many times the X server unmapped this top-level window.
    std::size_t unmappingsOf(WindowId id) const;

    // Watches the windows inside one top-level window (the screens on the program's stage).
    void watchInside(WindowId parent);
    // Waits for a window inside the watched one to be mapped after the first `mark` such
    // mappings and to be shown still; moves the mark past it. Windows that were there when the
    // watch began (the screen shown then, and what lies over every screen) do not count.
    WindowId waitForNewChild(std::size_t& mark, Seconds timeout) const;
    std::string caption(WindowId id) const;
    bool isVisible(WindowId id) const;
    std::string describe() const;  // the windows shown and the focus, for failure messages
    Rect geometry(WindowId id) const;

    void focus(WindowId id) const;
    void keyDown(const std::string& key) const;
    void keyUp(const std::string& key) const;
    void key(const std::string& key) const;
    void click(WindowId id, int x, int y) const;

    // A part of the screen, `area` given relative to the window.
    Image grab(WindowId id, Rect area) const;
    // Saves the window as NN-name.png in the shot folder and returns the picture.
    Image shot(WindowId id, const std::string& name);
    const std::filesystem::path& folder() const { return shotFolder_; }

private:
    std::string run(const std::string& command, bool allowFailure = false) const;
    std::vector<WindowId> mappings() const;  // every mapping of a top-level window, in order
    std::vector<WindowId> childMappings() const;  // every mapping inside the watched window
    // Starts xev on a window (or the root) and waits until it listens.
    std::unique_ptr<Process> listen(const std::string& window, const std::filesystem::path& log) const;

    std::string display_;
    std::filesystem::path shotFolder_;
    std::filesystem::path eventLog_;
    std::unique_ptr<Process> events_;
    std::filesystem::path childLog_;
    std::unique_ptr<Process> childEvents_;
    std::vector<WindowId> firstChildren_;
    int shotCount_ = 0;
};

}  // namespace tarvo::e2e
