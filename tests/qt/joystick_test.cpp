// Joystick 0 over SDL, driven through SDL's virtual joysticks: the same path as a device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/qt_platform.h"
#include "platform/qt/sdl_joystick.h"
#include "qt/qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using namespace platform;

// The top of the range that axis positions are reported in: the device's signed value plus 32768,
// so -32768 reads 0, 0 reads kMid and 32767 reads kMax.
constexpr std::uint32_t kMax = SdlJoystick::kAxisMax;
constexpr std::uint32_t kMid = 32768;

// Holds both ends of the path: the tests push input into a virtual device through device_, and
// joystick_, the reader under test, has to find that device by itself. A test attaches a raw stick
// or a controller, calls set() and then read(); TearDown detaches whatever is still attached.
class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before SDL is initialised, which is when SDL looks at this hint; it keeps
        // SDL from taking over SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // A real device could take the place of joystick 0, and the expected positions would then
        // depend on how it is held. TearDown still runs after a skip, so the subsystems started
        // above are shut down again.
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is attached";
    }
    void TearDown() override {
        detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    // Two axes, six buttons and one hat. Six buttons leave some beyond the four that are read, so
    // a test can press a fifth and see it ignored.
    void attachRaw() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 6, 1);
        ASSERT_GE(index_, 0) << SDL_GetError();
        ASSERT_FALSE(SDL_IsGameController(index_)) << "expected a device without a mapping";
        open();
    }
    // The masks declare each button and axis of SDL's controller layout as present, one bit
    // apiece, which lets SDL build a mapping for the pad. The hat count stays 0 from the
    // initialiser, so the d-pad is pressed as buttons here.
    void attachController() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Test Pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index_)) << "expected SDL to map the virtual pad";
        open();
    }
    void open() {
        device_ = SDL_JoystickOpen(index_);
        ASSERT_NE(device_, nullptr) << SDL_GetError();
    }
    // Closes the handle before removing the device, then resets both fields, so that the call from
    // TearDown does nothing after a test has already detached.
    void detach() {
        if (device_) SDL_JoystickClose(device_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        device_ = nullptr;
        index_ = -1;
    }
    // Sets the whole state, not a change to it: buttons not listed are let go, so nothing carries
    // over from the reading before. SDL applies virtual values at its next joystick update, which
    // nothing here asks for, so joyGetPos has to bring it about.
    void set(int x, int y, std::initializer_list<int> buttons = {}, Uint8 hat = SDL_HAT_CENTERED) {
        SDL_JoystickSetVirtualAxis(device_, 0, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(device_, 1, static_cast<Sint16>(y));
        for (int b = 0; b < SDL_JoystickNumButtons(device_); ++b) SDL_JoystickSetVirtualButton(device_, b, 0);
        for (int b : buttons) SDL_JoystickSetVirtualButton(device_, b, 1);
        if (SDL_JoystickNumHats(device_) > 0) SDL_JoystickSetVirtualHat(device_, 0, hat);
    }
    JOYINFO read(std::uint32_t expectedResult = JOYERR_NOERROR) {
        JOYINFO info;
        EXPECT_EQ(joystick_.joyGetPos(0, &info), expectedResult);
        return info;
    }

    SdlJoystick joystick_;
    // SDL's device index, or -1 while nothing is attached.
    int index_ = -1;
    SDL_Joystick* device_ = nullptr;
};

// One row of a table: the input in SDL's signed units, then the position and button bits that
// joyGetPos should give for it.
struct Reading {
    const char* what;
    int x, y;
    std::initializer_list<int> buttons;
    Uint8 hat;
    std::uint32_t wX, wY, wButtons;
};

TEST_F(SdlJoystickTest, no_device_reads_unplugged) {
    JOYINFO info;
    EXPECT_EQ(joystick_.joyGetPos(0, &info), JOYERR_UNPLUGGED);
    JOYCAPSA caps;
    EXPECT_EQ(joystick_.joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_UNPLUGGED);
    // The axis ranges are filled in even though the call reports no device.
    EXPECT_EQ(caps.wXmax, kMax);
    EXPECT_EQ(caps.wYmax, kMax);
    // A null pointer is told apart from a missing device: the bad parameter wins although nothing
    // is plugged in.
    EXPECT_EQ(joystick_.joyGetPos(0, nullptr), MMSYSERR_INVALPARAM);
}

TEST_F(SdlJoystickTest, a_raw_joystick_reads_axes_buttons_and_its_hat) {
    attachRaw();
    // Button n sets bit n for the first four, so indexes 0 and 2 give 0b0101. The hat replaces an
    // axis just where it points: with the hat down and the stick up, Y reads kMax while X keeps
    // the stick's kMid.
    const Reading readings[] = {
        {"centred", 0, 0, {}, SDL_HAT_CENTERED, kMid, kMid, 0},
        {"full left and up", -32768, -32768, {}, SDL_HAT_CENTERED, 0, 0, 0},
        {"full right and down", 32767, 32767, {}, SDL_HAT_CENTERED, kMax, kMax, 0},
        {"one unit short of the ends", -32767, 32766, {}, SDL_HAT_CENTERED, 1, kMax - 1, 0},
        {"buttons 1 and 3", 0, 0, {0, 2}, SDL_HAT_CENTERED, kMid, kMid, 0b0101},
        {"buttons 2 and 4", 0, 0, {1, 3}, SDL_HAT_CENTERED, kMid, kMid, 0b1010},
        {"a fifth button is not read", 0, 0, {4}, SDL_HAT_CENTERED, kMid, kMid, 0},
        {"hat left and up", 0, 0, {}, SDL_HAT_LEFTUP, 0, 0, 0},
        {"hat right and down", 0, 0, {}, SDL_HAT_RIGHTDOWN, kMax, kMax, 0},
        {"hat down wins over the stick up", 0, -32768, {}, SDL_HAT_DOWN, kMid, kMax, 0},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.what);
        set(r.x, r.y, r.buttons, r.hat);
        const JOYINFO info = read();
        EXPECT_EQ(info.wXpos, r.wX);
        EXPECT_EQ(info.wYpos, r.wY);
        EXPECT_EQ(info.wButtons, r.wButtons);
    }
    JOYCAPSA caps;
    EXPECT_EQ(joystick_.joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wXmax, kMax);
    EXPECT_EQ(caps.wYmax, kMax);
    // Number 1 reads unplugged even while a device is attached as number 0.
    JOYINFO other;
    EXPECT_EQ(joystick_.joyGetPos(1, &other), JOYERR_UNPLUGGED);
}

