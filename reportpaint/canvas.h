// The report canvas: up to 176 report lines of 180 columns. Every literal
// of a print statement is a text item shown as its characters, every
// printed expression an expression item shown as a run of underscores as
// wide as its value, every skip statement a skip item owning whole blank
// lines. Each cell holds the item seen there; each cell's occupant list
// holds the items whose run starts there, the head being the one shown.
#pragma once

#include <cstdint>
#include <string>

#include "reportpaint/model.h"

namespace quo::report {

inline constexpr int canvas_view_rows = 22;

// Row and column from 1; outside the canvas nothing happens.
void place_item(int row, int column, uint16_t kind, int index);
// The sequence number for a new item of the kind at a cell (from 0), the
// items of that kind numbered from it on moving up one.
int next_sequence_number(int row, int column, uint16_t kind);
// An item removed: the items of its kind numbered after it move down one.
void drop_sequence_number(uint16_t kind, int seq);
// The group's picture into the background layer.
void render_canvas_text();
// The run of the reference from a cell rightwards cleared.
void clear_run(int row, int column, uint16_t ref);
int run_length(int row, int column);
// The first cell of the run that holds a cell.
int run_start(int row, int column);

// The stacks whose shown item the user chose (g): rotate_overlap turns the
// stack at a cell one on and keeps its new head; restore_shown_heads shows
// the kept heads again after the canvas was built anew. An edit that
// changes the text of a kept head, or removes it, tells follow_shown_head
// (the new text; empty when the item goes, the next in its stack being
// kept in its place).
bool rotate_stack(int row, int column);
void restore_shown_heads();
void follow_shown_head(uint16_t ref, const std::string& text);

// The first free slot of a table (a deleted record, else a new one).
int free_text_slot();
int free_expr_slot();
int free_skip_slot();

std::string attributes_letters(uint16_t attributes);
std::string attributes_words(uint16_t attributes);

// The view: the offset when painting starts.
void start_view();
void cursor_up();
void cursor_down();
void cursor_left();
void cursor_right();
void cursor_next_line();
void page_down();
void page_up();
void move_to_next_item(int direction);
// A click at a window row and column; false when it moves nothing.
bool move_to_click(int row, int column);
int first_visible_column();
int last_visible_column();

}  // namespace quo
