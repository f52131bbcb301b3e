// The WHERE CONDITION screen (the where clause as nine lines beside the list
// of the fields a condition may name) and the WHERE CONDITIONS WIZARD (the
// clause as a grid of criteria), with the grid's cell dialogs.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/field_groups.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/menus.h"
#include "base/textwin/region_rows.h"
#include "base/textwin/screen.h"
#include "enquiry/builder.h"
#include "enquiry/criteria.h"
#include "enquiry/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/pick_list.h"
#include "enquiry/screens.h"
#include "enquiry/wizard_fields.h"
#include "enquiry/wizard_screens.h"

namespace quo {

namespace {

// Attribute passed for what is current: the title of the where lines while they have the focus,
// the heading of the grid's current column and the field name of its current row.
constexpr uint32_t highlighted = 0x40040;
// The nine lines take rows 13 to 21, between their title on row 12 and the buttons on row 22. The
// click test in edit_where_conditions relies on the same rows.
constexpr int first_where_row = 13;
// Characters of a line that can be seen and edited. Buffers are one longer for the terminating
// null, and select_field uses the same figure as its limit.
constexpr size_t where_field_width = 77;


// Rebuilds names and marks side by side, so item i of the list is field i of wizard_fields(); the
// grid depends on that to match its rows to fields. The list's current row is not touched, which
// lets the where screen refill the list after the wizard without losing its place.
void fill_field_list(pick_list& list)
{
    list.items.clear();
    list.marks.clear();
    for (const wizard_field& f : wizard_fields().fields) {
        list.items.push_back(f.name);
        list.marks.push_back(f.selected);
    }
}

// ------------------------------------------------------------ where screen

struct where_screen {
    win_rec* window = nullptr;
    where_lines lines;
    pick_list fields;
    int current = 0;       // the current line
    bool on_lines = true;  // the focus
    // Decides whether leaving the screen asks about saving.
    bool changed = false;
};

// The lines as fields: a longer line than the field holds is shown cut.
void show_where_lines(where_screen& ws)
{
    win_rec* w = ws.window;
    for (int i = 0; i < where_line_count; ++i) {
        put_padded_line(w, 0, first_where_row + i, 1, i == ws.current ? "*" : " ", 1);
        // Zero-filled and one longer than the strncpy limit, so the text stays terminated even
        // when the line is cut. The field points into this buffer, so it has to be shown within
        // the same pass of the loop.
        char buffer[where_field_width + 1] = {};
        std::strncpy(buffer, ws.lines[size_t(i)].c_str(), where_field_width);
        group_field f;
        f.row = first_where_row + i;
        f.column = 2;
        f.text = buffer;
        f.buffer_size = int(where_field_width) + 1;
        show_field_group(w, &f, 1);
    }
}

void show_focus(where_screen& ws)
{
    // The list learns here whether it has the focus, so this runs before the list is drawn.
    ws.fields.focus = !ws.on_lines;
    put_padded_line(ws.window, ws.on_lines ? highlighted : 0x20, 12, 31, message_text(ENQ_WHERE_CONDITION_TITLE), 18);
}

// Correct: the nine lines edited together; a line the field shows cut and
// the user left alone keeps its whole text.
void correct_where_lines(where_screen& ws)
{
    // The user types into copies, and ws.lines is written after the entry has been accepted, so
    // giving up leaves the lines untouched.
    char buffers[where_line_count][where_field_width + 1] = {};
    group_field fields[where_line_count];
    for (int i = 0; i < where_line_count; ++i) {
        std::strncpy(buffers[i], ws.lines[size_t(i)].c_str(), where_field_width);
        fields[i].row = first_where_row + i;
        fields[i].column = 2;
        fields[i].text = buffers[i];
        fields[i].buffer_size = int(where_field_width) + 1;
    }
    const int entered = enter_field_group(ws.window, fields, where_line_count, 0);
    // A result of 0 or page down accepts the entry; any other result drops what was typed.
    if (entered != 0 && entered != key::page_down)
        return;
    for (int i = 0; i < where_line_count; ++i) {
        std::string& line = ws.lines[size_t(i)];
        const std::string edited = right_trimmed(buffers[i]);
        // Decides whether a cut line was left alone. For a 90-character line the buffer held the
        // first 77: if those come back the same, apart from trailing blanks, the 90 stay. If they
        // differ, the edited text replaces the whole line.
        if (line.size() > where_field_width && edited == right_trimmed(line.substr(0, where_field_width)))
            continue;
        // A line with text ends in one blank, so that select_field can append a name without
        // running it into the last word. A line of blanks becomes empty.
        line = edited.empty() ? "" : edited + " ";
    }
    ws.changed = true;
}

void select_field(where_screen& ws)
{
    if (ws.fields.items.empty())
        return;
    const std::string& name = ws.fields.items[size_t(ws.fields.view.current)];
    std::string& line = ws.lines[size_t(ws.current)];
    // The blank added after the name is not counted: a 70-character line takes a name of 7
    // characters but not one of 8. When the name does not fit nothing is added; the next line
    // becomes current, if there is one, and the user has to select the field again.
    if (name.size() + line.size() > where_field_width) {
        if (ws.current == where_line_count - 1) {
            enq_message(message_text(ENQ_LAST_LINE));
        } else {
            enq_message(message_text(ENQ_MOVE_TO_NEXT_LINE));
            ++ws.current;
        }
        return;
    }
    line += name + " ";
    ws.changed = true;
}

// ----------------------------------------------------------- criteria grid

struct grid_screen {
    // Opened and freed by where_conditions_wizard; the drawing functions borrow it.
    win_rec* window = nullptr;
    // The list's current item is also the row index into the cells of criteria().
    pick_list rows;
};

void draw_criteria_header(grid_screen& gs)
{
    // Index 0 of start and width is the field name's column, and the criteria columns count from
    // 1. Those from first to last are on the screen. "OR" stands between neighbouring columns and
    // "AND" below the first one: the conditions down a column hold together, and the columns are
    // alternatives.
    const criteria_grid& g = criteria();
    win_rec* w = gs.window;
    clear_window_area(w, 2, 0, 1, screen().screen_columns, 1);
    print_at(w, 0, 2, 2, message_text(ENQ_FIELD_WORD));
    for (int i = g.first; i <= g.last; ++i) {
        if (i > g.first)
            print_at(w, 0, 2, g.start[size_t(i)] - 2, "OR");
        char heading[16];
        std::snprintf(heading, sizeof heading, "Criteria%d", i);
        put_padded_line(w, i == g.current ? highlighted : 0, 2, g.start[size_t(i)] + 1, heading, int(std::strlen(heading)));
    }
    // Centres the word under the first column shown: with a start of 25 and a width of 26 it goes
    // to 25 + 13 - 2 = 36. A result past column 79 is replaced by 70.
    int and_column = g.start[size_t(g.first)] + g.width[size_t(g.first)] / 2 - 2;
    if (and_column > 79)
        and_column = 70;
    clear_window_area(w, 20, 0, 1, screen().screen_columns, 1);
    print_at(w, 0, 20, and_column, "AND");
}

void draw_criteria_row(grid_screen& gs, win_rec* w, int row, int item)
{
    const criteria_grid& g = criteria();
    // The row is blanked before the range test, so a list row past the end of the grid comes out
    // empty.
    clear_window_area(w, row, 0, 1, screen().screen_columns, 1);
    if (item < 0 || item >= int(g.cells.size()))
        return;
    const std::vector<wizard_field>& fields = wizard_fields().fields;
    const bool current = item == gs.rows.view.current;
    // The grid may have more rows than there are fields. Such a row has no name or star, but its
    // cells are still drawn.
    const wizard_field* f = item < int(fields.size()) ? &fields[size_t(item)] : nullptr;
    put_padded_line(w, 0, row, g.start[0], f && f->selected ? "*" : " ", 1);
    put_padded_line(w, current ? highlighted : 0, row, g.start[0] + 1, f ? f->name.c_str() : "", g.width[0] - 1);
    for (int i = g.first; i <= g.last; ++i) {
        const std::string& cell = g.cells[size_t(item)][size_t(i)];
        if (!cell.empty())
            put_padded_line(w, 0, row, g.start[size_t(i)], cell_shown_text(cell, g.width[size_t(i)]).c_str(),
                            g.width[size_t(i)]);
    }
}

// Three levels of redraw: full lays the columns out again and implies the other two, header
// redraws the headings, and rows redraws the list. With none of them set nothing is drawn.
void draw_grid(grid_screen& gs, bool full, bool header, bool rows)
{
    win_rec* w = gs.window;
    if (full) {
        clear_window_area(w, 2, 0, 19, screen().screen_columns, 1);
        // Has to come before the header and the rows, which take their positions from the grid's
        // start and width.
        layout_criteria_columns();
        const criteria_grid& g = criteria();
        // Drawn once before the region is looked up, so that the list's scroll region can be
        // found; the rows are drawn again at the end with the new layout. If no region is found
        // the column marks are skipped.
        draw_pick_list(w, gs.rows, false);
        if (screen_obj* region = find_screen_obj(w, obj_type::scroll_region, gs.rows.region_id, -1, -1)) {
            // The marks are gathered first, the name column and then each shown criteria column,
            // and saved to the region in one go. Without the clear, spans from an earlier layout
            // would be carried along.
            clear_column_marks();
            mark_column_span(g.start[0], g.width[0]);
            for (int i = g.first; i <= g.last; ++i)
                mark_column_span(g.start[size_t(i)], g.width[size_t(i)]);
            save_column_marks(region);
        }
        header = rows = true;
    }
    if (header)
        draw_criteria_header(gs);
    if (rows)
        draw_pick_list(w, gs.rows, full);
}

// The grid's column under a click, or 0.
int clicked_column(const grid_screen& gs)
{
    const criteria_grid& g = criteria();
    // The click is in screen columns and the grid's starts are in window columns.
    const int column = events().clicked_column - gs.window->column;
    for (int i = g.first; i <= g.last; ++i)
        if (column >= g.start[size_t(i)] && column <= g.start[size_t(i)] + g.width[size_t(i)])
            return i;
    return 0;
}

// Correct on the current cell: a new relation in an empty one, the INPUT
// VALUE dialog on one condition, the parts dialog on several.
void correct_cell(std::string& cell, int row)
{
    if (cell.empty())
        cell = run_relation_builder(screen_builder_chooser(), row);
    else if (cell.find(and_marker) == std::string::npos)
        edit_criteria_text(cell);
    else
        edit_criteria_cell_parts(cell, row);
}

}  // namespace

// Splits the condition into parts, lets the user edit one part to a line and joins them again.
// Returns 1 when text was rewritten; on 0, after a failed split, no window or an abandoned entry,
// text is as it was.
int edit_criteria_text(std::string& text)
{
    std::vector<std::string> parts;
    if (!split_criteria_text(text, parts))
        return 0;
    // At least one line, so a text that splits into no parts still has a field to type in.
    const int n = std::max(1, int(parts.size()));
    parts.resize(size_t(n));
    // The window grows upwards and keeps its bottom on row 22: one part takes 5 rows from row 18,
    // three parts take 7 rows from row 16.
    win_rec* w = open_enq_window(n + 4, screen().screen_columns, 19 - n, 0);
    if (!w)
        return 0;
    print_at(w, 0, 1, 35, message_text(ENQ_INPUT_VALUE_TITLE));
    // The fields keep pointers into these buffers, so the vectors get their final size here and
    // must not grow before the entry is over. Of each part 76 characters are copied into 77 zeroed
    // ones, which keeps the terminating null.
    std::vector<std::vector<char>> buffers(size_t(n), std::vector<char>(77, '\0'));
    std::vector<group_field> fields(size_t(n), group_field{});
    for (int i = 0; i < n; ++i) {
        std::strncpy(buffers[size_t(i)].data(), parts[size_t(i)].c_str(), 76);
        fields[size_t(i)].row = 3 + i;
        fields[size_t(i)].column = 1;
        fields[size_t(i)].text = buffers[size_t(i)].data();
        fields[size_t(i)].buffer_size = 77;
    }
    const int entered = enter_field_group(w, fields.data(), n, 0);
    // Closed before the result is looked at, so both outcomes release the window; the typed text
    // is in the buffers and outlives it.
    free_window(w);
    if (entered != 0 && entered != key::page_down)
        return 0;
    std::vector<std::string> edited;
    for (const std::vector<char>& b : buffers)
        edited.push_back(b.data());
    join_criteria_lines(edited, text);
    return 1;
}

// Offers the conditions of one cell as a list, to correct or delete one or to add another. Returns
// 1 when the cell was rewritten and -1 when it was left alone.
int edit_criteria_cell_parts(std::string& cell, int row)
{
    std::vector<std::string> parts = split_cell_parts(cell);
    win_rec* w = open_enq_window(11, screen().screen_columns, 10, 0);
    if (!w)
        return -1;
    print_at(w, 0, 1, 30, message_text(ENQ_SELECT_EXPRESSION));
    pick_list list;
    place_pick_list(list, 3, 1, 5, 77, 1);
    list.items = parts;
    menu_button buttons[] = {button_at(9, 24, MSG_CORRECT, ENQ_CORRECT_CRITERIA_HELP, 7),
                             button_at(-1, 0, ENQ_DELETE, ENQ_DELETE_CRITERIA_HELP, 12),
                             button_at(-1, 0, ENQ_NEW_CRITERIA, ENQ_NEW_CRITERIA_HELP, 14)};
    const int chosen = run_list_dialog(w, list, buttons, 3, 7);
    free_window(w);
    const size_t index = size_t(std::clamp(list.view.current, 0, std::max(0, int(parts.size()) - 1)));
    if (chosen == 7 || chosen == key::text_double_click || chosen == 12) {
        // Worked on as a copy, so an abandoned edit or a cell that would grow too long leaves the
        // cell as it was. Deleting puts an empty string in the part's place and leaves the rest to
        // join_cell_parts.
        std::string part = parts[index];
        if (chosen == 12)
            part.clear();
        else if (!edit_criteria_text(part))
            return -1;
        // The length the cell would have: a cell of 200 whose part grows from 40 to 60 counts as
        // 220. Adding before subtracting keeps the unsigned sum from passing below zero.
        if (cell.size() + part.size() - parts[index].size() > cell_total_max) {
            enq_message(message_text(ENQ_TOTAL_CRITERIAS_TOO_LONG));
            return -1;
        }
        parts[index] = part;
        cell = join_cell_parts(parts);
        return 1;
    }
    if (chosen == 14) {
        const std::string text = run_relation_builder(screen_builder_chooser(), row);
        // An empty text means that no condition was built. The 5 is added to the two lengths
        // before the test: a cell of 200 takes a new text of 92 (297) but not one of 93 (298).
        if (text.empty() || cell.size() + text.size() + 5 >= 298)
            return -1;
        cell += and_marker + text;
        return 1;
    }
    return -1;
}

// Loads the clause into the shared criteria grid and lets the user edit it cell by cell. It works
// on a copy: lines is written on Accept or on a yes to the save question, and then 1 is returned;
// otherwise it returns 0 with lines unchanged. The wizard fields must be built before the call, as
// the rows are named from them.
int where_conditions_wizard(where_lines& lines)
{
    where_lines copy = lines;
    grid_screen gs;
    gs.window = open_enq_window(screen().screen_lines - 1, screen().screen_columns, 0, 0);
    if (!gs.window)
        return 0;
    win_rec* w = gs.window;
    print_at(w, 0, 0, 27, message_text(ENQ_WHERE_WIZARD_TITLE));
    open_criteria_grid();
    // A clause the grid cannot load ends the wizard at once; the grid is already open and has to
    // be closed on this way out too.
    if (!load_criteria_grid(copy)) {
        close_criteria_grid();
        free_window(w);
        return 0;
    }
    place_pick_list(gs.rows, 3, 1, 17, 77, 1);
    fill_field_list(gs.rows);
    // Holds a reference to gs, so gs has to stay where it is for as long as its list is drawn.
    gs.rows.draw_row = [&gs](win_rec* window, int row, int item) { draw_criteria_row(gs, window, row, item); };
    // The same grid that the drawing functions reach through criteria(), so a change made here
    // shows at the next draw.
    criteria_grid& g = criteria();
    menu_button buttons[] = {button_at(22, 17, MSG_ACCEPT, ENQ_ACCEPT_CRITERIA_HELP, 6),
                             button_at(-1, 0, ENQ_NEW_CRITERIA, ENQ_NEW_CRITERIA_HELP, 14),
                             button_at(-1, 0, MSG_CORRECT, ENQ_CORRECT_CRITERIA_HELP, 7),
                             button_at(-1, 0, ENQ_DELETE, ENQ_DELETE_CRITERIA_HELP, 12),
                             button_at(-1, 0, ENQ_LEFT, ENQ_LEFT_HELP, 10),
                             button_at(-1, 0, ENQ_RIGHT, ENQ_RIGHT_HELP, 11)};
    int result = 0;
    bool full = true, header = false, rows = false;
    for (;;) {
        draw_grid(gs, full, header, rows);
        // Cleared after each draw, so a branch below has to set the flag for whatever it changes;
        // a plain continue leaves the screen as it is.
        full = header = rows = false;
        const int code = choose_button_key(w, buttons, 6, 0, 1, 0);
        // A code from 0 up is an index into the buttons; keys are compared through code and leave
        // id at 0.
        int id = code >= 0 ? buttons[code].id : 0;
        // Without a user at the keyboard the loop has to end here, and for the same reason an
        // unanswered save question below does not start another round.
        if (code == key::home || input_not_interactive()) {
            if (!g.changed)
                break;
            const int answer = confirm_box(message_text(ENQ_SAVE_CHANGES), 1);
            if (answer < 0 && !input_not_interactive())
                continue;
            if (answer == 1) {
                build_where_from_criteria(copy);
                lines = copy;
                result = 1;
            }
            break;
        }
        if (id == 10 || code == key::left) {
            // From column 1 it wraps to the last one, which then becomes the first shown.
            // Otherwise, with first at 3, going from 4 to 3 just moves the highlight in the
            // headings, while going from 3 to 2 scrolls and needs a full redraw.
            if (g.current == 1) {
                g.current = g.first = criteria_columns;
                full = true;
            } else if (--g.current >= g.first) {
                header = true;
            } else {
                g.first = g.current;
                full = true;
            }
            continue;
        }
        if (id == 11 || code == key::right) {
            // Wraps from the last column to 1. Moving past the last column shown scrolls by one,
            // and the full redraw then lays the columns out again.
            if (g.current == criteria_columns) {
                g.current = g.first = 1;
            } else if (++g.current > g.last) {
                ++g.first;
            }
            full = true;
            continue;
        }
        if (move_pick_list(gs.rows, code)) {
            rows = true;
            continue;
        }
        if (code == key::cell_click || code == key::text_double_click) {
            if (!click_pick_list(w, gs.rows))
                continue;
            // A click on a field name changes the row and keeps the column.
            if (const int column = clicked_column(gs))
                g.current = column;
            header = rows = true;
            // A single click is finished once the cell is current; a double click goes on as
            // Correct on that cell.
            if (code != key::text_double_click)
                continue;
            id = 7;
        }
        if (code == key::end)
            id = 7;
        // Accept rebuilds the clause without a question, even when no cell was changed.
        if (id == 6) {
            build_where_from_criteria(copy);
            lines = copy;
            result = 1;
            break;
        }
        if (g.cells.empty() || (id != 7 && id != 14 && id != 12))
            continue;
        const int row = gs.rows.view.current;
        // A reference into the grid, so the dialogs below change the cell in place; the copy after
        // it is what shows whether they did.
        std::string& cell = g.cells[size_t(row)][size_t(g.current)];
        const std::string before = cell;
        // Correct, or New on an empty cell, goes to correct_cell; Delete on an empty cell does
        // nothing. On a filled cell New adds a condition. Delete clears a cell with a single
        // condition, but one with several opens the parts dialog, where the user picks the part to
        // remove.
        if (id == 7 || cell.empty()) {
            if (id != 12)
                correct_cell(cell, row);
        } else if (id == 14) {
            const std::string text = run_relation_builder(screen_builder_chooser(), row);
            if (!text.empty())
                add_cell_condition(cell, text);
        } else if (cell.find(and_marker) == std::string::npos) {
            cell.clear();
        } else {
            edit_criteria_cell_parts(cell, row);
        }
        if (cell != before) {
            g.changed = true;
            // The column just edited becomes the first one shown.
            g.first = g.current;
        }
        // Drawn again even when the cell stayed the same, because a dialog may have been opened
        // over the grid.
        full = true;
    }
    close_criteria_grid();
    free_window(w);
    return result;
}

// Runs the where screen on a copy of the clause's lines and hands them to store_where_lines on
// Accept, on a yes to the save question or after an accepted wizard. A result of 0 from it closes
// the screen; any other keeps the screen open with the lines as typed.
void edit_where_conditions()
{
    where_screen ws;
    ws.window = open_enq_window(screen().screen_lines - 1, screen().screen_columns, 0, 0);
    if (!ws.window)
        return;
    win_rec* w = ws.window;
    load_where_lines(ws.lines);
    build_wizard_fields();
    if (wizard_fields().fields.empty()) {
        enq_message(message_text(ENQ_NO_FIELDS_TO_SELECT));
        free_window(w);
        return;
    }
    place_pick_list(ws.fields, 2, 10, 9, 55, 1);
    ws.fields.name = "FIELDS";
    ws.fields.name_column = 35;
    ws.fields.marked = true;
    fill_field_list(ws.fields);
    menu_button buttons[] = {button_at(22, 5, MSG_ACCEPT, ENQ_ACCEPT_WHERE_HELP, 6),
                             button_at(-1, 0, MSG_CORRECT, MSG_HINT_CORRECT, 7),
                             button_at(-1, 0, ENQ_SELECT_FIELD, ENQ_SELECT_FIELD_HELP, 1),
                             button_at(-1, 0, MSG_PREV_SCR, ENQ_PREV_SCREEN_HELP, 4),
                             button_at(-1, 0, MSG_NEXT_SCR, ENQ_NEXT_SCREEN_HELP, 5),
                             button_at(-1, 0, ENQ_DEL_LINE, ENQ_DEL_LINE_HELP, 8),
                             button_at(-1, 0, ENQ_FLD_WHERE, ENQ_FLD_WHERE_HELP, 13),
                             button_at(-1, 0, ENQ_WIZARD, ENQ_WIZARD_HELP, 9)};
    // Asks for a complete draw of the list, at the start and again after the wizard, whose window
    // covers this one.
    bool force = true;
    for (;;) {
        show_focus(ws);
        show_where_lines(ws);
        draw_pick_list(w, ws.fields, force);
        force = false;
        const int code = choose_button_key(w, buttons, 8, 0, 1, 0);
        int id = code >= 0 ? buttons[code].id : 0;
        if (code == key::home || input_not_interactive()) {
            if (!ws.changed)
                break;
            const int answer = confirm_box(message_text(ENQ_SAVE_CHANGES), 1);
            if (answer < 0 && !input_not_interactive())
                continue;
            // Any answer but yes drops the changes and leaves.
            if (answer != 1 || store_where_lines(ws.lines) == 0)
                break;
            continue;
        }
        if (code == key::wheel_paging) {
            // The wheel scrolls the field list wherever the focus was, so the focus moves there
            // with it.
            ws.on_lines = false;
            move_pick_list(ws.fields, code);
            continue;
        }
        // Enter does what a double click does where the focus is.
        if (code == key::end)
            id = ws.on_lines ? 7 : 1;
        if (code == key::cell_click || code == key::text_double_click) {
            const int row = events().clicked_row - w->row;
            if (row >= 12 && row <= first_where_row + where_line_count - 1) {
                ws.current = std::max(row, first_where_row) - first_where_row;
                ws.on_lines = true;
                if (code == key::text_double_click)
                    id = 7;
            } else if (click_pick_list(w, ws.fields)) {
                ws.on_lines = false;
                if (code == key::text_double_click)
                    id = 1;
            }
            // A single click has done its work by moving the focus; a double click carries an id
            // and goes on.
            if (!id)
                continue;
        }
        // While the list has the focus the arrows, the page keys and the two screen buttons belong
        // to it; the buttons are passed on as page up and page down.
        if (!ws.on_lines && (code == key::up || code == key::down || code == key::page_up || code == key::page_down ||
                             id == 4 || id == 5)) {
            move_pick_list(ws.fields, id == 4 ? key::page_up : id == 5 ? key::page_down : code);
            continue;
        }
        if (ws.on_lines && (code == key::up || code == key::down)) {
            ws.current = (ws.current + (code == key::down ? 1 : where_line_count - 1)) % where_line_count;
            continue;
        }
        if (ws.on_lines && (code == key::page_up || id == 4)) {
            ws.current = 0;
            continue;
        }
        if (ws.on_lines && (code == key::page_down || id == 5)) {
            ws.current = where_line_count - 1;
            continue;
        }
        // Handled before the focus is set to the lines further down, which would undo the switch.
        if (id == 13) {
            ws.on_lines = !ws.on_lines;
            continue;
        }
        if (id == 0)
            continue;
        // What remains works on the where lines, so they get the focus, even when a field was just
        // picked from the list.
        ws.on_lines = true;
        if (id == 1) {
            select_field(ws);
        } else if (id == 7) {
            correct_where_lines(ws);
        } else if (id == 8) {
            // Deleting a line that is already empty does not count as a change, and an earlier
            // change is kept.
            ws.changed = ws.changed || !ws.lines[size_t(ws.current)].empty();
            ws.lines[size_t(ws.current)].clear();
        } else if (id == 9) {
            // Lines that fail the check do not reach the wizard; the user stays here to correct
            // them.
            if (check_where_lines(ws.lines) < 0) {
                enq_message(message_text(ENQ_ERRORS_IN_EXPRESSION));
                continue;
            }
            const int accepted = where_conditions_wizard(ws.lines);
            // The marks are read again even when the wizard was cancelled, since its field list is
            // shared with this screen.
            fill_field_list(ws.fields);
            force = true;
            if (accepted) {
                // Set before storing: if the lines are not stored the screen stays open, and
                // leaving it later still asks about them.
                ws.changed = true;
                if (store_where_lines(ws.lines) == 0)
                    break;
            }
        } else if (id == 6) {
            if (store_where_lines(ws.lines) == 0)
                break;
        }
    }
    // Each break from the loop comes through here, whether the lines were stored or dropped.
    free_field_names();
    free_window(w);
}

}  // namespace quo
