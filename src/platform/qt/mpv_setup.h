// How the mpv adapter sets mpv up and words what goes wrong: the options (what mpv may open,
// how it seeks, which video output), the checks made before mpv sees a file, and one text per
// cause of a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/mpv_player.h"

struct mpv_handle;

namespace tarvo::qt {

// The output asked for when none is given: the GPU output where a GPU driver renders, else
// x11; "null" without an X display or without a window to draw in.
std::string defaultVideoOutput(bool onX11, bool hasWindow);

using OptionList = std::vector<std::pair<std::string, std::string>>;
// The player's options, in the order they are set (the mpv program takes them too).
OptionList playerOptions(const MpvOptions& options);

// Sets every option before mpv_initialize. wid 0: no window of ours to draw in.
void applyOptions(mpv_handle* mpv, const MpvOptions& options, std::uint64_t wid);

// Why a file cannot be handed to mpv at all (missing, a folder, a FIFO or device, empty),
// else nothing. Such files are never opened: a FIFO would block mpv for good.
std::optional<std::string> refusal(const std::string& file);

// The cause of a failure to open, for an mpv error code, as a clause without the file's name.
std::string causeOf(int mpvError, const std::string& file);

// Opens the file in place of the current one, at start when given; sets entryId to mpv's
// playlist entry for it. An mpv error code, or 0.
int loadFile(mpv_handle* mpv, const std::string& file, std::optional<double> start, std::int64_t& entryId);

struct Tracks {
    bool video = false;  // a video track
    std::int64_t width = 0, height = 0;  // of the first video track's picture (0: not known)
};
Tracks readTracks(mpv_handle* mpv);
// Why the open file's tracks are not played, in the words of the authoring tools: no picture, or
// one larger than 4K (platform/picture_limit.h); nothing when they are.
std::optional<std::string> refusedPicture(mpv_handle* mpv);

// Sets mpv's zoom so that a picture (its size in the two properties named) smaller than the
// player's area at the layout's own size is not stretched.
void fitPicture(mpv_handle* mpv, const char* widthProperty, const char* heightProperty, QSize area);

// Says once per program on standard error which output draws the videos, and why.
void reportVideoOutput(const std::string& requested, const std::string& running);

}  // namespace tarvo::qt
