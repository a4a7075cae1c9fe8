/*
 * Finds the games that the menu can offer and gives each a name that tells it apart.
 * standardLibrary or folderLibrary first turns the environment and the given folders into a
 * Library, which holds only paths and has not looked for games. listGames then walks those folders
 * and the subfolders of the shelves, drops repeated folders, sorts what it found and adds folder
 * names to equal file names. The order in which folders enter the Library matters, since it
 * decides which spelling of a repeated folder is kept and how equal names are ordered.
 */
#include "game/library.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "game/ascii.h"
#include "system/files.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// A relative or empty value is treated like an unset variable, so callers need only test for an
// empty path.
fs::path absoluteOrEmpty(const char* value) {
    if (!value || value[0] != '/') return {};
    return fs::path(value);
}

bool isRegularFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec);
}

bool endsWithTrv(const std::string& name) {
    // The length test keeps out a file named just ".trv" and keeps size() - 4 from wrapping on
    // shorter names.
    return name.size() > 4 && equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".trv");
}

// The subfolders of a shelf, sorted so that the list does not depend on the disk's order.
std::vector<fs::path> subfolders(const fs::path& shelf) {
    std::vector<fs::path> found;
    std::error_code ec;
    // A shelf that is missing or cannot be opened sets ec, so the loop does not run and the result
    // is empty.
    for (fs::directory_iterator it(shelf, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which would end the loop: an entry whose type cannot be read is
        // skipped and the rest are still visited.
        std::error_code typeError;
        if (it->is_directory(typeError)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A folder as the user would write it: the home folder as "~".
std::string shownFolder(const fs::path& folder, const fs::path& home) {
    const std::string text = files::textOf(folder.lexically_normal());
    const std::string prefix = home.empty() ? std::string() : files::textOf(home.lexically_normal());
    // The character after the prefix must be "/" or the end: with the home /home/a,
    // "/home/a/games" becomes "~/games" but "/home/ab/games" stays as it is. A home of "/" is
    // never shortened.
    if (!prefix.empty() && prefix != "/" && text.rfind(prefix, 0) == 0 &&
        (text.size() == prefix.size() || text[prefix.size()] == '/'))
        return "~" + text.substr(prefix.size());
    return text;
}

// The folder's own name, also when it is written with a "/" at its end.
std::string folderName(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    // Normalized, "games/demo/" still ends in "/" and has no file name; its parent_path is
    // "games/demo", which gives "demo".
    if (!normal.has_filename()) normal = normal.parent_path();
    return files::textOf(normal.filename());
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lowerAsciiChar(x) < lowerAsciiChar(y); });
}

}  // namespace

fs::path userDataHome(const Environment& env) {
    if (fs::path data = absoluteOrEmpty(env("XDG_DATA_HOME")); !data.empty()) return data;
    if (fs::path home = absoluteOrEmpty(env("HOME")); !home.empty()) return home / ".local" / "share";
    return {};
}

std::vector<fs::path> systemDataFolders(const Environment& env) {
    std::vector<fs::path> folders;
    const char* dirs = env("XDG_DATA_DIRS");
    // The defaults replace an unset or empty variable only; a list of nothing but relative folders
    // gives an empty result.
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t from = 0;
    // "<=" lets the part after the last colon be seen, even an empty one. "/a::b" gives "/a", ""
    // and "b", of which only "/a" is kept; then from is 6, past the size of 5, and the loop ends.
    while (from <= list.size()) {
        std::size_t end = list.find(':', from);
        if (end == std::string::npos) end = list.size();
        const std::string part = list.substr(from, end - from);
        if (!part.empty() && part[0] == '/') folders.emplace_back(part);
        from = end + 1;
    }
    return folders;
}

Library standardLibrary(const fs::path& programFolder, const Environment& env,
                        const std::vector<fs::path>& extraFolders) {
    Library library;
    library.folders.push_back(programFolder);
    library.home = absoluteOrEmpty(env("HOME"));
    // Without a data folder userShelf stays empty, and emptyLibraryText then points beside the
    // program instead.
    if (const fs::path data = userDataHome(env); !data.empty()) {
        library.userShelf = data / "tarvo" / "games";
        library.shelves.push_back(library.userShelf);
    }
    for (const fs::path& data : systemDataFolders(env)) library.shelves.push_back(data / "tarvo" / "games");
    for (const fs::path& extra : extraFolders) {
        library.folders.push_back(extra);
        library.shelves.push_back(extra);
    }
    return library;
}

Library folderLibrary(const fs::path& folder, const Environment& env, const std::vector<fs::path>& extraFolders) {
    std::error_code ec;
    fs::path full = fs::absolute(folder, ec);
    if (ec) full = folder;
    // The members are filled in order: folders, shelves, userShelf, home. The folder is listed
    // both for its own games and as a shelf for its subfolders.
    Library library{{full}, {full}, full, absoluteOrEmpty(env("HOME"))};
    for (const fs::path& extra : extraFolders) {
        library.folders.push_back(extra);
        library.shelves.push_back(extra);
    }
    return library;
}

std::vector<LibraryGame> listGames(const Library& library) {
    std::vector<fs::path> folders = library.folders;
    for (const fs::path& shelf : library.shelves)
        for (fs::path& sub : subfolders(shelf)) folders.push_back(std::move(sub));

    std::vector<LibraryGame> games;
    std::set<fs::path> seen;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::path key = fs::weakly_canonical(folder, ec);
        if (ec) key = folder.lexically_normal();
        // The key only detects repeats; the games keep the path under which their folder was first
        // met.
        if (!seen.insert(key).second) continue;
        // The iterator's constructor sets ec anew, so an error left by weakly_canonical does not
        // stop the listing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = files::textOf(it->path().filename());
            if (endsWithTrv(name) && isRegularFile(*it)) games.push_back({folder, name, name});
        }
    }
    // Sorted by name; of equal names, in the library's order (the user's own shelf first).
    std::stable_sort(games.begin(), games.end(), [](const LibraryGame& a, const LibraryGame& b) {
        if (lessIgnoringCase(a.fileName, b.fileName)) return true;
        // Names that differ only in case are ordered by their exact bytes. Without this,
        // "Demo.trv", "demo.trv", "Demo.trv" would count as equal and keep that order, and the two
        // exact twins would not be neighbours for the grouping below.
        return !lessIgnoringCase(b.fileName, a.fileName) && a.fileName < b.fileName;
    });
    // Games of one file name lie next to each other now: each run of them shows their folders,
    // by the folders' own names where those tell them apart, else in full.
    for (std::size_t first = 0, end = 0; first < games.size(); first = end) {
        for (end = first + 1; end < games.size() && games[end].fileName == games[first].fileName;) ++end;
        if (end - first < 2) continue;
        std::set<std::string> names;
        for (std::size_t i = first; i < end; ++i) names.insert(folderName(games[i].folder));
        // The set drops repeats, so its size equals the run's length only if all folder names
        // differ. Folders /x/pier and /y/pier give one name for two games, so both are shown in
        // full; an empty name forces that too.
        const bool byName = names.size() == end - first && !names.count("");
        for (std::size_t i = first; i < end; ++i)
            games[i].shownName = games[i].fileName + " (" +
                                 (byName ? folderName(games[i].folder) : shownFolder(games[i].folder, library.home)) + ")";
    }
    return games;
}

std::string emptyLibraryText(const Library& library) {
    if (library.userShelf.empty()) return "No games: put a game's files beside the program";
    return "No games: put a game's folder into " + shownFolder(library.userShelf, library.home);
}

}  // namespace tarvo
