// The register of allocations through which a painter frees its memory in
// one sweep: every block it allocates for its work (line buffers, item
// records, the development menu's name list) is entered here, and a mark
// (an index) lets a part of the work give back everything it took after
// the mark. The register grows by 2000 entries at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace quo {

struct alloc_register {
    std::vector<void*> blocks;  // allocated with std::malloc, freed with std::free
    int capacity = -1;          // -1 before the first registration
};
alloc_register& tracked_blocks();

// Enters a block (from std::malloc) and gives its index. A null block means
// an allocation failed: "Run out of memory." and rpaint_exit(-1).
int track_alloc(void* block);
// std::malloc of size zeroed bytes, entered in the register.
void* tracked_zalloc(size_t size);
// Frees every block from index mark to the end; the mark then moves back by
// one. A negative mark does nothing.
void free_tracked_from(int& mark);
// Frees every block and the register's array.
void free_all_tracked();

}  // namespace quo
