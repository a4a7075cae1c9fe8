#include "app/process_memory.h"

#include <malloc.h>

#include <cstdlib>

namespace tarvo {

// Arenas are glibc's: other C libraries (Windows' among them) have nothing to cap.
void capMallocArenas() {
#ifdef M_ARENA_MAX
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace tarvo
