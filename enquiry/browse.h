// The dictionary browsers of the enquiry generator: OBJECTS IN DICTIONARY
// (pick the objects of the FROM part) and FIELDS IN OBJECT (select and
// unselect an object's fields), both two columns of 12 names a page in one
// full-screen window, with the dictionary footer or the details of the
// current entry below; and the viewers they show (keys, documentation and
// validations).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quo {

struct win_rec;
struct enq_field;

// One name of a browser's list.
struct browse_entry {
    std::string name;    // at most 30 characters
    int16_t element = 1; // 1-based
    int16_t occurs = 1;
    char type = ' ';     // the dictionary type letter
};

// The cursor of the browsers (shared by the object and field browsers).
struct browse_position {
    int16_t count = 0;
    int16_t pages = 0;
    int16_t first = 0;    // the first entry of the page, a multiple of 24
    int16_t row = 2;      // 2 to 13
    int16_t column = 38;  // 38 the left column, 78 the right one
    int16_t details = 0;  // the details footer is shown
    int16_t redraw = 1;   // 1 the whole screen, 2 the list area, 0 nothing
};

struct browse_state {
    std::vector<browse_entry> objects;  // the object browser's names
    std::vector<browse_entry> fields;   // the field browser's
    browse_position pos;
    std::vector<std::string> key_fields;  // the current object's key field names
    std::string current_object;           // the object the field browser shows
    win_rec* window = nullptr;
    int16_t paging = -10;  // 1 only " --> ", 0 both, -1 only " <-- ", -10 none
    bool buttons_redraw = false;
};
browse_state& browser();
// Forgets both lists (an enquiry is loaded again).
void reset_browse_lists();

// The entry under the cursor: first + row - 2 (left), first + row + 10 (right).
int current_browse_index();
// Cursor moves: true when something changed.
void browse_key(int key, int count);
// The entry a click falls on (-1 none); with a double click chosen.
int click_browse_entry(int count);
// One row down, back to row 2 at the end of the column or the list.
void next_browse_row();

// Part of the enquiry's: the browsers (9.120, 9.121).
int choose_objects(int row, int column, int first, int alias_mode);
int browse_dict_objects(int row, int column, int first, int alias_mode);
int browse_object_fields(win_rec* window);
void load_object_fields(const std::string& object);
void select_all_fields();
void edit_aliases(const std::string& object);
bool object_has_selected_field();

// The viewers (9.129).
void show_dictionary_footer(bool field_browser, win_rec* window);
void show_detail_labels(bool field, win_rec* window);
void show_details(bool field, win_rec* window);
void show_keys();
// documentation 1: documentation lines, 0: validations (fields); object:
// the name is an object's.
void show_documentation(int documentation, int object, const std::string& name);

}  // namespace quo
