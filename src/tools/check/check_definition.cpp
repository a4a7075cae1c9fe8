// The checker's reading of a game definition, and the run over the whole game.
#include <algorithm>
#include <set>

#include "game/ascii.h"
#include "game/definition.h"
#include "game/fields.h"
#include "game/high_score_guard.h"
#include "game/numbers.h"
#include "game/file_write.h"
#include "game/text_file.h"
#include "tools/check/checker.h"
#include "system/files.h"

namespace tarvo::tools {
namespace {

// Filled once at static initialisation, and used both for exact matches and for suggestions.
const std::vector<std::string> kDefinitionKeywords = definitionKeywords();

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// The comparison is exact, so the word must already be in lower case, as checkLine passes it.
bool isKnown(const std::string& keyword) {
    for (const auto& k : kDefinitionKeywords)
        if (k == keyword) return true;
    return false;
}

// Collects findings under one report name into a vector it does not own; that vector must outlive
// the checker.
class DefinitionChecker {
public:
    DefinitionChecker(std::filesystem::path folder, std::string report, std::vector<Finding>& out)
        : folder_(std::move(folder)), report_(std::move(report)), out_(out) {}

    void add(int line, bool error, std::string message) {
        out_.push_back({report_, line, error, std::move(message)});
    }

    // Keywords the player does not know, values after "=", names cut at a blank.
    void checkLine(int number, const std::string& line) {
        // Fields count from 1: f[1] is the keyword, the values follow from f[2].
        Fields f;
        splitFields(line, f);
        const std::string keyword = lowerAscii(f[1]);
        if (keyword.empty()) return;
        if (keyword.front() == '\t') {
            // Blanks before a keyword are skipped, a tab is not: it stays part of the keyword.
            const std::size_t word = keyword.find_first_not_of('\t');
            const std::string rest = word == std::string::npos ? "" : keyword.substr(word);
            // An exact keyword behind the tab wins over a similar one. If neither is found, the
            // line passes without a finding.
            const std::string meant = isKnown(rest) ? rest : closeKeyword(rest, kDefinitionKeywords);
            if (!meant.empty())
                add(number, false, "the line starts with a tab, which becomes part of its keyword: " + inQuotes(meant) +
                                       " is not recognised and the line is ignored; indent with spaces");
            return;
        }
        // A field such as "lives=3" is reported whether or not a similar keyword is found, because
        // of its "=". Another unknown word is reported only when it resembles a keyword.
        if (!isKnown(keyword)) {
            const std::string meant = closeKeyword(keyword, kDefinitionKeywords);
            if (keyword.find('=') != std::string::npos)
                add(number, false, inQuotes(f[1]) + " is no keyword and the line is ignored: \"=\" does not separate a value" +
                                       (meant.empty() ? "" : "; write " + inQuotes(meant + " VALUE")));
            else if (!meant.empty())
                add(number, false, "unknown keyword " + inQuotes(f[1]) +
                                       " is ignored; did you mean " + inQuotes(meant) + "?");
            return;
        }
        // These values are taken from the raw line, not from the fields, so that blanks inside
        // them survive.
        if (keyword == "author" || keyword == "game_name") {
            const std::size_t lead = line.find_first_not_of(' ');
            // Skips the indent, the keyword and one separator: in "  author =X" that is 2 + 6 + 1
            // = 9, which leaves "=X". The std::min keeps substr from throwing when the line ends
            // with the keyword.
            const std::string value = line.substr(std::min(line.size(), lead + keyword.size() + 1));
            if (!value.empty() && value.front() == '=')
                add(number, false, "the value is written after \"=\", which becomes part of it: " + inQuotes(value));
            return;
        }
        // Stops at the first such value, so a line gets at most one finding of this kind.
        for (int slot = 2; slot <= 4; ++slot) {
            if (!f[slot].empty() && f[slot].front() == '=') {
                add(number, false, "a value is written after \"=\", which becomes part of it: " + inQuotes(f[slot]));
                break;
            }
        }
        if ((keyword == "scene" || keyword == "highscore_file") && !f[3].empty())
            add(number, false, "a file name ends at the first blank: only " + inQuotes(f[2]) +
                                   " is taken and " + inQuotes(f[3]) + " is ignored");
    }

