// Cell queues: the linked queues of 16-bit item codes that a painter's
// canvas keeps for each cell (every item occupying the cell, the newest at
// the head), with the run each entry stood in when it was entered.
#pragma once

#include <cstdint>

namespace quo {

struct cell_entry {
    int16_t code = 0;       // the item code
    int16_t length = 0;     // cells of the item's run
    int16_t row = 0;        // 0-based
    int16_t start_col = 0;  // 0-based
    cell_entry* next = nullptr;
};

struct item_queue {
    cell_entry* head = nullptr;
    cell_entry* tail = nullptr;
    uint16_t count = 0;
};

// Frees the entries there are, then empties the queue.
void queue_init(item_queue& q);
// A new entry at the head (the first one of an empty queue is its tail too).
// No memory: "Memory is full" and the program's exit routine.
void queue_push(item_queue& q, int code, int row, int start_col, int length);
// queue_push unless an entry of that code is already in the queue.
void queue_push_new(item_queue& q, int code, int row, int start_col, int length);
// Frees the head entry: the new count, -1 when the queue was empty.
int queue_drop_head(item_queue& q);
// Drops the head until the queue is empty.
void queue_clear(item_queue& q);
// The head entry's code; an empty queue ends the program ("Queue is emtpy").
int queue_peek(const item_queue& q);
// Moves the head entry to the tail n times (nothing with fewer than two).
void queue_rotate(item_queue& q, int n);

// The first column of the run of equal cells that holds column col of a
// canvas row (the run that ends at the cursor when col is the cursor's).
int run_start_col(const uint16_t* row_cells, int col);

}  // namespace quo
