#include "platform/cue_sound.h"

#include <algorithm>
#include <cmath>

namespace tarvo::platform {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLevel = 0.35 * 32767;  // loud enough over the game's sound, far from clipping

struct Tone {
    double from, to;   // the pitch glides from one to the other, in Hz
    double seconds;
    double pan;        // -1 left, 0 centre, 1 right
};

void addTone(std::vector<double>& left, std::vector<double>& right, std::size_t at, const Tone& tone, int rate,
             bool chime) {
    const auto frames = static_cast<std::size_t>(tone.seconds * rate);
    if (left.size() < at + frames) {
        left.resize(at + frames, 0);
        right.resize(at + frames, 0);
    }
    // Equal-power pan.
    const double angle = (tone.pan + 1) * kPi / 4;
    const double gainLeft = std::cos(angle), gainRight = std::sin(angle);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double share = static_cast<double>(i) / static_cast<double>(frames);
        const double frequency = tone.from + (tone.to - tone.from) * share;
        phase += 2 * kPi * frequency / rate;
        // A chime strikes and dies away, with a bell's partial above it; a glide fades in and
        // out so that it never clicks.
        double value = chime ? (std::sin(phase) + 0.4 * std::sin(2.76 * phase)) * std::exp(-t * 18)
                             : std::sin(phase) * std::min({1.0, share * 20, (1 - share) * 20});
        value *= kLevel / (chime ? 1.4 : 1.0);
        left[at + i] += value * gainLeft;
        right[at + i] += value * gainRight;
    }
}

}  // namespace

std::vector<std::int16_t> cueSamples(int row, int rate) {
    std::vector<double> left, right;
    if (row >= 0 && row < 4) {
        // Button row + 1: that many strikes, each button at its own pitch.
        static const double pitch[] = {784, 988, 1175, 1397};
        const double strike = 0.09;
        for (int n = 0; n <= row; ++n)
            addTone(left, right, static_cast<std::size_t>(n * strike * rate), {pitch[row], pitch[row], 0.25, 0}, rate,
                    true);
    } else if (row >= 4 && row < 8) {
        static const Tone glides[] = {
            {523, 440, 0.25, -1},   // Left
            {659, 784, 0.25, 1},    // Right
            {880, 1320, 0.25, 0},   // Up
            {330, 220, 0.25, 0},    // Down
        };
        addTone(left, right, 0, glides[row - 4], rate, false);
    }
    std::vector<std::int16_t> samples;
    samples.reserve(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        samples.push_back(static_cast<std::int16_t>(std::clamp(left[i], -32767.0, 32767.0)));
        samples.push_back(static_cast<std::int16_t>(std::clamp(right[i], -32767.0, 32767.0)));
    }
    return samples;
}

}  // namespace tarvo::platform
