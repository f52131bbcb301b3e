// Boxes and the confirm prompt on the canvas: adding a box by its two
// corners, moving a corner, deleting a box, the PAINT CONFIRM dialog with
// the rewrite of the confirm statement, where new detail statements go, and
// the small checks of the dialogs.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/boxes.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/commands.h"
#include "screenpaint/items.h"
#include "screenpaint/lines.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/rewrite.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

// The table slot of the box under way, shared by the call that starts an add or a move and the
// later call that ends it. It keeps its old value afterwards, so it means something only while a
// box is pending.
int box_index = -1;
bool moving_top_left = false;

const char* word(uint32_t code) { return verb_name(code); }

void box_help(int message)
{
    win_rec* w = painter().canvas;
    // With last_row at 20 the text lands on row 22, clear of the rows a box can take; the row is
    // blanked first so that a longer earlier message leaves no tail.
    const int row = canvas().last_row + 2;
    clear_window_area(w, row, 1, 1, 78, 1);
    print_at(w, 0, row, 2, message_text(message));
}

// Looks only at the cell under the cursor: zero is free, and a cell with the box bit passes too,
// so corners may touch other boxes. The edges between the corners are not tested; enter_box leaves
// cells that are already taken as they are.
bool occupied_by_other()
{
    const canvas_state& cv = canvas();
    const uint16_t cell = cells().paint_map[cv.row][cv.col];
    return cell && !(cell & kind::box);
}

// Needs both corners set. A procedure takes the statement at the end of its detail statements,
// other blocks in the before section. Either positioning call leaves the scanner on the token that
// follows, and this fixes the line of insertion.
void write_box_statement()
{
    paint_model& m = model();
    box_entry& b = m.boxes[size_t(box_index)];
    const block_rec& blk = current_block();
    const int16_t section = blk.is_procedure() ? item_flag::detail : item_flag::before;
    b.seq = next_seq(m.boxes, section);
    // An assignment, not an OR: it drops any mark left from the slot's reservation, so the flags
    // now hold the section alone.
    b.flags = section;
    if (section == item_flag::detail)
        position_detail_end();
    else
        goto_before_end();
    const int at = token_code() == tok::end ? line_count() : pscan().token_line;
    insert_statement_line(at, std::string("\tbox ") + coordinate_text(b.top - 1, b.left - 1) + " to " +
                                  coordinate_text(b.bottom - 1, b.right - 1));
    parse_state& p = parse();
    p.stmt_line = at;
    // Column 1, because the tab fills column 0 and the word starts after it.
    p.stmt_col = 1;
    p.found_code = 0;
    p.section = section;
}

// Moves an option of the confirm statement out: the word alone on its line
// takes the line with it.
struct confirm_edit {
    // The columns run from the first character to one past the last. With whole_line set they are
    // ignored and the line goes; an empty text means a deletion.
    int line, from, to;
    std::string text;
    bool whole_line;
};

}  // namespace

void insert_statement_line(int at, const std::string& text) { insert_line(at, text); }

// Stores the cursor as the first corner, in top and left; finish_box_at_cursor supplies bottom and
// right, and until then no statement is written and no cell claimed. With no free slot it returns
// before a pending flag is set, so no add begins.
void start_box_at_cursor()
{
    paint_model& m = model();
    canvas_state& cv = canvas();
    box_index = take_free_slot(m.boxes, item_flag::reserved);
    if (box_index < 0) return;
    cv.move_pending = cv.box_add_pending = true;
    cv.status_reshow = cv.mode_reshow = true;
    const block_rec& blk = current_block();
    box_entry& b = m.boxes[size_t(box_index)];
    // Corners count from 1 within the block's window, the cursor from 0 on the canvas. With the
    // cursor at row 4 and window_row 2, top is 4 + 1 - 2 = 3; set_box_cells turns it back as 3 + 2
    // - 1 = 4.
    b.top = int16_t(cv.row + 1 - blk.window_row);
    b.left = int16_t(cv.col + 1 - blk.window_col);
    box_help(SP_BOX_OTHER_CORNER);
}

