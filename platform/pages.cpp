#include "platform/pages.h"

#include <sys/mman.h>

namespace quo::platform {

void* map_zeroed_pages(void* hint, size_t n)
{
    constexpr int prot = PROT_READ | PROT_WRITE;
    constexpr int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (hint) {
#ifdef MAP_FIXED_NOREPLACE
        void* p = mmap(hint, n, prot, flags | MAP_FIXED_NOREPLACE, -1, 0);
#else
        void* p = mmap(hint, n, prot, flags, -1, 0);
#endif
        if (p != MAP_FAILED) return p;
    }
    void* p = mmap(nullptr, n, prot, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmap_pages(void* p, size_t n)
{
    if (p && n) munmap(p, n);
}

}  // namespace quo::platform
