// The canvas command loop: the canvas of one section drawn in the painter's
// window and edited one command key at a time, in the manner of a modal
// line editor.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/verbs.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "base/type_word.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/canvas_edit.h"
#include "reportpaint/expr.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/painter.h"
#include "reportpaint/scanner.h"
#include "reportpaint/sections.h"
#include "reportpaint/ui.h"
#include "reportpaint/work_files.h"
#include "screenpaint/paintkit/cell_queue.h"
#include "screenpaint/paintkit/help_viewer.h"

namespace quo::report {

namespace {

constexpr int status_row = 22;
constexpr uint32_t stacked_flag = 0x40040 | obj_flag::fixed_pitch;

// One instance serves the whole program. paint_group sets mode, hints and width_changed again on
// entry, but last_text and last_mode are kept, so the '.' command can repeat a text entered while
// an earlier section was being painted.
struct loop_state {
    // 'c' while commands are awaited, 'i' while inserting; another value is shown as Change on the
    // status line.
    char mode = 'c';
    std::string last_text;
    char last_mode = 'i';
    bool hints = true;
    bool width_changed = false;
    // The kind and reference the status line last described. show_paint_status repaints the left
    // part only when they differ from the cursor's item, so setting shown_kind to 0xffff forces a
    // repaint.
    uint16_t shown_kind = 0xffff;
    uint16_t shown_ref = 0xffff;
};
loop_state loop;

win_rec* window() { return rpaint_ui().canvas ? rpaint_ui().canvas : screen().std_window; }

// The text goes through "%s" so that a percent sign inside a message is not read as a format.
void message(int number) { canvas_message("%s", message_text(number)); }

// A field's entry over its current text: the text's length, or the
// negative key that ended it.
int enter_text(win_rec* w, int row, int col, int width, std::string& text)
{
    // One byte more than the field for the terminator; a longer starting text is cut to width.
    // When a negative key ends the entry, text keeps its old value, and the dialogs rely on that
    // to drop unfinished typing.
    std::vector<char> buffer(size_t(width) + 1, 0);
    std::snprintf(buffer.data(), buffer.size(), "%s", text.c_str());
    const int r = accept_text(w, 0, row, col, buffer.data(), width);
    if (r < 0) return r;
    text = buffer.data();
    return int(text.size());
}

// Blank cells and skip items are not items in this sense: they cannot be moved, rotated or asked
// for their section.
bool is_item(uint16_t ref) { return kind_of(ref) == item_kind::text || kind_of(ref) == item_kind::expr; }

// Builds the visible part of a row as one string in layers, later ones covering earlier:
// background, margin mark, then items. Stacked items are printed a second time over the finished
// line in their own attributes.
void draw_row(int screen_row)
{
    canvas_state& c = canvas();
    win_rec* w = window();
    const int row = c.top + screen_row;
    std::string text(size_t(c.visible), ' ');
    // A view scrolled near the end can reach below the last canvas row; such rows are painted
    // blank and the cell arrays are not touched.
    if (row >= canvas_rows) {
        put_padded_line(w, obj_flag::fixed_pitch, screen_row, 0, text.c_str(), c.visible);
        return;
    }
    if (rpaint().paint_mode == 4)
        for (int k = 0; k < c.visible && c.offset + k < canvas_cols; ++k)
            if (c.background[row][c.offset + k]) text[size_t(k)] = c.background[row][c.offset + k];
    // Screen column and width of each stack starting in view. They are held back until the whole
    // line is printed, because printing the line afterwards would cover their highlighting.
    std::vector<std::pair<int, std::string>> stacked;
    for (int k = 0; k < c.visible && c.offset + k < canvas_cols; ++k) {
        const int col = c.offset + k;
        // The mark takes the last column inside the margin: margin 80 puts '>' at column index 79.
        // An item in that column overwrites it below.
        if (c.margin > 0 && col == c.margin - 1) text[size_t(k)] = '>';
        const uint16_t ref = c.cells[row][col];
        if (!is_item(ref)) continue;
        // The run's true first cell is needed because the view may begin in the middle of an item.
        // With offset 10 and an item starting at 7, the first visible cell shows character 3 of
        // its text.
        const int start = run_start(row, col);
        if (kind_of(ref) == item_kind::expr) {
            text[size_t(k)] = '_';
        } else {
            const std::string& t = c.texts[size_t(index_of(ref))].text;
            const size_t at = size_t(col - start);
            text[size_t(k)] = at < t.size() ? t[at] : ' ';
        }
        // Tested at the first cell only, so that a stack is recorded once and not for each of its
        // cells. The width is clipped to the view: a run of 12 at k = 75 with 80 visible columns
        // gives 5.
        if (col == start && c.occupants[row][col].count > 1) {
            const int len = std::min(run_length(row, col), c.visible - k);
            stacked.push_back({k, ""});
            // The blanks only carry the width; the characters are copied from the finished line
            // after the loop, since the cells to the right are not filled in yet.
            for (int n = 0; n < len; ++n) stacked.back().second += ' ';
        }
    }
    put_padded_line(w, obj_flag::fixed_pitch, screen_row, 0, text.c_str(), c.visible);
    for (auto& s : stacked) {
        for (size_t n = 0; n < s.second.size(); ++n) s.second[n] = text[size_t(s.first) + n];
        print_at(w, stacked_flag, screen_row, s.first, s.second.c_str());
    }
}

void draw_canvas()
{
    for (int r = 0; r < canvas_view_rows; ++r) draw_row(r);
}

// Repaints the item description only when the item changed, but the mode word on each call.
// Clearing the left part also wipes the cursor position at column 57, which report_paint_command
// prints again before it waits for a key.
void show_paint_status()
{
    canvas_state& c = canvas();
    win_rec* w = window();
    const uint16_t ref = c.cells[c.row][c.col];
    const uint16_t kind = kind_of(ref);
    if (kind != loop.shown_kind || ref != loop.shown_ref) {
        clear_window_area(w, status_row, 0, 1, 66, 1);
        if (kind == item_kind::expr) {
            print_at(w, 0x20010, status_row, 1, message_text(RP_KIND_EXPRESSION));
            // 45 characters from column 12 end at column 56, just before the cursor position at
            // 57.
            print_at(w, 0, status_row, 12, c.exprs[size_t(index_of(ref))].text.substr(0, 45).c_str());
        } else if (kind == item_kind::text) {
            print_at(w, 0x20010, status_row, 1, message_text(RP_KIND_ATTRIBUTES));
            print_at(w, 0, status_row, 12, attributes_letters(c.texts[size_t(index_of(ref))].attributes).c_str());
        } else {
            print_at(w, 0x20010, status_row, 1, message_text(kind == item_kind::skip ? RP_KIND_SKIP : RP_KIND_BLANK));
        }
        loop.shown_kind = kind;
        loop.shown_ref = ref;
    }
    // Swap is tested before transfer, so the swap word and hint win when both flags are set.
    const int mode_word = c.swap ? RP_MODE_SWAP : c.transfer ? RP_MODE_TRANSFER
                          : loop.mode == 'c' ? 5016 : loop.mode == 'i' ? RP_MODE_INSERT : RP_MODE_CHANGE;
    clear_window_area(w, status_row, 67, 1, 12, 1);
    print_at(w, 0x20010, status_row, 67, message_text(mode_word));
    // A message still standing keeps its line; the hint comes back once msg_state is 0 again.
    if (!loop.hints || messages_state().msg_state != 0) return;
    std::string hint;
    if (c.swap)
        hint = message_text(RP_SWAP_HINT);
    else if (c.transfer)
        hint = message_text(RP_TRANSFER_HINT);
    else if (kind == item_kind::expr)
        hint = std::string(message_text(RP_HINT_EXPRESSION)) + message_text(RP_HINT_EXPRESSION_2);
    else if (kind == item_kind::text)
        hint = std::string(message_text(RP_HINT_TEXT)) + message_text(RP_HINT_TEXT_2);
    else
        hint = std::string(message_text(RP_HINT_BLANK)) + message_text(RP_HINT_BLANK_2);
    set_message_line(hint.c_str());
}

void redraw_all()
{
    clear_window(window());
    draw_canvas();
    // Clearing the window also wiped the status line, so the remembered item must be forgotten or
    // its description would not be painted again.
    loop.shown_kind = loop.shown_ref = 0xffff;
    show_paint_status();
}

// The text of a dialog checked as an expression of a print item: 1 taken,
// 0 refused (" Must be an expression").
int check_expression(const std::string& text, uint16_t& type, char& kind)
{
    // The added print verb ends the expression the way a print statement does, so that the token
    // after the analysis tells whether the whole text was used up.
    std::vector<rp_line> spare = split_rp_lines(text + " print\n");
    scan_lines(spare, true);
    const int16_t reporting = rpaint().reporting;
    // Turned off for the trial analysis and put back after the following token is read; this
    // function shows its own messages instead.
    rpaint().reporting = 0;
    expr_analysis().text[0] = 0;
    rp_expr().unknown_name = false;
    const int error = analyse_expr(1);
    const uint32_t next = rpaint_read_token();
    rpaint().reporting = reporting;
    // The results are copied out before the scanner is set back to the report's own lines, which
    // must happen on every path, as the refusals below return early.
    const int terms = expr_analysis().term_count;
    type = item_type_word();
    kind = expr_analysis().kind;
    scan_lines(rpaint().lines, true);
    // Refuses a text with no term and a lone literal, which belongs on the canvas as a text item.
    // A literal among several terms passes.
    if (terms == 0 || (terms == 1 && expr_analysis().literal_count > 0)) {
        show_message_ack("%s", message_text(RP_MUST_BE_EXPRESSION));
        return 0;
    }
    // A name that is no field of the report would make a statement the
    // compiler or the report writer refuses (unless an include file may
    // define it): the expression is asked for again.
    if (rp_expr().unknown_name && !rscan().include_seen) {
        show_message_ack("%s - '%s'", compile_messages[16].text, rp_expr().first_unknown.c_str());
        return 0;
    }
    // An analysis error or a token left before the added print shows a message, yet the text is
    // still taken; only the returns above refuse it.
    if (error || verb_of(next) != VERB_PRINT) show_message_ack("%s", message_text(RP_ERRORS_IN_EXPRESSION));
    return 1;
}

// Asks until the picture is empty or fits the expression, or a negative key ends the entry.
// picture changes only on acceptance, and each new try starts from it again, so a refused entry is
// dropped. With type 0 any picture that compiles is taken.
int enter_picture(win_rec* w, int row, int col, uint16_t type, char kind, std::string& picture)
{
    canvas_message(" %s %s", message_text(RP_ACTUAL_PICTURE), type_to_picture(type, kind).c_str());
    for (;;) {
        std::string text = picture;
        const int r = enter_text(w, row, col, 50, text);
        if (r < 0) return r;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // Pictures are checked as the compiler reads them, in lower case.
        std::string lower = text;
        // Only the copy to be checked is lowered; the picture is stored in the case it was typed
        // in.
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        // A picture the compiler takes for the item: numeric for a number,
        // a text picture for a text.
        if (text.empty() || (compile_picture(lower) >= 0 &&
                             (!type || bool(pictures().compiled.type & tw_numeric) == bool(type & tw_numeric)))) {
            picture = text;
            return r;
        }
        message(RP_INVALID_PICTURE);
    }
}

// Offers the first attribute letter and takes one: blank clears the attributes and returns 0, b or
// u in either case sets bold or underline and returns 1. A negative key is returned with
// attributes unchanged.
int enter_attributes(win_rec* w, int row, int col, uint16_t& attributes)
{
    canvas_message("%s", message_text(RP_ATTRIBUTES_HINT));
    for (;;) {
        std::string text = attributes_letters(attributes).substr(0, 1);
        const int r = enter_text(w, row, col, 1, text);
        if (r < 0) return r;
        if (text.empty() || text == " ") {
            attributes = 0;
            return 0;
        }
        if (text[0] == 'b' || text[0] == 'B') {
            attributes = attr::bold;
            return 1;
        }
        if (text[0] == 'u' || text[0] == 'U') {
            attributes = attr::underline;
            return 1;
        }
        message(RP_INVALID_ATTRIBUTE);
    }
}

// The expression dialog: 1 accepted with its fields, 0 cancelled.
int expression_dialog(int title, std::string& text, std::string& picture, uint16_t& attributes)
{
    win_rec* w = new_window(nullptr, 0, 7, 80, 16, 0);
    if (!w) {
        message(RP_CANT_DEFINE_WINDOW);
        return 0;
    }
    open_window(w, message_text(title));
    print_at(w, 0x20010, 3, 2, message_text(RP_EXPRESSION_LABEL));
    print_at(w, 0x20010, 4, 2, message_text(RP_PICTURE_LABEL));
    print_at(w, 0x20010, 5, 2, message_text(RP_ATTRIBUTES_LABEL));
    print_at(w, 0, 3, 15, text.c_str());
    print_at(w, 0, 4, 15, picture.c_str());
    print_at(w, 0, 5, 15, attributes_letters(attributes).c_str());
    uint16_t type = 0;
    char kind = 'N';
    int field = 0, result = -1;
    // Three fields in turn: expression, picture, attributes. result stays -1 while they are being
    // filled in, and a break that leaves it there counts as cancelled.
    while (result < 0) {
        int r = 0;
        if (field == 0) {
            std::string entered = text;
            r = enter_text(w, 3, 15, 62, entered);
            if (r == key::up) continue;
            // End or Page Down finishes the dialog with the values already held; what was just
            // typed in the field is not taken. Without an expression there is nothing to accept,
            // so the field is asked for again.
            if (r == key::end || r == key::page_down) {
                if (text.empty()) continue;
                result = 1;
                break;
            }
            if (r < 0) break;
            // A refused expression is asked for again from the last accepted text. Passing the
            // check also sets type and kind, which the picture field needs, so this field comes
            // first.
            if (entered.empty() || !check_expression(entered, type, kind)) continue;
            text = entered;
            ++field;
        } else if (field == 1) {
            r = enter_picture(w, 4, 15, type, kind, picture);
            if (r == key::up) {
                field = 0;
                continue;
            }
            if (r == key::end || r == key::page_down) {
                result = 1;
                break;
            }
            if (r < 0) break;
            ++field;
        } else {
            r = enter_attributes(w, 5, 15, attributes);
            if (r == key::up) {
                field = 1;
                continue;
            }
            // Home or Page Up cancels; other keys except Up accept, with the attributes as they
            // were.
            result = r == key::home || r == key::page_up ? 0 : 1;
        }
    }
    free_window(w);
    clear_message_line();
    // On 0 the caller's strings and attributes may already hold values from accepted fields, so
    // callers must use them only on 1.
    return result == 1 ? 1 : 0;
}

void add_expression()
{
    canvas_state& c = canvas();
    // Both limits are tested before the dialog opens, so that nobody fills it in only to be
    // refused: 497 lines or more, or no free expression slot.
    if (rpaint().lines.size() > 496) {
        message(RP_MEMORY_FULL);
        return;
    }
    if (free_expr_slot() >= max_exprs) {
        message(RP_NO_MORE_EXPRESSIONS);
        return;
    }
    std::string text, picture;
    uint16_t attributes = 0;
    if (!expression_dialog(RP_EXPRESSION_ADDITION, text, picture, attributes)) {
        // The dialog lay over the canvas, so even a cancelled one needs the full redraw.
        c.redraw = 2;
        return;
    }
    add_expression_item(text, picture, attributes);
    c.redraw = 2;
}

void modify_expression()
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    walk().found_key = 0;
    // The walk finds the print statement behind the item and leaves its picture and attributes in
    // walk(); the canvas itself supplies only the expression's text.
    if (!find_statement(index_of(ref), kind_of(ref))) return;
    std::string text = c.exprs[size_t(index_of(ref))].text, picture = walk().picture;
    uint16_t attributes = walk().attributes;
    if (expression_dialog(RP_EXPRESSION_MODIFY, text, picture, attributes))
        modify_expression_item(text, picture, attributes);
    c.redraw = 2;
}

// On a blank cell the entry is typed in from the cursor. On a text item it replaces the whole
// item, starting at the item's first cell wherever the cursor stands in it.
void insert_text_dialog(char mode)
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    if (kind_of(ref) == item_kind::expr) {
        message(RP_INVALID_POSITION);
        return;
    }
    win_rec* w = new_window(nullptr, 0, 3, 80, 10, 0);
    if (!w) {
        message(RP_CANT_DEFINE_WINDOW);
        return;
    }
    open_window(w, message_text(RP_INSERT_TEXT));
    print_at(w, 0x20010, 1, 1, message_text(RP_TEXT_LABEL));
    std::string text = kind_of(ref) == item_kind::text ? c.texts[size_t(index_of(ref))].text : std::string();
    const std::string old = text;
    const int r = enter_text(w, 1, 10, 70, text);
    free_window(w);
    const int row = c.row, col = c.col;
    // A cancelled, empty or unchanged entry edits nothing and also leaves the text remembered for
    // '.' alone.
    if (r <= 0 || text.empty() || text == old) {
        c.redraw = 2;
        return;
    }
    loop.last_text = text;
    loop.last_mode = mode;
    size_t k = 0;
    if (kind_of(ref) == item_kind::text) {
        const int start = run_start(c.row, c.col);
        c.col = start;
        if (c.occupants[c.row][start].count < 2) {
            delete_text_item();
        } else {
            // Over a stack the item keeps its statement, and so its place
            // in the stack: the first character goes in front of the old
            // text, the old text goes character by character, and the
            // rest of the entry follows.
            clear_message_line();
            // A failure in any step sets k to the text's length, which skips the remaining steps
            // and the final loop. Without failure, old "abc" and new "XY" go "Xabc", then "X"
            // after three deletions, then "XY".
            if (!place_character(text[0])) k = text.size();
            c.col = start + 1;
            for (size_t n = 0; n < old.size() && k == 0; ++n)
                if (!delete_character()) k = text.size();
            // The first character is already in place, so the final loop starts with the second.
            if (k == 0) k = 1;
        }
    }
    // Stops after 80 characters or at the first refusal; characters placed before it stay. The
    // message line is cleared before each character, not after, so the refusal's message remains
    // visible.
    for (; k < text.size() && k < 80; ++k) {
        clear_message_line();
        if (!place_character(text[k])) break;
    }
    c.row = row;
    c.col = col;
    c.redraw = 2;
}

