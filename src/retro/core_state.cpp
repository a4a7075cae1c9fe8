// The bytes of a save state: every field of the records once, for both directions.
#include "retro/core_state.h"

#include <cstring>

namespace tarvo::retro {

namespace {

// Turns a SavedState into bytes and back. The visit() templates walk the fields in one fixed order
// and call the same member names on Writer and Reader, so a single field list serves both
// directions. Key toggles and input changes vary in number and are handled in encodeState() and
// decodeState() themselves. Reading judges form only; whether the values fit the loaded game is
// left to CoreSession::checkState().
constexpr char kMagic[7] = {'T', 'A', 'R', 'V', 'O', 'S', 'T'};

class Writer {
public:
    void bytes(const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }
    template <typename T>
    void value(const T& v) { bytes(&v, sizeof v); }
    void flag(bool b) { value(static_cast<std::uint8_t>(b)); }
    // A four-byte length, then the characters without a terminator: "abc" takes 7 bytes.
    void text(const std::string& s) {
        value(static_cast<std::uint32_t>(s.size()));
        out += s;
    }
    std::string out;
};

// The first failed read clears ok_ for good and later reads take nothing, so a caller may read
// many fields and test ok() once.
class Reader {
public:
    Reader(const char* data, std::size_t size) : data_(data), size_(size) {}
    bool bytes(void* into, std::size_t size) {
        // at_ never passes size_, so the subtraction cannot wrap; at_ + size could, with a huge
        // size. With 2 bytes left, a 4-byte read is refused and at_ stays put.
        if (!ok_ || size > size_ - at_) return ok_ = false;
        std::memcpy(into, data_ + at_, size);
        at_ += size;
        return true;
    }
    template <typename T>
    void value(T& v) {
        if (!bytes(&v, sizeof v)) v = T{};
    }
    // Anything but 0 or 1 is no flag of a state.
    void flag(bool& b) {
        std::uint8_t byte = 0;
        value(byte);
        if (byte > 1) ok_ = false;
        b = byte == 1;
    }
    void text(std::string& s) {
        std::uint32_t size = 0;
        value(size);
        // The length comes from the data, so it is held against the bytes left before any text is
        // allocated.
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

// The order here is the format: moving, adding or retyping a field changes the layout for states
// already saved, and decodeState() uses this same walk for every version it accepts.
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
    // No count is stored, so both directions rely on sceneFiles having the same number of entries.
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

template <typename Io, typename State>
void visit(Io& io, State& s) {
    io.value(s.contentHash);
    io.value(s.frame);
    io.flag(s.ended);
    io.flag(s.left);
    // Stored as the raw enum value; checkState() tests its range before the screen is opened.
    io.value(s.at.screen);
    io.value(s.at.ms);
    io.value(s.at.frame);
    io.value(s.at.input);
    io.flag(s.at.showWarnings);
    visit(io, s.at.game);
    visit(io, s.at.scene);
}

}  // namespace

std::string encodeState(const SavedState& state) {
    Writer w;
    w.bytes(kMagic, sizeof kMagic);
    // Always the current version, whatever state.version says. One character holds it, so the
    // scheme reaches up to 9.
    w.value(static_cast<char>('0' + kStateVersion));
    SavedState copy = state;  // visit() walks both directions through the same references
    visit(w, copy);
    // On, off, on becomes the text "101".
    std::string toggles;
    for (bool t : state.at.toggles) toggles += t ? '1' : '0';
    w.text(toggles);
    w.value(static_cast<std::uint32_t>(state.changes.size()));
    for (const InputChange& change : state.changes) {
        w.value(change.frame);
        w.value(change.input);
    }
    return w.out;
}

std::optional<SavedState> decodeState(const void* data, std::size_t size, std::string* reason) {
    auto refuse = [reason](const std::string& why) -> std::optional<SavedState> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    Reader r(static_cast<const char*>(data), size);
    char magic[sizeof kMagic];
    char version = 0;
    r.bytes(magic, sizeof magic);
    r.value(version);
    // ok() comes first, since a short read leaves magic unset.
    if (!r.ok() || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || version < '0' || version > '9')
        return refuse("it is no save state of this core");
    SavedState state;
    // Kept for checkState(), which reads the video path differently for version 1.
    state.version = version - '0';
    if (state.version > kStateVersion)
        return refuse("it is of format version " + std::to_string(state.version) + ", newer than this core's (" +
                      std::to_string(kStateVersion) + ")");
    if (state.version < kOldestStateVersion)
        return refuse("its format version " + std::to_string(state.version) + " is no longer read");
    visit(r, state);
    std::string toggles;
    r.text(toggles);
    for (char t : toggles) state.at.toggles.push_back(t == '1');
    std::uint32_t count = 0;
    r.value(count);
    if (!r.ok()) return refuse("it is cut short or its fields are damaged");
    // Tested before resize(), so a damaged count cannot ask for a huge allocation.
    if (count > kMostInputChanges)
        return refuse("it holds " + std::to_string(count) + " changes of input, more than " +
                      std::to_string(kMostInputChanges));
    state.changes.resize(count);
    for (InputChange& change : state.changes) {
        r.value(change.frame);
        r.value(change.input);
    }
    if (!r.ok()) return refuse("it is cut short");
    for (char t : toggles)
        if (t != '0' && t != '1') return refuse("its key toggles are damaged");
    // Bytes left over are accepted: saveState() fills the rest of its buffer with zeros.
    return state;
}

}  // namespace tarvo::retro
