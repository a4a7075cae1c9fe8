// The scene script format, read without playing it: the same reading for the game screen and
// for the authoring tools.
#pragma once

#include <string>
#include <vector>

#include "game/game_state.h"

namespace tarvo {

struct SceneScriptError {
    int line = 0;  // 1-based line number in the file
    std::string message;
};

struct SceneScript {
    std::string videoFile;  // field 2 of the last "videofile" line, as written; "" when none
    int videoLine = 0;      // line of that "videofile"; 0 when the script has none
    double sceneStart = 0;  // last "starttime"; 0 when none
    double sceneEnd = 0;    // last "endtime"; 0 when none
    int startLine = 0;      // lines of the last "starttime" and "endtime"; 0 when none
    int endLine = 0;
    SceneLines lines{};     // the stored lines, trimmed, by line number; "" for the others
    std::vector<SceneScriptError> errors;  // in file order
};

// Reads the lines of a scene script (as readTextLines gives them). Each line loses the spaces
// at its start and end (tabs stay); blank lines and lines starting with ";" are skipped; the
// headers "videofile", "starttime" and "endtime" (any letter case) set their values, the last
// one winning; every other line is stored under its line number. A stored line above line 200
// and a start or end time that is no number are errors; the rest of the file is still read.
SceneScript parseSceneScript(const std::vector<std::string>& lines);

}  // namespace tarvo