void rotate_overlap()
{
    canvas_state& c = canvas();
    const uint16_t ref = cursor_ref();
    if (!is_item(ref)) return;
    // Nothing covered the window, so drawing the rows again is enough; the status line follows by
    // itself when another reference comes to the top.
    if (rotate_stack(c.row, run_start(c.row, c.col))) c.redraw = 1;
}

void show_item_section()
{
    const uint16_t ref = cursor_ref();
    if (!is_item(ref)) {
        message(RP_INVALID_POSITION);
        return;
    }
    walk().found_key = 0;
    if (!find_statement(index_of(ref), kind_of(ref))) return;
    canvas_message("%s '%s'", message_text(RP_WITHIN_SECTION), walk().section_name.c_str());
    // Holds the message until a key is pressed; that key is used up and does not run as a command.
    wait_key(window());
}

void display_group_text()
{
    win_rec* w = window();
    clear_window(w);
    int row = 0;
    bool asked = false, last_empty = true;
    for (const rp_line& l : rpaint().lines) {
        // Tested before a line is printed, so the question comes only when more text follows: 21
        // lines fill rows 0 to 20 without asking, and the 22nd asks first.
        if (row == 21) {
            print_at(w, 0, status_row, 0, message_text(RP_RETURN_OR_QUIT));
            char answer[4] = "";
            const int r = accept_text(w, 0, status_row, 50, answer, 1);
            asked = true;
            last_empty = r <= 0 || answer[0] == 0;
            if (r == key::home || answer[0] == 'q' || answer[0] == 'Q') {
                canvas().redraw = 2;
                return;
            }
            clear_window(w);
            row = 0;
        }
        std::string t = l.text;
        for (char& ch : t)
            if (ch == '\t') ch = ' ';
        print_at(w, obj_flag::fixed_pitch, row++, 0, t.substr(0, 132).c_str());
    }
    // The last page waits for an answer of its own unless the latest question was answered with a
    // typed character.
    if (!asked || last_empty) wait_ok_button(w);
    canvas().redraw = 2;
}

