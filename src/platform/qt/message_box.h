// The ways out while a message box is open. The box is modal, so the stage behind it sees no key
// and no close box of its own; these reach the stage through the box instead: P and Pause
// pause the screen behind the box, Esc while paused leaves for the main menu, and the stage's
// close box closes the screen. OK, Enter, Space and Esc while not paused close the box itself.
#pragma once

#include <QMessageBox>
#include <functional>

namespace tarvo::qt {

struct BoxExits {
    QWidget* stage = nullptr;              // whose close box counts; nullptr: none
    std::function<void()> togglePause;     // P, Pause
    std::function<bool()> isPaused;
    std::function<void()> leave;           // Esc while paused
    std::function<void()> closeScreen;     // the stage's close box
};

// Runs the box until it is closed by its own OK or by one of the exits (which closes it first).
void execMessageBox(QMessageBox& box, const BoxExits& exits);

}  // namespace tarvo::qt
