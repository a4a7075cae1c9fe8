// The command line: tarvo [OPTIONS] [GAME]. Read before the desktop is opened, so that --help,
// --version and a wrong command line need no display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/start.h"

namespace tarvo {

struct CommandLineResult {
    std::optional<CommandLine> line;  // set: run the program with it
    int status = kExitOk;             // otherwise: end at once with this status ...
    std::string output;               // ... after writing this to standard output (--help, --version)
    std::string error;                // ... or this to standard error (a wrong command line)
};

// arguments[0] is the program's name as it was started.
CommandLineResult readCommandLine(const std::vector<std::string>& arguments);

}  // namespace tarvo
