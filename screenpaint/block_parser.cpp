/*
 * Reads the source for the painter. parse_program goes through the whole program and lists its
 * blocks, objects and code fields; parse_block then reads the current block and fills the tables
 * of accepts, displays, texts, options and boxes. find_statement walks the same block again to get
 * from a table entry back to its place in the source, and extend_statement finds where that
 * statement ends. They share one model, one parse state and the scanner's position, so each pass
 * rewinds the lines first, while extend_statement relies on the position find_statement left. The
 * two walks must count items and change sections alike, or the sequence numbers no longer match.
 */
#include "screenpaint/block_parser.h"

#include <vector>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/popups.h"
#include "base/textwin/screen.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/message_numbers.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/painter.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

paint_model the_model;
parse_state the_parse;
// Stands in for the current block when there is none; see current_block.
block_rec no_block;

bool name_token(uint32_t code) { return code == tok::name || code == tok::defined; }
bool is_statement(uint32_t code) { return code & 0x20000000u; }

// "on" followed by one of the six key words opens a key section.
bool on_section()
{
    // A key word is taken here together with its "on". Another word is pushed back, so the
    // caller's loop meets it as an ordinary word.
    if (is_key_section_word(read_token())) return true;
    push_back();
    return false;
}

// Unit words other than screen and menu all count as procedures.
int16_t kind_of_unit(uint32_t code)
{
    switch (word_of(code)) {
    case VERB_SCREEN: return block_kind::screen;
    case VERB_MENU: return block_kind::menu;
    default: return block_kind::procedure;
    }
}

// The header clauses of a block, up to the first statement word. mode 0 the
// whole-program pass, 1 the block parse, 2 the statement lookup.
void read_header(block_rec& block, int mode)
{
    // Stops at the first statement word without accepting it, so the caller's next read_token
    // gives that word again. Unknown words are passed over.
    for (;;) {
        const uint32_t code = read_token();
        const uint16_t n = word_of(code);
        if (code == tok::end) return;
        // Tested ahead of is_statement, so that a select in the header is read as a clause and
        // does not end the loop.
        if (n == VERB_SELECT) {
            accept_word();
            parse_select_clause(block, mode == 1);
            continue;
        }
        if (is_statement(code)) return;
        switch (n) {
        case VERB_BUTTON_SIZE: {
            const uint32_t t0 = read_token();
            const uint32_t t = (word_of(t0) == VERB_IS || word_of(t0) == VERB_ARE) ? read_token() : t0;
            const paint_scan_state& s = pscan();
            // A width must be a plain number from 1 to 80, with "is" or "are" allowed before it.
            const bool whole = t == tok::number && !(s.token_type & 0x1F) && s.token_value >= 1 && s.token_value <= 80;
            // The program pass only checks the value, and the later modes store it. So 12 is
            // stored as 12, while 90 is reported in mode 0 and becomes -1 in the others without a
            // second message.
            if (mode == 0) {
                if (!whole) {
                    report_error(41);
                    skip_to_next_clause();
                }
            } else if (t != tok::number) {
                report_error(41);
                // The word that stands in place of the number may begin the next clause, so it is
                // given back to the loop.
                push_back();
            } else if (!whole) {
                block.option_width = -1;
                skip_to_next_clause();
            } else {
                block.option_width = int16_t(s.token_value);
            }
            break;
        }
        case VERB_LOCAL:
            if (mode == 2)
                parse_local_fields(block, 1);
            else
                parse_local_fields(block, 0);
            break;
        case VERB_PARAMETER:
        case VERB_RETURN: {
            uint32_t t = read_token();
            if (word_of(t) == VERB_DEFINE) {
                accept_word();
                t = read_token();
            }
            if (word_of(t) == VERB_IS || word_of(t) == VERB_ARE) t = read_token();
            while (name_token(t)) t = read_token();
            // The names are read only to get past them. The loop ends one word too far, and that
            // word is pushed back for the next clause.
            push_back();
            break;
        }
        case VERB_PRIMARY:
            parse_primary_clause(block, mode == 1);
            break;
        case VERB_REVIEW:
            parse_review_clause(block);
            break;
        case VERB_WINDOW:
            parse_window_clause(block);
            break;
        default:
            break;
        }
    }
}

