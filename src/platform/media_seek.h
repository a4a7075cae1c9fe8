// How far before a position the player starts an exact seek in a video file, by what the file
// holds: the one rule that the player's mpv adapter follows and tarvo-check warns by.
#pragma once

#include <string>
#include <vector>

namespace tarvo::platform {

// The lead of exact seeks in streams without an index of their keyframes (MPEG program,
// transport and elementary streams): their demuxer seeks by searching for time stamps and can
// land anywhere in a GOP, so the seek starts this much earlier.
inline constexpr double kUnindexedSeekLeadSeconds = 1.0;
// With that lead, every frame of such a stream was found exactly where keyframes lay up to this
// far apart (the usual MPEG-2 GOP of 12 or 15 frames, and 24 frames at 29.97 fps); a second
// apart, the frame just before each keyframe showed as the keyframe.
inline constexpr double kUnindexedExactGopSeconds = 0.8;

// A seek that lands this many frames or fewer after a keyframe is quick: the player decodes
// only those frames before the picture moves on. Beyond it the checker warns and the player
// primes a second decoder on the position ahead of time.
inline constexpr int kSlowSeekFrames = 15;

// How many frames after the last keyframe at or before `seconds` the position lies (keyframes
// ascending, in seconds, at `framesPerSecond`); -1 when the rate or keyframes are unknown or no
// keyframe lies before it. *keyframe, when given, takes that keyframe's position.
long framesAfterKeyframe(const std::vector<double>& keyframes, double framesPerSecond, double seconds,
                         double* keyframe = nullptr);

// Whether a seek to `seconds` waits for more than kSlowSeekFrames frames to be decoded.
inline bool seeksSlowly(const std::vector<double>& keyframes, double framesPerSecond, double seconds) {
    return framesAfterKeyframe(keyframes, framesPerSecond, seconds) > kSlowSeekFrames;
}

// kUnindexedSeekLeadSeconds for a file whose first bytes show such a stream, else 0 (the
// player's own lead holds).
double seekOffsetFor(const std::string& file);

}  // namespace tarvo::platform
