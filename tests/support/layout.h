// What a window's layout must achieve, checked on the places of its controls.
#pragma once

#include <gtest/gtest.h>

#include "platform/window.h"

namespace tarvo::testing {

inline int rightOf(const platform::Rect& r) { return r.left + r.width; }
inline int bottomOf(const platform::Rect& r) { return r.top + r.height; }

// Wholly inside a client area of width by height, and not empty.
inline ::testing::AssertionResult insideArea(const platform::Rect& r, int width, int height) {
    if (r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && rightOf(r) <= width &&
        bottomOf(r) <= height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << r.left << ", " << r.top << ", " << r.width << ", "
                                         << r.height << "} is not inside " << width << " x " << height;
}

inline bool overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.left < rightOf(b) && b.left < rightOf(a) && a.top < bottomOf(b) && b.top < bottomOf(a);
}

}  // namespace tarvo::testing
