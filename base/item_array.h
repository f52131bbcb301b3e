// A growable array of fixed-size items: one block of capacity x item_size
// bytes with the items packed from index 0. Items are copied in and out by
// value; the array never looks inside them. The API server keeps its
// configuration lines, name=value pairs and service records in it, the
// print manager its lists.
//
// Growth is linear: a full array grows by exactly the growth step on the
// next append or insert, and shrinks by the step when removals bring the
// count down to the capacity minus the step. Indexes are not checked
// against the count: callers pass 0..count (insert) or 0..count-1.
// Every operation that changes the array returns 0 when done and 1 when it
// has no storage or an allocation failed (the array then stays as it was).
#pragma once

#include <cstdint>

namespace quo {

struct item_array {
    int32_t count = 0;      // items in use; callers read it directly
    int32_t capacity = 0;   // items the storage holds
    int32_t step = 0;       // items the capacity grows (or shrinks) by
    int32_t item_size = 0;  // bytes per item
    uint8_t* items = nullptr;  // null after clear_item_array or a failed allocation
};

// A new empty array with storage for capacity items; null when the record
// or its storage cannot be had (nothing is then left allocated).
item_array* new_item_array(int32_t capacity, int32_t item_size, int32_t step);
// The same for an array embedded in another record: 0, or 1 when the
// storage cannot be had (the array is then without storage).
int init_item_array(item_array* array, int32_t capacity, int32_t item_size, int32_t step);
// Releases the storage and the record; 0 (also for a null array).
int free_item_array(item_array* array);
// Releases the storage: no items, count 0, the capacity kept. The array
// refuses every other operation until it is freed (or set up again).
void clear_item_array(item_array* array);

int append_item(item_array* array, const void* item);
// Moves the items from index on one place up and copies the item to index.
int insert_item(item_array* array, int32_t index, const void* item);
// Moves the items after index one place down; shrinks the storage by the
// step when the count falls to the capacity minus the step (above 0).
int remove_item(item_array* array, int32_t index);
// New storage for capacity items (0 or less: nothing done, 0).
int resize_item_array(item_array* array, int32_t capacity);
// Copies item_size bytes of item into the slot at index.
int set_item(item_array* array, int32_t index, const void* item);
// The slot at index; null when the array has no storage.
void* item_at(const item_array* array, int32_t index);

}  // namespace quo
