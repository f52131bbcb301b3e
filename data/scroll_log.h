// Scroll logs: the list of rows a scrolled screen has shown, in the order it
// met them, so that the user can page back and forth without asking the file
// again, and so that lists work on files that cannot be read backwards. A
// growable array of fixed-size entries (record positions, or longer entries
// for a select); small logs live in memory, larger ones in a private spill
// file, removed when the log is freed.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct scroll_log {
    scroll_log* next = nullptr;
    scroll_log* previous = nullptr;
    int32_t entry_size = 0;
    int32_t count = 0;
    int32_t current = -1;
    int32_t spill_fd = -1;
    std::string spill_name;
    uint8_t* memory = nullptr;
    int32_t capacity = 0;
    uint32_t reversed = 0;
    uint32_t last_use = 0;
};

// A new log of the current program; null when memory runs out.
scroll_log* new_scroll_log(int entry_size);
void free_scroll_log(scroll_log* log);
void close_scroll_files();
void reset_scroll_log(scroll_log* log, bool reversed, int reopen);
// Appends an entry (rewrite 0) or replaces the current one (1). 0 or -1.
int put_scroll_log(scroll_log* log, const void* entry, int rewrite);
// The next (+1), previous (-1) or current (0) entry: 0, 1 past the end, -1.
int read_scroll_entry(scroll_log* log, void* out, int direction);
int find_in_scroll_log(scroll_log* log, const void* position);
// Steps an object's list (NEXT or PREVIOUS in the GET mode) and reads the
// row as its current record into target.
int step_scroll_log(uint32_t object, uint8_t* target, uint32_t mode);
// Makes a position of the object current again.
int return_to_position(uint32_t object, const void* position);

// For freeing a file descriptor: the current program's log whose spill file
// is open and was used least recently (its stamp in *stamp), and its closing.
scroll_log* lru_scroll_spill(uint32_t* stamp);
void close_scroll_spill(scroll_log* log);

}  // namespace quo
