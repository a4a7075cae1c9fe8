// The main menu: lists the games of the program's folder, offers keyboard or joystick, starts
// the chosen game or ends the program. It has no poll loop; its buttons do the work.
#pragma once

#include <memory>
#include <vector>

#include "game/library.h"

#include "runtime/screen.h"

namespace tarvo {

class frmMainMenu : public Screen {
public:
    explicit frmMainMenu(Context& context);
    ~frmMainMenu() override;

protected:
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    void cmdPlay_Click();
    void cmdQuit_Click();
    // The input option chosen is remembered when the menu ends, whatever ends it.
    void keepInputOption();
    void cmdAbout_Click();
    void cmdAssists_Click();
    void startSelectedGame();
    // Reads the library again into the list, with each game's tip; selects the game chosen last.
    void listGames();

    std::vector<LibraryGame> games_;  // in the list's order
    std::unique_ptr<platform::Window> window_;
    platform::Button* cmdPlay_ = nullptr;
    platform::FileList* fileGames_ = nullptr;
    platform::OptionButton* optKeyboard_ = nullptr;
    platform::OptionButton* optJoystick_ = nullptr;
    Bool16 screenClosed_ = kFalse;
};

}  // namespace tarvo
