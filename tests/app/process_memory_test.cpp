// The process's malloc arenas: with the cap, threads that allocate at the same time share two
// arenas in all, where glibc would give each its own.
//
// glibc hands a thread that exits its arena to the next thread that allocates for the first
// time, so the threads keep their memory, and stay alive, until all of them have allocated:
// otherwise on a machine with few cores one thread may end before the next begins and every
// thread reuse the same arena, with or without the cap.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/process_memory.h"

namespace {

// In a child process of its own (arenas once made stay): the arenas that eight threads
// allocating at once end up with, as malloc_info counts them.
int arenasAfterThreads(bool capped) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (capped) tarvo::capMallocArenas();
        std::barrier start(8), allAllocated(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&start, &allAllocated] {
                start.arrive_and_wait();
                std::vector<void*> held;
                for (int n = 0; n < 100; ++n) held.push_back(std::malloc(1000 + n));
                allAllocated.arrive_and_wait();
                for (void* block : held) std::free(block);
            });
        for (std::thread& t : threads) t.join();
        char* text = nullptr;
        std::size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        if (!out || malloc_info(0, out) != 0) _exit(255);
        std::fclose(out);
        const std::string info(text, size);
        int heaps = 0;
        for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1))
            ++heaps;
        _exit(heaps);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessMemory, threads_share_two_arenas_once_capped) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator takes the place of glibc's arenas";
#endif
    if (std::getenv("MALLOC_ARENA_MAX")) GTEST_SKIP() << "MALLOC_ARENA_MAX is set: it decides";
    // Without the cap the same threads get arenas of their own (the main one and eight): the
    // count shows the cap.
    EXPECT_GT(arenasAfterThreads(false), 2);
    const int capped = arenasAfterThreads(true);
    EXPECT_GE(capped, 1);
    EXPECT_LE(capped, 2);
}

}  // namespace
