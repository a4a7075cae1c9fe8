// Writing the files that the program keeps for a game (high scores): only inside the game's
// folder, and always whole.
#pragma once

#include <filesystem>
#include <string>

namespace tarvo {

// True when path, with every link on its way and at its end resolved, lies inside folder (also
// resolved): the rule for every file that the program writes for a game. A link that leads out,
// a dangling link or a link loop on the way counts as outside; parts of the path that do not
// exist yet are taken as written.
bool liesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// Replaces the file's whole content atomically: a temporary file beside it, then a rename.
// False (with *error set) when it cannot be written; the old file is then left as it was.
bool writeTextFileAtomic(const std::filesystem::path& path, const std::string& content,
                         std::string* error = nullptr);

// Removes the temporary files that writeTextFileAtomic for this path left behind when it was
// killed between its start and the rename (run it where no such write can be under way).
void removeLeftoverTemporaryFiles(const std::filesystem::path& path);

}  // namespace tarvo
