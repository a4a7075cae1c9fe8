// The real program, started from a folder of its own with the generated demo game, on an X
// display of its own, played with xdotool as a user would: the menu, the attract movie, every
// scene with the keys its script asks for, a life lost and won back, the ending, the credits and
// the high score; then a game lost to the continue countdown. The menu is a window of its own;
// every other screen appears on the one stage window, which stays mapped at its size from screen
// to screen. Screenshots of every screen are kept under the build folder (e2e-shots/) for people
// to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "e2e/program_folder.h"
#include "e2e/x_desktop.h"
#include "game/program.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;

// The caption of the menu and the game screen, as a pattern for the window search.
const std::string kCaption = exactly(programCaption());
using namespace std::chrono_literals;

// Places inside the windows in pixels: the screens' layouts in twips divided by 15 (on a stage
// of the movie screen's size the game screen is drawn at 447/450 of its size, within a pixel or
// two of these).
constexpr Rect kMenuList{8, 56, 153, 188};
constexpr Rect kMenuButtons[] = {{176, 32, 81, 33}, {176, 72, 81, 33}, {176, 112, 81, 33}};
constexpr Rect kMenuJoystick{176, 208, 81, 33};
constexpr Rect kGameVideo{24, 40, 372, 270};    // the picture, letterboxed, above the hint
constexpr Rect kGameHint{8, 328, 433, 25};
constexpr Rect kMovieVideo{40, 40, 377, 270};
// The stage takes the size of the first screen it shows: the movie screen, or the start screen.
constexpr int kMenuSize[] = {271, 265}, kMovieSize[] = {447, 353}, kStartSize[] = {445, 351};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One event of a scene script as a player needs it: the window, its hint, the key that wins.
struct Event {
    double start = 0, end = 0;
    std::string hint, key;
};
struct Scene {
    std::string script;
    double start = 0, end = 0;
    std::vector<Event> events;
};

// The scenes of a game in playing order, read from its definition and scripts.
std::vector<Scene> readScenes(const fs::path& folder, const std::string& definition) {
    static const std::map<std::string, std::string> keyOf{
        {"1", "space"}, {"U", "Up"}, {"D", "Down"}, {"L", "Left"}, {"R", "Right"}};
    std::vector<Scene> scenes;
    std::istringstream game(readFile(folder / definition));
    for (std::string line; std::getline(game, line);) {
        const auto w = words(line);
        if (w.size() < 2 || lower(w[0]) != "scene") continue;
        Scene scene;
        scene.script = w[1];
        std::istringstream script(readFile(folder / w[1]));
        for (std::string text; std::getline(script, text);) {
            const auto f = words(text);
            if (f.empty()) continue;
            const std::string keyword = lower(f[0]);
            if (keyword == "starttime") scene.start = std::stod(f.at(1));
            if (keyword == "endtime") scene.end = std::stod(f.at(1));
            if (keyword == "event") {
                scene.events.push_back({std::stod(f.at(1)), std::stod(f.at(2)), f.size() > 4 ? f[4] : "", ""});
            }
            if (keyword == "if_entry" && f.size() > 1 && !scene.events.empty() &&
                scene.events.back().key.empty())
                scene.events.back().key = keyOf.at(f[1]);
        }
        scenes.push_back(scene);
    }
    return scenes;
}

