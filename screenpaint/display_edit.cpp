// Display expressions on the canvas: the EXPRESSION ADDITION and MODIFY
// dialogs, deleting one, its status-line text, and the entry of attribute
// letters that the attributes command on texts uses.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/helpers.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/commands.h"
#include "screenpaint/items.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paintkit/text_helpers.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

// Adds, changes and deletes display expressions under the cursor, keeping three things in step:
// the entry in the model's displays table, the item's cells on the canvas, and the statement text
// in the block. The dialog's fields write into one shared set of values, while its checks leave
// type, kind and other clause results in the shared clause state, from which the commands then
// take them. Changing or deleting starts with find_statement, which sets the statement position
// that the clause edits use. The entry of attribute letters at the end works apart from the dialog
// and hands its result over in the same clause state.
struct expression_values {
    std::string expression, attributes, picture, blank_zero, blank_decimal, section;
};
// One set for all dialogs: the field table points into it and show_expression_picture reads it, so
// each command resets it before the dialog opens.
expression_values values;
uint16_t checked_type = 0;  // the type word check_expression found
// Set after a refused entry, so that the next round neither draws the default nor the help line
// again.
bool redisplay = false;
bool default_taken = false;

// Tries the text out with the real scanner: it is put on a spare line after the model's last one,
// followed by the word accept, and analysed there. If the token after the analysis is that accept,
// the whole text was read. For "qty price" the analysis stops at price, since it is no operator,
// and the text is refused.
int check_expression(char* text)
{
    if (!*text) return -1;
    std::vector<paint_line>& lines = model().lines;
    const int spare = int(lines.size());
    paint_line line;
    line.text = std::string(text) + " accept";
    lines.push_back(line);
    seek_line(spare, 0);
    expr_analysis_state& e = expr_analysis();
    e.text[0] = 0;
    // Cleared so that the unknown bit tested below can only come from this expression.
    clauses().item_flags = 0;
    analyse_expr(1);
    const bool stopped_at_accept = read_token() == VERB_CODE_ACCEPT;
    const int16_t terms = e.term_count;
    // The spare line goes before any message or return, so no path leaves it in the block's text.
    lines.pop_back();
    // An expression not read whole (two operands without an operator, a
    // picture-like text) would make a display the compiler refuses: after
    // the warning it is asked for again.
    if (terms && !stopped_at_accept) {
        show_message_box(message_text(SP_EXPRESSION_ERRORS));
        return -1;
    }
    // A literal alone raises no term count, so a quoted text ends up here and is refused.
    if (!terms) {
        show_message_box(message_text(SP_MUST_BE_EXPRESSION));
        return -1;
    }
    // A name that is no field, in code or in a dictionary, would make a
    // statement the compiler refuses: the expression is asked for again
    // (unless an include file may define it).
    if ((clauses().item_flags & item_flag::unknown) && !pscan().include_seen) {
        char message[160];
        std::snprintf(message, sizeof message, "%s - '%s'", compile_messages[16].text, clauses().unknown_name.c_str());
        show_message_box(message);
        return -1;
    }
    // Kept apart from the clause state for the commands to use once the dialog has closed. The
    // picture is emptied because default_picture would give an earlier one back for kinds such as
    // dates.
    checked_type = expr_type_word();
    clauses().type = checked_type;
    clauses().kind = e.kind;
    clauses().picture.clear();
    return 0;
}

