// The keyframe recipe run as an author would run it, on videos whose names a careless or
// hostile game gives: it reads and writes local files by their full paths only, writes no file
// over another or through a link, and stops at the first command that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace tarvo::tools {
namespace {

namespace fs = std::filesystem;
using testing::GameFolder;
using testing::binary;
using testing::runCommand;

struct Named {
    std::string video;   // as the scene names it
    std::string output;  // what the recipe makes beside it
};

TEST(KeyframeRecipe, HostileNamesGiveLocalFilesOnlyAndNothingIsOverwritten) {
    GameFolder game, outside;
    outside.write("victim.txt", "precious\n");
    const std::vector<Named> names = {
        {"http:/v.mp4", "http:/v.keyframes.mp4"},  // a folder named "http:": no address to fetch
        {"-y.mp4", "-y.keyframes.mp4"},            // no option
        {"--help.mp4", "--help.keyframes.mp4"},
        {"noext", "noext.keyframes.mp4"},          // no dot: the container is named for ffmpeg
        {"linked.mp4", "linked.keyframes-2.mp4"},  // the first name is a link that leads out
    };
    // One keyframe at the start of 4 s: the seek to 3 s is slow in each.
    ASSERT_TRUE(testing::makeVideo(game.path("source.mp4"), 4, "-c:v libx264 -preset ultrafast -g 250 -sc_threshold 0"));
    std::string definition;
    for (std::size_t i = 0; i < names.size(); ++i) {
        fs::create_directories(game.path(names[i].video).parent_path());
        fs::copy_file(game.path("source.mp4"), game.path(names[i].video));
        const std::string scene = "s" + std::to_string(i) + ".txt";
        game.write(scene, "videofile " + names[i].video + "\nstarttime 3\nendtime 3.8\n");
        definition += "scene " + scene + "\n";
    }
    fs::create_symlink(outside.path("victim.txt"), game.path("linked.keyframes.mp4"));
    game.write("g.trv", definition);

    // From inside the game's folder, as an author runs it: the names are relative.
    const std::string inGame = "cd '" + game.root().string() + "' && ";
    std::string recipe;
    ASSERT_EQ(runCommand(inGame + binary("tarvo-check") + " --keyframes g.trv", &recipe), 0);
    EXPECT_EQ(recipe.find(" -y "), std::string::npos) << recipe;
    EXPECT_EQ(recipe.find(" -i 'http:"), std::string::npos) << recipe;
    EXPECT_NE(recipe.find(" -i 'file:" + game.path("http:/v.mp4").string() + "'"), std::string::npos) << recipe;
    game.write("recipe.sh", recipe);

    // A command that fails ends the script: the first video is gone.
    fs::rename(game.path(names[0].video), game.path("away.mp4"));
    std::string log;
    EXPECT_NE(runCommand("{ sh '" + game.path("recipe.sh").string() + "' 2>&1; }", &log), 0) << log;
    for (const Named& n : names) EXPECT_FALSE(fs::exists(game.path(n.output))) << n.output << "\n" << log;

    // With every video there, each gets its new file; nothing else changes.
    fs::rename(game.path("away.mp4"), game.path(names[0].video));
    ASSERT_EQ(runCommand("{ sh '" + game.path("recipe.sh").string() + "' 2>&1; }", &log), 0) << recipe << log;
    for (const Named& n : names) EXPECT_TRUE(fs::is_regular_file(game.path(n.output))) << n.output << "\n" << log;
    EXPECT_EQ(tarvo::testing::TempFolder::readAll(outside.path("victim.txt")), "precious\n");
    EXPECT_TRUE(fs::is_symlink(game.path("linked.keyframes.mp4")));

    // Run again, the script finds its outputs there and stops rather than write over them.
    const auto before = fs::last_write_time(game.path(names[1].output));
    EXPECT_NE(runCommand("{ sh '" + game.path("recipe.sh").string() + "' 2>&1; }", &log), 0) << log;
    EXPECT_NE(log.find("tarvo-check: not overwritten:"), std::string::npos) << log;
    EXPECT_EQ(fs::last_write_time(game.path(names[1].output)), before);
}

}  // namespace
}  // namespace tarvo::tools
