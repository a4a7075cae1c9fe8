// Save states of a session: what a state keeps, the checks of a state against the loaded game
// before anything of the run changes, and the replay that brings a run back from it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/scene_script.h"
#include "game/text_file.h"
#include "retro/core_run.h"
#include "retro/core_state.h"
#include "system/files.h"

namespace tarvo::retro {

namespace {

std::uintmax_t sizeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}


bool isBool16(Bool16 b) { return b == kTrue || b == kFalse; }

// The fields a game's definition gives, which play never changes.
bool sameDefinition(const GameState& a, const GameState& b) {
    return a.attractStart == b.attractStart && a.attractEnd == b.attractEnd && a.endingStart == b.endingStart &&
           a.endingEnd == b.endingEnd && a.creditsStart == b.creditsStart && a.creditsEnd == b.creditsEnd &&
           a.gameVersion == b.gameVersion && a.sceneCount == b.sceneCount && a.startLives == b.startLives &&
           a.startContinues == b.startContinues && a.sceneRandFirst == b.sceneRandFirst &&
           a.sceneRandSecond == b.sceneRandSecond && a.gameName == b.gameName && a.author == b.author &&
           a.attractFile == b.attractFile && a.endingFile == b.endingFile && a.creditsFile == b.creditsFile &&
           a.sceneFiles == b.sceneFiles;
}

}  // namespace

std::vector<std::string> CoreSession::videosOfScripts() const {
    std::vector<std::string> videos;
    for (const std::string& scene : loaded_.sceneFiles) {
        if (scene.empty()) continue;
        const auto text = readTextLines(resolveGamePath(folder_, scene), nullptr);
        if (!text) continue;
        const SceneScript script = parseSceneScript(*text);
        if (script.videoLine != 0)
            videos.push_back(files::textOf(resolveGamePath(folder_, script.videoFile).lexically_normal()));
    }
    return videos;
}

std::size_t CoreSession::computeStateSize() const {
    // Texts read from a file take at most three bytes of UTF-8 for each byte of the file (a
    // Windows-1252 byte; UTF-16 takes fewer), and paths are joined to the game's folder.
    std::uintmax_t largestScript = 0;
    for (const std::string& scene : loaded_.sceneFiles)
        if (!scene.empty()) largestScript = std::max(largestScript, sizeOf(resolveGamePath(folder_, scene)));
    const std::uintmax_t folder = files::textOf(folder_).size() + 1;
    const std::uintmax_t records = 3 * sizeOf(definition_) + 3 * largestScript +
                                   (kMaxScenes + 8) * folder + 2 * folder + 4096;
    const std::uintmax_t total = 64 * 1024 + 2 * records + kMostInputChanges * sizeof(InputChange);
    return static_cast<std::size_t>(total);
}

