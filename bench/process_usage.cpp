/*
 * Starts a program, samples its CPU time, memory and context switches from /proc, and ends it. The
 * rates come from counters read before and after a sleep, divided by the time that really passed,
 * while memory is read once after it. The pid that start returns goes to measure and then to
 * finish, which also reaps the child.
 */
#include "process_usage.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace bench {

namespace {

// Keeps the lines whose value begins with a number and drops the unit: "VmHWM: 2048 kB" gives
// 2048. A field that is absent reads as 0 through operator[].
std::map<std::string, long> statusFields(const std::string& path) {
    std::map<std::string, long> fields;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        long number = 0;
        if (value >> number) fields[line.substr(0, colon)] = number;
    }
    return fields;
}

// The whole process's, or with mainThread, that thread's.
double cpuSeconds(pid_t pid, bool mainThread = false) {
    std::ifstream in("/proc/" + std::to_string(pid) + (mainThread ? "/task/" + std::to_string(pid) : "") + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name, in parentheses, may itself hold spaces or parentheses, so counting
    // starts after the last one, at field 3.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    // At 100 ticks a second, 250 ticks are 2.5 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The resident pages of the mappings of Qt's and ICU's libraries, in MB.
double qtLibraryMB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    bool qt = false;
    long kB = 0;
    for (std::string line; std::getline(in, line);) {
        // A mapping's first line starts with a hexadecimal address range, and the lines up to the
        // next such line belong to it.
        const std::string first = line.substr(0, line.find(' '));
        if (first.find('-') != std::string::npos &&
            first.find_first_not_of("0123456789abcdef-") == std::string::npos) {  // a mapping's first line
            qt = line.find("/libQt6") != std::string::npos || line.find("/libicu") != std::string::npos;
        } else if (qt && first == "Rss:") {
            kB += std::atol(line.c_str() + 4);
        }
    }
    return static_cast<double>(kB) / 1024;
}

}  // namespace

Usage measure(pid_t pid, int warmUpMs, int windowMs) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status";
    std::this_thread::sleep_for(std::chrono::milliseconds(warmUpMs));
    const double cpu0 = cpuSeconds(pid), ui0 = cpuSeconds(pid, true);
    const long switches0 = statusFields(task)["voluntary_ctxt_switches"];
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(windowMs));
    // A sleep can overrun, so the real time is the divisor: 0.5 s of CPU in 2 s is 25 percent.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Usage usage;
    usage.cpu = 100 * (cpuSeconds(pid) - cpu0) / wall;
    usage.uiCpu = 100 * (cpuSeconds(pid, true) - ui0) / wall;
    usage.wakeUps = static_cast<double>(statusFields(task)["voluntary_ctxt_switches"] - switches0) / wall;
    auto status = statusFields("/proc/" + std::to_string(pid) + "/status");
    usage.peakMB = static_cast<double>(status["VmHWM"]) / 1024;
    usage.anonMB = static_cast<double>(status["RssAnon"]) / 1024;
    usage.fileMB = static_cast<double>(status["RssFile"]) / 1024;
    usage.qtMB = qtLibraryMB(pid);
    return usage;
}

pid_t start(const std::vector<std::string>& command) {
    // Otherwise the child would inherit unwritten output and print it a second time.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        execvp(args[0], args.data());
        // Reached only if execvp fails. _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    return pid;
}

void finish(pid_t pid) {
    kill(pid, SIGTERM);
    // Waits without a limit until the program has ended, and leaves no zombie.
    waitpid(pid, nullptr, 0);
}

}  // namespace bench
