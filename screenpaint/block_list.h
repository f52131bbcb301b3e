// The block list "SCREENS IN FILE" and the paged list browser it shares
// with the dictionary and field browsers: two columns of twelve names a
// page, the cursor moves, the button row of commands and the lower panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct list_entry {
    std::string name;       // at most 30 characters
    std::string qualifier;  // the block of a local field
    int16_t number = -1;    // block kind flags, or the occurrence (-1 one occurrence)
    int block = -1;         // in the block list, the block's index
};

struct list_state {
    std::vector<list_entry> entries;
    int first_shown = 0;  // a multiple of 24
    int row = 2;          // 2 to 13
    int col = 2;          // 2 or 42
    bool detail_panel = false;
    bool ordered = false;
    std::vector<int> previewed;  // blocks (by index) the Display command showed beneath the canvas
    int16_t redraw = 1;
    int current() const { return first_shown + row - 2 + ((col - 2) / 40) * 12; }
};
list_state& paged_list();

// Runs the list: 's' the block list, 'o' objects, 'f' fields of an object,
// 'c' fields defined in code. A non-zero row asks for that cursor.
int run_list(int kind, int row, int col, int first);
void block_list();
int locate_block();
// The description panel of the chooser's lists (the help key shows it).
void set_list_description(void (*describe)(int kind, const list_entry& entry));

}  // namespace quo
