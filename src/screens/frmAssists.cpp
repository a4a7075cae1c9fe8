/*
 * Shows the assists as a column of buttons and changes them from clicks or from a polled pad. Both
 * routes end in step, which works on a copy of the settings, writes it back to the context and to
 * the remembered choice, and has showSettings rewrite the captions. A control is known by its
 * index alone, shared by the names, the cases in step and the caption array, so the three must
 * keep one order.
 */
#include "screens/frmAssists.h"

#include <array>
#include <string>

#include "game/program.h"

namespace tarvo {
namespace {

using platform::Rect;

// The values each control steps through, the first being off.
constexpr std::array<double, 4> kSlowSteps{1, 1.5, 2, 3};
constexpr std::array<double, 4> kWaitSteps{0, 3, 5, 10};  // then forever

// to_string writes six decimals, and the trailing zeros go first, then a bare point: 1.5 becomes
// "1.500000", then "1.5". For 10 the point stops the stripping at "10.", so the zero of the ten
// survives.
std::string number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

const std::vector<const char*>& frmAssists::controlNames() {
    static const std::vector<const char*> names = {"cmdSlow",  "cmdWait",  "cmdOneButton", "cmdShowMoves",
                                                   "cmdLives", "cmdWatch", "cmdCaptions",  "cmdDone"};
    return names;
}

frmAssists::frmAssists(Context& context) :
    Screen(context), window_(context.platform.createWindow("frmAssists")) {
    window_->setInnerSize(4065, 3975);
    window_->setBorderStyle(platform::BorderStyle::FixedSingle);
    window_->onClose([this] { screenClosed_ = kTrue; });
    platform::Label* heading = window_->addLabel("lblAssists", Rect{240, 120, 3585, 375});
    heading->setText("With any assist on, no high score is kept");
    heading->setAlignment(platform::Alignment::Center);
    const auto& names = controlNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        platform::Button* button =
            window_->addButton(names[i], Rect{240, 600 + static_cast<int>(i) * 420, 3585, 375}, "");
        // The last button's step hands over to the menu by throwing, so the handler has to be
        // guarded.
        button->onClick(guarded([this, i] { step(i); }));
        buttons_.push_back(button);
    }
    showSettings();
}

frmAssists::~frmAssists() = default;

void frmAssists::Form_Load() {
    window_->setCaption(std::string("Assists - ") + kProgramName);
    window_->show();
    // Matches focus_, which starts at 0, so the pad's first move counts from the button that shows
    // the focus.
    buttons_.front()->setFocus();
    runPollLoop(screenClosed_, [this] { padPass(); });
}

// Sets the run's assists and the remembered ones alike.
void frmAssists::step(std::size_t control) {
    // The remembered set is the starting point when there is one, because the run's copy may have
    // lost watch to a key. Changing any assist here therefore also puts a remembered watch back
    // into the run.
    Assists assists = ctx_.choice ? ctx_.choice->assists : ctx_.assists;
    // The last step, or a value not in the list, goes back to the first: 1.5 gives 2, and 3 gives
    // 1.
    auto next = [](const auto& steps, double now) {
        for (std::size_t i = 0; i + 1 < steps.size(); ++i)
            if (steps[i] == now) return steps[i + 1];
        return steps.front();
    };
    // A click moves the pad's position too, so the stick goes on from the button last pressed.
    focus_ = control;
    switch (control) {
        case 0: assists.slow = next(kSlowSteps, assists.slow); break;
        case 1:
            // The full cycle is off, 3, 5, 10, forever, off. Forever is a flag of its own, with
            // waitSeconds left empty, so both ends of the cycle are handled before the list is
            // searched.
            if (assists.waitForever) {
                assists.waitForever = false;  // back to off
            } else if (assists.waitSeconds && *assists.waitSeconds == kWaitSteps.back()) {
                assists.waitSeconds.reset();
                assists.waitForever = true;
            } else {
                const double seconds = next(kWaitSteps, assists.waitSeconds.value_or(0));
                // next gives 0 here only for a held value outside the list, such as 4; off is kept
                // as an empty waitSeconds, not as 0.
                if (seconds > 0) assists.waitSeconds = seconds;
                else assists.waitSeconds.reset();
            }
            break;
        case 2: assists.oneButton = !assists.oneButton; break;
        case 3: assists.showMoves = !assists.showMoves; break;
        case 4: assists.infiniteLives = !assists.infiniteLives; break;
        case 5: assists.watch = !assists.watch; break;
        case 6: ctx_.platform.toggleCaptions(); break;  // as C does
        default: handOver(ScreenId::MainMenu);
    }
    ctx_.assists = assists;
    if (ctx_.choice) ctx_.choice->assists = assists;
    showSettings();
}

void frmAssists::showSettings() {
    const Assists& a = ctx_.choice ? ctx_.choice->assists : ctx_.assists;
    const std::string wait = a.waitForever ? "forever" : a.waitSeconds ? number(*a.waitSeconds) + " s" : "off";
    const std::array<std::string, 8> captions = {
        "&Slower windows: " + (a.slow > 1 ? number(a.slow) + " times as long" : std::string("off")),
        "&Wait for me: " + wait,
        "&One button: " + onOff(a.oneButton),
        "Show the &move: " + onOff(a.showMoves),
        "&Infinite lives: " + onOff(a.infiniteLives),
        "W&atch the game play itself: " + onOff(a.watch),
        "&Captions: " + onOff(ctx_.platform.captionsShown()),
        "&Done",
    };
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setCaption(captions[i]);
}

void frmAssists::padPass() {
    // Esc leaves the dialog as a dialog's Esc does everywhere on the desktop.
    if (platform::isKeyHeld(ctx_.platform.keys().GetKeyState(platform::VK_ESCAPE))) {
        handOver(ScreenId::MainMenu);
        return;
    }
    platform::Joystick& pad = ctx_.platform.joystick();
    platform::JOYINFO info;
    // Without a readable pad padHeld_ stays as it was, so input held when the pad comes back is
    // judged by the last known state.
    if (pad.joyGetPos(0, &info) != platform::JOYERR_NOERROR) return;
    platform::JOYCAPSA caps;
    pad.joyGetDevCapsA(0, &caps, sizeof caps);
    // Only the two ends of the axis count as a move; anything between them is rest.
    const bool up = info.wYpos == 0, down = info.wYpos == caps.wYmax;
    const bool press = (info.wButtons & platform::joyButtonBit(1)) != 0;
    const bool back = (info.wButtons & platform::joyButtonBit(platform::kJoyButtonBack)) != 0;
    const bool any = up || down || press || back;
    // One push gives one action: a stick held down moves the focus once, and nothing more happens
    // until stick and buttons are all released in the same pass.
    if (padHeld_ || !any) {
        padHeld_ = any;
        return;
    }
    padHeld_ = true;
    if (back) handOver(ScreenId::MainMenu);
    if (press) {
        step(focus_);
        return;
    }
    // Only up or down is left here. Adding the size less one steps back without the unsigned index
    // passing below zero: with eight buttons, up from 0 gives 7, and down from 7 gives 8 % 8 = 0.
    focus_ = (focus_ + (down ? 1 : buttons_.size() - 1)) % buttons_.size();
    buttons_[focus_]->setFocus();
}

}  // namespace tarvo
