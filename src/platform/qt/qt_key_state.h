// Key states kept from the keyboard events that Qt delivers to the program.
#pragma once

#include <QObject>
#include <set>

#include "platform/input.h"

class QCoreApplication;
class QKeyEvent;

namespace tarvo::qt {

// Watches every event of the application. Qt shows one key event to the filter several times
// (window, focus widget, parents), so a key counts as pressed only on its way from released
// to held; auto-repeat is ignored. Losing the focus releases every key, since the releases
// would go to another program; a window shown or activated checks the held keys against the
// keyboard itself.
class QtKeyState : public QObject, public platform::KeyState {
public:
    explicit QtKeyState(QCoreApplication& app);
    ~QtKeyState() override;

    std::int16_t GetKeyState(int virtualKey) override;

    // A key pressed and let go before any read saw it held reads as held until this is called
    // (each processing of events): the pass after that processing still sees the press.
    void forgetShortPresses() {
        pressedSince_.clear();
        pressedBriefly_.clear();
    }

    // The virtual key of a Qt key event, 0 for keys that nobody reads.
    static int virtualKeyOf(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseAll() { held_.clear(); }
    // Drops held keys that the X server says are up: a key let go while no window of the
    // program had the focus (between two screens) sends its release to nobody.
    void forgetKeysReleasedElsewhere();

    QCoreApplication& app_;
    std::set<int> held_;
    std::set<int> toggled_;
    std::set<int> pressedSince_;    // pressed since forgetShortPresses(), not yet read as held
    std::set<int> pressedBriefly_;  // and let go again
};

}  // namespace tarvo::qt
