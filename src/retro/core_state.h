// A save state as bytes and back. A state comes from outside (a file, a netplay peer, an edit),
// so reading it is two steps: decodeState() takes the bytes apart, refusing what is not a state
// of this format at all; CoreSession then checks every field against the game it is loaded into.
//
// The format: "TARVOST" and the version digit, the content's hash, then the fields in the order
// of encodeState(). Version 1 kept the scene's video as a full path; version 2 keeps it relative
// to the game's folder, so a state goes with a game whose folder moved. Both are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "retro/core_run.h"

namespace tarvo::retro {

inline constexpr int kStateVersion = 2;
inline constexpr int kOldestStateVersion = 1;

// Frames a state may hold since the opening of its screen: six hours at 60 a second.
inline constexpr std::int64_t kMostFramesSinceOpening = 6LL * 3600 * 60;

struct SavedState {
    int version = kStateVersion;
    std::uint64_t contentHash = 0;
    std::int64_t frame = 0;  // the frame the state was saved after
    bool ended = false, left = false;
    CoreSession::Checkpoint at;
    std::vector<InputChange> changes;  // since the checkpoint, in frame order
};

std::string encodeState(const SavedState& state);
// Empty, with *reason, for bytes that are no state of a known version.
std::optional<SavedState> decodeState(const void* data, std::size_t size, std::string* reason);

}  // namespace tarvo::retro
