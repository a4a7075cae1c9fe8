// How the program's process keeps its memory: what is settled before any thread starts.
#pragma once

namespace tarvo {

// Two malloc arenas for the whole process, unless MALLOC_ARENA_MAX in the environment says
// otherwise. glibc gives each new thread an arena of its own, up to eight a core, and mpv starts
// and ends a dozen threads for each video (its decoder's frame threads among them): over long
// play the arenas' leftovers keep growing the program, where two keep it flat
// (scripts/soak-memory.sh). To be called first thing in main, before any thread starts.
void capMallocArenas();

}  // namespace tarvo
