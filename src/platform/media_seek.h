// How far before a position the player starts an exact seek in a video file, by what the file
// holds: the one rule that the player's mpv adapter follows and tarvo-check warns by.
#pragma once

#include <string>

namespace tarvo::platform {

// The lead of exact seeks in streams without an index of their keyframes (MPEG program,
// transport and elementary streams): their demuxer seeks by searching for time stamps and can
// land anywhere in a GOP, so the seek starts this much earlier.
inline constexpr double kUnindexedSeekLeadSeconds = 1.0;
// With that lead, every frame of such a stream was found exactly where keyframes lay up to this
// far apart (the usual MPEG-2 GOP of 12 or 15 frames, and 24 frames at 29.97 fps); a second
// apart, the frame just before each keyframe showed as the keyframe.
inline constexpr double kUnindexedExactGopSeconds = 0.8;

// kUnindexedSeekLeadSeconds for a file whose first bytes show such a stream, else 0 (the
// player's own lead holds).
double seekOffsetFor(const std::string& file);

}  // namespace tarvo::platform