void finish_box_at_cursor()
{
    canvas_state& cv = canvas();
    // A taken cell refuses the corner but leaves the pending flags set, so another cell can be
    // tried.
    if (occupied_by_other()) {
        paint_message("%s", message_text(SP_POSITION_OCCUPIED));
        return;
    }
    const block_rec& blk = current_block();
    box_entry& b = model().boxes[size_t(box_index)];
    b.bottom = int16_t(cv.row + 1 - blk.window_row);
    b.right = int16_t(cv.col + 1 - blk.window_col);
    b.flags = int16_t(b.flags & ~item_flag::free_slot);
    // The corners must be complete here, as cells, statement and frame are all derived from them.
    // The second corner may lie above or left of the first: the map and frame code order the two
    // themselves.
    enter_box(box_index);
    write_box_statement();
    draw_box_frame(box_index);
    cv.box_add_pending = cv.corner_move_pending = cv.move_pending = false;
    cv.status_reshow = cv.mode_reshow = true;
    cv.changed = true;
}

void pick_box_corner(bool remove)
{
    canvas_state& cv = canvas();
    const int index = index_of(cells().paint_map[cv.row][cv.col]);
    if (!find_statement(index, lookup::box)) return;
    // Frees the cells while b still has its old corners, since leave_box works out from them which
    // cells to clear.
    leave_box(index);
    cv.status_reshow = true;
    box_entry& b = model().boxes[size_t(index)];
    const block_rec& blk = current_block();
    if (remove) {
        erase_box_frame(b.top + blk.window_row, b.bottom + blk.window_row, b.left + blk.window_col,
                        b.right + blk.window_col);
        // The entry stays in the table, marked free, so the indexes held in other boxes' cells
        // remain right and b.seq can still be read for the renumbering.
        b.flags |= item_flag::free_slot;
        parse_state& p = parse();
        p.found_code = 0;
        delete_box_statement(p.stmt_line, p.stmt_col);
        renumber_after(model().boxes, p.section, b.seq);
        cv.changed = true;
        return;
    }
    box_index = index;
    // The bottom right cell wins over the top and left edges; another cell on those edges means
    // the top left corner. For a box from 5,10 to 8,30 (window at 0), cell 5,30 picks the top left
    // corner, 8,30 the bottom right, and 6,30, on neither edge, the bottom right too. In a box one
    // row high the last cell still moves the right end.
    const bool on_bottom_right = cv.row + 1 == b.bottom + blk.window_row && cv.col + 1 == b.right + blk.window_col;
    const bool on_top_or_left = cv.row + 1 == b.top + blk.window_row || cv.col + 1 == b.left + blk.window_col;
    moving_top_left = !(on_bottom_right || !on_top_or_left);
    if (moving_top_left) {
        cv.row = int16_t(b.top - 1 + blk.window_row);
        cv.col = int16_t(b.left - 1 + blk.window_col);
    } else {
        cv.row = int16_t(b.bottom - 1 + blk.window_row);
        cv.col = int16_t(b.right - 1 + blk.window_col);
    }
    cv.corner_move_pending = cv.move_pending = true;
    cv.status_reshow = cv.mode_reshow = true;
    box_help(SP_BOX_NEW_CORNER);
}

// Ends the move that pick_box_corner began and relies on the box index, the corner choice and the
// statement position it left in parse(). On a taken cell nothing changes and the move stays
// pending.
void place_box_corner()
{
    canvas_state& cv = canvas();
    if (occupied_by_other()) {
        paint_message("%s", message_text(SP_POSITION_OCCUPIED));
        return;
    }
    box_entry& b = model().boxes[size_t(box_index)];
    const block_rec& blk = current_block();
    // The old frame has to go before a corner changes, as its place is known only from the entry.
    // The opposite corner stays fixed.
    erase_box_frame(b.top + blk.window_row, b.bottom + blk.window_row, b.left + blk.window_col, b.right + blk.window_col);
    if (moving_top_left) {
        b.top = int16_t(cv.row + 1 - blk.window_row);
        b.left = int16_t(cv.col + 1 - blk.window_col);
    } else {
        b.bottom = int16_t(cv.row + 1 - blk.window_row);
        b.right = int16_t(cv.col + 1 - blk.window_col);
    }
    move_box(parse().stmt_line, parse().stmt_col, box_index);
    parse().found_code = 0;
    enter_box(box_index);
    draw_box_frame(box_index);
    cv.corner_move_pending = cv.move_pending = false;
    cv.status_reshow = cv.mode_reshow = true;
    cv.changed = true;
}

