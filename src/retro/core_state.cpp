// Save states: the checkpoint of the screen shown and the changes of input since, in a record
// of one fixed size for the game; and the replay that brings a run back from them.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/text_file.h"
#include "retro/core_run.h"
#include "system/files.h"

namespace tarvo::retro {

namespace {

constexpr char kMagic[8] = {'T', 'A', 'R', 'V', 'O', 'S', 'T', '1'};

class Writer {
public:
    void bytes(const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }
    template <typename T>
    void value(const T& v) { bytes(&v, sizeof v); }
    void text(const std::string& s) {
        value(static_cast<std::uint32_t>(s.size()));
        out += s;
    }
    std::string out;
};

class Reader {
public:
    Reader(const char* data, std::size_t size) : data_(data), size_(size) {}
    bool bytes(void* into, std::size_t size) {
        if (size > size_ - at_) return ok_ = false;
        std::memcpy(into, data_ + at_, size);
        at_ += size;
        return true;
    }
    template <typename T>
    void value(T& v) {
        if (!bytes(&v, sizeof v)) v = T{};
    }
    void text(std::string& s) {
        std::uint32_t size = 0;
        value(size);
        if (!ok_ || size > size_ - at_) {
            ok_ = false;
            return;
        }
        s.assign(data_ + at_, size);
        at_ += size;
    }
    bool ok() const { return ok_; }

private:
    const char* data_;
    std::size_t size_, at_ = 0;
    bool ok_ = true;
};

// Every field of the two records, once, for both directions.
template <typename Io>
void visit(Io& io, GameState& g) {
    io.value(g.useJoystick);
    for (double* d : {&g.attractStart, &g.attractEnd, &g.endingStart, &g.endingEnd, &g.creditsStart,
                      &g.creditsEnd, &g.gameVersion})
        io.value(*d);
    for (std::int16_t* n : {&g.sceneCount, &g.sceneIndex, &g.startLives, &g.startContinues, &g.sceneRandFirst,
                            &g.sceneRandSecond, &g.credits, &g.lives, &g.continuesLeft})
        io.value(*n);
    io.value(g.score);
    io.value(g.hiScore);
    for (std::string* s : {&g.currentScene, &g.gameName, &g.author, &g.attractFile, &g.endingFile,
                           &g.creditsFile, &g.highScorePath})
        io.text(*s);
    io.value(g.movieMode);
    for (std::string& s : g.sceneFiles) io.text(s);
}

template <typename Io>
void visit(Io& io, ScenePlayer& p) {
    for (Bool16* b : {&p.screenClosed, &p.seekPending, &p.eventOpen, &p.entryMatched}) io.value(*b);
    io.value(p.joyXMax);
    io.value(p.joyYMax);
    for (double* d : {&p.sceneStart, &p.sceneEnd, &p.eventStart, &p.eventEnd, &p.playUntil}) io.value(*d);
    io.value(p.eventLine);
    for (std::string* s : {&p.videoPath, &p.videoOrigin, &p.hintText, &p.inputKey}) io.text(*s);
    for (std::string& s : p.fields) io.text(s);
    for (std::string& s : p.sceneLines) io.text(s);
}

std::uintmax_t sizeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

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
    Checkpoint at = run.checkpoint;
    if (run.changes.size() > kMostInputChanges) return false;
    Writer w;
    w.bytes(kMagic, sizeof kMagic);
    w.value(contentHash_);
    w.value(frame_);
    w.value(static_cast<std::uint8_t>(run.ended));
    w.value(static_cast<std::uint8_t>(run.left));
    w.value(at.screen);
    w.value(at.ms);
    w.value(at.frame);
    w.value(at.input);
    w.value(static_cast<std::uint8_t>(at.showWarnings));
    visit(w, at.game);
    visit(w, at.scene);
    std::string toggles;
    for (bool t : at.toggles) toggles += t ? '1' : '0';
    w.text(toggles);
    w.value(static_cast<std::uint32_t>(run.changes.size()));
    for (const InputChange& change : run.changes) {
        w.value(change.frame);
        w.value(change.input);
    }
    if (w.out.size() > stateSize_) return false;
    std::memset(data, 0, size);
    std::memcpy(data, w.out.data(), w.out.size());
    return true;
}

bool CoreSession::restoreState(const void* data, std::size_t size) {
    Reader r(static_cast<const char*>(data), size);
    char magic[sizeof kMagic];
    std::uint64_t hash = 0;
    std::int64_t frame = 0;
    std::uint8_t ended = 0, left = 0, warnings = 0;
    Checkpoint at;
    r.bytes(magic, sizeof magic);
    r.value(hash);
    if (!r.ok() || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || hash != contentHash_) return false;
    r.value(frame);
    r.value(ended);
    r.value(left);
    r.value(at.screen);
    r.value(at.ms);
    r.value(at.frame);
    r.value(at.input);
    r.value(warnings);
    at.showWarnings = warnings != 0;
    visit(r, at.game);
    visit(r, at.scene);
    std::string toggles;
    r.text(toggles);
    for (char t : toggles) at.toggles.push_back(t == '1');
    std::uint32_t count = 0;
    r.value(count);
    if (!r.ok() || count > kMostInputChanges || frame < at.frame || at.ms < 0) return false;
    std::vector<InputChange> changes(count);
    for (InputChange& change : changes) {
        r.value(change.frame);
        r.value(change.input);
    }
    if (!r.ok()) return false;
    if (ended) at.screen = left ? ScreenId::MainMenu : ScreenId::None;
    replay(at, changes, frame);
    return true;
}

void CoreSession::replay(const Checkpoint& from, const std::vector<InputChange>& changes, std::int64_t frame) {
    stop();
    start(from);
    // The rest of the frame the opening fell in, then every frame since with its input.
    run_->runScreens();
    run_->platform.advancePlayersTo(frameEndNs(frame_));
    std::size_t next = 0;
    InputWord input = from.input;
    std::vector<std::int16_t> drained;
    while (frame_ < frame) {
        while (next < changes.size() && changes[next].frame <= frame_ + 1) input = changes[next++].input;
        stepScreens(input);
        for (FfmpegPlayer* player : run_->platform.players()) player->takeAudio(drained);
    }
    Canvas canvas{picture_.data(), kBaseWidth, kBaseHeight, kBaseWidth};
    painter_.paint(run_->platform, canvas);
    std::fill(sound_.begin(), sound_.end(), 0);
}

}  // namespace tarvo::retro
