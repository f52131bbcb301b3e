/*
 * Shows a report page by page in a window, with lines held at the top, sideways moves, jumps and
 * text search. show_report opens the report, then loops: draw_page paints, choose_button waits,
 * and the command changes the position in g_viewer or calls load_page. load_page moves the spool
 * reader and has fill_page copy the page's lines into g_lines, from which drawing and searching
 * work. The reader moves on as pages are loaded, so its state and the page on the screen must be
 * changed together through load_page. XML reports go to a viewer of their own instead.
 */
#include "printmgr/viewer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "printmgr/conversion.h"
#include "printmgr/dialogs.h"
#include "printmgr/housekeeping.h"
#include "printmgr/pm_messages.h"
#include "printmgr/pm_state.h"
#include "printmgr/report_list.h"
#include "printmgr/spool_reader.h"
#include "screens/report_desc.h"
#include "screens/xml_viewer.h"

namespace quo {

namespace {

// The position on show: page is the loaded page, hold the number of its top lines that stay fixed,
// first the index in g_lines of the line shown below them, and left the first column shown.
viewer_state g_viewer;
item_array* g_lines = nullptr;  // the page's lines as plain text
win_rec* g_window = nullptr;
bool g_page_shown = false;      // a page is loaded (else the title shows none)

// Indexed by command number, not by place in the button row. The last start, 81, lies outside an
// 80-column window, which is why build_buttons has a second layout.
constexpr int button_columns[12] = {0, 9, 18, 28, 38, 43, 48, 57, 62, 68, 74, 81};

int line_count() { return g_lines ? g_lines->count : 0; }
std::string line_at(int i) { return text_at(g_lines, i); }

// Report rows: row 1 to the screen's lines less 3.
int report_rows() { return std::max(1, screen().screen_lines - 3); }
// The rows left below the held lines: 25 screen lines give 22 report rows, and a hold of 4 leaves
// 18. The minimum of 1 keeps draw_page from dividing by zero and lets each step move on.
int scroll_rows() { return std::max(1, report_rows() - g_viewer.hold); }

void clear_page_lines()
{
    free_text_list(g_lines);
    g_lines = new_item_array(24, int32_t(sizeof(char*)), 10);
}

// The page's lines from the reader's line on, up to the next page.
void fill_page()
{
    clear_page_lines();
    open_report_state& r = open_report_state_of();
    // Copied, because r refers to the live reader and its page changes while lines are read.
    const int page = r.page;
    while (r.line_length > 0) {
        // Lines above the level limit are read past but not kept, so an index in g_lines need not
        // be the line's place on the page.
        if (r.line_level <= g_viewer.level_limit)
            append_text(g_lines, line_to_text(r.line, r.line_length));
        if (read_spool_line() <= 0) {
            append_text(g_lines, message_text(PM_END_OF_REPORT));
            return;
        }
        // The line that starts the next page stays in the reader, ready to be the first line of
        // the next fill. page_broken is cleared so that it does not end that fill after one line.
        if (r.page != page || r.page_broken) {
            r.page_broken = false;
            return;
        }
    }
    // Reached when the reader holds no line, perhaps from the start; the page then consists of the
    // end mark alone.
    append_text(g_lines, message_text(PM_END_OF_REPORT));
}

// Page n loaded (the first line at the hold count); false when the report
// ends first (the page number is then the reader's).
bool load_page(int n)
{
    // On failure g_lines, first and g_page_shown keep their values, so the lines loaded before
    // stay on the screen.
    if (!go_to_page(n)) {
        g_viewer.page = std::max(1, open_report_state_of().page);
        return false;
    }
    g_viewer.page = n;
    fill_page();
    // The held lines are drawn separately, so the moving part starts just after them.
    g_viewer.first = g_viewer.hold;
    g_page_shown = true;
    return true;
}

void draw_row(int row, const std::string& text)
{
    const viewer_state& v = g_viewer;
    // A line that ends at or before the left column is shown blank, and padding to the full width
    // wipes what the row held before.
    std::string shown = int(text.size()) > v.left ? text.substr(size_t(v.left), size_t(v.width)) : "";
    shown.resize(size_t(v.width), ' ');
    put_padded_line(g_window, obj_flag::fixed_pitch, row, 0, shown.c_str(), v.width);
}

void draw_page()
{
    const viewer_state& v = g_viewer;
    const open_report_state& r = open_report_state_of();
    char title[160];
    std::snprintf(title, sizeof title, "%s %-s  -  %-s", message_text(PM_SHOW_REPORT_FILE), r.name.c_str(),
                  r.title.c_str());
    put_padded_line(g_window, 0x20, 0, 0, title, 58);
    char hold[32] = "";
    if (v.hold > 0)
        std::snprintf(hold, sizeof hold, "%s %-2d", message_text(PM_HOLD), v.hold);
    put_padded_line(g_window, 0x20, 0, 58, hold, 11);
    char where[48] = "";
    if (g_page_shown) {
        // Counts screens within the page: with 18 moving rows, a hold of 4 and first at 22, (22 -
        // 4) / 18 + 1 = 2, so page 3 is shown as 3.2.
        const int screen_number = (std::max(v.first, v.hold) - v.hold) / scroll_rows() + 1;
        std::snprintf(where, sizeof where, " %s %d.%d", message_text(PM_PAGE), v.page, screen_number);
    }
    put_padded_line(g_window, 0x20, 0, 69, where, 11);
    int row = 1;
    // Held lines come from the top of the page, then the rest from first on. Rows past the last
    // line are drawn blank to clear a longer page shown earlier.
    for (int i = 0; i < v.hold && row <= report_rows(); ++i, ++row)
        draw_row(row, i < line_count() ? line_at(i) : "");
    for (int i = std::max(v.first, v.hold); row <= report_rows(); ++i, ++row)
        draw_row(row, i < line_count() ? line_at(i) : "");
}

void say(int message) { set_message_fmt("%s", message_text(message)); }

// The screen is moved on to the first line, past the screen, that holds
// the text; the page and line come back when the report ends first.
void find_text(const std::string& text)
{
    viewer_state& v = g_viewer;
    set_message_fmt("%s", message_text(PM_SEARCHING));
    // One past the last visible line: with first and hold at 4 and 18 moving rows it is 22, or the
    // line count if that is smaller. A match before it only gives a message, so the operator must
    // move on to reach a later one.
    const int last_on_screen = std::min(line_count(), std::max(v.first, v.hold) + scroll_rows());
    for (int i = 0; i < v.hold && i < line_count(); ++i)
        if (page_line_matches(line_at(i), text)) {
            say(PM_MATCH_ON_SCREEN);
            return;
        }
    for (int i = std::max(v.first, v.hold); i < last_on_screen; ++i)
        if (page_line_matches(line_at(i), text)) {
            say(PM_MATCH_ON_SCREEN);
            return;
        }
    const int page = v.page, first = v.first;
    for (int i = last_on_screen; i < line_count(); ++i)
        if (page_line_matches(line_at(i), text)) {
            // The match becomes the first line under the held ones.
            v.first = i;
            clear_message_line();
            return;
        }
    while (load_page(v.page + 1)) {
        for (int i = 0; i < line_count(); ++i)
            if (page_line_matches(line_at(i), text)) {
                // A match inside the held lines is already visible, so the moving part starts at
                // its usual place.
                v.first = std::max(i, v.hold);
                clear_message_line();
                return;
            }
    }
    say(PM_NO_MORE_MATCH);
    // first is set after the load, because a successful load_page moves it back to the hold count.
    load_page(page);
    v.first = first;
}

// The buttons and the command of each: reports of 80 columns or less get
// the first eight; wider ones the sideways moves too, and in a window as
// wide as the report the scale.
void build_buttons(std::vector<menu_button>& buttons, std::vector<int>& commands, bool wide_report,
                   bool wide_window)
{
    static const int labels[12][2] = {
        {MSG_NEXT_SCR, PM_NEXT_SCREEN_HELP}, {MSG_PREV_SCR, PM_PREV_SCREEN_HELP}, {PM_NEXT_PAGE, PM_NEXT_PAGE_HELP},
        {PM_PREV_PAGE, PM_PREV_PAGE_HELP},   {PM_SKIP, PM_SKIP_BUTTON_HELP},      {PM_GOTO, PM_GOTO_BUTTON_HELP},
        {PM_FIND_STR, PM_FIND_BUTTON_HELP},  {PM_HOLD, PM_HOLD_BUTTON_HELP},      {PM_SCALE, PM_SCALE_TITLE},
        {PM_WINDOW, PM_WINDOW_HELP},         {PM_LEFT, PM_LEFT_HELP},             {PM_RIGHT, PM_RIGHT_HELP},
    };
    buttons.clear();
    commands.clear();
    for (int i = 0; i < (wide_report ? 12 : 8); ++i) {
        if (i == 8 && !wide_window)
            continue;
        menu_button b;
        // Directly below the report rows: on 25 lines the report takes rows 1 to 22 and the
        // buttons row 23.
        b.row = int16_t(screen().screen_lines - 2);
        b.label = labels[i][0];
        b.help = labels[i][1];
        buttons.push_back(b);
        // Keeps the command beside its button, as the two numbers part when the scale is left out:
        // the button at place 8 then stands for command 9.
        commands.push_back(i);
    }
    if (wide_window || !wide_report) {
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i].column = int16_t(button_columns[commands[i]]);
    } else {
        // The sideways moves in 80 columns: one blank between each two.
        int column = 0;
        for (menu_button& b : buttons) {
            b.column = int16_t(column);
            column += label_width(menu_label(b)) + 1;
        }
    }
}

}  // namespace