// The clauses a confirm statement may hold with its flags: the compiler
// refuses a position, a prompt, a default or no_prompt beside auto, and a
// prompt beside no_prompt, so those are not written then.
namespace {

struct confirm_clauses {
    bool position, prompt, default_answer, no_prompt;
};

// An empty prompt is no literal the compiler takes: no prompt clause is
// written for it.
confirm_clauses allowed_confirm_clauses(uint16_t flags, const std::string& prompt)
{
    // The same bits parse_confirm sets: 0x1000 for auto, 0x0800 for no_prompt. With both set all
    // four results are false, auto winning; with 0x0800 alone, position, default and no_prompt are
    // allowed and the prompt is not.
    const bool automatic = (flags & 0x1000) != 0, silent = (flags & 0x0800) != 0;
    const bool worded = prompt.find_first_not_of(' ') != std::string::npos;
    return {!automatic, !automatic && !silent && worded, !automatic, !automatic && silent};
}

}  // namespace

// Statements that stand before any section word are the detail section
// (the compiler reads them so): a block that begins so has its detail
// section already, and a "detail" line added after it would be a second.
void position_detail_end()
{
    // Leaves the scanner at the end of the detail statements: the token that stopped the walk is
    // given back, so callers find it in token_code() and insert ahead of its line. A confirm
    // statement stops the walk too, which is how confirm_command learns that there is one.
    uint32_t code = read_to_body();
    const uint16_t first = word_of(code);
    const bool implicit_detail = code != tok::end && !is_block_end(code) && first != VERB_BEFORE &&
                                 first != VERB_AFTER && first != VERB_DETAIL;
    if (!implicit_detail) code = skip_statements_to(code, {VERB_CONFIRM, VERB_DETAIL});
    if (!implicit_detail && (code == tok::end || is_block_end(code)) && !current_block().is_procedure()) {
        const int at = code == tok::end ? line_count() : pscan().token_line;
        insert_line(at, "\tdetail");
        // The text has changed under the scanner, so it is set on the new line; the detail word is
        // then read there like one that stood in the source.
        seek_line(at, 0);
        code = read_token();
    }
    if (word_of(code) == VERB_DETAIL) {
        accept_word();
        code = read_token();
    }
    // Nested blocks are skipped whole, so an end word inside one does not stop the walk; only
    // words on the body's own level do.
    for (;;) {
        const uint16_t n = word_of(code);
        if (code == tok::end || is_block_end(code) || n == VERB_CONFIRM || n == VERB_BEFORE || n == VERB_AFTER) break;
        skip_body_statement(code);
        code = read_token();
    }
    push_back();
}

