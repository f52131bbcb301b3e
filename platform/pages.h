// Zeroed read-write memory straight from the system, in whole pages, for
// the private heap arena (base/arena.h).
#pragma once

#include <cstddef>

namespace quo::platform {

// Maps n bytes of zeroed memory, at hint when that space is free (the
// caller compares the result with hint), else anywhere. nullptr on failure.
void* map_zeroed_pages(void* hint, size_t n);
// Gives back memory of map_zeroed_pages.
void unmap_pages(void* p, size_t n);

}  // namespace quo::platform
