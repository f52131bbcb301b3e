// The opening of every pop-up, shared by the pop-up routines: a child of
// the focus window, opened with its title and its fixed texts written.
#pragma once

#include <cstdint>

#include "base/textwin/popups.h"

namespace quo {

// Null, with "Can't allocate a window" on the message line, when the
// window cannot be made. The caller frees it (free_window) before it
// returns.
win_rec* open_popup(uint32_t flags, int lines, int width, int row, int column, const char* title,
                    popup_text_item* items, int item_count);

}  // namespace quo
