/*
 * Turns the text lines of a game definition into settings of GameState, in two passes. The first
 * splits each line into fields, matches the first one against the keyword table and converts the
 * values, collecting entries, errors and warnings without touching the game. The second runs only
 * when no line was wrong: it resets the game, applies the entries in file order, creates a missing
 * high-score file on the way, and last picks the first scene and screen. Warnings from both passes
 * end in one list.
 */
#include "game/definition.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "game/ascii.h"
#include "game/fields.h"
#include "game/game_flow.h"
#include "game/high_score.h"
#include "game/high_score_guard.h"
#include "game/numbers.h"
#include "game/file_write.h"
#include "game/text_file.h"
#include "system/files.h"

namespace tarvo {
namespace {

struct KeywordInfo {
    std::string_view keyword;
    DefinitionKey key;
};

// The keywords stand in lower case because readLine lowers the typed one before comparing, so
// "LIVES 5" matches too. A new keyword needs a row here and a case in both readLine and
// applyEntry.
constexpr KeywordInfo kKeywords[] = {
    {"lives", DefinitionKey::Lives},
    {"continues", DefinitionKey::Continues},
    {"attract_file", DefinitionKey::AttractFile},
    {"ending_file", DefinitionKey::EndingFile},
    {"credits_file", DefinitionKey::CreditsFile},
    {"highscore_file", DefinitionKey::HighScoreFile},
    {"author", DefinitionKey::Author},
    {"game_name", DefinitionKey::GameName},
    {"version", DefinitionKey::Version},
    {"scene", DefinitionKey::Scene},
    {"scene_rand", DefinitionKey::SceneRand},
};

// Control characters in a value are written out, so that a NUL cannot cut the message short.
std::string inQuotes(std::string_view text) { return quoteText(text); }

// "author" and "game_name" take the rest of the line after the keyword and one blank. Blanks
// before the keyword are skipped first, so an indented line gives the same value as an
// unindented one.
std::string valueAfterKeyword(const std::string& line, std::size_t keywordLength) {
    // For "  author Jo Ann" lead is 2 and from is 2 + 6 + 1 = 9, which gives "Jo Ann". Only one
    // blank after the keyword is dropped; a second one becomes part of the value. A bare "author"
    // puts from at 7, past the end, where substr would throw, hence the length test.
    const std::size_t lead = line.find_first_not_of(' ');
    const std::size_t from = (lead == std::string::npos ? line.size() : lead) + keywordLength + 1;
    return from < line.size() ? line.substr(from) : std::string();
}

}  // namespace

std::string leadsOutsideReason(const std::string& name) {
    return inQuotes(name) + " leads outside the game's folder; the game is played without a high-score file";
}

namespace {

// Converts the values of one line; on a bad value it records why and gives up the line.
class LineReader {
public:
    LineReader(const Fields& fields, std::string_view keyword, DefinitionIssue& issue)
        : fields_(fields), keyword_(keyword), issue_(issue) {}

    // The reason doubles as the failure flag: once it is set, each later read returns nullopt at
    // once, so the first fault on a line is the one reported. The issue must therefore come in
    // with an empty reason.
    bool failed() const { return !issue_.reason.empty(); }

    // Takes a single field, so a name ends at its first blank: "scene my level" gives "my".
    // Whether the file exists is not looked at here.
    std::optional<std::string> name(int slot) {
        if (failed()) return std::nullopt;
        if (fields_[slot].empty()) return fail(inQuotes(keyword_) + " needs a file name");
        return fields_[slot];
    }

    std::optional<double> number(int slot, std::string_view what) {
        if (failed()) return std::nullopt;
        const std::string& text = fields_[slot];
        if (text.empty()) return fail(inQuotes(keyword_) + " needs " + std::string(what));
        auto value = toNumber(text);
        if (!value) return fail(inQuotes(text) + " is not a number");
        return value;
    }

    std::optional<std::int16_t> whole(int slot) {
        if (failed()) return std::nullopt;
        const std::string& text = fields_[slot];
        if (text.empty()) return fail(inQuotes(keyword_) + " needs a whole number");
        if (auto value = toWhole16(text)) return value;
        // The second try, as a general number, only picks the message: "abc" is no number at all,
        // while "70000" is one that 16 bits cannot hold.
        if (!toNumber(text)) return fail(inQuotes(text) + " is not a whole number");
        return fail(inQuotes(text) + " is outside the range -32768 to 32767");
    }

private:
    std::nullopt_t fail(std::string reason) {
        issue_.reason = std::move(reason);
        return std::nullopt;
    }