bool CoreSession::saveState(void* data, std::size_t size) const {
    if (size < stateSize_ || !run_) return false;
    SessionRun& run = *run_;
    if (run.changes.size() > kMostInputChanges) return false;
    SavedState state;
    state.contentHash = contentHash_;
    state.frame = frame_;
    state.ended = run.ended;
    state.left = run.left;
    state.at = run.checkpoint;
    state.changes = run.changes;
    // The video by its place in the game's folder, so that the state goes with a moved game.
    std::string& video = state.at.scene.videoPath;
    if (!video.empty()) video = files::genericTextOf(files::pathOf(video).lexically_relative(folder_));
    const std::string bytes = encodeState(state);
    if (bytes.size() > stateSize_) return false;
    std::memset(data, 0, size);
    std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

std::string CoreSession::checkState(SavedState& s) const {
    if (s.contentHash != contentHash_) return "it is a state of another game, or of another version of this one";
    if (s.at.frame < 0 || s.frame < s.at.frame || s.frame - s.at.frame > kMostFramesSinceOpening)
        return "its frame count (" + std::to_string(s.frame) + " from " + std::to_string(s.at.frame) +
               ") is out of bounds";
    if (s.at.ms < 0 || s.at.ms > frameEndMs(s.at.frame)) return "its clock is out of bounds";
    const auto screen = static_cast<int>(s.at.screen);
    if (screen < static_cast<int>(ScreenId::None) || screen > static_cast<int>(ScreenId::Continue))
        return "its screen (" + std::to_string(screen) + ") is unknown";
    if (!s.ended && (s.at.screen == ScreenId::None || s.at.screen == ScreenId::MainMenu))
        return "it shows no screen of the game";
    if (s.left && !s.ended) return "its end is damaged";
    if ((s.at.input & ~knownInputBits()) != 0) return "its input is damaged";
    std::int64_t last = s.at.frame;
    for (const InputChange& change : s.changes) {
        if (change.frame <= last || change.frame > s.frame || (change.input & ~knownInputBits()) != 0)
            return "its changes of input are out of order or damaged";
        last = change.frame;
    }
    // Version 1 kept none for the title's first opening.
    if (!s.at.toggles.empty() && s.at.toggles.size() != RetroKeys::kKeyCount) return "its key toggles are damaged";

    GameState& g = s.at.game;
    if (!sameDefinition(g, loaded_)) return "its game's definition differs from the loaded game's";
    g.highScorePath = loaded_.highScorePath;  // where this copy of the game keeps its score
    if (!isBool16(g.useJoystick)) return "its joystick setting is damaged";
    const int lastScene = std::min<int>(loaded_.sceneCount, kMaxScenes);
    if (g.sceneIndex < 0 || g.sceneIndex > lastScene)
        return "its scene index (" + std::to_string(g.sceneIndex) + ") is out of bounds (0 to " +
               std::to_string(lastScene) + ")";
    if (!g.currentScene.empty() && (g.sceneIndex < 1 || g.currentScene != g.sceneFiles[g.sceneIndex]))
        return "its current scene is not the scene of its scene index";
    const auto mode = static_cast<int>(g.movieMode);
    if (mode < static_cast<int>(MovieMode::None) || mode > static_cast<int>(MovieMode::Credits))
        return "its movie mode (" + std::to_string(mode) + ") is unknown";

    ScenePlayer& p = s.at.scene;
    for (Bool16 b : {p.screenClosed, p.seekPending, p.eventOpen, p.entryMatched})
        if (!isBool16(b)) return "a flag of its game screen is damaged";
    if (p.joyXMax < 0 || p.joyYMax < 0) return "its joystick range is out of bounds";
    if (p.eventLine < 0 || p.eventLine > kSceneLineSlots)
        return "its event line (" + std::to_string(p.eventLine) + ") is out of bounds";
    for (double t : {p.sceneStart, p.sceneEnd, p.eventStart, p.eventEnd, p.playUntil})
        if (!std::isfinite(t)) return "a time of its game screen is no number";
    if (!p.videoPath.empty()) {
        // Version 1 kept the full path; either way it must be a video that a scene script of
        // this game names.
        std::filesystem::path video = files::pathOf(p.videoPath);
        if (s.version >= 2) {
            if (video.is_absolute()) return "its video is named outside the game";
            video = folder_ / video;
        }
        p.videoPath = files::textOf(video.lexically_normal());
        if (std::find(videos_.begin(), videos_.end(), p.videoPath) == videos_.end())
            return s.version < 2 ? "its video is no video of this game in this folder (a state of format 1 keeps "
                                   "the full path: it does not follow a moved game)"
                                 : "its video is no video of this game";
    }
    return {};
}

bool CoreSession::restoreState(const void* data, std::size_t size) {
    std::string reason;
    std::optional<SavedState> state = decodeState(data, size, &reason);
    if (state) reason = checkState(*state);
    if (!reason.empty()) {
        log_(LogLevel::Warning, "the save state is refused: " + reason + "; the game goes on as it was");
        return false;
    }
    Checkpoint& at = state->at;
    if (state->ended) at.screen = state->left ? ScreenId::MainMenu : ScreenId::None;
    replay(at, state->changes, state->frame);
    return true;
}

void CoreSession::replay(const Checkpoint& from, const std::vector<InputChange>& changes, std::int64_t frame) {
    stop();
    start(from);
    // The rest of the frame the opening fell in, then every frame since with its input, in one
    // turn of the screens (replayFrameEnd). Nobody sees or hears the frames on the way: the
    // players only count their time, and the frame reached is decoded once at the end, from
    // the keyframe before it.
    RetroPlatform& platform = run_->platform;
    platform.setUnseen(true);
    replay_ = Replay{frame, &changes, 0, from.input};
    run_->runScreens();
    platform.advancePlayersTo(frameEndNs(frame_));
    // Screens that ended on the way: the frames left pass without them.
    while (frame_ < frame) {
        beginFrame(replay_.inputOf(frame_ + 1));
        platform.advancePlayersTo(frameEndNs(frame_));
    }
    replay_ = Replay{};
    std::vector<std::int16_t> drained;
    for (FfmpegPlayer* player : platform.players()) player->takeAudio(drained);
    platform.setUnseen(false);
    Canvas canvas{picture_.data(), kBaseWidth, kBaseHeight, kBaseWidth};
    painter_.paint(platform, canvas);
    std::fill(sound_.begin(), sound_.end(), 0);
}

InputWord CoreSession::Replay::inputOf(std::int64_t frame) {
    while (changes && next < changes->size() && (*changes)[next].frame <= frame) input = (*changes)[next++].input;
    return input;
}

bool CoreSession::replayFrameEnd() {
    if (frame_ >= replay_.to) return false;
    RetroPlatform& platform = run_->platform;
    platform.advancePlayersTo(frameEndNs(frame_));
    std::vector<std::int16_t> drained;
    for (FfmpegPlayer* player : platform.players()) player->takeAudio(drained);
    beginFrame(replay_.inputOf(frame_ + 1));
    return true;
}

}  // namespace tarvo::retro
