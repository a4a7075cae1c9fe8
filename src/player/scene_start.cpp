// Scene start and the scene script loader.
#include <exception>
#include <string>

#include "game/program.h"
#include "game/scene_script.h"
#include "game/text_file.h"
#include "player/frmMain.h"
#include "system/files.h"

namespace tarvo {

void frmMain::startScene() {
    GameState& game = ctx_.game;
    ScenePlayer& sp = scene_;
    const std::string named =
        game.gameName.empty() ? "This game" : "The game \"" + game.gameName + "\"";
    if (game.sceneCount <= 0) {
        // A game without scenes would run off its scene list at the first scene end.
        ctx_.platform.messageBox(named + " has no scenes to play.", kProgramName);
        endGame();
    }
    if (game.lives <= 0) {
        // Only a game that gives no lives starts a scene without any. Handing over at once, as
        // at the last life, would let a held key 2 start it again and again without a pause.
        ctx_.platform.messageBox(named + " starts with " + std::to_string(game.lives) +
                                     " lives: there is nothing to play.", kProgramName);
        endGame();
    }

    scriptName_ = game.currentScene;
    try {
        loadSceneScript(resolveGamePath(ctx_.folder, game.currentScene));
    } catch (const SceneError& error) {
        endOnError(where(error.line()) + error.what());
    } catch (const std::exception& error) {
        endOnError(where(0) + error.what());
    }
    if (sp.videoPath.empty())
        endOnError(where(0) + "no video to play: the script has no \"videofile\" line.");

    mediaMain->setStartPosition(sp.sceneStart);  // nothing from before the scene's start shows
    mediaMain->setURL(sp.videoPath);
    showCaptions(*mediaMain, sp.videoPath);
    sp.seekPending = kTrue;
    sp.inputKey.clear();
    // A scene that ended inside a window left it open: no input counts until a tick of this
    // scene finds one of its own windows open.
    sp.eventOpen = kFalse;
    sp.entryMatched = kFalse;
    updateHud();
    mediaTimer->setEnabled(true);
}

void frmMain::loadSceneScript(const std::filesystem::path& path) {
    ScenePlayer& sp = scene_;
    sp.sceneStart = 0;
    sp.sceneEnd = 0;
    sp.eventLine = 1;
    for (std::string& slot : sp.sceneLines) slot.clear();

    std::string readError;
    const auto text = readTextLines(path, &readError);
    if (!text) throw SceneError(0, "the scene script cannot be read (" + readError + ").");
    // The same reading as the authoring tools give, so they agree with the game line by line.
    SceneScript script = parseSceneScript(*text);
    if (!script.errors.empty())
        throw SceneError(script.errors.front().line, script.errors.front().message);

    // Without a "videofile" line the previous scene's video plays again.
    if (script.videoLine != 0) {
        sp.videoPath = files::textOf(resolveGamePath(ctx_.folder, script.videoFile));
        sp.videoOrigin = scriptName_ + ", line " + std::to_string(script.videoLine);
    }
    sp.sceneStart = script.sceneStart;
    sp.sceneEnd = script.sceneEnd;
    walk_.setLines(script.lines);
    walk_.findNextEvent();
}

}  // namespace tarvo
