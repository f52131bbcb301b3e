// Read-only file mappings shared by path: every program that loads the same
// operations table (or .nls file) uses one mapping, counted by its users.
#pragma once

#include "engine/run_state.h"

#include <string>

namespace quo {

// The entry for path with its use count raised, or a new entry.
map_entry* get_map_entry(const std::string& path);
// Lowers the use count; at 0 the file is unmapped and the entry freed.
void release_map_entry(map_entry* entry);
// Maps the whole file read-only (nothing when already mapped). 0, or -1 with errno.
int map_file(map_entry* entry);
// Unmaps unless keep is set or more than one program uses the entry.
void unmap_file(map_entry* entry, bool keep);
// Forgets every entry (for tests).
void reset_map_entries();

}  // namespace quo