// Enters a block in the list with its kind, start line and a name cut to 30 characters. Without a
// name it reports an error, skips the statement and adds no block.
void new_block(uint32_t code)
{
    const int16_t kind = kind_of_unit(code);
    accept_word();
    if (!name_token(read_token())) {
        report_error(2);
        skip_paint_statement();
        return;
    }
    block_rec block;
    block.name = std::string(token()).substr(0, 30);
    block.start_line = int16_t(pscan().token_line);
    block.flags = kind;
    the_model.blocks.push_back(block);
    // Set before the header is read, so that current_block() already means this block while its
    // clauses are parsed.
    the_model.current = int(the_model.blocks.size()) - 1;
    // The header is read straight into the stored element. Adding to blocks during this call would
    // leave the reference dangling.
    read_header(the_model.blocks.back(), 0);
}

// Where the statement loops of the parse and the lookup stand.
struct body_walk {
    // The number of nested blocks still open. At 0 the words before, detail and after change the
    // section, and a plain end closes the block.
    int depth = 0;
};

// A closer or a level-out at depth 0: the message, and the statement skipped.
void level_out()
{
    // The line is noted before the skip, which moves the token on. When the skip runs into the end
    // of the source, no message is given.
    const int line = pscan().token_line;
    skip_paint_statement();
    if (token_code() != tok::end) {
        paint_message("%s %d", message_text(SP_LEVEL_OUT), line);
        canvas().parse_message = true;
    }
}

}  // namespace

paint_model& model() { return the_model; }
// Assigns a fresh value to the same object: references from model() stay valid, but those to
// single blocks or table entries do not.
void reset_paint_model() { the_model = paint_model{}; }
parse_state& parse() { return the_parse; }
void reset_parse_state() { the_parse = parse_state{}; }

// Starts the numbering of items over. parse_block and find_statement both call it at their start
// and at each before or detail on the block's own level; a call added to one walk must be added to
// the other.
void reset_counters()
{
    parse_state& p = the_parse;
    p.accept_count = p.option_count = p.expr_count = p.literal_count = p.box_count = 0;
}

// With no valid current index the caller gets an emptied spare record, so it needs no null test.
// What is written there is lost at the next such call.
block_rec& current_block()
{
    if (the_model.current < 0 || the_model.current >= int(the_model.blocks.size())) return no_block = block_rec{};
    return the_model.blocks[size_t(the_model.current)];
}

// The end of the source is ruled out by its own test, whatever bits its code has.
bool is_unit_word(uint32_t code) { return code != tok::end && (code & 0x40000000u); }

// The named ends close the block at any depth, so a missing end_if cannot carry a walk beyond its
// block. A plain end does so only at depth 0; deeper down it closes a nested block.
bool is_block_end(uint32_t code, int depth)
{
    const uint16_t n = word_of(code);
    if (code == tok::end || n == VERB_END_SCREEN || n == VERB_END_MENU || n == VERB_END_PROCEDURE || n == VERB_END_API)
        return true;
    return n == VERB_END && depth == 0;
}

// Also true for clause words such as record, which is why the walks ask it outside their statement
// switch too. An option nests only in a screen.
bool opens_nested(uint32_t code)
{
    switch (word_of(code)) {
    case VERB_SELECT: case VERB_IF: case VERB_FOR: case VERB_REPEAT: case VERB_SWITCH: case VERB_WHILE:
    case VERB_EXTRACT: case VERB_RECORD: case VERB_VALIDATION: case VERB_CONFIRM: case VERB_BEFORE_ACCEPT:
    case VERB_BEFORE_CHECK_BOX: case VERB_BEFORE_RADIO_BUTTON:
        return true;
    case VERB_OPTION:
        return current_block().is_screen();
    default:
        return false;
    }
}

// Must mirror opens_nested, above all in the condition on option: if one counted an option and the
// other not, the depth would be wrong for the rest of the block.
bool closes_nested(uint32_t code)
{
    switch (word_of(code)) {
    case VERB_END: case VERB_END_IF: case VERB_END_FOR: case VERB_END_REPEAT: case VERB_END_SWITCH:
    case VERB_END_WHILE: case VERB_END_EXTRACT: case VERB_END_VALIDATION: case VERB_END_ON: case VERB_END_RECORD:
    case VERB_END_SELECT: case VERB_END_CONFIRM: case VERB_END_BEFORE_ACCEPT: case VERB_END_BEFORE_CHECK_BOX:
    case VERB_END_BEFORE_RADIO_BUTTON:
        return true;
    case VERB_END_OPTION:
        return current_block().is_screen();
    default:
        return false;
    }
}

