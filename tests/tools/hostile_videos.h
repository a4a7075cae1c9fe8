// Videos that the player refuses, made at test time, each with the reason it is refused for.
#pragma once

#include <cstdlib>
#include <ostream>
#include <string>

#include "tool_fixture.h"

namespace tarvo::tools::testing {

// Each case makes "x.mp4" in the folder (with a good video "good.mp4" beside it to copy from).
struct HostileVideo {
    const char* name;
    const char* make;  // a shell command run in the folder
    const char* problem;
    bool still = false;
};
inline void PrintTo(const HostileVideo& c, std::ostream* os) { *os << c.name; }

inline const HostileVideo kHostileVideos[] = {
    {"Missing", "true", "does not exist"},
    {"Empty", ": > x.mp4", "the file is empty"},
    {"TextNamedMp4", "echo 'not a video' > x.mp4", "in no video format"},
    {"IndexCutOff", "head -c 3000 good.mp4 > x.mp4", "damaged or incomplete"},
    {"IndexOverwritten", "sed 's/moov/mooo/g' good.mp4 > x.mp4", "damaged or incomplete"},
    {"StillPicture", "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 -f image2 -c:v png x.mp4",
     "still picture", true},
    {"SingleFrameMp4", "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 -c:v mpeg4 x.mp4",
     "still picture", true},
    {"AudioOnly", "ffmpeg -nostdin -v error -f lavfi -i sine=d=2 -c:a aac x.mp4", "no video stream"},
    {"WiderThan4K", "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=4112x32:rate=25 -t 1 -c:v libx264 -preset ultrafast x.mp4",
     "its picture of 4112x32 pixels is larger than the player shows"},
    // The sample description (avc1 in stsd) claims 16000x16000 (its stream is smaller): refused from the header,
    // before a frame is decoded.
    {"HeaderBeyond4K",
     "perl -0777 -pe 'substr($_, index($_, \"avc1\", index($_, \"stsd\")) + 28, 4) = pack(\"nn\", 16000, 16000)' good.mp4 > x.mp4",
     "its picture of 16000x16000 pixels is larger than the player shows"},
    {"HlsPlaylist", "printf '#EXTM3U\\n#EXT-X-TARGETDURATION:10\\n#EXTINF:10,\\nhttp://127.0.0.1:9/a.ts\\n' > x.mp4",
     "M3U playlist"},
    {"PlsPlaylist", "printf '[playlist]\\nFile1=http://127.0.0.1:9/a\\n' > x.mp4", "PLS playlist"},
    {"EdlList", "printf '# mpv EDL v0\\ngood.mp4,0,1\\n' > x.mp4", "EDL edit list"},
    {"ConcatList", "printf 'ffconcat version 1.0\\nfile good.mp4\\n' > x.mp4", "concatenation list"},
    {"Fifo", "mkfifo x.mp4", "not a regular file"},
    {"LinkToDevZero", "ln -s /dev/zero x.mp4", "not a regular file"},
    {"Folder", "mkdir x.mp4", "it is a folder"},
    {"LinkLoop", "ln -s y.mp4 x.mp4 && ln -s x.mp4 y.mp4", "it is a loop of links"},
};

// Makes the case's "x.mp4" in the folder, beside a good video "good.mp4" that it may be made from.
inline bool makeHostileVideo(const HostileVideo& c, const GameFolder& folder) {
    if (!makeVideo(folder.path("good.mp4"), 2, "-c:v libx264 -preset ultrafast")) return false;
    return std::system(("cd '" + folder.root().string() + "' && " + c.make).c_str()) == 0;
}

}  // namespace tarvo::tools::testing
