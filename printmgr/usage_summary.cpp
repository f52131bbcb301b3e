/*
 * Adds up reports and kilobytes per owner in one scan of the chosen directory, sorts the owners
 * and runs them as a scrolling list. show_usage_summary drives it: collect_user_usage fills
 * g_usage, paint_usage_row draws its rows and usage_list_key answers buttons and keys. The painter
 * and the sort take the list and the order from g_usage and g_order, so both must be set before
 * the list runs, and g_usage may be freed only after it ends. The search pattern and owner in the
 * shared state are overwritten on the way and put back at the end.
 */
#include "printmgr/usage_summary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/lists.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "printmgr/dialogs.h"
#include "printmgr/list_keys.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"
#include "printmgr/review.h"
#include "printmgr/spool_reader.h"

namespace quo {

namespace {

item_array* g_usage = nullptr;
int g_order = 0;

// The array holds pointers, so item_at gives the address of a slot, which is read once more to
// reach the owner.
owner_usage* usage_at(int i) { return *static_cast<owner_usage**>(item_at(g_usage, i)); }

void paint_usage_row(int entry, int row, win_rec* w)
{
    char text[81];
    if (entry < 0) {
        put_padded_line(w, 0, row, 1, "", 60);
        return;
    }
    const owner_usage* u = usage_at(entry);
    char number[16], size[16];
    std::snprintf(number, sizeof number, "%8ld", long(u->reports));
    std::snprintf(size, sizeof size, "%8ldK", long(u->kilobytes));
    // The widths put the figures under their headings: from column 1, 15 for the name and 4 blanks
    // lead to column 20, and the first figure padded to 25 leads to column 45.
    std::snprintf(text, sizeof text, "%-15.15s    %-25s%s", u->owner.c_str(), g_order == 1 ? number : size,
                  g_order == 1 ? size : number);
    put_padded_line(w, 0x40010, row, 1, text, 78);
}

int usage_list_key(win_rec* w, int command)
{
    const int moved = move_list_by_key(command);
    if (moved == list_key::moved)
        return -999;
    if (command == 1) {
        list_page_down(0);
        return -999;
    }
    if (command == 2) {
        list_page_up(0);
        return -999;
    }
    if (command == 0 || moved == list_key::activated) {
        const int current = get_list_current();
        if (current < 0) {
            set_message_fmt("%s", message_text(PM_NOT_ON_USER));
            return -999;
        }
        pm_state& p = pm();
        review_state& rv = review();
        // The list in use is taken out before build_report_list makes the one-owner list, and goes
        // back only after that one is freed. The pattern and owner stay changed here;
        // show_usage_summary restores them when the summary closes.
        saved_report_list saved = take_report_list();
        const bool single = p.single_report, unprinted = rv.unprinted_only;
        copy_text(p.pattern, "?*");
        copy_text(p.owner, usage_at(current)->owner.substr(0, 14));
        set_message_fmt("%s", message_text(PM_SEARCHING));
        build_report_list();
        p.single_report = false;
        rv.unprinted_only = false;
        review_report_list();
        free_report_list();
        put_report_list_back(saved);
        p.single_report = single;
        rv.unprinted_only = unprinted;
        return -999;
    }
    return command == key::home ? -1 : -999;
}

}  // namespace

bool usage_before(const owner_usage* a, const owner_usage* b, int order)
{
    // The comparison is strict: of two owners with 3 reports each neither comes before the other,
    // as std::stable_sort requires, and they keep the order in which the scan met them.
    return order == 1 ? a->reports > b->reports : a->kilobytes > b->kilobytes;
}

void free_user_usage(item_array*& list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i)
        delete *static_cast<owner_usage**>(item_at(list, i));
    free_item_array(list);
    list = nullptr;
}

