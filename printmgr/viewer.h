// The Show command: a text report page by page in a window of 23 rows (the
// title line, the report's rows, the buttons), with next and previous
// screens and pages, skip, go to, find, lines held on top of each page, the
// display scale and, for wide reports, a sideways window; an XML report is
// handed to the runtime's viewer. Leaving the viewer asks whether to remove
// the report.
#pragma once

#include <string>

namespace quo {

// -1 when the report cannot be opened or a dialog was left, else 0.
int show_report(bool wide);
int show_xml_report();

// A line holds the search text, letters compared without case.
bool page_line_matches(const std::string& line, const std::string& text);

// The viewer's state, for tests: the page, the first line shown, the lines
// held and the window's left column.
struct viewer_state {
    int page = 0;
    int first = 0;
    int hold = 0;
    int left = 0;
    int width = 80;       // the window's
    int report_width = 80;
    int level_limit = 99;
    int scale = 100;
    bool column_scroll = false;
};
viewer_state& viewer();

// The Window, Left and Right moves of the left column (step 70, 10, -10).
void move_window_columns(viewer_state& v, int step);

}  // namespace quo
