// Placeholders while the screen's logic is being written.
#include "player/frmMain.h"

namespace tarvo {
// Lets the screen's calls return at once without changing anything: checkJoystick answers false,
// and endOnError and endGame alone act, each by a handover.
void frmMain::Form_Load() {}
void frmMain::startScene() {}
void frmMain::loadSceneScript(const std::filesystem::path&) {}
void frmMain::findNextEvent() {}
void frmMain::mediaTimer_Timer() {}
void frmMain::tick() {}
void frmMain::sceneEnded() {}
void frmMain::lblTimer_Change() {}
void frmMain::resolveEvent(std::int16_t) {}
void frmMain::runBlock(int&) {}
void frmMain::runAction(int) {}
void frmMain::playSegment(double, double) {}
void frmMain::Form_Unload() {}
bool frmMain::checkJoystick() { return false; }
void frmMain::pollKeyboard() {}
void frmMain::pollJoystick() {}
void frmMain::recordInput(int) {}
void frmMain::updateHud() {}
// The error text goes unused: an error leads to the same ScreenId::Start as the end of a game.
void frmMain::endOnError(const std::string&) { handOver(ScreenId::Start); }
void frmMain::endGame() { handOver(ScreenId::Start); }
}  // namespace tarvo