// "Confirm?" on the status line: 1 for yes.
bool confirm_on_status()
{
    win_rec* w = window();
    // The question borrows the place of the mode word, which show_paint_status writes again on its
    // next call.
    clear_window_area(w, status_row, 67, 1, 12, 1);
    print_at(w, 0x20010, status_row, 67, message_text(RP_CONFIRM_QUESTION));
    // The field starts as N, so plain Enter refuses, as does a negative key.
    char answer[4] = "N";
    const int r = accept_text(w, 0, status_row, 76, answer, 1);
    loop.shown_kind = 0xffff;
    return r >= 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

// Gathers digits after the first and returns the key that ends them, the command itself: '1', '2',
// 'x' gives count 12 and returns 'x'.
int read_repeat_count(int first, int& count)
{
    count = first - '0';
    for (;;) {
        const int key = wait_key(window());
        if (key >= '0' && key <= '9') {
            // Further digits are swallowed once the count has six, so it cannot pass 999999 or
            // overflow; the caller refuses anything above 999.
            if (count < 100000) count = count * 10 + (key - '0');
            continue;
        }
        return key;
    }
}

// Judged by the key alone before the command runs, so an edit that is then refused or cancelled
// still marks the section as changed and leads to the save question.
bool changes_text(int key)
{
    return std::strchr(" xXiIcCraAefdERoOTts", key) != nullptr;
}

// Reads and runs one command. 0 means go on, 1 leave (ZZ, or W for another width), 66 the M
// command, and a negative value is the key that ends the session. paint_group decides about
// saving.
int report_paint_command()
{
    canvas_state& c = canvas();
    rpaint_state& rp = rpaint();
    win_rec* w = window();
    edits().repeat = 1;
    char pos[32];
    std::snprintf(pos, sizeof pos, "%d-%d", c.row + 1, c.col + 1);
    std::string shown = pos;
    // Padded to seven characters so that a shorter position covers a longer one: "9-12" after
    // "10-12" leaves no stray digit.
    shown.resize(7, ' ');
    print_at(w, 0, status_row, 57, shown.c_str());
    if (rp.paint_mode == 2) set_message_line(message_text(RP_DISPLAY_ONLY));
    move_window_caret(w, c.row - c.top, c.col - c.offset);
    show_window_caret(w);
    int key = wait_key(w);
    hide_window_caret(w);
    // A message with a negative state lasts until the next key; resetting it here lets the hints
    // return.
    if (messages_state().msg_state < 0) messages_state().msg_state = 0;
    if (rp.paint_mode == 2) {
        if (key == key::enter || key == key::home || key == key::up || key == key::down || key == key::left ||
            key == key::right || key == key::cell_click)
            return -10;
        return 0;
    }
    // During a swap these keys only give it up, and the canvas is built again from the statements.
    // This has to come before the test for the keys that end the session.
    if ((key == key::home || key == key::page_up) && c.swap) {
        c.swap = c.transfer = false;
        rebuild_lines();
        c.redraw = 2;
        return 0;
    }
    if (key <= -1 && key >= -6) return key;
    // Cursor keys, clicks and Enter are handled ahead of the swap and transfer tests, so the
    // cursor can still travel to the target while an item is being moved.
    if (key < -6 || key == key::enter || key == key::carriage_return) {
        switch (key) {
        case key::up: cursor_up(); break;
        case key::down: cursor_down(); break;
        case key::left: cursor_left(); break;
        case key::right: cursor_right(); break;
        case key::focus_moved: case key::cell_click:
            // Clicks arrive in screen coordinates; subtracting the window's origin turns row 5
            // into row 4 for a window that begins at row 1.
            move_to_click(events().clicked_row - (w ? w->row : 0), events().clicked_column - (w ? w->column : 0));
            break;
        case key::text_double_click:
            if (kind_of(cursor_ref()) == item_kind::expr) modify_expression();
            break;
        default: cursor_next_line(); break;
        }
        return 0;
    }
    if (c.swap && key != 's') {
        message(RP_INVALID_IN_SWAP);
        return 0;
    }
    if (c.transfer && !std::strchr("TtFBhjklnp", key)) {
        message(RP_INVALID_IN_TRANSFER);
        return 0;
    }
    int count = 1;
    if (key >= '1' && key <= '9') {
        key = read_repeat_count(key, count);
        // The zero key needs its own test, because strchr would find it as the terminator of the
        // list.
        if (count > 999 || !std::strchr("xX orO", key) || key == 0) {
            message(RP_UNKNOWN_COMMAND);
            return 0;
        }
    }
    edits().repeat = count;
    if (changes_text(key)) c.changed = true;
    const uint16_t ref = cursor_ref();
    const uint16_t kind = kind_of(ref);
    switch (key) {
    case ' ':
        rewrite_row_positions(count);
        break;
    case 'x': case 'X':
        // Over a text the character is deleted; elsewhere the items from the cursor on move left
        // by the count, the reverse of the blank command.
        if (kind == item_kind::text)
            delete_character();
        else
            rewrite_row_positions(-count);
        break;
    case '.': {
        // The status line shows the mode of the remembered entry while its characters are placed,
        // and the mode then returns to commands.
        loop.mode = loop.last_mode;
        show_paint_status();
        for (char ch : loop.last_text)
            if (!place_character(ch)) break;
        loop.mode = 'c';
        break;
    }
    case 'i': case 'I': case 'c': case 'C': case 'r':
        // The same dialog; the status line says Insert or Change while
        // it is open.
        loop.mode = key == 'i' || key == 'I' ? 'i' : 'x';
        show_paint_status();
        insert_text_dialog(loop.mode);
        loop.mode = 'c';
        break;
    case 'a': case 'A': {
        if (kind != item_kind::text) {
            message(RP_INVALID_POSITION);
            break;
        }
        uint16_t attributes = c.texts[size_t(index_of(ref))].attributes;
        const uint16_t old = attributes;
        if (enter_attributes(w, status_row, 12, attributes) >= 0 && attributes != old) set_text_attributes(attributes);
        // The entry field was typed over the status line, so the description must be painted again
        // even if nothing changed.
        loop.shown_kind = 0xffff;
        break;
    }
    case 'e':
        if (kind == item_kind::expr)
            modify_expression();
        else if (kind == item_kind::text)
            message(RP_INVALID_POSITION);
        else
            add_expression();
        break;
    case 'f':
        if (kind == item_kind::text || kind == item_kind::expr) {
            message(RP_INVALID_POSITION);
        } else {
            std::string name;
            if (choose_field(name)) {
                std::string text = name, picture;
                uint16_t attributes = 0;
                if (expression_dialog(RP_EXPRESSION_ADDITION, text, picture, attributes))
                    add_expression_item(text, picture, attributes);
            }
            c.redraw = 2;
        }
        break;
    case 'd': {
        // The command is dd; a different second key is used up and refused. ZZ works the same way.
        if (wait_key(w) != 'd') {
            message(RP_UNKNOWN_COMMAND);
            break;
        }
        if (kind == item_kind::expr)
            delete_expression();
        else if (kind == item_kind::text)
            delete_text_item();
        else
            message(RP_INVALID_POSITION);
        break;
    }
    case 'Z':
        if (wait_key(w) == 'Z') return 1;
        message(RP_UNKNOWN_COMMAND);
        break;
    case 'E':
        // On an item only the lines of its statement go to the editor, elsewhere all lines do.
        // find_statement_end must follow find_statement, since the end line is read from the walk.
        if (is_item(ref)) {
            walk().found_key = 0;
            if (find_statement(index_of(ref), kind)) {
                find_statement_end();
                edit_lines_externally(false, walk().found_line, walk().found_end_line, true);
            }
        } else {
            edit_lines_externally(false, 0, int(rp.lines.size()), true);
        }
        c.redraw = 2;
        break;
    case 'R': {
        uint16_t first = 0;
        // Looks for the first occupied cell. An empty row, or one whose first item is a skip, is
        // removed without asking; other rows need a confirmation.
        for (int col = 0; col < canvas_cols && !first; ++col) first = c.cells[c.row][col];
        if (first && kind_of(first) != item_kind::skip && !confirm_on_status()) break;
        delete_canvas_line();
        break;
    }
    case 'o': case 'O':
        open_canvas_line(key == 'O', count);
        break;
    case 'T': case 't':
        // The same key picks an item up and puts it down. Only the start requires an item under
        // the cursor, so the target may be a blank cell. The s command follows the same pattern.
        if (c.transfer)
            end_transfer();
        else if (!is_item(ref))
            message(RP_INVALID_POSITION);
        else
            begin_transfer();
        break;
    case 's':
        if (c.swap)
            end_swap();
        else if (!is_item(ref))
            message(RP_INVALID_POSITION);
        else
            begin_swap();
        break;
    case '!':
        rpaint_shell(nullptr);
        c.redraw = 2;
        break;
    case 'g': rotate_overlap(); break;
    case 'w': show_item_section(); break;
    case 'S': display_group_text(); break;
    case 'h': cursor_left(); break;
    case 'l': cursor_right(); break;
    case 'j': case 'J': cursor_down(); break;
    case 'k': case 'K': cursor_up(); break;
    case 'H': c.row = c.top; break;
    case 'L': c.row = std::min(c.top + canvas_view_rows - 1, canvas_rows - 1); break;
    case 'B':
        // The first press jumps to the edge of the view; at the edge it steps one column further.
        // F does the same on the right.
        if (c.col == first_visible_column()) cursor_left(); else c.col = first_visible_column();
        break;
    case 'F':
        if (c.col == last_visible_column()) cursor_right(); else c.col = last_visible_column();
        break;
    case 'D': page_down(); break;
    case 'U': page_up(); break;
    case 'N': case 'n': move_to_next_item(1); break;
    case 'P': case 'p': move_to_next_item(-1); break;
    case 'Q': case 'q': c.redraw = 2; break;
    case 'V': case 'v':
        loop.hints = !loop.hints;
        if (!loop.hints) clear_message_line();
        break;
    case 'W':
        c.screen_width = c.screen_width == 80 ? 132 : 80;
        // paint_group tests this flag before the result, so a width change leaves without the save
        // question, and the caller learns of it through canvas_width_changed.
        loop.width_changed = true;
        return 1;
    case 'M': case 'm':
        if (!c.changed) message(RP_WAIT);
        c.m_option = key == 'M';
        return 66;
    default:
        message(RP_UNKNOWN_COMMAND);
        break;
    }
    return 0;
}

}  // namespace

