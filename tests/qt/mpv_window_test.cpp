// The mpv adapter in a real window: the picture is there and keeps moving while the
// user-interface thread is busy or waits in a modal box. Needs an X display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

// Grabs what the screen shows where the widget is, mpv's own child window included.
QImage screenshot(QWidget& widget) {
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    return widget.screen()->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

double share(const QImage& image, const std::function<bool(int, int)>& test) {
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) hits += test(x, y) ? 1 : 0;
    return static_cast<double>(hits) / (image.width() * image.height());
}

std::string keep(const QImage& image, const std::string& name) {
    const auto path = std::filesystem::path(testVideo()).parent_path() / name;
    image.save(QString::fromStdString(path.string()));
    return path.string();
}

// The game screen's window with its player, shown, playing video from the start.
struct ShownPlayer {
    std::unique_ptr<platform::Window> window;
    MpvPlayer* player = nullptr;
};

ShownPlayer showPlayer(QtPlatform& platform, const std::string& video) {
    ShownPlayer shown{platform.createWindow("frmMain")};
    shown.window->setOuterSize(6750, 5295);
    shown.window->setBackground(platform::kBlack);
    shown.player = dynamic_cast<MpvPlayer*>(shown.window->addMediaPlayer("mediaMain", {360, 360, 5655, 5655}));
    shown.window->show();
    platform.stage().resize(Stage::frameSize());  // at scale 1: the layout's own pixels
    if (shown.player) shown.player->setURL(video);
    return shown;
}

TEST(MpvWindow, the_picture_shows_and_moves_while_the_thread_is_busy_and_under_a_box) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    const std::string video = testVideo(15, 10);
    QtPlatform platform(app());
    ShownPlayer shown = showPlayer(platform, video);
    std::unique_ptr<platform::Window>& window = shown.window;
    MpvPlayer* const player = shown.player;
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil(platform, [&] { return player->currentPosition() > 1.0; }))
        << "status " << player->status() << ": " << player->errorText();
    const std::string output = player->currentVideoOutput();
    std::cout << "video output: " << output << "\n";
    EXPECT_NE(output, "") << player->errorText();
    EXPECT_EQ(player->errorText(), "");

    QWidget& video_area = player->videoWidget();
    const QImage before = screenshot(video_area);
    const double positionBefore = player->currentPosition();
    // Busy for a second: no events processed, as in a wait of the game screen.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const QImage after = screenshot(video_area);
    const double positionAfter = player->currentPosition();
    std::cout << "screenshots: " << keep(before, "mpv_window_before.png") << " "
              << keep(after, "mpv_window_after.png") << "\n";

    ASSERT_EQ(before.size(), after.size());
    const double lit = share(before, [&](int x, int y) { return qGray(before.pixel(x, y)) > 24; });
    EXPECT_GT(lit, 0.4) << "the picture is mostly black";
    const double changed =
        share(before, [&](int x, int y) { return before.pixel(x, y) != after.pixel(x, y); });
    EXPECT_GT(changed, 0.01) << "the picture did not move while the thread was busy";
    EXPECT_GE(positionAfter - positionBefore, 0.8);

    // Under a modal box, too (it is centred on the window and covers part of the picture).
    QImage underBox, underBoxLater;
    QTimer::singleShot(100, [&] { underBox = screenshot(video_area); });
    QTimer::singleShot(1100, [&] {
        underBoxLater = screenshot(video_area);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    platform.messageBox("Missed!", "Tarvo");
    ASSERT_FALSE(underBox.isNull());
    ASSERT_FALSE(underBoxLater.isNull());
    std::cout << "under the box: " << keep(underBoxLater, "mpv_window_message_box.png") << "\n";
    EXPECT_GT(share(underBox, [&](int x, int y) { return underBox.pixel(x, y) != underBoxLater.pixel(x, y); }),
              0.01)
        << "the picture did not move under the message box";
    window->close();
}

// The player does not stretch: a picture smaller than its area keeps its own size, centred; a
// larger one shrinks to fit, keeping its proportions.
TEST(MpvWindow, a_small_picture_keeps_its_size_and_a_large_one_shrinks_to_fit) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    struct Case {
        std::string size;
        int width, height;  // expected on screen, in pixels
    };
    const Case cases[] = {{"160x120", 160, 120}, {"640x480", 377, 283}};
    QtPlatform platform(app());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string video = testVideo(15, 10, c.size);
        ShownPlayer shown = showPlayer(platform, video);
        std::unique_ptr<platform::Window>& window = shown.window;
        MpvPlayer* const player = shown.player;
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(waitUntil(platform, [&] { return player->currentPosition() > 0.5; }))
            << "status " << player->status() << ": " << player->errorText();
        QWidget& area = player->videoWidget();
        ASSERT_EQ(area.width(), 377);
        const QImage shot = screenshot(area);
        int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) > 8) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        std::cout << c.size << " on screen: " << keep(shot, "mpv_window_" + c.size + ".png") << "\n";
        EXPECT_NEAR(right - left + 1, c.width, 2);
        EXPECT_NEAR(bottom - top + 1, c.height, 2);
        EXPECT_NEAR(left + (right - left + 1) / 2, shot.width() / 2, 2) << "not centred";
        EXPECT_NEAR(top + (bottom - top + 1) / 2, shot.height() / 2, 2) << "not centred";
        window->close();
    }
}

}  // namespace
}  // namespace tarvo::qt::test
