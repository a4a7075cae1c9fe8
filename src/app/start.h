// What the program starts with: the choices of its command line, the settings it remembers
// between runs, and its exit statuses. The start-up reads them once; the screens get what they
// need through the context and the platform.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "game/assists.h"

namespace tarvo {

// The exit statuses of tarvo.
enum ExitStatus : int {
    kExitOk = 0,              // the player quit, closed the window, or left the game given
    kExitUsage = 1,           // a wrong command line
    kExitUnreadableGame = 2,  // the game given cannot be read (missing, no regular file, unreadable)
    kExitRefusedGame = 3,     // the game given is refused (an error in its definition, no scene)
    kExitNoDisplay = 4,       // no desktop to show the program on
    kExitDisplayLost = 5,     // the connection to the display broke while the program ran
    kExitFault = 6,           // a fault that the screens did not handle ended the program
};

inline constexpr int kDefaultVolume = 50;

struct CommandLine {
    std::optional<bool> fullScreen;  // --fullscreen, --windowed
    std::optional<bool> joystick;    // --joystick, --keyboard
    std::optional<int> volume;       // --volume N, 0 to 100
    std::optional<bool> captions;    // --captions, --no-captions
    std::vector<std::filesystem::path> games;  // --games DIR, in their order
    std::filesystem::path game;      // GAME: a definition or a folder of games; "" for none
    std::optional<Assists> assists = {};  // --assist LIST
};

// The stage's place and size when it is not fullscreen, in pixels.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

struct Settings {
    bool fullScreen = false;
    std::optional<Placement> stage;  // none: the first screen's size, centred
    int volume = kDefaultVolume;     // 0 to 100
    bool joystick = false;           // the input option
    std::string lastGame;            // the full path of the game last chosen in the menu
    bool captions = true;            // captions shown where a video has them
    bool maximised = false;          // the window maximised (or so before fullscreen began)
    Assists assists = {};            // none by default
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The settings of this run: the remembered ones with the command line's choices over them.
Settings withCommandLine(Settings remembered, const CommandLine& line);

// What to remember after a run: the remembered settings, with each one that the player changed
// during the run (atStart to atEnd). A choice of the command line that the player left as it
// was is not kept: the next run without it starts as before.
Settings settingsToKeep(const Settings& remembered, const Settings& atStart, const Settings& atEnd);

// Runs `run` (the screens) and gives kExitOk; a fault that escapes it ends the run with one
// line on `err` that names it and kExitFault, instead of an abort without a word.
int runReportingFaults(const std::function<void()>& run, std::ostream& err);

}  // namespace tarvo
