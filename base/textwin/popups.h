// Pop-up windows opened over the current screen for one message, question
// or choice, and closed again before the call returns: a message with OK,
// the Yes/No, Retry/Cancel and Yes/No/Cancel questions, and dialogs built
// of fixed texts with a button row, a field group, a list or a text menu.
// Every pop-up is a child of the focus window, is centred unless asked
// otherwise (-1 for a coordinate), and carries its texts and labels by
// message number.
//
// Results: the chosen button's index, -1 for Esc or when the pop-up could
// not be made ("Can't allocate a window" on the message line), or what a
// callback returned.
#pragma once

#include <cstdint>

#include "base/textwin/field_groups.h"
#include "base/textwin/lists.h"
#include "base/textwin/menus.h"
#include "base/textwin/windows.h"

namespace quo {

struct popup_text_item {
    int32_t row = 0;
    int32_t column = 0;
    int32_t spare = 0;    // not read here
    int32_t length = 0;   // width written; 0 or less: the text's length (stored back)
    int32_t flags = 0;    // object flags of the text; the built-in pop-ups use 0x4010
    int32_t message = 0;  // message number of the text, used while text is null
    const char* text = nullptr;  // looked up by message number on first use and stored
};

// A button or key turned into a pop-up's result.
using popup_callback = int (*)(win_rec* window, int button);
using field_group_callback = int (*)(win_rec* window, group_field* fields, int count, int button);

// Building blocks.
void put_text_items(win_rec* window, popup_text_item* items, int count);
// The width of one button (the label is looked up and stored): above 0 the
// width itself, 0 the label's length, below 0 the label's length but at
// least the absolute width.
int button_width(menu_button& entry, int width);
// The buttons' widths with one blank between each two.
int button_row_width(menu_button* entries, int count, int width);
// Centres the buttons across the window, one blank apart; the rows are the
// caller's.
void place_buttons(win_rec* window, menu_button* entries, int count, int width);

// The button row under fixed texts; repeats until Esc or a chosen button
// (or a callback result of -1 or more).
int popup_buttons(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                  int item_count, menu_button* buttons, int button_count, int button_width, popup_callback callback,
                  int start_button);
// A message with an OK button, titled; the button's index (0) or -1.
int popup_message(const char* title, const char* text);
// The tools' message box: popup_message titled with the message whose
// number the tool set in messages_state().message_box_title (the product
// title while it set none), waited for until it is closed.
void show_message_box(const char* text);
// 0 Yes, 1 No, -1 Esc.
int ask_yes_no(const char* title, int default_button, const char* question);
// 0 Retry, 1 Cancel, -1 Esc.
int ask_retry_cancel(const char* title, int default_button, const char* text);
// 1 Yes, 0 No, -1 Cancel or Esc. Without the cancel flag Esc does not
// answer: the question is asked again. With the corner flag the pop-up
// stands in the screen's bottom right corner.
int ask_yes_no_cancel(const char* title, int default_button, const char* question, int cancel, int corner);
// Button 0 (Yes) is 1, 1 (No) is 0, 2 (Cancel) is -1.
int yes_no_cancel_result(int button);

// A field group with a button row. Mode 1 enters the group in button mode,
// -1 without it, any other mode only shows it; then, unless the entry
// finished it (-3, -4) or the mode was -1, the buttons run through the
// callback until it answers 0, -1, -3 or -4.
int popup_fields(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                 int item_count, group_field* fields, int field_count, menu_button* buttons, int button_count,
                 int button_width, field_group_callback callback, int mode);
int run_field_group(win_rec* window, group_field* fields, int field_count, menu_button* buttons, int button_count,
                    int button_width, field_group_callback callback, int mode);
// A ready callback: button 1 enters the group (without button mode), any
// other button is the result.
int run_field_group_once(win_rec* window, group_field* fields, int count, int button);

// A single-column list with a button row; the list's keys reach the
// callback, which moves the list. The loop ends when the callback answers
// -1, with the stop flag also on 0 and -3. The list state of the caller is
// kept.
int popup_list(int lines, int width, int row, int column, const char* title, popup_text_item* items,
               int item_count, menu_button* buttons, int button_count, int button_width, int first_row,
               int last_row, int entry_count, int start_entry, int row_mode,
               void (*painter)(int entry, int row, win_rec* window), popup_callback callback, int stop);
int run_list_loop(win_rec* window, menu_button* buttons, int count, int width, popup_callback callback, int stop);
// A multi-column list beside a button row that hands the list's keys back.
int popup_column_list(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                      int item_count, menu_button* buttons, int button_count, int button_width, int first_row,
                      int first_column, int column_width, int rows_per_column, int visible_columns,
                      int entry_count, int page, int last,
                      void (*painter)(int mark, int entry, int row, int column, win_rec* window),
                      popup_callback callback, int stop);
int popup_pane_list(int lines, int width, int row, int column, const char* title, popup_text_item* items,
                    int item_count, menu_button* buttons, int button_count, int button_width, pane_list* list,
                    int start_entry, popup_callback callback, int stop);
int run_button_row_loop(win_rec* window, menu_button* buttons, int count, int width, popup_callback callback,
                        int stop);
// A text menu; the callback gets the focus window and the chosen index
// after the pop-up is gone. PAGEUP does not leave the menu.
int popup_menu(int lines, int width, int row, int column, const char* title, popup_text_item* items,
               int item_count, menu_button* entries, int entry_count, int entry_width, popup_callback callback,
               int start_entry);

}  // namespace quo