// Finds the confirm statement or prepares default values, shows them in a dialog, then updates the
// model, the cell map and the text in that order. A nonzero dialog result ends it with -1 before
// any dialog value is stored.
int confirm_command()
{
    canvas_state& cv = canvas();
    confirm_state& cf = model().confirm;
    position_detail_end();
    const bool exists = word_of(token_code()) == VERB_CONFIRM;
    if (!exists) {
        cf.prompt = message_text(SP_CONFIRM_PROMPT);
        cf.row = 23;
        // Sets the prompt near the right edge: with last_col 79 and 12 characters, 79 - 12 - 3 =
        // 64. parse_confirm uses the same rule when a statement names no column.
        cf.col = int16_t(cv.last_col - int(cf.prompt.size()) - 3);
        cf.default_letter = 0;
        cf.when.clear();
        cf.flags = 0;
    }
    const int stmt_line = exists ? pscan().token_line : (token_code() == tok::end ? line_count() : pscan().token_line);
    const int stmt_col = exists ? pscan().token_col : 0;
    std::string prompt = cf.prompt, row = std::to_string(cf.row), col = std::to_string(cf.col);
    std::string automatic = (cf.flags & 0x1000) ? "Y" : "N", when = cf.when;
    std::string def = cf.default_letter ? std::string(1, cf.default_letter) : "";
    std::string no_prompt = (cf.flags & 0x0800) ? "Y" : "N";
    static const dialog_label labels[] = {{1, 1, 16, SP_PROMPT_LABEL}, {2, 1, 16, SP_ROW_LABEL},
                                          {3, 1, 16, SP_COL_LABEL},    {4, 1, 16, SP_AUTO_LABEL},
                                          {5, 1, 16, SP_WHEN_LABEL},   {6, 1, 16, SP_DEFAULT_LABEL},
                                          {7, 1, 16, SP_NO_PROMPT_LABEL}};
    dialog_field fields[] = {{1, 18, 38, &prompt},          {2, 18, 38, &row, check_row},
                             {3, 18, 38, &col, check_column}, {4, 18, 38, &automatic, check_yes_no},
                             {5, 18, 38, &when},            {6, 18, 38, &def, check_yes_no},
                             {7, 18, 38, &no_prompt, check_yes_no}};
    if (run_dialog(10, 57, SP_PAINT_CONFIRM, labels, 7, fields, 7) != 0) return -1;
    const int old_row = cf.row, old_col = cf.col;
    cf.prompt = prompt;
    cf.row = int16_t(std::atoi(row.c_str()));
    cf.col = int16_t(std::atoi(col.c_str()));
    // An empty field, which check_yes_no lets through, matches neither letter and leaves the flag
    // as it was.
    if (automatic == "Y") cf.flags |= 0x1000;
    if (automatic == "N") cf.flags = uint16_t(cf.flags & ~0x1000);
    cf.when = when;
    if (def == "Y" || def == "N") cf.default_letter = def[0];
    if (no_prompt == "Y") cf.flags |= 0x0800;
    if (no_prompt == "N") cf.flags = uint16_t(cf.flags & ~0x0800);
    const uint16_t code = kind::confirm;
    // Walks right from the old column and stops at the first cell that holds something else. It
    // has to run before place_item, or the marks of a new place that overlaps the old one would be
    // cleared as well.
    if (old_row >= 1 && old_row - 1 < canvas_rows)
        for (int c = std::max(0, old_col - 1); c < canvas_cols && cells().paint_map[old_row - 1][c] == code; ++c)
            cells().paint_map[old_row - 1][c] = 0;
    place_item(cf.row, cf.col, kind::confirm, 0);
    if (exists) {
        // rewrite_confirm_statement expects the confirm word as the current token, so the scanner
        // goes back to it.
        seek_line(stmt_line, stmt_col);
        read_token();
        rewrite_confirm_statement();
    } else {
        // With no flags, a worded prompt, no condition and no default this gives four lines: the
        // opening word, the position, the prompt and the end word. With auto set, position and
        // prompt fall away and the auto word takes their place.
        const confirm_clauses allowed = allowed_confirm_clauses(cf.flags, cf.prompt);
        std::vector<std::string> lines{"\t" + std::string(word(VERB_CODE_CONFIRM))};
        if (allowed.position) lines.push_back("\t\t@" + std::to_string(cf.row) + "," + std::to_string(cf.col));
        if (cf.flags & 0x1000) lines.push_back("\t\t" + std::string(word(VERB_CODE_AUTO)));
        if (allowed.prompt)
            lines.push_back("\t\t" + std::string(word(VERB_CODE_PROMPT)) + " " + quoted_literal(cf.prompt, '"'));
        if (!cf.when.empty()) lines.push_back("\t\t" + std::string(word(VERB_CODE_WHEN)) + " " + cf.when);
        if (allowed.default_answer && (cf.default_letter == 'Y' || cf.default_letter == 'N'))
            lines.push_back("\t\t" + std::string(word(VERB_CODE_DEFAULT)) + (cf.default_letter == 'Y' ? " YES" : " NO"));
        if (allowed.no_prompt) lines.push_back("\t\t" + std::string(word(VERB_CODE_NO_PROMPT)));
        lines.push_back("\t" + std::string(word(VERB_CODE_END_CONFIRM)));
        for (size_t i = 0; i < lines.size(); ++i) insert_line(stmt_line + int(i), lines[i]);
    }
    parse().found_code = 0;
    cv.changed = true;
    return redraw_canvas(0);
}

