// The operand helpers of screens beside the numeric ones of
// engine/operands.h: the rows of a review area (map_scroll_row,
// in_scroll_region), option labels, the length a label shows, boxes (op 31)
// and the highlight colours of items.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct item_custom;
struct win_rec;

// The screen row (with the activation's row offset) of a DETAIL row operand
// in the current review row; -1 outside the area while a NEXT-SCR or
// PREV-SCR mode runs a row pass. unit 0: the activation's.
double map_scroll_row(uint32_t unit, uint32_t row_operand);
// The screen lines of one review row (a unit made without the count has 1).
int review_row_lines(uint32_t unit);
// 1 when a screen row lies in the current unit's review area; the answer
// map_scroll_row recorded for the row it gave last.
int in_scroll_region(double row);
// Forgets the row remembered by the two above (a unit is called).
void forget_scroll_row();

// Characters a label shows: an '&' before a visible character counts none.
int visible_text_length(const std::string& text);
// A menu option's label padded to the activation's option width (none with
// no_width or a width of 0 or less); the customised label when given.
std::string get_option_text(uint32_t option_block, const item_custom* custom, bool no_width);

// A box (op 31 and the customisation's boxes) between two corners in screen
// coordinates; a first row of 0 frames the whole window. Flags: 0x0001
// double or sunken, 0x0004 absolute coordinates. The customisation's box
// entry at its first corner retitles it, or hides it unless keep_suppressed.
void display_text_area(win_rec* window, uint32_t title_operand, double row1, double row2, double column1,
                       double column2, uint32_t flags, uint16_t fg, uint16_t bg, bool keep_suppressed);
// The same with the title's text.
void draw_text_area(win_rec* window, std::string title, double row1, double row2, double column1, double column2,
                    uint32_t flags, uint16_t fg, uint16_t bg, bool keep_suppressed);

// The colours of an item (an accept block's or a display record's offset)
// from the highlight rules of the grid's column that the current row
// satisfies; without one the colours stay.
void get_highlight_colours(uint32_t item_id, uint16_t& fg, uint16_t& bg);

}  // namespace quo
