/*
 * Turns each editing command on the canvas into a change of the source text and then has the lines
 * rebuilt, so the canvas follows from the text and not the other way round. A command finds the
 * statement behind the item under the cursor, works out the new text or column and calls the
 * rewriting functions at that position. Where several statements change, the edits are first
 * collected and then applied from the end backwards. Transfer and swap take two calls, and the
 * position found by the first is kept in the shared edit state, so the text must not change
 * between them.
 */
#include "reportpaint/canvas_edit.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/messages.h"
#include "base/textwin/entry.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/text_update.h"
#include "reportpaint/ui.h"
#include "reportpaint/work_files.h"

namespace quo::report {

namespace {

edit_state state;

struct located {
    int line = 0, col = 0;
    int stmt_line = 0, stmt_col = 0;  // the print statement's start
};

bool locate(uint16_t ref, located& at)
{
    // Clears the key to force a new walk, since the text may have changed since the last search.
    // The walk also refreshes walk()'s statement, picture and attribute fields, which some callers
    // read straight afterwards.
    walk().found_key = 0;
    if (!find_statement(index_of(ref), kind_of(ref))) return false;
    const walk_state& w = walk();
    at.line = w.found_line;
    at.col = w.found_col;
    at.stmt_line = kind_of(ref) == item_kind::skip ? w.found_line : w.stmt_line;
    at.stmt_col = kind_of(ref) == item_kind::skip ? w.found_col : w.stmt_col;
    return true;
}

// Edits of several statements are applied from the end of the text
// backwards, so that the positions found before hold for each.
struct pending {
    int line, col;
    std::function<void()> apply;
};
// An edit shifts only the text behind it. Edits at (3,0), (10,5) and (10,20) run as (10,20),
// (10,5), (3,0). The stable sort keeps edits at one position in the order they were added.
void apply_all(std::vector<pending>& edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const pending& a, const pending& b) {
        return a.line != b.line ? a.line > b.line : a.col > b.col;
    });
    for (pending& e : edits) e.apply();
}

// The text goes through "%s", so that a percent sign in it is not read as a format.
void message(int number) { canvas_message("%s", message_text(number)); }

std::string skip_text(int count) { return count > 1 ? "\tskip " + std::to_string(count) : std::string("\tskip"); }

// Canvas columns count from 0 and include the margin; source columns count from 1 without it. With
// a margin of 5, canvas column 14 is written as 10.
int source_column(int canvas_col) { return canvas_col - canvas().margin + 1; }

bool blank(const std::string& t) { return t.find_first_not_of(" \t\r") == std::string::npos; }

// A new line at an index; it takes the ending of the line before. A last
// line without an ending gets one first (and the new line is the one
// without).
int insert_line(int index, const std::string& text)
{
    std::vector<rp_line>& lines = rpaint().lines;
    // An index outside the text is brought to its start or end, so the returned index can differ
    // from the one asked for.
    index = std::max(0, std::min(index, int(lines.size())));
    rp_line line;
    line.text = text;
    if (index > 0) {
        rp_line& before = lines[size_t(index - 1)];
        if (before.ending.empty()) {
            // The former last line now has a successor and needs an ending: the first line's
            // "\r\n" if the text uses it there, else "\n".
            before.ending = lines.size() > 1 && lines[0].ending == "\r\n" ? "\r\n" : "\n";
            line.ending = index == int(lines.size()) ? "" : before.ending;
        } else {
            line.ending = before.ending;
        }
    } else if (!lines.empty()) {
        line.ending = lines[0].ending.empty() ? "\n" : lines[0].ending;
    }
    // The insertion can move the lines in memory, so references into the vector, such as before,
    // must not be used after it.
    lines.insert(lines.begin() + index, line);
    return index;
}

