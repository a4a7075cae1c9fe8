// tarvo-check GAME.trv: reports every finding as "FILE:LINE: error|warning: MESSAGE", then a
// summary. Exit status 0 without errors, 1 with errors, 2 when the game cannot be read.
// tarvo-check --keyframes GAME.trv: prints, as a shell script (a cmd script on Windows), the
// ffmpeg commands that give the game's videos a keyframe at every position it seeks to.
#include <iostream>
#include <string>
#include <vector>

#include "platform/av/media_file.h"
#include "system/files.h"
#include "tools/check/checker.h"

int main(int argc, char** argv) {
    tarvo::av::quietLibraryLog();  // libavformat's complaints would mix into the reports
    // The names as UTF-8, as on every system.
    std::vector<std::string> arguments = tarvo::files::utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    argv = pointers.data();
    const bool keyframes = argc == 3 && std::string(argv[1]) == "--keyframes";
    const int file = keyframes ? 2 : 1;
    if (argc != file + 1 || std::string(argv[file]).rfind("-", 0) == 0) {
        std::cerr << "usage: tarvo-check [--keyframes] GAME.trv\n";
        return 2;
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
