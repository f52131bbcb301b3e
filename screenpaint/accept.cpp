// Accept statements as the block parser reads them, the nested blocks the
// parsers step over, and the block header clauses (window, review, primary,
// select).
#include <cmath>
#include <cstring>
#include <vector>

#include "base/verbs.h"
#include "compiler/helpers.h"
#include "data/dictionary.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/message_numbers.h"
#include "base/messages.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/paintkit/dict_choice.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/chooser.h"

namespace quo {

namespace {

// Shared by the clause parsers here. A position read by parse_coordinates lands in its row and
// col, so code that reads a position for something else must save these two and put them back.
clause_state the_clauses;

bool name_token(uint32_t code) { return code == tok::name || code == tok::defined; }

// The clause and statement bits are tested apart, so a code carrying both passes both tests;
// parse_accept therefore asks for the statement bit first.
bool is_clause(uint32_t code) { return code != tok::end && (code & 0x10000000u); }
bool is_statement(uint32_t code) { return code & 0x20000000u; }


// One expression of a clause value, its literals keeping their quotes:
// the analyser's text.
std::string clause_expression()
{
    expr_analysis_state& e = expr_analysis();
    const bool kept = pscan().keep_quotes;
    pscan().keep_quotes = true;
    // Cleared first, so that an analysis that writes no text gives an empty string and not the
    // previous expression.
    e.text[0] = 0;
    analyse_expr(0);
    pscan().keep_quotes = kept;
    return e.text;
}

// The limit holds for the whole text, not for the added part: 500 characters and 20 more with a
// limit of 511 lose the last 9.
void append_within(std::string& to, const std::string& text, size_t limit)
{
    to += text;
    if (to.size() > limit) to.resize(limit);
}

// Values of an allowed or disallowed clause: expressions, each optionally
// "to" a second one, while the token after a value is no clause word.
void value_list(std::string& to)
{
    // For "1 to 5 9" the first round takes "1", "to" and "5", sees 9 and pushes it back; the
    // second round takes the 9. The token that ends the list is pushed back too, so the caller
    // reads it as its next clause.
    for (;;) {
        append_within(to, clause_expression(), 511);
        uint32_t code = read_token();
        if (verb_number(code) == VERB_TO && code > tok::defined) {
            append_within(to, "to ", 511);
            append_within(to, clause_expression(), 511);
            code = read_token();
        }
        push_back();
        if (code == tok::end || is_clause(code)) return;
    }
}

// Passes over the help screen's own clauses. The first token that isn't one of them is pushed
// back, and parse_accept goes on with it as a clause of the accept.
void skip_help_screen()
{
    clause_state& c = the_clauses;
    // The help screen's "@" is read into the same row and col as the accept's, and would otherwise
    // move the field.
    const int16_t row = c.row, col = c.col;
    for (;;) {
        const uint32_t code = read_token();
        if (!is_clause(code) || is_statement(code)) {
            push_back();
            break;
        }
        const uint16_t n = verb_number(code);
        if (n == VERB_AT_SIGN) {
            parse_coordinates();
        } else if (n == VERB_PRIMARY) {
            // Without collecting, the help screen's object stays out of the block's object list.
            parse_primary_clause(current_block(), false);
        } else if (n == VERB_SHOWING) {
            while (name_token(read_token())) parse_subscript();
            push_back();
        } else if (n == VERB_USING) {
            read_token();
            parse_subscript();
        } else if (n == VERB_OCCURS) {
            // "occurs" and the number of rows, as the compiler takes it
            // (a "by" and a second number are passed over as well).
            bool ok = read_token() == tok::number;
            // "occurs 5" and "occurs 5 by 2" pass; "occurs 5 by" with no number after it is
            // reported as error 9.
            if (ok && take_word(VERB_BY)) ok = read_token() == tok::number;
            if (!ok) {
                report_error(9);
                skip_to_next_clause();
            }
        } else {
            push_back();
            break;
        }
    }
    c.row = row;
    c.col = col;
}

// The accept's field and prompt on the canvas (row and column with the
// origin).
void place_accept(int index)
{
    const accept_entry& a = model().accepts[size_t(index)];
    const clause_state& c = the_clauses;
    const block_rec& b = current_block();
    const int length = int(a.prompt.size());
    if (a.prompt.empty()) {
        // The row and column already include the window's origin here, as parse_accept adds it
        // before the call.
        place_item(c.row, c.col, kind::field, index);
    } else if (a.prompt_row == 0 && a.prompt_col == 0) {
        // With no position of its own the prompt takes the accept's place and the field follows
        // it: a 6-character prompt at column 10 puts the field at column 16.
        place_item(c.row, c.col + length, kind::field, index);
        place_item(c.row, c.col, kind::prompt, index);
    } else {
        place_item(c.row, c.col, kind::field, index);
        // The prompt's own position is stored as written, so the origin is added at this point.
        place_item(a.prompt_row + b.window_row, a.prompt_col + b.window_col, kind::prompt, index);
    }
}

}  // namespace

// Removes a pair of like quotes, or a lone opening quote: both "ab" in quotes and "ab" with only
// its opening quote give ab. A quote found only at the end stays.
std::string unquoted(const char* text)
{
    std::string s = text;
    if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) return s.substr(1, s.size() - 2);
    if (!s.empty() && (s[0] == '\'' || s[0] == '"')) return s.substr(1);
    return s;
}

