/*
 * Turns the lines of a scene script into header values, stored lines and a list of errors in a
 * single pass. Each line is trimmed, split into fields and sorted by its first word: headers set
 * values, and the rest is kept as text for later interpretation. Bad lines are recorded and
 * skipped, so one call can report several errors.
 */
#include "game/scene_script.h"

#include <string_view>

#include "game/fields.h"
#include "game/numbers.h"
#include "game/text_file.h"

namespace tarvo {
namespace {

// Only the space character is trimmed: a line that starts with a tab is stored as it is.
std::string trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace

SceneScript parseSceneScript(const std::vector<std::string>& lines) {
    SceneScript script;
    Fields fields;
    int lineNumber = 0;
    for (const std::string& raw : lines) {
        // Counted before blank lines and comments are skipped, so that the slot of a stored line
        // equals its line number in the file.
        ++lineNumber;
        const std::string line = trimSpaces(raw);
        if (line.empty() || line.front() == ';') continue;
        splitFields(line, fields);
        const std::string keyword = lowerAscii(fields[1]);
        if (keyword == "videofile") {
            script.videoFile = fields[2];
            script.videoLine = lineNumber;
        } else if (keyword == "starttime" || keyword == "endtime") {
            const auto seconds = toNumber(fields[2]);
            if (!seconds) {
                script.errors.push_back({lineNumber, "\"" + keyword +
                                                         "\" needs a number of seconds, not " +
                                                         quoteText(fields[2]) + "."});
                // A bad time leaves the earlier value and its line number in place: after
                // "starttime" with 5, a second one with "x" still leaves 5.
                continue;
            }
            const bool start = keyword == "starttime";
            (start ? script.sceneStart : script.sceneEnd) = *seconds;
            (start ? script.startLine : script.endLine) = lineNumber;
        } else if (lineNumber > kSceneLineSlots) {
            script.errors.push_back({lineNumber, "a scene script holds at most " +
                                                     std::to_string(kSceneLineSlots) +
                                                     " lines of events and actions."});
        } else {
            script.lines[static_cast<std::size_t>(lineNumber)] = line;
        }
    }
    return script;
}

}  // namespace tarvo
