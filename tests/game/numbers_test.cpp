/*
 * Checks how text from a file becomes a number and how sums are held within 16 and 32 bits. The
 * two conversion tests run tables that pair a text with its expected value, where std::nullopt
 * stands for a refusal. The addition test uses single checks placed at and around the bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/numbers.h"

namespace tarvo {
namespace {

TEST(ToNumber, AcceptsDecimalsWithAPointAndRefusesEverythingElse) {
    // Blanks around a number are dropped, but one inside it refuses the text. "1e400" is beyond
    // the range of a double and must give no value, not infinity.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"12.5", 12.5}, {"-3", -3.0}, {" 7 ", 7.0}, {"0", 0.0}, {"42.25", 42.25},
        {"+5", 5.0},    {".5", 0.5},  {"5.", 5.0},  {"1e3", 1000.0}, {"-0.125", -0.125},
        {"=5", std::nullopt},  {"", std::nullopt},    {"   ", std::nullopt},
        {"1,5", std::nullopt}, {"5x", std::nullopt},  {"x5", std::nullopt},
        {"inf", std::nullopt}, {"-inf", std::nullopt}, {"nan", std::nullopt},
        {"infinity", std::nullopt}, {"0x10", std::nullopt}, {"1e400", std::nullopt},
        {"+-5", std::nullopt}, {"--5", std::nullopt}, {"+", std::nullopt},
        {"-", std::nullopt},   {".", std::nullopt},   {"1.2.3", std::nullopt},
        {"5 5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("text: '" + text + "'");
        EXPECT_EQ(toNumber(text), expected);
    }
}

// Rounding comes before the range check: "32767.4" becomes 32767 and fits, while "32767.5" ties to
// the even 32768 and is refused. At the lower end "-32768.5" ties to -32768, which still fits.
TEST(ToWhole, RoundsHalvesToEvenAndChecksTheRange) {
    const std::vector<std::pair<std::string, std::optional<std::int16_t>>> cases16 = {
        {"5", 5},       {"2.5", 2},           {"3.5", 4},         {"-2.5", -2},
        {"-3.5", -4},   {"0.5", 0},           {"1.5", 2},         {"2.4", 2},
        {"2.6", 3},     {"32767", 32767},     {"-32768", -32768}, {"32767.4", 32767},
        {"32767.5", std::nullopt},  {"32768", std::nullopt},  {"-32768.5", -32768},
        {"-32769", std::nullopt},   {"=5", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases16) {
        SCOPED_TRACE("16-bit text: '" + text + "'");
        EXPECT_EQ(toWhole16(text), expected);
    }
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases32 = {
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"40000", 40000}, {"12.5", 12}, {"abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases32) {
        SCOPED_TRACE("32-bit text: '" + text + "'");
        EXPECT_EQ(toWhole32(text), expected);
    }
}

// The second operand can be any 64-bit value. With max32 and the largest of them, even a 64-bit
// sum would overflow, so clamping after a plain addition is not enough.
TEST(AddSaturated, StopsAtTheBoundsInsteadOfWrapping) {
    EXPECT_EQ(addSaturated16(5, -3), 2);
    EXPECT_EQ(addSaturated16(32766, 1), 32767);
    EXPECT_EQ(addSaturated16(32767, 1), 32767);
    EXPECT_EQ(addSaturated16(-32768, -1), -32768);
    EXPECT_EQ(addSaturated16(0, std::numeric_limits<std::int64_t>::max()), 32767);
    EXPECT_EQ(addSaturated16(0, std::numeric_limits<std::int64_t>::min()), -32768);
    EXPECT_EQ(addSaturated16(-5, 10), 5);

    constexpr auto max32 = std::numeric_limits<std::int32_t>::max();
    constexpr auto min32 = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(addSaturated32(max32 - 1, 1), max32);
    EXPECT_EQ(addSaturated32(max32, 1000), max32);
    EXPECT_EQ(addSaturated32(min32, -1), min32);
    EXPECT_EQ(addSaturated32(min32, std::numeric_limits<std::int64_t>::min()), min32);
    EXPECT_EQ(addSaturated32(max32, std::numeric_limits<std::int64_t>::max()), max32);
    EXPECT_EQ(addSaturated32(100, -250), -150);
}

}  // namespace
}  // namespace tarvo
