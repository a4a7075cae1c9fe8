/*
 * Plays cues by queueing their samples on SDL's default output device, which open() starts once
 * and the destructor closes.
 */
#include "platform/qt/sdl_cues.h"

#include <SDL.h>

#include <vector>

#include "platform/cue_sound.h"

namespace tarvo::qt {

SdlCues::~SdlCues() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlCues::open() {
    if (tried_) return device_ != 0;
    // Set before the attempt, so that a failed one is not repeated at each cue.
    tried_ = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = platform::kCueRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    // Without a callback SDL plays from its queue; allowing no changes makes it convert from this
    // format itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlCues::play(int row) {
    const std::vector<std::int16_t> samples = platform::cueSamples(row);
    if (samples.empty() || !open()) return;
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples.data(), static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t)));
}

}  // namespace tarvo::qt
