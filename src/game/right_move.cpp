/*
 * Tries each input at an event on a model of the video and picks the one whose way through the
 * rest of the scene ends best. decide sets the budget and calls search, which gets single
 * resolutions from resolve and recurses from the position each one leads to; eventAlone takes over
 * when the budget runs out. They all drive one shared Model, so resolve sets its position, lives,
 * score and input before each resolution. known_ keeps finished answers between decisions, while
 * onWay_ holds only the positions of the current descent.
 */
#include "game/right_move.h"

#include <algorithm>
#include <exception>

#include "game/scene_rules.h"
#include "game/scene_walk.h"

namespace tarvo {
namespace {

// A way longer than this many resolutions in one scene goes round without end.
constexpr int kDeepest = 2000;

struct OutOfBudget {};
// Has no std::exception base, so the handlers for script faults in the walk and in resolve let it
// through.
struct GameOver {};

// Higher is better. The enum is declared best first, so comparing its raw values would turn the
// order round.
int rank(MoveOutcome::End end) {
    switch (end) {
        case MoveOutcome::End::Goes: return 2;
        case MoveOutcome::End::Over: return 1;
        case MoveOutcome::End::Stuck: return 0;
    }
    return 0;
}

// The video as the search sees it: a position that seeks and segments move, and the seconds
// played. A life that ends the game stops the walk, as the game screen's hand-over does.
class ModelHost : public SceneHost {
public:
    explicit ModelHost(const GameState& game) : game_(game) {}
    double at = 0;
    double played = 0;

