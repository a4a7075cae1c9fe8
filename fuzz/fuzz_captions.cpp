// Reads arbitrary bytes as a caption file (SRT by the first input byte's low bit, else WebVTT)
// through the real text reader and the caption parser, and checks what the stages rely on.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/captions.h"
#include "game/text_file.h"

namespace {

namespace fs = std::filesystem;

struct FuzzFolder {
    fs::path path = fs::temp_directory_path() / ("tarvo-fuzz-captions-" + std::to_string(::getpid()));
    FuzzFolder() { fs::create_directories(path); }
    ~FuzzFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    if (size == 0) return 0;
    const tarvo::CaptionFormat format = (data[0] & 1) ? tarvo::CaptionFormat::Srt : tarvo::CaptionFormat::Vtt;
    const fs::path file = folder.path / "v.srt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const auto lines = tarvo::readTextLines(file);
    require(lines.has_value());
    const tarvo::CaptionParse parse = tarvo::parseCaptions(*lines, format);
    const int count = static_cast<int>(lines->size());
    for (const tarvo::Caption& c : parse.track.captions) {
        require(std::isfinite(c.start) && std::isfinite(c.end) && c.start >= 0 && c.start < c.end);
        require(c.line >= 1 && c.line <= count && !c.text.empty());
        require(tarvo::captionTextAt(parse.track, c.start).find(c.text) != std::string::npos);
    }
    // An empty file's fault (a WebVTT file without its header) is told on its first line.
    for (const std::string& fault : parse.faults) {
        const int line = std::atoi(fault.c_str());
        require(line >= 1 && line <= std::max(count, 1) && fault.find(": ") != std::string::npos);
    }
    return 0;
}
