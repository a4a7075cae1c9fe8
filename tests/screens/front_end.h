// Helpers for the front-end screen tests: a factory that builds the listed front-end screens
// for real (the others are stubs that end the run), a log of label texts and a trace recorder.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "screens/frmGenericContinue.h"
#include "screens/frmGenericStart.h"
#include "screens/frmMainMenu.h"
#include "screens/frmShowMovie.h"
#include "support/observation_record.h"
#include "support/sim_rig.h"

namespace tarvo::testing {

inline bool samePlace(const platform::Rect& a, const platform::Rect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

inline ScreenFactory frontEnd(ScreenSet real) {
    return [real](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
        if (std::find(real.begin(), real.end(), id) == real.end()) return nullptr;
        switch (id) {
            case ScreenId::MainMenu: return std::make_unique<frmMainMenu>(c);
            case ScreenId::Movie: return std::make_unique<frmShowMovie>(c);
            case ScreenId::Start: return std::make_unique<frmGenericStart>(c);
            case ScreenId::Continue: return std::make_unique<frmGenericContinue>(c);
            default: return nullptr;
        }
    };
}

// Every text that one label of one window was given, in order, with the virtual time of each
// (a text set again unchanged is not logged).
class LabelLog {
public:
    LabelLog(sim::SimPlatform& sim, std::string window, std::string label) {
        sim.onLabelText = [this, &sim, window, label](const std::string& w, const std::string& l,
                                                      const std::string& text) {
            if (w != window || l != label) return;
            texts.push_back(text);
            times.push_back(sim.now());
        };
    }
    std::vector<std::string> texts;
    std::vector<std::int64_t> times;
};

}  // namespace tarvo::testing
