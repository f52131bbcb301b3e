// The interactive review: the review screen of one report (or of the entry
// of a spool name pattern) and the list screen of every report that
// matches, with the command rows of the report operations, the Xtra menu
// and the menu of an empty list. The review runs once a process.
#pragma once

#include "base/textwin/windows.h"

namespace quo {

struct review_state {
    bool keep_pattern = false;      // Correct: the next pass keeps the pattern entered
    bool unprinted_only = false;    // the list shows only unprinted reports
    bool operate_on_current = false;
    bool printed_or_shown = false;  // the last command printed or showed the report
    bool list_reset = true;         // the list screen starts at its last entry again
    int remembered_row = -1;        // the list row a removal leaves
};
review_state& review();
void reset_review_state();

// 0, or -1 when the review runs already.
int review_reports(int argc, char** argv);
// The current entry of the list opened and its settings put in the print
// request: 1, else 0.
int load_current_report(int open_flags = 1);
void show_review_header(win_rec* window);
int review_report_list();
void show_report_details();
// The menu of an empty list: on the list screen its fifth button is All,
// on the review screen Correct.
int review_empty_list(win_rec* window, bool list_screen);
void extra_menu(win_rec* window);

}  // namespace quo