// A new line at a place of the text: before the line when only blanks
// stand before the place, else after the line, which is split there.
int insert_at(insert_point at, const std::string& text)
{
    std::vector<rp_line>& lines = rpaint().lines;
    if (at.line >= int(lines.size())) return insert_line(int(lines.size()), text);
    std::string& t = lines[size_t(at.line)].text;
    const size_t col = std::min<size_t>(size_t(std::max(at.col, 0)), t.size());
    // Only blanks stand before the place, so the line stays whole and moves down.
    if (blank(t.substr(0, col))) return insert_line(at.line, text);
    const std::string rest = t.substr(col);
    if (!blank(rest)) {
        t.erase(col);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
        // The rest goes in first and the new line then at the same index, which pushes the rest
        // below it. Splitting "print a print b" before the second print leaves "print a", the new
        // line, then "print b".
        insert_line(at.line + 1, "\t\t" + rest);
    }
    return insert_line(at.line + 1, text);
}

uint16_t cell_at(int row, int col) { return canvas().cells[row][col]; }

bool is_item(uint16_t ref) { return kind_of(ref) == item_kind::text || kind_of(ref) == item_kind::expr; }

int skip_first_row(uint16_t ref)
{
    // place_item gives a skip whole rows, so looking at column 0 is enough. The result is -1 when
    // no row shows the skip there.
    for (int r = 0; r < canvas_rows; ++r)
        if (cell_at(r, 0) == ref) return r;
    return -1;
}

// The skip statements written with "to" below a row, each moved by n.
void move_skips_below(int row, int n, std::vector<pending>& edits)
{
    canvas_state& c = canvas();
    for (size_t i = 0; i < c.skips.size(); ++i) {
        // A skip with "to" names a fixed report line and has to follow when lines above it come or
        // go. Plain skips count from where they stand and need no change.
        if (!(c.skips[i].flags & skip_to_form) || (c.skips[i].flags & item_deleted)) continue;
        const uint16_t ref = uint16_t(item_kind::skip | i);
        if (skip_first_row(ref) <= row) continue;
        located at;
        if (!locate(ref, at)) continue;
        // Only records the change; the position holds as long as apply_all runs before any other
        // edit of the text.
        edits.push_back({at.line, at.col, [at, n] { rewrite_skip_count(at.line, at.col, n, true); }});
    }
}

void finish()
{
    canvas().changed = true;
    rebuild_lines();
}

// The position of the statement after the print (or skip) at a place.
insert_point after_statement(int line, int col)
{
    insert_point p;
    next_statement_at(line, col, p.line, p.col);
    return p;
}

bool removes_row(int row, uint16_t ref)
{
    for (int col = 0; col < canvas_cols; ++col) {
        const uint16_t r = cell_at(row, col);
        // Anything else on the row, or another item stacked under this one, keeps the line in
        // being, so no replacement skip is needed.
        if (r != 0 && r != ref) return false;
        if (r == ref && canvas().occupants[row][col].count > 1) return false;
    }
    return true;
}

// Removes an item's text; a report line left without anything keeps its
// place through a one-line skip statement.
bool remove_item(uint16_t ref)
{
    canvas_state& c = canvas();
    const int row = c.row;
    // Asked before the deletion, while the cells still show the item.
    const bool last_on_row = removes_row(row, ref);
    located at;
    if (!locate(ref, at)) return false;
    const size_t before = rpaint().lines.size();
    // Copied, because the comparison below needs the line as it was before the deletion.
    const std::string stmt_line = rpaint().lines[size_t(at.stmt_line)].text;
    // Has to run while the item is still the head of its stack, so before the text is rebuilt.
    follow_shown_head(ref, std::string());
    delete_print_item(at.line, at.col);
    if (last_on_row && !c.error) {
        // A line the deletion emptied went; the skip takes its place.
        if (rpaint().lines.size() < before)
            insert_at({at.stmt_line, 0}, skip_text(1));
        else if (rpaint().lines[size_t(at.stmt_line)].text != stmt_line)
            insert_at({at.stmt_line, at.stmt_col}, skip_text(1));
    }
    finish();
    return true;
}

}  // namespace

edit_state& edits() { return state; }

uint16_t cursor_ref() { return cell_at(canvas().row, canvas().col); }

// The rows of a skip are not blank in this sense, as its reference fills their cells.
bool row_is_blank(int row)
{
    for (int col = 0; col < canvas_cols; ++col)
        if (cell_at(row, col)) return false;
    return true;
}

