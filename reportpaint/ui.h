// The painter's questions that need the screen, used by the display-free
// parts: each asks on the message line or in a small window.
#pragma once

namespace quo {

// "Errors found - do you still wish to paint (Y/N)?" at row 22: 1 for yes.
int ask_paint_with_errors();

}  // namespace quo
