// The input poll (keyboard and joystick), the joystick check, and closing the screen.
#include <string>
#include <vector>

#include "game/program.h"
#include "game/scene_player.h"
#include "player_rig.h"
#include "support/layout.h"

namespace tarvo::testing {
namespace {

using namespace tarvo::platform;

// One event with its window from 1 s to 2 s on line 3.
const std::string kOneEvent = "videofile v.avi\nendtime 3\nevent 1 2 x\nend_event\n";

// Keeps the order and any repeats of the records, unlike textsOf, so comparing the result with a
// list also checks how many inputs were recorded.
std::vector<std::string> codesOf(const std::vector<TraceRecord>& inputs) {
    std::vector<std::string> codes;
    for (const TraceRecord& record : inputs) codes.push_back(record.text("code"));
    return codes;
}

// One run of KeyInput: the keys go down together, and exactly one code and one caption must come
// out.
struct KeyCase {
    // Becomes the end of the test's name through the lambda in INSTANTIATE_TEST_SUITE_P, so it
    // must be unique in its suite and hold just letters, digits or underscores.
    const char* name;
    std::vector<int> keys;  // held together in the window
    // Expected both in the "input" record and in the "input" field of the event's "resolve"
    // record.
    std::string code;
    std::string caption;
};
// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyInput : public PlayerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyInput, RecordsTheFirstRowHeld) {
    scenes({kOneEvent});
    // The keys go down at virtual time 1530 and up at 1730 (30 ms of connecting plus the video
    // position), well inside the window of 1030 to 2030. Cases with two keys list the losing key
    // first, so the winner comes from the order of the rows and not from the order of pressing.
    for (int key : GetParam().keys) {
        rig.sim.keyDownAt(at(1.5), key);
        rig.sim.keyUpAt(at(1.7), key);
    }
    play();
    // A single record is expected although the key is held for 200 ms, so holding a key must not
    // record it again.
    EXPECT_EQ(codesOf(trace.of("input")), std::vector<std::string>{GetParam().code});
    // Shown while the window is open, emptied by the first tick after it.
    EXPECT_EQ(textsOf("lblKeys"), (std::vector<std::string>{GetParam().caption, ""}));
    // at(0) throws if no event was resolved, which fails the test instead of reading past the end.
    EXPECT_EQ(trace.of("resolve").at(0).text("input"), GetParam().code);
    EXPECT_EQ(rig.sim.simJoystick().posReads, 0);  // keyboard mode never asks the joystick
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyInput,
    ::testing::Values(KeyCase{"Space", {VK_SPACE}, "1", "Button 1"},
                      KeyCase{"V", {VK_V}, "2", "Button 2"},
                      KeyCase{"B", {VK_B}, "3", "Button 3"},
                      KeyCase{"M", {VK_M}, "4", "Button 4"},
                      KeyCase{"Left", {VK_LEFT}, "L", "Left"},
                      KeyCase{"Right", {VK_RIGHT}, "R", "Right"},
                      KeyCase{"Up", {VK_UP}, "U", "Up"},
                      KeyCase{"Down", {VK_DOWN}, "D", "Down"},
                      KeyCase{"SpaceBeatsLeft", {VK_LEFT, VK_SPACE}, "1", "Button 1"},
                      KeyCase{"LeftBeatsUp", {VK_UP, VK_LEFT}, "L", "Left"}),
    [](const auto& info) { return std::string(info.param.name); });

struct JoyCase {
    const char* name;
    // Raw readings on the axes that SimJoystickSetup sets, 0 to 1000 for x and 0 to 800 for y;
    // buttons is a bit mask, with 1, 2, 4 and 8 for buttons 1 to 4.
    std::uint32_t x, y, buttons;
    std::string code;  // "" : nothing is recorded
};
void PrintTo(const JoyCase& c, std::ostream* os) { *os << c.name; }

class JoystickInput : public PlayerTest, public ::testing::WithParamInterface<JoyCase> {};

TEST_P(JoystickInput, RecordsTheFirstRowThatHolds) {
    scenes({kOneEvent});
    rig.game.useJoystick = kTrue;
    // Must come before play(): the axis ends checked below are those the scene took from the
    // attached joystick.
    SimJoystickSetup();
    const JoyCase c = GetParam();
    // The case is captured by value because the callback runs later, inside play(). The stick is
    // moved at 1530 and let go at 1730, both inside the window.
    rig.sim.at(at(1.5), [this, c] { rig.sim.simJoystick().state = JOYINFO{c.x, c.y, 0, c.buttons}; });
    rig.sim.at(at(1.7), [this] { rig.sim.simJoystick().centre(); });
    play();
    // An empty code has to become an empty list; a list holding one empty string would demand a
    // record without a code.
    const std::vector<std::string> expected =
        c.code.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.code};
    EXPECT_EQ(codesOf(trace.of("input")), expected);
    // With the ends at 1000 and 800 a direction counts just at an exact end: x = 1000 gives "R",
    // while 999 and 799 in OneShortOfTheEnds give nothing.
    EXPECT_EQ(rig.scene.joyXMax, 1000);
    EXPECT_EQ(rig.scene.joyYMax, 800);
}