bool place_character(char ch)
{
    canvas_state& c = canvas();
    const int n = state.repeat;
    const int row = c.row, col = c.col;
    const uint16_t ref = cell_at(row, col);
    auto step = [&] {
        // The cursor advances only for a single character; after a repeated one it stays at the
        // start.
        if (n == 1) cursor_right();
        return true;
    };
    if (kind_of(ref) == item_kind::expr) {
        message(RP_INVALID_POSITION);
        return false;
    }
    auto quote_refused = [&](const literal_item& it) {
        // A literal cannot hold the quote that encloses it, but the other kind is accepted.
        const bool single = it.flags & literal_flag::single_quote;
        if ((single && ch == '\'') || (!single && ch == '"')) {
            message(RP_CANT_PLACE);
            return true;
        }
        return false;
    };
    if (kind_of(ref) == item_kind::text) {
        const literal_item& it = c.texts[size_t(index_of(ref))];
        // A repeated literal is one character with a count, so a different character has no place
        // in it.
        if ((it.flags & literal_flag::repeat) && !it.text.empty() && ch != it.text[0]) {
            canvas_message(" %s '%c'", message_text(RP_LINE_MUST_BE_ALL), it.text[0]);
            return false;
        }
        if (quote_refused(it)) return false;
        const int start = run_start(row, col);
        const int end = start + run_length(row, start);
        // The text grows by one cell to the right, and that cell has to exist and be free.
        if (end >= canvas_cols || cell_at(row, end) != 0) {
            message(RP_NO_ROOM);
            return false;
        }
        std::string text = it.text;
        // Inserted before the character under the cursor: X typed on the B of "AB" gives "AXB".
        text.insert(size_t(std::min<int>(col - start, int(text.size()))), 1, ch);
        located at;
        if (!locate(ref, at)) return false;
        rewrite_text_literal(at.line, at.col, text);
        follow_shown_head(ref, text);
        finish();
        return step();
    }
    const uint16_t left = col > 0 ? cell_at(row, col - 1) : 0;
    const uint16_t right = col + 1 < canvas_cols ? cell_at(row, col + 1) : 0;
    bool L = kind_of(left) == item_kind::text, R = kind_of(right) == item_kind::text;
    // A blank away from any text only moves the cursor; no literal is written for it.
    if (ch == ' ' && !L && !R) return step();
    // A repeated character becomes a literal of its own and is not joined to its neighbours.
    if (n > 1) L = R = false;
    if (L) {
        const literal_item& l = c.texts[size_t(index_of(left))];
        // A repeated neighbour takes the character only if it is the same one, and then the text
        // on the other side is not merged into it.
        if (l.flags & literal_flag::repeat) {
            if (ch == l.text[0])
                R = false;
            else
                L = false;
        }
    }
    if (R) {
        const literal_item& r = c.texts[size_t(index_of(right))];
        if (r.flags & literal_flag::repeat) {
            if (ch == r.text[0])
                L = false;
            else
                R = false;
        }
    }
    if (L || R) {
        const literal_item& target = c.texts[size_t(index_of(L ? left : right))];
        if (quote_refused(target)) return false;
        std::vector<pending> edits;
        located la, ra;
        if (L && !locate(left, la)) return false;
        if (R && !locate(right, ra)) return false;
        if (L) {
            // Between two texts the character joins them: "AB", C and "DE" become "ABCDE" in the
            // left literal, and the right item is deleted. Both were located beforehand, so either
            // can be edited first.
            std::string joined = c.texts[size_t(index_of(left))].text + ch;
            if (R) joined += c.texts[size_t(index_of(right))].text;
            edits.push_back({la.line, la.col, [la, joined] { rewrite_text_literal(la.line, la.col, joined); }});
            follow_shown_head(left, joined);
            if (R) edits.push_back({ra.line, ra.col, [ra] { delete_print_item(ra.line, ra.col); }});
        } else {
            const std::string text = std::string(1, ch) + c.texts[size_t(index_of(right))].text;
            // The character goes in front of the right text, so the item starts one column
            // earlier, at the cursor. Both rewrites use the same position and are kept in one
            // edit.
            edits.push_back({ra.line, ra.col, [ra, text, col] {
                                 rewrite_column(ra.line, ra.col, col);
                                 rewrite_text_literal(ra.line, ra.col, text);
                             }});
        }
        if (!L) follow_shown_head(right, std::string(1, ch) + c.texts[size_t(index_of(right))].text);
        apply_all(edits);
        finish();
        return step();
    }
    // A new literal is written in double quotes, so it cannot consist of one.
    if (ch == '"') {
        message(RP_CANT_PLACE);
        return false;
    }
    if (rpaint().lines.size() > 497) {
        message(RP_MEMORY_FULL);
        return false;
    }
    // The limits are tested before anything is inserted, so a refusal here leaves the text as it
    // was.
    if (free_text_slot() >= max_texts) {
        message(RP_NO_MORE_DISPLAY_LINES);
        return false;
    }
    const int line = insert_statement_line();
    if (line < 0) return false;
    // The count is held to the 180 columns of the canvas: a repeat of 5 gives 5"-", and a repeat
    // of 200 gives 180"-".
    const std::string literal = (n > 1 ? std::to_string(std::min(n, 180)) : std::string()) + "\"" + ch + "\"";
    // The new line ends ready for an item, either after the print keyword or as a continuation, so
    // the literal is simply appended.
    rpaint().lines[size_t(line)].text += literal + " in col " + std::to_string(source_column(col));
    finish();
    return step();
}

