// A game screen on the simulated desktop: a game of a few scene scripts in a temporary folder,
// a record of everything the screen traced and wrote, and helpers that turn video positions of
// the first scene into virtual times.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "player/frmMain.h"
#include "support/observation_record.h"
#include "support/sim_rig.h"

namespace tarvo::testing {

struct LabelChange {
    std::int64_t t = 0;
    std::string label;
    std::string text;
};

class PlayerTest : public ::testing::Test {
protected:
    // The simulated player connects for this long after the URL is set; the first tick after
    // it moves the video to the scene's start, so video position p (scene start s) plays at
    // virtual time kConnect + (p - s) * 1000 in the first scene.
    static constexpr std::int64_t kConnect = 30;

    PlayerTest() : trace([this] { return rig.sim.now(); }) {
        rig.ctx.observer = &trace;
        rig.touch("v.avi");
        rig.sim.onLabelText = [this](const std::string& window, const std::string& label,
                                     const std::string& text) {
            if (window == "frmMain") labels.push_back({rig.sim.now(), label, text});
        };
        GameState& game = rig.game;
        game.gameName = "Test";
        game.lives = 3;
        game.startLives = 3;
        game.continuesLeft = 0;
    }

    // Writes the scripts as s1.txt, s2.txt, ... and makes them the game's scene list, with the
    // first scene current.
    void scenes(const std::vector<std::string>& scripts) {
        GameState& game = rig.game;
        game.sceneCount = static_cast<std::int16_t>(scripts.size());
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            const std::string name = "s" + std::to_string(i + 1) + ".txt";
            rig.write(name, scripts[i]);
            game.sceneFiles[i + 1] = name;
        }
        game.sceneIndex = 1;
        game.currentScene = game.sceneFiles[1];
    }

    // Runs the game screen for real (for every scene); every other screen is a stub that
    // ends the run. Returns the screens opened, in order.
    std::vector<ScreenId> play(std::int64_t limitMs = 600'000) {
        rig.run(ScreenId::Game,
                [](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
                    if (id == ScreenId::Game) return std::make_unique<frmMain>(c);
                    return nullptr;
                },
                limitMs);
        return rig.opened;
    }

    // Joystick 0 attached and centred, with axes up to 1000 (X) and 800 (Y).
    void SimJoystickSetup() {
        sim::SimJoystick& joystick = rig.sim.simJoystick();
        joystick.xMax = 1000;
        joystick.yMax = 800;
        joystick.attach();
    }

    // Virtual time at which the first scene's video reaches position p.
    static std::int64_t at(double p, double sceneStart = 0) {
        return kConnect + static_cast<std::int64_t>((p - sceneStart) * 1000.0 + 0.5);
    }

    // The texts a label was given, in order, with consecutive repeats left out.
    std::vector<std::string> textsOf(const std::string& label) const {
        std::vector<std::string> texts;
        for (const LabelChange& change : labels)
            if (change.label == label && (texts.empty() || texts.back() != change.text))
                texts.push_back(change.text);
        return texts;
    }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const sim::SimMessage& message : rig.sim.messages()) texts.push_back(message.text);
        return texts;
    }

    SimRig rig;
    RecordingTrace trace;
    std::vector<LabelChange> labels;
};

}  // namespace tarvo::testing
