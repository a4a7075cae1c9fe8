// tarvo-check: reads a game's definition and scene scripts exactly as the player does and
// reports what the player would refuse or fail on (errors) and what it accepts although the
// author surely meant something else (warnings).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/scene_script.h"

namespace tarvo::tools {

struct Finding {
    std::string file;  // as the report names it: the definition path as given, scripts beside it
    int line = 0;      // 1-based; 0 for a finding about the whole file
    bool error = false;
    std::string message;
};

struct CheckResult {
    std::vector<Finding> findings;  // in file order: the definition, then the scenes in list order
    int errors = 0;
    int warnings = 0;
    int files = 0;  // the definition and the scene scripts that were read
};

// Checks the game whose definition is trvPath. nullopt (with *failure set) when the definition
// itself cannot be read.
std::optional<CheckResult> checkGame(const std::filesystem::path& trvPath, std::string* failure);

// "FILE:LINE: error: MESSAGE" (no ":LINE" for a finding about the whole file).
std::string formatFinding(const Finding& finding);
// "2 errors, 1 warning in 4 files" and the like.
std::string summaryLine(const CheckResult& result);

// ---- the parts, for the tests and for each other ----

// Where a file that a game names is found, and whether its name matches only when letter case
// is ignored.
struct FileLookup {
    bool exists = false;
    bool caseDiffers = false;
    std::string diskName;  // the name as it is on disk, relative to the folder
};
FileLookup lookUpGameFile(const std::filesystem::path& folder, const std::string& name);

// The known keyword that an unknown one was probably meant to be ("" when none is close).
std::string closeKeyword(const std::string& lowerKeyword, const std::vector<std::string>& known);

// A number of seconds as the author would write it: "7.5", "12".
std::string formatSeconds(double seconds);

// Findings of one scene script; isFirstScene says whether an earlier scene can have set a video.
void checkSceneScript(const std::filesystem::path& folder, const std::string& reportName,
                      const std::vector<std::string>& lines, bool isFirstScene,
                      std::vector<Finding>& out);

}  // namespace tarvo::tools
