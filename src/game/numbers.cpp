#include "game/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvo {
namespace {

std::string_view trimBlanks(std::string_view text) {
    // Blanks and tabs around a number are tolerated; nothing else is.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

template <typename Int>
std::optional<Int> toWhole(std::string_view text) {
    const auto number = toNumber(text);
    if (!number) return std::nullopt;
    // nearbyint under the default rounding mode rounds halves to the even neighbour.
    const double whole = std::nearbyint(*number);
    if (whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
        whole > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(whole);
}

template <typename Int>
Int addSaturated(Int value, std::int64_t delta) {
    constexpr std::int64_t lo = std::numeric_limits<Int>::min();
    constexpr std::int64_t hi = std::numeric_limits<Int>::max();
    // value is within [lo, hi], so comparing against the distance to each bound cannot overflow.
    const std::int64_t v = value;
    if (delta > 0 && delta > hi - v) return static_cast<Int>(hi);
    if (delta < 0 && delta < lo - v) return static_cast<Int>(lo);
    return static_cast<Int>(v + delta);
}

}  // namespace

std::optional<double> toNumber(std::string_view text) {
    text = trimBlanks(text);
    // from_chars takes no leading "+"; a game author writing "+5" means 5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    // Only digits, one sign, a point and an exponent may appear; this keeps out "inf", "nan"
    // and hexadecimal forms that from_chars would otherwise accept.
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
                        c == 'E';
        if (!ok) return std::nullopt;
    }
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc{} || end != last) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int16_t> toWhole16(std::string_view text) { return toWhole<std::int16_t>(text); }
std::optional<std::int32_t> toWhole32(std::string_view text) { return toWhole<std::int32_t>(text); }

std::int16_t addSaturated16(std::int16_t value, std::int64_t delta) {
    return addSaturated(value, delta);
}
std::int32_t addSaturated32(std::int32_t value, std::int64_t delta) {
    return addSaturated(value, delta);
}

}  // namespace tarvo