viewer_state& viewer() { return g_viewer; }

bool page_line_matches(const std::string& line, const std::string& text)
{
    // std::string::find reports an empty text at position 0, so without this test every line would
    // match.
    if (text.empty())
        return false;
    return lower_text(line).find(lower_text(text)) != std::string::npos;
}

void move_window_columns(viewer_state& v, int step)
{
    // Step 0 moves on by 70, leaving 10 of 80 columns in common, and returns to 0 once the right
    // edge is in view. At a report width of 200 the left column goes 0, 70, 121 (140 cut back to
    // 200 - 79), then 0.
    if (step == 0)
        v.left = v.left + 80 < v.report_width ? v.left + 70 : 0;
    else
        v.left += step;
    // std::clamp needs an upper bound no lower than 0, which narrow reports would not give; they
    // stay at the left edge.
    if (v.report_width >= 80)
        v.left = std::clamp(v.left, 0, v.report_width - 79);
    else
        v.left = 0;
}

int show_xml_report()
{
    const open_report_state& r = open_report_state_of();
    report_desc d;
    // The path and page count are taken while the report is still open. The result is 1 only if
    // the viewer started, and end_report_viewer is called only then.
    d.spool_name = local_report_path();
    d.page_count = r.page_count;
    close_spool_file();
    if (d.spool_name.empty() || start_report_viewer(d) != 0)
        return 0;
    end_report_viewer(d);
    return 1;
}