bool is_key_section_word(uint32_t code)
{
    const uint16_t n = word_of(code);
    return n == VERB_ERROR || n == VERB_HELP_KEY || n == VERB_LEFT_ARROW || n == VERB_RIGHT_ARROW || n == VERB_UP_ARROW ||
           n == VERB_DOWN_ARROW;
}

namespace {

void skip_body_word(uint32_t code)
{
    if (word_of(code) == VERB_ON) {
        // "on" and a key word open a key section; any other word after
        // "on" is read again by the caller.
        if (on_section()) skip_nested_block();
        return;
    }
    if (opens_nested(code))
        skip_nested_block();
    else
        skip_paint_statement();
}

}  // namespace

void skip_body_statement(uint32_t code)
{
    // Read as a body: the skip stops at the clauses that open blocks.
    parse_state& p = the_parse;
    // extend_statement comes here with in_body off, so the flag is set for this one skip and then
    // put back as it was.
    const bool kept = p.in_body;
    p.in_body = true;
    skip_body_word(code);
    p.in_body = kept;
}

// Returns 1 when the source gave no errors, and 0 after telling the user of them. The blocks that
// were found stay in the model in both cases.
int parse_program()
{
    paint_model& m = the_model;
    // new_block moves current along with the pass, so the choice is kept here and put back at the
    // end by index. It becomes -1 if fewer blocks are left.
    const int kept_current = m.current;
    m.blocks.clear();
    m.code_fields.clear();
    m.objects.clear();
    m.lines.clear();
    m.accepts.clear();
    m.displays.clear();
    m.texts.clear();
    m.options.clear();
    pscan().includes.clear();
    pscan().defines.clear();
    parse_state& p = the_parse;
    p.reporting = 1;
    p.error_count = 0;
    p.aborted = false;
    p.in_body = false;
    p.collect = false;
    diag().error_count = 0;
    open_work_copy();
    // Until the first unit word is met there is no current block, and current_block() gives the
    // empty record.
    m.current = -1;
    for (;;) {
        const uint32_t code = read_token();
        if (code == tok::end) break;
        const uint16_t n = word_of(code);
        if (n == VERB_OBJECT) {
            accept_word();
            parse_object_def();
        } else if (n == VERB_DEFINE) {
            accept_word();
            parse_field_statement(0);
        } else if (is_unit_word(code)) {
            new_block(code);
        } else {
            // Bodies are not parsed in this pass. Their statements are skipped one at a time until
            // the next object, define or unit word.
            skip_paint_statement();
        }
    }
    close_work_copy();
    // Marks where the fields found by this pass end in code_fields.
    m.code_fields_after_pass = m.code_fields.size();
    m.current = kept_current < int(m.blocks.size()) ? kept_current : -1;
    rewind_lines();
    const bool errors = p.error_count > 0;
    p.reporting = 0;
    p.aborted = false;
    if (errors) {
        show_message_ack("%s", message_text(SP_ERRORS_IN_CODE));
        return 0;
    }
    return 1;
}