// A temporary folder holding a copy of the program and a freshly generated demo game, an X
// display and a desktop to work it with. Screenshots go to e2e-shots/<test name>/.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
        : folder_(programFolder_.path()),
          desktop_(server_.display(),
                   fs::path(TARVO_BINARY_DIR) / "e2e-shots" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    ~ProgramTest() override { program_.reset(); }

    void start() {
        program_ = std::make_unique<Process>(std::vector<std::string>{(folder_ / "tarvo").string()}, server_.display(),
                                             desktop_.folder() / "tarvo.log");
    }
    std::string highScore() const { return readFile(folder_ / "demo.hi"); }

    WindowId newWindow(const std::string& caption, const int (&size)[2], Seconds timeout = 60s) {
        const WindowId id = desktop_.waitForNewWindow(caption, mapped_, timeout);
        const Rect r = desktop_.geometry(id);
        EXPECT_EQ(r.width, size[0]) << caption;
        EXPECT_EQ(r.height, size[1]) << caption;
        desktop_.focus(id);
        return id;
    }

    // Presses a key that closes the focused screen, and lets go of it only once the next
    // window has the focus: the program misses a release that reaches none of its windows.
    WindowId pressToOpen(const std::string& key, const std::string& caption, const int (&size)[2]) {
        desktop_.keyDown(key);
        const WindowId next = newWindow(caption, size, 60s);
        desktop_.keyUp(key);
        return next;
    }

    // The stage shown (anew) for a game, and watched from now on for the screens inside it.
    WindowId stageShown(WindowId id) {
        stage_ = id;
        desktop_.watchInside(id);
        screens_ = 0;
        stageSize_ = desktop_.geometry(id);
        unmappedBefore_ = desktop_.unmappingsOf(id);  // a closed program's window may have had the number
        return id;
    }

    // Waits for the next screen to appear inside the stage: the stage keeps its place and size,
    // takes the screen's caption and maps no new top-level window.
    WindowId nextScreen(const std::string& caption, Seconds timeout = 60s) {
        desktop_.waitForNewChild(screens_, timeout);
        waitUntil("the caption \"" + caption + "\"", 10s, [&] { return desktop_.caption(stage_) == caption; });
        const Rect r = desktop_.geometry(stage_);
        EXPECT_EQ(std::tie(r.x, r.y, r.width, r.height),
                  std::tie(stageSize_.x, stageSize_.y, stageSize_.width, stageSize_.height))
            << "the stage moved or changed its size for " << caption;
        EXPECT_EQ(desktop_.mappingCount(), mapped_) << "a new top-level window for " << caption;
        return stage_;
    }

    // Waits for the video area to show a picture, then keeps a screenshot of the window.
    Image shotOfPicture(WindowId id, Rect video, const std::string& name) {
        waitUntil("a picture in " + name, 30s, [&] { return desktop_.grab(id, video).isPicture(); });
        return desktop_.shot(id, name);
    }

    // The menu of a fresh program; picks the game in the given row of the list with Play.
    WindowId openMenu() {
        start();
        return newWindow(kCaption, kMenuSize);
    }
    WindowId play(WindowId menu, int row, const std::string& caption, const int (&size)[2]) {
        desktop_.click(menu, kMenuList.x + 20, kMenuList.y + 8);
        for (int i = 0; i < row; ++i) desktop_.key("Down");
        return stageShown(pressToOpen("alt+p", caption, size));
    }

    bool hintShown(WindowId game) const { return desktop_.grab(game, kGameHint).yellowPixels() > 20; }
    void awaitWindow(WindowId game, const Event& event, const std::string& shotName) {
        waitUntil("the window \"" + event.hint + "\" to open", 60s, [&] { return hintShown(game); });
        desktop_.shot(game, shotName);
        waitUntil("the window \"" + event.hint + "\" to close", 60s, [&] { return !hintShown(game); });
    }

    // Plays one scene on its freshly opened game screen. Each key goes down on the scene's own
    // clock well before its window opens, and up half a second after the prompt has gone. With
    // missFirst the first window passes untouched, the scene replays it, and the key wins then.
    void playScene(const Scene& scene, int number, bool missFirst, const std::string& heldKey) {
        const WindowId game = nextScreen(programCaption());
        if (!heldKey.empty()) desktop_.keyUp(heldKey);
        const auto opened = Clock::now();
        const std::string name = "scene" + std::to_string(number);
        auto shotName = [&](const Event& e) {  // "scene1-up" for the hint "UP!"
            std::string n = name + "-";
            for (char c : lower(e.hint)) if (std::isalnum(static_cast<unsigned char>(c))) n += c;
            return n;
        };
        shotOfPicture(game, kGameVideo, name + "-playing");
        for (std::size_t i = 0; i < scene.events.size(); ++i) {
            const Event& event = scene.events[i];
            ASSERT_FALSE(event.hint.empty() || event.key.empty()) << scene.script;
            if (missFirst && i == 0) {
                awaitWindow(game, event, shotName(event) + "-missed");
            } else {
                std::this_thread::sleep_until(opened + Seconds(event.start - scene.start - 1.0));
            }
            desktop_.keyDown(event.key);
            awaitWindow(game, event, shotName(event));
            std::this_thread::sleep_for(500ms);
            desktop_.keyUp(event.key);
        }
    }

    XServer server_;
    ProgramFolder programFolder_;
    fs::path folder_;
    Desktop desktop_;
    std::unique_ptr<Process> program_;
    std::size_t mapped_ = 0;  // the windows mapped so far have been dealt with
    WindowId stage_ = 0;
    Rect stageSize_;
    std::size_t screens_ = 0;  // the screens mapped inside the stage so far
    std::size_t unmappedBefore_ = 0;
    // Whether the stage stayed mapped since it was shown for this game.
    bool stageStayed() const { return desktop_.unmappingsOf(stage_) == unmappedBefore_; }
};