// Reads first and changes afterwards, because a change made while reading would shift the columns
// of later tokens. The loop notes edits, the sorted list is then applied, and clauses that were
// not met are added last. A clause it does not know stays as written.
void rewrite_confirm_statement()
{
    confirm_state& cf = model().confirm;
    const confirm_clauses allowed = allowed_confirm_clauses(cf.flags, cf.prompt);
    const int first_line = pscan().token_line;
    accept_word();
    bool met_at = false, met_auto = false, met_when = false, met_prompt = false, met_default = false, met_no_prompt = false;
    std::vector<confirm_edit> edits;
    // A word (and what follows it on its line when whole) that goes.
    auto removal = [&](int line, int from, int to) {
        // In a line holding just tabs and auto the whole line goes; in "confirm auto" only the
        // word does. The min keeps substr from throwing when the end column lies past the text.
        const std::string& t = line_text(line);
        const bool alone = t.substr(0, size_t(from)).find_first_not_of(" \t") == std::string::npos &&
                           t.substr(size_t(std::min<int>(to, int(t.size())))).find_first_not_of(" \t") == std::string::npos;
        edits.push_back({line, from, to, "", alone});
    };
    for (;;) {
        const uint32_t code = read_token();
        if (code == tok::end || (code & 0x20000000u)) break;
        const uint16_t n = word_of(code);
        const int line = pscan().token_line, col = pscan().token_col, end = pscan().token_end_col;
        switch (n) {
        case VERB_AUTO:
            met_auto = true;
            if (!(cf.flags & 0x1000)) removal(line, col, end);
            break;
        case VERB_NO_PROMPT:
            met_no_prompt = true;
            if (!allowed.no_prompt) removal(line, col, end);
            break;
        case VERB_AT_SIGN: {
            met_at = true;
            // The row and the column as numbers.
            const uint32_t r = read_token();
            const int rl = pscan().token_line, rc = pscan().token_col, re = pscan().token_end_col;
            const uint32_t c = read_token();
            const int cl = pscan().token_line, cc = pscan().token_col, ce = pscan().token_end_col;
            // A position no longer allowed goes from the at sign to the end of the column.
            // Otherwise the two numbers get separate edits, so what stands between them survives.
            // Anything but two plain numbers is left as written, with a message.
            if (!allowed.position && r == tok::number && c == tok::number && cl == line) {
                removal(line, col, ce);
            } else if (r == tok::number && c == tok::number) {
                edits.push_back({cl, cc, ce, std::to_string(cf.col), false});
                edits.push_back({rl, rc, re, std::to_string(cf.row), false});
            } else {
                paint_message("%s", message_text(SP_ERROR_UPDATING));
            }
            break;
        }
        case VERB_PROMPT: {
            met_prompt = true;
            take_word(VERB_IS);
            if (read_token() == tok::string) {
                const int l = pscan().token_line, c = pscan().token_col, e = pscan().token_end_col;
                const std::string& t = line_text(l);
                // The literal keeps the quote character it was written with, read from the source
                // at the token's first column.
                const char quote = c < int(t.size()) ? t[size_t(c)] : '"';
                const std::string literal = quoted_literal(cf.prompt, quote);
                if (!allowed.prompt && l == line)
                    removal(line, col, e);
                else if (literal.empty())
                    paint_message("%s", compile_messages[68].text);
                else
                    edits.push_back({l, c, e, literal, false});
            } else {
                push_back();
            }
            break;
        }
        case VERB_DEFAULT: {
            met_default = true;
            take_word(VERB_IS);
            read_token();
            const int l = pscan().token_line, c = pscan().token_col, e = pscan().token_end_col;
            // Only the value is replaced, so the default word and an optional "is" stay; without a
            // letter, or beside auto, the whole clause goes.
            if (allowed.default_answer && (cf.default_letter == 'Y' || cf.default_letter == 'N'))
                edits.push_back({l, c, e, cf.default_letter == 'Y' ? "YES" : "NO", false});
            else
                removal(line, col, e);
            break;
        }
        case VERB_WHEN: {
            met_when = true;
            const bool kept = pscan().keep_quotes;
            pscan().keep_quotes = true;
            // One token is read to learn where the expression starts, then given back so that
            // parse_when_clause sees all of it. That parse fills the shared clause state, not
            // cf.when, so the dialog's condition survives.
            read_token();
            const int l = pscan().token_line, c = pscan().token_col;
            push_back();
            parse_when_clause();
            pscan().keep_quotes = kept;
            const int e = pscan().prev_token_end_col;
            if (!cf.when.empty())
                edits.push_back({l, c, e, cf.when, false});
            else
                removal(line, col, e);
            break;
        }
        default:
            skip_to_next_clause();
            break;
        }
    }
    // Working from the last line up and from right to left, no edit moves text that a later one
    // refers to. Changing 5,9 into 12,40 replaces the 9 first; starting with the 5 would push the
    // 9 one column along.
    std::sort(edits.begin(), edits.end(),
              [](const confirm_edit& a, const confirm_edit& b) { return a.line != b.line ? a.line > b.line : a.from > b.from; });
    for (const confirm_edit& e : edits) {
        if (e.whole_line) {
            remove_line(e.line);
            continue;
        }
        int from = e.from;
        if (e.text.empty())
            while (from > 0 && line_text(e.line)[size_t(from - 1)] == ' ') --from;
        splice_line(e.line, from, e.to, e.text);
    }
    // The clauses not met, each on a line of its own after the first.
    auto add = [&](const std::string& text) { insert_line(first_line + 1, "\t\t" + text); };
    // Each addition goes straight after the first line, so the clause added last stands on top.
    // first_line is still right: the confirm word on it keeps it from being removed as a whole
    // line.
    if (!met_at && allowed.position) add("@" + std::to_string(cf.row) + "," + std::to_string(cf.col));
    if (!met_auto && (cf.flags & 0x1000)) add(word(VERB_CODE_AUTO));
    if (!met_when && !cf.when.empty()) add(std::string(word(VERB_CODE_WHEN)) + " " + cf.when);
    if (!met_prompt && allowed.prompt) add(std::string(word(VERB_CODE_PROMPT)) + " " + quoted_literal(cf.prompt, '"'));
    if (!met_default && allowed.default_answer && (cf.default_letter == 'Y' || cf.default_letter == 'N'))
        add(std::string(word(VERB_CODE_DEFAULT)) + (cf.default_letter == 'Y' ? " YES" : " NO"));
    if (!met_no_prompt && allowed.no_prompt) add("no-prompt");
}

