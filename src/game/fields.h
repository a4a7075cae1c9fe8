// The field splitter shared by the game definition and the scene script.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvo {

inline constexpr int kFieldSlots = 10;

// Ten text slots numbered 1 to 10; slot 0 is unused and stays empty.
using Fields = std::array<std::string, kFieldSlots + 1>;

// Cuts text into at most ten fields. Only the blank separates fields; a blank that follows
// a blank or an "=" ends no field, and the "=" stays in its field. Slots past the last field
// hold "".
void splitFields(std::string_view text, Fields& fields);

}  // namespace tarvo
