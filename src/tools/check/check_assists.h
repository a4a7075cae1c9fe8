// tarvo-check --assists: what the player's assists make of a game. For each scene, whether one
// button passes it (any move pressed counts as the right one, so a scene passes when its best
// way does), and for each window on that way the right move with how long before the window
// it is known, or that the search did not fit and the move is the best of its event alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvo::tools {

// The report, one line a window and a line a scene. nullopt (with *failure set) when the
// definition cannot be read. *passes: every scene passes with one button, each move searched
// and known before its window opens.
std::optional<std::string> assistsReport(const std::filesystem::path& trvPath, bool* passes, std::string* failure);

}  // namespace tarvo::tools
