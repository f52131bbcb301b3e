// What every screen of the enquiry generator shares: the prompted one-field
// entries of its question-and-answer dialogs, the scrolled-list model with
// its moves, mouse pick and redraw, the yes/no/cancel question box, two
// tests on selected fields, and the flags the screens tell each other by.
#pragma once

#include <cstdint>
#include <string>

namespace quo {

struct win_rec;
struct enq_field;
struct menu_button;
struct group_field;

// The state of one scrolled list: the items live with the list's owner.
struct enq_list {
    int32_t top = 0;
    int32_t drawn_top = -1;  // -1 forces a full draw
    int32_t current = 0;
    int32_t drawn_current = -1;
    int32_t row = 0, column = 0;
    int32_t height = 1;
};

struct prompt_state {
    std::string scratch;        // the text the last prompt took
    bool fast_forward = false;  // End or PgDn: the dialog's next prompts take their values
    bool screen_changed = false;  // a screen changed the enquiry: tables must be rebuilt
    bool initial_shown = false; // the caller showed the current value already
};
prompt_state& prompts();

// One text entry (width 0: up to column 77). The accepted text's length
// (the text in the scratch buffer); -1 Home, -2 PgUp, -7 Up or Left.
int prompt_text(win_rec* window, int row, int column, int width, const std::string& current);
// A text of up to length characters in a field of display_width columns.
int prompt_text_wide(win_rec* window, int row, int column, int length, int display_width, const std::string& current);
// The same; also -8 for Down or Right, and with click mode -20 for a click.
int prompt_text_nav(win_rec* window, int row, int column, int width, const std::string& current, int click_mode);
// A one-letter answer: 1 yes, 0 no, -1 or -2 cancel, -7 back, -8 next.
int prompt_yes_no(win_rec* window, int row, int column, bool default_yes);

// The list moves: true when the cursor moved ("At start", "At end" else).
bool enq_list_up(enq_list& view);
bool enq_list_down(enq_list& view, int count);
bool enq_list_page_up(enq_list& view);
bool enq_list_page_down(enq_list& view, int count);
// The item the last click fell on becomes current: true when it was one.
bool enq_list_click(win_rec* window, enq_list& view, int count, int width);
// Draws the visible lines through the line routine (item -1: an empty line).
using list_line_fn = void (*)(win_rec* window, int row, int column, int item, int current, int width);
void draw_list_view(win_rec* window, enq_list& view, int count, bool force, list_line_fn line, int width);

// Every character is a digit (an empty text too): the name of an
// expression column.
bool all_digits(const std::string& text);
// A calculation or an INPUT field.
bool is_computed_field(const enq_field& field);
// The name of a field as the screens show it: "<expr %s>" for an
// expression column, with "[n]" for an element when asked.
std::string shown_field_name(const enq_field& field, bool qualify, int subscript);

// The yes/no/cancel question: 1 Yes, 0 No, -1 Cancel or Esc.
int confirm_box(const std::string& question, int default_yes);

// The pop-up button routine of the forms: Accept (0) ends them, Correct
// enters the fields again. Runs a form of fields with Accept and Correct:
// true when accepted.
bool run_accept_form(win_rec* window, group_field* fields, int count, int button_row);

// The check routine of a Y/N field of a form: empty becomes "N"; Y, N, y, n
// are taken; any other letter is "Enter Y or N only" and "N", and the
// cursor stays.
int check_yes_no_default_no(char* text);

// A button of a row: its place (row -1: after the one before), its label
// and help messages and its id.
menu_button button_at(int row, int column, int label, int help, int id);

// A text without its trailing blanks.
std::string right_trimmed(std::string text);

// A message shown and acknowledged; a message on the message line.
void enq_message(const std::string& text);
void enq_status(const std::string& text);

// A window that cannot be made: "Can not define the window".
void window_failed();

}  // namespace quo
