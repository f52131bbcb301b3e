// The chooser of names in two columns that the user and printer choosers
// share: a window with a multi-column list (two columns of ten), a marker
// of more pages on its first line, and type-ahead: printable keys typed in
// a row position the list on the first name not below what was typed; a
// pause (an alarm) starts the typing afresh.
#pragma once

#include <string>

#include "base/textwin/windows.h"

namespace quo {

struct name_chooser {
    win_rec* window = nullptr;
    int count = 0;
    const char* (*name)(int entry) = nullptr;  // for the type-ahead
    void (*painter)(int mark, int entry, int row, int column, win_rec* window) = nullptr;
    // The marker of line 0, drawn before each key.
    void (*more_marker)(win_rec* window, int current, int page_size, int count) = nullptr;
    // Enter (or the activation of a cell) on an entry: true ends the chooser.
    bool (*enter)(int entry) = nullptr;
    bool page_down_ends = false;   // the user chooser: Page Down ends it
    int typed_limit = 0;           // type-ahead length (0: none); one more starts afresh
    int typed_seconds = 0;         // the pause that clears the typing
    int help_message = 0;
};

// Runs the chooser on its window (made and opened by the caller); -1 when
// it was left with Home (or Page Down when that ends it), 0 when an enter
// callback ended it.
int run_name_chooser(name_chooser& chooser);

// The entry a type-ahead text reaches over names sorted ignoring case: the
// first whose lower-cased name, over the text's length, is not below the
// lower-cased text; the last when none is.
int type_ahead_entry(int count, const char* (*name)(int entry), const std::string& typed);

}  // namespace quo
