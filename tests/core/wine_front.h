// Our Windows front end (tests/windows/front_end.cpp, tests/tarvo-front.exe of the Windows
// build) run under wine by the Linux-side tests: it plays a core DLL from a script of pads and
// writes the run, the core's log and the pictures it was asked for into an output folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/retroarch_run.h"

namespace tarvo::testing {

// A program of the Windows build under wine (tests/windows/wine-run.sh), its output in log; the
// exit status.
inline int runUnderWine(const std::filesystem::path& windowsBuild, const std::string& programAndArgs,
                        const std::filesystem::path& log) {
    const std::string command = "bash " + quoted(std::filesystem::path(TARVO_SOURCE_DIR) / "tests/windows/wine-run.sh") +
                                " " + quoted(windowsBuild) + " " + programAndArgs + " > " + quoted(log) + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// tarvo-front.exe on core and game with the script's lines, in out; the exit status. The
// front end's output is in out/front.log, the core's log in out/log.txt.
inline int runWineFront(const std::filesystem::path& windowsBuild, const std::filesystem::path& core,
                        const std::filesystem::path& trv, const std::string& script, const std::filesystem::path& out) {
    std::filesystem::create_directories(out);
    std::ofstream(out / "script.txt") << script;
    return runUnderWine(windowsBuild,
                        quoted(windowsBuild / "tests/tarvo-front.exe") + " " + quoted(core) + " " + quoted(trv) + " " +
                            quoted(out / "script.txt") + " " + quoted(out),
                        out / "front.log");
}

// The script's lines that bring the demo into its first scene, whose score line is drawn at the
// top, and write that picture as NAME.
inline std::string intoTheFirstScene(const std::string& name) {
    std::string script;
    const auto hold = [&](int frames, std::uint32_t buttons) {
        for (int i = 0; i < frames; ++i) script += std::to_string(buttons) + "\n";
    };
    hold(6, pad(RETRO_DEVICE_ID_JOYPAD_SELECT));
    hold(10, 0);
    hold(6, pad(RETRO_DEVICE_ID_JOYPAD_START));
    hold(200, 0);
    return script + "picture " + name + "\n";
}

// A picture the front end wrote (binary PPM), as 0x00RRGGBB words; empty when unreadable.
inline std::vector<std::uint32_t> ppmPicture(const std::filesystem::path& file, int* width) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, top = 0;
    if (!(in >> magic >> w >> h >> top) || magic != "P6" || top != 255 || w <= 0 || h <= 0) return {};
    in.get();
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& pixel : picture) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3)) return {};
        pixel = (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
    }
    *width = w;
    return picture;
}

// The core DLL played into the demo's first scene (trv) in out: it runs, finds its fonts and
// draws the score line.
inline void expectTheCoreDrawsItsTexts(const std::filesystem::path& windowsBuild, const std::filesystem::path& core,
                                       const std::filesystem::path& trv, const std::filesystem::path& out) {
    ASSERT_EQ(runWineFront(windowsBuild, core, trv, intoTheFirstScene("scene.ppm"), out), 0)
        << TempFolder::readAll(out / "front.log");
    EXPECT_EQ(TempFolder::readAll(out / "log.txt").find("no font found"), std::string::npos)
        << TempFolder::readAll(out / "log.txt");
    int width = 0;
    const std::vector<std::uint32_t> picture = ppmPicture(out / "scene.ppm", &width);
    ASSERT_EQ(width, retro::kBaseWidth);
    EXPECT_GT(yellowPixels(picture, width, 0, 0, width, 40), 100) << "the score line is drawn";
}

}  // namespace tarvo::testing
