// The notice of a locked or read-only database on the default file server.
#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/popup_window.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/access/remote.h"
#include "engine/loader.h"

namespace quo {

int show_db_lock_notice()
{
    server_lock_state& l = remote().lock;
    // The notice shows a change: the same states as last time are passed
    // over, except a lock, which refuses every program that starts.
    if (l.state == l.noticed_state && l.own == l.noticed_own && l.state != 1) return 0;
    l.noticed_state = l.state;
    l.noticed_own = l.own;
    ring_bell();
    const bool reason = l.reason[0] != 0;
    win_rec* w = open_popup(0, reason ? 7 : 6, 79, -1, -1, nullptr, nullptr, 0);
    if (!w) {
        show_message_text("Error allocating window");
        return -1;
    }
    int result = 0;
    auto reason_line = [&] {
        if (reason) print_at_fmt(w, 0, 4, 2, "%s%s", message_text(10070), l.reason);
    };
    if (l.state == 2) {
        print_at(w, 0, 2, 2, message_text(10068));
        print_at(w, 0, 3, 2, message_text(10069));
        reason_line();
    } else if (l.state == 1) {
        print_at(w, 0, 2, 2, message_text(10071));
        print_at(w, 0, 3, 2, message_text(10072));
        reason_line();
        result = -1;
    } else if (l.own != 0) {
        print_at(w, 0, 2, 2, "WARNING: the database you are accessing has been locked.  As you are");
        print_at(w, 0, 3, 2, "on the terminal that locked the database you are granted full access.");
        reason_line();
    } else {
        print_at(w, 0, 2, 2, message_text(10073));
    }
    refresh_window(w);
    wait_ok_button(w);
    free_window(w);
    update_screen();
    return result;
}

}  // namespace quo