// Accepts D, B or nothing, in either case; the comparison takes the whole text, so "DB" is
// refused. An empty answer passes, and add_expression_at_cursor treats it as the detail section.
int check_section(char* text)
{
    // The cast matters: toupper is undefined for negative values, which a plain char can hold.
    for (char* p = text; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    if (*text && std::strcmp(text, "D") && std::strcmp(text, "B")) {
        char message[120];
        std::snprintf(message, sizeof message, "%s D %s B %s", message_text(SP_ENTER), message_text(SP_OR),
                      message_text(SP_ONLY));
        show_message_box(message);
        return -1;
    }
    text[1 < std::strlen(text) ? 1 : std::strlen(text)] = 0;
    return 0;
}

int show_section_help(int)
{
    show_help_window(message_text(SP_SECTION_HELP));
    return 0;
}

// Relies on the type and kind that check_expression or the statement lookup left in the clause
// state, so without an expression it shows nothing.
int show_expression_picture(int)
{
    if (values.expression.empty()) return 0;
    show_help_window(std::string(message_text(SP_ACTUAL_PICTURE)) + ": " +
                     default_picture(clauses().type, clauses().kind, false));
    return 0;
}

// Changing an item offers five of the six rows. The section is left out by the counts alone, so it
// has to stay last in both tables.
int expression_dialog(bool modify)
{
    static const dialog_label labels[] = {
        {1, 1, 26, SP_EXPRESSION_LABEL}, {2, 1, 26, SP_ATTRIBUTES_LABEL},   {3, 1, 26, SP_PICTURE_LABEL},
        {4, 1, 26, SP_BLANK_ZERO_LABEL}, {5, 1, 26, SP_BLANK_DECIMAL_LABEL}, {6, 1, 26, SP_SECTION_LABEL},
    };
    expression_values& v = values;
    dialog_field fields[] = {
        {1, 28, 48, &v.expression, check_expression},
        {2, 28, 28, &v.attributes, check_attributes, 0, show_attribute_help},
        {3, 28, 28, &v.picture, check_field_picture, 0, show_expression_picture},
        {4, 28, 8, &v.blank_zero, check_yes_no},
        {5, 28, 8, &v.blank_decimal, check_yes_no},
        {6, 28, 8, &v.section, check_section, SP_SECTION_HELP, show_section_help},
    };
    return run_dialog(10, 77, modify ? SP_EXPRESSION_MODIFY : SP_EXPRESSION_ADDITION, labels,
                      modify ? 5 : 6, fields, modify ? 5 : 6);
}

// Y sets the bit and N clears it; another answer, an empty one included, leaves it alone. With
// flags 0x30 and bit 0x10, "n" gives 0x20.
void take_flag(const std::string& answer, uint16_t& flags, uint16_t bit)
{
    if (answer == "Y" || answer == "y") flags |= bit;
    if (answer == "N" || answer == "n") flags = uint16_t(flags & ~bit);
}

// A width override in the clause state wins; otherwise the width follows from type, kind and width
// letter, so the dialog's checks must have run first.
int16_t display_width(uint16_t type)
{
    const clause_state& c = clauses();
    return c.width_override ? c.width_override : int16_t(fld_disp_width(type, char(c.kind), char(c.width_letter)));
}

}  // namespace

// Nothing is written to the statements until the dialog returns 0. Then the entry is filled, a
// display line is inserted with only the expression and its position, and the remaining clauses
// are added to that line one at a time.
void add_expression_at_cursor(bool from_chooser)
{
    paint_model& m = model();
    canvas_state& cv = canvas();
    clause_state& c = clauses();
    const int index = take_free_slot(m.displays);
    if (index < 0) return;
    parse().found_code = 0;
    // The clause state is shared and may still describe another item; whatever the dialog does not
    // set would otherwise pass into the new one.
    c.accept_flags = 0;
    c.picture.clear();
    c.attributes = 0;
    c.width_letter = c.kind = 0;
    c.pic_type = 0;
    c.type = 0;
    c.width_override = 0;
    m.displays[size_t(index)].text.clear();
    values = expression_values{};
    values.blank_zero = values.blank_decimal = "N";
    values.section = "D";
    if (from_chooser) {
        char sub[16];
        subscript_text(chooser().chosen_number, sub);
        values.expression = chooser().chosen_field + sub;
    }
    if (expression_dialog(false) != 0) return;
    display_entry& d = m.displays[size_t(index)];
    d.text = values.expression.substr(0, 70);
    d.type = checked_type;
    d.kind = c.kind;
    d.width = display_width(checked_type);
    take_flag(values.blank_zero, c.accept_flags, 0x10);
    take_flag(values.blank_decimal, c.accept_flags, 0x20);
    const int16_t section = values.section == "B" || values.section == "b" ? item_flag::before : item_flag::detail;
    d.seq = next_seq(m.displays, section);
    d.picture = c.picture;
    d.flags = section;
    if (section == item_flag::detail)
        position_detail_end();
    else
        goto_before_end();
    // With no token left the new line goes after the last one; otherwise it takes the place of the
    // line the scanner stands on, which moves down.
    const int at = token_code() == tok::end ? line_count() : pscan().token_line;
    const block_rec& b = current_block();
    insert_statement_line(at, "\tdisplay " + values.expression + " " +
                                  coordinate_text(cv.row - b.window_row, cv.col - b.window_col));
    parse_state& p = parse();
    // The clause edits below need the item's place. Column 1 is the word display, as the inserted
    // line begins with a tab in column 0.
    p.stmt_line = at;
    p.stmt_col = 1;
    p.found_code = uint16_t(index | kind::display);
    p.section = section;
    // An entered picture decides the stored type in place of the one found by analysing the
    // expression.
    if (c.pic_type) {
        d.type = c.pic_type;
        set_clause(at, 1, VERB_CODE_PIC, c.picture);
    }
    if (c.attributes) {
        set_attribute_clauses(at, 1, c.attributes);
        d.attributes = c.attributes;
    }
    if (c.accept_flags & 0x10) set_clause(at, 1, VERB_CODE_BLANK_WHEN_ZERO, " ");
    if (c.accept_flags & 0x20) set_clause(at, 1, VERB_CODE_BLANK_DECIMALS_WHEN_ZERO, " ");
    p.found_code = 0;
    // place_item counts rows and columns from 1, the cursor from 0.
    place_item(cv.row + 1, cv.col + 1, kind::display, index);
    if (!from_chooser) cv.redraw = 1;
    cv.changed = true;
}

