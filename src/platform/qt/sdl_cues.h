// The show-moves cues on the desktop's sound, through SDL's audio (SDL is there for the pad).
// The device opens at the first cue; one that cannot open leaves the cues silent.
#pragma once

#include <cstdint>

namespace tarvo::qt {

class SdlCues {
public:
    SdlCues() = default;
    ~SdlCues();
    SdlCues(const SdlCues&) = delete;
    SdlCues& operator=(const SdlCues&) = delete;

    // Plays the cue of a row of the input codes; a cue still playing is cut short.
    void play(int row);

private:
    bool open();
    std::uint32_t device_ = 0;
    bool tried_ = false;
};

}  // namespace tarvo::qt
