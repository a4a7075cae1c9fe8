// What the player shows of a video: a picture up to 4K, and only a video with a picture. The
// player, tarvo-check and tarvo-sim refuse every other video with the same words.
//
// The limit: at most 4096 pixels a side and 4096x2304 pixels in all (4K at 16:9, 4096 wide, and
// UHD 3840x2160 fit). The decoder holds a few dozen frames (its reference frames and one a
// thread): at this size that stays well within a desktop's memory, where a much larger picture
// takes the player to gigabytes (scripts/soak-memory.sh measures the largest one shown).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvo::platform {

inline constexpr int kMaxPictureSide = 4096;
inline constexpr std::int64_t kMaxPicturePixels = 4096LL * 2304;

// Why a video with no picture cannot be played (the cause clause of the player's message).
inline constexpr const char* kNoPictureCause = "it has no video stream";

// Why a picture of width x height is refused; nothing when it is within the limit (or its size
// is not known).
inline std::optional<std::string> pictureSizeProblem(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels)
        return std::nullopt;
    return "its picture of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels is larger than the player shows (4K: at most 4096 pixels a side and 4096x2304 in all)";
}

}  // namespace tarvo::platform
