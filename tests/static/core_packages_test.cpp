// The packages that scripts/core-packages.sh makes (in TARVO_PACKAGES, the Windows build in
// TARVO_WINDOWS_BUILD), as a player unpacks them: every file at the top of the archive, and the
// core drawing with the font beside it from the unpacked folder: the Linux file in our front
// end here, the Windows file in our Windows front end under wine, from a folder named beyond
// ASCII, and the authors' tools running there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "core/retroarch_run.h"
#include "core/wine_front.h"
#include "game/program.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using tools::testing::runCommand;

const std::set<std::string> kShared = {
    "tarvo_libretro.info", "README.txt", "LICENSE.txt", "LICENSE-FFmpeg.txt", "LICENSE-FreeType.txt",
    "LICENSE-Liberation.txt", "SOURCES.txt",
    "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSerif-Regular.ttf",
    "LiberationSerif-Bold.ttf", "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"};

fs::path folderFrom(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? fs::path(value) : fs::path();
}

// The names in the archive, as it lists them.
std::set<std::string> namesIn(const fs::path& zip) {
    std::string listing;
    EXPECT_EQ(runCommand("unzip -Z1 " + quoted(zip), &listing), 0) << zip;
    std::set<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

// The archive's files unpacked into folder, after its listing is checked against expected.
void unpack(const fs::path& zip, const std::set<std::string>& expected, const fs::path& folder) {
    ASSERT_TRUE(fs::is_regular_file(zip)) << zip << " is missing: bash scripts/core-packages.sh makes it";
    EXPECT_EQ(namesIn(zip), expected) << zip;
    fs::create_directories(folder);
    ASSERT_EQ(runCommand("unzip -q " + quoted(zip) + " -d " + quoted(folder)), 0);
    const std::string readme = TempFolder::readAll(folder / "README.txt");
    EXPECT_NE(readme.find(std::string("Tarvo ") + kVersionText), std::string::npos) << readme;
    EXPECT_EQ(readme.find('@'), std::string::npos) << "every blank of the README is filled in:\n" << readme;
}

class CorePackages : public ::testing::Test {
protected:
    void SetUp() override {
        packages_ = folderFrom("TARVO_PACKAGES");
        ASSERT_FALSE(packages_.empty()) << "TARVO_PACKAGES names the folder of the packages";
        ASSERT_FALSE(demoCopy(demo_).empty());
    }
    fs::path packages_;
    TempFolder demo_, root_;
};

TEST_F(CorePackages, the_linux_core_draws_with_its_font_from_the_unpacked_folder) {
    std::set<std::string> names = kShared;
    names.insert("tarvo_libretro.so");
    const fs::path folder = root_.path() / "tarvo_libretro";
    unpack(packages_ / ("tarvo_libretro-" + std::string(kVersionText) + "-linux-x86_64.zip"), names, folder);
    if (HasFatalFailure()) return;

    CoreFrontEnd front(root_.path() / "saves", "", folder / "tarvo_libretro.so");
    ASSERT_TRUE(front.load(demo_.path() / "demo.trv"));
    front.runFrames(6, pad(RETRO_DEVICE_ID_JOYPAD_SELECT));
    front.runFrames(10);
    front.runFrames(6, pad(RETRO_DEVICE_ID_JOYPAD_START));
    front.runFrames(200);
    EXPECT_FALSE(front.logged("no font found"));
    ASSERT_EQ(front.picture.size(), static_cast<std::size_t>(retro::kBaseWidth) * retro::kBaseHeight);
    EXPECT_GT(yellowPixels(front.picture, retro::kBaseWidth, 0, 0, retro::kBaseWidth, 40), 100) << "the score line";
}

TEST_F(CorePackages, the_windows_core_and_tools_run_under_wine_from_the_unpacked_folder) {
    const fs::path windows = folderFrom("TARVO_WINDOWS_BUILD");
    ASSERT_TRUE(fs::exists(windows / "tests/tarvo-front.exe")) << "TARVO_WINDOWS_BUILD names the Windows build";
    std::set<std::string> names = kShared;
    names.insert({"tarvo_libretro.dll", "tarvo-check.exe", "tarvo-sim.exe"});
    const fs::path folder = root_.path() / "Peli äänellä";
    unpack(packages_ / ("tarvo-" + std::string(kVersionText) + "-windows-x64.zip"), names, folder);
    if (HasFatalFailure()) return;

    expectTheCoreDrawsItsTexts(windows, folder / "tarvo_libretro.dll", demo_.path() / "demo.trv", root_.path() / "out");
    if (HasFatalFailure()) return;

    const fs::path log = root_.path() / "tool.log";
    EXPECT_EQ(runUnderWine(windows, quoted(folder / "tarvo-check.exe") + " " + quoted(demo_.path() / "demo.trv"), log), 0)
        << TempFolder::readAll(log);
    EXPECT_EQ(runUnderWine(windows, quoted(folder / "tarvo-sim.exe") + " " + quoted(demo_.path() / "demo.trv") +
                                        " --until 2000", log),
              0)
        << TempFolder::readAll(log);
    EXPECT_NE(TempFolder::readAll(log).find("\"kind\":"), std::string::npos) << "a trace: " << TempFolder::readAll(log);
}

}  // namespace
}  // namespace tarvo::testing
