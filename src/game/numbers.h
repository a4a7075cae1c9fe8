// Number conversion for both text formats: decimals with a point whatever the user's locale,
// whole numbers rounded half to even and range-checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvo {

// A decimal number with a point ("12.5", "-3", " 7 ", "+5", "1e3"); blanks and tabs around it
// are allowed. Empty text, "=5", "1,5", "inf", "nan", hexadecimal forms, trailing garbage and
// numbers beyond the range of a double give nullopt.
std::optional<double> toNumber(std::string_view text);

// A whole number: a number rounded to the nearest whole, halves to even (2.5 -> 2, 3.5 -> 4).
// nullopt when the text is no number or the result lies outside the type's range.
std::optional<std::int16_t> toWhole16(std::string_view text);
std::optional<std::int32_t> toWhole32(std::string_view text);

// Additions that stop at the bounds of the type instead of wrapping.
std::int16_t addSaturated16(std::int16_t value, std::int64_t delta);
std::int32_t addSaturated32(std::int32_t value, std::int64_t delta);

}  // namespace tarvo
