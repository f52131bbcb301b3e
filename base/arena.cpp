/*
 * Serves memory from one contiguous range, while a list of mappings lets arena_reset unmap them
 * all. A request uses spare room first, then tries to extend the range in place, and last moves to
 * a new range, so callers must use the returned pointer.
 */
#include "base/arena.h"

#include "platform/pages.h"

#include <cerrno>
#include <utility>
#include <vector>

namespace quo {

namespace {

struct heap_arena {
    char* base = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    std::vector<std::pair<void*, size_t>> blocks;  // every mapping, for arena_reset
};
heap_arena arena;

void* const failed = reinterpret_cast<void*>(-1);

size_t whole_blocks(size_t n) { return (n + arena_block_size - 1) / arena_block_size * arena_block_size; }

}  // namespace

void* arena_sbrk(long n)
{
    char* const old_break = arena.base + arena.used;
    if (n < 0) {
        // Adding 1 before negating keeps the most negative long from overflowing: -5 gives 4 + 1 =
        // 5.
        const size_t back = static_cast<size_t>(-(n + 1)) + 1;
        if (back > arena.used) return failed;
        arena.used -= back;
        return old_break;
    }
    const auto grow = static_cast<size_t>(n);
    if (arena.used + grow <= arena.capacity) {
        arena.used += grow;
        return old_break;
    }

    // Try to continue the arena right after its last block.
    if (arena.base) {
        // Only the shortfall is mapped: with 60000 of 65536 used, a request of 10000 lacks 4464
        // and takes one block.
        const size_t more = whole_blocks(arena.used + grow - arena.capacity);
        char* const hint = arena.base + arena.capacity;
        void* p = platform::map_zeroed_pages(hint, more);
        if (p == hint) {
            arena.blocks.emplace_back(p, more);
            arena.capacity += more;
            arena.used += grow;
            return old_break;
        }
        platform::unmap_pages(p, more);
    }
    // Start anew in a block of its own.
    const size_t size = whole_blocks(grow ? grow : 1);
    void* p = platform::map_zeroed_pages(nullptr, size);
    if (!p) {
        errno = ENOMEM;
        return failed;
    }
    arena.blocks.emplace_back(p, size);
    // The earlier range stays mapped, but a negative n can no longer reach back into it.
    arena.base = static_cast<char*>(p);
    arena.capacity = size;
    arena.used = grow;
    return arena.base;
}

int arena_reset(void* p)
{
    if (p && p != arena.base) return -1;
    for (auto [block, size] : arena.blocks) platform::unmap_pages(block, size);
    arena = heap_arena();
    return 0;
}

}  // namespace quo
