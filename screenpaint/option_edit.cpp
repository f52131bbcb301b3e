// Menu options on the canvas: the OPTION ADDITION and MODIFY dialogs,
// deleting an option or a display text, the status-line text and the help
// line of an option.
#include <algorithm>
#include <cstdlib>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/verbs.h"
#include "compiler/language_files.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/commands.h"
#include "screenpaint/items.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/cell_queue.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

// The dialog fields point at these strings, so run_dialog edits them in place. The addition dialog
// offers the statements; the modify dialog leaves them out.
struct option_values {
    std::string text, help, when, security, log;
    std::string statements[5];
};
// Shared by both dialogs: the caller puts a fresh record here before option_dialog and reads the
// answers from it afterwards, so nothing typed for an earlier option carries over.
option_values values;

// A field check returns 0 to accept and -1 to refuse; an option must have a text.
int check_option_text(char* text) { return *text ? 0 : -1; }

// A log text as written: as typed when it has its own quotes, else in
// double quotes.
std::string log_literal(const std::string& log)
{
    if (log.empty() || log[0] == '\'' || log[0] == '"') return log;
    return quoted_literal(log, '"');
}

// Runs one of the two dialogs over `values`. Both callers treat a nonzero result, or an empty
// option text, as giving up.
int option_dialog(bool modify)
{
    static const dialog_label add_labels[] = {{1, 1, 10, SP_OPTION_LABEL},   {2, 1, 10, SP_HELP_LABEL},
                                              {4, 1, 10, SP_WHEN_LABEL},     {6, 1, 10, SP_SECURITY_LABEL},
                                              {7, 1, 10, SP_LOG_LABEL},      {8, 1, 10, SP_STATEMENT_LABEL}};
    static const dialog_label modify_labels[] = {{1, 0, 10, SP_OPTION_LABEL}, {2, 0, 10, SP_HELP_LABEL},
                                                 {4, 0, 10, SP_WHEN_LABEL},   {6, 0, 10, SP_SECURITY_LABEL},
                                                 {7, 0, 10, SP_LOG_LABEL}};
    option_values& v = values;
    const int text_size = modify ? 79 : 80;
    // The order matters: the modify dialog passes a field count of 5, so the five fields both
    // dialogs share must come first and the statement fields last.
    dialog_field fields[] = {
        {1, 12, 60, &v.text, check_option_text},
        {3, 0, text_size, &v.help},
        {5, 0, text_size, &v.when},
        {6, 12, 3, &v.security, check_security},
        {7, 12, 38, &v.log},
        {8, 12, 64, &v.statements[0]},
        {9, 12, 64, &v.statements[1]},
        {10, 12, 64, &v.statements[2]},
        {11, 12, 64, &v.statements[3]},
        {12, 12, 64, &v.statements[4]},
    };
    if (modify) return run_dialog(10, 80, SP_OPTION_MODIFY, modify_labels, 5, fields, 5);
    return run_dialog(15, 80, SP_OPTION_ADDITION, add_labels, 6, fields, 10);
}

}  // namespace

// An empty field passes and means no security clause. atoi gives 0 for text without a leading
// number, so "x" fails the range test just as 0 and 10 do.
int check_security(char* text)
{
    if (!*text) return 0;
    const int n = std::atoi(text);
    if (n < 1 || n > 9) {
        show_message_box(message_text(SP_SECURITY_RANGE));
        return -1;
    }
    return 0;
}