// Returns the index of a new line to which the caller appends the item's text, or -1. A blank row
// gets a new print statement, a skip is split around one, and a row with items has its existing
// statement continued.
int insert_statement_line()
{
    canvas_state& c = canvas();
    const int row = c.row;
    int last = -1;
    for (int col = canvas_cols - 1; col >= 0; --col)
        if (cell_at(row, col)) {
            last = col;
            break;
        }
    if (last < 0) {
        insert_point at;
        if (!find_insert_point(row, at)) return -1;
        return insert_at(at, "\tprint ");
    }
    const uint16_t ref = cell_at(row, last);
    if (kind_of(ref) == item_kind::skip) {
        const skip_item& skip = c.skips[size_t(index_of(ref))];
        // Counts the rows of the skip from the cursor's row down. For a skip of 5 on rows 3 to 7
        // and the cursor on row 5 this is 3, so 2 rows stay above, the print takes row 5 and a
        // skip of 2 follows.
        int k = 0;
        while (row + k < canvas_rows && cell_at(row + k, 0) == ref) ++k;
        located at;
        if (!locate(ref, at)) return -1;
        insert_point point{at.line, at.col};
        if (k >= skip.lines) {
            // The skip goes; when its line went with it, the print takes
            // the line's place (the next line's text stays whole).
            const size_t lines = rpaint().lines.size();
            delete_print_item(at.line, at.col);
            if (rpaint().lines.size() < lines) point.col = 0;
        } else {
            // The first part keeps the rows above the cursor, and the print goes after it.
            rewrite_skip_count(at.line, at.col, -k, true);
            point = after_statement(at.line, at.col);
        }
        const int line = insert_at(point, "\tprint ");
        // The print itself uses one of the k rows; only the others need a second skip.
        if (k > 1) insert_line(line + 1, skip_text(k - 1));
        return line;
    }
    // The nearest item at or left of the cursor, else the nearest right.
    uint16_t item = 0;
    bool right_of_cursor = false;
    // The item at or left of the cursor is preferred, so that the new item follows it in the
    // statement.
    for (int col = c.col; col >= 0 && !item; --col)
        if (is_item(cell_at(row, col))) item = cell_at(row, col);
    for (int col = c.col + 1; col < canvas_cols && !item; ++col)
        if (is_item(cell_at(row, col))) {
            item = cell_at(row, col);
            right_of_cursor = true;
        }
    located at;
    if (!item || !locate(item, at)) return -1;
    const walk_state& w = walk();
    insert_point point;
    int start_line = 0, start_col = 0;
    item_extent(at.line, at.col, start_line, start_col, point.line, point.col);
    // The new item has to come before the no-new-line clause, which belongs to the statement as a
    // whole. Otherwise it goes before an item to the right or after one to the left.
    if (w.nnl_line >= 0) {
        point = {w.nnl_line, w.nnl_col};
    } else if (right_of_cursor) {
        point = {start_line, start_col};
    }
    return insert_at(point, "\t\t");
}

