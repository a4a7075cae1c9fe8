// The self-contained core (TARVO_STATIC_CORE): it needs nothing of the system but the C library,
// finds the fonts that ship with it beside it or in the front end's system folder (it has no
// fontconfig), says once when there are none and still shows the picture, and plays in Debian's
// RetroArch with no library path, binding nothing of the process's own FFmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "core/retroarch_run.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using tools::testing::runCommand;

// What the C library itself is: every Linux has these.
const std::set<std::string> kSystemLibraries = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2",
                                                "ld-linux-x86-64.so.2"};

std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
    return found;
}

TEST(StaticCore, needs_only_the_c_library) {
    std::string dynamic;
    ASSERT_EQ(runCommand("readelf -d " + quoted(CoreFrontEnd::corePath()), &dynamic), 0);
    const std::vector<std::string> needed = matches(dynamic, std::regex(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    ASSERT_FALSE(needed.empty()) << dynamic;
    for (const std::string& library : needed) EXPECT_TRUE(kSystemLibraries.count(library)) << "needs " << library;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos);
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos);

    // The newest C library it runs on: the highest version of a symbol it takes from it.
    std::string symbols;
    ASSERT_EQ(runCommand("objdump -T " + quoted(CoreFrontEnd::corePath()), &symbols), 0);
    std::vector<std::string> versions = matches(symbols, std::regex(R"(\(GLIBC_([0-9.]+)\))"));
    ASSERT_FALSE(versions.empty());
    const auto number = [](const std::string& v) {
        int major = 0, minor = 0;
        std::sscanf(v.c_str(), "%d.%d", &major, &minor);
        return major * 1000 + minor;
    };
    const std::string newest = *std::max_element(versions.begin(), versions.end(),
                                                 [&](const auto& a, const auto& b) { return number(a) < number(b); });
    std::cout << "the core needs glibc " << newest << " or later\n";
    RecordProperty("glibc", newest);
    // Ubuntu 22.04's C library, the oldest among the systems of this toolchain's time: the C++
    // runtime's arc4random (2.36) is taken from the core's own.
    EXPECT_LE(number(newest), number("2.35")) << "a symbol of glibc " << newest;
}

// The fonts that the build puts beside the core.
void copyFonts(const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(CoreFrontEnd::corePath().parent_path()))
        if (entry.path().extension() == ".ttf") fs::copy_file(entry.path(), to / entry.path().filename());
}

// The core alone in a folder of its own, with the fonts beside it or not.
fs::path coreCopy(const TempFolder& folder, bool withFonts) {
    const fs::path core = folder.path() / "core" / "tarvo_libretro.so";
    fs::create_directories(core.parent_path());
    fs::copy_file(CoreFrontEnd::corePath(), core);
    if (withFonts) copyFonts(core.parent_path());
    return core;
}

// Into the first scene, whose score line is drawn at the top.
void playIntoScene(CoreFrontEnd& front) {
    front.runFrames(6, pad(RETRO_DEVICE_ID_JOYPAD_SELECT));
    front.runFrames(10);
    front.runFrames(6, pad(RETRO_DEVICE_ID_JOYPAD_START));
    front.runFrames(200);
}

int logLines(const CoreFrontEnd& front, const std::string& part) {
    return static_cast<int>(std::count_if(front.log.begin(), front.log.end(),
                                          [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

struct FontPlace {
    const char* name;
    bool besideCore, inSystemFolder;
    bool found;
};
void PrintTo(const FontPlace& place, std::ostream* os) { *os << place.name; }

class StaticCoreFonts : public ::testing::TestWithParam<FontPlace> {};

TEST_P(StaticCoreFonts, are_found_where_they_ship_or_the_picture_shows_without_texts) {
    const FontPlace& place = GetParam();
    TempFolder folder, demo;
    const fs::path trv = demoCopy(demo);
    ASSERT_FALSE(trv.empty());
    const fs::path core = coreCopy(folder, place.besideCore);
    const fs::path system = folder.path() / "system";
    fs::create_directories(system);
    if (place.inSystemFolder) copyFonts(system / "tarvo");
    CoreFrontEnd front(folder.path() / "saves", system, core);
    ASSERT_TRUE(front.load(trv));
    playIntoScene(front);
    ASSERT_EQ(front.picture.size(), static_cast<std::size_t>(retro::kBaseWidth) * retro::kBaseHeight);

    const int scoreLine = yellowPixels(front.picture, retro::kBaseWidth, 0, 0, retro::kBaseWidth, 40);
    const long lit = std::count_if(front.picture.begin(), front.picture.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; });
    EXPECT_GT(lit, static_cast<long>(front.picture.size()) / 3) << "the scene's picture shows";
    // Nothing of the system's FFmpeg, FreeType or fontconfig came into the process with it.
    const std::string maps = TempFolder::readAll("/proc/self/maps");
    for (const char* library : {"libavcodec", "libavformat", "libavutil", "libswscale", "libswresample",
                                "libfreetype", "libfontconfig"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
    if (place.found) {
        EXPECT_GT(scoreLine, 100) << "the score line is drawn";
        EXPECT_EQ(logLines(front, "no font found"), 0);
    } else {
        EXPECT_EQ(scoreLine, 0);
        EXPECT_EQ(logLines(front, "no font found"), 1) << "said once, as the game loads";
    }
}

INSTANTIATE_TEST_SUITE_P(Places, StaticCoreFonts,
                         ::testing::Values(FontPlace{"BesideTheCore", true, false, true},
                                           FontPlace{"InTheSystemFolder", false, true, true},
                                           FontPlace{"Nowhere", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Debian's RetroArch links FFmpeg itself: the core must bind none of it (the loader's own record
// of every symbol it binds for the core), with no library path to find anything by.
TEST(StaticCore, plays_in_retroarch_with_no_library_path_binding_only_the_c_library) {
    TempFolder home;
    const fs::path bindings = home.path() / "bindings";
    showsSceneFromSavedState(home, "LD_LIBRARY_PATH= LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT=" + quoted(bindings));
    if (HasFatalFailure()) return;

    std::set<std::string> targets;
    const std::regex binding("binding file (\\S+) \\[\\d+\\] to (\\S+) \\[\\d+\\]");
    const std::string core = fs::canonical(CoreFrontEnd::corePath()).string();
    for (const auto& entry : fs::directory_iterator(home.path())) {
        if (entry.path().filename().string().rfind("bindings", 0) != 0) continue;
        std::istringstream lines(TempFolder::readAll(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (line.find("tarvo_libretro") == std::string::npos || !std::regex_search(line, m, binding)) continue;
            if (m[1] == core || m[1] == CoreFrontEnd::corePath().string()) targets.insert(fs::path(m[2].str()).filename());
        }
    }
    ASSERT_FALSE(targets.empty()) << "the loader's record names the core";
    for (const std::string& target : targets)
        EXPECT_TRUE(target == "tarvo_libretro.so" || kSystemLibraries.count(target)) << "the core binds " << target;
}

}  // namespace
}  // namespace tarvo::testing
