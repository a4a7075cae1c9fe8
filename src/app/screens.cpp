/*
 * Turns a screen id into a newly built screen that the caller owns.
 */
#include "app/screens.h"

#include "player/frmMain.h"
#include "screens/frmAssists.h"
#include "screens/frmGenericContinue.h"
#include "screens/frmGenericStart.h"
#include "screens/frmMainMenu.h"
#include "screens/frmShowMovie.h"

namespace tarvo {

std::unique_ptr<Screen> makeScreen(Context& context, ScreenId id, ScenePlayer& scene) {
    switch (id) {
        case ScreenId::MainMenu: return std::make_unique<frmMainMenu>(context);
        // main holds one scene and passes it by reference, so a second game screen in the same run
        // gets the same object as the first.
        case ScreenId::Game: return std::make_unique<frmMain>(context, scene);
        case ScreenId::Movie: return std::make_unique<frmShowMovie>(context);
        case ScreenId::Start: return std::make_unique<frmGenericStart>(context);
        case ScreenId::Continue: return std::make_unique<frmGenericContinue>(context);
        case ScreenId::Assists: return std::make_unique<frmAssists>(context);
        case ScreenId::None: break;
    }
    // Reached for None; main's own factory likewise answers null for MainMenu when a game was
    // given, and that ends the program.
    return nullptr;
}

}  // namespace tarvo