clause_state& clauses() { return the_clauses; }
void reset_clause_state() { the_clauses = clause_state{}; }

// Takes the size before the new entry, so the table can hold max_items entries and the next one is
// refused. The refusal is also noted in table_full.
bool table_has_room(size_t used)
{
    if (used < size_t(max_items)) return true;
    model().table_full = true;
    paint_message("%s", message_text(SP_MEMORY_FULL));
    return false;
}

// Zero means that the token is no attribute, which lets parse_accept use the result as a test and
// pass other tokens on to its switch.
uint16_t attribute_bit(uint32_t code)
{
    if (code == tok::end || code <= tok::defined) return 0;
    switch (verb_number(code)) {
    case VERB_BOLD: return attr::bold;
    case VERB_DIM: return attr::dim;
    case VERB_INVERSE: return attr::inverse;
    case VERB_UNDERLINE: return attr::underline;
    case VERB_BLINK: return attr::blink;
    case VERB_FOREGROUND: return attr::foreground;
    case VERB_BACKGROUND: return attr::background;
    default: return 0;
    }
}

void parse_prompt_clause()
{
    clause_state& c = the_clauses;
    take_word(VERB_IS);
    const uint32_t code = read_token();
    if (code != tok::string) {
        report_error(8);
        // The token goes back so that the loop in parse_accept can judge it as the next clause.
        push_back();
        return;
    }
    c.prompt = unquoted(token()).substr(0, 79);
    if (take_word(VERB_AT_SIGN)) {
        const int16_t row = c.row, col = c.col;
        parse_coordinates();
        // A position that isn't constant is dropped: the prompt's row and column stay 0 after the
        // reset in parse_accept, and place_accept puts the prompt before the field.
        if (c.row_const && c.col_const) {
            c.prompt_row = c.row;
            c.prompt_col = c.col;
        }
        // The accept's own position comes back, since the prompt's "@" was read into the same two
        // fields.
        c.row = row;
        c.col = col;
    }
}

void parse_help_clause()
{
    clause_state& c = the_clauses;
    take_word(VERB_IS);
    c.has_help = 1;
    std::string text = clause_expression();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Appended, so a second help clause in the same accept extends the text up to 119 characters;
    // parse_accept empties it for each new accept.
    append_within(c.help, text, 119);
}

void parse_when_clause()
{
    the_clauses.when = clause_expression().substr(0, 79);
}