TEST_F(SdlJoystickTest, a_game_controller_reads_through_its_mapping) {
    attachController();
    // Face buttons A, B, X and Y give bits 0 to 3; back, start and guide give bits 8, 9 and 10.
    // The snap to the end starts at nine tenths of 32767, which is 29490.3: 29491 reads kMax,
    // while 29490 stays 29490 + 32768 = 62258, and -29490 stays 3278.
    const Reading readings[] = {
        {"centred", 0, 0, {}, 0, kMid, kMid, 0},
        {"stick full left and up", -32768, -32768, {}, 0, 0, 0, 0},
        {"stick full right and down", 32767, 32767, {}, 0, kMax, kMax, 0},
        {"stick pushed nine tenths of the way counts as at the end", 29491, -29491, {}, 0, kMax, 0, 0},
        {"stick pushed less than nine tenths stays where it is", 29490, -29490, {}, 0, 62258, 3278, 0},
        {"south east west north", 0, 0, {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_Y}, 0, kMid, kMid, 0b1001},
        {"east and west", 0, 0, {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X}, 0, kMid, kMid, 0b0110},
        {"start is button 10, no face button", 0, 0, {SDL_CONTROLLER_BUTTON_START}, 0, kMid, kMid, 1u << 9},
        {"back, guide and south", 0, 0, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_A},
         0, kMid, kMid, (1u << 8) | (1u << 10) | 1u},
        {"shoulders and stick clicks are not read", 0, 0,
         {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSTICK},
         0, kMid, kMid, 0},
        {"d-pad left and down", 0, 0, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_DOWN}, 0, 0, kMax, 0},
        {"d-pad right and up", 0, 0, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_UP}, 0, kMax, 0, 0},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.what);
        set(r.x, r.y, r.buttons);
        const JOYINFO info = read();
        EXPECT_EQ(info.wXpos, r.wX);
        EXPECT_EQ(info.wYpos, r.wY);
        EXPECT_EQ(info.wButtons, r.wButtons);
    }
}

