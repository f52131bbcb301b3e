/*
 * Runs a two-column name list as a key loop on a window the caller owns. Each turn draws the
 * marker, waits for one key, and then jumps by type-ahead, moves the mark or activates an entry
 * through the caller's callback. The typed text sits in one file-level string because the alarm
 * hook, which is given no chooser, has to clear it. The column list in effect before is saved
 * first and put back at the end.
 */
#include "printmgr/name_chooser.h"

#include <algorithm>

#include "base/alarm.h"
#include "base/messages.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/lists.h"
#include "printmgr/pm_state.h"

namespace quo {

namespace {

// The type-ahead of the chooser that runs (only one runs at a time).
std::string g_typed;

int clear_typed(int)
{
    g_typed.clear();
    return 0;
}

bool printable(int key) { return key > ' ' && key < 0x7F; }

}  // namespace

// Compares only as many characters of a name as were typed, so the names must already be sorted
// ignoring case. Over adam, bob and carl, "br" passes "ad" and "bo" and stops at "ca", entry 2. An
// empty list gives -1.
int type_ahead_entry(int count, const char* (*name)(int entry), const std::string& typed)
{
    if (count <= 0)
        return -1;
    const std::string want = lower_text(typed);
    for (int i = 0; i < count; ++i) {
        const std::string n = lower_text(std::string(name(i)).substr(0, want.size()));
        if (n >= want)
            return i;
    }
    return count - 1;
}

int run_name_chooser(name_chooser& c)
{
    column_list* saved = save_column_list();
    set_column_list(c.window, 2, 1, 25, 10, 2, c.count, c.painter);
    show_column_list_page(0, 0);
    g_typed.clear();
    int result = -1;
    for (;;) {
        const int current = get_column_current();
        if (c.more_marker)
            c.more_marker(c.window, current, get_column_page_size(), c.count);
        mark_column_entry(1);
        entry().pending_help = c.help_message > 0 ? message_text(c.help_message) : "";
        alarm_hook previous = nullptr;
        // The alarm is set only around the wait, and the previous hook goes back afterwards, so
        // the clearing hook does not outlive this key.
        if (c.typed_seconds > 0) {
            previous = set_alarm_hook(clear_typed);
            set_alarm(c.typed_seconds);
        }
        const int code = wait_key(c.window);
        if (c.typed_seconds > 0) {
            set_alarm(0);
            set_alarm_hook(previous);
        }
        if (c.typed_limit > 0 && c.name && printable(code)) {
            // With a limit of 3, a fourth key after "abc" empties the text first and searches for
            // that key alone.
            if (int(g_typed.size()) >= c.typed_limit)
                g_typed.clear();
            g_typed += char(code);
            const int to = type_ahead_entry(c.count, c.name, g_typed);
            if (to >= 0) {
                mark_column_entry(0);
                show_column_list_at(to);
            }
            continue;
        }
        bool activate = false;
        switch (code) {
        case key::enter:
            activate = current >= 0;
            break;
        case key::text_double_click:
        case key::region_double_click:
            activate = go_column_mouse_cell() >= 0;
            break;
        case key::cell_click:
        case key::focus_moved:
        case key::region_click:
            go_column_mouse_cell();
            continue;
        case key::up:
            column_list_prev();
            continue;
        case key::down:
            column_list_next();
            continue;
        case key::left:
        case key::backtab:
            column_list_left();
            continue;
        case key::right:
            column_list_right();
            continue;
        case key::page_up:
            column_list_page_up(0);
            continue;
        case key::page_down:
            if (c.page_down_ends)
                break;
            column_list_page_down(0);
            continue;
        case key::home:
            break;
        default:
            continue;
        }
        if (!activate)
            break;
        const int chosen = get_column_current();
        if (chosen >= 0 && c.enter && c.enter(chosen)) {
            result = 0;
            break;
        }
        // A refused entry leaves the chooser open and moves the mark on.
        if (chosen >= 0)
            column_list_next();
    }
    restore_column_list(saved);
    return result;
}

}  // namespace quo
