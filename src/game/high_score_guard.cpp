/*
 * Decides whether a path may become a game's high-score file and answers with a reason, where an
 * empty string means no objection. highScoreTargetRefusal compares the path with the program's
 * files, then with the list that gameOwnFiles gathers from the parsed definition, and looks into
 * the file itself last. That last test, highScoreTextProblem, also stands alone: the file store
 * repeats it under its lock before a write. Nothing is remembered between calls, so an answer
 * describes the disk only as it was then.
 */
#include "game/high_score_guard.h"

#include <algorithm>
#include <system_error>

#include "game/ascii.h"
#include "game/high_score.h"
#include "game/scene_script.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWithout = "; the game is played without a high-score file";

// The program and its tools, as they are named beside it.
constexpr const char* kProgramFiles[] = {"tarvo", "tarvo-check", "tarvo-sim"};

// A path as it is compared: links resolved, in small letters (the player finds game files
// whatever their letter case, so "G.TRV" and "g.trv" are one file to it).
std::string comparable(const fs::path& path) {
    std::error_code ec;
    // The file may not exist yet: weakly_canonical resolves the part of the path that does and
    // normalizes the rest, where canonical would fail.
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) resolved = path.lexically_normal();
    return lowerAscii(files::textOf(resolved.make_preferred()));
}

bool isProgramFile(const fs::path& path) {
    // Copied from Windows, the program's files end in ".exe".
    std::string name = lowerAscii(files::textOf(path.filename()));
    // The name is already in small letters, so "TARVO-SIM.EXE" is cut from 13 characters to the 9
    // of "tarvo-sim" and matches.
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    const bool named = std::any_of(std::begin(kProgramFiles), std::end(kProgramFiles),
                                   [&](const char* program) { return name == program; });
    if (named) return true;
    // The name test misses a renamed program, so the running file itself is compared too; an empty
    // path matches nothing.
    const fs::path self = files::runningProgram();
    return !self.empty() && comparable(self) == comparable(path);
}

}  // namespace

std::string highScoreTextProblem(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return {};
    // Tested before the read, so a larger file is refused by its size alone: 256 bytes pass, 257
    // do not.
    if (size > kMaxHighScoreFileBytes) return "a file of " + std::to_string(size) + " bytes";
    const auto line = readFirstLine(path);
    if (!line) return "a file that cannot be read";
    // find_first_not_of gives npos for an empty line as well as for one of blanks and tabs, so
    // both count as replaceable.
    if (line->find_first_not_of(" \t") == std::string::npos || parseHighScore(*line)) return {};
    return "a file whose first line is " + quoteText(*line);
}

std::vector<fs::path> gameOwnFiles(const fs::path& folder, const std::string& definitionName,
                                   const DefinitionParse& parse) {
    std::vector<fs::path> files{resolveGamePath(folder, definitionName)};
    for (const DefinitionEntry& entry : parse.entries) {
        switch (entry.key) {
            case DefinitionKey::AttractFile:
            case DefinitionKey::EndingFile:
            case DefinitionKey::CreditsFile:
                if (!entry.text.empty()) files.push_back(resolveGamePath(folder, entry.text));
                break;
            case DefinitionKey::Scene: {
                if (entry.text.empty()) break;
                const fs::path script = resolveGamePath(folder, entry.text);
                // Listed before it is read, so a script that cannot be read is still protected;
                // only its video stays unknown.
                files.push_back(script);
                if (const auto lines = readTextLines(script)) {
                    const SceneScript parsed = parseSceneScript(*lines);
                    if (!parsed.videoFile.empty()) files.push_back(resolveGamePath(folder, parsed.videoFile));
                }
                break;
            }
            default: break;
        }
    }
    return files;
}

std::string highScoreTargetRefusal(const std::string& name, const fs::path& path,
                                   const std::vector<fs::path>& ownFiles) {
    if (isProgramFile(path)) return quoteText(name) + " is the program or one of its tools" + kWithout;
    const std::string key = comparable(path);
    for (const fs::path& own : ownFiles)
        if (comparable(own) == key)
            return quoteText(name) + " is one of the game's own files (its definition, a scene script, a movie or a video)" + kWithout;
    if (const std::string problem = highScoreTextProblem(path); !problem.empty())
        return quoteText(name) + " holds no high score (" + problem + ") and is not replaced" + kWithout;
    return {};
}

}  // namespace tarvo