// Returns 1 when the block can be painted. It returns 0 when no header is found, a table is full,
// the parse was aborted, or the user declines to paint with errors.
int parse_block()
{
    paint_model& m = the_model;
    parse_state& p = the_parse;
    // Boxes are not cleared with the other tables, since those of earlier previews stay beneath
    // the canvas. The base marks where this block's own boxes begin.
    m.box_base = m.boxes.size();
    clear_paint_map();
    rewind_lines();
    p.error_count = 0;
    p.aborted = false;
    // The tables are about to be rebuilt, so a statement found earlier must not be taken as still
    // known; find_statement then searches afresh.
    p.found_code = 0;
    reset_counters();
    p.section = item_flag::detail;
    m.accepts.clear();
    m.displays.clear();
    m.texts.clear();
    m.options.clear();
    m.confirm = confirm_state{};
    m.table_full = false;
    p.collect = true;
    diag().error_count = 0;
    block_rec& b = current_block();
    uint32_t code;
    // Defines ahead of the block are read in, and other statements are skipped. The first unit
    // word is taken as the current block's header without comparing names, so the lines must hold
    // that block first.
    for (;;) {
        code = read_token();
        if (code == tok::end || is_unit_word(code)) break;
        if (word_of(code) == VERB_DEFINE) {
            accept_word();
            parse_field_statement(0);
            continue;
        }
        skip_paint_statement();
    }
    if (code == tok::end) {
        p.collect = false;
        return 0;
    }
    accept_word();
    if (!name_token(read_token())) {
        report_error(2);
        skip_paint_statement();
        p.collect = false;
        return 0;
    }
    // What an earlier parse stored in the block is emptied first, or a second parse would add its
    // header fields to the old ones.
    b.local_fields.clear();
    b.objects.clear();
    b.select_fields.clear();
    b.option_width = 0;
    b.window_top = b.window_bottom = b.window_left = b.window_right = 0;
    b.window_row = b.window_col = 0;
    b.review_count = b.review_step = b.review_row = 0;
    // Keeps the low three bits and drops the flags above them: 10 becomes 2.
    b.flags = int16_t(b.flags & 7);
    read_header(b, 1);
    p.in_body = true;
    body_walk walk;
    for (;;) {
        code = read_token();
        if (is_block_end(code, walk.depth) || is_unit_word(code)) break;
        const uint16_t n = word_of(code);
        if (n == VERB_ON) {
            // A key section counts as one more level, to be closed by its own end.
            if (on_section()) ++walk.depth;
            continue;
        }
        if (!is_statement(code)) {
            // validations, before_accept, record: clause words that open.
            if (opens_nested(code))
                ++walk.depth;
            else
                skip_paint_statement();
            continue;
        }
        accept_word();
        switch (n) {
        case VERB_BEFORE:
        case VERB_DETAIL:
            // Deeper down these words do not change the section. At the block's own level the
            // counters restart, so a sequence number is unique only together with its section.
            if (walk.depth == 0) {
                p.section = n == VERB_BEFORE ? item_flag::before : item_flag::detail;
                reset_counters();
            }
            break;
        case VERB_AFTER:
            if (walk.depth == 0) p.section = item_flag::after;
            break;
        case VERB_CONFIRM:
            ++walk.depth;
            // The first confirm also ends the painted part: accepts, displays and options behind
            // it are skipped. The depth goes up for each confirm, parsed or not, to match its end.
            if (p.section != item_flag::after) {
                p.section = item_flag::after;
                parse_confirm();
            }
            break;
        case VERB_ACCEPT:
            if (p.section != item_flag::after)
                parse_accept();
            else
                skip_paint_statement();
            break;
        case VERB_DISPLAY:
        case VERB_BOX:
            if (p.section != item_flag::after)
                parse_display(0);
            else
                skip_paint_statement();
            break;
        case VERB_OPTION:
            if (p.section != item_flag::after)
                parse_option();
            else
                skip_paint_statement();
            // Done for a skipped option as well, so that its end_option still finds a level to
            // close.
            if (opens_nested(code)) ++walk.depth;
            break;
        default:
            if (opens_nested(code)) {
                ++walk.depth;
            } else if (closes_nested(code)) {
                // At depth 0 a plain end has already left the loop through is_block_end, so what
                // reaches level_out is a named closer such as end_if.
                if (walk.depth > 0)
                    --walk.depth;
                else
                    level_out();
            } else {
                skip_paint_statement();
            }
            break;
        }
    }
    p.in_body = false;
    p.collect = false;
    if (m.table_full) {
        paint_message("%s", message_text(SP_MEMORY_FULL));
        return 0;
    }
    if (p.aborted) {
        p.aborted = false;
        return 0;
    }
    // With reporting at 2 the errors only need to be acknowledged and painting goes on. Otherwise
    // the user is asked, and the answer 0 means yes.
    if (p.error_count == 0 || p.reporting == 2) {
        if (p.error_count) ack_message();
        return 1;
    }
    if (painter().canvas) set_window_cursor(painter().canvas, 3, 1);
    return painter_yes_no(0, SP_PAINT_WITH_ERRORS) == 0 ? 1 : 0;
}