// Changes the text in place: "n" becomes "N" and passes; "x" brings up the message, is replaced by
// "Y" and gives -1. Empty text passes. The strcpy fits, since text that is not empty has room for
// one letter and the terminator.
int check_yes_no(char* text)
{
    for (char* p = text; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    if (*text && std::strcmp(text, "Y") && std::strcmp(text, "N")) {
        char message[120];
        std::snprintf(message, sizeof message, "%s Y %s N %s", message_text(SP_ENTER), message_text(SP_OR),
                      message_text(SP_ONLY));
        show_message_box(message);
        std::strcpy(text, "Y");
        return -1;
    }
    if (*text) text[1] = 0;
    return 0;
}

int check_row(char* text)
{
    // atoi gives 0 for empty text or text with no leading number, so those fail the lower bound
    // too.
    const int n = std::atoi(text);
    if (n < 1 || n > 23) {
        show_message_box(message_text(SP_ROW_RANGE));
        return -1;
    }
    return 0;
}

int check_column(char* text)
{
    const int n = std::atoi(text);
    // Columns count from 1, so a last_col of 79 admits 1 to 80.
    if (n < 1 || n > canvas().last_col + 1) {
        show_message_box(message_text(SP_COLUMN_RANGE));
        return -1;
    }
    return 0;
}

}  // namespace quo
