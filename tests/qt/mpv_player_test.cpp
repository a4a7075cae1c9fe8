// What only the mpv adapter has to do: files that are no video or that would make mpv reach
// beyond them, names written on Windows, a video output that cannot start.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

namespace fs = std::filesystem;

// A TCP listener on 127.0.0.1 that nobody may reach: connections complete in its backlog, so
// a pending one shows without accepting.
class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 8) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    bool wasReached() const {
        pollfd pending{fd_, POLLIN, 0};
        return poll(&pending, 1, 0) > 0;
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class MpvPlayerTest : public ::testing::Test {
protected:
    bool opened(MpvPlayer& player) {
        return waitUntil(platform_, [&] { return player.status() != platform::kStatusConnecting; });
    }
    QtPlatform platform_{app()};
    MpvPlayer player_{nullptr, QRect(0, 0, 377, 377), MpvOptions{"null"}};
    TempFolder folder_;
};

// Each file fails, within a bounded time, with one plain cause (the screens
// put the file's name in front), and nothing reaches the network or plays another file.
TEST_F(MpvPlayerTest, files_that_are_no_playable_video_fail_with_their_cause) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    const std::string good = testVideo();
    const std::string playlist = "it is a playlist or names other files, which are not played";
    const std::string unknown =
        "its contents are not a video that can be played (text, or a damaged or unknown format)";
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string noIndex = bytes;
    noIndex.replace(noIndex.find("moov"), 4, "xxxx");  // the index is gone
    const fs::path still = folder_.path() / "still.mp4";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -f image2 "
                           "-c:v png '" + still.string() + "'").c_str()), 0);
    ASSERT_EQ(mkfifo((folder_.path() / "fifo.mp4").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder_.path() / "zero.mp4");
    fs::create_directory(folder_.path() / "folder.mp4");

    struct Case {
        std::string name, contents, cause;
    };
    const Case cases[] = {
        {"text.mp4", "videofile is not a video\r\n", unknown},
        {"empty.mp4", "", "the file is empty"},
        {"noindex.mp4", noIndex, unknown},
        {"fifo.mp4", "", "it is not a regular file"},
        {"zero.mp4", "", "it is not a regular file"},
        {"folder.mp4", "", "it is a folder"},
        {"m3u.mp4", "#EXTM3U\n" + listener.url("a.mp4") + "\n", playlist},
        {"local.mp4", "#EXTM3U\n" + good + "\n", playlist},
        {"self.mp4", "#EXTM3U\n" + (folder_.path() / "self.mp4").string() + "\n", playlist},
        {"pls.mp4", "[playlist]\nFile1=" + listener.url("b.mp4") + "\nNumberOfEntries=1\n", playlist},
        {"hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + listener.url("s.ts") +
                        "\n#EXT-X-ENDLIST\n", playlist},
        {"edl.mp4", "# mpv EDL v0\n" + good + ",0,1\n", playlist},
        {"concat.mp4", "ffconcat version 1.0\nfile " + fs::path(good).filename().string() + "\n", playlist},
    };
    fs::copy_file(good, folder_.path() / fs::path(good).filename());  // what concat.mp4 names
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_.path() / c.name;
        if (!fs::exists(file) && !fs::is_symlink(file)) folder_.write(c.name, c.contents);
        player_.setURL(file.string());
        // mpv may already have given up on a small file by the first read of the status.
        const std::string first = player_.status();
        EXPECT_TRUE(first == platform::kStatusConnecting || first == platform::kStatusError) << first;
        const std::int64_t start = platform_.nowMs();
        ASSERT_TRUE(opened(player_));
        EXPECT_LT(platform_.nowMs() - start, 5000);
        EXPECT_EQ(player_.status(), platform::kStatusError);
        EXPECT_TRUE(player_.hasFailed());
        EXPECT_EQ(player_.errorText(), c.cause);
        player_.setCurrentPosition(3);  // nothing to seek in: no effect
        EXPECT_EQ(player_.currentPosition(), 0.0);
    }
    EXPECT_FALSE(listener.wasReached()) << "mpv connected to 127.0.0.1";

    // The player is sound afterwards.
    player_.setURL(good);
    ASSERT_TRUE(opened(player_));
    EXPECT_EQ(player_.status(), platform::kStatusPlaying) << player_.errorText();

    // A still picture plays and is over soon, so that a scene or movie on it ends.
    player_.setURL(still.string());
    ASSERT_TRUE(opened(player_));
    EXPECT_FALSE(player_.hasFailed()) << player_.errorText();
    EXPECT_TRUE(waitUntil(platform_, [&] { return player_.isFinished(); }, 5000));
}

TEST_F(MpvPlayerTest, a_name_with_backslash_and_other_letter_case_finds_the_file) {
    fs::copy_file(testVideo(), folder_.path() / "Scene1.MP4");
    const std::string asWritten = folder_.path().string() + "\\scene1.mp4";
    player_.setURL(asWritten);
    EXPECT_EQ(player_.URL(), asWritten);
    ASSERT_TRUE(opened(player_));
    EXPECT_EQ(player_.status(), platform::kStatusPlaying) << player_.errorText();
}

TEST_F(MpvPlayerTest, a_video_output_that_cannot_start_is_reported) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    QWidget host;
    host.resize(400, 400);
    // No DRM device exists under Xvfb, so this output cannot start; the test video has no
    // sound, so nothing is left to play.
    MpvPlayer player(&host, QRect(0, 0, 377, 377), MpvOptions{"drm"});
    host.show();
    player.setURL(testVideo());
    ASSERT_TRUE(opened(player));
    EXPECT_EQ(player.status(), platform::kStatusError);
    EXPECT_TRUE(player.hasFailed());
    EXPECT_EQ(player.errorText(), "no video output could start (tried drm)");
    EXPECT_EQ(player.currentVideoOutput(), "");
}

}  // namespace
}  // namespace tarvo::qt::test