// Fills a model slot from the dialog, writes the option and its clauses into the block's text at
// the end of the detail section, then places the option on the canvas at the cursor. Without a
// free slot it does nothing.
void add_option_at_cursor()
{
    paint_model& m = model();
    canvas_state& cv = canvas();
    clause_state& c = clauses();
    const int index = take_free_slot(m.options);
    if (index < 0) return;
    parse().found_code = 0;
    values = option_values{};
    option_entry& o = m.options[size_t(index)];
    o.text.clear();
    c.security.clear();
    c.help.clear();
    // No source line has been inserted yet, so giving up needs no undoing in the text.
    if (option_dialog(false) != 0 || values.text.empty()) {
        cv.status_reshow = true;
        return;
    }
    o.text = quote_text(values.text, 60);
    o.attributes = 2048;
    c.when = values.when;
    c.help = quote_text(values.help, 80);
    c.security = values.security;
    c.log = values.log;
    o.seq = next_seq(m.options, item_flag::detail);
    o.flags = item_flag::detail;
    position_detail_end();
    // The new lines go in at the line of the token where position_detail_end stopped, or at the
    // line count when the text has run out.
    int at = token_code() == tok::end ? line_count() : pscan().token_line;
    const block_rec& b = current_block();
    // The source holds coordinates relative to the block's window: cursor row 7 in a window
    // starting at row 3 is written as 4.
    std::vector<std::string> lines{"\t" + std::string(verb_name(VERB_CODE_OPTION)) + " " + o.text + " " +
                                   coordinate_text(cv.row - b.window_row, cv.col - b.window_col)};
    if (!c.when.empty()) lines.push_back("\t\t" + std::string(verb_name(VERB_CODE_WHEN)) + " " + c.when);
    if (!c.help.empty()) lines.push_back("\t\t" + std::string(verb_name(VERB_CODE_HELP)) + " " + c.help);
    if (!c.security.empty()) lines.push_back("\t\t" + std::string(verb_name(VERB_CODE_SECURITY)) + " " + c.security);
    if (!c.log.empty()) lines.push_back("\t\t" + std::string(verb_name(VERB_CODE_LOG)) + " " + log_literal(c.log));
    // The first empty statement field ends the list: with fields 1 and 3 filled, just the first is
    // written.
    for (const std::string& s : values.statements) {
        if (s.empty()) break;
        lines.push_back("\t\t" + s);
    }
    // Each line goes one further down, which keeps their order: with at = 14, three lines go in at
    // 14, 15 and 16.
    for (size_t i = 0; i < lines.size(); ++i) insert_line(at + int(i), lines[i]);
    parse_state& p = parse();
    // Points the parse state at the new option. Column 1 fits because the line begins with one tab
    // and the verb follows it.
    p.stmt_line = at;
    p.stmt_col = 1;
    p.found_code = 0;
    p.section = item_flag::detail;
    // place_item takes rows and columns counted from 1, while the cursor counts from 0 as
    // paint_map does.
    place_item(cv.row + 1, cv.col + 1, kind::option, index);
    cv.redraw = 1;
    cv.changed = true;
}

// Takes the option from the cell under the cursor, lets find_statement load its clauses, and
// rewrites just the parts the dialog changed, so that untouched clauses stay as they are in the
// source.
void modify_option_at_cursor()
{
    canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    if (!find_statement(index, lookup::option)) return;
    clause_state& c = clauses();
    option_entry& o = model().options[size_t(index)];
    // These copies serve twice: to put the model back when the dialog is given up, and to tell
    // afterwards which parts changed.
    const std::string kept_text = o.text, kept_when = c.when, kept_help = c.help, kept_security = c.security,
                      kept_log = c.log;
    values = option_values{};
    values.text = o.text;
    values.when = c.when;
    // The comparison further down also cuts the help at 80, so characters beyond that never count
    // as a change.
    values.help = c.help.substr(0, 80);
    values.security = c.security;
    values.log = c.log;
    if (option_dialog(true) != 0 || values.text.empty()) {
        o.text = kept_text;
        c.when = kept_when;
        c.help = kept_help;
        c.security = kept_security;
        c.log = kept_log;
        return;
    }
    // The texts are written as OPTION ADDITION writes them (the option and
    // its help as literals, the log in double quotes), so that the changed
    // statement still compiles.
    const int line = parse().stmt_line, col = parse().stmt_col;
    o.text = values.text;
    if (o.text.substr(0, 60) != kept_text.substr(0, 60)) {
        o.text = quote_text(values.text, 60);
        replace_item_text(line, col, o.text);
        // A cell holds the item's kind and index in one code, so neighbouring cells with the same
        // code belong to the same option.
        const uint16_t code = uint16_t(kind::option | index);
        // Widens from the cursor to the whole run: for an option on columns 10 to 15 with the
        // cursor on 12, start becomes 10 and end 15.
        int start = cv.col, end = cv.col;
        while (start > 0 && cells().paint_map[cv.row][start - 1] == code) --start;
        while (end + 1 < canvas_cols && cells().paint_map[cv.row][end + 1] == code) ++end;
        // The old cells are cleared first because the new text may be shorter and would leave some
        // of them behind.
        for (int x = start; x <= end; ++x) cells().paint_map[cv.row][x] = 0;
        remove_item_at(cv.row, cv.col);
        // Uses the start of the run, not the cursor column, so the option keeps its left edge
        // wherever in it the cursor stood.
        place_item(cv.row + 1, start + 1, kind::option, index);
        cv.redraw = 1;
        cv.status_reshow = true;
    }
    if (values.help.substr(0, 80) != kept_help.substr(0, 80))
        set_clause(line, col, VERB_CODE_HELP, quote_text(values.help, 80));
    if (values.when.substr(0, 80) != kept_when.substr(0, 80)) set_clause(line, col, VERB_CODE_WHEN, values.when);
    if (values.security != kept_security) set_clause(line, col, VERB_CODE_SECURITY, values.security);
    if (values.log != kept_log) set_clause(line, col, VERB_CODE_LOG, log_literal(values.log));
    parse().found_code = 0;
    cv.changed = true;
}

