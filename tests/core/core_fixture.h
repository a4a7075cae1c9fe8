// What the core's tests share: a copy of the demo game of their own (the core writes its high
// score beside it), the RetroPad's bits, and a look at a picture.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "retro/core_session.h"
#include "support/temp_folder.h"
#include "tools/tool_fixture.h"

namespace tarvo::testing {

constexpr std::uint32_t pad(unsigned id) { return 1u << id; }

// The demo game, copied into folder; its .trv there ("" when the demo cannot be made).
inline std::filesystem::path demoCopy(const TempFolder& folder) {
    const std::filesystem::path demo = tools::testing::generatedDemo();
    if (demo.empty()) return {};
    for (const auto& entry : std::filesystem::directory_iterator(demo.parent_path()))
        if (entry.path().extension() != ".hi")
            std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
    return folder.path() / "demo.trv";
}

// The demo in a session of the core, from a copy in folder; nullptr (with a failure) when it
// cannot be made or loaded.
inline std::unique_ptr<retro::CoreSession> demoSession(const TempFolder& folder,
                                                      retro::LogSink log = [](retro::LogLevel, const std::string&) {}) {
    const std::filesystem::path trv = demoCopy(folder);
    if (trv.empty()) {
        ADD_FAILURE() << "the demo game cannot be made";
        return nullptr;
    }
    std::string error;
    auto session = retro::CoreSession::load(trv, "", std::move(log), &error);
    EXPECT_TRUE(session) << error;
    return session;
}

// A hash of a picture, for comparing long runs frame by frame.
inline std::uint64_t pictureHash(const std::vector<std::uint32_t>& picture) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t pixel : picture) {
        hash ^= pixel & 0xFFFFFF;
        hash *= 1099511628211ull;
    }
    return hash;
}

// How many pixels of a rectangle are yellow (the score and credit lines' colour).
inline int yellowPixels(const std::vector<std::uint32_t>& picture, int width, int left, int top, int w, int h) {
    int count = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const std::uint32_t p = picture[static_cast<std::size_t>(y) * width + x];
            if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80) ++count;
        }
    return count;
}

}  // namespace tarvo::testing
