/*
 * Limits glibc's malloc arenas through mallopt, unless the environment already names a limit.
 */
#include "app/process_memory.h"

#include <malloc.h>

#include <cstdlib>

namespace tarvo {

void capMallocArenas() {
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
}

}  // namespace tarvo