bool find_insert_point(int row, insert_point& at)
{
    int found_row = -1;
    uint16_t ref = 0;
    // Looks upwards for the nearest row in use and takes its rightmost item; the new statement
    // belongs behind that item's statement.
    for (int r = row - 1; r >= 0 && found_row < 0; --r)
        for (int col = canvas_cols - 1; col >= 0; --col)
            if (cell_at(r, col)) {
                found_row = r;
                ref = cell_at(r, col);
                break;
            }
    int gap = 0;
    if (found_row >= 0) {
        located l;
        if (!locate(ref, l)) return false;
        at = after_statement(l.stmt_line, l.stmt_col);
        // The blank rows in between have to be written out. For row 9 with the last used row 5 the
        // gap is 3, and a skip of 3 goes in first.
        gap = row - found_row - 1;
    } else {
        // Nothing above can serve as an anchor, so the user gives the line; a negative answer ends
        // the command. All rows above the cursor then count as the gap.
        const int n = prompt_line_number();
        if (n < 0) return false;
        at = {n, 0};
        gap = row;
    }
    if (gap > 0) {
        const int line = insert_skip_statement(at, gap);
        if (line < 0) return false;
        at = {line, 0};
    }
    return true;
}

int insert_skip_statement(insert_point at, int count)
{
    if (rpaint().lines.size() >= 498) {
        message(RP_MEMORY_FULL);
        return -1;
    }
    if (free_skip_slot() >= max_skips) {
        message(RP_NO_MORE_SKIPS);
        return -1;
    }
    // Returns the line after the new skip, which is where the following statement goes.
    return insert_at(at, skip_text(count)) + 1;
}

// A skip of 5 shrunk by 2 becomes 3; shrunk by 5 or more it is deleted. The lines are not rebuilt
// here, so that remains for the caller.
bool shrink_skip_item(int index, int n)
{
    located at;
    const uint16_t ref = uint16_t(item_kind::skip | index);
    if (!locate(ref, at)) return false;
    if (n < canvas().skips[size_t(index)].lines)
        return rewrite_skip_count(at.line, at.col, -n, true);
    return delete_print_item(at.line, at.col);
}

bool delete_character()
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    if (kind_of(ref) != item_kind::text) return false;
    const literal_item& it = c.texts[size_t(index_of(ref))];
    // Taking the last character would leave an empty literal, so the whole item is removed
    // instead.
    if (it.text.size() <= 1) return remove_item(ref);
    const int start = run_start(c.row, c.col);
    std::string text = it.text;
    // The index is the distance from the start of the run: with "TOTAL" starting at column 10 and
    // the cursor at 12, the second T goes.
    text.erase(size_t(std::min<int>(c.col - start, int(text.size()) - 1)), 1);
    located at;
    if (!locate(ref, at)) return false;
    rewrite_text_literal(at.line, at.col, text);
    follow_shown_head(ref, text);
    finish();
    return true;
}

bool delete_text_item()
{
    const uint16_t ref = cursor_ref();
    if (kind_of(ref) != item_kind::text) return false;
    // The cursor moves to the start of the run first, where the stack of the item is kept.
    canvas().col = run_start(canvas().row, canvas().col);
    return remove_item(ref);
}

bool delete_expression()
{
    const uint16_t ref = cursor_ref();
    if (kind_of(ref) != item_kind::expr) return false;
    canvas().col = run_start(canvas().row, canvas().col);
    return remove_item(ref);
}