    // The fields and the issue are held by reference and the keyword as a view, so a reader must
    // not outlive them; readLine keeps it as a local beside its keyword string.
    const Fields& fields_;
    std::string_view keyword_;
    DefinitionIssue& issue_;
};

// Fills entry from one line; false when the line has no effect or is wrong (issue set).
// scenesBefore: the "scene" lines above this one.
bool readLine(const std::string& line, const Fields& fields, int scenesBefore, DefinitionEntry& entry,
              DefinitionIssue& issue, std::optional<DefinitionIssue>& warning) {
    const std::string keyword = lowerAscii(fields[1]);
    const KeywordInfo* info = nullptr;
    for (const auto& candidate : kKeywords)
        if (candidate.keyword == keyword) info = &candidate;
    // A line with an unknown keyword is passed over without an issue. "lives=5" goes the same way:
    // without a blank it is one field, which equals no keyword.
    if (!info) return false;
    entry.key = info->key;
    LineReader read(fields, keyword, issue);
    switch (info->key) {
        case DefinitionKey::Lives:
        case DefinitionKey::Continues:
            // The fallback 0 never reaches the game: after a failed read this function returns
            // false and parseGameDefinition drops the entry.
            entry.whole = read.whole(2).value_or(0);
            break;
        case DefinitionKey::AttractFile:
        case DefinitionKey::EndingFile:
        case DefinitionKey::CreditsFile:
            entry.text = read.name(2).value_or("");
            entry.start = read.number(3, "a start position in seconds").value_or(0);
            entry.end = read.number(4, "an end position in seconds").value_or(0);
            break;
        case DefinitionKey::HighScoreFile:
            entry.text = read.name(2).value_or("");
            // A downloaded game must not be able to overwrite files outside its folder.
            if (!read.failed() && !staysInsideFolder(entry.text)) {
                // The reason goes into warning and not into issue, so the line still counts as
                // good and its entry is kept with an empty name. Applying that entry clears the
                // path, which also undoes a "highscore_file" line further up.
                warning = DefinitionIssue{issue.lineNumber, line, leadsOutsideReason(entry.text)};
                entry.text.clear();
            }
            break;
        case DefinitionKey::Author:
        case DefinitionKey::GameName:
            entry.text = valueAfterKeyword(line, keyword.size());
            break;
        case DefinitionKey::Version:
            entry.start = read.number(2, "a number").value_or(0);
            break;
        case DefinitionKey::Scene:
            // Past the 20th the line is ignored, so it needs no name either.
            entry.text = scenesBefore >= kMaxScenes ? fields[2] : read.name(2).value_or("");
            break;
        case DefinitionKey::SceneRand:
            entry.whole = read.whole(2).value_or(0);
            entry.whole2 = read.whole(3).value_or(0);
            break;
    }
    return !read.failed();
}

// A repeated keyword overwrites the earlier value, while each scene takes the next slot. refusal
// is set when a high-score name is turned down and its path cleared; createError is for a name
// that was accepted but whose file could not be made.
void applyEntry(GameState& game, const DefinitionEntry& entry, int& sceneCount,
                const std::filesystem::path& folder, HighScoreStore& store,
                const std::vector<std::filesystem::path>& ownFiles, std::string& refusal,
                std::string& createError) {
    switch (entry.key) {
        case DefinitionKey::Lives: game.startLives = entry.whole; break;
        case DefinitionKey::Continues: game.startContinues = entry.whole; break;
        case DefinitionKey::AttractFile:
            game.attractFile = entry.text;
            game.attractStart = entry.start;
            game.attractEnd = entry.end;
            break;
        case DefinitionKey::EndingFile:
            game.endingFile = entry.text;
            game.endingStart = entry.start;
            game.endingEnd = entry.end;
            break;
        case DefinitionKey::CreditsFile:
            game.creditsFile = entry.text;
            game.creditsStart = entry.start;
            game.creditsEnd = entry.end;
            break;
        case DefinitionKey::HighScoreFile: {
            if (entry.text.empty()) {
                game.highScorePath.clear();
                break;
            }
            // Both checks on the path come before it is stored and the file created, because
            // creation may already write to the disk.
            const auto path = resolveGamePath(folder, entry.text);
            // A name that stays inside may still lead out through a link on the disk.
            if (!liesInsideFolder(folder, path)) {
                game.highScorePath.clear();
                refusal = leadsOutsideReason(entry.text);
                break;
            }
            // Nor may the first record replace the program, the game or someone's text.
            if (refusal = highScoreTargetRefusal(entry.text, path, ownFiles); !refusal.empty()) {
                game.highScorePath.clear();
                break;
            }
            game.highScorePath = files::textOf(path);
            createHighScoreFile(folder, path, &createError, store);
            break;
        }
        case DefinitionKey::Author: game.author = entry.text; break;
        case DefinitionKey::GameName: game.gameName = entry.text; break;
        case DefinitionKey::Version: game.gameVersion = entry.start; break;
        case DefinitionKey::Scene:
            // The count goes up before it serves as the index, so the first scene lands in slot 1
            // and the 20th in slot 20, the last of the array. Further scenes change nothing.
            if (sceneCount < kMaxScenes) game.sceneFiles[++sceneCount] = entry.text;
            break;
        case DefinitionKey::SceneRand:
            game.sceneRandFirst = entry.whole;
            game.sceneRandSecond = entry.whole2;
            break;
    }
}

// The loader's reset: everything the definition describes, except the movie positions, which
// are only read together with a movie name.
void resetDefinition(GameState& game) {
    game.startLives = 3;
    game.startContinues = 9999;
    game.sceneRandFirst = 0;
    game.sceneRandSecond = 0;
    game.gameVersion = 0;
    game.gameName.clear();
    game.author.clear();
    game.attractFile.clear();
    game.endingFile.clear();
    game.creditsFile.clear();
    game.highScorePath.clear();
    // Without this, names from a longer game loaded before would stay in the slots that this one
    // does not fill.
    for (auto& scene : game.sceneFiles) scene.clear();
}

}  // namespace

DefinitionParse parseGameDefinition(const std::vector<std::string>& lines) {
    DefinitionParse result;
    Fields fields;
    int scenes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        splitFields(line, fields);
        DefinitionEntry entry;
        entry.lineNumber = static_cast<int>(i + 1);
        DefinitionIssue issue{entry.lineNumber, line, {}};
        std::optional<DefinitionIssue> warning;
        if (readLine(line, fields, scenes, entry, issue, warning)) {
            // Only accepted scene lines count, so a faulty one does not use up one of the 20
            // places.
            if (entry.key == DefinitionKey::Scene) ++scenes;
            result.entries.push_back(std::move(entry));
        }
        if (!issue.reason.empty()) result.errors.push_back(std::move(issue));
        if (warning) result.warnings.push_back(std::move(*warning));
    }
    return result;
}

