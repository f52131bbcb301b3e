// The print manager's prompt dialogs: pop-ups of labels and entry fields
// with the Accept and Correct buttons, and pop-ups of a text with two
// answer buttons. The field dialogs write into the print settings and the
// prompt texts of pm(); each gives 0 accepted, -1 left, or the end key of
// the field entry (-3, -4). The answer pop-ups give 0 for the first
// button, 1 for the second, -1 when left.
#pragma once

#include "base/textwin/windows.h"
#include "printmgr/pm_state.h"

namespace quo {

struct menu_button;

int ask_purge_days();
int ask_start_page();
int ask_printer_form_type();
// The print dialog; ff_paging: the report pages by form feeds (its page
// length is then not editable); ranges: the operation allows page ranges.
int ask_print_settings(bool ff_paging, bool ranges = true);
int ask_skip_pages();
int ask_goto_page();
int ask_hold_lines();
int ask_scale();
int ask_text_file();
int ask_pcl_form_file();
int ask_mail();
int ask_grant_access();
int ask_printer();
int ask_find_text();
int ask_personal_defaults(operator_defaults& values);
// The form dialog of the system forms administration; entry first (Add) or
// display first (Correct).
int ask_form_maintenance(bool entry_first);

int ask_purge_kind();
int ask_summary_order();
// Kind 1: change the status of a report being spooled (or not printed);
// kind 2: continue with it. 0 Yes, 1 No (preselected), -1 left.
int ask_spool_warning(int kind);

// The viewer's level limit back to "99": every line shown.
void set_viewer_page_text();

// A window of the print manager made and opened with its title; none
// after "Can't allocate a window" on the message line.
win_rec* open_pm_window(int lines, int columns, int row, int column, const char* title);

// Places a button row on a window's line; with the window's width the
// buttons are centred across it (for pop-ups that place no buttons).
void on_row(menu_button* buttons, int count, int row, int width = 0);

}  // namespace quo
