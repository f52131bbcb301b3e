// The wizards' screens: the WHERE CONDITION screen with its field list, the
// criteria grid of the WHERE CONDITIONS WIZARD and its cell dialogs, and the
// expression builder's screens (the chooser of builder.h that answers with
// windows).
#pragma once

#include <string>

#include "enquiry/wizard_fields.h"

namespace quo {

struct win_rec;
struct menu_button;
struct pick_list;
class builder_chooser;

builder_chooser& screen_builder_chooser();

// A dialog of a list and a button row: the id of the button chosen (End
// chooses the first), key::text_double_click for a double click on an item,
// -1 on Escape; the list moves meanwhile.
int run_list_dialog(win_rec* window, pick_list& list, menu_button* buttons, int count, int first_button);

// The WHERE CONDITIONS WIZARD over the lines: 1 when accepted (the lines
// rewritten from the grid), 0 otherwise (the lines as they were).
int where_conditions_wizard(where_lines& lines);
// The INPUT VALUE dialog on a condition: 1 accepted (the text replaced, or
// left after "The criteria is too long."), 0 cancelled.
int edit_criteria_text(std::string& text);
// The dialog on a cell of several conditions, in the grid's row: 1
// changed, -1 not.
int edit_criteria_cell_parts(std::string& cell, int row);

}  // namespace quo
