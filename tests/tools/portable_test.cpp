// The portable folder: this build installed into a temporary folder, the folder moved, and the
// demo game solved and checked from where it now lies. Nothing in it may lead back to the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_fixture.h"

namespace tarvo::tools {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Portable, InstalledFolderWorksWhereverItIsMoved) {
    if (std::system("command -v ffmpeg > /dev/null && command -v readelf > /dev/null") != 0)
        GTEST_SKIP() << "ffmpeg or readelf is missing";
    tarvo::testing::TempFolder root;
    const fs::path installed = root.path() / "installed";
    const fs::path moved = root.path() / "elsewhere" / "Tarvo";
    ASSERT_EQ(testing::runCommand("cmake --install '" + std::string(TARVO_BINARY_DIR) + "' --component portable --prefix '" +
                                  installed.string() + "' > /dev/null 2>&1"),
              0);
    fs::create_directories(moved.parent_path());
    fs::rename(installed, moved);

    for (const char* file : {"tarvo-check", "tarvo-sim", "README.md", "LICENSE", "demo.trv", "demo-scene1.txt",
                             "demo-scene1.mp4", "demo-movies.mp4"})
        EXPECT_TRUE(fs::is_regular_file(moved / file)) << file;
    // tarvo itself is there when this build has the real backend.
    std::vector<std::string> programs{"tarvo-check", "tarvo-sim"};
    if (fs::exists(fs::path(TARVO_BINARY_DIR) / "bin" / "tarvo")) programs.push_back("tarvo");
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const fs::path path = moved / program;
        ASSERT_TRUE(fs::is_regular_file(path));
        std::string dynamic;
        EXPECT_EQ(testing::runCommand("readelf -d '" + path.string() + "'", &dynamic), 0);
        EXPECT_NE(dynamic.find("NEEDED"), std::string::npos) << dynamic;
        EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
        EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
#ifndef TARVO_SANITIZED  // the sanitizers' checks name their source files, whatever is stripped
        const std::string bytes = contentOf(path);
        for (const std::string& tree : {std::string(TARVO_SOURCE_DIR), std::string(TARVO_BINARY_DIR), installed.string()})
            EXPECT_EQ(bytes.find(tree), std::string::npos) << "names " << tree;
#endif
    }

    // Run from inside the moved folder, as a player who unpacked it would.
    const std::string here = "cd '" + moved.string() + "' && ";
    std::string solved;
    EXPECT_EQ(testing::runCommand(here + "./tarvo-sim demo.trv --solve", &solved), 0) << solved;
    EXPECT_NE(solved.find(R"("score":1400)"), std::string::npos) << solved;
    std::string checked;
    EXPECT_EQ(testing::runCommand(here + "./tarvo-check demo.trv", &checked), 0) << checked;
    EXPECT_EQ(contentOf(moved / "README.md"), contentOf(fs::path(TARVO_SOURCE_DIR) / "README.md"));
}

}  // namespace
}  // namespace tarvo::tools
