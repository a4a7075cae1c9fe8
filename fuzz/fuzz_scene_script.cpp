// Reads arbitrary bytes as a scene script through the real text reader (UTF-8, Windows-1252,
// UTF-16 with a byte-order mark) and the script parser, and checks what every reader of a
// script relies on.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/scene_script.h"
#include "game/text_file.h"

namespace {

namespace fs = std::filesystem;

struct FuzzFolder {
    fs::path path =
        fs::temp_directory_path() / ("tarvo-fuzz-scene-" + std::to_string(::getpid()));
    FuzzFolder() { fs::create_directories(path); }
    ~FuzzFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void require(bool condition) {
    if (!condition) std::abort();
}

bool isUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = tarvo::utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    const fs::path file = folder.path / "scene.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const auto lines = tarvo::readTextLines(file, &error);
    require(lines.has_value());  // a regular file far below the size limit is always read
    for (const std::string& line : *lines) {
        require(isUtf8(line));
        require(line.find('\n') == std::string::npos);
    }
    // The first line alone is decoded on its own (valid UTF-8 there, though not further on,
    // stays UTF-8), so it need not equal the whole text's first line.
    const auto first = tarvo::readFirstLine(file);
    require(first.has_value() && isUtf8(*first) && first->find('\n') == std::string::npos);

    const tarvo::SceneScript script = tarvo::parseSceneScript(*lines);
    const int count = static_cast<int>(lines->size());
    require(script.videoLine >= 0 && script.videoLine <= count);
    require(script.startLine >= 0 && script.startLine <= count);
    require(script.endLine >= 0 && script.endLine <= count);
    require(script.lines[0].empty());
    for (int n = 1; n <= tarvo::kSceneLineSlots; ++n) {
        const std::string& stored = script.lines[static_cast<std::size_t>(n)];
        if (stored.empty()) continue;
        require(n <= count);
        require(stored.front() != ' ' && stored.back() != ' ' && stored.front() != ';');
    }
    int previous = 0;
    for (const auto& e : script.errors) {
        require(e.line > previous && e.line <= count);  // in file order, one a line
        require(!e.message.empty() && e.message.find('\0') == std::string::npos);
        previous = e.line;
    }
    return 0;
}
