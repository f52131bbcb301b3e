// A private heap arena with a movable break, for code that manages its own
// memory the sbrk way. It grows in zeroed 64 KB blocks taken from the
// system; a block that does not follow the last one starts the arena anew
// (what was handed out before stays valid until arena_reset).
#pragma once

#include <cstddef>

namespace quo {

inline constexpr size_t arena_block_size = 65536;

// Moves the break by n bytes and returns the old break. A negative n gives
// space back; more than is in use gives (void*)-1, as does running out of
// memory.
void* arena_sbrk(long n);
// Releases the whole arena. p must be nullptr or the arena's base, else -1;
// 0 on success.
int arena_reset(void* p);

}  // namespace quo