// Returns 0 when the statement is not found, -1 when the dialog does not return 0, and 1 after a
// change. Each part of the statement is rewritten only if its value differs from the one kept
// before the dialog.
int modify_expression_at_cursor()
{
    canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    if (!find_statement(index, lookup::display)) return 0;
    clause_state& c = clauses();
    display_entry& d = model().displays[size_t(index)];
    // The dialog's checks write straight into the shared clause state, so the old values are kept
    // both to restore them on leaving and to see afterwards what changed.
    const uint16_t kept_attributes = c.attributes, kept_pic_type = c.pic_type, kept_flags = c.accept_flags;
    const std::string kept_text = d.text, kept_picture = d.picture, kept_clause_picture = c.picture;
    values = expression_values{};
    values.expression = d.text;
    while (!values.expression.empty() && values.expression.back() == ' ') values.expression.pop_back();
    values.picture = c.picture;
    values.attributes = attribute_letters(c.attributes);
    values.blank_zero = (c.accept_flags & 0x10) ? "Y" : "N";
    values.blank_decimal = (c.accept_flags & 0x20) ? "Y" : "N";
    checked_type = d.type;
    if (expression_dialog(true) != 0) {
        c.attributes = kept_attributes;
        c.pic_type = kept_pic_type;
        c.accept_flags = kept_flags;
        d.text = kept_text;
        c.picture = kept_clause_picture;
        return -1;
    }
    const int line = parse().stmt_line, col = parse().stmt_col;
    d.text = values.expression.substr(0, 70);
    d.picture = c.picture;
    take_flag(values.blank_zero, c.accept_flags, 0x10);
    take_flag(values.blank_decimal, c.accept_flags, 0x20);
    if (c.attributes != kept_attributes) {
        d.attributes = c.attributes;
        set_attribute_clauses(line, col, c.attributes);
        cv.redraw = 1;
    }
    // Either change can alter the width, so the item is taken off its cells and placed anew.
    if (d.picture != kept_picture || d.text != kept_text) {
        d.width = display_width(checked_type);
        // The cursor may stand anywhere in the item, so its first cell is sought to the left. For
        // an item on columns 10 to 14 with the cursor on 12, start becomes 10 and place_item gets
        // 11.
        int start = cv.col;
        const uint16_t code = uint16_t(kind::display | index);
        while (start > 0 && cells().paint_map[cv.row][start - 1] == code) --start;
        for (int x = start; x <= cv.last_col && cells().paint_map[cv.row][x] == code; ++x) cells().paint_map[cv.row][x] = 0;
        remove_item_at(cv.row, cv.col);
        // A repeated item also has copies on other rows, which clearing the cursor row does not
        // reach.
        if (item_repeated(kind::display, index)) clear_review_copies(cv.row, start, kind::display, index);
        place_item(cv.row + 1, start + 1, kind::display, index);
        set_clause(line, col, VERB_CODE_PIC, d.picture);
        d.type = c.pic_type && !d.picture.empty() ? c.pic_type : checked_type;
        cv.redraw = 1;
    }
    if (d.text.substr(0, 47) != kept_text.substr(0, 47)) {
        replace_expression(line, col, values.expression);
        cv.status_reshow = true;
    }
    // These clauses have no value of their own: a blank puts the clause in, an empty text takes it
    // out.
    if ((c.accept_flags & 0x10) != (kept_flags & 0x10)) set_clause(line, col, VERB_CODE_BLANK_WHEN_ZERO, (c.accept_flags & 0x10) ? " " : "");
    if ((c.accept_flags & 0x20) != (kept_flags & 0x20))
        set_clause(line, col, VERB_CODE_BLANK_DECIMALS_WHEN_ZERO, (c.accept_flags & 0x20) ? " " : "");
    parse().found_code = 0;
    cv.changed = true;
    return 1;
}

