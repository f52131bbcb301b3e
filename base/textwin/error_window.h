// The error window of the fatal reports (base/fatal.h) on the text windows,
// for every front end that shows windows: the report's lines in a window
// that covers the screen, the operator's acknowledgement ("Enter Y to
// acknowledge:") and the interrupt's question ("Really abort program
// [Y/N] ?"). In batch mode the reports keep to the batch output.
#pragma once

namespace quo {

// Makes these the error window hooks of the fatal reports.
void register_error_window();
// Forgets the window (the windows are gone: for tests).
void reset_error_window();

}  // namespace quo
