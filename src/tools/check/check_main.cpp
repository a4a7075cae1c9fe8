// tarvo-check GAME.trv: reports every finding as "FILE:LINE: error|warning: MESSAGE", then a
// summary. Exit status 0 without errors, 1 with errors, 2 when the game cannot be read.
// tarvo-check --keyframes GAME.trv: prints, as a shell script (a cmd script on Windows), the
// ffmpeg commands that give the game's videos a keyframe at every position it seeks to.
// tarvo-check --assists GAME.trv: whether every scene passes with one button, and each window's
// right move (show-moves) with how long before the window it is known.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/av/media_file.h"
#include "system/files.h"
#include "tools/check/check_assists.h"
#include "tools/check/checker.h"

int main(int argc, char** argv) {
    tarvo::av::quietLibraryLog();  // libavformat's complaints would mix into the reports
    // The names as UTF-8, as on every system.
    std::vector<std::string> arguments = tarvo::files::utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    argv = pointers.data();
    const bool keyframes = argc == 3 && std::string(argv[1]) == "--keyframes";
    const bool assists = argc == 3 && std::string(argv[1]) == "--assists";
    const int file = keyframes || assists ? 2 : 1;
    if (argc != file + 1 || std::string(argv[file]).rfind("-", 0) == 0) {
        std::cerr << "usage: tarvo-check [--keyframes | --assists] GAME.trv\n";
        return 2;
    }
    if (assists) {
        std::string failure;
        bool passes = false;
        const auto report = tarvo::tools::assistsReport(tarvo::files::pathOf(argv[file]), &passes, &failure);
        if (!report) {
            std::cerr << tarvo::tools::printable(std::string("tarvo-check: ") + argv[file] + ": " + failure) << '\n';
            return 2;
        }
        std::istringstream lines(*report);
        for (std::string line; std::getline(lines, line);) std::cout << tarvo::tools::printable(line) << '\n';
        return passes ? 0 : 1;
    }
    std::string failure;
    const auto result = tarvo::tools::checkGame(tarvo::files::pathOf(argv[file]), &failure);
    if (!result) {
        std::cerr << tarvo::tools::printable(std::string("tarvo-check: ") + argv[file] + ": " + failure) << '\n';
        return 2;
    }
    if (keyframes) {
        std::cout << keyframeRecipes(*result, tarvo::files::kWindows ? tarvo::tools::RecipeForm::windowsCmd
                                                                : tarvo::tools::RecipeForm::posixShell);
        return 0;
    }
    for (const auto& finding : result->findings) std::cout << formatFinding(finding) << '\n';
    std::cout << summaryLine(*result) << '\n';
    return result->errors > 0 ? 1 : 0;
}