// Reads the field and then its clauses in any order, gathering them in the shared clause state.
// Only when the loop has ended is the position checked, the accept counted and, when collecting,
// an entry added and placed. A missing field name or position ends it with an error and no entry.
void parse_accept()
{
    clause_state& c = the_clauses;
    parse_state& p = parse();
    p.stmt_line = pscan().token_line;
    p.stmt_col = pscan().token_col;
    if (!name_token(read_token())) {
        report_error(39);
        return;
    }
    // Clause values keep their literals' quotes; the few texts taken bare
    // are unquoted where they are read.
    const bool kept_quotes = pscan().keep_quotes;
    pscan().keep_quotes = true;
    // The destructor puts the quote setting back on each way out of the function, the early
    // returns included.
    struct restore_quotes {
        bool value;
        ~restore_quotes() { pscan().keep_quotes = value; }
    } restore{kept_quotes};
    // The clause state outlives the statement, so whatever the previous accept set must go before
    // this one is read.
    c.accept_flags = c.attributes = c.pic_type = 0;
    c.row = c.col = c.width_override = c.prompt_row = c.prompt_col = 0;
    c.prompt.clear();
    c.lookup.clear();
    c.allowed.clear();
    c.when.clear();
    c.default_value.clear();
    c.timeout.clear();
    c.help.clear();
    c.disallowed.clear();
    c.picture.clear();
    c.has_help = c.from_dict = 0;
    c.item_flags = p.section;
    find_field_def(token());
    c.field_name = std::string(token()).substr(0, 30);
    // The field's own definition is copied before the subscript and the clauses are read, and is
    // put back after the loop, so nothing read in between can change it.
    const int16_t flags = c.item_flags, kind_letter = c.kind, width_letter = c.width_letter;
    const uint16_t type = c.type;
    const int16_t subscript = int16_t(parse_subscript());
    bool bad_picture = false;
    for (;;) {
        const uint32_t code = read_token();
        const uint16_t n = verb_number(code);
        // The end or a new statement stays the last token read, while the two exits below push
        // their token back.
        if (code == tok::end || is_statement(code)) break;
        // The two case words are let through even when their codes lack the clause bit; any other
        // word without it ends the accept.
        if (!is_clause(code) && n != VERB_UPPER_CASE && n != VERB_LOWER_CASE) {
            push_back();
            break;
        }
        if (code <= tok::defined) {
            push_back();
            break;
        }
        if (const uint16_t bit = attribute_bit(code)) {
            // Attributes add up: "bold" and "blink" together set both bits.
            c.attributes |= bit;
            continue;
        }
        switch (n) {
        case VERB_AT_SIGN:
            parse_coordinates();
            // Only the first accept with a nonzero row sets the block's review row, and it is the
            // row as written, before the window's origin is added.
            if (current_block().review_row == 0) current_block().review_row = c.row;
            break;
        case VERB_PROMPT:
            parse_prompt_clause();
            break;
        case VERB_DEFAULT:
            take_word(VERB_IS);
            c.default_value = clause_expression().substr(0, 511);
            break;
        case VERB_WHEN:
            parse_when_clause();
            break;
        case VERB_HELP:
            parse_help_clause();
            break;
        case VERB_ALLOW:
            value_list(c.allowed);
            break;
        case VERB_DISALLOW:
            value_list(c.disallowed);
            break;
        case VERB_LOOK_UP: {
            std::string text;
            if (take_word(VERB_NOT)) text += "not ";
            if (take_word(VERB_IN)) text += "in ";
            if (name_token(read_token())) {
                text += token();
            } else {
                push_back();
                report_error(11);
            }
            // Assigned, not appended: this begins the text, such as "not in" and a name, that a
            // following "key" or "on index" clause extends. The 79 characters hold for all of it
            // together.
            c.lookup = text.substr(0, 79);
            break;
        }
        case VERB_KEY: {
            std::string text = " key ";
            if (take_word(VERB_IS)) text += "is ";
            // A key may have several values; they are taken until a clause word or the end, which
            // is pushed back for the outer loop.
            for (;;) {
                text += clause_expression();
                const uint32_t next = read_token();
                push_back();
                if (next == tok::end || is_clause(next)) break;
            }
            append_within(c.lookup, text, 79);
            break;
        }
        case VERB_ON: {
            // The word after "on" decides: "index" and a name extend the look-up text, a key
            // section word opens a block to step over, and anything else is reported and pushed
            // back.
            const uint32_t next = read_token();
            if (next > tok::defined && verb_number(next) == VERB_INDEX) {
                read_token();
                append_within(c.lookup, std::string(" on index ") + token(), 79);
            } else if (is_key_section_word(next)) {
                skip_nested_block();
            } else {
                report_error_text(message_text(SP_UNKNOWN_CLAUSE), token());
                push_back();
            }
            break;
        }
        case VERB_VALIDATION:
        case VERB_BEFORE_ACCEPT:
            skip_nested_block();
            break;
        case VERB_TIME_OUT:
            take_word(VERB_IS);
            read_token();
            append_within(c.timeout, std::string(token()).substr(0, 79), 95);
            break;
        case VERB_PIC:
            if (parse_pic_clause() < 0) {
                // A picture that can't be read leaves no type or width behind. The field is still
                // painted, one column wide.
                c.pic_type = 0;
                c.width_override = 0;
                bad_picture = true;
            }
            break;
        // The flags add up: "upper case" with "auto return" gives 0x4 + 0x8 = 0xC.
        case VERB_UPPER_CASE: c.accept_flags |= 0x4; break;
        case VERB_LOWER_CASE: c.accept_flags |= 0x2; break;
        case VERB_OPTIONAL: c.accept_flags |= 0x1; break;
        case VERB_AUTO_RETURN: c.accept_flags |= 0x8; break;
        case VERB_BLANK_WHEN_ZERO: c.accept_flags |= 0x10; break;
        case VERB_BLANK_DECIMALS_WHEN_ZERO: c.accept_flags |= 0x20; break;
        case VERB_FILL:
            take_word(VERB_WITH);
            // At most one of the two words is taken; the token after it is the fill value, which
            // is passed over.
            if (!take_word(VERB_LEADING)) take_word(VERB_TRAILING);
            read_token();
            break;
        // These words take no value, so there is nothing more to read.
        case VERB_BLANK: case VERB_NO_CLEAR: case VERB_SHOW_VALUE:
            break;
        case VERB_HELP_SCREEN:
            skip_help_screen();
            break;
        default:
            // A clause the canvas does not show (title, read-only, hidden,
            // tag, colour ...): kept as it stands, its value passed over.
            skip_to_next_clause();
            break;
        }
    }
    // Both are 0 when no position was given. The return comes before the count, so such an accept
    // uses up no sequence number.
    if (c.row == 0 && c.col == 0) {
        report_error_at(65, p.stmt_line, c.field_name.c_str());
        return;
    }
    // Counted whether or not entries are collected, so an accept gets the same number in both
    // kinds of pass.
    ++p.accept_count;
    c.item_flags = flags;
    c.type = type;
    c.kind = kind_letter;
    c.width_letter = width_letter;
    c.subscript = subscript;
    // An unknown field has no definition to give its kind; a picture with none of the 0x7800 bits
    // makes it 'A'.
    if ((c.item_flags & item_flag::unknown) && c.pic_type && !(c.pic_type & 0x7800)) c.kind = 'A';
    const block_rec& b = current_block();
    const int16_t written_prompt_row = c.prompt_row, written_prompt_col = c.prompt_col;
    // From here on the row and column are screen positions: row 3 in a window with origin 5
    // becomes 8. The review row above was taken before this.
    c.row = int16_t(c.row + b.window_row);
    c.col = int16_t(c.col + b.window_col);
    // A pass that doesn't collect ends here, with the errors reported and the clause state filled
    // but the tables unchanged.
    if (!p.collect) return;
    std::vector<accept_entry>& table = model().accepts;
    if (!table_has_room(table.size())) return;
    accept_entry a;
    a.name = c.field_name;
    // A width override wins over the width worked out from the field's type, kind and width
    // letter.
    a.width = c.width_override ? c.width_override
                               : int16_t(fld_disp_width(c.type, char(c.kind), char(c.width_letter)));
    if (bad_picture) a.width = 1;
    a.subscript = c.subscript;
    a.seq = p.accept_count;
    a.flags = c.item_flags;
    a.prompt = c.prompt;
    a.prompt_row = written_prompt_row;
    a.prompt_col = written_prompt_col;
    a.kind = c.kind;
    a.type = c.type;
    a.width_letter = c.width_letter;
    a.pic_type = c.pic_type;
    a.picture = c.picture;
    a.attributes = c.attributes;
    table.push_back(a);
    // The entry must be in the table first, as place_accept finds it by its index.
    place_accept(int(table.size()) - 1);
}