// Removes the option from the source text and the model but leaves the canvas to the caller.
// Returns 1 when done and 0 when the statement is not found.
int unlink_option(int index)
{
    if (!find_statement(index, lookup::option)) return 0;
    parse_state& p = parse();
    p.found_code = 0;
    option_entry& o = model().options[size_t(index)];
    // The slot is marked free and not erased from the list, because the cells refer to options by
    // index and the later ones would shift.
    o.flags |= item_flag::free_slot;
    const int line = p.stmt_line, col = p.stmt_col;
    // The option's own statements go with it: in a MENU up to the next
    // option, in a SCREEN through the option's own end.
    seek_line(line, col);
    const uint32_t option = read_token();
    accept_word();
    // These values stand when the scan meets the end of the text, so the deletion then runs to the
    // last line.
    int end_line = line_count(), end_col = 0;
    const bool own_end = opens_nested(option);
    if (own_end)
        skip_nested_rest();
    else
        skip_paint_statement();
    for (;;) {
        const uint32_t code = read_token();
        const uint16_t n = word_of(code);
        if (own_end || code == tok::end || is_block_end(code) || n == VERB_OPTION || n == VERB_CONFIRM ||
            n == VERB_BEFORE || n == VERB_AFTER || n == VERB_DETAIL) {
            if (code != tok::end) {
                end_line = pscan().token_line;
                end_col = pscan().token_col;
            }
            break;
        }
        skip_body_statement(code);
    }
    delete_text_range(line, col, end_line, end_col);
    renumber_after(model().options, p.section, o.seq);
    return 1;
}

// Returns the number of cells the item covered, or 0 when the cell holds neither a text nor an
// option or its statement could not be deleted.
int delete_text_or_option_at_cursor()
{
    canvas_state& cv = canvas();
    const uint16_t cell = cells().paint_map[cv.row][cv.col];
    const int index = index_of(cell);
    const uint16_t k = kind_of(cell);
    int done = 0;
    if (k == kind::text)
        done = delete_text_statement(index);
    else if (k == kind::option)
        done = unlink_option(index);
    // The canvas is touched after the source deletion has succeeded, so the two stay in step.
    if (!done) return 0;
    const int start = run_start(cv.row, cv.col);
    while (cv.col > start) cursor_left();
    // Measured before the erase, while the run is still in the map: columns 10 to 15 give 6.
    const int length = run_end(cv.row, cv.col) - start + 1;
    erase_item_at_cursor(index, k);
    return length;
}

void show_option_status(int index)
{
    const canvas_state& cv = canvas();
    std::string text = model().options[size_t(index)].text;
    // Padding to 42 wipes a longer text shown before. From column 14 it fills up to column 55,
    // just short of the help letter at 56.
    text.resize(42, ' ');
    print_at(painter().canvas, 0, cv.last_row + 1, 14, text.c_str());
    if (!cv.translation_mode) return;
    // has_help is read after find_statement has succeeded, since that call loads the clauses. A
    // blank replaces an H left by the previous option.
    const char letter[2] = {find_statement(index, lookup::option) && clauses().has_help ? 'H' : ' ', 0};
    print_at(painter().canvas, 0, cv.last_row + 1, 56, letter);
}

// Returns 1 with the help line, 0 when the option's statement is not found, and -1 when no
// language file opens; in that last case the line is already filled in.
int option_help_line(std::string& line, std::string& translation)
{
    const canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    if (!find_statement(index, lookup::option)) return 0;
    line = unquoted(clauses().help.c_str()).substr(0, 80);
    translation.clear();
    if (open_lang_files() <= 0) {
        show_message_box(message_text(SP_NO_LANGUAGE_FILE));
        close_lang_files();
        return -1;
    }
    lang_prog_entry(painter().dir_word.c_str(), painter().source_name.c_str());
    const std::string answer = lang_add_text(line.c_str(), -1, 'H');
    // Without a translation of its own the answer is dropped, and the caller gets an empty string.
    if (lang_files().own_translation) translation = answer;
    close_lang_files();
    return 1;
}

}  // namespace quo
