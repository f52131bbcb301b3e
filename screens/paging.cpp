/*
 * Moves a screen through the rows of its select, by single rows or whole pages, and keeps the
 * review area in step. Three things have to agree after each move: the select's position,
 * scroll_row in the screen's state, and the lines on the window. The step routines move the first
 * two and shift the lines, while the page routines count or skip rows in the select and then
 * repaint through fill_page. Running out of rows is reported on the message line, and this may
 * lead to a question whose answer makes the caller reselect from the beginning. Screens without a
 * review area use the same entry points but hold one row only.
 */
#include "screens/paging.h"

#include "base/messages.h"
#include "base/optable/records.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "data/access/am.h"
#include "data/objects.h"
#include "data/select.h"
#include "engine/code.h"
#include "engine/operands.h"
#include "screens/neighbours.h"
#include "screens/screen_modes.h"
#include "screens/screen_state.h"

namespace quo {

namespace {

// The select's state as these routines read it: at the end, at the start,
// no current row, or positioned; each in the screen's reading direction
// when it shows the rows in reverse order.
enum class sel_at { end, start, none, row };

// With reverse reading the two ends change places, so callers can think in screen order: after the
// last row then means the start of the screen.
sel_at state_of(const select_rec* s, bool reverse)
{
    switch (get_sel_status(s)) {
    case sel_after_last: return reverse ? sel_at::start : sel_at::end;
    case sel_before_first: return reverse ? sel_at::end : sel_at::start;
    case sel_positioned: return sel_at::row;
    default: return sel_at::none;
    }
}

activation* act() { return rs().current_activation; }
select_rec* select_of() { return act() ? static_cast<select_rec*>(act()->select) : nullptr; }
win_rec* window_of() { return act() ? static_cast<win_rec*>(act()->window) : nullptr; }
// Needs a current screen, whereas the three helpers above give null when there is no activation.
screen_act& state() { return *current_screen(); }
uint32_t detail_of(uint32_t unit) { return u24_at(code_at(unit, proc_header::size), proc_header::detail_chain); }

// The window line (0-based) of review row i.
int row_line(uint32_t unit, int i)
{
    const review_area r = review_of(unit);
    return state().first_line_base + r.first_line + i * r.lines - 1;
}

// Shows the row the records hold at review row index; the opcode a display
// pass met, or 0.
int show_row(uint32_t unit, int index)
{
    // display_screen is not told the index, so scroll_row has to be set before the call.
    state().scroll_row = int16_t(index);
    return display_screen(unit, detail_of(unit));
}

// These are the opcodes that end a page fill early; fill_page treats other results as 0.
bool stops(int opcode) { return opcode == op_break || opcode == op_continue || opcode == op_exit; }

const char* message(int number) { return message_text(number); }

}  // namespace

review_area review_of(uint32_t unit)
{
    const uint8_t* u = code_at(unit, proc_header::size);
    const uint16_t options = u16_at(u, proc_header::screen_flags);
    review_area r;
    r.region = (options & proc_header::screen_review) != 0;
    r.reverse = (options & 0x0002) != 0;
    r.from_end = (options & 0x0004) != 0;
    r.grid = (options & proc_header::screen_data_grid) != 0;
    r.rows = u16_at(u, proc_header::review_rows);
    // At least one line a row, so that line arithmetic and the shift loops work for a unit that
    // gives none.
    r.lines = std::max<int>(1, u16_at(u, proc_header::review_lines));
    r.first_line = u16_at(u, proc_header::review_first_row);
    return r;
}

void mark_current_row(uint32_t unit)
{
    // The page fill flag goes even when there is no row to mark.
    if (activation* a = act()) a->flags &= ~act_page_fill;
    const review_area r = review_of(unit);
    const int i = state().scroll_row;
    if (!r.region || i < 0 || i >= r.rows) return;
    // A data grid counts its rows from 1, a plain region is addressed by window line. A scroll_row
    // of -1 or past the page has returned above, leaving the marking as it was.
    set_current_row(window_of(), nullptr, r.grid ? i + 1 : row_line(unit, i));
}

void unmark_current_row(uint32_t unit)
{
    if (review_of(unit).region) set_current_row(window_of(), nullptr, -1);
}

// Both ends are included, and first > last clears nothing; fill_page relies on that when a page is
// full. Rows 2 to 4 with 2 lines each clear 6 window lines.
void clear_scroll_rows(uint32_t unit, int first, int last)
{
    const review_area r = review_of(unit);
    if (!r.region || first > last || !window_of()) return;
    if (r.grid) {
        clear_region_rows(window_of(), nullptr, first + 1, last + 1);
        return;
    }
    const uint8_t* u = code_at(unit, proc_header::size);
    const uint16_t fg = uint16_t(get_int_operand(u24_at(u, proc_header::review_fg), 0));
    const uint16_t bg = uint16_t(get_int_operand(u24_at(u, proc_header::review_bg), 0));
    win_rec* w = window_of();
    clear_window_area_col(w, row_line(unit, first), 0, (last - first + 1) * r.lines, w->width, 0, fg, bg);
}

void scroll_rows_up(uint32_t unit)
{
    const review_area r = review_of(unit);
    if (!r.region) return;
    if (r.grid) {
        shift_region_rows(window_of(), nullptr, 1, r.rows, 1);
        return;
    }
    for (int i = 0; i < r.lines; ++i)
        shift_region_rows(window_of(), nullptr, row_line(unit, 0), row_line(unit, r.rows - 1) + r.lines - 1, 1);
}

void scroll_rows_down(uint32_t unit)
{
    const review_area r = review_of(unit);
    if (!r.region) return;
    if (r.grid) {
        shift_region_rows(window_of(), nullptr, 1, r.rows, 0);
        return;
    }
    for (int i = 0; i < r.lines; ++i)
        shift_region_rows(window_of(), nullptr, row_line(unit, 0), row_line(unit, r.rows - 1) + r.lines - 1, 0);
}

void report_paging_end(const char* text)
{
    // Copied first, since the calls below could change iserrno.
    const int error = iserrno;
    switch (error) {
    case 0:
    case 110:
    case 111:
    case -1: set_message_fmt("%s", text); return;
    case 10000: set_message_fmt("%s", message(10004)); return;
    case 10002: set_message_fmt("%s", message(10005)); return;
    case 10004: {
        activation* a = act();
        const uint32_t object = a ? u24_at(code_at(a->unit, proc_header::size), proc_header::primary_object) : 0;
        // The question is asked only for a select that a find positioned, and only when the unit
        // has no primary object or the object is held by an RDBMS.
        if (!object || (info_of(object).flags & objf::rdbms_held)) {
            set_message_fmt("%s", message(10006));
            select_rec* s = select_of();
            if (s && (s->flags & selr::found_by_find)) ask_reposition();
        }
        set_message_fmt("%s", text);
        return;
    }
    // Any other code is a real file error, so its text is added to the message.
    default: set_message_fmt("%s (%s)", text, file_error_text(error)); return;
    }
}

void report_at_start()
{
    // The scroll bar stands at 1 at the start, at 100 at the end and at 50 while a page is being
    // shown in between.
    set_region_scroll_pos(window_of(), nullptr, 1);
    report_paging_end(message(1));
}

void report_at_end()
{
    set_region_scroll_pos(window_of(), nullptr, 100);
    report_paging_end(message(2));
}

void ask_reposition()
{
    select_rec* s = select_of();
    int answer = 2;  // a screen too small for the question does not reposition
    if (screen().screen_columns >= 80 && screen().screen_lines >= 10) {
        win_rec* w = new_window(window_of(), 0, 3, 70, screen().screen_lines - 8, 5);
        if (w && open_window(w, message(10001)) == 0) {
            menu_button buttons[3];
            const int labels[3] = {1011, 1022, 10000};
            const int columns[3] = {15, 30, 49};
            for (int i = 0; i < 3; ++i) {
                buttons[i].row = 1;
                buttons[i].column = int16_t(columns[i]);
                buttons[i].label = labels[i];
            }
            for (;;) {
                // A result of 0 to 2 is the chosen button. Home and page down are tested before
                // the other keys, so they mean button 2 whichever button is current; another
                // negative key takes the current button. Anything else asks again.
                const int r = choose_button(w, buttons, 3, 0, 1, 0);
                if (r >= 0 && r <= 2) {
                    answer = r;
                    break;
                }
                if (r == key::home || r == key::page_down) {
                    answer = 2;
                    break;
                }
                if (r < 0 && screen_code().current_button >= 0 && screen_code().current_button <= 2) {
                    answer = screen_code().current_button;
                    break;
                }
            }
        }
        if (w) free_window(w);
    }
    // Answer 0 requests a new find. Answer 1 sets restart_at_end, which the step and fill routines
    // test right after reporting, so the reselect happens in the same call. Answer 2 clears both
    // flags. Answers 1 and 2 drop found_by_find, so the question does not come up again for this
    // position.
    if (answer == 0) {
        if (act()) act()->flags |= act_find_requested;
    } else if (s && answer == 1) {
        s->flags &= ~selr::found_by_find;
        s->flags |= selr::restart_at_end;
    } else if (s) {
        s->flags &= ~(selr::found_by_find | selr::restart_at_end);
    }
}

int step_row_forward(uint32_t unit, bool report)
{
    select_rec* s = select_of();
    if (!s) return 0;
    const review_area r = review_of(unit);
    // Taken before the fetch, which changes the status; the row index below depends on where the
    // select stood.
    sel_at at = state_of(s, r.reverse);
    const int direction = r.reverse ? seld::previous : seld::next;
    const bool got = fetch_filtered_row(s, direction) == 0;
    if (!got) {
        if (report) report_at_end();
        if (s->flags & selr::restart_at_end) return reselect_screen(unit, 0);
        if (at == sel_at::row) {
            // Back onto the row the screen stands on.
            fetch_filtered_row(s, r.reverse ? seld::next : seld::previous);
            at = sel_at::end;
        }
    }
    if (!r.region) return got ? 1 : 0;
    unmark_current_row(unit);
    // The index moves only when the select came from a row or from before the first one. On a page
    // of 10 rows, index 9 becomes 10, so the lines are shifted up and the index goes back to 9.
    // The new row is not painted here; that and the marking are left to the caller.
    if (got && (at == sel_at::row || at == sel_at::start)) {
        screen_act& st = state();
        if (++st.scroll_row >= r.rows) {
            scroll_rows_up(unit);
            st.scroll_row = int16_t(r.rows - 1);
        }
    }
    return got ? 1 : 0;
}

int step_row_back(uint32_t unit)
{
    select_rec* s = select_of();
    if (!s) return 0;
    const review_area r = review_of(unit);
    sel_at at = state_of(s, r.reverse);
    const int direction = r.reverse ? seld::next : seld::previous;
    const bool got = fetch_filtered_row(s, direction) == 0;
    // On failure the start is always reported. A select that stood on a row is moved back onto it,
    // so select and screen still agree.
    if (!got) {
        report_at_start();
        if (s->flags & selr::restart_at_end) return reselect_screen(unit, 0);
        if (at == sel_at::row) {
            fetch_filtered_row(s, r.reverse ? seld::previous : seld::next);
            at = sel_at::start;
        }
    }
    if (!r.region) return got ? 1 : 0;
    unmark_current_row(unit);
    // From after the last row the index also goes down by one; fill_page relies on this after
    // running out. Going above row 0 shifts the lines down and keeps the index at 0.
    if (got && (at == sel_at::row || at == sel_at::end)) {
        screen_act& st = state();
        if (--st.scroll_row < 0) {
            scroll_rows_down(unit);
            st.scroll_row = 0;
        }
    }
    return got ? 1 : 0;
}

// Only the forward step has a silent form; step_row_back reports the start by itself.
int scroll_next_row(uint32_t unit) { return select_of() ? step_row_forward(unit, false) : 0; }
int scroll_next_row_reported(uint32_t unit) { return select_of() ? step_row_forward(unit, true) : 0; }
int scroll_previous_row(uint32_t unit) { return select_of() ? step_row_back(unit) : 0; }

// Counts by moving the select, which is left on the last row counted or beyond the end. With 10
// rows a page, a current row that counts and 4 more behind it, the result is 5. The callers then
// fill in the opposite direction from that place.
int count_page_rows(uint32_t unit, int direction, int from_current)
{
    select_rec* s = select_of();
    const review_area r = review_of(unit);
    if (r.reverse) direction = direction == seld::next ? seld::previous : seld::next;
    int n = r.rows;
    if (from_current && s && get_sel_status(s) == sel_positioned) --n;
    while (n > 0 && s && fetch_filtered_row(s, direction) == 0) --n;
    return r.rows - n;
}

// One of the two fills: forward shows rows top down ending at the last row
// of the page, backward bottom up ending at row 0.
namespace {

int fill_page(uint32_t unit, int use_current, int n, bool forward)
{
    select_rec* s = select_of();
    activation* a = act();
    if (!s || !a) return -1;
    screen_act& st = state();
    const review_area r = review_of(unit);
    // The fill changes the current mode, so it is put back on both ways out, including the one
    // through reselect_screen.
    mode_entry* saved = st.current_mode;
    select_screen_mode(forward ? mode_flag::next_scr : mode_flag::prev_scr, true);
    unmark_current_row(unit);
    a->flags |= act_page_fill;
    // When the count before ran off the end there is no current row, and the first fetch in the
    // fill direction brings the outermost row instead.
    if (use_current && get_sel_status(s) != sel_positioned) use_current = 0;
    n = std::min(n, r.rows);
    // With 4 of 10 rows a forward fill uses rows 6 to 9 and clears 0 to 5; a backward fill starts
    // at row 3, goes up to 0 and clears 4 to 9.
    int index = forward ? r.rows - n : std::max(0, n - 1);
    if (n < r.rows) {
        if (forward)
            clear_scroll_rows(unit, 0, index - 1);
        else
            clear_scroll_rows(unit, n, r.rows - 1);
    }
    // Forward on a normal screen and backward on a reversed one both read next; the other two
    // cases read previous.
    const int direction = (forward != r.reverse) ? seld::next : seld::previous;
    const uint32_t object = s->nodes ? s->nodes->object : 0;
    int opcode = 0, shown = 0;
    bool ran_out = false;
    while (n > 0 && !opcode) {
        bool got;
        if (use_current) {
            use_current = 0;
            // A select for update reads the row again from the file. If that fails, n is not
            // reduced, so a fetched row takes its place on the page.
            if (s->flags & select_def::flag_for_update) {
                got = object && sel_reread(object, s, 0, 1) == 0;
                if (!got) continue;  // gone: the fill goes on fetching
            } else {
                load_sel_row(s);
                got = true;
            }
        } else {
            got = fetch_filtered_row(s, direction) == 0;
        }
        if (!got) {
            ran_out = true;
            break;
        }
        // The last row of the page is shown in the plain next mode, the others in the mode for a
        // whole screen.
        if (--n == 0) select_screen_mode(mode_flag::next, true);
        opcode = show_row(unit, index);
        if (!stops(opcode)) opcode = 0;
        ++shown;
        index += forward ? 1 : -1;
    }
    // The index is one past the last row shown, so this clears what the fill did not reach. After
    // a full page the range is empty.
    if (forward)
        clear_scroll_rows(unit, index, r.rows - 1);
    else
        clear_scroll_rows(unit, 0, index);
    if (ran_out) {
        if (forward)
            report_at_end();
        else
            report_at_start();
        if (s->flags & selr::restart_at_end) {
            st.current_mode = saved;
            return reselect_screen(unit, 0);
        }
    }
    a->flags &= ~act_page_fill;
    // Onto the last row shown; after running out the select steps back
    // onto it itself.
    if (!ran_out || shown == 0) {
        // Back from the place after the last row shown to that row; with nothing shown the index
        // already stands right.
        if (shown) index += forward ? -1 : 1;
        st.scroll_row = int16_t(index);
        mark_current_row(unit);
    } else {
        st.scroll_row = int16_t(index);
        // The select is off the end here, so the step brings it back and moves the index too.
        // After 3 rows shown forward from row 0 the index is 3, and step_row_back makes it 2.
        const bool moved = forward ? step_row_back(unit) : step_row_forward(unit, false);
        if (moved) {
            select_screen_mode(forward ? mode_flag::prev : mode_flag::next, true);
            show_row(unit, st.scroll_row);
        }
        mark_current_row(unit);
    }
    st.current_mode = saved;
    return opcode;
}

}  // namespace

int fill_page_forward(uint32_t unit, int use_current, int n) { return fill_page(unit, use_current, n, true); }
int fill_page_backward(uint32_t unit, int use_current, int n) { return fill_page(unit, use_current, n, false); }

int show_page_from_row(uint32_t unit, int use_current, int from_row)
{
    if (!select_of()) return -1;
    set_region_scroll_pos(window_of(), nullptr, 50);
    const review_area r = review_of(unit);
    if (!from_row) return fill_page_forward(unit, use_current, r.rows);
    // Counting down to the page's last row and filling upward leaves the select on the row it
    // began with, at the top. A short count leaves the rows below it cleared.
    const int n = count_page_rows(unit, seld::next, use_current);
    return fill_page_backward(unit, 1, n);
}

int show_page_to_row(uint32_t unit, int use_current, int to_row)
{
    if (!select_of()) return -1;
    set_region_scroll_pos(window_of(), nullptr, 50);
    const review_area r = review_of(unit);
    if (!to_row) return fill_page_backward(unit, use_current, r.rows);
    // The mirror case: counting up and filling downward ends on the starting row, at the bottom of
    // the page.
    const int n = count_page_rows(unit, seld::previous, use_current);
    return fill_page_forward(unit, 1, n);
}

int next_page(uint32_t unit)
{
    select_rec* s = select_of();
    if (!s) return -1;
    const review_area r = review_of(unit);
    // Without a review area a page is one row, shown only when the step found one.
    if (!r.region) return step_row_forward(unit, true) ? show_row(unit, 0) : 0;
    screen_act& st = state();
    const int forward = r.reverse ? seld::previous : seld::next;
    const int back = r.reverse ? seld::next : seld::previous;
    // Over the rows shown below the current one, onto the last row shown.
    int below = st.scroll_row >= 0 ? r.rows - 1 - st.scroll_row : 0;
    // With 10 rows and the current one at 3, six rows are passed to reach row 9. If only four
    // exist, the index stops at 7 and the select has run off the end.
    while (below > 0 && fetch_filtered_row(s, forward) == 0) {
        --below;
        ++st.scroll_row;
    }
    // The extra fetch finds the first row of the next page, which the fill then shows as its
    // current row.
    if (below == 0 && fetch_filtered_row(s, forward) == 0) return fill_page_forward(unit, 1, r.rows);
    // The last page is shown: the screen stays on its last row.
    fetch_filtered_row(s, back);
    unmark_current_row(unit);
    mark_current_row(unit);
    report_at_end();
    return 0;
}

int previous_page(uint32_t unit)
{
    select_rec* s = select_of();
    if (!s) return -1;
    const review_area r = review_of(unit);
    if (!r.region) return step_row_back(unit) ? show_row(unit, 0) : 0;
    screen_act& st = state();
    const int forward = r.reverse ? seld::previous : seld::next;
    const int back = r.reverse ? seld::next : seld::previous;
    // Back over the rows shown above the current one, onto the first row.
    int above = std::max(0, int(st.scroll_row));
    while (above > 0 && fetch_filtered_row(s, back) == 0) --above;
    // Back over a page: the first row of the page before it.
    int before = 0;
    while (before < r.rows && fetch_filtered_row(s, back) == 0) ++before;
    // Already on the first page: one fetch forward returns to its first row, and nothing is
    // repainted but the marking.
    if (before == 0) {
        fetch_filtered_row(s, forward);
        st.scroll_row = 0;
        unmark_current_row(unit);
        mark_current_row(unit);
        report_at_start();
        return 0;
    }
    if (before < r.rows) {
        // Less than a page before it: the first page, from the first row.
        open_select(s, 0, 0, 0);
        // With 4 rows before a page of 10, the screen shows rows 1 to 10 of the select, so part of
        // the old page appears again.
        const int opcode = fill_page_forward(unit, 0, r.rows);
        report_at_start();
        return opcode;
    }
    // A whole page was passed, so the select stands on the first row of the page to show.
    return fill_page_forward(unit, 1, r.rows);
}

int reselect_screen(uint32_t unit, int key)
{
    select_rec* s = select_of();
    if (!s) return 0;
    open_select(s, key, 0, 0);
    const review_area r = review_of(unit);
    if (r.region) {
        // No row is on the screen yet; the page routines set the index again.
        state().scroll_row = -1;
        // In a review area the result is the opcode of the fill, or 0; the single-row steps below
        // give 1 or 0 for a row found or not.
        return (r.reverse || r.from_end) ? show_page_to_row(unit, 1, 1) : show_page_from_row(unit, 1, 1);
    }
    activation* a = act();
    const uint32_t object = a ? u24_at(code_at(a->unit, proc_header::size), proc_header::primary_object) : 0;
    if (r.from_end && object && !(info_of(object).flags & objf::rdbms_held)) return scroll_previous_row(unit);
    return scroll_next_row_reported(unit);
}

}  // namespace quo