rpaint_ui_state& rpaint_ui()
{
    static rpaint_ui_state state;
    return state;
}

// Runs commands until one ends the session. Returns 0 when there is nothing to save or saving is
// declined, 1 to save, and for M 66 with changes to save or 65 without. A width change also
// returns 0.
int paint_group()
{
    canvas_state& c = canvas();
    start_view();
    c.swap = c.transfer = false;
    loop.hints = true;
    loop.mode = 'c';
    loop.width_changed = false;
    c.heads.clear();
    redraw_all();
    for (;;) {
        const int result = report_paint_command();
        if (loop.width_changed) return 0;
        if (result != 0) {
            if (result == 66 && !c.changed) return 65;
            if (result != 66 && !c.changed) return 0;
            // ZZ saves without asking. A negative answer to the question returns to the canvas,
            // with a full redraw to remove it.
            int answer = result == 1 ? 1 : confirm(message_text(RP_SAVE_CHANGES), true);
            if (answer < 0) {
                c.redraw = 2;
            } else {
                clear_window(window());
                if (result == 66) return answer == 1 ? 66 : 65;
                return answer;
            }
        }
        // Commands only request drawing: 2 clears and repaints everything, another nonzero value
        // just the rows. The request is reset at the end of each pass.
        if (c.redraw == 2)
            redraw_all();
        else if (c.redraw)
            draw_canvas();
        show_paint_status();
        c.redraw = 0;
    }
}

bool canvas_width_changed() { return loop.width_changed; }

int show_rpaint_help()
{
    // The key goes on to the field chooser, where it shows the details.
    if (rpaint_ui().help_off) return -1;
    help_pages pages;
    pages.first_row = 1;
    pages.width = 81;
    pages.help_file_text = message_text(RP_HELP_FILE);
    pages.not_found_text = message_text(RP_NOT_FOUND);
    // "bin/" is appended directly, so install_root has to end with a path separator. A nonzero
    // result asks for a full redraw of the canvas.
    if (show_help_file(rpaint().install_root + "bin/quor_pnt.hlp", pages)) canvas().redraw = 2;
    return 0;
}

}  // namespace quo
