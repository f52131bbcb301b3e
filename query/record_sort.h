// The external merge sort of record numbers that the three query tools
// share. Rows stay in their file of fixed-length records; the sort orders
// their numbers by keys that the caller's reader extracts. As many keys as
// the key budget holds are sorted in memory at a time (a run); when the
// records do not fit in one run, each sorted run goes to a work file (its
// record numbers with their keys, so that the merge reads keys back in
// blocks instead of through the reader record by record), and the runs are
// merged in one pass, k-way, into a result work file of record numbers.
// Equal keys come back in record-number order, in the merge too, so the
// sort is stable.
//
// Work files are created exclusively with mode 0600 in the tools' private
// temporary directory (base/paths_temp.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quo {

inline constexpr int sort_max_key = 512;
// The memory given to keys: the run capacity is the budget divided by the
// key size.
inline constexpr size_t sort_key_budget = 64u << 20;

// The reader fills key with record's key and returns its length; anything
// else when there is no such record (the end of the input). The comparer
// orders two keys: negative, zero or positive.
using sort_reader = int (*)(int32_t record, uint8_t* key, void* context);
using sort_comparer = int (*)(const uint8_t* a, const uint8_t* b, void* context);
// A prefixer, where the caller has one, gives a key's leading part as a
// number that orders as the comparer does: keys the comparer finds equal
// get equal numbers, and a key it puts first never gets a larger one. Runs
// are then sorted on the numbers, the comparer deciding only between equal
// ones. It returns false for a key it cannot place: its run is sorted by
// the comparer alone. head is the number of leading bytes that every key
// of the run has the same: a prefix may be taken after them (where the
// comparer orders the keys by what follows them), so that keys with a
// common head (codes such as CUST0001...) still differ in their numbers.
using sort_prefixer = bool (*)(const uint8_t* key, int head, uint64_t* prefix, void* context);

// Sorts every record the reader yields from record 0 upward, until it
// stops yielding a key of key_length. expected, when positive and below the
// run capacity, sizes the run to it. A key length above 512 ends the tool
// with "sort: sort key size is too large". With a prefixer each key costs
// 16 bytes more of the budget.
void sort_records(int key_length, int32_t expected, sort_reader reader, sort_comparer comparer, void* context,
                  sort_prefixer prefixer = nullptr);
// The next record number in key order; -1 after the last (which also
// releases the work files).
int32_t next_sorted();
// Closes and deletes the work files, frees the buffers and restores the
// signal handlers; safe to call at any time.
void sort_cleanup();
// True when the last sort spilled to work files (for tests).
bool sort_spilled();

// The key budget, for tests only: a small budget makes small inputs spill
// (0 puts sort_key_budget back). Never set in the tools themselves.
void set_sort_key_budget_for_tests(size_t bytes);

}  // namespace quo
