// One run of tarvo-sim inside the simulator: the program's screens on the simulated desktop,
// the input script applied to them, and what the run observed. Its state at each opening of
// the game screen can be saved and taken up again (see SceneStart).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/screen.h"
#include "tools/sim/game_high_scores.h"
#include "tools/sim/run_state.h"
#include "tools/sim/simulation.h"
#include "tools/sim/trace_writer.h"

namespace tarvo::tools {

class Simulation : public Observer {
public:
    Simulation(const std::filesystem::path& trvPath, const InputScript& script, const SimOptions& options,
               std::ostream* out);
    SimResult run(const SceneStart* from);
    void observe(const Observation& observation) override;

private:
    void play(ScreenId first);

    // Each video plays as long as its file lasts and fails as the player fails on it, unless
    // every video is taken as playing without end.
    void useVideos();
    const media::VideoProbe& probed(const std::string& path);
    void emit(std::string_view kind, std::initializer_list<TraceField> fields);
    void opened(const ScreenOpened& o);

    // The solver has seen what it asked for: stop at this boundary.
    bool enoughResolutions();
    void resolved(int line, const std::string& input);
    void closeResolution();
    int crossingsOf(const std::string& lowerScene, double at) const;

    // Every virtual ms: follow the game screen's video and fire the "reaches" rules whose
    // position it has passed since the last ms.
    void watch();

    // New work goes after all scheduled so far; restored work keeps its place.
    void schedule(PendingInput work, bool restored = false);
    void setHeld(const InputName& input, bool held);
    void apply(const InputAction& a);
    std::shared_ptr<const RunState> saveState();
    SceneStart save() { return {visit_ + 1, static_cast<int>(resolutions_.size()), saveState()}; }
    void restore(const RunState& state);

    const InputScript& script_;
    const SimOptions& options_;
    std::filesystem::path gameFolder_;
    GameHighScores highScores_;
    sim::SimPlatform sim_;
    GameState game_;
    ScenePlayer scene_;
    SceneLines lines_{};
    Context ctx_;
    std::string trvName_;
    std::optional<TraceWriter> writer_;
    std::vector<std::string> ruleNames_;  // in lower case
    std::map<std::string, media::VideoProbe> probes_;

    RunEnd end_ = RunEnd::None;
    bool played_ = false;
    std::vector<PendingInput> pending_;
    std::uint64_t nextOrder_ = 0;
    int visit_ = 0;
    std::string visitScene_;           // in lower case; "" off the game screen
    std::vector<std::size_t> visitRules_;  // its "reaches" rules
    // The game screen's window and video, looked up once it has opened; they live until the
    // next screen opens.
    sim::SimWindow* gameWindow_ = nullptr;
    sim::SimMediaPlayer* gameVideo_ = nullptr;
    std::optional<double> previous_;
    int windowLine_ = 0;
    bool resolutionOpen_ = false;
    std::vector<Resolution> resolutions_;
    std::vector<int> crossings_, fired_;
    std::vector<std::string> opened_;
    bool scriptMessage_ = false;  // the next box is a script's "message"
    std::vector<std::string> notices_;
    std::vector<PlayedStretch> stretches_;
    std::vector<SceneStart> sceneStarts_;
};


}  // namespace tarvo::tools
