/*
 * Routes warnings to one replaceable routine, falling back to stderr without title.
 */
#include "base/warning_box.h"

#include <cstdio>

namespace quo {

namespace {
warning_box_routine box_routine = nullptr;
}

void show_warning_box(const char* title, const char* text)
{
    if (box_routine) box_routine(title, text);
    else std::fprintf(stderr, "%s\n", text);
}

// A null routine brings the stderr output back.
void set_warning_box(warning_box_routine routine) { box_routine = routine; }

}  // namespace quo
