#include "platform/media_seek.h"

#include <fstream>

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

}  // namespace tarvo::platform
