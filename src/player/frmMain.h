// The game screen: plays one scene of a game. It loads the scene script, plays the scene's
// stretch of video, opens and closes the input windows of its events on the video's own
// position, records the player's input, resolves each event into actions and keeps the score
// line. Opened afresh for every scene; what lives across scenes is in ctx.scene.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/runtime/screen.h"
#include "platform/window.h"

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

class frmMain : public Screen {
public:
    explicit frmMain(Context& context);
    ~frmMain() override;

protected:
    // Opening sequence (input.cpp).
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    // scene_script.cpp
    void startScene();
    void loadSceneScript(const std::filesystem::path& path);
    void findNextEvent();

    // playback.cpp
    void mediaTimer_Timer();
    void tick();
    void sceneEnded();
    void lblTimer_Change();
    // Tells a tracing tool that a window opened (its event line) or closed (0).
    void traceWindow(std::int16_t openLine);
    // One line "script:line: what" on the error output for game authors; a repeat of the
    // previous report is left out.
    void reportToAuthor(int line, const std::string& text);

    // actions.cpp
    void resolveEvent(std::int16_t line);
    void runBlock(int& n);
    void runAction(int line);
    void playSegment(double from, double to);

    // input.cpp
    void Form_Unload();
    // Returns only when joystick 0 answers; otherwise tells the user and closes the screen.
    void checkJoystick();
    void pollKeyboard();
    void pollJoystick();
    // Stops the scene with a message while joystick 0 does not answer; goes on when it does.
    void holdForJoystick(bool gone);
    void recordInput(int row);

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

    std::string scriptName_;  // the scene script as the game names it, for messages
    std::string lastReport_;
    int resolvingLine_ = 0;   // the event line being resolved, for messages
    std::int16_t tracedOpen_ = 0;  // the event line whose window was traced as open
    bool inTick_ = false;     // a tick runs: a due tick meanwhile is skipped
    bool joystickGone_ = false;  // the scene stands still until the joystick answers again
    bool tickWasOn_ = false;     // whether the tick ran when it went
};

}  // namespace tarvo
