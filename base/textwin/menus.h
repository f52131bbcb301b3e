// Text menus and button rows: arrays of menu_button entries shown as button
// objects (type 3) and the selection loops over them. The labels and help
// texts come from the message tables by number. An entry whose security
// level is above the operator's is neither shown nor reachable.
//
// Label conventions: '&' before a character marks that character as the
// accelerator; "&&" stands for one literal '&'; '&' before a blank (or at
// the end) marks nothing and is shown.
//
// The width argument of the routines below gives every button's width:
// above 0 exactly that, below 0 at least that many columns, 0 the label's
// display width.
#pragma once

#include <cstdint>

#include "base/textwin/windows.h"

namespace quo {

struct menu_button {
    int16_t row = -1;    // negative: placed automatically, then stored
    int16_t column = 0;  // stored when placed automatically or by place_buttons
    int32_t label = 0;   // message number of the label
    int32_t help = 0;    // message number of the help text; below 1 none
    int16_t level = 0;   // security level needed
    int16_t id = 0;      // the button object's id; 0 becomes index + 1 when first drawn
    char accelerator = 0;              // upper case; from the label or given by the caller
    const char* label_text = nullptr;  // looked up on first use (not owned)
    const char* help_text = nullptr;   // the same
};

// Button object flags of the entries.
namespace menu_flag {
inline constexpr uint32_t button_row = 0x4000;  // button-row style
inline constexpr uint32_t highlighted = 0x1000;
inline constexpr uint32_t chosen = 0x1800;
}  // namespace menu_flag

// The display width of a label: every character but a marking '&'.
int label_width(const char* label);
// The entry's label, looked up by message number on first use.
const char* menu_label(menu_button& entry);
// The entry may be shown to the operator.
bool menu_permitted(const menu_button& entry);

// Places and draws every entry; the current one highlighted.
void menu_place_and_draw(win_rec* window, menu_button* entries, int count, int current, int button_row,
                         int width);
// Draws one entry; state 0 plain, 1 highlighted, -1 chosen. The entry's
// button object, or null.
screen_obj* draw_menu_item(win_rec* window, menu_button* entries, int index, int state, int button_row, int width);

// The selection loops. choose_menu_item gives the chosen index, or -1 or -2;
// choose_button and choose_button_key the chosen index or a key code.
int choose_menu_item(win_rec* window, menu_button* entries, int count, int start, int place, int width);
int choose_button(win_rec* window, menu_button* entries, int count, int start, int place, int width);
int choose_button_key(win_rec* window, menu_button* entries, int count, int start, int place, int width);

// Movement among the permitted entries; each gives the index to go to.
// Next and previous go in reading order (row, then column) and wrap; up and
// down stay in the same column and wrap.
int menu_next_item(menu_button* entries, int count, int index);
int menu_prev_item(menu_button* entries, int count, int index);
int menu_item_up(menu_button* entries, int count, int index);
int menu_item_down(menu_button* entries, int count, int index);
// The entry a typed letter reaches, searched from after index (-1: from the
// first entry) round the array. found is 1 when only one permitted entry
// has the letter; with none the bell rings and index comes back.
int find_menu_letter(menu_button* entries, int count, int index, int letter, int& found);
// The permitted entry whose id the front end stored as the clicked
// control; else index when fall_back is set, or -1.
int find_clicked_item(menu_button* entries, int count, int index, int fall_back);

}  // namespace quo
