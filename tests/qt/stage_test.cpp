// The stage: one window for the screens of a game, the layout scaled by one factor, the whole
// picture undistorted at every size, fullscreen, the pause and the volume keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/x11_native.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

namespace fs = std::filesystem;
using platform::Rect;

// The game screen's layout, in twips: the client area, the score line, the player area between
// it and the hint line.
constexpr int kClientWidth = 6750, kClientHeight = 5295;
constexpr Rect kScorePlace{360, 0, 2175, 375};
constexpr Rect kHintPlace{120, 4920, 6495, 375};
constexpr Rect kPlayerPlace{360, 375, 5655, 4545};

void sendKey(QWidget& to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QCoreApplication::postEvent(&to, new QKeyEvent(type, key, modifiers));
}
void tapKey(QWidget& to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendKey(to, QEvent::KeyPress, key, modifiers);
    sendKey(to, QEvent::KeyRelease, key, modifiers);
}

bool held(platform::KeyState& keys, int vk) { return (keys.GetKeyState(vk) & 0x1000) != 0; }

// A video with a coloured marker in each corner on a grey ground: red, green, blue, white from
// the top left, clockwise but the last.
std::string markerVideo(const std::string& size) {
    const fs::path file = fs::path(testVideo()).parent_path() / ("markers_" + size + ".mp4");
    if (fs::exists(file)) return file.string();
    const std::string box = "drawbox=w=iw/8:h=ih/8:t=fill:color=";
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x606060:s=" + size + ":r=25:d=20,format=yuv420p," +
        box + "red:x=0:y=0," + box + "lime:x=iw-iw/8:y=0," + box + "blue:x=0:y=ih-ih/8," + box +
        "white:x=iw-iw/8:y=ih-ih/8 -c:v libx264 -preset ultrafast -g 25 '" + file.string() + ".part.mp4' && mv '" +
        file.string() + ".part.mp4' '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    return file.string();
}

class StageTest : public ::testing::Test {
protected:
    StageTest() {
        page_->setInnerSize(kClientWidth, kClientHeight);
        page_->setBackground(platform::kBlack);
        score_ = page_->addLabel("lblScore", kScorePlace);
        score_->setFont({"Courier", 9.75, true});
        score_->setColors(platform::kYellow, platform::kBlack);
        score_->setText("Score: 1400");
        hint_ = page_->addLabel("lblHint", kHintPlace);
    }

    Stage& stage() { return platform_.stage(); }
    QWidget& page() { return static_cast<QtWindow&>(*page_).widget(); }
    template <class W>
    W* child(const char* name) { return page().findChild<W*>(QString::fromLatin1(name)); }
    // Sets the stage's size and waits until the window system has given it.
    void resizeStage(QSize size) {
        stage().resize(size);
        EXPECT_TRUE(waitUntil(platform_, [&] { return stage().size() == size; }, 5000)) << size.width() << "x" << size.height();
    }

    QtPlatform platform_{app()};
    std::unique_ptr<platform::Window> page_ = platform_.createWindow("frmMain");
    platform::Label* score_ = nullptr;
    platform::Label* hint_ = nullptr;
};

QRect scaled(Rect place, double f) {
    const auto px = [f](int twips) { return static_cast<int>(std::lround(twips * f / 15)); };
    return {px(place.left), px(place.top), px(place.left + place.width) - px(place.left),
            px(place.top + place.height) - px(place.top)};
}

