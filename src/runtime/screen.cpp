/*
 * Carries control from screen to screen by way of an exception. handOver stores the successor in
 * next_, closes the window and throws HandOver, which abandons whatever was running. It is caught
 * by the poll loop, by a guarded handler or by run itself, and run then returns next_. A screen
 * that closes without a hand-over returns None.
 */
#include "runtime/screen.h"

#include "game/captions.h"
#include "game/game_flow.h"
#include "system/files.h"

namespace tarvo {

const char* screenName(ScreenId id) {
    switch (id) {
        case ScreenId::MainMenu: return "frmMainMenu";
        case ScreenId::Game: return "frmMain";
        case ScreenId::Movie: return "frmShowMovie";
        case ScreenId::Start: return "frmGenericStart";
        case ScreenId::Continue: return "frmGenericContinue";
        case ScreenId::Assists: return "frmAssists";
        case ScreenId::None: break;
    }
    return "";
}

const char* movieModeName(MovieMode mode) {
    switch (mode) {
        case MovieMode::Attract: return "Attract";
        case MovieMode::Ending: return "Ending";
        case MovieMode::Credits: return "Credits";
        case MovieMode::None: break;
    }
    return "";
}

ScreenId Screen::run() {
    try {
        Form_Load();
    } catch (const HandOver&) {
    }
    return next_;
}

ScreenId screenOf(FirstScreen title) { return title == FirstScreen::Movie ? ScreenId::Movie : ScreenId::Start; }

void Screen::handOverToTitle() { handOver(screenOf(enterTitle(ctx_.game))); }

void Screen::handOver(ScreenId next) {
    next_ = next;
    window().close();
    throw HandOver{};
}

// Swallowing the throw loses nothing: next_ is already set and the window told to close. The
// screen's loop then ends by its closed flag, which the screen's own onClose handler sets.
std::function<void()> Screen::guarded(std::function<void()> handler) {
    return [handler = std::move(handler)] {
        try {
            handler();
        } catch (const HandOver&) {
        }
    };
}

void Screen::runPollLoop(const Bool16& screenClosed, const std::function<void()>& pass) {
    do {
        try {
            pass();
        } catch (const HandOver&) {
            return;
        }
        ctx_.platform.processEvents();
    } while (screenClosed == kFalse);
}

// Unlike runPollLoop, this tests the flag first, so a screen already closed processes no events.
void Screen::waitUntilClosed(const Bool16& screenClosed) {
    while (screenClosed == kFalse) ctx_.platform.processEvents();
}

void Screen::showCaptions(platform::MediaPlayer& player, const std::string& video) {
    std::string fault;
    auto track = loadCaptions(ctx_.folder, files::pathOf(video), ctx_.platform.captionLanguages, &fault);
    // A fault is only reported; setCaptions is still called with whatever loadCaptions returned.
    if (!fault.empty()) ctx_.platform.authorReport(fault);
    window().setCaptions(&player, video, std::move(track));
}

}  // namespace tarvo
