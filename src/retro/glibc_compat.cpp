// The self-contained core runs on the C libraries before arc4random (glibc 2.36): the C++
// runtime's random_device, linked in, names it, and the link takes this one in its place
// (--wrap=arc4random), from the kernel's own random numbers.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

extern "C" std::uint32_t __wrap_arc4random() {
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) break;  // a kernel without getrandom: no better source
    }
    return value;
}