// Buttons are tried before directions and left before up: position 0, 0 lies at both ends and
// gives "L", and button 2 held with x = 0 gives "2". Bit 16, the fifth button, matches no row.
INSTANTIATE_TEST_SUITE_P(
    Stick, JoystickInput,
    ::testing::Values(JoyCase{"Button1", 500, 400, 1, "1"}, JoyCase{"Button2", 500, 400, 2, "2"},
                      JoyCase{"Button3", 500, 400, 4, "3"}, JoyCase{"Button4", 500, 400, 8, "4"},
                      JoyCase{"Button5IsIgnored", 500, 400, 16, ""},
                      JoyCase{"Left", 0, 400, 0, "L"}, JoyCase{"Right", 1000, 400, 0, "R"},
                      JoyCase{"Up", 500, 0, 0, "U"}, JoyCase{"Down", 500, 800, 0, "D"},
                      JoyCase{"OneShortOfTheEnds", 999, 799, 0, ""},
                      JoyCase{"OneShortOfZero", 1, 1, 0, ""},
                      JoyCase{"TopLeftCornerIsLeft", 0, 0, 0, "L"},
                      JoyCase{"ButtonBeatsDirection", 0, 400, 2, "2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, InputHeldBeforeTheWindowIsRecordedInItsFirstPass) {
    scenes({kOneEvent});
    rig.sim.keyDownAt(0, VK_DOWN);
    play();
    const auto inputs = trace.of("input");
    ASSERT_EQ(inputs.size(), 1u);
    // The pass that opens the window also reads the keys, so both records carry the same virtual
    // time.
    EXPECT_EQ(inputs[0].t, trace.of("window").at(0).t);
}

TEST_F(PlayerTest, OnlyTheFirstInputOfAWindowCountsAndNoneOutsideIt) {
    // The two entries add different amounts so that the score tells which ran: 1 for Left, 10 for
    // Up, 11 for both.
    scenes({"videofile v.avi\nendtime 3\nevent 1 2 x\nif_entry L\nscoremod 1\nend_entry\n"
            "if_entry U\nscoremod 10\nend_entry\nend_event\n"});
    // In turn: Space before the window, Left inside it, Up inside it after Left has settled the
    // input, and Space after it has closed.
    for (auto [down, up, key] : {std::tuple{0.2, 0.8, VK_SPACE}, std::tuple{1.2, 1.3, VK_LEFT},
                                 std::tuple{1.5, 1.6, VK_UP}, std::tuple{2.2, 2.8, VK_SPACE}}) {
        rig.sim.keyDownAt(at(down), key);
        rig.sim.keyUpAt(at(up), key);
    }
    play();
    EXPECT_EQ(codesOf(trace.of("input")), std::vector<std::string>{"L"});
    // The caption stays "Left" while Up is pressed, and is emptied once the window is over.
    EXPECT_EQ(textsOf("lblKeys"), (std::vector<std::string>{"Left", ""}));
    EXPECT_EQ(rig.game.score, 1);
}

TEST_F(PlayerTest, InputWhileTheNextVideoConnectsIsNoInput) {
    // Scene 1 ends inside its window; Space pressed while the next video connects lies in no
    // window and must not settle the next scene's first event.
    scenes({"videofile v.avi\nendtime 1.5\nevent 1 2 x\nend_event\n",
            "endtime 1.5\nevent 0.5 1 x\nif_entry 1\nscoremod 1\nend_entry\n"
            "if_miss\nscoremod 100\nend_entry\nend_event\n"});
    // The first scene ends at 1530 and the next video connects for 30 ms, until 1560. Space is
    // down from 1535 to 1545, wholly within that gap.
    const std::int64_t secondOpening = at(1.5);
    rig.sim.keyDownAt(secondOpening + 5, VK_SPACE);
    rig.sim.keyUpAt(secondOpening + 15, VK_SPACE);
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Game, ScreenId::Start}));
    EXPECT_TRUE(trace.of("input").empty());
    // 100 comes from the if_miss entry; a leaked Space would have run "if_entry 1" and given 1.
    EXPECT_EQ(rig.game.score, 100);
}