std::string warningsText(const std::vector<std::string>& warnings) {
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < warnings.size() && i < kShown; ++i) text += (i ? "\n" : "") + warnings[i];
    // With 12 warnings the text holds ten of them and then "(2 more; 12 warnings in all)".
    if (warnings.size() > kShown)
        text += "\n(" + std::to_string(warnings.size() - kShown) + " more; " +
                std::to_string(warnings.size()) + " warnings in all)";
    return text;
}

std::string describeIssue(const std::string& fileName, const DefinitionIssue& issue) {
    return fileName + " line " + std::to_string(issue.lineNumber) + ": " + inQuotes(issue.line) +
           ": " + issue.reason;
}

DefinitionLoad loadGameDefinition(GameState& game, const std::filesystem::path& folder,
                                  const std::string& fileName, HighScoreStore& store) {
    DefinitionLoad load;
    std::string readError;
    const auto lines = readTextLines(resolveGamePath(folder, fileName), &readError);
    if (!lines) {
        load.error = readError;
        return load;
    }
    const DefinitionParse parse = parseGameDefinition(*lines);
    // A line gives at most one error, so the count less one is the number of further bad lines:
    // three errors show the first and "(2 more lines with errors)".
    if (!parse.errors.empty()) {
        load.error = describeIssue(fileName, parse.errors.front());
        if (parse.errors.size() > 1)
            load.error += "\n(" + std::to_string(parse.errors.size() - 1) +
                          " more lines with errors)";
        return load;
    }
    for (const auto& warning : parse.warnings) load.warnings.push_back(describeIssue(fileName, warning));

    // From here on game is changed and the load no longer fails; trouble with the high-score file
    // becomes a warning.
    resetDefinition(game);
    int sceneCount = 0;
    // The game's own files are gathered only when an entry still names a high-score file, since
    // applyEntry looks at the list in no other case.
    const bool namesHighScore = std::any_of(parse.entries.begin(), parse.entries.end(), [](const DefinitionEntry& e) {
        return e.key == DefinitionKey::HighScoreFile && !e.text.empty();
    });
    const auto ownFiles = namesHighScore ? gameOwnFiles(folder, fileName, parse) : std::vector<std::filesystem::path>{};
    for (const auto& entry : parse.entries) {
        std::string refusal, createError;
        applyEntry(game, entry, sceneCount, folder, store, ownFiles, refusal, createError);
        // A failed creation takes precedence. The store's notice is asked for only when the entry
        // gave no message of its own, so a line gets at most one warning here.
        if (!createError.empty())
            refusal = "the high-score file cannot be created (" + createError + "); the high score is not kept";
        else if (refusal.empty())
            refusal = store.takeNotice();  // where the score is kept, when not where the game says
        if (!refusal.empty())
            load.warnings.push_back(describeIssue(fileName, {entry.lineNumber, (*lines)[entry.lineNumber - 1], refusal}));
    }
    game.sceneCount = static_cast<std::int16_t>(sceneCount);
    game.sceneIndex = 1;
    // With no scene entry this is "" and the load still succeeds; loadGivenGame refuses such a
    // game itself.
    game.currentScene = game.sceneFiles[1];
    game.credits = 0;
    // Must follow the entries, because the choice of screen depends on whether an attract movie
    // was named.
    load.first = enterTitle(game);
    load.ok = true;
    return load;
}

std::vector<std::string> definitionKeywords() {
    std::vector<std::string> keywords;
    for (const auto& known : kKeywords) keywords.emplace_back(known.keyword);
    return keywords;
}

}  // namespace tarvo
