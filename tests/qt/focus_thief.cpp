/*
 * Drives xev and xdotool through a bash script that is written once and started anew for each
 * request. What must last between requests lies in the folder: xev.pid for ending xev, and window,
 * the id that later calls focus or compare. Until takeFocus has stored that id, hasFocus is false.
 */
#include "focus_thief.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tarvo::qt::test {
namespace {

// xev's output is discarded because a background process holding the pipe would keep run() reading
// until it ended. The limit applies to each wait, not to the whole: with 2, one search and five
// focus tries can take 12 seconds.
const char* const kScript = R"sh(
set -u
limit=$2
if [ "$1" = has ]; then
  [ -f window ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(cat window)" ]
  exit
fi
if [ ! -f window ]; then
  xev -name tarvo-focus-thief >/dev/null 2>&1 &
  echo $! > xev.pid
  # Found only once mapped: a window that is not yet viewable cannot take the focus.
  found=$(timeout "$limit" xdotool search --sync --onlyvisible --name '^tarvo-focus-thief$' 2>/dev/null | head -n 1)
  if [ -z "$found" ]; then
    kill -0 "$(cat xev.pid)" 2>/dev/null && echo "xev's window was never mapped" || echo "xev ended at once"
    exit 1
  fi
  echo "$found" > window
fi
window=$(cat window)
# A window manager may still hand the focus elsewhere while it takes the new window in.
for try in 1 2 3 4 5; do
  if timeout "$limit" xdotool windowfocus --sync "$window" 2>/dev/null; then exit 0; fi
done
echo "xev's window $window did not take the focus; it is on $(xdotool getwindowfocus 2>&1)"
exit 1
)sh";

}  // namespace

FocusThief::FocusThief(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::ofstream(folder_ / "focus-thief.sh") << kScript;
}

// xev outlives the script that started it, so it is ended here; the folder must still exist, as
// the pid is read from it.
FocusThief::~FocusThief() {
    const std::string command = "cd '" + folder_.string() + "' && [ -f xev.pid ] && kill $(cat xev.pid) 2>/dev/null";
    [[maybe_unused]] const int ended = std::system(command.c_str());
}

bool FocusThief::available() {
    return std::system("command -v xdotool >/dev/null && command -v xev >/dev/null && command -v timeout >/dev/null") == 0;
}

// Status receives what pclose returns, not the plain exit code, so callers compare it only with 0;
// -1 means no shell was started.
std::string FocusThief::run(const std::string& arguments, int* status) {
    const std::string command = "cd '" + folder_.string() + "' && bash focus-thief.sh " + arguments + " 2>&1";
    FILE* script = popen(command.c_str(), "r");
    if (!script) {
        *status = -1;
        return "the script could not be started";
    }
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, script)) said += buffer;
    *status = pclose(script);
    return said;
}

std::string FocusThief::takeFocus(int timeoutSeconds) {
    int status = 0;
    const std::string said = run("take " + std::to_string(timeoutSeconds), &status);
    if (status == 0) return {};
    return said.empty() ? "the script ended with status " + std::to_string(status) : said;
}

bool FocusThief::hasFocus() {
    int status = 0;
    // The 0 is not used as a limit, but under set -u the script would stop at a missing second
    // argument.
    run("has 0", &status);
    return status == 0;
}

}  // namespace tarvo::qt::test
