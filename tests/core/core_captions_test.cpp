// The core draws a video's captions over the lower part of its picture, as the desktop's stage
// does, and C (or the pad's L3, which the core passes on as C) turns them off and on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core_fixture.h"
#include "platform/input.h"
#include "platform/stage_text.h"

namespace tarvo::testing {
namespace {

// Pixels of the caption box's own colour in the lower part of the picture (the box), and the
// white of its text among them.
struct CaptionPixels {
    int box = 0, text = 0;
};
CaptionPixels captionPixels(const std::vector<std::uint32_t>& picture) {
    CaptionPixels count;
    for (int y = retro::kBaseHeight * 2 / 3; y < retro::kBaseHeight; ++y)
        for (int x = 0; x < retro::kBaseWidth; ++x) {
            const std::uint32_t p = picture[static_cast<std::size_t>(y) * retro::kBaseWidth + x] & 0xFFFFFF;
            count.box += p == platform::kCaptionBox;
            count.text += p == platform::kCaptionText;
        }
    return count;
}

// The picture as a PPM file beside the tests, for people to look at.
void keep(const std::vector<std::uint32_t>& picture, const std::string& name) {
    std::ofstream out(std::string(TARVO_BINARY_DIR) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << retro::kBaseWidth << " " << retro::kBaseHeight << "\n255\n";
    for (std::uint32_t p : picture) out << char(p >> 16) << char(p >> 8) << char(p);
}

TEST(CoreCaptions, ShowUnderThePictureAndCTurnsThemOffAndOn) {
    TempFolder folder;
    auto session = demoSession(folder);
    ASSERT_TRUE(session);
    // Two seconds into the attract movie its first caption shows.
    for (int i = 0; i < 120; ++i) session->runFrame(0);
    keep(session->picture(), "core-captions");
    const CaptionPixels shown = captionPixels(session->picture());
    EXPECT_GT(shown.box, 5000) << "no caption box";
    EXPECT_GT(shown.text, 300) << "no caption text";

    const retro::InputWord c = retro::keyBit(platform::VK_C);
    ASSERT_NE(c, 0u);
    session->runFrame(c);
    for (int i = 0; i < 5; ++i) session->runFrame(0);
    EXPECT_LT(captionPixels(session->picture()).box, 100) << "C left the captions on";
    session->runFrame(c);
    for (int i = 0; i < 5; ++i) session->runFrame(0);
    EXPECT_GT(captionPixels(session->picture()).box, 5000) << "C again did not bring them back";

    // The pause holds the caption under its own title and hint.
    const retro::InputWord p = retro::keyBit(0x50);
    session->runFrame(p);
    for (int i = 0; i < 5; ++i) session->runFrame(0);
    keep(session->picture(), "core-captions-paused");
    EXPECT_GT(captionPixels(session->picture()).box, 5000) << "the pause took the caption away";
    EXPECT_GT(yellowPixels(session->picture(), retro::kBaseWidth, 0, retro::kBaseHeight / 3, retro::kBaseWidth,
                           retro::kBaseHeight / 3),
              500)
        << "no PAUSED";
}

}  // namespace
}  // namespace tarvo::testing
