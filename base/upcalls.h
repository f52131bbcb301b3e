// Calls that base makes to layers above it. The text windows, the front end
// and the engine come later in the build than base, so base cannot call them
// directly; each registers its routine here at start. Until one does, the
// defaults write to stderr and end the process with exit.
#pragma once

namespace quo {

struct base_upcalls {
    // A warning box with a title, owned by the main window (front end).
    void (*warning_box)(const char* title, const char* text);
    // A message the user must see (the text windows' show_message_text).
    void (*show_message)(const char* text);
    // End the program with a status (the engine's terminate_program). When
    // the routine returns (tests register one that does), the caller returns
    // its failure status.
    void (*end_program)(int status);
    // True while the engine runs without a front end (option -b).
    bool (*batch_mode)();
};

// The registered routines; every field is always set.
base_upcalls& upcalls();
// Back to the defaults (for tests).
void reset_upcalls();

}  // namespace quo
