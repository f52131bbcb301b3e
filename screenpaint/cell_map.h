// The canvas cell map: which item occupies which cell of the canvas. Every
// item with a place on the screen occupies one run of cells in one row; a
// cell's stack lists every item on it, the newest on top, and the map shows
// an item only where it is on top of every cell of its run. The block
// parser places every item it reads; the commands place and remove items as
// the user works; the redraw draws what the map holds.
#pragma once

#include <cstdint>

#include "screenpaint/paintkit/cell_queue.h"

namespace quo {

inline constexpr int canvas_rows = 23;
inline constexpr int canvas_cols = 132;

// Kinds of an item code: one kind bit above the 9 bits of the item's index.
namespace kind {
inline constexpr uint16_t prompt = 0x0200, option = 0x0400, box = 0x0800, display = 0x1000, text = 0x2000,
                          field = 0x4000, confirm = 0x8000;
inline constexpr uint16_t texts = 0xA600;  // confirm, text, option, prompt
inline constexpr uint16_t mask = 0xFE00;
inline constexpr uint16_t index_mask = 0x01FF;
}  // namespace kind

struct cell_map_state {
    uint16_t paint_map[canvas_rows][canvas_cols] = {};
    uint16_t preview_map[canvas_rows][canvas_cols] = {};
    item_queue stacks[canvas_rows][canvas_cols];
    int16_t fill_preview = 0;  // place_item writes the preview map
};
cell_map_state& cells();
// Empties the paint map and every stack.
void clear_paint_map();
void clear_preview_map();

inline uint16_t kind_of(uint16_t code) { return code & kind::mask; }
inline int index_of(uint16_t code) { return code & kind::index_mask; }

// The length of an item's run and, for the texts, what it shows.
int item_run_length(uint16_t kind, int index);
const char* item_shown_text(uint16_t kind, int index, char* buffer, int size);
// The item is a field or display repeated in the block's review area.
bool item_repeated(uint16_t kind, int index);

// Rows and columns 1-based.
void place_item(int row, int col, uint16_t kind, int index);
// 0-based from here on.
void fill_map_run(int row, int col, uint16_t code, int length);
void remove_item_at(int row, int col);
void raise_next_item();
void clear_covered_runs(int row, int col, int length);
void copy_review_rows(int row, int col, uint16_t kind, int index);
void clear_review_copies(int row, int col, uint16_t kind, int index);

bool item_on_top(int row, int col);
int run_start(int row, int col);
int run_end(int row, int col);
int room_at(int row, int col, uint16_t code);
// Re-places the items that became fully visible in cells from to from + n.
void replace_visible(int row, int from, int n);

void set_item_mark(int index, uint16_t kind);
void clear_item_mark(int index, uint16_t kind);
int16_t* item_mark(int index, uint16_t kind);
void mark_cell_items(int row, int col);

}  // namespace quo