int collect_user_usage(item_array*& list)
{
    free_user_usage(list);
    list = new_item_array(20, int32_t(sizeof(owner_usage*)), 15);
    // Failure gives 0 as well; the caller notices it only by the list being null or empty.
    if (!list || open_report_scan(pm().chosen_dir, "?*") < 0)
        return 0;
    for (std::string name = next_report_file(); !name.empty(); name = next_report_file()) {
        const open_report_state& r = open_report_state_of();
        if (r.handle < 0 || r.name != name)
            continue;
        const std::string owner = r.info.owner_name;
        owner_usage* u = nullptr;
        for (int i = 0; i < list->count && !u; ++i) {
            owner_usage* e = *static_cast<owner_usage**>(item_at(list, i));
            if (e->owner == owner)
                u = e;
        }
        if (!u) {
            u = new (std::nothrow) owner_usage{owner, 0, 0};
            // The slot stores the pointer itself, hence its address is passed. Until append_item
            // returns 0 the new owner belongs to this loop and is deleted here; owners added
            // earlier stay in the list.
            if (!u || append_item(list, &u) != 0) {
                delete u;
                break;
            }
        }
        ++u->reports;
        // Each report is rounded up before it is added: 1 byte gives (1 + 1023) / 1024 = 1, 1025
        // bytes give 2, and two reports of 100 bytes count 2K together.
        u->kilobytes += int32_t((long(r.info.size) + 1023) / 1024);
    }
    close_report_scan();
    return 0;
}

int show_usage_summary()
{
    const int order = ask_summary_order();
    if (order < 0)
        return -1;
    g_order = order;
    win_rec* w = open_pm_window(23, 80, -1, -1, message_text(PM_TITLE));
    if (!w)
        return -1;
    print_at(w, 0x20 | obj_flag::align | obj_flag::centre, 0, 40,
             message_text(order == 0 ? PM_SUMMARY_BY_SIZE : PM_SUMMARY_BY_NUMBER));
    print_at(w, 0x20010, 2, 1, message_text(PM_USER_NAME));
    print_at(w, 0x20010, 2, 20, message_text(order == 0 ? PM_SIZE_HEADING : PM_NUMBER_HEADING));
    print_at(w, 0x20010, 2, 45, message_text(order == 0 ? PM_NUMBER_HEADING : PM_SIZE_HEADING));
    draw_box(w, 0, 3, 0, 1, 80);
    draw_box(w, 0, 21, 0, 1, 80);

    pm_state& p = pm();
    const bool single = p.single_report;
    const std::string pattern = p.pattern, owner = p.owner;
    p.single_report = false;
    copy_text(p.pattern, "?*");
    set_message_fmt("%s", message_text(PM_SEARCHING));
    collect_user_usage(g_usage);
    clear_message_line();
    const scan_counters& c = report_scan();
    // The totals one after another from column 1, their labels highlighted.
    int column = 1;
    auto put = [&](uint32_t flags, const std::string& text) {
        print_at(w, flags, 1, column, text.c_str());
        column += int(text.size());
    };
    put(0x20, std::string(message_text(PM_TOTAL_REPORTS)) + " = ");
    put(0, std::to_string(c.files_seen) + " ");
    put(0x20, std::string(message_text(PM_SIZE)) + " = ");
    put(0, std::to_string(c.total_kb) + "K");
    int result = -1;
    if (g_usage && g_usage->count > 0) {
        set_message_fmt("%s", message_text(PM_SORTING));
        auto** first = static_cast<owner_usage**>(item_at(g_usage, 0));
        // Only the pointers in the array's slots change places. The count test above keeps item_at
        // from being asked for slot 0 of an empty array.
        std::stable_sort(first, first + g_usage->count,
                         [](const owner_usage* a, const owner_usage* b) { return usage_before(a, b, g_order); });
        clear_message_line();
        menu_button buttons[3];
        // The row number is the command that usage_list_key acts on: 0 list, 1 next screen, 2
        // previous screen.
        const int labels[3][2] = {{PM_LIST, PM_LIST_USER_HELP},
                                  {MSG_NEXT_SCR, PM_NEXT_RECORDS_HELP},
                                  {MSG_PREV_SCR, PM_PREV_RECORDS_HELP}};
        for (int i = 0; i < 3; ++i) {
            buttons[i].label = labels[i][0];
            buttons[i].help = labels[i][1];
        }
        on_row(buttons, 3, 22);
        place_buttons(w, buttons, 3, 0);
        list_view* saved = save_list_view();
        set_list_view(w, 4, 20, g_usage->count, paint_usage_row);
        show_list_at(0, 1);
        result = run_list_loop(w, buttons, 3, 0, usage_list_key, 0);
        restore_list_view(saved);
    } else {
        tell_user(message_text(PM_NO_REPORTS));
        result = review_empty_list(w, false);
    }
    free_user_usage(g_usage);
    free_window(w);
    p.single_report = single;
    copy_text(p.pattern, pattern);
    copy_text(p.owner, owner);
    load_current_report(1);
    return result;
}

}  // namespace quo
