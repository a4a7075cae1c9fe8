// tarvo-check GAME.trv: reports every finding as "FILE:LINE: error|warning: MESSAGE", then a
// summary. Exit status 0 without errors, 1 with errors, 2 when the game cannot be read.
#include <iostream>

#include "tools/check/checker.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).rfind("-", 0) == 0) {
        std::cerr << "usage: tarvo-check GAME.trv\n";
        return 2;
    }
    std::string failure;
    const auto result = tarvo::tools::checkGame(argv[1], &failure);
    if (!result) {
        std::cerr << "tarvo-check: " << argv[1] << ": " << failure << '\n';
        return 2;
    }
    for (const auto& finding : result->findings) std::cout << formatFinding(finding) << '\n';
    std::cout << summaryLine(*result) << '\n';
    return result->errors > 0 ? 1 : 0;
}