    // A named file that is missing is an error (unless the player creates it); one found only by
    // ignoring letter case a warning.
    bool checkFile(int number, const std::string& what, const std::string& name, bool mayBeMissing = false) {
        // The result tells whether a file to read was found; checkGame takes a scene into its list
        // only on true.
        const FileLookup file = lookUpGameFile(folder_, name);
        if (!file.exists) {
            // A folder, a FIFO, a device or a link loop is there, but is no file to read.
            const auto path = resolveGamePath(folder_, name);
            std::error_code ec;
            std::string reason;
            // symlink_status looks at the link itself, so a dangling link counts as present and is
            // reported with the reason the read gives. mayBeMissing does not silence this case,
            // only the plain "not found".
            if (!name.empty() && (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) &&
                !readFirstLine(path, &reason))
                add(number, true, what + " " + inQuotes(name) + " cannot be read (" + reason + ")");
            else if (!mayBeMissing)
                add(number, true, what + " " + inQuotes(name) + " not found");
            return false;
        }
        // Only a warning: the file was found, so the result is still true.
        if (file.caseDiffers)
            add(number, false, what + " " + inQuotes(name) + " differs in letter case from the file on disk " +
                                   inQuotes(file.diskName));
        return true;
    }

private:
    std::filesystem::path folder_;
    std::string report_;
    std::vector<Finding>& out_;
};

std::string reportPath(const std::filesystem::path& trvPath, const std::string& name) {
    const std::filesystem::path dir = trvPath.parent_path();
    return dir.empty() ? name : files::genericTextOf(dir / files::pathOf(name));
}

}  // namespace

// Only an unreadable definition gives nullopt; a scene that cannot be read becomes a finding and
// the run goes on. failure may be null.
std::optional<CheckResult> checkGame(const std::filesystem::path& trvPath, std::string* failure) {
    std::string readError;
    const auto lines = readTextLines(trvPath, &readError);
    if (!lines) {
        if (failure) *failure = readError;
        return std::nullopt;
    }
    const std::filesystem::path folder =
        trvPath.parent_path().empty() ? std::filesystem::path(".") : trvPath.parent_path();
    CheckResult result;
    result.files = 1;
    // Kept apart from the result so that the definition's findings can be sorted by line before
    // those of the scenes follow.
    std::vector<Finding> definition;
    DefinitionChecker check(folder, files::genericTextOf(trvPath), definition);

    const DefinitionParse parse = parseGameDefinition(*lines);
    for (const auto& issue : parse.errors) check.add(issue.lineNumber, true, issue.reason);
    // The player accepts the game but refuses such a high-score name: no score is ever kept.
    for (const auto& issue : parse.warnings) check.add(issue.lineNumber, true, issue.reason);
    // The second look at the same lines: the parser gave the values, this one looks for slips in
    // the writing. Line numbers start at 1.
    for (std::size_t i = 0; i < lines->size(); ++i) check.checkLine(static_cast<int>(i + 1), (*lines)[i]);

    // One object for the whole run, so movies of the definition and videos of the scenes end up in
    // the same list.
    VideoChecks videos(folder, trvPath);
    std::vector<std::pair<int, std::string>> scenes;  // the scenes that the player takes
    int sceneLines = 0;
    const DefinitionEntry* lives = nullptr;  // the last "lives" line is the one that counts
    for (const DefinitionEntry& entry : parse.entries) {
        switch (entry.key) {
            case DefinitionKey::Lives:
                // Points into parse.entries, which stays unchanged until the function ends.
                lives = &entry;
                break;
            case DefinitionKey::AttractFile:
            case DefinitionKey::EndingFile:
            case DefinitionKey::CreditsFile:
                if (const int movie = videos.use("movie", entry.text, files::genericTextOf(trvPath), entry.lineNumber, definition);
                    movie >= 0)
                    videos.seek(movie, files::genericTextOf(trvPath), entry.lineNumber, entry.start, definition);
                // An end equal to the start is reported too.
                if (entry.end <= entry.start)
                    check.add(entry.lineNumber, false, "the movie ends (" + formatSeconds(entry.end) +
                                                           " s) before it starts (" +
                                                           formatSeconds(entry.start) + " s)");
                break;
            case DefinitionKey::HighScoreFile:
                // A missing one is created; an existing one is found whatever its letter case.
                if (entry.text.empty()) break;
                // The player refuses a name that leads out through a link as one that does by its text.
                if (!liesInsideFolder(folder, resolveGamePath(folder, entry.text)))
                    check.add(entry.lineNumber, true, leadsOutsideReason(entry.text));
                else if (const std::string refusal = highScoreTargetRefusal(
                             entry.text, resolveGamePath(folder, entry.text),
                             gameOwnFiles(folder, files::textOf(trvPath.filename()), parse));
                         !refusal.empty())
                    check.add(entry.lineNumber, true, refusal);
                else
                    check.checkFile(entry.lineNumber, "high-score file", entry.text, true);
                // The tests above form a chain, so a name gets the first refusal that applies, and
                // the file itself is looked up only when neither refusal does.
                break;
            case DefinitionKey::Scene:
                // Testing for equality reports the surplus once, at the first line too many, while
                // the count goes on.
                if (++sceneLines == kMaxScenes + 1)
                    check.add(entry.lineNumber, false, "more than 20 scenes: this and every later \"scene\" line is ignored");
                // The line has already been counted, so a scene whose file is missing still uses
                // up one of the places. Surplus lines are not looked up at all.
                if (sceneLines <= kMaxScenes && check.checkFile(entry.lineNumber, "scene script", entry.text))
                    scenes.emplace_back(entry.lineNumber, entry.text);
                break;
            default: break;
        }
    }
    if (sceneLines == 0 && parse.errors.empty()) check.add(0, true, "the game names no scene to play");
    // lives is null when no such line was parsed, and then nothing is said about it.
    if (lives && lives->whole <= 0 && parse.errors.empty())
        check.add(lives->lineNumber, true,
                  "the game starts with " + std::to_string(lives->whole) + " lives: the player says there is nothing to play");

    // Three passes added findings in turn; the stable sort brings them into line order and keeps
    // the order of the passes within a line.
    std::stable_sort(definition.begin(), definition.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    // check still refers to the vector emptied here, so no finding may be added through it from
    // now on.
    result.findings = std::move(definition);

    std::set<std::string> seen;
    bool first = true;
    int video = -1;  // a scene without "videofile" plays the video of the scene before it
    for (const auto& [line, name] : scenes) {
        // Taken and cleared before anything can skip the round: when the first script is
        // unreadable, the second is still not treated as the first.
        const bool isFirst = first;
        first = false;
        // The key is the name on disk in lower case, so a script named twice, even in different
        // letter case, is checked once.
        if (!seen.insert(lowerAscii(lookUpGameFile(folder, name).diskName)).second) continue;
        const auto script = readTextLines(resolveGamePath(folder, name), &readError);
        if (!script) {
            result.findings.push_back({files::genericTextOf(trvPath), line, true,
                                       "scene script " + inQuotes(name) + " cannot be read (" + readError + ")"});
            continue;
        }
        // Counts scripts that could be read, on top of the 1 for the definition.
        ++result.files;
        std::vector<Finding> own;
        const std::string report = reportPath(trvPath, name);
        checkSceneScript(folder, report, *script, isFirst, own);
        const SceneScript parsed = parseSceneScript(*script);
        // Three cases: without a "videofile" line the index carries over, with an empty name it
        // becomes -1, and otherwise the named video is registered and its index taken.
        if (parsed.videoLine != 0)
            video = parsed.videoFile.empty() ? -1 : videos.use("video", parsed.videoFile, report, parsed.videoLine, own);
        videos.checkScene(video, report, parsed, own);
        // Sorted for each script alone, so the scripts themselves stay in playing order.
        std::stable_sort(own.begin(), own.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
        result.findings.insert(result.findings.end(), own.begin(), own.end());
    }
    // Must follow the last use of videos and precede checkCaptions, which needs the finished list
    // with its durations.
    result.videos = videos.take();
    checkCaptions(folder, trvPath, result.videos, result.findings);
    // Counted last, so that caption findings are included. The conditional yields the counter
    // itself, which is why it can be incremented.
    for (const Finding& f : result.findings) (f.error ? result.errors : result.warnings)++;
    return result;
}

}  // namespace tarvo::tools