bool delete_canvas_line()
{
    canvas_state& c = canvas();
    const int row = c.row;
    if (row_is_blank(row)) {
        message(RP_NOTHING_TO_REMOVE);
        return false;
    }
    std::vector<pending> edits;
    for (int col = 0; col < canvas_cols; ++col) {
        const uint16_t ref = cell_at(row, col);
        if (kind_of(ref) == item_kind::skip) {
            located at;
            if (locate(ref, at)) {
                const int lines = c.skips[size_t(index_of(ref))].lines;
                edits.push_back({at.line, at.col, [at, lines] {
                                     // A skip loses one line, and one of a single line is deleted.
                                     if (lines > 1)
                                         rewrite_skip_count(at.line, at.col, -1, true);
                                     else
                                         delete_print_item(at.line, at.col);
                                 }});
            }
            // The skip owns the rest of the row, so there is nothing more to collect.
            break;
        }
        if (is_item(ref) && (col == 0 || cell_at(row, col - 1) != ref)) {
            // Goes through the whole stack at the first cell of the run; deleting just the shown
            // item would bring the next one into view and keep the line.
            for (const cell_entry* e = c.occupants[row][col].head; e; e = e->next) {
                located at;
                if (locate(uint16_t(e->code), at))
                    edits.push_back({at.line, at.col, [at] { delete_print_item(at.line, at.col); }});
            }
        }
    }
    // Positions for the fixed skips are collected before any edit runs, as they refer to the
    // unchanged text.
    move_skips_below(row, -1, edits);
    apply_all(edits);
    finish();
    return true;
}

bool open_canvas_line(bool above, int n)
{
    canvas_state& c = canvas();
    const int row = c.row;
    const int first_new = above ? row : row + 1;
    if (first_new >= canvas_rows) {
        ring_bell();
        return false;
    }
    uint16_t ref = 0;
    // Above, the leftmost item leads to the start of its statement; below, the rightmost one leads
    // to the place after its statement.
    if (above) {
        for (int col = 0; col < canvas_cols && !ref; ++col) ref = cell_at(row, col);
    } else {
        for (int col = canvas_cols - 1; col >= 0 && !ref; --col) ref = cell_at(row, col);
    }
    std::vector<pending> edits;
    if (!ref) {
        insert_point at;
        // On a blank row find_insert_point does the work itself, by writing a skip for the gap.
        // With row 8 blank, row 5 the last in use and a line opened below, it is asked for row 10
        // and writes a skip of 4 for rows 6 to 9.
        if (!find_insert_point(first_new + 1, at)) return false;
        finish();
        return true;
    }
    located at;
    if (!locate(ref, at)) return false;
    if (kind_of(ref) == item_kind::skip) {
        // A skip is made longer instead of getting a second one beside it.
        edits.push_back({at.line, at.col, [at, n] { rewrite_skip_count(at.line, at.col, n, true); }});
    } else {
        const insert_point point = above ? insert_point{at.stmt_line, at.stmt_col} : after_statement(at.stmt_line, at.stmt_col);
        edits.push_back({point.line, point.col, [point, n] { insert_at(point, skip_text(n)); }});
    }
    move_skips_below(row, n, edits);
    apply_all(edits);
    finish();
    return true;
}

bool rewrite_row_positions(int offset)
{
    canvas_state& c = canvas();
    const int row = c.row;
    int from = c.col;
    // Starts at the beginning of the item under the cursor, so an item that the cursor stands
    // inside is moved too. Items further left stay.
    if (is_item(cursor_ref())) from = run_start(row, c.col);
    std::vector<pending> edits;
    for (int col = from; col < canvas_cols; ++col) {
        const uint16_t ref = cell_at(row, col);
        if (!is_item(ref) || (col > 0 && cell_at(row, col - 1) == ref)) continue;
        for (const cell_entry* e = c.occupants[row][col].head; e; e = e->next) {
            located at;
            // Nothing has been applied yet, so a failed search leaves the row unchanged.
            if (!locate(uint16_t(e->code), at)) return false;
            // Every item of a stack gets the same new column: with an offset of 3, items at 10 and
            // 20 go to 13 and 23.
            const int target = col + offset;
            edits.push_back({at.line, at.col, [at, target] { rewrite_column(at.line, at.col, target); }});
        }
    }
    apply_all(edits);
    finish();
    return true;
}

bool begin_transfer()
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    if (!is_item(ref)) return false;
    located at;
    if (!locate(ref, at)) return false;
    state.moving = ref;
    state.moving_line = at.line;
    state.moving_col = at.col;
    c.col = run_start(c.row, c.col);
    // Only the picture loses the item; the source stays unchanged until end_transfer writes the
    // new column.
    clear_run(c.row, c.col, ref);
    c.transfer = true;
    c.redraw = std::max(c.redraw, 1);
    message(RP_TRANSFER_HINT);
    return true;
}

