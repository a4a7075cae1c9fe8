// A remembered place under a window manager: the stage comes back maximised when it was, and
// with its whole frame, title bar included, on the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/x11_native.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

class StageFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onX11() || !windowManagerRunning()) GTEST_SKIP() << "frames and maximising need a window manager";
    }
    Stage& show(const StagePlacement& remembered) {
        Stage& stage = platform_.stage();
        stage.setFirstPlacement(remembered);
        page_->setInnerSize(6705, 5295);
        page_->show();
        return stage;
    }
    QtPlatform platform_{app()};
    std::unique_ptr<platform::Window> page_ = platform_.createWindow("frmShowMovie");
};

TEST_F(StageFrameTest, a_stage_left_maximised_comes_back_maximised_and_goes_back_to_its_place) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect normal(area.topLeft() + QPoint(40, 60), QSize(600, 480));
    Stage& stage = show(StagePlacement{normal, false, true});
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage.isMaximized() && stage.width() > 600; }, 5000));
    auto kept = stage.placement();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->maximised);
    EXPECT_FALSE(kept->fullScreen);
    stage.showNormal();
    ASSERT_TRUE(waitUntil(platform_, [&] { return !stage.isMaximized() && stage.size() == normal.size(); }, 5000));
    kept = stage.placement();
    EXPECT_FALSE(kept->maximised);
    EXPECT_EQ(kept->normal->size(), normal.size());
}

// The saved place is the window's inside: at the top of the screen, the title bar would stand
// above it, with its close box.
TEST_F(StageFrameTest, a_place_at_the_screens_top_shows_the_whole_frame) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Stage& stage = show(StagePlacement{QRect(area.topLeft() + QPoint(30, 0), QSize(600, 480))});
    ASSERT_TRUE(waitUntil(platform_, [&] { return stage.frameGeometry().size() != stage.size(); }, 5000))
        << "no frame came";
    EXPECT_TRUE(waitUntil(platform_, [&] { return area.contains(stage.frameGeometry()); }, 5000))
        << "the frame at " << stage.frameGeometry().y() << " in an area from " << area.y();
    EXPECT_EQ(stage.size(), QSize(600, 480));
}

}  // namespace
}  // namespace tarvo::qt::test
