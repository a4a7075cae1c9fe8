// tarvo-sim GAME.trv [--joystick] [--input FILE] [--until MS] [--quiet] [--all-labels]
//                    [--any-video] [--captions | --no-captions] [--solve] [--assist LIST]
// Plays a game headless on the virtual clock and prints its trace as JSON Lines; with --solve,
// finds inputs that lose no life and prints them as an input script.
#include <cstdlib>
#include <iostream>

#include "game/captions.h"
#include "game/numbers.h"
#include "game/text_file.h"
#include "platform/av/media_file.h"
#include "system/files.h"
#include "tools/check/checker.h"
#include "tools/sim/input_script.h"
#include "tools/sim/simulation.h"
#include "tools/sim/solver.h"

namespace {

int usage() {
    std::cerr << "usage: tarvo-sim GAME.trv [--joystick] [--input FILE] [--until MS] [--quiet]\n"
                 "                [--all-labels] [--any-video] [--captions | --no-captions] [--solve]\n"
                 "                [--assist LIST]\n"
                 "LIST: slow=1.5|2|3, wait=SECONDS|forever, one-button, show-moves, infinite-lives, watch\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tarvo::av::quietLibraryLog();  // libavformat's complaints would mix into the reports
    using namespace tarvo::tools;
    SimOptions options;
    std::string game, inputFile;
    bool solve = false;
    // The names as UTF-8, as on every system.
    const std::vector<std::string> args = tarvo::files::utf8Arguments(argc, argv);
    argc = static_cast<int>(args.size());
    for (int i = 1; i < argc; ++i) {
        const std::string& arg = args[i];
        if (arg == "--joystick") options.joystick = true;
        else if (arg == "--quiet") options.quiet = true;
        else if (arg == "--all-labels") options.allLabels = true;
        else if (arg == "--any-video") options.anyVideo = true;
        else if (arg == "--solve") solve = true;
        else if (arg == "--captions") options.captions = true;
        else if (arg == "--no-captions") options.captions = false;
        else if (arg == "--input" && i + 1 < argc) inputFile = args[++i];
        else if (arg == "--assist" && i + 1 < argc) {
            std::string error;
            const auto assists = tarvo::parseAssists(args[++i], &error);
            if (!assists) {
                std::cerr << "tarvo-sim: --assist: " << error << '\n';
                return 2;
            }
            options.assists = *assists;
        }
        else if (arg == "--until" && i + 1 < argc) {
            const auto ms = tarvo::toWhole32(args[++i]);
            if (!ms || *ms <= 0) return usage();
            options.untilMs = *ms;
        } else if (arg.rfind("-", 0) == 0 || !game.empty()) return usage();
        else game = arg;
    }
    if (game.empty()) return usage();
    // The caption files of the desktop's language come first, as in the program.
    options.captionLanguages = tarvo::desktopLanguages([](const char* name) { return std::getenv(name); });
    const std::filesystem::path gamePath = tarvo::files::pathOf(game);

    InputScript script;
    if (!inputFile.empty()) {
        // Read as the game's own texts are: a regular file only, up to 16 MB, never blocking (a
        // FIFO, a device or a folder is refused with its reason).
        std::string error;
        const auto lines = tarvo::readTextLines(tarvo::files::pathOf(inputFile), &error);
        if (!lines) {
            std::cerr << "tarvo-sim: cannot read the input script: " << error << '\n';
            return 2;
        }
        std::string text;
        for (const std::string& line : *lines) text += line + '\n';
        std::vector<InputError> errors;
        script = parseInputScript(text, errors);
        for (const auto& e : errors) std::cerr << inputFile << ":" << e.line << ": error: " << e.message << '\n';
        if (!errors.empty()) return 2;
    }
    // A FIFO, a folder, a device or a loop of links is named for what it is, as tarvo-check does.
    if (std::string readError; !tarvo::readTextLines(gamePath, &readError)) {
        std::cerr << tarvo::tools::printable("tarvo-sim: " + game + ": " + readError) << '\n';
        return 2;
    }
    // A rule that waits for a scene the game does not have would never fire: say so first.
    const std::vector<InputError> unknown = unknownScenes(gamePath, script);
    for (const auto& e : unknown) std::cerr << inputFile << ":" << e.line << ": error: " << e.message << '\n';
    if (!unknown.empty()) return 2;
    if (solve) return solveGame(gamePath, script, options, std::cout);
    // A run in which the program had to say something of its own (a movie or video it cannot
    // play, a fault in a script, a loading warning) is no success, though it ran.
    const SimResult result = runSimulation(gamePath, script, options, &std::cout);
    return result.started && result.notices.empty() ? 0 : 1;
}
