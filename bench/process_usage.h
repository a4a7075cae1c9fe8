// What the benchmarks measure of a program they start: CPU, memory and wake-ups over a window of
// wall time, read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct Usage {
    double cpu = 0;       // percent of one core, all threads
    double uiCpu = 0;     // of that, the main thread's (Qt's user-interface thread, mpv's core)
    double peakMB = 0;    // VmHWM
    double anonMB = 0;    // RssAnon at the end: heap, stacks, buffers
    double fileMB = 0;    // RssFile at the end: pages of the program's files and libraries
    double qtMB = 0;      // of those, the pages of Qt's libraries (and ICU, which Qt loads)
    double wakeUps = 0;   // voluntary context switches of the main thread, per second
};

// Waits warmUpMs, then measures the process over windowMs.
Usage measure(pid_t pid, int warmUpMs, int windowMs);
// Starts a program (its standard output to /dev/null) and ends it with SIGTERM.
pid_t start(const std::vector<std::string>& command);
void finish(pid_t pid);

}  // namespace bench