TEST_F(ProgramTest, MenuListsTheGamesAndPlayShowsTheAttractMovie) {
    // A second game makes the list show more than one name. Its attract movie is a stretch of
    // moving picture: the demo's own title card holds still where the screen shows it.
    std::string copy = readFile(folder_ / "demo.trv");
    copy.replace(copy.find("Tarvo Demo"), 10, "Second Demo");
    copy.replace(copy.find("attract_file demo-movies.mp4"), 28, "attract_file demo-scene3.mp4");
    std::ofstream(folder_ / "second.trv", std::ios::binary) << copy;

    WindowId menu = openMenu();
    desktop_.shot(menu, "menu");
    auto dark = [](int r, int g, int b) { return std::max({r, g, b}) < 100; };
    auto part = [&](Rect area) { return desktop_.grab(menu, area); };
    // The list is a white box with a dark line of text in each of its first two rows.
    EXPECT_GT(part(kMenuList).fraction([](int r, int g, int b) { return std::min({r, g, b}) > 230; }), 0.7);
    for (int row = 0; row < 2; ++row)
        EXPECT_GT(part({kMenuList.x + 2, kMenuList.y + 2 + 17 * row, 100, 15}).fraction(dark), 0.03) << row;
    EXPECT_LT(part({kMenuList.x + 2, kMenuList.y + 2 + 17 * 3, 100, 15}).fraction(dark), 0.001);
    for (const Rect& button : kMenuButtons) EXPECT_GT(part(button).fraction(dark), 0.015);

    const WindowId stage = play(menu, 0, "^Tarvo Demo$", kMovieSize);
    shotOfPicture(stage, kMovieVideo, "attract");
    EXPECT_FALSE(desktop_.isVisible(menu));

    menu = pressToOpen("Escape", kCaption, kMenuSize);
    EXPECT_FALSE(desktop_.isVisible(stage)) << "the stage stays up beside the menu";
    // The same stage comes back for the next game.
    const WindowId movie = play(menu, 1, "^Second Demo$", kMovieSize);
    EXPECT_EQ(movie, stage);
    const Image first = shotOfPicture(movie, kMovieVideo, "second-attract");
    waitUntil("the attract movie to move", 20s, [&] {
        return desktop_.grab(movie, {0, 0, kMovieSize[0], kMovieSize[1]}).changedPixels(first) > 2000;
    });
    desktop_.shot(movie, "second-attract-later");
}

TEST_F(ProgramTest, GameWithoutAttractMovieOpensTheStartScreen) {
    std::string copy = readFile(folder_ / "demo.trv");
    const auto line = copy.find("attract_file");
    copy.erase(line, copy.find('\n', line) + 1 - line);
    std::ofstream(folder_ / "start.trv", std::ios::binary) << copy;

    const WindowId menu = openMenu();
    const WindowId start = play(menu, 1, "^Tarvo Demo$", kStartSize);  // after "demo.trv"
    // The title: the game's name in dark letters on the label's light face.
    const Rect title{32, 32, 377, 289};
    waitUntil("the start screen's title", 20s, [&] {
        return desktop_.grab(start, title).fraction([](int r, int g, int b) { return std::min({r, g, b}) > 200; }) > 0.8;
    });
    desktop_.shot(start, "start-screen");
    EXPECT_GT(desktop_.grab(start, {32, 32, 377, 30}).fraction([](int r, int g, int b) { return std::max({r, g, b}) < 100; }), 0.02);
    desktop_.key("1");
    desktop_.keyDown("2");
    const WindowId game = nextScreen(programCaption());
    desktop_.keyUp("2");
    shotOfPicture(game, kGameVideo, "scene1-from-start-screen");
    EXPECT_TRUE(stageStayed());
}

