// The assists at the program's start: --assist, the settings file's section for them, and what
// a run keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "app/start.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

// Puts a program path in front, as argv has one, so that readLine({}) stands for a start without
// arguments.
CommandLineResult readLine(std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/bin/tarvo");
    return readCommandLine(words);
}

TEST(AssistStart, TheCommandLineTakesAListAndNamesAWrongOne) {
    const CommandLineResult given = readLine({"--assist", "slow=2,show-moves", "g.trv"});
    // An ASSERT, since the next lines dereference the line and would have nothing to read after a
    // failed parse.
    ASSERT_TRUE(given.line) << given.error;
    ASSERT_TRUE(given.line->assists);
    EXPECT_EQ(formatAssists(*given.line->assists), "slow=2,show-moves");
    EXPECT_FALSE(readLine({}).line->assists);

    // The value may hold an equals sign itself: the option ends at the first one, which leaves
    // slow=7 as the list.
    const CommandLineResult wrong = readLine({"--assist=slow=7"});
    EXPECT_FALSE(wrong.line);
    EXPECT_EQ(wrong.status, kExitUsage);
    EXPECT_NE(wrong.error.find("--assist: slow= takes 1.5, 2 or 3"), std::string::npos) << wrong.error;
    const CommandLineResult help = readLine({"--help"});
    EXPECT_NE(help.output.find("--assist <LIST>"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("ASSISTED"), std::string::npos);
}

TEST(AssistStart, TheSettingsKeepTheAssistsAndReadGarbageAsNone) {
    testing::TempFolder folder;
    const auto file = folder.path() / "tarvo.conf";
    Settings settings;
    settings.assists.waitForever = true;
    settings.assists.infiniteLives = true;
    std::string warning;
    ASSERT_TRUE(saveSettings(file, Settings{}, settings, &warning)) << warning;
    // Compares the whole Settings, so any field that changes between saving and reading fails
    // here, not just the assists.
    EXPECT_TRUE(readSettings(file, &warning) == settings) << warning;

    // Replaces the saved file. One unknown word spoils the list: slow=2 is valid alone, yet any()
    // must be false afterwards.
    std::ofstream(file) << "[assists]\nlist=fast,slow=2\n";
    const Settings read = readSettings(file, &warning);
    EXPECT_FALSE(read.assists.any());
    EXPECT_NE(warning.find("assists/list"), std::string::npos) << warning;
}

TEST(AssistStart, AnAssistOfTheCommandLineIsNotKeptOneSetInTheRunIs) {
    Settings remembered;
    CommandLine line;
    line.assists = parseAssists("watch", nullptr);
    const Settings start = withCommandLine(remembered, line);
    EXPECT_TRUE(start.assists.watch);
    // Start and end are the same here, so the run changed nothing and the remembered settings,
    // without watch, are what is kept.
    EXPECT_FALSE(settingsToKeep(remembered, start, start).assists.any());
    Settings changed = start;
    // Now slow differs between start and end, which marks it as set during the run, so it is kept.
    changed.assists.slow = 3;
    EXPECT_EQ(settingsToKeep(remembered, start, changed).assists.slow, 3);
}

}  // namespace
}  // namespace tarvo