// The same joystick_ lives through all the changes, so it must drop a lost device and then take up
// one of another kind, going from raw reading to the mapping.
TEST_F(SdlJoystickTest, a_device_plugged_in_or_out_is_noticed_at_the_next_read) {
    read(JOYERR_UNPLUGGED);
    attachRaw();
    set(32767, 0, {1});
    JOYINFO info = read();
    EXPECT_EQ(info.wXpos, kMax);
    EXPECT_EQ(info.wButtons, 0b10u);
    detach();
    read(JOYERR_UNPLUGGED);
    attachController();
    set(-32768, 0);
    info = read();
    EXPECT_EQ(info.wXpos, 0u);
}

// A modal box runs its own event loop; the platform reads button 1 from a timer inside it.
TEST_F(SdlJoystickTest, button_1_closes_a_message_box_at_its_release_when_told_to) {
    attachController();
    // The button changes at the given times after the box shows; OK is clicked by hand 5000 ms
    // after it showed if it is still open then. A box closed by the button closes only after the
    // last change. Each press lasts a second, so that a busy machine's poll sees it.
    struct Case {
        const char* what;
        bool joystickCloses;
        bool heldAtOpening;
        std::vector<std::pair<int, bool>> button;  // (ms after the box shows, held)
        bool byHand;
    };
    // Closing on the press, or on the release of a button held since before the box, would end the
    // box with changes still to come; the count of applied changes shows that. The callback below
    // keeps a reference into this array, which is declared before the platform and so outlives it.
    const Case cases[] = {
        {"pressed and let go", true, false, {{300, true}, {1300, false}}, false},
        {"held from before needs a new press", true, true, {{1000, false}, {2000, true}, {3000, false}}, false},
        {"keyboard mode does not read the joystick", false, false, {{300, true}, {1300, false}}, true},
    };
    QtPlatform platform(app());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform.setJoystickChosen([&c] { return c.joystickCloses; });
        // Also clears whatever state the case before left on the button.
        SDL_JoystickSetVirtualButton(device_, SDL_CONTROLLER_BUTTON_A, c.heldAtOpening ? 1 : 0);
        // Owns the pending callbacks: when it goes at the end of the case, the ones not yet run
        // are dropped, so the 5000 ms click of a box that closed early can't reach the next case's
        // box.
        QObject context;
        std::size_t applied = 0;
        bool byHand = false;
        // The timeline starts once the box is up: on a busy machine showing it may take longer
        // than the first change, and a press made before the box reads the pad is not its own.
        QTimer shown;
        // Runs every 5 ms inside the box's own event loop and stops itself once the box is
        // visible, so the changes are scheduled just once.
        QObject::connect(&shown, &QTimer::timeout, &context, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shown.stop();
            for (const auto& [ms, held] : c.button) {
                // Copies held, since the loop variable is gone by the time the timer fires.
                QTimer::singleShot(ms, Qt::PreciseTimer, &context, [this, &applied, held = held] {
                    SDL_JoystickSetVirtualButton(device_, SDL_CONTROLLER_BUTTON_A, held ? 1 : 0);
                    ++applied;
                });
            }
            QTimer::singleShot(5000, Qt::PreciseTimer, &context, [&byHand] {
                if (auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    byHand = true;
                    open->button(QMessageBox::Ok)->click();
                }
            });
        });
        // Started before messageBox, which does not return until the box is closed.
        shown.start(5);
        platform.messageBox("Missed!", "Tarvo");
        EXPECT_EQ(applied, c.button.size()) << "closed before the button's last change";
        EXPECT_EQ(byHand, c.byHand);
    }
}

}  // namespace
}  // namespace tarvo::qt::test