TEST_F(ProgramTest, WholeGameKeepsItsHighScoreAndALostGameLeavesIt) {
    const std::vector<Scene> scenes = readScenes(folder_, "demo.trv");
    ASSERT_EQ(scenes.size(), 3u);

    // First run: every window won, the first one only at its second try.
    WindowId menu = openMenu();
    desktop_.shot(menu, "menu");
    WindowId movie = play(menu, 0, "^Tarvo Demo$", kMovieSize);
    shotOfPicture(movie, kMovieVideo, "attract");
    const std::string before = highScore();
    const Rect creditLine{40, 0, 377, 25};
    const Image noCredit = desktop_.grab(movie, creditLine);
    desktop_.key("1");
    waitUntil("\"Credit(s) 1\"", 20s, [&] { return desktop_.grab(movie, creditLine).changedPixels(noCredit) > 10; });
    desktop_.shot(movie, "attract-one-credit");
    desktop_.keyDown("2");  // let go once the game screen shows
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i].script);
        playScene(scenes[i], static_cast<int>(i + 1), i == 0, i == 0 ? "2" : "");
        if (HasFatalFailure()) return;
    }
    movie = nextScreen("Tarvo Demo");
    const Image ending = shotOfPicture(movie, kMovieVideo, "ending");
    waitUntil("the high score to be saved", 60s, [&] { return highScore() != before; }, 200);
    EXPECT_EQ(highScore(), "1400\r\n");
    // The same window goes on to the credits and then to the attract movie.
    const Rect whole{0, 0, kMovieSize[0], kMovieSize[1]};
    const auto changedFrom = [&](const Image& earlier) {
        return [&, earlier] {
            const Image now = desktop_.grab(movie, whole);
            return now.changedPixels(earlier) > 20000 && desktop_.grab(movie, kMovieVideo).isPicture();
        };
    };
    waitUntil("the credits movie", 30s, changedFrom(ending));
    std::this_thread::sleep_for(1s);
    const Image credits = desktop_.shot(movie, "credits");
    ASSERT_TRUE(program_->running());
    waitUntil("the attract movie after the credits", 30s, changedFrom(credits));
    std::this_thread::sleep_for(1s);
    desktop_.shot(movie, "attract-after-credits");
    EXPECT_TRUE(desktop_.isVisible(movie));
    EXPECT_EQ(desktop_.mappingCount(), mapped_) << "a window was mapped after the stage";
    EXPECT_TRUE(stageStayed()) << "the stage went away between two screens";

    // Esc leads back to the menu, and Quit ends the program.
    menu = pressToOpen("Escape", kCaption, kMenuSize);
    desktop_.key("alt+q");
    waitUntil("the program to end", 30s, [&] { return !program_->running(); });

    // Second run: nothing pressed until every life is gone; the countdown runs out.
    menu = openMenu();
    movie = play(menu, 0, "^Tarvo Demo$", kMovieSize);
    shotOfPicture(movie, kMovieVideo, "run2-attract");
    desktop_.key("1");
    desktop_.keyDown("2");
    const WindowId game = nextScreen(programCaption());
    desktop_.keyUp("2");
    shotOfPicture(game, kGameVideo, "run2-scene1-playing");
    for (int life = 1; life <= 3; ++life)
        awaitWindow(game, scenes[0].events[0], "run2-scene1-missed-" + std::to_string(life));
    const WindowId continueScreen = nextScreen("Tarvo Demo");
    waitUntil("the continue countdown", 20s,
              [&] { return desktop_.grab(continueScreen, whole).yellowPixels() > 150; });
    const Image countdown = desktop_.shot(continueScreen, "continue");
    EXPECT_GT(countdown.fraction([](int r, int g, int b) { return std::max({r, g, b}) < 40; }), 0.8)
        << "the continue screen is yellow text on black";
    waitUntil("the countdown to count", 10s, [&] { return desktop_.grab(continueScreen, whole).changedPixels(countdown) > 30; });
    desktop_.shot(continueScreen, "continue-counting");
    movie = nextScreen("Tarvo Demo", 40s);
    shotOfPicture(movie, kMovieVideo, "run2-attract-after-countdown");
    EXPECT_EQ(movie, continueScreen);
    EXPECT_TRUE(stageStayed()) << "the stage went away between two screens";
    EXPECT_EQ(highScore(), "1400\r\n");
}

