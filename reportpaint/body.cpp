/*
 * Walks the loaded text statement by statement, either to lay its items on the canvas or to find
 * the source position behind an item already there. Both jobs run the same loop and number the
 * skips in the same way, which lets a stored sequence number lead back to its statement. Progress
 * is kept in one shared record: parse_group_body and find_statement reset it, restart the scanner
 * and choose the job through the collect flag. find_statement_end continues from the position a
 * search left, so it has to be called second.
 */
#include "reportpaint/body.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "reportpaint/canvas.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/parser.h"
#include "reportpaint/scanner.h"
#include "reportpaint/ui.h"

namespace quo::report {

namespace {

walk_state state;

// The end of an IF or SWITCH counts only without m_option, because with it the walk does not open
// those blocks either. Counting the end alone would bring the level too low.
bool is_end_word(uint16_t v, bool m_option)
{
    switch (v) {
    case VERB_END: case VERB_END_FOR: case VERB_END_WHILE: case VERB_END_ON: case VERB_END_CONFIRM:
    case VERB_END_EXTRACT: case VERB_END_RECORD: case VERB_END_VALIDATION:
        return true;
    case VERB_END_IF: case VERB_END_SWITCH:
        return !m_option;
    default:
        return false;
    }
}

void open_block()
{
    walk_state& w = state;
    // The slot is the level before it is raised, so the outermost block saves in saved_lines[0]. A
    // later branch word reads saved_lines[level - 1], which is the same slot.
    if (w.level < 10) w.saved_lines[w.level] = w.canvas_line;
    ++w.level;
}

void reset_walk()
{
    walk_state& w = state;
    // The callers set the target and the found key before the reset, so these three have to
    // outlive it. Everything else returns to its initial value, collect included.
    const uint16_t key = w.found_key;
    const int target = w.target_seq;
    const uint16_t kind = w.target_kind;
    w = walk_state{};
    w.found_key = key;
    w.target_seq = target;
    w.target_kind = kind;
    reset_rpaint_scanner();
}

// Reads the next token and pushes it back: whether the text has ended.
bool text_ended()
{
    const bool ended = rpaint_read_token() == rtok::end;
    rpaint_push_back();
    return ended;
}

// Keeps the name of the section a located statement lies in.
void note_section(uint32_t code)
{
    walk_state& w = state;
    const uint16_t v = verb_of(code);
    if (rpaint().enquiry_mode) {
        if (v == VERB_DETAIL || v == VERB_HEADER || v == VERB_FOOTER) {
            w.section_name = rtoken();
        } else if (v == VERB_REPORT) {
            const uint16_t n = verb_of(rpaint_read_token());
            if (n == VERB_HEADER || n == VERB_FOOTER) w.section_name = std::string("report ") + rtoken();
            rpaint_push_back();
        } else if (v == VERB_BEFORE || v == VERB_AFTER) {
            std::string name = rtoken();
            // Words are joined while the name stays within 60 characters. A word that would go
            // beyond is read but left out, and the first token that is not a name goes back to the
            // walk.
            while (rpaint_read_token() == rtok::name)
                if (name.size() + 1 + std::strlen(rtoken()) <= 60) name += std::string(" ") + rtoken();
            rpaint_push_back();
            w.section_name = name;
        }
    } else if (v == VERB_SCREEN || v == VERB_MENU || v == VERB_PROC || v == VERB_API) {
        std::string name = rtoken();
        if (rpaint_read_token() == rtok::name) name += std::string(" ") + rtoken();
        rpaint_push_back();
        w.section_name = name;
    }
}

// One walk over the loaded lines; returns 1 when a located item was
// reached, 0 at the end of the text, -1 when a table limit refused it.
int walk_body(uint16_t target_kind)
{
    walk_state& w = state;
    canvas_state& c = canvas();
    for (;;) {
        const uint32_t code = rpaint_read_token();
        if (code == rtok::end) return 0;
        clear_last_token();
        const uint16_t v = verb_of(code);
        if (!w.collect) note_section(code);
        if (v == VERB_PRINT) {
            // The limits are tested before the statement is read and only while collecting, so
            // they cannot stop a search.
            if (w.collect && w.display_lines >= max_texts) {
                show_message_ack("%s", message_text(RP_TOO_MANY_DISPLAY_LINES));
                return -1;
            }
            if (w.collect && w.expressions >= max_exprs) {
                show_message_ack("%s", message_text(RP_TOO_MANY_EXPRESSIONS));
                return -1;
            }
            // When a skip is sought the print parser gets no target; skips are matched by their
            // own number in the next branch.
            if (parse_print_statement(target_kind == item_kind::skip ? 0 : target_kind)) return 1;
        } else if (v == VERB_SKIP) {
            if (w.collect && w.skip_count >= max_skips) {
                show_message_ack("%s", message_text(RP_TOO_MANY_SKIPS));
                return -1;
            }
            parse_skip_statement();
            if (target_kind == item_kind::skip && w.skip_seq == w.target_seq) return 1;
        } else if (v == VERB_CONFIRM || v == VERB_RECORD || v == VERB_VALIDATION || v == VERB_EXTRACT ||
                   v == VERB_WHILE || v == VERB_FOR) {
            // These blocks save no canvas line, as they have no branches to restart. The level
            // still rises, so that their end word is paired with them and not with an enclosing
            // IF.
            ++w.level;
        } else if (v == VERB_ON) {
            const uint16_t k = verb_of(rpaint_read_token());
            if (k == VERB_ERROR || k == VERB_HELP_KEY || k == VERB_UP_ARROW || k == VERB_DOWN_ARROW ||
                k == VERB_RIGHT_ARROW || k == VERB_LEFT_ARROW) {
                if (w.level < 10) open_block();
            } else {
                rpaint_push_back();
            }
        } else if ((v == VERB_IF || v == VERB_SWITCH) && !c.m_option) {
            if (w.level < 10) open_block();
            skip_to_next_statement();
        } else if ((v == VERB_CASE || v == VERB_ELSE || v == VERB_ELSE_IF) && !c.m_option) {
            if (w.level > 0 && w.level <= 10) w.canvas_line = w.saved_lines[w.level - 1];
            skip_to_next_statement();
        } else if (is_end_word(v, c.m_option)) {
            // The line is kept for the message, since skipping ahead moves the scanner's current
            // token.
            const int line = rscan().token_line;
            skip_to_next_statement();
            if (w.level > 0) {
                --w.level;
            } else if (v == VERB_END && !rpaint().enquiry_mode) {
                // A unit's own end: the lines after it lead to the next unit.
            } else if (!text_ended()) {
                clear_message_line();
                show_message_ack("%s %d", message_text(RP_LEVEL_OUT), line);
            }
        } else {
            skip_to_next_statement();
        }
    }
}

}  // namespace

walk_state& walk() { return state; }

void canvas_message(const char* format, ...)
{
    // Longer messages are cut to 511 characters by vsnprintf, which keeps room for the terminating
    // zero.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    clear_message_line();
    set_message_line(buffer);
}

int parse_group_body()
{
    reset_canvas_items();
    scan_lines(rpaint().lines, true);
    // The target and key are cleared by hand because reset_walk preserves them; a value left by an
    // earlier search would otherwise survive into this walk.
    state.target_kind = 0;
    state.target_seq = 0;
    state.found_key = 0;
    reset_walk();
    // Has to follow reset_walk, which turns collect off.
    state.collect = true;
    body_walk = true;
    // Only errors counted during this walk lead to the question whether to paint; the count may
    // already be above zero here.
    const int16_t errors = rpaint().error_count;
    const int result = walk_body(0);
    state.collect = false;
    body_walk = false;
    if (result < 0) return 0;
    if (rpaint().error_count != errors && rpaint().reporting == 1) return ask_paint_with_errors();
    return 1;
}

void parse_skip_statement()
{
    walk_state& w = state;
    const rpaint_scan_state& r = rscan();
    w.found_line = r.token_line;
    w.found_col = r.token_col;
    // r refers to the live scanner state and changes with each token read, so the position of the
    // skip word is copied first.
    const int skip_line = r.token_line, skip_col = r.token_col;
    // A print that left its line open is finished here, so the blank lines begin on the line below
    // it.
    if (w.line_open) {
        ++w.canvas_line;
        w.column = 0;
        w.line_open = false;
    }
    const int start = w.canvas_line;
    int count = 1;
    int16_t flags = 0;
    bool valid = true;
    uint32_t code = rpaint_read_token();
    bool to = false;
    if (verb_of(code) == VERB_TO) {
        to = true;
        flags = skip_to_form;
        code = rpaint_read_token();
        const uint16_t v = verb_of(code);
        if (v == VERB_LINE || v == VERB_ROW) code = rpaint_read_token();
    }
    if (code == rtok::number) {
        if ((r.token_type & 0x1f) != 0 || r.token_type == 0x4080) {
            count_paint_error(10);
            valid = false;
        }
        const int n = int(r.token_value);
        count = to ? n - w.canvas_line : n;
        // Reported while the number is the current token, with its line.
        if (w.collect && valid && count <= 0) {
            count_paint_error(10);
            valid = false;
        }
        if (!to) {
            const uint16_t v = verb_of(rpaint_read_token());
            if (v != VERB_LINE && v != VERB_ROW) rpaint_push_back();
        }
    } else {
        if (to) {
            count_paint_error(10);
            valid = false;
        }
        rpaint_push_back();
    }
    // A count of zero or less leaves the line where it is, so a skip cannot move the walk upwards.
    if (count > 0) w.canvas_line += count;
    // Invalid skips are numbered too. The searching walk does not store items, so both walks must
    // count alike for the numbers to agree.
    ++w.skip_seq;
    w.found_line = skip_line;
    w.found_col = skip_col;
    if (w.collect && valid) {
        canvas_state& c = canvas();
        skip_item item;
        item.lines = int16_t(count);
        item.seq = int16_t(w.skip_seq);
        item.flags = flags;
        c.skips.push_back(item);
        ++w.skip_count;
        place_item(start, 1, item_kind::skip, int(c.skips.size()) - 1);
    }
}

int find_statement(int index, uint16_t kind)
{
    walk_state& w = state;
    canvas_state& c = canvas();
    const uint16_t key = uint16_t(kind | index);
    // A repeated request for the same item is answered from the last walk. A caller that has
    // changed the text must clear found_key first.
    if (w.found_key == key && key) return 1;
    int seq = 0;
    if (kind == item_kind::text)
        seq = c.texts[size_t(index)].seq;
    else if (kind == item_kind::expr)
        seq = c.exprs[size_t(index)].seq;
    else
        seq = c.skips[size_t(index)].seq;
    // The search goes by sequence number, since a table index says nothing about the item's place
    // in the text.
    scan_lines(rpaint().lines, true);
    w.target_kind = kind;
    w.target_seq = seq;
    w.found_key = 0;
    reset_walk();
    w.collect = false;
    body_walk = true;
    const int16_t reporting = rpaint().reporting;
    // Reporting is off during the search and restored afterwards, so that errors in the text are
    // not reported again for each search.
    rpaint().reporting = 0;
    const int result = walk_body(kind);
    rpaint().reporting = reporting;
    body_walk = false;
    if (result == 1) {
        if (kind != item_kind::skip) {
            w.found_line = w.item_line;
            w.found_col = w.item_col;
        }
        w.found_key = key;
        return 1;
    }
    // A failed search leaves the position just past the last line, not on some other statement.
    w.found_line = int(rpaint().lines.size());
    w.found_col = 0;
    c.error = true;
    canvas_message("%s", message_text(RP_CANT_FIND_STATEMENT));
    return 0;
}

void find_statement_end()
{
    walk_state& w = state;
    seek_scanner(w.found_line, w.found_col);
    uint32_t code = rpaint_read_token();
    uint16_t v = verb_of(code);
    // The found position of a literal or expression can lie inside its print statement; the search
    // for the end then starts from the last print keyword instead.
    if (v != VERB_PRINT && v != VERB_SKIP) {
        w.found_line = w.last_print_line;
        w.found_col = w.last_print_col;
        seek_scanner(w.found_line, w.found_col);
        code = rpaint_read_token();
        v = verb_of(code);
    }
    const bool after_skip = v == VERB_SKIP;
    clear_last_token();
    body_walk = true;
    int end = int(rpaint().lines.size());
    for (;;) {
        code = rpaint_read_token();
        if (code == rtok::end) break;
        const uint16_t n = verb_of(code);
        if (n == VERB_PRINT || (after_skip && n == VERB_SKIP)) {
            end = rscan().token_line;
            break;
        }
        clear_last_token();
    }
    body_walk = false;
    if (end < w.found_line + 1) end = w.found_line + 1;
    w.found_end_line = end;
}

}  // namespace quo