// Unplugged inside the window, the scene stands still with a message for five seconds; plugged
// in again, the same window is still open and takes the button held then.
TEST_F(PlayerTest, JoystickGoneInMidSceneHoldsTheSceneUntilItIsBack) {
    // Score and lives tell the outcomes apart: the button adds 5, while a window that ran out
    // during the hold would cost a life and leave 2.
    scenes({"videofile v.avi\nendtime 3\nevent 1 2 x\nif_entry 1\nscoremod 5\nend_entry\n"
            "if_miss\nlifemod -1\nend_entry\nend_event\n"});
    rig.game.useJoystick = kTrue;
    SimJoystickSetup();
    // Unplugged at 1230, 200 ms after the window opened, and back at 6230, long after it would
    // have closed had the clock gone on.
    rig.sim.at(at(1.2), [this] { rig.sim.simJoystick().result = JOYERR_UNPLUGGED; });
    rig.sim.at(at(1.2) + 5000, [this] {
        rig.sim.simJoystick().result = JOYERR_NOERROR;
        // Set together with the good result, so the button is already held at the first successful
        // read.
        rig.sim.simJoystick().state.wButtons = 1;
    });
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    const auto opened = trace.of("open");
    // back() on an empty vector is undefined, so the test has to stop here if nothing was opened.
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().text("screen"), "frmGenericStart");
    // Without the hold the scene would end at 3030, so with 5000 ms of standing still the next
    // screen cannot open before 8030.
    EXPECT_GE(opened.back().t, at(3) + 5000) << "the scene went on while the joystick was away";
    const auto hints = textsOf("lblHint");
    EXPECT_NE(std::find(hints.begin(), hints.end(),
                        "The joystick is disconnected: plug it in again"), hints.end());
    EXPECT_EQ(codesOf(trace.of("input")), std::vector<std::string>{"1"});
    EXPECT_EQ(rig.game.score, 5);
    EXPECT_EQ(rig.game.lives, 3);
    // A joystick lost in mid-scene is told in the hint label; a message box belongs to the check
    // at the scene's start, which JoystickCheck covers.
    EXPECT_TRUE(rig.sim.messages().empty());
}

// A result the simulated joystick gives from the start, with the exact message it must lead to,
// line break and capitals included.
struct JoyFailCase {
    const char* name;
    std::uint32_t result;
    std::string text;
};
void PrintTo(const JoyFailCase& c, std::ostream* os) { *os << c.name; }

class JoystickCheck : public PlayerTest, public ::testing::WithParamInterface<JoyFailCase> {};

