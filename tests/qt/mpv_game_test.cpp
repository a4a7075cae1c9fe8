// The game screen on the real backend with a scene video that cannot be played: one message
// that names the file and its cause, then the game goes on as after any unplayable video,
// within a bounded time, and nothing reaches the network.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/runner.h"
#include "platform/qt/qt_platform.h"
#include "player/frmMain.h"
#include "game/scene_player.h"
#include "qt_test_support.h"
#include "qt/scene_run.h"
#include "support/sim_rig.h"

namespace tarvo::qt::test {
namespace {

namespace fs = std::filesystem;

// Listens on 127.0.0.1; a connection shows as pending without being accepted.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Stays 0 unless bind, listen and getsockname all succeed, so the test checks it before it
    // builds a URL from it.
    int port = 0;
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The address leaves its port at 0, so the system picks a free one, and getsockname reads
        // it back into the same struct.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 8) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    bool reached() const {
        pollfd pending{fd, POLLIN, 0};
        // The zero timeout makes this return at once. As nothing accepts, a connection made
        // earlier still waits in the backlog and is seen here.
        return poll(&pending, 1, 0) > 0;
    }
};

TEST(MpvGame, a_scene_video_that_cannot_play_gives_one_message_and_the_game_goes_on) {
    Listener listener;
    ASSERT_NE(listener.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/v.mp4";
    struct Case {
        std::string name, contents, cause;
    };
    const Case cases[] = {
        {"fifo.mp4", "", "it is not a regular file"},
        {"list.mp4", "#EXTM3U\n" + url + "\n", "it is a playlist or names other files, which are not played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // A FIFO without a writer blocks a plain open for reading, so a player that opened it
        // blindly could hang. Its contents in the table go unused.
        if (c.name == "fifo.mp4") ASSERT_EQ(mkfifo((folder.path() / c.name).c_str(), 0600), 0);
        else folder.write(c.name, c.contents);
        folder.write("scene.txt", "videofile " + c.name + "\r\nstarttime 0\r\nendtime 5\r\n");

        QtPlatform platform(app());
        GameState game;
        game.gameName = "Hostile";
        game.lives = 3;
        game.sceneCount = game.sceneIndex = 1;
        game.sceneFiles[1] = game.currentScene = "scene.txt";
        const SceneRun run = playScene(platform, game, folder.path());
        const std::vector<std::string>& messages = run.messages;
        const std::vector<ScreenId>& opened = run.opened;

        EXPECT_FALSE(run.timedOut) << "the game screen hung";
        // Stops the test here when there is no message, since front() on an empty vector is
        // undefined.
        ASSERT_EQ(messages.size(), 1u);
        const std::string& text = messages.front();
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        EXPECT_NE(text.find("cannot be played (" + c.cause + ")."), std::string::npos) << text;
        // First and last occurrence coincide only if the phrase appears once; a message wrapped
        // inside another of its kind would hold it twice.
        EXPECT_EQ(text.find("cannot be played"), text.rfind("cannot be played")) << "nested: " << text;
        // Compares the whole list, so a repeated, extra or missing screen fails as well as a wrong
        // order.
        EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    }
    // The listener outlives the loop, so this one check covers both cases, though only list.mp4
    // holds its URL.
    EXPECT_FALSE(listener.reached()) << "something connected to 127.0.0.1";
}

}  // namespace
}  // namespace tarvo::qt::test
