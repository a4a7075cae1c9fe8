/*
 * Runs a game one frame at a time for the front end, while the screens' waiting code stays on a
 * thread of its own; the two threads take turns through SessionRun. load prepares the game and its
 * first checkpoint. runFrame then sets the input and the frame's end, lets the screens run, moves
 * the players on, paints and mixes the sound. Each later opening of a screen renews the
 * checkpoint, and input changes are listed from there, so that a run can be taken up again from
 * that point.
 */
#include "retro/core_session.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "app/screens.h"
#include "game/captions.h"
#include "game/definition.h"
#include "game/given_game.h"
#include "game/high_score_spare.h"
#include "game/program.h"
#include "retro/core_run.h"
#include "runtime/runner.h"
#include "system/files.h"

namespace tarvo::retro {

namespace {

// The desktop keys the core passes on, in the order of their bits in an input word.
constexpr std::array<int, 7> kInputKeys{platform::VK_1, platform::VK_2, platform::VK_ESCAPE, kVkReturn,
                                        0x50 /* P */, 0x13 /* Pause */, platform::VK_C};

std::uint64_t hashOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t hash = 1469598103934665603ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        hash ^= static_cast<unsigned char>(*it);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

// Rounds down from the whole frame count, so no error adds up: at 60 frames a second, frame 1
// would end at 16 ms, frame 2 at 33 and frame 60 at exactly 1000.
std::int64_t frameEndMs(std::int64_t frame) { return frame * 1000 / kFramesPerSecond; }

// Rounds up where the milliseconds round down, so the players are not moved short of the screens'
// clock: at 60 frames a second, frame 1 would give 16,666,667 ns against 16 ms.
std::int64_t frameEndNs(std::int64_t frame) {
    return (frame * 1'000'000'000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

// Buttons are the low 11 bits and keys start at bit 16, in table order: Esc, third in kInputKeys,
// is bit 18. Reordering the table changes what recorded words mean.
HeldInput decodeInput(InputWord word) {
    HeldInput held;
    held.buttons = word & 0x7FF;
    held.left = (word & kStickLeft) != 0;
    held.right = (word & kStickRight) != 0;
    held.up = (word & kStickUp) != 0;
    held.down = (word & kStickDown) != 0;
    for (std::size_t i = 0; i < kInputKeys.size(); ++i)
        if (word & (1u << (16 + i))) held.keys.push_back(kInputKeys[i]);
    return held;
}

InputWord knownInputBits() {
    InputWord bits = 0x7FF | kStickLeft | kStickRight | kStickUp | kStickDown;
    for (std::size_t i = 0; i < kInputKeys.size(); ++i) bits |= 1u << (16 + i);
    return bits;
}

std::uint32_t keyBit(int virtualKey) {
    for (std::size_t i = 0; i < kInputKeys.size(); ++i)
        if (kInputKeys[i] == virtualKey) return 1u << (16 + i);
    return 0;
}

// folder_ reads the member because the parameter has been moved from by then; definition_ must
// therefore be declared before it.
CoreSession::CoreSession(std::filesystem::path definition, LogSink log) :
    definition_(std::move(definition)), folder_(definition_.parent_path()), log_(std::move(log)),
    picture_(static_cast<std::size_t>(kBaseWidth) * kBaseHeight, 0),
    sound_(static_cast<std::size_t>(kSamplesPerFrame) * 2, 0) {}

std::unique_ptr<CoreSession> CoreSession::load(const std::filesystem::path& definition,
                                               const std::filesystem::path& saveFolder, LogSink log,
                                               std::string* error, const Assists& assists) {
    std::unique_ptr<CoreSession> session(new CoreSession(definition, std::move(log)));
    session->assists_ = assists;
    if (!saveFolder.empty()) session->assistedScores_ = saveFolder / "tarvo" / "assisted";
    // A game whose folder cannot be written keeps its scores in the save folder, each under a
    // name made from the full path of the game's file, so that no two games share one.
    if (!saveFolder.empty())
        session->store_ = std::make_unique<SpareHighScores>(fileHighScores(), saveFolder / "tarvo");
    GameState& game = session->loaded_;
    game.useJoystick = kTrue;  // the RetroPad is the player's controller
    HighScoreStore& store = session->store_ ? *session->store_ : fileHighScores();
    // Refused as the desktop program refuses a game given to it, in the same words.
    const GivenGame given = loadGivenGame(game, definition, store);
    if (!given.load.ok) {
        if (error) *error = given.problem;
        return nullptr;
    }
    session->definition_ = given.file;
    session->folder_ = given.folder;
    const DefinitionLoad& load = given.load;
    session->warnings_ = load.warnings;
    // Said once, as the game loads: the picture still shows, without its texts.
    if (!session->painter_.hasFaces())
        session->log_(LogLevel::Warning,
                      "no font found for the score line and the messages, which are left out: put the Liberation "
                      "fonts (.ttf) that come with the core beside it, or in tarvo/ in the front end's system folder");
    session->title_ = screenOf(load.first);
    session->contentHash_ = hashOfFile(given.file);
    session->stateSize_ = session->computeStateSize();
    session->videos_ = session->videosOfScripts();
    Checkpoint first;
    first.screen = session->title_;
    first.toggles.assign(RetroKeys::kKeyCount, false);
    first.game = game;
    first.showWarnings = !load.warnings.empty();
    session->replay(first, {}, 0);
    session->flushLog();
    return session;
}

CoreSession::~CoreSession() {
    try {
        stop();
    } catch (...) {  // a destructor that throws would end the front end
    }
}

// Fills a new run from the checkpoint and creates its thread last, so the setup needs no lock; the
// thread then waits for its first turn. An earlier run must have been stopped first: replacing one
// whose thread is still joinable would end the program.
void CoreSession::start(const Checkpoint& from) {
    // The player's choice of captions is no part of where the game stands: a run taken up
    // from a save state keeps the one made before it.
    run_ = std::make_unique<SessionRun>();
    SessionRun& run = *run_;
    run.platform.setCaptionsShown(captionsShown_);
    run.platform.captionLanguages = desktopLanguages([](const char* name) { return std::getenv(name); });
    run.game = from.game;
    run.scene = from.scene;
    run.context.folder = folder_;
    run.context.observer = observer_;
    run.context.assists = assists_;
    run.context.assistedScores = assistedScores_;
    run.checkpoint = from;
    run.input = from.input;
    if (store_) run.platform.useHighScores(store_.get());
    run.platform.useStreamPool(&streams_);
    run.platform.setJoystickChosen([&run] { return run.game.useJoystick != kFalse; });
    run.platform.onReport = [this, &run](const std::string& line) {
        if (!run.platform.isHalted()) screensLog(LogLevel::Warning, line);
    };
    // The front end's log keeps what the boxes said, for a player who looks there later.
    run.platform.onMessage = [this](const OpenBox& box) { screensLog(LogLevel::Info, "message: " + box.text); };
    // When replayFrameEnd returns true the screens go straight on; otherwise they wait here until
    // the front end gives them the next turn.
    run.platform.onFrameEnd = [this, &run] {
        if (!replayFrameEnd()) run.yieldToFrontEnd();
    };
    // The clock starts inside the frame, not at its edge: at 60 frames a second, an opening at
    // 1010 ms in frame 61 would leave 6 ms until that frame ends at 1016.
    run.platform.startAt(from.ms);
    run.platform.setFrameEnd(frameEndMs(from.frame));
    run.platform.retroKeys().setToggles(from.toggles);
    run.platform.hold(decodeInput(from.input));
    run.platform.takeHeldPad();
    frame_ = from.frame;

    // A thread that cannot start leaves no run behind to wait on: the loading fails with why.
    try {
        startThread(run, from);
    } catch (const std::system_error& failure) {
        run_.reset();
        throw std::runtime_error(std::string("the game's thread cannot start: ") + failure.what());
    }
}

void CoreSession::startThread(SessionRun& run, const Checkpoint& from) {
    run.thread = std::thread([this, &run, from] {
        run.waitForFirstTurn();
        try {
            // stop can halt a run that never had a turn: it ends here, before a box or a screen
            // opens.
            if (run.platform.isHalted()) throw RunAbandoned{};
            if (from.showWarnings) run.platform.messageBox(warningsText(warnings_), kProgramName);
            ScenePlayer& scene = run.scene;
            bool firstOpening = true;
            tarvo::runScreens(run.context, from.screen, [&](Context& context, ScreenId id) -> std::unique_ptr<Screen> {
                // The first opening is already described by the checkpoint the run started from.
                // Recording it again would clear showWarnings and any input changes listed by
                // then, and a run taken up from there would differ.
                if (!std::exchange(firstOpening, false)) screenOpening(id);
                // The core has no main menu: leaving the title (Esc, or Select and Start together)
                // ends the screens, and the front end is asked to close the game.
                if (id == ScreenId::MainMenu) {
                    run.left = true;
                    return nullptr;
                }
                return makeScreen(context, id, scene);
            });
        } catch (const RunAbandoned&) {
        } catch (const std::exception& failure) {
            screensLog(LogLevel::Error, std::string("the game stopped: ") + failure.what());
        } catch (...) {
            screensLog(LogLevel::Error, "the game stopped on a fault");
        }
        // Reached on every path: an exception leaving the thread would end the program, and
        // without finish the front end would wait in runScreens for ever.
        run.finish();
    });
}

void CoreSession::stop() {
    if (!run_) return;
    run_->platform.halt();
    if (run_->thread.joinable()) {
        // The thread sleeps until it has the turn, so it needs one more to notice the halt and
        // unwind; join alone would wait for ever. For a run that has ended, runScreens returns at
        // once.
        run_->runScreens();
        run_->thread.join();
    }
    captionsShown_ = run_->platform.captionsShown();
    run_.reset();
    flushLog();
}

void CoreSession::screensLog(LogLevel level, std::string line) {
    std::lock_guard lock(logMutex_);
    pendingLog_.emplace_back(level, std::move(line));
}

void CoreSession::flushLog() {
    std::vector<std::pair<LogLevel, std::string>> lines;
    {
        std::lock_guard lock(logMutex_);
        lines.swap(pendingLog_);
    }
    for (const auto& [level, line] : lines) log_(level, line);
}

void CoreSession::screenOpening(ScreenId id) {
    SessionRun& run = *run_;
    Checkpoint& at = run.checkpoint;
    at.screen = id;
    at.ms = run.platform.nowMs();
    at.frame = frame_;
    at.input = run.input;
    at.game = run.game;
    at.scene = run.scene;
    at.toggles = run.platform.retroKeys().toggles();
    at.showWarnings = false;
    // at.input already holds this frame's input, so a change listed for this frame goes too; the
    // next entry belongs to a later frame.
    run.changes.clear();
}

void CoreSession::beginFrame(InputWord input) {
    SessionRun& run = *run_;
    ++frame_;
    // frame_ has already moved on, so a change carries the number of the frame it applies to.
    // Button 1 held from frame 10 and let go in frame 13 makes two entries, {10, 1} and {13, 0}.
    if (input != run.input) run.changes.push_back(InputChange{frame_, input});
    run.input = input;
    run.platform.hold(decodeInput(input));
    run.platform.setFrameEnd(frameEndMs(frame_));
}

void CoreSession::stepScreens(InputWord input) {
    beginFrame(input);
    run_->runScreens();
    // The players move on only once the screens have handed the turn back.
    run_->platform.advancePlayersTo(frameEndNs(frame_));
    flushLog();
}

void CoreSession::runFrame(InputWord input, bool paint) {
    stepScreens(input);
    if (paint) {
        Canvas canvas{picture_.data(), kBaseWidth, kBaseHeight, kBaseWidth};
        painter_.paint(run_->platform, canvas);
    }
    mixSound();
}

void CoreSession::mixSound() {
    std::fill(sound_.begin(), sound_.end(), 0);
    std::vector<std::int16_t> taken;
    // Summed in int, so that loud players do not wrap around: 30000 + 10000 = 40000 is cut to
    // 32767 below. A player with fewer samples than the frame adds nothing to the rest.
    std::vector<int> sum(sound_.size(), 0);
    for (FfmpegPlayer* player : run_->platform.players()) {
        player->takeAudio(taken);
        const std::size_t n = std::min(taken.size(), sum.size());
        for (std::size_t i = 0; i < n; ++i) sum[i] += taken[i];
    }
    for (std::size_t i = 0; i < sum.size(); ++i)
        sound_[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
}

void CoreSession::setObserver(Observer* observer) {
    observer_ = observer;
    if (run_) run_->context.observer = observer;
}

bool CoreSession::hasEnded() const {
    std::lock_guard lock(run_->mutex);
    return run_->ended;
}

std::int64_t CoreSession::nowMs() const { return run_->platform.nowMs(); }

const GameState& CoreSession::game() const { return run_->game; }

// The checkpoint still names the last screen after the end, so the end is asked first.
ScreenId CoreSession::screen() const { return hasEnded() ? ScreenId::None : run_->checkpoint.screen; }

}  // namespace tarvo::retro