TEST_P(JoystickCheck, TellsTheUserAndEndsTheProgram) {
    scenes({kOneEvent});
    rig.game.useJoystick = kTrue;
    // A continue and a score are set so that a path through the continue or the end of the game
    // would show as a changed value below.
    rig.game.continuesLeft = 1;
    rig.game.score = 70;
    rig.sim.simJoystick().result = GetParam().result;
    // No screen follows the game screen, so the program ends instead of going back to the start.
    EXPECT_EQ(play(), std::vector<ScreenId>{ScreenId::Game});
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].title, kProgramName);
    EXPECT_EQ(rig.sim.messages()[0].text, GetParam().text);
    // After the scene's start, which showed the score line; nothing of the game changed.
    EXPECT_EQ(textsOf("lblScore"), std::vector<std::string>{"Score: 70"});
    EXPECT_EQ(rig.game.score, 70);
    EXPECT_EQ(rig.game.lives, 3);
    EXPECT_EQ(rig.game.continuesLeft, 1);
    EXPECT_TRUE(trace.of("window").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Results, JoystickCheck,
    ::testing::Values(JoyFailCase{"Unplugged", JOYERR_UNPLUGGED, "No joystick connected\r\nFinishing..."},
                      JoyFailCase{"NoDriver", MMSYSERR_NODRIVER, "No Joystick driver on system\r\nFinishing..."},
                      JoyFailCase{"Other", MMSYSERR_INVALPARAM, "Unknown Error\r\nfinishing..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, CloseBoxEndsThePollAndOpensNothing) {
    scenes({kOneEvent});
    rig.sim.at(at(1.5), [this] { rig.sim.window("frmMain")->userClose(); });
    EXPECT_EQ(play(), std::vector<ScreenId>{ScreenId::Game});
    EXPECT_EQ(rig.scene.screenClosed, kTrue);
    // The run stops at the moment of closing, 1530, and does not play on to the scene's end at
    // 3030.
    EXPECT_EQ(rig.sim.now(), at(1.5));
}

TEST_F(PlayerTest, WindowLooksAsDesigned) {
    scenes({kOneEvent});
    // The window exists just while play() runs, so the checks are made from a callback at 100 ms,
    // after the video has connected at 30.
    rig.sim.at(100, [this] {
        sim::SimWindow* w = rig.sim.window("frmMain");
        // A failed ASSERT leaves this callback and not the test; it keeps the lines below from
        // using a null window.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->caption(), std::string(kProgramName) + " v" + kVersionText);
        EXPECT_TRUE(w->isShown());
        EXPECT_EQ(w->background(), kBlack);
        EXPECT_EQ(w->borderStyle(), BorderStyle::FixedSingle);
        EXPECT_EQ(w->width(), 6750);
        EXPECT_EQ(w->height(), 5295);
        EXPECT_TRUE(w->innerSize());
        // What the player sees lies inside the window and the picture is shown whole: no label
        // covers it, the score line runs above it from left to right, the hint below it.
        const char* const seen[] = {"mediaMain", "lblScore", "lblHiScore", "lblLives", "lblHint"};
        for (const char* name : seen) EXPECT_TRUE(insideArea(w->place(name), w->width(), w->height())) << name;
        for (const char* name : {"lblScore", "lblHiScore", "lblLives"}) {
            EXPECT_FALSE(overlap(w->place(name), w->place("mediaMain"))) << name;
            EXPECT_FALSE(overlap(w->place(name), w->place("lblHint"))) << name;
        }
        EXPECT_FALSE(overlap(w->place("lblHint"), w->place("mediaMain")));
        const Rect picture = w->place("mediaMain");
        const Rect score = w->place("lblScore"), hi = w->place("lblHiScore"), lives = w->place("lblLives");
        for (const Rect& r : {score, hi, lives}) {
            EXPECT_LE(bottomOf(r), picture.top);
            EXPECT_EQ(r.top, score.top) << "the score line is one row";
            EXPECT_GE(r.left, picture.left) << "the score line spans the picture";
            EXPECT_LE(rightOf(r), rightOf(picture)) << "the score line spans the picture";
        }
        // Each text starts and ends after the one before it (their boxes may overlap a little).
        EXPECT_LT(score.left, hi.left);
        EXPECT_LT(rightOf(score), rightOf(hi));
        EXPECT_LT(hi.left, lives.left);
        EXPECT_LT(rightOf(hi), rightOf(lives));
        EXPECT_GE(w->place("lblHint").top, bottomOf(picture));
        // The diagnostic read-outs lie right of the visible area, one below the other.
        int above = 0;
        // above carries the bottom of the label before, so the order of the names is the order on
        // the screen from top to bottom. Their place beyond the window's width keeps them out of
        // sight, while their texts are still set and can be read through textsOf.
        for (const char* name : {"lblEndTime", "lblEvent", "lblTimer", "lblKeys"}) {
            const Rect r = w->place(name);
            EXPECT_GE(r.left, w->width()) << name << " shows";
            EXPECT_GT(r.width, 0) << name;
            EXPECT_GE(r.top, above) << name;
            above = bottomOf(r);
        }
        for (const char* name : {"lblScore", "lblHiScore", "lblLives", "lblHint"}) {
            sim::SimLabel* label = w->label(name);
            EXPECT_EQ(label->font(), (Font{"Courier", 9.75, true})) << name;
            EXPECT_EQ(label->foreground(), kYellow) << name;
            EXPECT_EQ(label->background(), kBlack) << name;
        }
        EXPECT_EQ(w->label("lblLives")->alignment(), Alignment::Center);
        EXPECT_EQ(w->label("lblHint")->alignment(), Alignment::Center);
        EXPECT_EQ(w->label("lblScore")->alignment(), Alignment::Left);
        EXPECT_TRUE(w->label("lblTimer")->border());
        EXPECT_TRUE(w->label("lblKeys")->border());
        EXPECT_FALSE(w->label("lblEvent")->border());
        EXPECT_TRUE(w->timer("mediaTimer")->isEnabled());
    });
    // Runs the callback set up above; without this call none of the checks would be made.
    play();
}

}  // namespace
}  // namespace tarvo::testing
