// The hand-over vocabulary of the screens: which screen comes next, what every screen may
// reach, and the poll loop that every key-reading screen runs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "game/assists.h"
#include "game/definition.h"
#include "game/game_state.h"
#include "game/library.h"
#include "platform/platform.h"

namespace tarvo {

enum class ScreenId { None, MainMenu, Game, Movie, Start, Continue, Assists };

// Every screen, and every mode of the movie screen, for tools that name them.
inline constexpr std::array<ScreenId, 6> kScreens{ScreenId::MainMenu, ScreenId::Game,     ScreenId::Movie,
                                                  ScreenId::Start,    ScreenId::Continue, ScreenId::Assists};
inline constexpr std::array<MovieMode, 3> kMovieModes{MovieMode::Attract, MovieMode::Ending, MovieMode::Credits};

// The screen that shows a game's title.
ScreenId screenOf(FirstScreen title);

// "frmMainMenu", "frmMain", "frmShowMovie", "frmGenericStart", "frmGenericContinue", "frmAssists";
// "" for None.
const char* screenName(ScreenId id);
// "Attract", "Ending", "Credits"; "" for None.
const char* movieModeName(MovieMode mode);

// What the program tells an observer as it runs, for tools that trace a game; the player
// itself has none. One struct per kind of notification.
struct ScreenOpened {
    ScreenId screen = ScreenId::None;
    MovieMode mode = MovieMode::None;  // the movie screen: the mode it plays (also on a change)
    std::string scene;                 // the game screen: the scene script, as the game names it
};
struct EventWindowChanged {
    int line = 0;  // the event line
    bool open = false;
};
struct InputRecorded {
    std::string code;  // "1" to "4", "L", "R", "U", "D"
};
struct EventResolved {
    int line = 0;
    std::string input;  // the recorded input code; "" for none
};
struct ActionRun {
    std::string keyword;  // in lower case
    std::string value;    // field 2, as written
};
struct HighScoreSaved {
    std::string path;
    std::int32_t value = 0;
};
using Observation =
    std::variant<ScreenOpened, EventWindowChanged, InputRecorded, EventResolved, ActionRun, HighScoreSaved>;

class Observer {
public:
    virtual ~Observer() = default;
    virtual void observe(const Observation& observation) = 0;
};

// What the main menu keeps of the player's last choice where the program remembers it (the
// real program does, between runs): the game is selected again when it is listed, the input
// option is chosen again.
struct MenuChoice {
    std::filesystem::path game;  // the definition last played, by its full path
    bool joystick = false;
    Assists assists = {};   // as the player set them (the run's own may differ: watch ends at a key)
};

// What the screens share: the desktop, the one GameState and the folder of the game (where its
// files live; the menu sets it at Play). The menu lists the games of the library, or of that
// folder when the library is empty. A screen's own records are its own.
struct Context {
    platform::Platform& platform;
    GameState& game;
    std::filesystem::path folder;
    Observer* observer = nullptr;
    Library library = {};
    MenuChoice* choice = nullptr;  // none: the menu opens with Keyboard and the first game selected
    Assists assists = {};          // the player's assists; watch goes off at a key
    // The folder that keeps the best score of each game played with assists, a file per game
    // ("": not kept). The start-up makes it.
    std::filesystem::path assistedScores = {};
    bool watchStarted = false;     // watch has started its one game of the run

    void notify(const Observation& observation) const {
        if (observer) observer->observe(observation);
    }
};

// Thrown by Screen::handOver so that the operation that made the hand-over goes no further;
// caught at the edge of every handler, pass and opening.
struct HandOver {};

class Screen {
public:
    explicit Screen(Context& context) : ctx_(context) {}
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Runs the opening sequence and the screen's loop until the screen closes; returns the
    // screen to open next (None: the program ends unless another screen is open).
    ScreenId run();

protected:
    // The opening sequence; ends by running the screen's loop (runPollLoop or waitUntilClosed).
    virtual void Form_Load() = 0;
    virtual platform::Window& window() = 0;

    // Closes this screen, names the next one and abandons the calling operation.
    [[noreturn]] void handOver(ScreenId next);
    // Hands over to the title of this game (the attract movie, else the start screen).
    [[noreturn]] void handOverToTitle();

    // Wraps a handler given to the window layer so that a hand-over inside it ends the
    // handler, never the event processing around it.
    std::function<void()> guarded(std::function<void()> handler);

    // The poll loop: one pass, one processing of pending events, then the closed test; the
    // first pass runs before the first test. A pass that hands over ends the loop at once.
    void runPollLoop(const Bool16& screenClosed, const std::function<void()>& pass);
    // A screen without key checks: process events until it has closed.
    void waitUntilClosed(const Bool16& screenClosed);

    // Hands the captions of the video (the file beside it, if any) to the window, for the
    // player that is to play it; a caption file that cannot be read is told to the author.
    void showCaptions(platform::MediaPlayer& player, const std::string& video);

    Context& ctx_;
    ScreenId next_ = ScreenId::None;
};

}  // namespace tarvo