// The demo with a game controller alone once the menu has started it: SDL's virtual controller,
// loaded into the program (tests/e2e/pad), holds the buttons that the test writes into a file.
// A credit with Back, the start with Start, scene 2's first window missed and its message box
// closed with button 1, the ending's high score, and Guide back to the menu.
TEST_F(ProgramTest, WholeGamePlayedWithAGamepadAlone) {
    const std::vector<Scene> scenes = readScenes(folder_, "demo.trv");
    ASSERT_EQ(scenes.size(), 3u);
    const VirtualPad virtualPad(folder_ / "pad-state");
    auto pad = [&](const std::string& buttons) { virtualPad.hold(buttons); };
    const std::map<std::string, std::string> buttonFor{
        {"space", "a"}, {"Up", "dpup"}, {"Down", "dpdown"}, {"Left", "dpleft"}, {"Right", "dpright"}};
    program_ = std::make_unique<Process>(std::vector<std::string>{(folder_ / "tarvo").string()}, server_.display(),
                                         desktop_.folder() / "tarvo.log", virtualPad.environment());

    // The menu is worked with the mouse: the game, the Joystick option, Play.
    const WindowId menu = newWindow(kCaption, kMenuSize);
    desktop_.click(menu, kMenuList.x + 20, kMenuList.y + 8);
    desktop_.click(menu, kMenuJoystick.x + 12, kMenuJoystick.y + 16);
    desktop_.shot(menu, "pad-menu");
    const WindowId movie = stageShown(pressToOpen("alt+p", "^Tarvo Demo$", kMovieSize));
    shotOfPicture(movie, kMovieVideo, "pad-attract");
    const Rect creditLine{40, 0, 377, 25};
    const Image noCredit = desktop_.grab(movie, creditLine);
    pad("back");
    waitUntil("\"Credit(s) 1\" from Back", 20s, [&] { return desktop_.grab(movie, creditLine).changedPixels(noCredit) > 10; });
    desktop_.shot(movie, "pad-attract-one-credit");
    pad("");
    pad("start");

    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const Scene& scene = scenes[i];
        SCOPED_TRACE(scene.script);
        const WindowId game = nextScreen(programCaption());
        pad("");
        const auto opened = Clock::now();
        const std::string name = "pad-scene" + std::to_string(i + 1);
        shotOfPicture(game, kGameVideo, name + "-playing");
        if (i == 1) {
            // Missed: the fall, and "Missed!" until button 1 is pressed and let go.
            awaitWindow(game, scene.events[0], name + "-missed");
            const WindowId box = desktop_.waitForNewWindow("^Tarvo$", mapped_, 30s);
            desktop_.shot(box, name + "-message");
            pad("a");
            std::this_thread::sleep_for(500ms);
            pad("");
            waitUntil("button 1 to close the message box", 20s, [&] { return !desktop_.isVisible(box); });
            continue;
        }
        for (const Event& event : scene.events) {
            std::this_thread::sleep_until(opened + Seconds(event.start - scene.start - 1.0));
            pad(buttonFor.at(event.key));
            awaitWindow(game, event, name + "-" + buttonFor.at(event.key));
            std::this_thread::sleep_for(500ms);
            pad("");
        }
    }
    nextScreen("Tarvo Demo");
    shotOfPicture(movie, kMovieVideo, "pad-ending");
    waitUntil("the high score to be saved", 60s, [&] { return highScore() == "900\r\n"; }, 200);
    // Guide, held from here, is read once the credits are over and the attract movie is back.
    pad("guide");
    const WindowId back = newWindow(kCaption, kMenuSize, 60s);
    pad("");
    desktop_.shot(back, "pad-menu-again");
    EXPECT_FALSE(desktop_.isVisible(movie));
    desktop_.key("alt+q");
    waitUntil("the program to end", 30s, [&] { return !program_->running(); });
}

}  // namespace
}  // namespace tarvo::e2e
