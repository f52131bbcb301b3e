// Memory files (file type M): keyed files in the process's memory, private to
// the program that made them, indexed by every key of their definition and
// gone when the program is unloaded. The SELECT engine uses them as sort
// files. Each key is a B+-tree of record numbers whose leaves are chained in
// key order; keys compare by field value (numbers numerically, texts through
// the collation). Records beyond a cache of a few hundred live in a
// temporary spill file.
#pragma once

#include <cstdint>
#include <vector>

#include "data/access/am.h"

namespace quo {

// The driver: open (with flag 1 create), close, start, read, write, rewrite,
// delete, release, erase, information, positions, shut down and temporary
// names. Key descriptions are not used: the keys come from the definition.
int mem_file_io(int op, uint32_t flags, int handle, void* buffer, int reclen, key_desc* keys, int keyno,
                const uint8_t* def, intptr_t extra);

// The memory files and handles of one program. Each loaded program has its
// own; the engine makes a program's set current when it makes the program
// current. A default set is current until then.
struct mem_file_set;
mem_file_set* new_mem_file_set();
// Erases every file of the set (spill files are removed) and frees it.
void free_mem_file_set(mem_file_set* set);
// Makes a set current and answers the one current before (null: the default).
mem_file_set* set_current_mem_files(mem_file_set* set);

// Closes every handle of the current program; with all set every memory file
// of the program is then erased.
void close_mem_files(int all);
// 1 when the current program has a memory file of that name.
int is_mem_file(const char* name);

// For freeing a file descriptor: the spill stamp of the current program's
// memory file whose spill file is open and was used least recently (0 when
// none is open), and the closing of that spill file.
uint32_t lru_mem_spill_stamp();
void close_lru_mem_spill();

// Checks and tests: the entry counts of the leaves of a key (1-based) of the
// file an open handle is on, in chain order; the spill file's name ("" when
// none); the cache capacity.
std::vector<int> mem_file_leaf_counts(int handle, int keyno);
const char* mem_file_spill_name(int handle);
int mem_file_cache_capacity(int handle);

}  // namespace quo
