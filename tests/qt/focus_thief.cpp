#include "focus_thief.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tarvo::qt::test {
namespace {

const char* const kScript = R"sh(
set -u
xev -name tarvo-focus-thief >/dev/null 2>&1 &
echo $! > xev.pid
# Found only once mapped: a window that is not yet viewable cannot take the focus.
window=$(timeout "$1" xdotool search --sync --onlyvisible --name '^tarvo-focus-thief$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  kill -0 "$(cat xev.pid)" 2>/dev/null && echo "xev's window was never mapped" || echo "xev ended at once"
  exit 1
fi
# A window manager may still hand the focus elsewhere while it takes the new window in.
for try in 1 2 3 4 5; do
  if timeout "$1" xdotool windowfocus --sync "$window" 2>/dev/null; then exit 0; fi
done
echo "xev's window $window did not take the focus; it is on $(xdotool getwindowfocus 2>&1)"
exit 1
)sh";

}  // namespace

FocusThief::FocusThief(std::filesystem::path folder) : folder_(std::move(folder)) {}

FocusThief::~FocusThief() {
    const std::string command = "cd '" + folder_.string() + "' && [ -f xev.pid ] && kill $(cat xev.pid) 2>/dev/null";
    [[maybe_unused]] const int ended = std::system(command.c_str());
}

bool FocusThief::available() {
    return std::system("command -v xdotool >/dev/null && command -v xev >/dev/null && command -v timeout >/dev/null") == 0;
}

std::string FocusThief::takeFocus(int timeoutSeconds) {
    const std::filesystem::path script = folder_ / "take-focus.sh";
    std::ofstream(script) << kScript;
    const std::string command = "cd '" + folder_.string() + "' && bash take-focus.sh " +
                                std::to_string(timeoutSeconds) + " 2>&1";
    FILE* run = popen(command.c_str(), "r");
    if (!run) return "the script could not be started";
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, run)) said += buffer;
    const int status = pclose(run);
    if (status == 0) return {};
    return said.empty() ? "the script ended with status " + std::to_string(status) : said;
}

}  // namespace tarvo::qt::test