// Expects the opening word to have been read already. It and skip_nested_rest call each other, so
// each inner block uses up its own closing word and can't end the outer one early.
void skip_nested_block()
{
    accept_word();
    skip_nested_rest();
}

void skip_nested_rest()
{
    for (;;) {
        const uint32_t code = read_token();
        // The input ended before the closing word, so the block is reported as unclosed.
        if (code == tok::end) {
            report_error(25);
            return;
        }
        if (closes_nested(code)) {
            accept_word();
            return;
        }
        if (opens_nested(code)) {
            skip_nested_block();
            continue;
        }
        // "on" opens a block only before a key section word. Any other token is pushed back and
        // looked at again by the loop, as it may itself close or open a block.
        if (word_of(code) == VERB_ON) {
            const uint32_t next = read_token();
            if (is_key_section_word(next))
                skip_nested_block();
            else
                push_back();
            continue;
        }
        if (word_of(code) == VERB_UNION) {
            take_union_select();
            continue;
        }
        if (is_statement(code)) accept_word();
    }
}

namespace {

// A whole number in range from the next token; -1 when it is none.
int whole_number(int low, int high)
{
    if (read_token() != tok::number) return -1;
    const paint_scan_state& s = pscan();
    // A number with any of the low five type bits set is refused as not whole. The token has been
    // read by then, and a failure doesn't push it back.
    if (s.token_type & 0x1F) return -1;
    const double v = s.token_value;
    // Both limits are included, and the test comes before the conversion, so a value too large for
    // an int is never converted.
    return v >= low && v <= high ? int(v) : -1;
}

// Two constants after "@".
bool constant_position(int16_t& row, int16_t& col)
{
    clause_state& c = the_clauses;
    // parse_coordinates writes to the shared row and col; they are put back below, so that a
    // window's corners don't become an accept's position.
    const int16_t kept_row = c.row, kept_col = c.col;
    parse_coordinates();
    const bool ok = c.row_const && c.col_const;
    // Both results are set even when the answer is false, so a caller must replace them if it
    // needs constants.
    row = c.row;
    col = c.col;
    c.row = kept_row;
    c.col = kept_col;
    return ok;
}

// The object of a primary or select clause into the block's list: its
// dictionary (the first searched, or another) sets the browsers' choice.
void add_block_object(block_rec& block, const char* name)
{
    block_object obj;
    obj.name = std::string(name).substr(0, 30);
    // The record starts as zeros, so the name of at most 30 characters is followed by zero bytes
    // without a terminator being copied.
    std::vector<uint8_t> rec(size_t(dict_record_size(dict_object_table)) + 8, 0);
    static const int c_name = dict_column_offset(dict_object_table, "obj_name");
    std::memcpy(rec.data() + c_name, obj.name.data(), obj.name.size());
    if (dictionaries().count) {
        const int found = find_dict_object(-1, rec.data(), 1);
        // A find in dictionary 0 sets the choice to local, and a find in a later one clears it.
        // When nothing is found, or no dictionary is open, the earlier choice stands and the
        // object takes it over.
        if (found == 0) dict_choice().local = 1;
        if (found > 0) dict_choice().local = 0;
    }
    obj.in_local_dict = dict_choice().local;
    chooser().current_object = obj.name;
    block.objects.push_back(obj);
}

// A field list of a select's order or group clause.
void select_name_list(int star_message, int none_message)
{
    // "by" may be left out; the token read in its place is pushed back and taken as the first
    // name.
    if (verb_number(read_token()) != VERB_BY) push_back();
    const uint32_t code = read_token();
    if (code == VERB_CODE_MULTIPLY) {
        report_error_text(message_text(star_message), token());
        return;
    }
    if (!name_token(code)) {
        report_error_text(message_text(none_message), token());
        push_back();
        return;
    }
    // The names are only passed over. The first token that isn't one is pushed back for
    // parse_select_clause.
    while (name_token(read_token())) {
    }
    push_back();
}

}  // namespace

