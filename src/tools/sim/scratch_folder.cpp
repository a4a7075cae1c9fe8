#include "tools/sim/scratch_folder.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "game/definition.h"
#include "game/text_file.h"

namespace tarvo::tools {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const fs::path& game, const fs::path& definition) {
    static int counter = 0;
    std::error_code ec;
    fs::path temp = fs::canonical(fs::temp_directory_path(), ec);
    if (ec) temp = fs::temp_directory_path();
    root_ = temp / ("tarvo-sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_, ec);
    fs::path real = fs::canonical(game, ec);
    if (ec) real = fs::absolute(game, ec).lexically_normal();

    // Down from the file system's root: each folder a real one, its other entries links.
    fs::path at = real.root_path();
    fs::path copy = root_;
    for (const fs::path& part : real.relative_path()) {
        if (part.empty()) continue;
        mirror(at, copy, part);
        at /= part;
        copy /= part;
    }
    mirror(at, copy, {});
    path_ = copy;

    for (const fs::path& written : highScoreFiles(real, definition)) {
        const fs::path inside = written.lexically_relative(real);
        if (inside.empty() || *inside.begin() == "..") continue;
        fs::path from = real, to = path_;
        for (const fs::path& part : inside) {
            from /= part;
            to /= part;
            if (!fs::is_directory(from, ec)) {
                // The player writes only inside the game's folder, links resolved: the scratch
                // holds a copy of the file, not a link to it.
                if (fs::is_symlink(fs::symlink_status(to, ec)) && fs::is_regular_file(from, ec)) {
                    fs::remove(to, ec);
                    fs::copy_file(from, to, ec);
                }
                break;
            }
            // A linked folder becomes a real one; one made for another name stays.
            if (fs::is_symlink(fs::symlink_status(to, ec))) {
                fs::remove(to, ec);
                mirror(from, to, {});
            }
        }
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);  // removes the links, never what they lead to
}

// Makes copy a real folder holding a link to each entry of the folder real, except skip
// (and the scratch itself, when real holds it).
void ScratchFolder::mirror(const fs::path& real, const fs::path& copy, const fs::path& skip) const {
    std::error_code ec;
    fs::create_directories(copy, ec);
    for (const auto& entry : fs::directory_iterator(real, ec)) {
        const fs::path name = entry.path().filename();
        if (name == skip || entry.path() == root_) continue;
        fs::create_symlink(entry.path(), copy / name, ec);
    }
}

// The high-score files that the definition names, found as the player finds them.
std::vector<fs::path> ScratchFolder::highScoreFiles(const fs::path& folder, const fs::path& definition) {
    std::vector<fs::path> files;
    const auto lines = readTextLines(definition);
    if (!lines) return files;
    for (const DefinitionEntry& entry : parseGameDefinition(*lines).entries)
        if (entry.key == DefinitionKey::HighScoreFile && !entry.text.empty())
            files.push_back(resolveGamePath(folder, entry.text));
    return files;
}


}  // namespace tarvo::tools
