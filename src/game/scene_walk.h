// The scene walk: which event is current, when its window is open, and the resolution of an
// event into its blocks and actions. It knows nothing of the desktop: what it needs of the
// video and the screen goes through a SceneHost. The game screen is one host; the checker
// walks every block with a host that records what the blocks would do to the video.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "game/scene_player.h"

namespace tarvo {

// A fault in a game's files: a script that cannot be read, a value that is no number, a video
// that cannot be opened. Carries the script line where there is one (0 otherwise).
class SceneError : public std::runtime_error {
public:
    SceneError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

class SceneHost {
public:
    virtual ~SceneHost() = default;

    // The video's position in seconds, and moving it.
    virtual double position() = 0;
    virtual void seek(double seconds) = 0;
    // A "play" action, after its seek to from: returns once the video has passed to.
    virtual void playSegment(double from, double to) = 0;
    // A "message" action: returns when the box is closed.
    virtual void showMessage(const std::string& text) = 0;
    // Score or lives have changed. With no lives left the host ends the game; it may leave the
    // walk by throwing, so that the rest of the block is not run.
    virtual void scoreOrLivesChanged() = 0;

    // The current event's window is open at this pass (every pass while it is), or not.
    virtual void windowOpened(int eventLine, const std::string& hint) = 0;
    virtual void windowClosed() = 0;
    // Resolution of the event at eventLine starts, with the input recorded in its window.
    virtual void eventResolved(int eventLine, const std::string& input) = 0;
    // An action is about to run: its keyword (lower case) and its first value.
    virtual void actionRun(std::string_view keyword, const std::string& value) = 0;
    // A fault of the script met while playing, for the game's author.
    virtual void authorReport(int line, const std::string& text) = 0;
    // The positions that the current event's resolution may seek to ("play" and "jump"), those
    // of the blocks that the input recorded so far would run first; told when the event or the
    // input changes. A hint for the video alone: nothing in the walk depends on it.
    virtual void seekTargetsAhead(const std::vector<double>& seconds) { (void)seconds; }
};

class SceneWalk {
public:
    SceneWalk(GameState& game, ScenePlayer& scene, SceneHost& host)
        : game_(game), scene_(scene), host_(host) {}

    // Takes a scene's stored lines (cut into fields here, once per scene).
    void setLines(const SceneLines& lines);
    // The current event: the first in the file whose window starts later than the position.
    // Throws SceneError for an event line met on the way whose times are no numbers; no event
    // is pending then. Without one, eventLine is 200 and the window 0 to 0: a marker, not a
    // window.
    void findNextEvent();
    // Whether findNextEvent found an event (an event on line 200 is one too).
    bool eventPending() const { return pending_; }
    // The window part of a playback tick at the given position: open while the position lies
    // in the window of a pending event; once it has passed, the event is resolved and the next
    // one chosen. Faults of the script are reported to the author; a failed resolution counts
    // as done.
    void windowPass(double position);
    // Runs the blocks of the event at line that match the recorded input, or the miss blocks.
    void resolveEvent(int line);
    // Whether resolving the event at line with the input recorded so far can move the video or
    // leave the scene: a block that would run plays a segment, jumps, changes the lives or
    // shows a message (the video plays on under a box). Nothing is run; a walk past line 200
    // counts as moving.
    bool resolutionMovesVideo(int line);
    // Runs every block of the event at line as if each matched, going on past an action that
    // fails, up to the end of the event's walk: what any resolution of it can do.
    void walkEveryBlock(int line);
    // The infinite-lives assist: a "lifemod" that would leave no life leaves one.
    void setKeepLastLife(bool keep) { keepLastLife_ = keep; }

private:
    struct EventLine {
        int line;
        std::optional<double> start, end;
        std::string startText, endText, hint;
    };

    // Tells the host the current event's seek targets when the event or the input has changed.
    void hintSeekTargets();
    void walk(int line);
    void runBlock(int& n);
    void runAction(int line);
    int nextLine(int n) const;

    GameState& game_;
    ScenePlayer& scene_;
    SceneHost& host_;
    std::vector<EventLine> events_;
    int walkingLine_ = 0;      // the event whose blocks are walked, for messages
    bool everyBlock_ = false;  // walkEveryBlock runs
    bool pending_ = false;     // findNextEvent found an event
    bool probing_ = false;     // resolutionMovesVideo runs: actions are only looked at
    bool probeMoves_ = false;
    bool keepLastLife_ = false;
    int hintedLine_ = -1;      // the event and input whose seek targets the host was told last
    std::string hintedInput_;
};

}  // namespace tarvo