void parse_window_clause(block_rec& block)
{
    bool any = false;
    for (;;) {
        const uint32_t code = read_token();
        const uint16_t n = verb_number(code);
        // Corners the compiler takes as expressions are kept as written;
        // the canvas then shows the whole screen (no origin for "relative").
        if (code > tok::defined && n == VERB_AT_SIGN) {
            int16_t r1 = 1, c1 = 1, r2 = 24, c2 = 80;
            bool constant = constant_position(r1, c1);
            const bool ok = take_word(VERB_TO) && take_word(VERB_AT_SIGN);
            // The order of the tests matters: ok comes first, so nothing is read after a missing
            // "to @", and the first corner's result comes last, so the second corner is read even
            // when the first is an expression.
            constant = ok && constant_position(r2, c2) && constant;
            if (!ok) {
                report_error(34);
                skip_to_next_clause();
                return;
            }
            // One corner that isn't constant drops both: "@ 3 5 to @ x 70" gives 1, 1 to 24, 80.
            if (!constant) r1 = 1, c1 = 1, r2 = 24, c2 = 80;
            block.window_top = r1;
            block.window_left = c1;
            block.window_bottom = r2;
            block.window_right = c2;
            any = true;
        } else if (code > tok::defined && n == VERB_RELATIVE) {
            int16_t r = 0, c = 0;
            const bool ok = take_word(VERB_TO) && take_word(VERB_AT_SIGN);
            if (!ok) {
                report_error(34);
                skip_to_next_clause();
                return;
            }
            if (!constant_position(r, c)) r = c = 0;
            // This is the origin that parse_accept and place_accept add to the positions, so it
            // must be set before the block's accepts are read.
            block.window_row = r;
            block.window_col = c;
            any = true;
        } else {
            push_back();
            break;
        }
    }
    // The whole screen is the default only when neither clause was given; "relative" alone leaves
    // the corners as the block had them.
    if (!any) {
        block.window_top = 1;
        block.window_left = 1;
        block.window_bottom = 24;
        block.window_right = 80;
    }
}