namespace {

// The seq and section bits of the sought item.
template <typename Table>
bool seq_of(const Table& table, int index, int16_t& seq, int16_t& sections)
{
    // An index past the table gives false and leaves seq and sections as they were.
    if (index >= int(table.size())) return false;
    seq = table[size_t(index)].seq;
    sections = table[size_t(index)].flags;
    return true;
}

bool sought_item(int index, int kind, int16_t& seq, int16_t& sections)
{
    const paint_model& m = the_model;
    switch (kind) {
    case lookup::accept: return seq_of(m.accepts, index, seq, sections);
    case lookup::display: return seq_of(m.displays, index, seq, sections);
    case lookup::text: return seq_of(m.texts, index, seq, sections);
    case lookup::option: return seq_of(m.options, index, seq, sections);
    case lookup::box: return seq_of(m.boxes, index, seq, sections);
    case lookup::confirm:
        // A confirm has no table entry, so fixed values are given. The walk does not compare them
        // and takes the first confirm outside the after section.
        seq = 1;
        sections = 7;
        return true;
    default:
        return false;
    }
}

}  // namespace

// Sets stmt_line and stmt_col to the source of a table entry and returns 1, or 0 if it is not
// found. It repeats the walk of parse_block with collecting off, until the count within the right
// section reaches the entry's number.
int find_statement(int index, int kind)
{
    parse_state& p = the_parse;
    // A prompt has no statement of its own; it is found through its accept.
    if (kind == lookup::prompt) kind = lookup::accept;
    const uint16_t code = uint16_t(kind | index);
    // The same item as last time needs no new walk, because the position is still in the parse
    // state. This holds only until parse_block clears found_code.
    if (p.found_code == code) return 1;
    p.found_code = code;
    p.section = item_flag::detail;
    reset_counters();
    int16_t seq = 0, sections = 0;
    const bool known = sought_item(index, kind, seq, sections);
    p.sought_seq = seq;
    rewind_lines();
    p.error_count = 0;
    p.collect = false;
    const int16_t kept_reporting = p.reporting;
    // Messages are held back during the second reading and the old setting is restored after the
    // walk.
    p.reporting = 0;
    uint32_t c;
    for (;;) {
        c = read_token();
        if (c == tok::end || is_unit_word(c)) break;
        skip_paint_statement();
    }
    bool found = false;
    if (known && c != tok::end) {
        accept_word();
        read_token();
        // The header is read into a copy, so the lookup leaves the block in the model unchanged.
        block_rec header = current_block();
        read_header(header, 2);
        p.in_body = true;
        int depth = 0;
        while (!found) {
            c = read_token();
            if (is_block_end(c, depth) || is_unit_word(c)) break;
            const uint16_t n = word_of(c);
            if (n == VERB_ON) {
                if (on_section()) ++depth;
                continue;
            }
            if (!is_statement(c)) {
                if (opens_nested(c))
                    ++depth;
                else
                    skip_paint_statement();
                continue;
            }
            // Noted before the statement is parsed, as parsing moves the token away from its first
            // word.
            const int line = pscan().token_line, col = pscan().token_col;
            accept_word();
            // The number alone is not enough, since counting restarts: the second accept of before
            // and the second of detail both have number 2.
            const bool in_section = (sections & p.section) != 0;
            switch (n) {
            case VERB_BEFORE:
            case VERB_DETAIL:
                if (depth == 0) {
                    p.section = n == VERB_BEFORE ? item_flag::before : item_flag::detail;
                    reset_counters();
                }
                break;
            case VERB_AFTER:
                if (depth == 0) p.section = item_flag::after;
                break;
            case VERB_CONFIRM:
                ++depth;
                if (kind == lookup::confirm && p.section != item_flag::after) {
                    p.stmt_line = line;
                    p.stmt_col = col;
                    parse_confirm();
                    found = true;
                    break;
                }
                if (p.section == item_flag::detail) p.section = item_flag::after;
                break;
            case VERB_ACCEPT:
                if (p.section == item_flag::after) {
                    skip_paint_statement();
                    break;
                }
                parse_accept();
                // Compared after parse_accept, which counts the statement just read.
                if (kind == lookup::accept && in_section && p.accept_count == seq) found = true;
                break;
            case VERB_DISPLAY:
            case VERB_BOX:
                if (p.section == item_flag::after) {
                    skip_paint_statement();
                    break;
                }
                if ((kind == lookup::box || kind == lookup::display || kind == lookup::text) && in_section) {
                    // One statement can hold several items, so parse_display is told which kind is
                    // sought and answers whether it came upon the item.
                    if (parse_display(kind == lookup::box ? 2048 : kind == lookup::display ? 4096 : 8192)) found = true;
                } else {
                    parse_display(0);
                }
                break;
            case VERB_OPTION:
                if (p.section == item_flag::after) {
                    skip_paint_statement();
                    if (opens_nested(c)) ++depth;
                    break;
                }
                parse_option();
                if (kind == lookup::option && in_section && p.option_count == seq) {
                    p.stmt_line = line;
                    p.stmt_col = col;
                    found = true;
                }
                if (opens_nested(c)) ++depth;
                break;
            default:
                if (opens_nested(c)) {
                    ++depth;
                } else if (closes_nested(c)) {
                    // A closer too many is skipped here without the message that parse_block
                    // gives.
                    if (depth > 0)
                        --depth;
                    else
                        skip_paint_statement();
                } else {
                    skip_paint_statement();
                }
                break;
            }
        }
    }
    p.in_body = false;
    p.reporting = kept_reporting;
    if (found) return 1;
    if (kind != lookup::confirm) paint_message("%s", message_text(SP_CANT_FIND_STATEMENT));
    // Forgetting the key makes the next call search again. The position is set behind the last
    // line, and a confirm that is not there gives no message.
    p.found_code = 0;
    p.stmt_line = int(the_model.lines.size());
    p.stmt_col = 0;
    return 0;
}

