#include "player/frmMain.h"


namespace tarvo {

using platform::Rect;

frmMain::frmMain(Context& context, ScenePlayer& scene)
    : Screen(context), scene_(scene), walk_(context.game, scene, *this) {
    window_ = ctx_.platform.createWindow("frmMain");
    platform::Window& w = *window_;
    w.setBackground(platform::kBlack);
    w.setBorderStyle(platform::BorderStyle::FixedSingle);
    w.setInnerSize(6750, 5295);  // as the client area: the hint at the bottom stays visible under a title bar

    // Between the score line and the hint line, so that the whole picture shows.
    mediaMain = w.addMediaPlayer("mediaMain", Rect{360, 375, 5655, 4545});
    mediaTimer = w.addTimer("mediaTimer", 1, false);

    const platform::Font courier{"Courier", 9.75, true};
    auto scoreLabel = [&](const char* name, Rect place, platform::Alignment alignment) {
        platform::Label* label = w.addLabel(name, place);
        label->setColors(platform::kYellow, platform::kBlack);
        label->setFont(courier);
        label->setAlignment(alignment);
        return label;
    };
    lblScore = scoreLabel("lblScore", Rect{360, 0, 2175, 375}, platform::Alignment::Left);
    lblHiScore = scoreLabel("lblHiScore", Rect{2520, 0, 2055, 375}, platform::Alignment::Left);
    lblLives = scoreLabel("lblLives", Rect{4560, 0, 1455, 375}, platform::Alignment::Center);
    lblHint = scoreLabel("lblHint", Rect{120, 4920, 6495, 375}, platform::Alignment::Center);

    // Diagnostic read-outs, right of the visible area.
    lblEndTime = w.addLabel("lblEndTime", Rect{7440, 480, 1215, 375});
    lblEvent = w.addLabel("lblEvent", Rect{7440, 1200, 1215, 495});
    lblTimer = w.addLabel("lblTimer", Rect{7440, 2160, 1215, 375});
    lblKeys = w.addLabel("lblKeys", Rect{7440, 3000, 1215, 375});
    for (platform::Label* boxed : {lblTimer, lblKeys}) {
        boxed->setBorder(true);
        boxed->setAlignment(platform::Alignment::Center);
    }

    if (ctx_.assists.showMoves) {
        // Large and high in contrast, in the upper middle of the picture, off the game's own prompt.
        lblMove = w.addLabel("lblMove", Rect{2190, 700, 2000, 1200});
        lblMove->setColors(platform::kBlack, platform::kYellow);
        lblMove->setFont(platform::Font{"Courier", 44, true});
        lblMove->setAlignment(platform::Alignment::Center);
        lblMove->setBorder(true);
        lblMove->setVisible(false);
    }
    walk_.setKeepLastLife(ctx_.assists.infiniteLives);

    w.onClose([this] { Form_Unload(); });
    mediaTimer->onTimer(guarded([this] { mediaTimer_Timer(); }));
}

frmMain::~frmMain() = default;

// A line of 0 or less stands for the script as a whole and gives "scene1.txt: " without a number.
std::string frmMain::where(int line) const {
    if (line <= 0) return scriptName_ + ": ";
    return scriptName_ + ", line " + std::to_string(line) + ": ";
}

}  // namespace tarvo