int show_report(bool wide)
{
    pm_state& p = pm();
    report_list* l = report_lists().list;
    report_entry* e = l ? report_at(l->current) : nullptr;
    set_viewer_page_text();
    if (!e || open_report(e->name, true, true) < 0)
        return -1;
    open_report_state& r = open_report_state_of();
    r.ff_paging = false;
    r.count_length = 9999;
    if (r.xml)
        return show_xml_report();
    if (p.list_window && !p.detail_window && ask_start_page() == -1)
        return -1;
    viewer_state& v = g_viewer;
    // Each viewing starts afresh: the hold, position and sideways shift of the last report are
    // dropped.
    v = viewer_state{};
    v.level_limit = std::atoi(p.prompts.level);
    v.report_width = r.width > 0 ? r.width : 80;
    // A wide window needs the caller's wish, a wide screen and a report over 80 columns. A
    // 120-column report gets a window of 120 without column scrolling, one of 200 gets 132 with
    // it.
    if (wide && p.wide_screen && v.report_width > 80) {
        v.width = std::min(v.report_width, 132);
        v.column_scroll = v.report_width > 132;
        v.scale = std::atoi(p.scale);
    } else {
        v.width = 80;
        v.column_scroll = true;
        v.scale = 100;
    }
    g_window = new_window(nullptr, 0, 23, v.width, 0, 0);
    if (!g_window) {
        set_message_fmt("%s", message_text(PM_CANT_ALLOCATE_WINDOW));
        return -1;
    }
    set_screen_name(g_window, "bin/quoprint", "type_file");
    open_window(g_window, message_text(PM_SHOW));
    g_page_shown = false;
    // Made before the load because a failed load_page never reaches fill_page; draw_page then
    // finds an empty list and shows no page number.
    clear_page_lines();
    load_page(std::max(1, std::atoi(p.request.from_page)));
    std::vector<menu_button> buttons;
    std::vector<int> commands;
    build_buttons(buttons, commands, v.report_width > 80, v.width > 80);
    int chosen = 0;
    for (;;) {
        draw_page();
        const int code = choose_button(g_window, buttons.data(), int(buttons.size()), chosen, 1, 0);
        // Codes from 0 up are places in the button row and are turned into commands; negative ones
        // are keys and pass unchanged, apart from the two page keys below.
        int command = code >= 0 ? commands[size_t(code)] : code;
        if (code == key::page_down)
            command = 0;
        else if (code == key::page_up)
            command = 1;
        if (code >= 0)
            chosen = code;
        switch (command) {
        case 0:
            // With 60 lines, a hold of 4 and 18 moving rows, first goes 4, 22, 40, 58; then 58 +
            // 18 is past the end and the next page is loaded.
            if (std::max(v.first, v.hold) + scroll_rows() < line_count())
                v.first = std::max(v.first, v.hold) + scroll_rows();
            else
                load_page(v.page + 1);
            break;
        case 1:
            if (v.first <= v.hold)
                say(PM_START_OF_PAGE);
            v.first = std::max(v.hold, v.first - scroll_rows());
            break;
        case 2:
            open_report_state_of().new_page_pending = true;
            load_page(v.page + 1);
            break;
        case 3:
            if (v.page <= 1) {
                say(PM_START_OF_REPORT);
            } else {
                open_report_state_of().running_level = 0;
                load_page(v.page - 1);
            }
            break;
        case 4:
            // The prompt starts at 0, so confirming it unchanged skips nothing. Negative numbers
            // go back: from page 8 of 10, a skip of 5 ends at 10 and one of -20 at 1.
            copy_text(p.prompts.skip, "0");
            if (ask_skip_pages() != -1) {
                const int n = std::atoi(p.prompts.skip);
                if (n != 0) {
                    const int last = r.page_count > 0 ? r.page_count : 1;
                    load_page(std::clamp(v.page + n, 1, std::max(1, last)));
                }
            }
            break;
        case 5:
            std::snprintf(p.prompts.goto_page, sizeof p.prompts.goto_page, "%d", v.page);
            if (ask_goto_page() != -1) {
                const int n = std::atoi(p.prompts.goto_page);
                // An unchanged number is not loaded again, which would lose the position within
                // the page.
                if (n != v.page)
                    load_page(std::max(1, n));
            }
            break;
        case 6:
            if (ask_find_text() != -1 && p.prompts.find[0])
                find_text(p.prompts.find);
            break;
        case 7:
            std::snprintf(p.prompts.hold, sizeof p.prompts.hold, "%d", v.hold);
            if (ask_hold_lines() != -1) {
                v.hold = std::clamp(std::atoi(p.prompts.hold), 0, 20);
                // Raising the hold pushes first down so that held lines are not shown twice.
                // Lowering it leaves first alone, and the released lines come back by scrolling
                // up.
                if (v.first < v.hold)
                    v.first = v.hold;
            }
            break;
        case 8: {
            const int before = std::atoi(p.scale);
            if (ask_scale() != -1 && std::atoi(p.scale) != before) {
                v.scale = std::atoi(p.scale);
                clear_window(g_window);
            }
            break;
        }
        case 9:
            move_window_columns(v, 0);
            break;
        case 10:
            move_window_columns(v, -10);
            break;
        case 11:
            move_window_columns(v, 10);
            break;
        case key::down:
            // The same test as for the next screen, but moving by one line stops at the end of the
            // page instead of loading another.
            if (std::max(v.first, v.hold) + scroll_rows() < line_count())
                ++v.first;
            else
                say(PM_END_OF_PAGE);
            break;
        case key::up:
            if (v.first > v.hold)
                --v.first;
            else
                say(PM_START_OF_PAGE);
            break;
        default:
            break;
        }
        // Tested outside the switch, where break leaves the loop and not just the switch.
        if (code == key::home)
            break;
    }
    free_text_list(g_lines);
    {
        // remove_reports runs with the tag mode at 0, and the mode is put back afterwards. The
        // list is looked up again for that, as the pointer taken before the call may no longer
        // hold.
        report_list* list = report_lists().list;
        const int16_t tag_mode = list ? list->tag_mode : 0;
        if (list)
            list->tag_mode = 0;
        remove_reports(true);
        if (report_lists().list)
            report_lists().list->tag_mode = tag_mode;
    }
    free_window(g_window);
    g_window = nullptr;
    return 0;
}

}  // namespace quo
