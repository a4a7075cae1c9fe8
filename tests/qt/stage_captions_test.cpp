// The stage's captions on the game screen: over the lower part of the picture at every stage
// size, never over the score line or the hint line, their text growing with the stage; a text
// too long for the picture stays inside it; C takes them away and brings them back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <memory>

#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using platform::Rect;

// Both events go into Qt's queue, which owns them from then on. Nothing happens until the platform
// next processes events, so a waitUntil has to follow before the effect can be checked.
void tap(QWidget& to, int key) {
    QCoreApplication::postEvent(&to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(&to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// The constructor body runs after the member initialisers below, so page_ already exists there.
class StageCaptionsTest : public ::testing::Test {
protected:
    StageCaptionsTest() {
        page_->setInnerSize(6750, 5295);
        page_->setBackground(platform::kBlack);
        page_->addLabel("lblScore", Rect{360, 0, 2175, 375})->setText("Score: 1400");
        page_->addLabel("lblHint", Rect{120, 4920, 6495, 375})->setText("UP!");
        // In twips, the picture starts where the score line ends (375) and ends where the hint
        // line starts (375 + 4545 = 4920). A caption that leaves the picture by its top or bottom
        // edge would run towards one of them.
        player_ = page_->addMediaPlayer("mediaMain", Rect{360, 375, 5655, 4545});
        player_->setURL(testVideo());
        page_->show();
    }
    Stage& stage() { return platform_.stage(); }
    QLabel* captions() { return stage().findChild<QLabel*>(QStringLiteral("captions")); }
    // A label's geometry is relative to the page, so the page's own position is added to compare
    // it with the captions and the picture in stage coordinates.
    QRect onStage(const char* label) {
        QWidget& page = static_cast<QtWindow&>(*page_).widget();
        return page.findChild<QLabel*>(QString::fromLatin1(label))->geometry().translated(page.pos());
    }
    void showText(const std::string& text) {
        auto track = std::make_shared<CaptionTrack>();
        // One caption from 0 to 1e6, so that it is due wherever playback stands.
        track->captions.push_back({0, 1e6, text, 1});
        // The track is tied to the URL the player was given in the constructor.
        page_->setCaptions(player_, testVideo(), track);
    }

    QtPlatform platform_{app()};
    // Made from platform_, so it must be declared after it; it is then also destroyed first.
    std::unique_ptr<platform::Window> page_ = platform_.createWindow("frmMain");
    platform::MediaPlayer* player_ = nullptr;
};

TEST_F(StageCaptionsTest, LieInThePicturesLowerPartAtEverySizeAndGrowWithIt) {
    showText("[Thunder]\nAnna: Run!");
    int lastHeight = 0;
    // With a frame of 475x353 the scales are 1, 2 and 1000/353 = 2.83 (the height limits the
    // last), so each box must be taller than the one before.
    for (const QSize size : {QSize(475, 353), QSize(950, 706), QSize(1900, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        stage().resize(size);
        ASSERT_TRUE(waitUntil(platform_, [&] { return stage().size() == size && captions()->isVisible(); }, 5000));
        const QRect box = captions()->geometry(), picture = *stage().pictureRect();
        EXPECT_EQ(captions()->text(), QStringLiteral("[Thunder]\nAnna: Run!"));
        EXPECT_TRUE(picture.contains(box)) << "outside the picture";
        EXPECT_GT(box.top(), picture.center().y()) << "not in the lower part";
        EXPECT_FALSE(box.intersects(onStage("lblScore")));
        EXPECT_FALSE(box.intersects(onStage("lblHint")));
        EXPECT_GT(box.height(), lastHeight) << "the captions did not grow with the stage";
        lastHeight = box.height();
    }
    showText(std::string(3000, 'W'));
    // The earlier caption ends in "Run!", so this wait cannot pass on the old text.
    ASSERT_TRUE(waitUntil(platform_, [&] { return captions()->text().endsWith(QStringLiteral("...")); }, 5000));
    EXPECT_TRUE(stage().pictureRect()->contains(captions()->geometry())) << "a long caption left the picture";
}

TEST_F(StageCaptionsTest, CTurnsThemOffAndOnAndAnotherVideoHasNone) {
    showText("[Wind]");
    ASSERT_TRUE(waitUntil(platform_, [&] { return captions()->isVisible(); }, 5000));
    tap(stage(), Qt::Key_C);
    EXPECT_TRUE(waitUntil(platform_, [&] { return !captions()->isVisible(); }, 5000));
    EXPECT_FALSE(platform_.captionsShown());
    tap(stage(), Qt::Key_C);
    EXPECT_TRUE(waitUntil(platform_, [&] { return captions()->isVisible(); }, 5000));
    // The track belongs to its video: the player's next file shows none of it.
    player_->setURL(testVideo() + ".other");
    // Captions were switched on again above, so only the change of file can hide them here.
    EXPECT_TRUE(waitUntil(platform_, [&] { return !captions()->isVisible(); }, 5000));
}

}  // namespace
}  // namespace tarvo::qt::test