// Every page is scaled by the one factor at which the frame (475x353 pixels at scale 1) fits the
// stage, and placed with its picture in the middle: the movie screen's picture, which lies
// further right in its layout than the game screen's, takes the same place and size.
TEST_F(StageTest, every_screen_shows_its_picture_at_one_place_and_size_for_a_stage_size) {
    platform::MediaPlayer* player = page_->addMediaPlayer("mediaMain", kPlayerPlace);
    ASSERT_NE(player, nullptr);
    page_->show();
    auto movie = platform_.createWindow("frmShowMovie");
    movie->setInnerSize(6705, 5295);
    movie->addMediaPlayer("mediaMovie", Rect{600, 375, 5655, 4545});
    movie->addLabel("lblCredits", Rect{600, 0, 5655, 375});

    struct Case {
        QSize stage;
        double factor;
    };
    // Wide stages scale by the height, tall ones by the width.
    const Case cases[] = {{{475, 353}, 1.0},        {{1920, 1080}, 1080.0 / 353}, {{1280, 1024}, 1280.0 / 475},
                          {{950, 353}, 1.0},        {{475, 706}, 1.0},            {{237, 400}, 237.0 / 475}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage.width()) + "x" + std::to_string(c.stage.height()));
        page_->show();
        resizeStage(c.stage);
        EXPECT_DOUBLE_EQ(stage().scale(), c.factor);
        const std::optional<QRect> picture = stage().pictureRect();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), QSize(static_cast<int>(std::lround(kPlayerPlace.width * c.factor / 15)),
                                         static_cast<int>(std::lround(kPlayerPlace.height * c.factor / 15))));
        EXPECT_NEAR(picture->center().x(), QRect(QPoint(), c.stage).center().x(), 1) << "not in the middle";
        EXPECT_NEAR(picture->center().y(), QRect(QPoint(), c.stage).center().y(), 1) << "not in the middle";
        // The labels keep their places beside the picture, scaled.
        const QRect score = child<QLabel>("lblScore")->geometry().translated(page().pos());
        EXPECT_NEAR(score.x() - picture->x(), 0, 1);
        EXPECT_NEAR(score.bottom() + 1, picture->y(), 1);
        EXPECT_NEAR(child<QLabel>("lblScore")->font().pointSizeF(), 9.75 * c.factor, 1e-9);
        // The whole hint line lies on the stage.
        const QRect hint = child<QLabel>("lblHint")->geometry().translated(page().pos());
        EXPECT_GE(hint.left(), 0);
        EXPECT_LE(hint.right(), c.stage.width() - 1);
        EXPECT_LE(hint.bottom(), c.stage.height());

        movie->show();
        ASSERT_EQ(stage().page(), static_cast<QtWindow*>(movie.get()));
        EXPECT_DOUBLE_EQ(stage().scale(), c.factor);
        EXPECT_EQ(stage().pictureRect(), picture) << "the picture moved between the screens";
    }
    // A label added while the stage is scaled takes the scale at once.
    page_->show();
    platform::Label* late = page_->addLabel("lblLate", Rect{360, 0, 1500, 375});
    late->setFont({"Courier", 10, false});
    EXPECT_EQ(child<QLabel>("lblLate")->geometry().size(), scaled(Rect{0, 0, 1500, 375}, stage().scale()).size());
    EXPECT_EQ(child<QLabel>("lblLate")->geometry().topLeft(), child<QLabel>("lblScore")->geometry().topLeft());
    EXPECT_DOUBLE_EQ(child<QLabel>("lblLate")->font().pointSizeF(), 10 * stage().scale());
}

// Before any size is kept, the stage first shows at the largest whole multiple of the frame that
// fits two thirds of the screen (at least the frame itself), in the middle of it.
TEST_F(StageTest, the_first_stage_is_the_largest_whole_multiple_of_the_frame_in_two_thirds_of_the_screen) {
    const struct {
        QSize screen, first;
    } cases[] = {{{1920, 1080}, {950, 706}},   {{1280, 1024}, {475, 353}}, {{3840, 2160}, {1900, 1412}},
                 {{2560, 1440}, {950, 706}}, {{640, 480}, {475, 353}}};
    for (const auto& c : cases)
        EXPECT_EQ(Stage::firstSize(c.screen), c.first) << c.screen.width() << "x" << c.screen.height();
    page_->show();
    const QRect area = stage().screen()->availableGeometry();
    EXPECT_EQ(stage().size(), Stage::firstSize(area.size()));
    EXPECT_NEAR(stage().geometry().center().x(), area.center().x(), 1);
}

// The box around the lit part of a picture (anything brighter than the black around it).
QRect litBox(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 30) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool looksLike(QRgb pixel, int r, int g, int b) {
    return std::abs(qRed(pixel) - r) < 70 && std::abs(qGreen(pixel) - g) < 70 && std::abs(qBlue(pixel) - b) < 70;
}

