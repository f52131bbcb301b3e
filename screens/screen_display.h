// Putting a running unit on its window: the display pass over a chain of
// statements, the prompts and column headings, one accept field, one
// DISPLAY item, CLEAR, REFRESH, the scroll region or data grid of a review
// area. Everything shown becomes screen objects of the activation's window
// through the text windows; a redisplay finds and reuses them by type,
// place and id. While the activation's output is suppressed nothing is
// made, changed or removed.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct acc_field;
struct screen_obj;
struct win_rec;

// What display_field shows.
enum display_purpose : int {
    show_blank = -1,         // a blank field
    show_value = 0,          // the field's current value
    show_entry_value = 1,    // the value for entry (the default when there is one)
    show_entry_trigger = 2,  // as 1, the customisation's BEFORE-ACCEPT trigger given its chance
    show_returned = 3,       // the value a trigger returned
};

// Screen-object flags of a display attribute word (accept fields, DISPLAY
// items, customisation entries); item: the style rules of DISPLAY items,
// in_region: the item's row lies in the review area.
uint32_t map_display_attrs(uint32_t attributes, bool item, bool in_region);

// The display pass from an op: every field and item of the chain shown;
// the stopping opcode when it is 20, 21 or 61, else 0.
int display_screen(uint32_t unit, uint32_t start);
// The whole screen again: the BEFORE block, the prompts, with rows the
// review area and the DETAIL block.
void refresh_screen(uint32_t unit, bool with_rows);
void display_prompts(uint32_t unit);
void display_prompt_chain(uint32_t unit, uint32_t first);

void display_field(acc_field& acc, bool refresh, uint32_t extra_attributes, int purpose, bool force_text);
void display_field_value(acc_field& acc, bool refresh, uint32_t extra_attributes);
void show_field_default(acc_field& acc);
void redisplay_field_group(const acc_field& acc);
// The field's current value as shown (through its picture).
std::string format_field_value(const acc_field& acc);
// A value a trigger returned for the next display with purpose 3.
void set_returned_value(const std::string& text);

// One DISPLAY item; the width shown. measure_only draws nothing.
int display_item(uint32_t unit, uint32_t record, bool refresh, bool measure_only);

// CLEAR: the fields and items of the DETAIL block blanked (refresh < 0:
// only the column spans of the review area marked), or an area.
void clear_screen_items(uint32_t unit, int refresh = 1);
void clear_area(uint32_t first, uint32_t second, unsigned prompt_data_bits, bool exclusive_end, bool refresh);

// The site's additions to the current unit (the customisation's add
// entries): in phase -2 the column spans of a region being made, -1 their
// values blanked, 0 their values, 1 their prompts and titles and the boxes.
void apply_custom_display(int phase);

// The scroll region or data grid of the current unit's review area.
screen_obj* create_scroll_region();
void scroll_region_up(uint32_t unit, bool from_current);
void scroll_region_down(uint32_t unit);

// The display ops of the executor: 26, 28, 29, 31, 77, 79. The op after
// which execution goes on.
uint32_t run_display_op(uint32_t op);
// The window of the current activation (the standard window without one).
win_rec* unit_window();
// True when the next op of the chain is not a display-kind op, so that the
// window is refreshed now.
bool refresh_after(uint32_t op);

}  // namespace quo
