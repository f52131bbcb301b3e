/*
 * Keeps the one hook table; its default entry is callable, so calls work before a customisation
 * registers.
 */
#include "screens/screen_parts.h"

namespace quo {

namespace {

screen_part_table defaults()
{
    screen_part_table t{};
    t.custom_display = [](int) {};
    return t;
}

screen_part_table g_parts = defaults();

}  // namespace

screen_part_table& screen_parts() { return g_parts; }
void reset_screen_parts() { g_parts = defaults(); }

}  // namespace quo