TEST_F(StageTest, the_whole_picture_shows_undistorted_at_every_size_and_in_fullscreen) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    auto* player = dynamic_cast<MpvPlayer*>(page_->addMediaPlayer("mediaMain", kPlayerPlace));
    ASSERT_NE(player, nullptr);
    page_->show();
    resizeStage({475, 353});  // the frame's own size, before the first picture
    QWidget* area = child<QWidget>("mediaMain");

    struct Video {
        const char* size;
        int width, height;
    };
    // 4:3, 16:9 and 1:1 fill the area at the layout's size; 160x120 is smaller and keeps its
    // own size there, growing only with the layout.
    const Video videos[] = {{"640x480", 640, 480}, {"640x360", 640, 360}, {"480x480", 480, 480}, {"160x120", 160, 120}};
    enum class How { Own, Large, Square, Fullscreen };
    for (const Video& video : videos) {
        SCOPED_TRACE(video.size);
        player->setURL(markerVideo(video.size));
        ASSERT_TRUE(waitUntil(platform_, [&] { return player->currentPosition() > 0.3; }))
            << player->status() << ": " << player->errorText();
        for (How how : {How::Own, How::Large, How::Square, How::Fullscreen}) {
            const char* names[] = {"own size", "1920x1080", "1280x1024", "fullscreen key"};
            SCOPED_TRACE(names[static_cast<int>(how)]);
            if (how == How::Own) resizeStage({475, 353});
            // On the screen as a whole, so that a screenshot sees all of it.
            if (how != How::Own) stage().move(0, 0);
            if (how == How::Large) resizeStage({1920, 1080});
            if (how == How::Square) resizeStage({1280, 1024});
            if (how == How::Fullscreen) {
                resizeStage({475, 353});
                tapKey(stage(), Qt::Key_F11);
                ASSERT_TRUE(waitUntil(platform_, [&] { return stage().size() == stage().screen()->size(); }, 5000));
            }
            const double f = stage().scale();
            // Not stretched: the fit at the layout's size, never more than the picture's own
            // size there, times the layout's scale.
            const double fit = std::min({1.0, 377.0 / video.width, 303.0 / video.height});
            const double width = video.width * fit * f, height = video.height * fit * f;
            QImage shot;
            QRect box;
            // mpv follows its window's new size on its own threads: wait for the picture to get there.
            waitUntil(platform_, [&] {
                const QPoint origin = area->mapToGlobal(QPoint(0, 0));
                shot = stage().screen()->grabWindow(0, origin.x(), origin.y(), area->width(), area->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
                box = litBox(shot);
                return std::abs(box.width() - width) <= 2 + 0.01 * width && std::abs(box.height() - height) <= 2 + 0.01 * height;
            }, 10000);
            ASSERT_FALSE(box.isEmpty()) << "no picture";
            EXPECT_NEAR(box.width(), width, 2 + 0.01 * width);
            EXPECT_NEAR(box.height(), height, 2 + 0.01 * height);
            const double aspect = static_cast<double>(box.width()) / box.height();
            EXPECT_NEAR(aspect / (static_cast<double>(video.width) / video.height), 1.0, 0.01);
            // All four markers, each in its corner of the picture.
            const int in = std::max(2, box.width() / 32);
            EXPECT_TRUE(looksLike(shot.pixel(box.left() + in, box.top() + in), 255, 0, 0)) << "top left";
            EXPECT_TRUE(looksLike(shot.pixel(box.right() - in, box.top() + in), 0, 255, 0)) << "top right";
            EXPECT_TRUE(looksLike(shot.pixel(box.left() + in, box.bottom() - in), 0, 0, 255)) << "bottom left";
            EXPECT_TRUE(looksLike(shot.pixel(box.right() - in, box.bottom() - in), 255, 255, 255)) << "bottom right";
            // The score line grows with the layout and still shows its text.
            auto* scoreLine = child<QLabel>("lblScore");
            EXPECT_NEAR(QFontInfo(scoreLine->font()).pixelSize(), 13 * f, 1.5);
            int yellow = 0;
            // Qt paints the label at its new size in a later pass of the loop than mpv's picture.
            waitUntil(platform_, [&] {
                const QPoint at = scoreLine->mapToGlobal(QPoint(0, 0));
                const QImage text =
                    stage().screen()->grabWindow(0, at.x(), at.y(), scoreLine->width(), scoreLine->height()).toImage();
                yellow = 0;
                for (int y = 0; y < text.height(); ++y)
                    for (int x = 0; x < text.width(); ++x) yellow += looksLike(text.pixel(x, y), 255, 255, 0) ? 1 : 0;
                return yellow > 60 * f * f;
            }, 5000);
            EXPECT_GT(yellow, 60 * f * f) << "the score line shows no text";
            if (how == How::Fullscreen) {
                tapKey(stage(), Qt::Key_Return, Qt::AltModifier);  // Alt+Enter toggles it back
                EXPECT_TRUE(waitUntil(platform_, [&] { return stage().size() == QSize(475, 353); }, 5000));
            }
        }
    }
}

