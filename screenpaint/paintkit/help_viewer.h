// The painters' help viewer: a tool's help file shown a page at a time in a
// 24 by 80 window of fixed-pitch lines, each page held until OK is pressed
// (a cancel ends the showing). Where the file cannot be opened, the tool's
// message names it. The page's rows, the width a line is cut at and the
// message that asks for OK are the tool's own, so that each keeps the
// screens its users know.
#pragma once

#include <string>

namespace quo {

struct help_pages {
    int first_row = 0;  // the row of a page's first line
    int last_row = 22;  // the row of a page's last line
    int width = 80;     // a longer line goes on on the next row
    // The message shown while a full page waits for OK; null for none.
    const char* continue_text = nullptr;
    // "<help_file_text> '<path>' <not_found_text>" when the file is missing.
    const char* help_file_text = "";
    const char* not_found_text = "";
};

// Shows the help file at path; false when nothing was shown (a file that
// cannot be opened has its message shown, a window that cannot be made
// shows nothing).
bool show_help_file(const std::string& path, const help_pages& pages);

}  // namespace quo