// Goes past the header and returns the first word of the body, or tok::end when there is no block.
// The header goes into a copy with reporting off, so neither model nor messages are touched.
uint32_t read_to_body()
{
    rewind_lines();
    uint32_t c;
    for (;;) {
        c = read_token();
        if (c == tok::end || is_unit_word(c)) break;
        skip_paint_statement();
    }
    if (c == tok::end) return c;
    accept_word();
    read_token();
    block_rec header = current_block();
    const int16_t kept = the_parse.reporting;
    the_parse.reporting = 0;
    read_header(header, 2);
    the_parse.reporting = kept;
    return read_token();
}

// Returns the line after the statement at stmt_line, so the statement covers the lines from
// stmt_line up to but not including the result. find_statement has to come first.
int extend_statement()
{
    parse_state& p = the_parse;
    // Taken before seek_line moves the scanner. It serves as the end for statements that neither
    // branch below handles, such as a box.
    const int remembered = pscan().line_index;
    seek_line(p.stmt_line, p.stmt_col);
    const uint32_t first = read_token();
    const uint16_t n = word_of(first);
    accept_word();
    int end = remembered;
    if (opens_nested(first)) {
        // A confirm, or a SCREEN's option: up to the line of its own end.
        skip_nested_block();
        // The line of the closing word belongs to the statement, hence the 1. In the branch below,
        // the token is already the start of the next statement, so its line is the end.
        end = token_code() == tok::end ? int(the_model.lines.size()) : pscan().token_line + 1;
    } else if (n == VERB_ACCEPT || n == VERB_OPTION || n == VERB_DISPLAY) {
        for (;;) {
            const uint32_t c = read_token();
            const uint16_t k = word_of(c);
            if (c == tok::end || is_block_end(c) || is_unit_word(c)) break;
            bool stop = false;
            if (n == VERB_ACCEPT || n == VERB_OPTION)
                stop = k == n || k == VERB_CONFIRM;
            else if (n == VERB_DISPLAY)
                stop = k == VERB_OPTION || k == VERB_CONFIRM || k == VERB_DISPLAY || k == VERB_ACCEPT || k == VERB_BOX;
            if (stop) break;
            skip_body_statement(c);
        }
        end = token_code() == tok::end ? int(the_model.lines.size()) : pscan().token_line;
    }
    if (end < p.stmt_line + 1) end = p.stmt_line + 1;
    if (end > int(the_model.lines.size())) end = int(the_model.lines.size());
    return end;
}

}  // namespace quo
