// The warning box: a box with a title and a warning icon, owned by the main
// window. The front end comes later in the build than base, so it registers
// its routine here; until it does, the text goes to stderr.
#pragma once

namespace quo {

using warning_box_routine = void (*)(const char* title, const char* text);

void show_warning_box(const char* title, const char* text);
// Register the routine that shows the box; nullptr returns to stderr.
void set_warning_box(warning_box_routine routine);

}  // namespace quo
