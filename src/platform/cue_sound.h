// The show-moves assist's cues: a short sound of its own for each of the eight moves, so that a
// player who cannot see the prompt hears which move it is. The directions glide and sit apart in
// the stereo field (Left on the left, Right on the right, Up rising high, Down falling low); the
// buttons are chimes, button N struck N times at a pitch of its own. Made, not read from files,
// so that every backend sounds the same.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvo::platform {

inline constexpr int kCueRate = 48000;

// The cue of a row of the input codes (0 to 7) at rate frames a second: 16-bit stereo,
// interleaved, a quarter to half a second long; empty for another row.
std::vector<std::int16_t> cueSamples(int row, int rate = kCueRate);

}  // namespace tarvo::platform
