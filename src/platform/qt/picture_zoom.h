// How mpv shows a picture that must not be stretched at any size of its area.
#pragma once

#include <algorithm>
#include <cmath>

namespace tarvo::qt {

// mpv fits the picture into its area, at whatever scale the stage draws that area; a picture
// smaller than the area at the layout's own size must keep its own size there (and grow only
// with the layout). The zoom (log2, as mpv's video-zoom) that undoes the part of the fit that
// enlarges such a picture: 0 for a picture that fills the area at the layout's size.
inline double unstretchedZoom(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return 0;
    const double fit = std::min(static_cast<double>(areaWidth) / pictureWidth,
                                static_cast<double>(areaHeight) / pictureHeight);
    return fit > 1 ? -std::log2(fit) : 0;
}

}  // namespace tarvo::qt
