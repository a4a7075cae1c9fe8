// The hand-over vocabulary of the screens: which screen comes next, what every screen may
// reach, and the poll loop that every key-reading screen runs.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "game/definition.h"
#include "game/game_state.h"
#include "platform/platform.h"

namespace tarvo {

enum class ScreenId { None, MainMenu, Game, Movie, Start, Continue };

// Every screen, and every mode of the movie screen, for tools that name them.
inline constexpr std::array<ScreenId, 5> kScreens{ScreenId::MainMenu, ScreenId::Game, ScreenId::Movie,
                                                  ScreenId::Start, ScreenId::Continue};
inline constexpr std::array<MovieMode, 3> kMovieModes{MovieMode::Attract, MovieMode::Ending, MovieMode::Credits};

// The screen that shows a game's title.
ScreenId screenOf(FirstScreen title);

// "frmMainMenu", "frmMain", "frmShowMovie", "frmGenericStart", "frmGenericContinue"; "" for None.
const char* screenName(ScreenId id);
// "Attract", "Ending", "Credits"; "" for None.
const char* movieModeName(MovieMode mode);

// An observer of what the program does, for tools that trace a game; the player itself has
// none. Values are numbers, booleans or texts.
using TraceValue = std::variant<std::int64_t, double, bool, std::string>;
struct TraceField {
    std::string key;
    TraceValue value;
};
class Trace {
public:
    virtual ~Trace() = default;
    virtual void event(std::string_view kind, std::initializer_list<TraceField> fields) = 0;
};

// What the screens share: the desktop, the one GameState and the program's folder (where
// games and their files live). A screen's own records are its own.
struct Context {
    platform::Platform& platform;
    GameState& game;
    std::filesystem::path folder;
    Trace* trace = nullptr;

    void traceEvent(std::string_view kind, std::initializer_list<TraceField> fields) const {
        if (trace) trace->event(kind, fields);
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

    Context& ctx_;
    ScreenId next_ = ScreenId::None;
};

}  // namespace tarvo