    double position() override { return at; }
    void seek(double seconds) override { at = seconds; }
    void playSegment(double from, double to) override {
        // Only played stretches cost time; a seek is free. A segment that ends before it starts
        // adds nothing but still moves the position.
        played += std::max(0.0, to - from);
        at = to;
    }
    void showMessage(const std::string&) override {}
    void scoreOrLivesChanged() override {
        if (game_.lives <= 0) throw GameOver{};
    }
    void windowOpened(int, const std::string&) override {}
    void windowClosed() override {}
    void eventResolved(int, const std::string&) override {}
    void actionRun(std::string_view, const std::string&) override {}
    void authorReport(int, const std::string&) override {}

private:
    const GameState& game_;
};

}  // namespace

bool betterOutcome(const MoveOutcome& a, const MoveOutcome& b) {
    if (a.end != b.end) return rank(a.end) > rank(b.end);
    if (a.lives != b.lives) return a.lives > b.lives;
    if (a.score != b.score) return a.score > b.score;
    // Strictly less: of two equal ways neither is better, so search keeps the one it tried first.
    return a.seconds < b.seconds;
}

// host and walk hold references to the members above them, so the order of declaration matters.
struct RightMoves::Model {
    GameState game;
    ScenePlayer scene;
    ModelHost host{game};
    SceneWalk walk{game, scene, host};
};

RightMoves::RightMoves(const SceneLines& lines, double sceneStart, double sceneEnd, bool keepLastLife, int budget)
    : model_(std::make_unique<Model>()), sceneEnd_(sceneEnd), budget_(budget) {
    (void)sceneStart;
    model_->walk.setLines(lines);
    model_->walk.setKeepLastLife(keepLastLife);
}

RightMoves::~RightMoves() = default;

RightMove RightMoves::decide(double position, int lives) {
    left_ = budget_;
    try {
        const Best best = search(position, lives, 0);
        return {best.code, true, best.outcome};
    } catch (const OutOfBudget&) {
        // The exception skipped the erase calls in search; keys left here would make the next
        // decision take those positions for loops.
        onWay_.clear();
        // One resolution for each input code and one without input: 8 codes give 9, so eventAlone
        // cannot run out.
        left_ = static_cast<int>(kInputCodes.size()) + 1;
        const Best best = eventAlone(position, lives);
        return {best.code, false, best.outcome};
    }
}

RightMoves::Step RightMoves::resolve(double position, int lives, const std::string& code) {
    if (--left_ < 0) throw OutOfBudget{};
    ++walks_;
    Model& m = *model_;
    Step step;
    m.host.at = position;
    try {
        m.walk.findNextEvent();
    } catch (const SceneError&) {
        return step;  // the game screen finds no event there either
    }
    if (!m.walk.eventPending() || m.scene.eventLine == kSceneLineSlots) return step;
    step.pending = sceneEnd_ <= 0 || m.scene.eventEnd < sceneEnd_;
    // Copied before the resolution, because a "jump" looks up the next event and overwrites these
    // scene fields.
    step.line = m.scene.eventLine;
    step.windowStart = m.scene.eventStart;
    step.windowEnd = m.scene.eventEnd;
    if (!step.pending) return step;
    m.host.at = m.scene.eventEnd;
    // The wait for the window's end counts too: from position 10 with a window of 12 to 15 it is 5
    // seconds, and a "play" from 30 to 34 makes it 9.
    m.host.played = std::max(0.0, m.scene.eventEnd - position);
    m.game.lives = static_cast<std::int16_t>(lives);
    // Starts from zero so that the score afterwards is this event's gain alone, which search can
    // add up.
    m.game.score = 0;
    m.scene.inputKey = code;
    // The walk sets this flag but never clears it; left over from the last input, it would keep
    // miss blocks from running.
    m.scene.entryMatched = kFalse;
    bool over = false;
    try {
        m.walk.resolveEvent(m.scene.eventLine);
    } catch (const GameOver&) {
        over = true;
    } catch (const std::exception&) {
        // A failed resolution counts as done, as on the game screen.
    }
    step.outcome = {over ? MoveOutcome::End::Over : MoveOutcome::End::Goes, m.game.lives, m.game.score, m.host.played};
    step.next = m.host.at;
    return step;
}

MoveStep RightMoves::follow(double position, int lives, const std::string& code) {
    left_ = 1;
    return resolve(position, lives, code);
}

RightMoves::Best RightMoves::search(double position, int lives, int depth) {
    // The score is not part of the key: no block or event is chosen by it, so it cannot change
    // what follows.
    const std::pair<double, int> key{position, lives};
    if (const auto it = known_.find(key); it != known_.end()) return it->second;
    if (onWay_.count(key) || depth > kDeepest) return {{MoveOutcome::End::Stuck, lives, 0, 0}, "", true};
    Best best;
    onWay_.insert(key);
    // No input comes first, so it wins every tie, and an earlier code wins over a later one.
    std::vector<std::string> codes = {""};
    for (const InputCode& input : kInputCodes) codes.emplace_back(input.code);
    for (const std::string& code : codes) {
        const Step step = resolve(position, lives, code);
        if (!step.pending) {
            // No event is left, or the scene ends before its window does: the move counts for
            // nothing.
            const double rest = sceneEnd_ > 0 ? std::max(0.0, sceneEnd_ - position) : 0;
            best = {{MoveOutcome::End::Goes, lives, 0, rest}, "", step.line != 0};
            break;
        }
        MoveOutcome outcome = step.outcome;
        if (outcome.end != MoveOutcome::End::Over) {
            // The end and the lives come from the rest of the way, while score and seconds add up:
            // 100 points here and 50 later make 150.
            const MoveOutcome rest = search(step.next, outcome.lives, depth + 1).outcome;
            outcome = {rest.end, rest.lives, outcome.score + rest.score, outcome.seconds + rest.seconds};
        }
        if (!best.known || betterOutcome(outcome, best.outcome)) best = {outcome, code, true};
    }
    onWay_.erase(key);
    known_[key] = best;
    return best;
}

// The event alone: the game goes on, most lives, highest score, then the video sent on rather
// than back, then the shortest resolution.
RightMoves::Best RightMoves::eventAlone(double position, int lives) {
    Best best;
    bool bestBack = false;
    std::vector<std::string> codes = {""};
    for (const InputCode& input : kInputCodes) codes.emplace_back(input.code);
    for (const std::string& code : codes) {
        const Step step = resolve(position, lives, code);
        if (!step.pending) return {{MoveOutcome::End::Goes, lives, 0, 0}, "", false};
        // With a window end of 15, a resolution that leaves the video at 8 sends it back.
        const bool back = step.next < step.windowEnd;
        const MoveOutcome& o = step.outcome;
        const MoveOutcome& b = best.outcome;
        bool better = !best.known;
        if (!better && o.end != b.end) better = rank(o.end) > rank(b.end);
        else if (!better && o.lives != b.lives) better = o.lives > b.lives;
        else if (!better && o.score != b.score) better = o.score > b.score;
        else if (!better && back != bestBack) better = !back;
        else if (!better) better = o.seconds < b.seconds;
        if (better) {
            best = {o, code, true};
            bestBack = back;
        }
    }
    return best;
}

}  // namespace tarvo