TEST_F(StageTest, screens_come_and_go_in_one_window_that_keeps_its_size_and_place) {
    page_->show();
    resizeStage({900, 706});
    stage().move(100, 50);
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage().pos() == QPoint(100, 50); }, 5000));
    const WId id = stage().winId();
    page_->close();
    page_.reset();
    EXPECT_TRUE(stage().isVisible()) << "the stage went away between two screens";

    auto next = platform_.createWindow("frmShowMovie");
    next->setInnerSize(6705, 5295);
    next->setCaption("Harbor Run");
    next->show();
    EXPECT_EQ(stage().winId(), id);
    EXPECT_EQ(stage().size(), QSize(900, 706));
    EXPECT_EQ(stage().pos(), QPoint(100, 50));
    EXPECT_EQ(stage().windowTitle(), "Harbor Run");
    EXPECT_EQ(stage().page(), static_cast<QtWindow*>(next.get()));

    // The main menu is a window of its own; the stage waits hidden meanwhile.
    next->close();
    auto menu = platform_.createWindow("frmMainMenu");
    menu->setInnerSize(4065, 3975);
    menu->show();
    EXPECT_TRUE(static_cast<QtWindow&>(*menu).widget().isWindow());
    EXPECT_FALSE(stage().isVisible());
}

// The place remembered from the last run: taken by the first page instead of its own size, kept
// on the screen as it is now, and given back for the next run with the fullscreen state.
TEST(StagePlacementTest, a_remembered_place_is_kept_on_the_screen_and_given_back) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at = area.topLeft() + QPoint(10, 20);
    const struct {
        const char* what;
        StagePlacement remembered;
        QRect shown;
    } cases[] = {
        {"on the screen", {QRect(at, QSize(600, 480))}, QRect(at, QSize(600, 480))},
        {"larger than the screen and far off it", {QRect(-5000, 90000, 99999, 99999)}, area},
        {"over the right and bottom edges", {QRect(area.bottomRight() - QPoint(100, 100), QSize(600, 480))},
         QRect(area.bottomRight() + QPoint(1, 1) - QPoint(600, 480), QSize(600, 480))},
        {"smaller than a stage may be", {QRect(at, QSize(10, 10))}, QRect(at, QSize(160, 120))},
        {"fullscreen", {QRect(at, QSize(600, 480)), true}, QRect(at, QSize(600, 480))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtPlatform platform(app());
        Stage& stage = platform.stage();
        EXPECT_FALSE(stage.placement()) << "never shown";
        stage.setFirstPlacement(c.remembered);
        auto page = platform.createWindow("frmShowMovie");
        page->setInnerSize(6705, 5295);
        page->show();
        if (c.remembered.fullScreen) {
            EXPECT_TRUE(waitUntil(platform, [&] { return stage.geometry() == stage.screen()->geometry(); }, 5000))
                << "not fullscreen";
        } else {
            EXPECT_TRUE(waitUntil(platform, [&] { return stage.geometry() == c.shown; }, 5000));
        }
        const auto kept = stage.placement();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->normal, c.shown) << "the place it goes back to";
        EXPECT_EQ(kept->fullScreen, c.remembered.fullScreen);
        page->close();
    }
}

