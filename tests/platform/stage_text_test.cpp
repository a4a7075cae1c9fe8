// What the two stages share about their texts (the desktop's and the core's painter).
#include <gtest/gtest.h>

#include <string>

#include "platform/stage_text.h"

namespace tarvo::platform {
namespace {

TEST(StageText, ALongTextIsCutAtItsThousandthCharacter) {
    const std::string smile = "\xF0\x9F\x98\x80";
    const struct {
        std::string text, shown;
    } cases[] = {
        {std::string(1000, 'a'), std::string(1000, 'a')},
        {std::string(1001, 'a'), std::string(1000, 'a') + "..."},
        // Characters, not bytes or UTF-16 units, are counted; none is cut in two.
        {std::string(999, 'a') + smile + "tail", std::string(999, 'a') + smile + "..."},
        {std::string(1000, 'a') + smile, std::string(1000, 'a') + "..."},
        {std::string(500, 'a') + std::string(500, '\xC3') + "x", std::string(500, 'a') + std::string(500, '\xC3') + "..."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.text.size();
    // Megabytes cost no more than the head.
    EXPECT_EQ(shownText(std::string(64 << 20, 'N')).size(), 1003u);
}

TEST(StageText, FacesRoundingScaleAndPause) {
    EXPECT_EQ(installedFamily("Courier"), "Liberation Mono");
    EXPECT_EQ(installedFamily("courier new"), "Liberation Mono");
    EXPECT_EQ(installedFamily("Arial"), "Arial");
    EXPECT_EQ(installedFamily(""), "");

    EXPECT_EQ(twipsToPixels(5655), 377);
    EXPECT_EQ(twipsToPixels(5655, 2), 754);
    // Controls that meet at one scale meet at every scale, and the picture's size does not
    // depend on its place: edges rounded from the picture's corner.
    for (double scale : {1.0, 1.37, 2.0, 2.71}) {
        const PixelBox picture = scaledPlace({360, 375, 5655, 4545}, scale, 360, 375);
        const PixelBox moved = scaledPlace({600, 375, 5655, 4545}, scale, 600, 375);
        EXPECT_EQ(picture.width, moved.width) << scale;
        EXPECT_EQ(picture.height, moved.height) << scale;
        const PixelBox left = scaledPlace({360, 0, 2175, 375}, scale, 360, 375);
        const PixelBox right = scaledPlace({2535, 0, 2055, 375}, scale, 360, 375);
        EXPECT_EQ(left.left + left.width, right.left) << scale;
    }
    EXPECT_DOUBLE_EQ(stageScale(475, 353), 1);
    EXPECT_DOUBLE_EQ(stageScale(950, 1000), 2);
    EXPECT_DOUBLE_EQ(stageScale(1280, 1024), 1280.0 / 475);
    EXPECT_EQ(pointsToPixels(9.75, 2), 26);
    EXPECT_EQ(pausedHint(false), "P to resume, Esc for the menu");
    EXPECT_EQ(pausedHint(true), "P or Start to resume, Esc or Guide for the menu");
    EXPECT_EQ(pausedHint(true, false, "Select and Start"), "P or Start to resume, Esc or Select and Start to leave");
    EXPECT_EQ(pausedHint(false, false), "P to resume, Esc to leave");
}

TEST(StageText, TheCaptionBoxLiesInThePicturesLowerPart) {
    const PixelBox picture{49, 25, 377, 303};
    const PixelBox box = captionBox(picture, 200, 40, 1);
    EXPECT_EQ(box.left + box.width / 2, picture.left + picture.width / 2);
    EXPECT_LT(box.top + box.height, picture.top + picture.height);
    EXPECT_GT(box.top, picture.top + picture.height / 2);
    // Text too large for the picture stays inside it.
    const PixelBox huge = captionBox(picture, 5000, 5000, 1);
    EXPECT_GE(huge.left, picture.left);
    EXPECT_GE(huge.top, picture.top);
    EXPECT_LE(huge.width, picture.width);
    EXPECT_LE(huge.height, picture.height);
    EXPECT_LE(captionTextWidth(picture, 1) + 2 * captionPadding(1), picture.width);
}

}  // namespace
}  // namespace tarvo::platform
