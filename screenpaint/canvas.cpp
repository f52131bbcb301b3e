// Painting a block: the start and end of a paint run with its closing
// question and sort dialog, the dispatcher of the one-key commands with the
// gates of the multi-step operations, the repeat count and the cursor moves.
#include "screenpaint/canvas.h"

#include <cstring>

#include "base/alarm.h"
#include "base/messages.h"
#include "base/textwin/bridge.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/key_queue.h"
#include "base/textwin/keys.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/commands.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/status.h"
#include "screenpaint/texts.h"
#include "screenpaint/work_files.h"

namespace quo {

namespace {

canvas_state state;

uint16_t cell_under_cursor() { return cells().paint_map[state.row][state.col]; }

void refuse() { paint_message("%s", message_text(SP_INVALID_POSITION)); }
void unknown_command() { paint_message("%s", message_text(SP_UNKNOWN_COMMAND)); }

// An undo point: the block's statements as they stand, for U.
void undo_point() { save_undo_lines(); }

// The key after a prefix digit or the first key of dd and ZZ.
int wait_canvas_key()
{
    win_rec* w = painter().canvas;
    show_window_caret(w);
    move_window_caret(w, state.row, state.col);
    const int key = wait_key(w);
    hide_window_caret(w);
    return key;
}

// The repeat count from its first digit: the command key it ends with, or
// 0 for a key that takes no count.
int read_count(int first)
{
    int count = first - '0';
    for (;;) {
        const int key = wait_canvas_key();
        if (key >= '0' && key <= '9') {
            // A count beyond any canvas (over 999) makes the command unknown.
            if (count <= 999) count = count * 10 + (key - '0');
            continue;
        }
        if (count > 999) return 0;
        state.repeat_count = int16_t(count);
        if (key == 'x' || key == 'X' || key == ' ' || key == 'o' || key == 'O') return key;
        return 0;
    }
}

bool next_matches(uint16_t cell, bool texts_only)
{
    if (!cell) return false;
    if (!texts_only) return true;
    return (cell & kind::texts) || kind_of(cell) == kind::field;
}

// Steps cell by cell to the next (or previous) item.
void step_to_item(int step, bool texts_only)
{
    const uint16_t here = cell_under_cursor();
    state.kind_shown = kind_of(here);
    const uint16_t remembered = next_matches(here, texts_only) ? here : 0;
    const int rows = state.last_row + 1, cols = state.last_col + 1;
    int r = state.row, c = state.col;
    for (int n = 0; n < rows * cols; ++n) {
        c += step;
        if (c >= cols) {
            c = 0;
            r = r + 1 >= rows ? 0 : r + 1;
        } else if (c < 0) {
            c = cols - 1;
            r = r - 1 < 0 ? rows - 1 : r - 1;
        }
        const uint16_t cell = cells().paint_map[r][c];
        if (next_matches(cell, texts_only) && (kind_of(cell) != kind_of(remembered) || cell != remembered)) {
            state.row = int16_t(r);
            state.col = int16_t(c);
            state.kind_under_cursor = kind_of(cell);
            return;
        }
    }
}

void next_item(int step) { step_to_item(step, state.translation_mode); }

// Cancels the pending multi-step operations (the corner move aside).
void cancel_pending()
{
    state.block_stage = 0;
    state.move_pending = false;
    state.swap_pending = false;
    state.box_add_pending = false;
    state.status_reshow = state.mode_reshow = true;
}

// The command on the item a double click chose.
void double_click_command()
{
    switch (kind_of(cell_under_cursor())) {
    case kind::field:
        undo_point();
        modify_field_at_cursor();
        break;
    case kind::display:
        undo_point();
        modify_expression_at_cursor();
        break;
    case kind::option:
        undo_point();
        modify_option_at_cursor();
        break;
    case kind::text:
        undo_point();
        edit_display_text(1);
        break;
    case kind::confirm:
        confirm_command();
        break;
    default:
        break;
    }
}

// One printable key's command; a negative result ends painting with it.
int printable_command(int key)
{
    const uint16_t cell = cell_under_cursor();
    const uint16_t k = kind_of(cell);
    const block_rec& blk = current_block();
    if (state.move_pending && std::strchr("npNPhjkl", key)) {
        // moves during a transfer: below
    } else if (state.swap_pending && key != 's') {
        paint_message("%s", message_text(SP_INVALID_DURING_SWAP));
        return 0;
    } else if (state.box_add_pending && key != 'b' && key != 'B') {
        paint_message("%s", message_text(SP_INVALID_DURING_BOX));
        return 0;
    } else if (state.move_pending && !state.swap_pending && !state.box_add_pending && key != 't' && key != 'T') {
        paint_message("%s", message_text(SP_INVALID_DURING_TRANSFER));
        return 0;
    } else if (k == kind::option && (key == 'i' || key == 'c' || key == 'r' || key == 'x')) {
        paint_message("%s", message_text(SP_INVALID_FOR_OPTIONS));
        undo_point();
        modify_option_at_cursor();
        return 0;
    }
    switch (key) {
    case 'h': case 'H': cursor_left(); break;
    case 'l': case 'L': cursor_right(); break;
    case 'k': case 'K': cursor_up(); break;
    case 'j': case 'J': cursor_down(); break;
    case 'n': case 'N': next_item(1); break;
    case 'p': next_item(-1); break;
    case ' ':
        shift_block_items(state.row, state.col, state.row, 199, 0, state.repeat_count);
        state.changed = true;
        break;
    case 'x': case 'X':
        if (k == kind::text || k == kind::prompt) {
            undo_point();
            edit_display_text(1);
            state.redraw = 1;
        } else {
            shift_block_items(state.row, state.col, state.row, blk.window_right, 0, -state.repeat_count);
            state.changed = true;
        }
        break;
    case 'O': case 'o':
        undo_point();
        open_lines(key);
        state.changed = true;
        break;
    case 'R':
        undo_point();
        delete_lines();
        break;
    case 'i': case 'I': case 'c': case 'r':
        if (!cell || k == kind::text) {
            undo_point();
            edit_display_text(k == kind::text ? 1 : 0);
            state.status_reshow = true;
        } else {
            refuse();
        }
        break;
    case 'A': case 'a':
        if (k == kind::text) {
            undo_point();
            set_text_attributes();
        } else {
            refuse();
        }
        break;
    case 'f': case 'F':
        if (k == kind::field) {
            undo_point();
            modify_field_at_cursor();
        } else if (blk.is_menu()) {
            paint_message("%s", message_text(SP_NO_FIELDS_IN_MENU));
        } else if (!cell) {
            undo_point();
            choose_field();
        } else {
            refuse();
        }
        break;
    case 'e':
        if (k == kind::display) {
            undo_point();
            modify_expression_at_cursor();
        } else if (!cell) {
            undo_point();
            add_expression_at_cursor(false);
        } else {
            refuse();
        }
        break;
    case 'm': case 'M':
        if (!blk.is_menu()) {
            paint_message("%s", message_text(SP_NO_OPTIONS_IN_SCREEN));
        } else if (k == kind::option) {
            undo_point();
            modify_option_at_cursor();
        } else if (!cell) {
            undo_point();
            add_option_at_cursor();
        } else {
            refuse();
        }
        break;
    case 'C':
        confirm_command();
        break;
    case 'B': case 'b':
        if (state.translation_mode) break;
        if (state.box_add_pending) {
            finish_box_at_cursor();
        } else if (!cell || k == kind::box) {
            undo_point();
            start_box_at_cursor();
        } else {
            refuse();
        }
        break;
    case 'd': {
        const int second = wait_canvas_key();
        if (second <= 0) break;
        if (second != 'd') {
            unknown_command();
            break;
        }
        switch (k) {
        case kind::field:
            undo_point();
            delete_accept_at_cursor();
            break;
        case kind::display:
            undo_point();
            delete_expression_at_cursor();
            break;
        case kind::text:
        case kind::option:
            undo_point();
            delete_text_or_option_at_cursor();
            break;
        case kind::prompt:
        case kind::confirm:
            undo_point();
            break;
        case kind::box:
            undo_point();
            pick_box_corner(true);
            break;
        default:
            refuse();
            break;
        }
        break;
    }
    case 't':
        if (state.translation_mode) break;
        if (state.block_stage) {
            block_transfer();
        } else if (state.corner_move_pending) {
            place_box_corner();
        } else if (state.move_pending) {
            finish_transfer();
            state.redraw = 1;
        } else if (k == kind::box) {
            undo_point();
            pick_box_corner(false);
        } else if (cell) {
            undo_point();
            start_transfer();
        } else {
            refuse();
        }
        break;
    case 'T':
        block_transfer();
        break;
    case 's':
        if (state.swap_pending) {
            finish_swap();
        } else if (!cell || k == kind::box) {
            refuse();
        } else {
            undo_point();
            start_swap();
        }
        break;
    case 'u':
        if (k == kind::field)
            translate_field_help();
        else if (k == kind::option)
            translate_option_help();
        else
            refuse();
        break;
    case 'v':
        state.translation_mode = !state.translation_mode;
        switch_translation_mode();
        state.redraw = 1;
        break;
    case 'y':
        if (!state.translation_mode) break;
        if (k == kind::text || k == kind::option || k == kind::confirm)
            translate_text();
        else
            refuse();
        break;
    case 'G': case 'g':
        if (!state.translation_mode) raise_next_item();
        break;
    case 'U':
        if (state.undo_saved) restore_undo_lines();
        break;
    case 'E': {
        parse().found_code = 0;
        if (cell) {
            const int index = index_of(cell);
            const bool found = k == kind::confirm ? (position_detail_end(), word_of(token_code()) == VERB_CONFIRM)
                                                  : find_statement(index, k == kind::prompt ? lookup::accept : k) != 0;
            if (!found) break;
            if (k == kind::confirm) {
                parse().stmt_line = pscan().token_line;
                parse().stmt_col = pscan().token_col;
            }
            const int end = extend_statement();
            reload_block_lines(0, end);
        } else {
            parse().stmt_line = 0;
            parse().stmt_col = 0;
            reload_block_lines(0, line_count());
        }
        break;
    }
    case 'Q': case 'q':
        reload_block_lines(1);
        redraw_canvas(1);
        break;
    case 'P':
        options_dialog();
        break;
    case 'S':
        list_statements();
        break;
    case 'W':
        switch_wide_mode();
        state.redraw = 1;
        break;
    case 'Z': {
        const int second = wait_canvas_key();
        if (second <= 0) break;
        if (second == 'Z') return 1;
        unknown_command();
        break;
    }
    default:
        unknown_command();
        break;
    }
    return 0;
}

// The dispatcher loop: 1 for ZZ, or the negative key that ended painting.
int paint_command()
{
    if (!state.verbose) state.status_reshow = state.mode_reshow = true;
    for (;;) {
        // W makes the canvas window again: it is taken afresh each time.
        win_rec* w = painter().canvas;
        run_pending_signals();
        clear_dialog_flags();
        state.repeat_count = 1;
        const bool had_message = messages_state().msg_state != 0;
        show_window_caret(w);
        move_window_caret(w, state.row, state.col);
        events().mask |= screen_event::cell_click;
        int key = wait_button_key(w, 0);
        state.parse_message = false;
        hide_window_caret(w);
        if (had_message && !state.verbose) state.status_reshow = state.mode_reshow = true;
        if (key == 0 || key < -6) {
            switch (key) {
            case key::up: cursor_up(); break;
            case key::down: cursor_down(); break;
            case key::left: cursor_left(); break;
            case key::right: cursor_right(); break;
            case key::focus_moved: case key::cell_click: case key::control_click: cursor_to_click(); break;
            case key::text_double_click:
                if (cursor_to_click()) double_click_command();
                break;
            default:
                if (key == key::interrupted) break;
                cursor_newline();
                break;
            }
        } else if (key < 0) {
            if ((key == key::home || key == key::page_up) && (state.block_stage || state.box_add_pending || state.swap_pending)) {
                cancel_pending();
            } else if (key == key::help) {
                // The help keys run the painter's help through the special-key hook.
            } else {
                return key;
            }
        } else {
            if (key >= '1' && key <= '9') {
                key = read_count(key);
                if (key == 0) {
                    unknown_command();
                    goto after;
                }
            }
            {
                const int result = printable_command(key);
                if (result) return result;
            }
        }
    after:
        if (state.redraw) redraw_canvas(0);
        show_status();
    }
}

// The question after painting: 1 write back, 2 or 3 sorted, 0 drop, -1 go on.
int save_question()
{
    win_rec* w = new_window(painter().canvas, 0, 4, 80, 19, 0);
    if (!w) return 1;
    open_window(w, nullptr);
    const bool menu = current_block().is_menu();
    int result = -1;
    for (;;) {
        state.sort_first = -2;
        clear_window(w);
        print_at(w, 0, 1, 2, message_text(SP_SAVE_YNS));
        print_at(w, 0, 2, 2, message_text(SP_S_TO_SORT));
        char answer[2] = "Y";
        const int n = accept_text(w, 0, 1, 28, answer, 1);
        if (n < 0 && n != key::enter) {
            result = -1;
            break;
        }
        const char c = answer[0] ? answer[0] : 'Y';
        if (c == 'Y' || c == 'y') {
            result = 1;
            break;
        }
        if (c == 'N' || c == 'n') {
            result = 0;
            break;
        }
        if (c != 'S' && c != 's') {
            char text[120];
            std::snprintf(text, sizeof text, "%s Y, N %s S %s", message_text(SP_ENTER), message_text(SP_OR),
                          message_text(SP_ONLY));
            show_message_box(text);
            continue;
        }
        // The sort dialog.
        bool back = false;
        for (;;) {
            clear_window_area(w, 2, 0, 1, 80, 1);
            print_at(w, 0, 2, 2, message_text(menu ? SP_SORT_MENU_ON : SP_SORT_SCREEN_ON));
            print_at(w, 0, 2, 50, message_text(SP_SORT_BY));
            char first[2] = "";
            if (accept_text(w, 0, 2, 48, first, 1) < 0) {
                back = true;
                break;
            }
            const char f = first[0] ? first[0] : (menu ? 'O' : 'A');
            if (f == 'D' || f == 'd')
                state.sort_first = int32_t(VERB_CODE_DISPLAY);
            else if (f == 'A' || f == 'a')
                state.sort_first = int32_t(VERB_CODE_ACCEPT);
            else if (f == 'O' || f == 'o')
                state.sort_first = int32_t(VERB_CODE_OPTION);
            else {
                char text[120];
                std::snprintf(text, sizeof text, "%s D %s A %s", message_text(SP_ENTER), message_text(SP_OR),
                              message_text(SP_ONLY));
                show_message_box(text);
                continue;
            }
            char by[2] = "";
            bool again = false;
            for (;;) {
                if (accept_text(w, 0, 2, 74, by, 1) < 0) {
                    again = true;
                    break;
                }
                const char b = by[0] ? by[0] : 'C';
                if (b == 'C' || b == 'c') {
                    result = 3;
                    break;
                }
                if (b == 'R' || b == 'r') {
                    result = 2;
                    break;
                }
                char text[120];
                std::snprintf(text, sizeof text, "%s C %s R %s", message_text(SP_ENTER), message_text(SP_OR),
                              message_text(SP_ONLY));
                show_message_box(text);
                by[0] = 0;
            }
            if (again) continue;
            break;
        }
        if (back) continue;
        break;
    }
    free_window(w);
    return result;
}

void put_block_lines_back()
{
    if (state.block_lines_shifted && state.next_block_line)
        shift_block_lines(model().current, state.next_block_line, 0);
}

}  // namespace

canvas_state& canvas() { return state; }
void reset_canvas_state() { state = canvas_state{}; }

int canvas_width() { return state.wide_mode ? 132 : screen().screen_columns; }

int paint_canvas()
{
    canvas_state& cv = state;
    cv.box_add_pending = cv.corner_move_pending = cv.swap_pending = cv.move_pending = false;
    cv.block_stage = 0;
    cv.row = cv.col = 0;
    cv.block_lines_shifted = false;
    cv.help_reshow = false;
    const paint_model& m = model();
    cv.next_block_line = m.current + 1 < int(m.blocks.size()) ? m.blocks[size_t(m.current + 1)].start_line : 0;
    cv.changed = false;
    cv.undo_saved = false;
    work().undo_saved = false;
    cv.translation_mode = false;
    cv.status_reshow = cv.mode_reshow = true;
    redraw_canvas(0);
    show_status();
    for (;;) {
        const int result = paint_command();
        if (!cv.changed) {
            leave_translation_view();
            put_block_lines_back();
            return 0;
        }
        if (result == 1) return 1;
        const int answer = save_question();
        if (answer < 0) continue;
        leave_translation_view();
        if (answer == 0) put_block_lines_back();
        return answer;
    }
}

void cursor_up() { state.row = int16_t(state.row == 0 ? state.last_row : state.row - 1); }
void cursor_down() { state.row = int16_t(state.row >= state.last_row ? 0 : state.row + 1); }
void cursor_left() { state.col = int16_t(state.col == 0 ? state.last_col : state.col - 1); }
void cursor_right() { state.col = int16_t(state.col >= state.last_col ? 0 : state.col + 1); }

void cursor_newline()
{
    state.col = 0;
    cursor_down();
}

int cursor_to_click()
{
    const int r = events().clicked_row, c = events().clicked_column;
    if (r < 0 || r > state.last_row || c < 0 || c > state.last_col) return 0;
    state.row = int16_t(r);
    state.col = int16_t(c);
    return 1;
}

}  // namespace quo
