#include "platform/media_seek.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace tarvo::platform {

double seekOffsetFor(const std::string& file) {
    unsigned char head[4] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() < 4) return 0;
    unsigned char sync = 0;  // a transport stream packet starts every 188 bytes
    in.seekg(188);
    in.read(reinterpret_cast<char*>(&sync), 1);
    // A pack header (0x000001BA), a sequence header or any other start code, or the sync byte
    // of two transport stream packets.
    const bool startCode = head[0] == 0 && head[1] == 0 && (head[2] == 1 || (head[2] == 0 && head[3] == 1));
    const bool transport = head[0] == 0x47 && in.gcount() == 1 && sync == 0x47;
    return startCode || transport ? kUnindexedSeekLeadSeconds : 0;
}

long framesAfterKeyframe(const std::vector<double>& keyframes, double framesPerSecond, double seconds,
                         double* keyframe) {
    if (framesPerSecond <= 0 || keyframes.empty()) return -1;
    // The player decodes from the last keyframe at or before the position up to the frame there.
    const auto after = std::upper_bound(keyframes.begin(), keyframes.end(), seconds + 0.25 / framesPerSecond);
    if (after == keyframes.begin()) return -1;
    if (keyframe) *keyframe = *std::prev(after);
    return std::lround((seconds - *std::prev(after)) * framesPerSecond);
}

}  // namespace tarvo::platform