void parse_review_clause(block_rec& block)
{
    // Set before the numbers are checked, so a block with a wrong count is still treated as a
    // review.
    block.flags |= block_kind::review;
    take_word(VERB_OCCURS);
    // "occurs 5 by 2" gives a count of 5 and a step of 2. The count must be 1 to 24 and the step 1
    // to 12; without "by" the block keeps the step it had.
    const int count = whole_number(1, 24);
    if (count < 0) {
        report_error(41);
        skip_to_next_clause();
        return;
    }
    block.review_count = int16_t(count);
    if (!take_word(VERB_BY)) return;
    const int step = whole_number(1, 12);
    if (step < 0) {
        report_error(41);
        skip_to_next_clause();
        return;
    }
    block.review_step = int16_t(step);
}

void parse_primary_clause(block_rec& block, bool collect)
{
    take_word(VERB_SAME);
    if (!name_token(read_token())) {
        report_error(11);
        skip_to_next_clause();
        return;
    }
    // The name must be taken here, before the next read replaces the token. Without collecting,
    // the clause is checked and passed over, as skip_help_screen needs.
    if (collect) add_block_object(block, token());
    // "index" may be left out after "on"; the name that follows is read and not kept.
    if (take_word(VERB_ON)) {
        take_word(VERB_INDEX);
        read_token();
    }
    if (take_word(VERB_SAME) || take_word(VERB_DIFFERENT)) {
        while (name_token(read_token())) parse_subscript();
        push_back();
    }
}

void parse_select_clause(block_rec& block, bool collect)
{
    uint32_t code = read_token();
    // "*" stands for the whole selection, so a field name after it is reported. That token is
    // pushed back, and "from" is still looked for.
    if (code == VERB_CODE_MULTIPLY) {
        if (name_token(read_token())) report_error_text(message_text(SP_NO_OTHER_SELECTIONS), token());
        push_back();
    } else if (!name_token(code)) {
        report_error_text(message_text(SP_NO_SELECT_FIELD), token());
        push_back();
    } else {
        // The first name goes back so that the loop can treat all names alike.
        push_back();
        while (name_token(code = read_token())) {
            if (collect) block.select_fields.push_back(std::string(token()).substr(0, 31));
            // A name may be followed by "=" and an expression, which is passed over; any other
            // token is pushed back and may be the next name.
            if (read_token() == VERB_CODE_EQUAL)
                clause_expression();
            else
                push_back();
        }
        push_back();
    }
    if (!take_word(VERB_FROM)) {
        report_error_text(message_text(SP_FROM_EXPECTED), token());
        skip_paint_statement();
        return;
    }
    if (!name_token(read_token())) {
        report_error(11);
        skip_to_next_clause();
        return;
    }
    // The first object was read by the test above, so the loop adds before it reads on. With
    // several objects the last one is left as the chooser's current object.
    do {
        if (collect) add_block_object(block, token());
    } while (name_token(read_token()));
    push_back();
    for (;;) {
        code = read_token();
        const uint16_t n = verb_number(code);
        // Tested ahead of the clause check below, so "for" is taken whether or not its code has
        // the clause bit.
        if (code > tok::defined && code != tok::end && n == VERB_FOR) {
            accept_word();
            if (!take_word(VERB_UPDATE)) {
                report_error(128);
                skip_to_next_clause();
            }
            continue;
        }
        // Whatever doesn't belong to the select is pushed back, so the caller goes on with that
        // token.
        if (code == tok::end || code <= tok::defined || !is_clause(code) || is_statement(code)) {
            push_back();
            return;
        }
        if (n == VERB_WHEN || n == VERB_HAVING) {
            // The condition is analysed only to get past it; its text isn't kept.
            clause_expression();
        } else if (n == VERB_ORDER) {
            select_name_list(SP_ORDER_BY_STAR, SP_NO_ORDER_FIELD);
        } else if (n == VERB_GROUP) {
            select_name_list(SP_GROUP_BY_STAR, SP_NO_GROUP_FIELD);
        } else {
            push_back();
            return;
        }
    }
}

}  // namespace quo