// Removes the item from the statements and the numbering but not from the cells, which is left to
// the caller. Returns 0 with nothing changed if the statement is not found.
int unlink_expression(int index)
{
    if (!find_statement(index, lookup::display)) return 0;
    parse_state& p = parse();
    p.found_code = 0;
    display_entry& d = model().displays[size_t(index)];
    // Marked free instead of erased from the table: cell codes carry table indexes, and erasing
    // would shift those of the later entries.
    d.flags |= item_flag::free_slot;
    delete_statement_item(p.stmt_line, p.stmt_col);
    // The lookup finds an item by counting up to its number, so the numbers after the deleted one
    // have to close the gap.
    renumber_after(model().displays, p.section, d.seq);
    return 1;
}

void delete_expression_at_cursor()
{
    const canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    // The cells are cleared only if the statement was found, so canvas and text do not drift
    // apart.
    if (unlink_expression(index)) erase_item_at_cursor(index, kind::display);
}

void show_expression_status(int index)
{
    std::string text = model().displays[size_t(index)].text;
    // Pads as well as cuts to 43 characters, so a short text covers the rest of a longer one shown
    // before.
    text.resize(43, ' ');
    print_at(painter().canvas, 0, canvas().last_row + 1, 13, text.c_str());
}

namespace {

// A text entered over a shown default.
int enter_with_default(win_rec* w, int row, int column, int width, std::string& text)
{
    if (width == 0) width = 78 - column;
    if (!redisplay && !default_taken) put_padded_line(w, 0x40, row, column, text.c_str(), width);
    if (default_taken) return 0;
    for (;;) {
        // One more than the width for the terminator; a longer default is cut to fit.
        std::vector<char> buffer(size_t(width) + 1, 0);
        std::snprintf(buffer.data(), buffer.size(), "%s", text.c_str());
        const int result = accept_text(w, 0, row, column, buffer.data(), width);
        if (result == key::home || result == key::page_up) return result;
        // Whatever was typed is dropped and the default drawn again; both keys are reported as up.
        if (result == key::up || result == key::left) {
            clear_window_area(w, row, column, 1, width, 1);
            put_padded_line(w, 0x40, row, column, text.c_str(), width);
            return key::up;
        }
        // Takes the default and returns its length, so "bu" gives 2 and is checked like typed
        // letters, while an empty default gives 0.
        if (result == key::end || result == key::page_down || result == 0) {
            if (result != 0) default_taken = true;
            return int(text.size());
        }
        if (result < 0) continue;
        text = buffer.data();
        clear_window_area(w, row, column, 1, width, 1);
        print_at(w, 0, row, column, text.c_str());
        redisplay = false;
        return result;
    }
}

}  // namespace

// Asks until all letters are known or the entry ends without text. Typed letters come back in the
// form attribute_letters gives them, and the bits go to the clause state.
int enter_attribute_letters(win_rec* window, int row, int column, std::string& letters)
{
    if (!redisplay && !default_taken && row != 24) {
        const int help_row = canvas().last_row + 2;
        clear_window_area(window, help_row, 0, 1, canvas_width(), 1);
        print_at(window, 0, help_row, 2, message_text(SP_ATTRIBUTE_HELP));
    }
    int result;
    for (;;) {
        result = enter_with_default(window, row, column, 7, letters);
        if (result <= 0) break;
        std::vector<char> copy(letters.begin(), letters.end());
        copy.resize(std::max<size_t>(copy.size() + 1, 8), 0);
        uint16_t bits = 0;
        bool known = true;
        for (char ch : letters) {
            switch (std::tolower(static_cast<unsigned char>(ch))) {
            case 'b': bits |= attr::bold; break;
            case 'd': bits |= attr::dim; break;
            case 'l': bits |= attr::blink; break;
            case 'u': bits |= attr::underline; break;
            case 'i': bits |= attr::inverse; break;
            case 'f': bits |= attr::foreground; break;
            case 'k': bits |= attr::background; break;
            case ' ': break;
            default: known = false; break;
            }
        }
        if (!known) {
            paint_message("%s", message_text(SP_INVALID_ATTRIBUTE));
            // The refused letters are still in the caller's string, so the next round offers them
            // for correction.
            redisplay = true;
            continue;
        }
        clauses().attributes = bits;
        letters = attribute_letters(bits);
        return result;
    }
    // An empty entry means no attributes. When a key ended the entry, the bits stay as they were
    // and the letters are rebuilt from them, which drops refused ones.
    if (result == 0) clauses().attributes = 0;
    letters = attribute_letters(clauses().attributes);
    return result;
}

}  // namespace quo
