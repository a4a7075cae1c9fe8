// The program as the system layout installs it: `cmake --install --component system` into a
// temporary DESTDIR, started from its bin/ with that share/ first in the installed data (the
// system's /usr/share after it, for the icon theme), as a desktop starts it. The menu lists the installed demo, Play shows its attract movie from there, and
// the windows carry the installed icon. The menu's screenshot is kept under e2e-shots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/x_desktop.h"
#include "game/program.h"
#include "support/temp_folder.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr Rect kMenuList{8, 56, 153, 188};
constexpr Rect kMovieVideo{40, 40, 377, 270};

TEST(InstalledProgram, MenuListsTheInstalledDemoAndPlaysIt) {
    tarvo::testing::TempFolder root;
    const fs::path usr = root.path() / "usr";
    shell("DESTDIR=" + quoted(root.path().string()) + " cmake --install " + quoted(TARVO_BINARY_DIR) +
          " --prefix /usr --component system > " + quoted((root.path() / "install.log").string()) + " 2>&1");

    XServer server;
    Desktop desktop(server.display(), fs::path(TARVO_BINARY_DIR) / "e2e-shots" / "InstalledProgram");
    Process program({(usr / "bin" / "tarvo").string()}, server.display(), desktop.folder() / "tarvo.log",
                    {"XDG_DATA_DIRS=" + (usr / "share").string() + ":/usr/share"});
    std::size_t mapped = 0;
    const WindowId menu = desktop.waitForNewWindow(exactly(programCaption()), mapped, 60s);
    desktop.focus(menu);
    desktop.shot(menu, "installed-menu");

    // One game in the list, the demo: nothing lies beside the program in bin/ (nor is a game
    // installed on the machine itself).
    auto dark = [](int r, int g, int b) { return std::max({r, g, b}) < 100; };
    auto row = [&](int n) { return desktop.grab(menu, {kMenuList.x + 2, kMenuList.y + 2 + 17 * n, 100, 15}); };
    EXPECT_GT(row(0).fraction(dark), 0.03);
    EXPECT_LT(row(1).fraction(dark), 0.001);
    // The icon that the theme finds by the desktop entry's name is on the window.
    const std::string icon = shell("xprop -display " + server.display() + " -id " + std::to_string(menu) +
                                   " _NET_WM_ICON | head -c 200", true);
    EXPECT_NE(icon.find("Icon ("), std::string::npos) << icon;

    desktop.click(menu, kMenuList.x + 20, kMenuList.y + 8);
    desktop.keyDown("alt+p");
    const WindowId stage = desktop.waitForNewWindow("^Tarvo Demo$", mapped, 60s);
    desktop.keyUp("alt+p");
    waitUntil("the attract movie's picture", 30s, [&] { return desktop.grab(stage, kMovieVideo).isPicture(); });
    desktop.shot(stage, "installed-attract");
    EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace tarvo::e2e