// What the pause holds is checked from timers that run inside it: processEvents() returns only
// once the pause is over.
TEST_F(StageTest, a_pause_holds_ticks_picture_and_keys_and_a_key_held_across_it_needs_a_new_press) {
    auto* player = dynamic_cast<MpvPlayer*>(page_->addMediaPlayer("mediaMain", kPlayerPlace));
    ASSERT_NE(player, nullptr);
    int ticks = 0;
    page_->addTimer("mediaTimer", 1, true)->onTimer([&] { ++ticks; });
    page_->show();
    player->setURL(testVideo());
    ASSERT_TRUE(waitUntil(platform_, [&] { return player->currentPosition() > 0.5; }));
    platform::KeyState& keys = platform_.keys();

    int ticksAtPause = -1, ticksInPause = -1;
    double positionAtPause = -1, positionInPause = -1;
    bool spaceInPause = true, shownPaused = false, playerPaused = false;
    QTimer::singleShot(100, [&] {
        ticksAtPause = ticks;
        positionAtPause = player->currentPosition();
        sendKey(stage(), QEvent::KeyPress, Qt::Key_Space);  // pressed at leisure, held on
    });
    QTimer::singleShot(900, [&] {
        ticksInPause = ticks;
        positionInPause = player->currentPosition();
        spaceInPause = held(keys, platform::VK_SPACE);
        playerPaused = player->isFrozen();
        for (QLabel* label : stage().findChildren<QLabel*>())
            if (label->text() == "PAUSED" && label->isVisible()) shownPaused = true;
        tapKey(stage(), Qt::Key_Pause);  // the Pause key ends it, as P does
    });
    tapKey(stage(), Qt::Key_P);
    platform_.processEvents();

    EXPECT_FALSE(platform_.pause().isPaused());
    EXPECT_EQ(ticksInPause, ticksAtPause) << "a tick ran during the pause";
    EXPECT_NEAR(positionInPause, positionAtPause, 0.05) << "the video went on during the pause";
    EXPECT_TRUE(playerPaused);
    EXPECT_TRUE(shownPaused);
    EXPECT_FALSE(spaceInPause);
    EXPECT_TRUE(waitUntil(platform_, [&] { return ticks > ticksInPause + 5; }, 5000)) << "ticks did not resume";
    EXPECT_TRUE(waitUntil(platform_, [&] { return player->currentPosition() > positionInPause + 0.2; }, 5000));
    EXPECT_FALSE(held(keys, platform::VK_SPACE)) << "a key held across the pause counted";
    sendKey(stage(), QEvent::KeyRelease, Qt::Key_Space);
    sendKey(stage(), QEvent::KeyPress, Qt::Key_Space);
    platform_.processEvents();
    EXPECT_TRUE(held(keys, platform::VK_SPACE)) << "a fresh press after the pause";
    sendKey(stage(), QEvent::KeyRelease, Qt::Key_Space);
}

TEST_F(StageTest, esc_while_paused_closes_the_screen_for_the_menu_and_only_video_screens_pause) {
    int closes = 0;
    page_->onClose([&] { ++closes; });
    // A screen without a player (the start and continue screens) does not pause; Esc there
    // belongs to the screen.
    page_->show();
    tapKey(stage(), Qt::Key_P);
    tapKey(stage(), Qt::Key_Escape);
    platform_.processEvents();
    EXPECT_FALSE(platform_.pause().isPaused());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(platform_.takeMenuRequest());

    page_->addMediaPlayer("mediaMain", kPlayerPlace);
    tapKey(stage(), Qt::Key_P);
    QTimer::singleShot(200, [&] { tapKey(stage(), Qt::Key_Escape); });
    platform_.processEvents();
    EXPECT_FALSE(platform_.pause().isPaused());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(page_->isClosed());
    EXPECT_TRUE(platform_.takeMenuRequest());
    EXPECT_FALSE(platform_.takeMenuRequest()) << "a request is taken once";
    EXPECT_TRUE(stage().isVisible());
}

TEST_F(StageTest, nine_and_zero_step_the_volume_within_0_and_100_for_this_and_later_players) {
    platform::MediaPlayer* player = page_->addMediaPlayer("mediaMain", kPlayerPlace);
    page_->show();
    EXPECT_EQ(player->volume(), 50);
    struct Step {
        Qt::Key key;
        int times, volume;
    };
    for (const Step& step : {Step{Qt::Key_0, 2, 70}, Step{Qt::Key_0, 5, 100}, Step{Qt::Key_9, 3, 70},
                             Step{Qt::Key_9, 9, 0}, Step{Qt::Key_0, 1, 10}}) {
        for (int i = 0; i < step.times; ++i) tapKey(stage(), step.key);
        platform_.processEvents();
        EXPECT_EQ(player->volume(), step.volume);
        EXPECT_EQ(platform_.volume(), step.volume);
    }
    bool shown = false;
    for (QLabel* label : stage().findChildren<QLabel*>())
        if (label->text() == "Volume 10" && label->isVisible()) shown = true;
    EXPECT_TRUE(shown);
    page_->close();
    auto next = platform_.createWindow("frmShowMovie");
    EXPECT_EQ(next->addMediaPlayer("mediaMovie", kPlayerPlace)->volume(), 10) << "the level holds";
}


