/*
 * Holds the one shared, writable hook table, which starts out with do-nothing functions; a reset
 * drops every registration at once.
 */
#include "base/textwin/hooks.h"

namespace quo {

namespace {
int no_quick_links(int) { return 0; }
void no_customiser() {}
// Zero, not negative, so no help key gets queued.
int no_help() { return 0; }
void no_status_window() {}

// Filled by position, so the order must match the struct's fields.
constexpr textwin_hooks default_hooks = {no_quick_links, no_customiser, no_help,
                                         no_help,        no_help,       no_status_window};
textwin_hooks the_hooks = default_hooks;
}  // namespace

textwin_hooks& textwin_hook_table() { return the_hooks; }
void reset_textwin_hooks() { the_hooks = default_hooks; }

}  // namespace quo
