// The game screen: plays one scene of a game. It loads the scene script, plays the scene's
// stretch of video, opens and closes the input windows of its events on the video's own
// position, records the player's input, resolves each event into actions and keeps the score
// line. Opened afresh for every scene; what lives across scenes is in its ScenePlayer record.
// The rules of the walk over the script are the game layer's (SceneWalk); the screen is its
// host: the video, the labels, the boxes and the trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/right_move.h"
#include "game/scene_player.h"
#include "game/scene_walk.h"
#include "platform/window.h"
#include "runtime/screen.h"

namespace tarvo {

class frmMain : public Screen, private SceneHost {
public:
    // scene is the game screen's record, which outlives every opening of the screen.
    frmMain(Context& context, ScenePlayer& scene);
    ~frmMain() override;

protected:
    // Opening sequence (input.cpp).
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    // scene_script.cpp
    void startScene();
    void loadSceneScript(const std::filesystem::path& path);

    // playback.cpp
    void mediaTimer_Timer();
    void tick();
    void sceneEnded();
    void lblTimer_Change();
    // Where the video is to hold before the screen acts: the current window's end when its
    // resolution can move the video, and the scene's end.
    std::optional<double> holdPoint();
    // Tells a tracing tool that a window opened (its event line) or closed (0).
    void traceWindow(std::int16_t openLine);

    // scene_host.cpp: what the scene walk needs of the screen.
    double position() override;
    void seek(double seconds) override;
    void playSegment(double from, double to) override;
    void showMessage(const std::string& text) override;
    void scoreOrLivesChanged() override;
    void windowOpened(int eventLine, const std::string& hint) override;
    void windowClosed() override;
    void eventResolved(int eventLine, const std::string& input) override;
    void actionRun(std::string_view keyword, const std::string& value) override;
    // One line "script:line: what" for game authors, through the platform; a repeat of the
    // previous report is left out.
    void authorReport(int line, const std::string& text) override;
    // Kept for hintTargets.
    void seekTargetsAhead(const std::vector<double>& seconds) override;
    // Tells the player the current event's targets when they have changed, and the next
    // opening once the scene's change is near: a target of the current event at or past the
    // scene's end, or the end itself within a few seconds of the position. A scene without an
    // end time ends with its file, whose length the screen does not know: not hinted.
    void hintTargets(double position);
    struct Opening {
        std::string path;
        double start = 0;
    };
    // What the game screen or the movie screen opens after this scene: the next scene's video
    // at its start, else the ending or the attract movie. Read once a scene; nothing when the
    // next scene's script cannot be read (its own start reports that).
    const std::optional<Opening>& nextOpening();

    // input.cpp
    void Form_Unload();
    // Returns only when joystick 0 answers; otherwise tells the user and closes the screen.
    void checkJoystick();
    void pollKeyboard();
    void pollJoystick();
    // Stops the scene with a message while joystick 0 does not answer; goes on when it does.
    void holdForJoystick(bool gone);
    // A press of the player's own: recorded as the assists count it.
    void recordPress(int row);
    void recordInput(int row);

    // assist.cpp: the assists, each a no-op while it is off.
    // After the window pass: the right move of an event that has just become pending.
    void decideMove(double position);
    // Wait for me: at the end of a window with no move, holds the video and keeps the window
    // open; true while it holds (the tick goes no further).
    bool waitForMove(double position);
    // Slower windows: the video's speed for this position.
    void paceWindow(double position);
    // Watch: the right move while a window is open; a key of the player's own hands back.
    void watchPass(bool playerPressed);
    // Show the move: the mark over the picture and its cue, as the window opens and closes.
    void showMove(bool open);
    // The row of the input codes that one-button records for a press of row.
    int assistedRow(int row) const;

    // hud.cpp
    void updateHud();
    // Shows a fault of the game's files to the user and ends the game as after the last life
    // with no continue left; never returns.
    [[noreturn]] void endOnError(const std::string& text);
    // The end of a game without a continue: the attract movie when there is one, else the
    // start screen.
    [[noreturn]] void endGame();
    // "scene1.txt, line 4: " for messages that point an author at a script line.
    std::string where(int line) const;

    ScenePlayer& scene_;
    SceneWalk walk_;
    std::unique_ptr<platform::Window> window_;
    platform::MediaPlayer* mediaMain = nullptr;
    platform::Timer* mediaTimer = nullptr;
    platform::Label* lblScore = nullptr;
    platform::Label* lblHiScore = nullptr;
    platform::Label* lblLives = nullptr;
    platform::Label* lblHint = nullptr;
    platform::Label* lblEndTime = nullptr;
    platform::Label* lblEvent = nullptr;
    platform::Label* lblTimer = nullptr;
    platform::Label* lblKeys = nullptr;
    platform::Label* lblMove = nullptr;  // show-moves: the right move's mark over the picture

    std::string scriptName_;  // the scene script as the game names it, for messages
    std::string lastReport_;
    std::int16_t tracedOpen_ = 0;  // the event line whose window was traced as open
    int probedLine_ = -1;     // the event and input whose resolution was looked at last
    std::string probedInput_;
    bool probedMoves_ = false;
    std::vector<double> eventTargets_;  // the current event's seek targets, as the walk told them
    bool targetsChanged_ = false;       // not yet told to the player
    bool nextHinted_ = false;           // the player was told the next opening
    bool nextLooked_ = false;           // nextOpening has read the next scene's script
    std::optional<Opening> next_;
    bool inTick_ = false;     // a tick runs: a due tick meanwhile is skipped
    bool joystickGone_ = false;  // the scene stands still until the joystick answers again
    bool tickWasOn_ = false;     // whether the tick ran when it went
    std::unique_ptr<RightMoves> moves_;  // the scene's right moves, for assists that need them
    RightMove move_;                     // for the pending event
    bool moveStale_ = true;              // an event has been resolved since move_ was decided
    std::optional<std::int64_t> waitSince_;  // wait for me: when the hold began
    double speed_ = 1;
    bool moveShown_ = false;
};

}  // namespace tarvo
