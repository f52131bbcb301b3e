// The status line below the canvas (the item under the cursor, facts about
// it, the mode and the position), the verbose help line, the OPTION pop-up,
// wide mode, the listing of the block's statements and the help file.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/messages.h"
#include "base/settings.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "screenpaint/paintkit/help_viewer.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/commands.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/model.h"
#include "screenpaint/painter.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/status.h"
#include "screenpaint/texts.h"
#include "screenpaint/work_files.h"

namespace quo {

namespace {

constexpr uint32_t inverse = 0x20;

// Fills a format of up to three %s with message texts. A zero b or c passes an empty string
// instead of looking up message 0, and snprintf ignores arguments the format does not use.
std::string format2(const char* format, int a, int b = 0, int c = 0)
{
    char text[300];
    std::snprintf(text, sizeof text, format, message_text(a), b ? message_text(b) : "", c ? message_text(c) : "");
    return text;
}

// The first character of the text object at a cell of the status line.
bool status_cell_shown(int col)
{
    win_rec* w = painter().canvas;
    screen_obj* o = find_screen_obj_size(w, obj_type::text, 0, canvas().last_row + 1, col, 0, 0, 0);
    if (!o) return false;
    char text[4] = {};
    get_obj_text(o, text, sizeof text);
    return text[0] && (text[0] & 0x20);
}

// The order of the tests decides when several flags are set: a pending swap wins over a box, and a
// box over a transfer.
int mode_message()
{
    const canvas_state& cv = canvas();
    if (cv.swap_pending) return SP_MODE_SWAP;
    if (cv.box_add_pending) return SP_MODE_BOX;
    if (cv.move_pending) return SP_MODE_TRANSFER;
    return SP_COMMAND_WORD;
}

}  // namespace

void init_canvas_defaults(bool entry_mode)
{
    canvas_state& cv = canvas();
    cv.show_attributes = cv.show_pictures = cv.wide_mode = false;
    cv.verbose = !entry_mode;
    // The help line of verbose mode takes its row from the canvas: rows 0 to 21 leave 22 for the
    // status line and 23 for help, while without verbose the canvas reaches row 22 and the status
    // line takes 23.
    cv.last_row = cv.verbose ? 21 : 22;
    cv.last_col = 79;
    cv.status_col = 79;
}

void show_position(int row, int column)
{
    char text[16];
    std::snprintf(text, sizeof text, "(%03d:%03d)", row, column);
    // With status_col 79 the nine characters fill columns 58 to 66, between the item part, which
    // is blanked up to 56, and the mode word, blanked from 67.
    print_at(painter().canvas, 0, canvas().last_row + 1, canvas().status_col - 21, text);
}

// Repaints what changed, by comparing the cell under the cursor with kind_shown and item_shown.
// While a move is pending the item part is frozen, but the mode word, the help line and the
// position are still refreshed.
void show_status()
{
    canvas_state& cv = canvas();
    win_rec* w = painter().canvas;
    if (!w) return;
    const int status_row = cv.last_row + 1;
    if (!cv.move_pending) {
        if (cv.status_reshow) {
            // No kind or index is -1, so the comparisons below see a change and print the label
            // and any item facts again even if the cursor did not move.
            cv.kind_shown = cv.item_shown = cv.text_shown = -1;
            cv.status_reshow = false;
        }
        const uint16_t cell = cells().paint_map[cv.row][cv.col];
        cv.kind_under_cursor = kind_of(cell);
        const int k = cv.kind_under_cursor;
        const int index = index_of(cell);
        if (k != cv.kind_shown) {
            int name = SP_KIND_BLANK;
            switch (k) {
            case kind::field:
                name = SP_KIND_FIELD;
                cv.help_text = format2("f %s, dd %s", SP_CHANGE, SP_DELETE) + ", " + message_text(SP_TRANSFER_HELP);
                break;
            case kind::display:
                name = SP_EXPRESSION_LABEL;
                cv.help_text = format2("e %s, dd %s", SP_CHANGE, SP_DELETE) + ", " + message_text(SP_TRANSFER_HELP);
                break;
            case kind::option:
                name = SP_KIND_OPTION;
                cv.help_text = format2("m %s, dd %s, x %s", SP_CHANGE, SP_DELETE, SP_DELETE_CHARACTER) + ", " +
                               message_text(SP_TRANSFER_HELP);
                break;
            case kind::box:
                name = SP_KIND_BOX;
                cv.help_text = format2("dd %s, ", SP_DELETE) + message_text(SP_TRANSFER_HELP);
                break;
            case kind::prompt:
                name = SP_KIND_PROMPT;
                cv.help_text = format2("dd %s, x %s, %s", SP_DELETE, SP_DELETE_CHARACTER, SP_TRANSFER_HELP);
                break;
            case kind::confirm:
                name = SP_KIND_CONFIRM;
                cv.help_text = format2("C %s, %s", SP_CHANGE, SP_TRANSFER_HELP);
                break;
            case kind::text:
                name = SP_KIND_ATTRIBUTES;
                cv.help_text = format2("a %s, dd %s", SP_KIND_ATTRIBUTES, SP_DELETE) + ", " +
                               message_text(SP_DELETE_CHARACTER) + ", " + message_text(SP_TRANSFER_HELP);
                break;
            default:
                cv.help_text = std::string(message_text(SP_NP_MOVE)) + message_text(SP_NP_PREVIOUS);
                break;
            }
            // Wipes columns 1 to 56, label and item facts alike, since the new label may be
            // shorter and the new kind may print no facts.
            print_at(w, 0, status_row, 1, std::string(56, ' ').c_str());
            print_at(w, inverse, status_row, 2, message_text(name));
            cv.help_reshow = true;
            cv.kind_shown = k;
            // Forces the facts to be printed after the wipe even when the index is the same, as on
            // a move from field 3 to option 3.
            cv.item_shown = -1;
        }
        if (k && index != cv.item_shown) {
            switch (k) {
            case kind::field: show_accept_status(index); break;
            case kind::display: show_expression_status(index); break;
            case kind::option: show_option_status(index); break;
            case kind::text: {
                std::string letters = attribute_letters(model().texts[size_t(index)].attributes);
                // Between two texts the row is not wiped, so the letters are padded to seven to
                // cover those of the text before.
                letters.resize(7, ' ');
                print_at(w, 0, status_row, 13, letters.c_str());
                break;
            }
            default: break;
            }
            cv.item_shown = index;
        }
    }
    // This test comes after the item part, so a lost label is printed by the next call, while
    // mode_reshow, set just below, takes effect in this one.
    if (!status_cell_shown(2)) cv.status_reshow = true;
    if (!status_cell_shown(cv.last_col - 11)) cv.mode_reshow = true;
    if (cv.mode_reshow) {
        print_at(w, 0, status_row, cv.status_col - 12, std::string(11, ' ').c_str());
        print_at(w, inverse, status_row, cv.status_col - 11, message_text(mode_message()));
        cv.mode_reshow = false;
    }
    const int help_row = cv.last_row + 2;
    if (cv.verbose) {
        if (cv.help_reshow) {
            // A message that must be acknowledged is, before the help line
            // changes; one merely shown (a level out found in the source
            // among them) stays on the message line (the window's status
            // line, apart from the help line) until the next key clears it.
            if (!cv.parse_message && messages_state().msg_state == 1)
                ack_message();
            clear_window_area(w, help_row, 0, 1, 80, 1);
            cv.help_reshow = false;
        }
        // The help text is printed only where column 2 of the help row is empty or blank; other
        // text there stays until help_reshow clears the row.
        screen_obj* o = find_screen_obj_size(w, obj_type::text, 0, help_row, 2, 0, 0, 0);
        char first[4] = {};
        if (o) get_obj_text(o, first, sizeof first);
        if (!o || first[0] == ' ' || !first[0]) {
            clear_window_area(w, help_row, 0, 1, canvas_width(), 1);
            print_at(w, 0, help_row, 2, cv.help_text.c_str());
        }
    }
    show_position(cv.row + 1, cv.col + 1);
}

// Moves last_row by one to give the help line a row or take it back; the status and help rows are
// computed from it and follow. A cursor on row 22 is pulled up to 21 when verbose comes on.
void switch_verbose()
{
    canvas_state& cv = canvas();
    cv.verbose = !cv.verbose;
    if (cv.verbose) {
        --cv.last_row;
        if (cv.row > cv.last_row) cv.row = cv.last_row;
    } else {
        ++cv.last_row;
    }
}

void options_dialog()
{
    canvas_state& cv = canvas();
    auto yn = [](bool b) { return std::string(b ? "Y" : "N"); };
    std::string attributes = yn(cv.show_attributes), pictures = yn(cv.show_pictures), verbose = yn(cv.verbose),
                length = yn(cv.show_length);
    static const dialog_label labels[] = {{1, 1, 18, SP_SHOW_ATTRIBUTES}, {2, 1, 18, SP_SHOW_PICTURES},
                                          {3, 1, 18, SP_VERBOSE_LABEL},   {4, 1, 18, SP_SHOW_LENGTH}};
    dialog_field fields[] = {{1, 20, 7, &attributes, check_yes_no},
                             {2, 20, 7, &pictures, check_yes_no},
                             {3, 20, 7, &verbose, check_yes_no},
                             {4, 20, 7, &length, check_yes_no}};
    if (run_dialog(8, 27, SP_OPTION_TITLE, labels, 4, fields, 4) == 0) {
        cv.show_attributes = attributes == "Y";
        cv.show_pictures = pictures == "Y";
        cv.show_length = length == "Y";
        if ((verbose == "Y") != cv.verbose) {
            switch_verbose();
            // Saved around the reload that the new canvas height needs, so that a display setting
            // does not alter whether the block counts as changed.
            const bool changed = cv.changed;
            reload_block_lines(1);
            cv.changed = changed;
            leave_translation_view();
        }
    }
    redraw_canvas(0);
    show_status();
}

void switch_wide_mode()
{
    canvas_state& cv = canvas();
    painter_state& pt = painter();
    cv.wide_mode = !cv.wide_mode;
    // The window is replaced rather than resized; the new one starts without a status line, hence
    // the two reshow flags at the end.
    if (pt.canvas) free_window(pt.canvas);
    screen_state& sc = screen();
    pt.canvas = new_window(sc.root, 0, sc.screen_lines, cv.wide_mode ? 132 : sc.screen_columns, 0, 0);
    if (pt.canvas) open_window(pt.canvas, message_text(SP_PAINTER_TITLE));
    cv.last_col = cv.wide_mode ? 131 : 79;
    cv.status_col = cv.wide_mode ? 99 : 79;
    if (cv.col > cv.last_col) cv.col = cv.last_col;
    cv.status_reshow = cv.mode_reshow = true;
}

// Lists the block's lines on the canvas window, 21 to a page, asking before the next page: 50
// lines show as 21, 21 and 8, with prompts before the 22nd and the 43rd.
void list_statements()
{
    canvas_state& cv = canvas();
    win_rec* w = painter().canvas;
    clear_window(w);
    int row = 0;
    bool first_page = true, stopped = false;
    for (int i = 0; i < int(model().lines.size()); ++i) {
        if (row >= 21) {
            show_help_line(message_text(SP_PRESS_RETURN));
            char answer[2] = "";
            const int r = accept_text(w, 0, cv.last_row + 1, 0, answer, 1);
            if (r < 0 || answer[0] == 'q' || answer[0] == 'Q') {
                stopped = true;
                break;
            }
            clear_window(w);
            row = 0;
            first_page = false;
        }
        print_at(w, 0, row++, 1, model().lines[size_t(i)].text.c_str());
    }
    // The closing wait is skipped when the listing was stopped on a later page; stopped at the
    // first prompt, or run to its end, it still waits.
    if (!stopped || first_page) {
        messages_state().msg_state = 1;
        ack_message();
    }
    cv.redraw = 1;
}

int show_paint_help()
{
    if (canvas().browser_open) return -1;
    help_pages pages;
    pages.continue_text = message_text(MSG_PRESS_OK_TO_CONTINUE);
    pages.help_file_text = message_text(SP_HELP_FILE);
    pages.not_found_text = message_text(SP_NOT_FOUND);
    // The path is joined without a separator, so install_root has to end in one. The canvas is
    // redrawn only when the viewer reports true.
    if (show_help_file(found_roots().install_root + "bin/quopaint.hlp", pages)) canvas().redraw = 1;
    return 0;
}

}  // namespace quo
