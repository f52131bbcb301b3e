// The painter's questions that need the screen, used by the display-free
// parts: each asks on the message line or in a small window.
#pragma once

namespace quo {

// "Errors found - do you still wish to paint (Y/N)?" at row 22: 1 for yes.
int ask_paint_with_errors();
// The line after which a new statement goes: 1 to the number of lines, or
// -1 when none is chosen.
int prompt_line_number();

}  // namespace quo