bool end_transfer()
{
    canvas_state& c = canvas();
    c.transfer = false;
    // Uses the position kept by begin_transfer, which therefore has to have succeeded first.
    rewrite_column(state.moving_line, state.moving_col, c.col);
    finish();
    return true;
}

bool begin_swap()
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    if (!is_item(ref)) return false;
    located at;
    if (!locate(ref, at)) return false;
    state.moving = ref;
    state.moving_line = at.line;
    state.moving_col = at.col;
    state.moving_start = run_start(c.row, c.col);
    state.moving_row = c.row;
    // The transfer flag holds the cursor on this row while the second item is chosen. The cells
    // stay filled, because end_swap measures the first item from them.
    c.swap = c.transfer = true;
    message(RP_SWAP_HINT);
    return true;
}

bool end_swap()
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    // A refusal leaves the swap running, so another item can be chosen.
    if (!is_item(ref) || ref == state.moving) return false;
    located second;
    if (!locate(ref, second)) return false;
    c.swap = c.transfer = false;
    const int a_start = state.moving_start, b_start = run_start(c.row, c.col);
    const int a_len = run_length(c.row, a_start), b_len = run_length(c.row, b_start);
    const bool a_left = a_start < b_start;
    const int left_start = a_left ? a_start : b_start, left_len = a_left ? a_len : b_len;
    const int right_start = a_left ? b_start : a_start, right_len = a_left ? b_len : a_len;
    bool neighbours = true;
    for (int col = left_start + left_len; col < right_start; ++col)
        if (cell_at(c.row, col)) neighbours = false;
    int new_left = right_start, new_right = left_start;  // the left item's and the right item's new starts
    // With nothing in between, the pair keeps its outer edges. An item of 5 at column 10 and one
    // of 3 at 20 become 18 to 22 and 10 to 12. With other items between them the two starts are
    // simply exchanged.
    if (neighbours) new_left = right_start + right_len - left_len;
    const located first{state.moving_line, state.moving_col, 0, 0};
    const located& left_at = a_left ? first : second;
    const located& right_at = a_left ? second : first;
    std::vector<pending> edits;
    edits.push_back({left_at.line, left_at.col, [left_at, new_left] { rewrite_column(left_at.line, left_at.col, new_left); }});
    edits.push_back({right_at.line, right_at.col, [right_at, new_right] { rewrite_column(right_at.line, right_at.col, new_right); }});
    apply_all(edits);
    finish();
    return true;
}

bool set_text_attributes(uint16_t attributes)
{
    const uint16_t ref = cursor_ref();
    if (kind_of(ref) != item_kind::text) return false;
    located at;
    if (!locate(ref, at)) return false;
    // The words stand for the complete new set of attributes, so no attributes means an empty
    // string.
    rewrite_attributes(at.line, at.col, attributes_words(attributes));
    finish();
    return true;
}

bool add_expression_item(const std::string& text, const std::string& picture, uint16_t attributes)
{
    const int col = canvas().col;
    const int line = insert_statement_line();
    if (line < 0) return false;
    // The column comes from the cursor as it was before the line was inserted. Picture and
    // attributes are added only when given.
    std::string statement = text + " in col " + std::to_string(source_column(col));
    if (!picture.empty()) statement += " pic " + picture;
    if (attributes) statement += " " + attributes_words(attributes);
    rpaint().lines[size_t(line)].text += statement;
    finish();
    return true;
}

bool modify_expression_item(const std::string& text, const std::string& picture, uint16_t attributes)
{
    const uint16_t ref = cursor_ref();
    if (kind_of(ref) != item_kind::expr) return false;
    located at;
    if (!locate(ref, at)) return false;
    // The old picture and attributes come from the walk that locate has just made, so they are
    // copied before anything is rewritten. Only the parts that differ are touched, the expression
    // last.
    const std::string old_picture = walk().picture;
    const uint16_t old_attributes = walk().attributes;
    const std::string old_text = canvas().exprs[size_t(index_of(ref))].text;
    if (attributes != old_attributes) rewrite_attributes(at.line, at.col, attributes_words(attributes));
    if (picture != old_picture) rewrite_picture(at.line, at.col, picture);
    if (text != old_text) replace_expression(at.line, at.col, text);
    finish();
    return true;
}

}  // namespace quo
