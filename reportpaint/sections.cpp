// The section list, the painter's main screen: the command groups of the
// source with the command buttons under them; the painting of one section
// range; the dialogs of Add, Remove and Others; the compile and run
// launches.
#include "reportpaint/sections.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/programs.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/groups.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/painter.h"
#include "reportpaint/parser.h"
#include "reportpaint/ui.h"
#include "reportpaint/work_files.h"

namespace quo::report {

namespace {

// Runs the painter's main screen: a scrolled list of sections, with the whole report as last
// entry, over a row of command buttons. section_list copies the groups into rows, turns the cursor
// into rp.current and rp.whole_report, and starts the command chosen. paint_section loads, parses
// and shows one section and writes back its changes, while the dialogs and launches report through
// their results or rp.redraw. That field ties it together: 0 keeps the list, 1 rebuilds it with
// the cursor kept, 2 rebuilds it from the top.
constexpr uint32_t title_flag = 0x20, label_flag = 0x20010, current_entry = 0x40020;

// A one-column scrolled list.
struct scroll_list {
    // top and cursor are indexes into the list, not screen rows; last_top and previous record what
    // was last drawn, and a last_top of -1 forces a full drawing.
    int top = 0, last_top = -1, cursor = 0, previous = 0, first_row = 2, column = 3, rows = 15;
};

// Moving above the first visible entry pulls the top along: top 5 and cursor 5 both become 4. At
// entry 0 only a message is shown.
void scroll_up(scroll_list& l)
{
    if (l.cursor == 0) {
        set_message_line(message_text(1));
        return;
    }
    --l.cursor;
    if (l.cursor < l.top) l.top = l.cursor;
}

// On the last visible row the list scrolls by one: with 15 rows, top 0 and cursor 14 become 1 and
// 15. An empty list counts as being at its end.
void scroll_down(scroll_list& l, int n)
{
    if (n == 0 || l.cursor >= n - 1) {
        set_message_line(message_text(2));
        return;
    }
    if (l.cursor == l.top + l.rows - 1) ++l.top;
    ++l.cursor;
}

// The cursor goes to the new top entry, so on the first page it simply moves to entry 0.
void scroll_page_up(scroll_list& l)
{
    if (l.cursor == 0) {
        set_message_line(message_text(1));
        return;
    }
    l.top = std::max(0, l.top - l.rows);
    l.cursor = l.top;
}

// With 20 entries and 15 rows the first call gives top 15 and cursor 15; the second finds no
// further page and puts the cursor on 19.
void scroll_page_down(scroll_list& l, int n)
{
    if (l.cursor >= n - 1) {
        set_message_line(message_text(2));
        return;
    }
    if (l.top + l.rows < n) {
        l.top += l.rows;
        l.cursor = l.top;
    } else {
        l.cursor = n - 1;
    }
}

// Turns the last click into a list entry. Window offsets are taken off first; without a window the
// click is used as it stands. A click outside the list or below its last entry returns 0 and
// leaves the cursor alone.
int scroll_pick(scroll_list& l, win_rec* w, int n, int width)
{
    const int row = events().clicked_row - (w ? w->row : 0) - l.first_row;
    const int col = events().clicked_column - (w ? w->column : 0);
    if (col < l.column || col > l.column + width || row < 0 || row >= l.rows || l.top + row >= n) return 0;
    l.cursor = l.top + row;
    return 1;
}

using row_painter = void (*)(win_rec* w, int row, int column, int index, int cursor, int width);

// Repaints everything when forced, scrolled or empty, and otherwise just the row the cursor left
// and the one it is on. The painter gets index -1 for rows past the end and must clear them, or
// old text would stay there.
void draw_scroll_list(win_rec* w, scroll_list& l, int n, bool force, row_painter paint, int width)
{
    if (force || l.top != l.last_top || n == 0) {
        for (int r = 0; r < l.rows; ++r) {
            const int index = l.top + r;
            paint(w, l.first_row + r, l.column, index < n ? index : -1, l.cursor, width);
        }
        l.last_top = l.top;
    } else {
        // The row left behind may lie outside the visible part and is then not touched.
        if (l.previous - l.top >= 0 && l.previous - l.top < l.rows)
            paint(w, l.first_row + l.previous - l.top, l.column, l.previous, l.cursor, width);
        paint(w, l.first_row + l.cursor - l.top, l.column, l.cursor, l.cursor, width);
    }
    l.previous = l.cursor;
}

// The rows of the section list: the groups and the whole report.
std::vector<command_group> rows;

// The star of a marked section takes the place of its letter; in 4GL mode screen goes before
// procedure and procedure before menu.
void section_row(win_rec* w, int row, int column, int index, int cursor, int width)
{
    clear_window_area(w, row, column - 2, 1, width + 2, 1);
    if (index < 0) return;
    const command_group& g = rows[size_t(index)];
    const rpaint_state& rp = rpaint();
    const char* mark = " ";
    if ((g.flags & group_flag::marked) && !rp.redraw)
        mark = "*";
    else if (rp.gl_mode)
        mark = g.flags & group_flag::screen ? "S" : g.flags & group_flag::procedure ? "P" : g.flags & group_flag::menu ? "M" : " ";
    print_at(w, 0, row, column - 2, mark);
    print_at(w, index == cursor ? current_entry : 0, row, column + 4, g.head.substr(0, size_t(width - 3)).c_str());
}

void show_list_title(win_rec* w)
{
    const rpaint_state& rp = rpaint();
    print_at(w, title_flag, 0, 1, message_text(rp.enquiry_mode ? RP_SECTIONS_IN_FILE : RP_SCREENS_IN_FILE));
    print_at(w, 0, 0, rp.enquiry_mode ? 18 : 17, "-");
    print_at(w, 0, 0, rp.enquiry_mode ? 20 : 19, rp.source_stem.c_str());
}

// Runs a program on the open source and returns its status, pausing for a key when that is
// negative. redraw is set because the program takes over the screen.
int launch(const char* program, const char* option)
{
    rpaint_state& rp = rpaint();
    rp.redraw = 1;
    // install_root must end in a slash, as "bin/" is joined directly to it.
    const std::string path = rp.install_root + "bin/" + program;
    // argv only borrows its pointers, so path and the source path must stay unchanged until the
    // command returns; the null entry ends the list.
    std::vector<const char*> argv{path.c_str()};
    if (option) argv.push_back(option);
    argv.push_back(rp.source_path.c_str());
    argv.push_back(nullptr);
    const int status = run_screen_command(argv.data());
    if (status < 0) ack_message();
    return status;
}

int launch_compile() { return rpaint().enquiry_mode ? launch("quosql", "-c") : launch("quocmp", "-s"); }
int launch_execute() { return rpaint().enquiry_mode ? launch("quosql", "-dn") : launch("quospl", nullptr); }

// The Multi-Paint factor: 1 to the sections left; 0 cancelled.
int ask_repeat_factor(int left)
{
    win_rec* w = new_window(nullptr, 0, 3, 80, 20, 0);
    // Without a window the factor is 1, so the section under the cursor is still painted.
    if (!w) {
        set_message_line(message_text(RP_CANT_DEFINE_WINDOW));
        return 1;
    }
    open_window(w, message_text(RP_MULTI_PAINT));
    print_at(w, label_flag, 1, 2, message_text(RP_REPEATING_FACTOR));
    char answer[4] = "1";
    const int r = accept_text(w, 0, 1, 20, answer, 2);
    free_window(w);
    if (r < 0) return 0;
    // Text that is no number reads as 0 and gives 1, as does 0 itself; 7 with 3 sections left
    // gives 3.
    const int n = std::atoi(answer);
    return n > 0 ? std::min(n, left) : 1;
}

// Lays every marked section but the one under the cursor onto the
// background layer.
bool paint_marked_background(int cursor)
{
    rpaint_state& rp = rpaint();
    // paint_section works from these shared fields, so the user's choice is kept here and put back
    // after the loop.
    const int current = rp.current, factor = rp.repeat_factor;
    const bool whole = rp.whole_report;
    bool laid = false;
    const std::vector<command_group> groups = rows;
    // Each marked section is laid singly, without the factor or the whole-report setting chosen
    // for the section to be painted.
    rp.repeat_factor = 1;
    rp.whole_report = false;
    // Stops one short of the end because the last row is the whole report, not a section.
    for (size_t i = 0; i + 1 < groups.size(); ++i) {
        if (int(i) == cursor || !(groups[i].flags & group_flag::marked)) continue;
        rp.current = int(i);
        // Mode 5 renders the section's text and returns without opening a window.
        paint_section(5);
        laid = true;
    }
    rp.current = current;
    rp.repeat_factor = factor;
    rp.whole_report = whole;
    return laid;
}

// The break fields of a before or after group: the names chosen.
std::vector<std::string> choose_break_fields()
{
    // Holds indexes into rpaint().items; picked runs parallel to it. With no candidates the
    // message appears and the window still opens, with an empty list.
    std::vector<int> candidates;
    if (!break_candidates(candidates)) set_message_line(message_text(RP_NO_BREAK_FIELDS));
    std::vector<std::string> chosen;
    const std::vector<select_item>& items = rpaint().items;
    std::vector<bool> picked(candidates.size(), false);
    win_rec* w = new_window(nullptr, 0, 21, 40, 2, 20);
    // An empty result also means that nothing was chosen, so the caller adds no group in either
    // case.
    if (!w) return chosen;
    open_window(w, nullptr);
    print_at(w, title_flag, 1, 14, message_text(RP_SELECT_FIELD_TITLE));
    menu_button buttons[3];
    buttons[0].row = 19; buttons[0].column = 3; buttons[0].label = RP_SELECT_DESELECT; buttons[0].help = RP_SELECT_DESELECT_HELP; buttons[0].id = 1;
    buttons[1].row = -1; buttons[1].label = 14; buttons[1].help = RP_NEXT_SCREEN_HELP; buttons[1].id = 2;
    buttons[2].row = -1; buttons[2].label = 15; buttons[2].help = RP_PREV_SCREEN_HELP; buttons[2].id = 3;
    scroll_list l;
    l.first_row = 3;
    l.column = 2;
    l.rows = 16;
    const int n = int(candidates.size());
    int start = 0;
    for (;;) {
        for (int r = 0; r < l.rows; ++r) {
            const int index = l.top + r;
            clear_window_area(w, l.first_row + r, l.column, 1, 32, 1);
            if (index >= n) continue;
            const std::string text = std::string(picked[size_t(index)] ? "*" : " ") + items[size_t(candidates[size_t(index)])].name;
            print_at(w, index == l.cursor || picked[size_t(index)] ? current_entry : 0, l.first_row + r, l.column, text.c_str());
        }
        const int b = choose_button(w, buttons, 3, start, 1, 0);
        if (b >= 0) start = b;
        if (b == 0 || b == key::text_double_click) {
            if (l.cursor < n) {
                // Selecting takes every field from the first to the cursor: on the third row, rows
                // 0, 1 and 2 are starred. Deselecting clears just the one row.
                if (picked[size_t(l.cursor)]) {
                    picked[size_t(l.cursor)] = false;
                } else {
                    for (int k = 0; k <= l.cursor; ++k) picked[size_t(k)] = true;
                    scroll_down(l, n);
                }
            }
        } else if (b == 1 || b == key::page_down) {
            scroll_page_down(l, n);
        } else if (b == 2 || b == key::page_up) {
            scroll_page_up(l);
        } else if (b == key::up) {
            scroll_up(l);
        } else if (b == key::down) {
            scroll_down(l, n);
        } else if (b == key::home) {
            // The loop's only way out; whatever is starred at that moment is the answer.
            break;
        }
    }
    free_window(w);
    // The names come back in list order, not in the order they were picked.
    for (int k = 0; k < n; ++k)
        if (picked[size_t(k)]) chosen.push_back(items[size_t(candidates[size_t(k)])].name);
    return chosen;
}

// Stays open for several additions until home is pressed, and returns 1 when at least one group
// was added, which makes the caller rebuild its list.
int add_command_groups()
{
    win_rec* w = new_window(nullptr, 0, 11, 21, 2, 0);
    if (!w) {
        set_message_line(message_text(RP_CANT_DEFINE_WINDOW));
        return 0;
    }
    open_window(w, nullptr);
    print_at(w, title_flag, 1, 1, message_text(RP_ADD_GROUP));
    int added = 0;
    std::vector<std::string> kinds = offered_kinds();
    scroll_list l;
    l.first_row = 3;
    l.column = 2;
    l.rows = 7;
    for (;;) {
        for (int r = 0; r < l.rows; ++r) {
            clear_window_area(w, l.first_row + r, l.column, 1, 16, 1);
            if (r < int(kinds.size()))
                print_at(w, r == l.cursor ? current_entry : 0, l.first_row + r, l.column, kinds[size_t(r)].c_str());
        }
        const int key = wait_key(w);
        if (key == key::home) break;
        const int n = int(kinds.size());
        if (key == key::up) scroll_up(l);
        if (key == key::down) scroll_down(l, n);
        if (key == key::page_up) scroll_page_up(l);
        if (key == key::page_down) scroll_page_down(l, n);
        if ((key == key::enter || key == key::carriage_return) && l.cursor < n) {
            const std::string kind = kinds[size_t(l.cursor)];
            std::vector<std::string> names;
            if (kind == "before" || kind == "after") {
                names = choose_break_fields();
                // A before or after group needs a break field; with none chosen the user is back
                // at the list and nothing is added.
                if (names.empty()) continue;
            }
            if (add_command_group(kind, names)) added = 1;
            // The kinds on offer are fetched anew after each attempt, and the list state starts
            // again at the top with the same place and size.
            kinds = offered_kinds();
            l = scroll_list{0, -1, 0, 0, 3, 2, 7};
        }
    }
    free_window(w);
    return added;
}

// The whole report is removed only after a yes. A single group is asked about when it has more
// than one line; one line goes without a question, and no lines means there is nothing to do.
int remove_command_group()
{
    rpaint_state& rp = rpaint();
    if (rp.whole_report) {
        set_message_line(message_text(RP_REMOVING_WHOLE));
        if (confirm(message_text(RP_GROUP_NOT_EMPTY), false) != 1) return 0;
        return remove_current_range();
    }
    const int lines = current_range_lines();
    if (lines == 0) return 0;
    if (lines > 1 && confirm(message_text(RP_GROUP_NOT_EMPTY), false) != 1) return 0;
    return remove_current_range();
}

// Takes digits and spaces, and changes an empty text to "0" in place, so the buffer needs room for
// two characters. "12a" passes the first test, as atoi gives 12, but fails on its letter; "-5"
// fails the first test. A refused text is emptied.
int check_setting(char* text, int message)
{
    if (!text[0] || !std::strcmp(text, "0") || std::atoi(text) > 0) {
        bool digits = true;
        for (const char* p = text; *p; ++p)
            if ((*p < '0' || *p > '9') && *p != ' ') digits = false;
        if (digits) {
            if (!text[0]) std::strcpy(text, "0");
            return field_check::accepted;
        }
    }
    text[0] = 0;
    set_message_line(message_text(message));
    return -1;
}

// Edits text copies of the settings; the report's own values change only after the dialog has been
// accepted and the numbers checked, so leaving it any other way returns 0 with nothing altered.
int edit_report_settings()
{
    rpaint_state& rp = rpaint();
    char width[8], depth[8], length[8], margin[8], font[8];
    std::snprintf(width, sizeof width, "%d", rp.width);
    std::snprintf(depth, sizeof depth, "%d", rp.depth);
    std::snprintf(length, sizeof length, "%d", rp.length);
    std::snprintf(margin, sizeof margin, "%d", rp.margin);
    // A negative default font means none and is shown as an empty field; an empty field turns back
    // into -1 at the end.
    if (rp.default_font >= 0)
        std::snprintf(font, sizeof font, "%d", rp.default_font);
    else
        font[0] = 0;
    win_rec* w = new_window(nullptr, 0, 10, 80, 13, 0);
    if (!w) {
        set_message_line(message_text(RP_CANT_DEFINE_WINDOW));
        return 0;
    }
    open_window(w, message_text(RP_OTHERS));
    print_at(w, title_flag, 1, 26, message_text(RP_NON_COMMAND));
    const int labels[5] = {RP_WIDTH_LABEL, RP_DEPTH_LABEL, RP_LENGTH_LABEL, RP_MARGIN_LABEL, RP_FONT_LABEL};
    for (int i = 0; i < 5; ++i) print_at(w, label_flag, 3 + i, 2, message_text(labels[i]));
    group_field fields[5];
    char* buffers[5] = {width, depth, length, margin, font};
    const int sizes[5] = {6, 6, 6, 4, 3};
    const int helps[5] = {RP_WIDTH_HELP, RP_DEPTH_HELP, RP_LENGTH_HELP, RP_MARGIN_HELP, RP_FONT_HELP};
    for (int i = 0; i < 5; ++i) {
        fields[i].row = 3 + i;
        fields[i].column = 17;
        fields[i].text = buffers[i];
        fields[i].buffer_size = sizes[i];
        fields[i].help = helps[i];
    }
    fields[0].check = [](char* t) { return check_setting(t, RP_INVALID_WIDTH); };
    fields[1].check = [](char* t) { return check_setting(t, RP_INVALID_DEPTH); };
    fields[2].check = [](char* t) { return check_setting(t, RP_INVALID_LENGTH); };
    fields[3].check = [](char* t) { return check_setting(t, RP_INVALID_MARGIN); };
    // Empty is allowed here, otherwise digits up to 15. Unlike the other settings, an empty font
    // is not turned into 0.
    fields[4].check = [](char* t) {
        for (const char* p = t; *p; ++p)
            if (*p < '0' || *p > '9') {
                t[0] = 0;
                set_message_line(message_text(RP_INVALID_FONT));
                return -1;
            }
        if (t[0] && std::atoi(t) > 15) {
            t[0] = 0;
            set_message_line(message_text(RP_INVALID_FONT));
            return -1;
        }
        return field_check::accepted;
    };
    menu_button buttons[2];
    buttons[0].row = 8;
    buttons[0].label = 21;
    buttons[0].help = 1021;
    buttons[1].row = 8;
    buttons[1].label = 9;
    buttons[1].help = 1009;
    // The second button leads back into the fields and the first closes the dialog with 0.
    const int result = run_field_group(w, fields, 5, buttons, 2, 0,
                                       [](win_rec* win, group_field* f, int count, int button) {
                                           if (button == 1) {
                                               enter_field_group(win, f, count, 1);
                                               return 1;
                                           }
                                           return button == 0 ? 0 : -1;
                                       },
                                       1);
    free_window(w);
    // Only the first button, end and page down accept the values.
    if (result != 0 && result != key::end && result != key::page_down) return 0;
    // Relies on field_check::accepted being 0. The call also puts "0" into fields left empty
    // before they are converted.
    if (check_setting(width, RP_INVALID_WIDTH) || check_setting(depth, RP_INVALID_DEPTH) ||
        check_setting(length, RP_INVALID_LENGTH) || check_setting(margin, RP_INVALID_MARGIN))
        return 0;
    rp.width = int16_t(std::atoi(width));
    rp.depth = int16_t(std::atoi(depth));
    rp.length = int16_t(std::atoi(length));
    // The margin is held to 178, whatever larger number was typed.
    rp.margin = int16_t(std::min(178, std::atoi(margin)));
    rp.default_font = font[0] ? int16_t(std::atoi(font)) : int16_t(-1);
    return 1;
}

}  // namespace

// Returns 1 for yes, 0 for no and -1 for cancel or another way out. Failing to open the window
// gives 0, so callers go ahead only on exactly 1. yes_first picks the button the cursor starts on.
int confirm(const char* question, bool yes_first)
{
    end_exit_all();
    // A question of 30 characters gives a window 34 wide at column 23; short ones get 24 columns
    // to hold the buttons.
    const int width = std::max<int>(24, int(std::strlen(question)) + 4);
    win_rec* w = new_window(nullptr, 0, 5, width, 9, (80 - width) / 2);
    if (!w) {
        set_message_line(message_text(RP_CANT_DEFINE_WINDOW));
        return 0;
    }
    open_window(w, "Confirm");
    print_at(w, 0, 1, 2, question);
    menu_button buttons[3];
    const int columns[3] = {2, 9, 15};
    const int labels[3] = {4, 5, 7};
    const int helps[3] = {RP_YES_HELP, RP_NO_HELP, RP_CANCEL_HELP};
    for (int i = 0; i < 3; ++i) {
        buttons[i].row = 3;
        buttons[i].column = int16_t(columns[i]);
        buttons[i].label = labels[i];
        buttons[i].help = helps[i];
    }
    const int b = choose_button(w, buttons, 3, yes_first ? 0 : 1, 1, 0);
    free_window(w);
    return b == 0 ? 1 : b == 1 ? 0 : -1;
}

// Paints the range at rp.current: -1 when its lines can't be loaded, 0 when the body can't be
// parsed, 1 when done. Mode 5 lays the text on the background layer; the other modes open the
// canvas for editing and may go round again on the same section.
int paint_section(int mode)
{
    rpaint_state& rp = rpaint();
    canvas_state& c = canvas();
    const int index = rp.current;
    for (;;) {
        rp.paint_mode = mode;
        if (!load_group_lines()) return -1;
        rp.redraw = 1;
        // Diagnostics count only while the body is parsed for editing; a background section is
        // parsed silently.
        rp.reporting = mode == 5 ? 0 : 1;
        c.margin = rp.margin;
        const int body = parse_group_body();
        rp.reporting = 0;
        if (!body) {
            rp.loaded = false;
            return 0;
        }
        if (mode == 5) {
            // The background keeps only the rendered text, so the loaded lines are given up
            // straight away.
            render_canvas_text();
            rp.loaded = false;
            return 1;
        }
        int result = 0;
        c.changed = false;
        c.error = false;
        for (;;) {
            // A window opened again at the other width keeps the changes.
            win_rec* w = new_window(nullptr, 0, 23, c.screen_width == 80 ? 80 : 132, 0, 0);
            if (!w) {
                set_message_line(message_text(RP_CANT_DEFINE_WINDOW));
                break;
            }
            open_window(w, message_text(RP_TITLE));
            rpaint_ui().canvas = w;
            result = paint_group();
            // Cleared before the window is freed, so that nothing reaches the canvas through a
            // dead pointer.
            rpaint_ui().canvas = nullptr;
            free_window(w);
            if (!canvas_width_changed()) break;
        }
        // Results 1 and 66 ask for the changes to be written; 65 does not. An error during the
        // painting holds the write back and shows a message instead.
        if ((result == 1 || result == 66) && !c.error)
            write_back_group();
        else if (c.error && (result == 1 || result == 66))
            show_message_ack("%s", message_text(RP_ERROR_UPDATING));
        rp.loaded = false;
        rp.redraw = 1;
        // 65 and 66 load and parse the section afresh, 66 after its changes have been written;
        // other results end the painting.
        if (result != 65 && result != 66) return 1;
        rp.current = index;
    }
}

// Returns 0 when home is pressed or the source has no sections. Each round rebuilds the list if
// asked, draws it, derives the current section from the cursor and waits for a button or key.
int section_list()
{
    rpaint_state& rp = rpaint();
    scroll_list l;
    rp.redraw = 2;
    std::vector<menu_button> buttons;
    struct entry {
        int label, help, id;
    };
    // The order here is the order of the buttons, and a button's index is used to find its id;
    // both lists are filled together, so the commands left out in 4GL mode don't shift the ids.
    std::vector<entry> entries = {{RP_PAINT, RP_PAINT_HELP, 1}, {RP_MULTI_PAINT, RP_MULTI_PAINT_HELP, 9}};
    if (rp.enquiry_mode) entries.push_back({RP_ADD, RP_ADD_HELP, 2});
    entries.push_back({RP_EDIT, RP_EDIT_HELP, 3});
    if (rp.enquiry_mode) entries.push_back({10, RP_REMOVE_HELP, 4});
    entries.push_back({RP_DISPLAY, RP_DISPLAY_HELP, 8});
    entries.push_back({rp.enquiry_mode ? RP_CHECK : RP_COMPILE, RP_CHECK_HELP, 5});
    entries.push_back({RP_EXECUTE, RP_EXECUTE_HELP, 6});
    if (rp.enquiry_mode) entries.push_back({RP_OTHERS, RP_OTHERS_HELP, 7});
    for (const entry& e : entries) {
        menu_button b;
        b.row = buttons.empty() ? 18 : -1;
        b.label = e.label;
        b.help = e.help;
        buttons.push_back(b);
    }
    buttons[0].column = 2;
    win_rec* w = screen().std_window;
    int start = 0;
    for (;;) {
        if (rp.redraw) {
            // The list again from the source as it is now, in the standard
            // window under the painter's title.
            open_window(w, message_text(RP_TITLE));
            clear_std_window();
            if (rp.groups.empty()) {
                show_message_ack("%s", message_text(RP_NO_SECTIONS));
                return 0;
            }
            // A working copy: marks are set on these rows and not on rp.groups, and each rebuild
            // drops them.
            rows = rp.groups;
            for (command_group& g : rows) g.flags = int16_t(g.flags & ~group_flag::marked);
            // Stands last in the list, so index n - 1 means the whole report throughout this
            // function.
            command_group whole;
            whole.head = "whole report";
            rows.push_back(whole);
            show_list_title(w);
            draw_box(w, 0, 17, 0, 6, 80);
            print_at(w, 0, 20, 2, message_text(RP_SECTION_KEYS));
            print_at(w, 0, 21, 2, message_text(rp.enquiry_mode ? RP_SELECT_SECTION : RP_SELECT_SCREEN));
            if (rp.redraw == 2) {
                l.cursor = l.top = 0;
            } else {
                // A removal may have shortened the list: cursor 9 with 8 rows left becomes 7.
                l.cursor = std::min(l.cursor, int(rows.size()) - 1);
                // Brings a cursor above the window back to about its middle: cursor 20 with 15
                // rows gives top 13.
                if (l.cursor < l.top) l.top = std::max(0, l.cursor - l.rows / 2);
            }
            rp.repeat_factor = 1;
            l.last_top = -1;
            rp.redraw = 0;
            canvas().m_option = false;
            // The background goes together with the marks, so sections laid for an earlier
            // painting don't show in the next one.
            std::memset(canvas().background, 0, sizeof canvas().background);
        }
        const int n = int(rows.size());
        draw_scroll_list(w, l, n, false, section_row, 74);
        rp.whole_report = l.cursor == n - 1;
        rp.current = rp.whole_report ? 0 : l.cursor;
        const int b = choose_button(w, buttons.data(), int(buttons.size()), start, 1, 0);
        int id = b >= 0 && b < int(entries.size()) ? entries[size_t(b)].id : -1;
        if (b >= 0) start = b;
        // The end key and a double click act like the paint button.
        if (b == key::end || b == key::text_double_click || b == -40) id = 0;
        if (id < 0) {
            if (b == key::up) scroll_up(l);
            if (b == key::down) scroll_down(l, n);
            if (b == key::page_up) scroll_page_up(l);
            if (b == key::page_down) scroll_page_down(l, n);
            if (b == key::cell_click || b == -39) scroll_pick(l, w, n, 75);
            if (b == key::home) return 0;
            continue;
        }
        // Refers into rows and holds only until the next rebuild replaces them.
        command_group& current = rows[size_t(l.cursor)];
        switch (id) {
        case 0: case 1: case 9: {
            // The factor is asked only when another section follows. With 4 sections and the
            // cursor on index 1, n is 5 and at most 3 can be taken; on the last section the factor
            // stays 1.
            if (id == 9 && l.cursor + 1 < n - 1) {
                const int factor = ask_repeat_factor(n - 1 - l.cursor);
                // Leaves the switch before anything is painted or redrawn, so the marks survive a
                // cancel.
                if (factor == 0) break;
                rp.repeat_factor = factor;
            }
            // A marked section painted by itself uses mode 2. Otherwise the other marked sections
            // are laid first: mode 4 if there were some, mode 3 if not.
            if (id != 9 && (current.flags & group_flag::marked)) {
                paint_section(2);
            } else if (paint_marked_background(l.cursor)) {
                paint_section(4);
            } else {
                paint_section(3);
            }
            rp.redraw = 1;
            break;
        }
        case 2:
            if (add_command_groups()) rp.redraw = 1;
            break;
        case 3:
            edit_section_externally();
            // The source may have been rearranged in the editor, so the old cursor position means
            // nothing and the list starts from the top.
            rp.redraw = 2;
            break;
        case 4:
            if (remove_command_group()) rp.redraw = 1;
            break;
        case 5: launch_compile(); break;
        case 6: launch_execute(); break;
        case 7:
            // The settings are written to the source only when the dialog was accepted.
            if (edit_report_settings()) rewrite_settings();
            rp.redraw = 1;
            break;
        case 8:
            // Toggles the mark; the whole-report row can't be marked.
            if (!rp.redraw && l.cursor < n - 1) current.flags = int16_t(current.flags ^ group_flag::marked);
            // The cursor has not moved, so the full drawing is forced to show the list with its
            // new mark.
            l.last_top = -1;
            break;
        default:
            set_message_line(message_text(RP_INVALID_OPTION));
            break;
        }
    }
}

}  // namespace quo