// Fullscreen over a maximised stage gives the maximised stage back, not a small window.
TEST_F(StageTest, leaving_fullscreen_goes_back_to_a_maximised_stage) {
    if (!onX11() || !windowManagerRunning()) GTEST_SKIP() << "maximising needs a window manager";
    page_->show();
    stage().showMaximized();
    const QSize first = stage().size();
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage().isMaximized() && stage().size() != first; }, 5000));
    const QSize maximised = stage().size();
    tapKey(stage(), Qt::Key_F11);
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage().isFullScreen(); }, 5000));
    tapKey(stage(), Qt::Key_F11);
    EXPECT_TRUE(waitUntil(platform_, [&] { return !stage().isFullScreen() && stage().isMaximized(); }, 5000))
        << "back as " << stage().width() << "x" << stage().height();
    EXPECT_TRUE(waitUntil(platform_, [&] { return stage().size() == maximised; }, 5000))
        << stage().width() << "x" << stage().height() << " for " << maximised.width() << "x" << maximised.height();
}

// Over the fullscreen stage the pointer hides once it has rested two seconds and shows again when
// it moves; over a window it never hides.
TEST_F(StageTest, the_pointer_hides_over_the_fullscreen_stage_after_two_idle_seconds) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    page_->addMediaPlayer("mediaMain", kPlayerPlace);
    page_->show();
    QCursor::setPos(stage().geometry().center());
    tapKey(stage(), Qt::Key_F11);
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage().isFullScreenShown(); }, 5000));
    const QPoint middle = stage().screen()->geometry().center();
    QCursor::setPos(middle);
    QElapsedTimer rest;
    rest.start();
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage().pointerHidden(); }, 6000)) << "the pointer stays";
    EXPECT_GE(rest.elapsed(), 1900) << "hidden before it rested two seconds";
    EXPECT_EQ(stage().cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(child<QWidget>("mediaMain")->cursor().shape(), Qt::BlankCursor) << "the picture shows the pointer";
    QCursor::setPos(middle + QPoint(40, 30));
    EXPECT_TRUE(waitUntil(platform_, [&] { return !stage().pointerHidden(); }, 2000)) << "a move does not show it";
    EXPECT_NE(stage().cursor().shape(), Qt::BlankCursor);

    tapKey(stage(), Qt::Key_F11);
    ASSERT_TRUE(waitUntil(platform_, [&] { return !stage().isFullScreenShown(); }, 5000));
    QCursor::setPos(stage().geometry().center());
    const QSize windowed = stage().size();
    waitUntil(platform_, [] { return false; }, 2600);  // rests longer than the two seconds
    EXPECT_FALSE(stage().pointerHidden()) << "hidden over a " << windowed.width() << "x" << windowed.height() << " window";
}

// A box over the fullscreen stage is written at least as large as the score line there, and is
// wide enough for its whole title.
TEST_F(StageTest, a_message_box_scales_with_the_stage_and_keeps_its_whole_title) {
    page_->addMediaPlayer("mediaMain", kPlayerPlace);
    page_->show();
    tapKey(stage(), Qt::Key_F11);
    // A window manager says fullscreen before it has given the size.
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage().isFullScreenShown() && stage().size() == stage().screen()->size(); }, 5000));
    ASSERT_GT(stage().scale(), 2.5);
    const std::string title = "About Tarvo: a title of some length";
    int textPixels = 0, boxWidth = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == "Missed!") textPixels = QFontInfo(label->font()).pixelSize();
        boxWidth = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    look.start(50);
    platform_.messageBox("Missed!", title);
    EXPECT_GE(textPixels, QFontInfo(child<QLabel>("lblScore")->font()).pixelSize()) << "smaller than the score line";
    EXPECT_GE(boxWidth, QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(title)) + 100)
        << "the title is cut";
}

}  // namespace
}  // namespace tarvo::qt::test
