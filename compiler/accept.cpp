// ACCEPT: the statement, its clauses, the dictionary validation text of the
// accepted field, the search of the accept chain and the entry fields made
// from displayed fields.
#include "compiler/accept.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/type_word.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/display.h"
#include "compiler/expr.h"
#include "compiler/fields.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "compiler/locks.h"
#include "compiler/lookup_clauses.h"
#include "compiler/neighbours.h"
#include "compiler/on_error.h"
#include "compiler/optable_writer.h"
#include "compiler/program.h"
#include "compiler/unit_info.h"
#include "compiler/words.h"
#include "data/dictionary.h"

namespace quo {

namespace {

using B = accept_block;

// Switches of the ACCEPT being compiled. compile_accept saves them, starts with a clear set and
// puts them back on exit, so an ACCEPT inside a VALIDATIONS or ON key block does not disturb the
// statement around it. The dictionary text of a field shares the set of its ACCEPT, which is how a
// picture given in the program wins over one in the dictionary.
accept_switches g_switches;

// The blocks being built, innermost last: find_accept reads a block
// through its op before the block is saved.
std::vector<accept_work*> g_building;

// The line source of a field's dictionary validation text: the
// documentation lines of type 3 of the field, one by one, each the
// 80-character line with a new-line in its last place.
struct dict_line_source {
    bool active = false;
    int dictionary = -1;
    uint16_t field_id = 0;
    bool first = true;
    std::vector<uint8_t> record;
    // 80 characters with the new-line at index 79 and the terminator at index 80.
    char line[82] = {};
    line_reader_fn saved_reader = nullptr;
};
dict_line_source g_source;
// Zero means that no dictionary text is being compiled. in_dict() rests on this, and with it the
// refusal of clauses and the silence about duplicates.
uint32_t g_dict_field = 0;  // the field whose validation text is compiled

bool in_dict() { return g_dict_field != 0; }

// Installed as the lexer's line reader while dictionary text is compiled. When the next record is
// missing, is not of type 3 or belongs to another field, it puts the former reader back, clears
// active and returns lex_nested_end. The drain loop in compile_dict_validations waits for active
// to be cleared.
const char* next_dict_validation_line()
{
    dict_line_source& s = g_source;
    static const int doc_type = dict_column_offset(dict_doc_table, "doc_type");
    static const int doc_id = dict_column_offset(dict_doc_table, "doc_id");
    static const int doc_line = dict_column_offset(dict_doc_table, "doc_line");
    bool have = s.first;  // the first line was read when the source opened
    s.first = false;
    if (!have)
        have = next_dict_doc(s.dictionary, s.record.data()) >= 0 && get_be16(s.record.data() + doc_type) == 3 &&
               uint16_t(get_be16(s.record.data() + doc_id)) == s.field_id;
    if (!have) {
        s.active = false;
        lexer().line_reader = s.saved_reader;
        return lex_nested_end;
    }
    std::memcpy(s.line, s.record.data() + doc_line, 80);
    // The new-line replaces the 80th character copied from the record, so text in that last column
    // is not compiled.
    s.line[79] = '\n';
    s.line[80] = '\0';
    // The count starts at 0 when the source is opened, so messages for the first documentation
    // line carry the number 1.
    ++lexer().current_line;
    return s.line;
}

void optional_is() { skip_optional(words().is); }

uint16_t entry_type(const accept_work& a) { return u16_at(a.block, B::type_word); }
uint32_t accepted_field(const accept_work& a) { return u24_at(a.block, B::field); }
// The type as declared. It can differ from entry_type, because a PICTURE clause replaces the type
// word in the block and leaves the field as it is.
uint16_t field_type(const accept_work& a) { return u16_at(code_at(accepted_field(a)), op_field::type_word); }
uint16_t flags_of(const accept_work& a) { return u16_at(a.block, B::entry_flags); }
void add_flags(accept_work& a, uint16_t bits) { set_u16(a.block, B::entry_flags, flags_of(a) | bits); }
void set_attributes(accept_work& a, uint16_t word) { set_u16(a.block, B::attributes, word); }
uint16_t attributes_of(const accept_work& a) { return u16_at(a.block, B::attributes); }

// A clause that dictionary validation text may not hold: message 101 and
// the rest of the statement skipped. True when refused.
bool refused_in_dict()
{
    if (!in_dict())
        return false;
    error_by_number(101);
    skip_statement();
    return true;
}

// A duplicate clause: message 41, except in dictionary validation text.
void duplicate_clause()
{
    // The program's own clauses are compiled before the dictionary text. A clause met again in
    // that text is therefore normally one the program has overridden, and it is dropped without a
    // message.
    if (!in_dict())
        error_by_number(41);
}

// An expression that was compiled and is not kept gives back its code
// space when it is one literal: nothing else can have been made for it.
void release_chain(uint32_t mark, uint32_t chain)
{
    // setbss moves the end of the code area back to the mark, which would also discard whatever
    // else was made after it. Longer chains therefore stay in the code area unused.
    if (lone_op(chain, op_push_literal))
        setbss(mark);
}

void title_position(accept_work& a)
{
    // raise extends the length of the block in use to the end of the field about to be set.
    // save_accept_block writes that length, so a clause that sets a field further on must raise it
    // first.
    a.raise(B::title_column + 3);
    compile_coordinates(a.block + B::title_row, true);
    check_review_position(a.block, true);
}

// TITLE, PROMPT and COLUMN-TITLE.
void title_clause(accept_work& a, uint32_t word)
{
    const word_codes& w = words();
    a.raise(B::title + 3);
    // A position may stand alone, as in TITLE @..., with no text before it. The title then stays
    // unset here and can still come from the dictionary.
    if (get_token() == w.at_sign) {
        title_position(a);
        return;
    }
    push_back_token();
    optional_is();
    // Allocating nothing yields the current end of the code area, the place to which release_chain
    // can return.
    const uint32_t mark = alloc_code(0);
    uint32_t chain = 0;
    const bool bad = compile_chain(chain, false) != 0 || expr().sum.numeric();
    if (bad)
        error_by_number(51);
    bool keep = !bad && chain;
    // COLUMN-TITLE has a meaning just in the rows of a data grid. Elsewhere it is ignored, with a
    // warning if the program wrote it and silently if the dictionary did.
    if (word == w.column_title && !(in_detail_or_after() && in_data_grid_unit())) {
        if (!in_dict())
            comp_warning("Clause ignored", lexer().token_text);
        keep = false;
    } else if (g_switches.no_title) {
        keep = false;
    } else if (u24_at(a.block, B::title)) {
        duplicate_clause();
        keep = false;
    }
    // The text has been compiled in either case, so that the lexer is past it. What is not kept is
    // released here.
    if (!keep) {
        release_chain(mark, chain);
    } else {
        if (lone_op(chain, op_push_literal))
            op_to_text_item(chain, 'D');
        set_u24(a.block, B::title, chain);
    }
    // The position after the text is read even when the text itself was dropped.
    if (get_token() == w.at_sign)
        title_position(a);
    else
        push_back_token();
}

void help_clause(accept_work& a)
{
    a.raise(B::help + 3);
    optional_is();
    // The first HELP stays. A second one is skipped up to the next clause without being compiled.
    if (u24_at(a.block, B::help)) {
        duplicate_clause();
        skip_to_clause();
        return;
    }
    uint32_t chain = 0;
    set_u24(a.block, B::help, compile_text_chain(chain, 'H') == 0 ? chain : 0);
}

void help_context_clause(accept_work& a)
{
    a.raise(B::help_number + 3);
    optional_is();
    // Decided before compiling: dictionary text does not replace a help file given by the program.
    // The operands are compiled regardless, so that their tokens are consumed.
    const bool keep = !(in_dict() && u24_at(a.block, B::help_file));
    uint32_t file = 0;
    if (compile_chain(file, false) || expr().sum.numeric()) {
        error_by_number(51);
        file = 0;
    }
    uint32_t number = 0;
    compile_num_operand(number, -1);
    if (keep) {
        set_u24(a.block, B::help_file, file);
        set_u24(a.block, B::help_number, number);
    }
}

void default_clause(accept_work& a)
{
    a.raise(B::default_value + 3);
    if (u24_at(a.block, B::default_value)) {
        duplicate_clause();
        skip_to_clause();
        return;
    }
    optional_is();
    const uint32_t chain = compile_field_value(accepted_field(a), 35);
    if (!chain)
        return;
    set_u24(a.block, B::default_value, chain);
    // An entry with a default can be left without typing, so DEFAULT implies OPTIONAL.
    add_flags(a, B::entry_optional);
}

// ALLOWED and DISALLOWED: one value_range per value, in source order.
void value_list_clause(accept_work& a, bool allowed)
{
    const word_codes& w = words();
    const int at = allowed ? B::allowed : B::disallowed;
    a.raise(at + 3);
    // The list as a whole counts as the clause: values from the dictionary are not added to those
    // the program listed, they are skipped.
    if (u24_at(a.block, at)) {
        duplicate_clause();
        skip_to_clause();
        return;
    }
    const uint32_t field = accepted_field(a);
    uint32_t last = 0;
    while (true) {
        uint32_t t = get_token();
        push_back_token();
        // The token is looked at and pushed back, since it may start the next value. The list has
        // no end word of its own: it ends at a clause word, a statement word or one of the two
        // case words, which are tested by name here.
        if (is_clause_word(t) || is_statement_word(t) || t == w.upper_case || t == w.lower_case)
            return;
        uint32_t low = compile_field_value(field, 48, 47);
        if (!low) {
            skip_to_clause();
            return;
        }
        uint32_t entry = alloc_code(value_range::size);
        set_u24(code_at(entry), value_range::low, low);
        // Entries are linked at the tail. "A" TO "F" "X" gives two entries: the first with low "A"
        // and high "F", the second with low "X" and no high set.
        if (last)
            set_u24(code_at(last), value_range::next, entry);
        else
            set_u24(a.block, at, entry);
        last = entry;
        if (get_token() == w.to) {
            uint32_t high = compile_field_value(field, 48, 47);
            if (!high) {
                skip_to_clause();
                return;
            }
            set_u24(code_at(entry), value_range::high, high);
        } else {
            push_back_token();
        }
        if (get_token() == w.value_title) {
            optional_is();
            uint32_t title = 0;
            if (compile_text_chain(title, 'D') == 0)
                set_u24(code_at(entry), value_range::title, title);
        } else {
            push_back_token();
        }
    }
}

void when_clause(accept_work& a)
{
    a.raise(B::when + 3);
    // WHEN is refused in dictionary text before this is called, so a second one is the program's
    // own and is reported. The later condition then replaces the earlier one.
    if (u24_at(a.block, B::when))
        error_by_number(41);
    uint32_t chain = 0;
    if (compile_condition_chain(chain) == 0)
        set_u24(a.block, B::when, chain);
}

void picture_clause_of(accept_work& a)
{
    picture_clause pic;
    const int r = parse_picture_clause(pic, true);
    // The clause has been parsed by now, so a second picture, such as one from the dictionary, is
    // read and dropped without a message.
    if (r < 0 || g_switches.picture_given)
        return;
    if (r == 1) {
        // A picture known at run time: the chain is stored with the expression bit to tell it from
        // a saved string. Type and width stay as they are, and picture_given is not set.
        set_u24(a.block, B::picture, pic.expression | operand_expr_bit);
        return;
    }
    const bool pic_numeric = pic.type_word & tw_numeric;
    if (pic_numeric != bool(entry_type(a) & tw_numeric))
        error_by_number(46);
    // From here on the entry has the type and width of the picture instead of the field's. Later
    // steps, such as the zero-blanking picture and the check of the screen width, use these
    // values.
    set_u16(a.block, B::type_word, pic.type_word);
    set_u16(a.block, B::width, pic.width);
    if (pic_numeric)
        set_u24(a.block, B::picture, save_string(pic.text.c_str()));
    if (pic.dr)
        add_flags(a, B::entry_picture_dr);
    g_switches.picture_given = true;
}

void fill_clause(accept_work& a)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    a.raise(B::fill + 1);
    // A fill byte of zero means that neither FILL nor JUSTIFY has been given. Both clauses use
    // this byte, so the second of the two counts as a duplicate.
    if (a.block[B::fill]) {
        duplicate_clause();
        skip_to_clause();
        return;
    }
    if (field_type(a) & tw_numeric)
        comp_error("Can only fill an alpha field", lex.token_text);
    uint32_t t = get_token();
    if (t == w.with)
        t = get_token();
    // Leading fill means that the value is moved to the other end: FILL WITH LEADING ZEROS stores
    // '0' and sets the justify flag, while TRAILING leaves the flag alone.
    if (t == w.leading) {
        add_flags(a, B::entry_justify);
        t = get_token();
    } else if (t == w.trailing) {
        t = get_token();
    }
    if (t == w.spaces) {
        a.block[B::fill] = ' ';
    } else if (t == w.zeros) {
        a.block[B::fill] = '0';
    } else if (t == tok_alpha) {
        a.block[B::fill] = static_cast<uint8_t>(lex.token_text[0]);
        if (std::strlen(lex.token_text) > 1)
            comp_warning("Can only fill with a single character", lex.token_text);
    } else {
        error_by_number(8);
        push_back_token();
    }
}

void justify_clause(accept_work& a)
{
    a.raise(B::fill + 1);
    if (a.block[B::fill]) {
        duplicate_clause();
        return;
    }
    if (field_type(a) & tw_numeric)
        comp_error("Can only justify an alpha field", lexer().token_text);
    // JUSTIFY is stored exactly as FILL LEADING SPACES would be.
    a.block[B::fill] = ' ';
    add_flags(a, B::entry_justify);
}

void colour_clause(accept_work& a)
{
    a.raise(B::colour_bg + 3);
    uint32_t fg = 0, bg = 0;
    const int r = compile_colour_clause(fg, &bg, false, true);
    if (r < 0)
        return;
    set_u24(a.block, B::colour_fg, fg);
    // The background is optional in the clause, so a zero leaves the block's value as it was.
    if (bg)
        set_u24(a.block, B::colour_bg, bg);
    // A result of 1 goes straight into the key clause, which expects the word ON to have been read
    // already, as it has been when compile_accept_clauses calls it.
    if (r == 1)
        compile_accept_on_key(a);
}

void tag_clause(accept_work& a)
{
    lexer_state& lex = lexer();
    a.raise(B::tag + 2);
    // The tag is kept in 16 bits and must be a whole number from 1 to 65535: 0 and 2.5 both give
    // message 10 and leave the tag unset.
    if (get_token() != tok_number || lex.value != static_cast<int>(lex.value) || lex.value < 1 || lex.value > 65535) {
        error_by_number(10);
        return;
    }
    set_u16(a.block, B::tag, static_cast<int>(lex.value));
}

void scale_clause(accept_work& a)
{
    a.raise(B::scale + 3);
    optional_is();
    if (u24_at(a.block, B::scale))
        error_by_number(41);
    uint32_t operand = 0;
    int literal = 0;
    double value = 0;
    if (compile_operand24(operand, -2, literal, value) == 0)
        set_u24(a.block, B::scale, operand);
}

void blank_zero_clause(accept_work& a, bool decimals)
{
    // These clauses make a picture of their own in finish_accept_field, so they conflict with one
    // that has been given.
    if (g_switches.picture_given || u24_at(a.block, B::picture))
        error_by_number(41);
    if (!(entry_type(a) & tw_numeric)) {
        error_by_number(86);
        return;
    }
    (decimals ? g_switches.blank_decimals : g_switches.blank_when_zero) = true;
}

// The display attribute words of ACCEPT.
struct attribute_word {
    // A pointer to member, because the word codes are known at run time while the table is
    // constant.
    uint32_t word_codes::*word;
    uint16_t set;
    uint16_t clear;
};
// Set bits are added first and clear bits removed after. DIM and BACKGROUND share 0x0200, and
// FOREGROUND is the one word that takes it away: 0x0220 becomes 0x0020, so bold survives. This
// also undoes the 0x0200 that compile_accept presets in a screen unit.
constexpr attribute_word attribute_words[] = {
    {&word_codes::right, 0x0004, 0},
    {&word_codes::right_coordinate, 0x0006, 0},
    {&word_codes::centre, 0x0008, 0},
    {&word_codes::centre_coordinate, 0x000A, 0},
    {&word_codes::left, 0x000C, 0},
    {&word_codes::italic, 0x0010, 0},
    {&word_codes::bold, 0x0020, 0},
    {&word_codes::blink, 0x0040, 0},
    {&word_codes::underline, 0x0080, 0},
    {&word_codes::inverse, 0x0100, 0},
    {&word_codes::dim, 0x0200, 0},
    {&word_codes::background, 0x0200, 0},
    {&word_codes::foreground, 0, 0x0200},
    {&word_codes::sunken, 0x0400, 0},
    {&word_codes::fixed_width_font, 0x0800, 0},
};

// The entry-flag words: the flags each sets.
struct flag_word {
    uint32_t word_codes::*word;
    uint16_t bits;
};
// SUPPRESS and READ-ONLY carry the optional flag with them, as such an entry cannot be required to
// have something typed in.
constexpr flag_word flag_words[] = {
    {&word_codes::optional, B::entry_optional},
    {&word_codes::suppress, B::entry_suppress | B::entry_optional},
    {&word_codes::read_only, B::entry_read_only | B::entry_optional},
    {&word_codes::blank, B::entry_blank},
};

}  // namespace

// Registers the block for the lifetime of this object. The destructor pops the last entry, so
// these objects must be destroyed in the reverse order of their making, as locals are.
accept_building::accept_building(accept_work& a) { g_building.push_back(&a); }
accept_building::~accept_building() { g_building.pop_back(); }

accept_switches& accept_flags() { return g_switches; }
bool in_dict_validations() { return in_dict(); }

// Compiles the statements up to the end word as a chain of their own and returns its first op, or
// 0 if nothing was emitted. head is where searches of the accept chain start inside the block.
// ACCEPTs compiled in the block are linked in front of head and drop out of the outer chain when
// the saved head is restored.
uint32_t compile_clause_block(uint32_t open_word, uint32_t end_word, uint32_t head, const char* missing)
{
    const word_codes& w = words();
    program_state& ps = program();
    enter_conditional();
    const uint32_t saved_head = ps.accept_chain;
    ps.accept_chain = head;
    // The new level collects the block's ops apart from those of the surrounding statement. Its
    // first op must be read before the level is popped.
    push_expr_level();
    push_lock_scope();
    emit_debug_op(open_word);
    uint32_t t;
    while (!(is_unit_heading(t = get_token()) || t == w.end || t == end_word))
        compile_statement();
    emit_debug_op(end_word);
    // A unit heading or the end of the text ended the block: it stays for
    // the next unit.
    if (t == w.end || t == end_word)
        accept_token();
    else
        comp_error(missing, "");
    pop_lock_scope();
    const uint32_t chain = current_level().first_op;
    pop_expr_level();
    // Undoes the nesting of enter_conditional.
    --ps.cond_depth;
    // Whatever ended the flow inside the block, the code after it can still be reached, because
    // the block is run conditionally.
    ps.flow_ended = false;
    ps.accept_chain = saved_head;
    return chain;
}

// Returns the chain, or 0 when the expression failed or was empty; a failed_message of 0 leaves
// that to the caller without a message. A type mismatch is reported, but the chain is still
// returned, so parsing goes on normally.
uint32_t compile_field_value(uint32_t field, int mismatch_message, int failed_message)
{
    uint32_t chain = 0;
    if (compile_chain(chain, false) != 0 || !chain) {
        if (failed_message)
            error_by_number(failed_message);
        return 0;
    }
    const expr_summary& sum = expr().sum;
    const bool numeric_field = u16_at(code_at(field), op_field::type_word) & tw_numeric;
    // The two tests differ on purpose of the summary: a numeric field refuses an expression that
    // is alpha and has no numeric part, while an alpha field refuses one with a numeric part at
    // all.
    if ((numeric_field && sum.alpha() && !sum.numeric()) || (!numeric_field && sum.numeric()))
        error_by_number(mismatch_message);
    return chain;
}

// A condition that mixes alpha and numeric operands gives message 23 and still returns 0 with its
// chain; -1 is kept for one that could not be compiled.
int compile_condition_chain(uint32_t& chain)
{
    if (compile_chain(chain, true) != 0)
        return -1;
    if (expr().sum.alpha() && expr().sum.numeric())
        error_by_number(23);
    return 0;
}

void compile_accept_on_key(accept_work& a)
{
    const word_codes& w = words();
    program_state& ps = program();
    if (refused_in_dict())
        return;
    a.raise(B::on_keys + 3);
    const uint32_t t = get_token();
    if (t == w.error) {
        // ON ERROR shares the word ON with the keys. Its block is attached to the op and not to
        // the list in the accept block, and the word is pushed back for compile_on_error to read.
        push_back_token();
        compile_on_error(a.op, false, 0, op_args::accept::error_end);
        return;
    }
    int16_t key;
    if (t == w.down_arrow) {
        key = -8;
    } else if (t == w.right_arrow) {
        key = -9;
    } else if (t == w.up_arrow) {
        key = -7;
    } else if (t == w.left_arrow) {
        key = -10;
    } else if (t == w.help_key) {
        key = -5;
        if (g_switches.help_given)
            error_by_number(41);
        g_switches.help_given = true;
    } else {
        error_by_number(0);
        skip_to_clause();
        return;
    }
    bool duplicate = false;
    for (uint32_t e = u24_at(a.block, B::on_keys); e; e = u24_at(code_at(e), on_key_entry::next))
        if (s16_at(code_at(e), on_key_entry::key) == key)
            duplicate = true;
    // A repeated help key has been reported above through help_given, so it is left out here to
    // avoid the same message twice.
    if (duplicate && key != -5)
        error_by_number(41);
    uint32_t entry = 0;
    if (!duplicate) {
        entry = alloc_code(on_key_entry::size);
        // New entries go to the front of the list. The order does not matter for a lookup, as a
        // key is entered once.
        set_u24(code_at(entry), on_key_entry::next, u24_at(a.block, B::on_keys));
        set_u16(code_at(entry), on_key_entry::key, static_cast<uint16_t>(key));
        set_u24(a.block, B::on_keys, entry);
    }
    const bool arrow = key == -7 || key == -10;
    // The flag covers just the statements of the block and is cleared right after it.
    // compile_accept also clears it, so that an ACCEPT starts without it.
    if (arrow)
        ps.in_up_left_arrow = true;
    // A duplicate's block is compiled all the same, so that its statements
    // are read up to its end, and dropped.
    const uint32_t chain = compile_clause_block(t, w.end_on, a.op, "END-ON (function key) missing");
    if (arrow)
        ps.in_up_left_arrow = false;
    if (entry)
        set_u24(code_at(entry), on_key_entry::chain, chain);
}

// Reads clauses until a statement word, which is left for the caller. It serves both the program's
// clauses and the dictionary text. Clauses that hold statements, positions or conditions are
// refused in the latter; the refusal has already skipped the rest of the statement, hence the
// return after it.
void compile_accept_clauses(accept_work& a)
{
    const word_codes& w = words();
    lexer_state& lex = lexer();
    while (true) {
        const uint32_t t = get_token();
        if (is_statement_word(t))
            return;
        if (t == w.at_sign) {
            if (refused_in_dict())
                return;
            if (u24_at(a.block, B::row) || u24_at(a.block, B::column))
                error_by_number(41);
            if (compile_coordinates(a.block, true) == 0)
                check_review_position(a.block, true);
        } else if (t == w.title || t == w.prompt || t == w.column_title) {
            title_clause(a, t);
        } else if (t == w.help || t == w.tool_tip) {
            help_clause(a);
        } else if (t == w.help_context) {
            help_context_clause(a);
        } else if (t == w.default_) {
            default_clause(a);
        } else if (t == w.allowed || t == w.disallowed) {
            value_list_clause(a, t == w.allowed);
        } else if (t == w.when) {
            if (refused_in_dict())
                return;
            when_clause(a);
        } else if (t == w.validations) {
            if (refused_in_dict())
                return;
            a.raise(B::validations + 3);
            if (u24_at(a.block, B::validations))
                error_by_number(41);
            // The chain head is this ACCEPT, so statements in the block can find it although its
            // block is not saved yet. find_accept then reads it through g_building.
            set_u24(a.block, B::validations,
                    compile_clause_block(t, w.end_validations, a.op, "END-VALIDATIONS missing"));
        } else if (t == w.before_accept) {
            if (refused_in_dict())
                return;
            a.raise(B::before_accept + 3);
            if (u24_at(a.block, B::before_accept))
                error_by_number(41);
            // The head is the previous ACCEPT, not this one: statements that run before the entry
            // search from the field before it.
            set_u24(a.block, B::before_accept, compile_clause_block(t, w.end_before_accept, u24_at(a.block, B::previous),
                                                            "END-BEFORE-ACCEPT missing"));
        } else if (t == w.on) {
            compile_accept_on_key(a);
        } else if (t == w.lookup) {
            compile_accept_lookup(a);
        } else if (t == w.help_screen) {
            if (refused_in_dict())
                return;
            compile_help_screen(a);
        } else if (t == w.fill) {
            fill_clause(a);
        } else if (t == w.justify) {
            justify_clause(a);
        } else if (t == w.pic || t == w.picture) {
            picture_clause_of(a);
        } else if (t == w.edit) {
            comp_error("EDIT clause no longer supported", lex.token_text);
            skip_to_clause();
        } else if (t == w.colour) {
            colour_clause(a);
        } else if (t == w.timeout) {
            a.raise(B::timeout + 3);
            optional_is();
            uint32_t operand = 0;
            if (compile_num_operand(operand, -1) == 0)
                set_u24(a.block, B::timeout, operand);
        } else if (t == w.tag) {
            tag_clause(a);
        } else if (t == w.scale) {
            scale_clause(a);
        } else if (t == w.blank_when_zero || t == w.blank_decimals_when_zero) {
            blank_zero_clause(a, t == w.blank_decimals_when_zero);
        } else if (t == w.no_title) {
            // Acts on what follows: later title texts, those of the dictionary and the column
            // title added in finish_accept_field. A title stored before this word stays.
            g_switches.no_title = true;
        } else if (t == w.show_value || t == w.no_clear) {
            const bool show = t == w.show_value;
            // SHOW-VALUE and NO-CLEAR exclude each other. The message is given when the other one
            // is already set.
            if (flags_of(a) & (show ? B::entry_no_clear : B::entry_show_value))
                error_by_number(41);
            add_flags(a, show ? B::entry_show_value : B::entry_no_clear);
        } else if (t == w.auto_return) {
            add_flags(a, B::entry_auto_return);
            comp_warning("AUTO-RETURN not currently implemented", lex.token_text);
        } else if (t == w.upper_case || t == w.lower_case) {
            const bool upper = t == w.upper_case;
            // The case chosen by the program wins: with UPPER-CASE in the ACCEPT, a LOWER-CASE in
            // the dictionary text is ignored.
            if (!(in_dict() && (flags_of(a) & (upper ? B::entry_lower : B::entry_upper))))
                add_flags(a, upper ? B::entry_upper : B::entry_lower);
        } else {
            bool known = false;
            for (const flag_word& f : flag_words)
                if (w.*f.word == t) {
                    add_flags(a, f.bits);
                    known = true;
                }
            for (const attribute_word& aw : attribute_words)
                if (w.*aw.word == t) {
                    set_attributes(a, static_cast<uint16_t>((attributes_of(a) | aw.set) & ~aw.clear));
                    known = true;
                }
            if (!known) {
                error_by_number(5);
                skip_statement();
                return;
            }
        }
    }
}

// Compiles the field's dictionary text as if its clauses followed those of the ACCEPT. It has to
// run after the program's clauses, since the rule that the first one given wins depends on that
// order. Fields without a dictionary or without such text return before the lexer is touched.
void compile_dict_validations(accept_work& a)
{
    const uint32_t field = accepted_field(a);
    const uint8_t* rec = code_at(field);
    const int16_t dictionary = s16_at(rec, op_field::like_origin);
    // like_origin is the index of the dictionary the field was taken from; a value outside the
    // list means that there is none.
    if (dictionary < 0 || dictionary >= dictionaries().count)
        return;
    if (in_dict()) {
        comp_error("Dictionary validations cannot be nested", "");
        return;
    }
    dict_line_source& s = g_source;
    static const int doc_type = dict_column_offset(dict_doc_table, "doc_type");
    static const int doc_id = dict_column_offset(dict_doc_table, "doc_id");
    static const int doc_line_no = dict_column_offset(dict_doc_table, "doc_line_no");
    s.record.assign(size_t(dict_record_size(dict_doc_table)) + 1, 0);
    s.dictionary = dictionary;
    s.field_id = u16_at(rec, op_field::dict_id);
    put_be16(s.record.data() + doc_type, 3);
    put_be16(s.record.data() + doc_id, s.field_id);
    put_be16(s.record.data() + doc_line_no, 1);
    if (find_dict_doc(dictionary, s.record.data(), 1) < 0)
        return;
    lexer_state& lex = lexer();
    // Saved before the name and the line number are changed, so that messages can return to the
    // program's own position.
    push_source_state();
    // Messages from the text show the field name in square brackets, cut to 30 characters, in
    // place of a source file.
    std::snprintf(lex.source_name, sizeof lex.source_name, "[%.30s]", area_text(u24_at(rec, op_field::name)));
    lex.current_line = 0;
    s.first = true;
    s.active = true;
    // The former reader has to be stored before it is replaced; next_dict_validation_line puts it
    // back at the end of the text.
    s.saved_reader = lex.line_reader;
    lex.line_reader = next_dict_validation_line;
    g_dict_field = field;
    compile_accept_clauses(a);
    // A statement word in the text ended the clauses: the rest of the text
    // is read and dropped, and the program's source takes over again.
    if (s.active) {
        error_by_number(5);
        while (s.active) {
            accept_token();
            get_token();
        }
    }
    // Cleared after the drain, so that the whole text counts as dictionary text.
    g_dict_field = 0;
}

// Fills in what neither the clauses nor the dictionary text gave, and makes the checks that need
// the complete entry. It must therefore come after both, and before the block is saved.
void finish_accept_field(accept_work& a)
{
    const uint32_t field = accepted_field(a);
    const uint8_t* rec = code_at(field);
    const uint16_t declared = u16_at(rec, op_field::flags);
    // 1. The field's declared case.
    if (!(flags_of(a) & (B::entry_upper | B::entry_lower))) {
        // Reached when no case word was given, so the declaration is the weakest source. If both
        // declared bits are set, upper case is taken.
        if (declared & 0x0001)
            add_flags(a, B::entry_upper);
        else if (declared & 0x0002)
            add_flags(a, B::entry_lower);
    }
    // 2. A field declared JUSTIFY.
    if (!a.block[B::fill] && (declared & 0x0004)) {
        a.block[B::fill] = ' ';
        add_flags(a, B::entry_justify);
        a.raise(B::fill + 1);
    }
    // 3. The picture of BLANK-WHEN-ZERO and BLANK-DECIMALS-WHEN-ZERO.
    if (g_switches.blank_when_zero || g_switches.blank_decimals)
        set_u24(a.block, B::picture,
                blank_zero_picture(entry_type(a), g_switches.blank_when_zero, g_switches.blank_decimals));
    // 4. The position.
    const uint32_t row = u24_at(a.block, B::row), column = u24_at(a.block, B::column);
    if (row) {
        // Column 100 with width 33 gives 133 and passes; width 34 gives the warning. A column that
        // is an expression is not known yet, so it is not checked.
        if (!(column & operand_expr_bit) && column + u16_at(a.block, B::width) > 133 &&
            !(in_detail_or_after() && in_data_grid_unit()))
            warning_by_number(38);
    } else if (flags_of(a) & B::entry_suppress) {
        // A suppressed entry may leave out its position and gets row 1, column 1, so that later
        // steps find one. Other entries without a position get message 65.
        set_u24(a.block, B::row, 1);
        set_u24(a.block, B::column, 1);
    } else {
        error_by_number(65);
    }
    // 5. The key of a LOOKUP.
    if (u24_at(a.block, B::lookup))
        finish_lookup_key(a);
    // 6. A time-out ends the entry through the ON ERROR statements.
    if (u24_at(a.block, B::timeout) && !u24_at(code_at(a.op), op_args::accept::error_end))
        comp_error("TIMEOUT requires ON ERROR", "");
    // 7. The column title of a dictionary field in a data grid's rows.
    rec = code_at(field);
    const int16_t dictionary = s16_at(rec, op_field::like_origin);
    if (!u24_at(a.block, B::title) && !g_switches.no_title && in_detail_or_after() && in_data_grid_unit() &&
        dictionary >= 0 && row_in_review_area(u24_at(a.block, B::row))) {
        const std::string text = dict_field_doc(dictionary, u16_at(rec, op_field::dict_id), 4, 0);
        if (!text.empty()) {
            // The literal needs a level of its own, or it would be appended to the ops of the
            // statement being compiled.
            push_expr_level();
            emit_text_literal(text.c_str(), static_cast<int>(text.size()));
            const uint32_t chain = current_level().first_op;
            pop_expr_level();
            op_to_text_item(chain, 'D');
            set_u24(a.block, B::title, chain);
            a.raise(B::title + 3);
        }
    }
    // 8. A title is shown whatever the WHEN says.
    if (u24_at(a.block, B::when) && u24_at(a.block, B::title) &&
        !(flags_of(a) & (B::entry_no_clear | B::entry_show_value)) && !in_review_unit() && !in_data_grid_unit())
        comp_warning("TITLEs are not conditional", area_text(u24_at(code_at(field), op_field::name)));
    // 9. The field's drill-back text.
    default_drill_back(field);
}

uint32_t emit_accept_op(accept_work& a)
{
    program_state& ps = program();
    // Makes sure that the level already holds an op, so that neither the debug op nor the ACCEPT
    // is its first one.
    if (!current_level().first_op)
        emit_op(op_placeholder);
    emit_debug_op(words().accept);
    a.op = emit_op(op_accept);
    // The chain runs backwards, from the newest ACCEPT to the oldest. previous is set even if the
    // op is then kept out of the chain because the unit has a CONFIRM.
    set_u24(a.block, B::previous, ps.accept_chain);
    if (unit_has_confirm())
        error_by_number(36);
    else
        ps.accept_chain = a.op;
    return a.op;
}

void save_accept_block(accept_work& a)
{
    if (a.length > B::size)
        a.length = B::size;
    // Only the part of the block in use is stored. Its length goes into the op, and a reader must
    // compare it before it takes a field near the end, as find_accept does for the object.
    const uint32_t block = save_bytes(a.block, a.length);
    set_u24(code_at(a.op), op_args::accept::block, block);
    set_u16(code_at(a.op), op_args::accept::block_length, static_cast<int>(a.length));
}

void compile_accept()
{
    program_state& ps = program();
    accept_token();
    accept_work a;
    // The op comes before the clauses are read, because their blocks use its offset as the head of
    // the accept chain and ON ERROR attaches to it.
    emit_accept_op(a);
    // The block is saved on every way out, so that a search of the accept
    // chain never meets an op without one.
    const accept_switches saved = g_switches;
    g_switches = accept_switches{};
    ps.in_up_left_arrow = false;
    struct on_exit {
        accept_work& a;
        accept_switches saved;
        ~on_exit()
        {
            save_accept_block(a);
            g_switches = saved;
        }
    } finish{a, saved};
    // Declared after finish and so destroyed before it: the block leaves g_building first, then it
    // is saved and the outer switches come back.
    accept_building building(a);

    uint32_t object = 0;
    const uint32_t field = expect_field(&object);
    if (!field)
        return;
    const uint8_t* rec = code_at(field);
    const uint16_t tw = u16_at(rec, op_field::type_word);
    set_u24(a.block, B::field, field);
    set_u24(a.block, B::subscript, check_subscript(compile_subscript(), u16_at(code_at(field), op_field::occurs)));
    set_u16(a.block, B::type_word, tw);
    // The width follows from the field's type for now. A PICTURE clause overwrites both.
    set_u16(a.block, B::width, fld_disp_width(tw, static_cast<char>(code_at(field)[op_field::type_letter]), 0));
    if (object) {
        set_u24(a.block, B::object, object);
        a.raise(B::object + 3);
    }
    if (in_conditional_code())
        add_flags(a, B::entry_conditional);
    if (in_detail_or_after())
        add_flags(a, B::entry_detail);
    // Set before the clauses are compiled, so that FOREGROUND can still clear it.
    if (in_screen_unit() && !in_detail_section())
        set_attributes(a, attributes_of(a) | 0x0200);
    compile_accept_clauses(a);
    compile_dict_validations(a);
    finish_accept_field(a);
}

// Walks the chain from start towards older entries and returns the first op that fits, or 0. A
// field of 0 accepts whichever entry is not passed over; otherwise field and object must both
// match.
uint32_t find_accept(uint32_t start, uint32_t field, uint32_t object, bool include_hidden)
{
    uint32_t op = start;
    while (op) {
        const uint8_t* o = code_at(op);
        const uint8_t* b = nullptr;
        uint32_t op_field_at = 0, prefix = 0, next = 0;
        bool passed = false;
        switch (o[op_record::opcode]) {
        case op_accept: {
            const uint32_t block = u24_at(o, op_args::accept::block);
            uint32_t length = B::size;
            if (block) {
                b = code_at(block);
                length = u16_at(o, op_args::accept::block_length);
            } else {
                // An op without a block belongs to an ACCEPT still being compiled. Its working
                // block is found by the op, and as it has full size, length stays at B::size.
                for (const accept_work* w : g_building)
                    if (w->op == op)
                        b = w->block;
                if (!b)
                    comp_fatal("Internal error in find_accept", "");
            }
            const uint16_t flags = u16_at(b, B::entry_flags);
            // With include_hidden, read-only entries and those made from displayed fields are
            // found too; suppressed ones are passed over in both cases.
            passed = include_hidden ? (flags & B::entry_suppress)
                                    : (flags & (B::entry_suppress | B::entry_read_only | B::entry_from_display));
            op_field_at = u24_at(b, B::field);
            // A block saved short of the object field has no object, and reading further would
            // take bytes that follow the block.
            prefix = length >= B::object + 3 ? u24_at(b, B::object) : 0;
            next = u24_at(b, B::previous);
            break;
        }
        case op_check_box: {
            const uint32_t block = u24_at(o, op_args::accept::block);
            if (!block)
                comp_fatal("Internal error in find_accept - check box", "");
            b = code_at(block);
            op_field_at = u24_at(b, check_box_block::field);
            prefix = u24_at(b, check_box_block::object);
            next = u24_at(b, check_box_block::previous);
            break;
        }
        case op_radio_button: {
            const uint32_t block = u24_at(o, op_args::accept::radio_group);
            if (!block)
                comp_fatal("Internal error in find_accept - radio button", "");
            b = code_at(block);
            op_field_at = u24_at(b, radio_block::field);
            prefix = u24_at(b, radio_block::object);
            next = u24_at(b, radio_block::previous);
            break;
        }
        default:
            comp_warning("Internal error in find_accept - unknown op", "");
            // Without a known layout there is no link to the next entry, so the search ends here.
            return 0;
        }
        if (!passed && (field == 0 || (op_field_at == field && prefix == object)))
            return op;
        op = next;
    }
    return 0;
}

// Turns a displayed field into a read-only entry. It returns -1 when the item does not qualify,
// and these tests come before the op is emitted, so a refusal leaves nothing behind. It returns 0
// when the entry was made.
int accept_from_display(const uint8_t* item)
{
    using D = display_record;
    const uint32_t value = u24_at(item, D::value);
    if (in_conditional_code() || !in_detail_or_after() || !current_unit_operand(proc_header::select) || !value ||
        unit_has_confirm())
        return -1;
    const uint8_t* v = code_at(value);
    // The value must be one plain push of a field: a second op would make it an expression, and a
    // subscript is not taken over.
    if (u24_at(v, op_record::next) != 0 || v[op_record::opcode] != op_push_field ||
        u24_at(v, op_args::push_field::subscript) != 0)
        return -1;
    const uint16_t attributes = u16_at(item, D::attributes);
    if (!(attributes & D::attr_row_relative) || (attributes & (D::attr_prompt | D::attr_dim)) ||
        u24_at(item, D::scale) != 0)
        return -1;
    const uint32_t field = u24_at(v, op_args::push_field::field);
    const uint32_t object = u24_at(v, op_args::push_field::object);
    if (!field_in_select(field, object))
        return -1;

    accept_work a;
    emit_accept_op(a);
    accept_building building(a);
    // Row and column are 24-bit operands next to each other, so 6 bytes copy both.
    std::memcpy(a.block + B::row, item + D::row, 6);
    set_u24(a.block, B::field, field);
    if (object) {
        set_u24(a.block, B::object, object);
        a.raise(B::object + 3);
    }
    set_u24(a.block, B::picture, u24_at(item, D::picture));
    set_u16(a.block, B::type_word, u16_at(item, D::type_word));
    set_u16(a.block, B::width, item[D::width]);
    // These flags make find_accept pass over the entry unless the caller asks for hidden ones.
    set_u16(a.block, B::entry_flags, B::entry_read_only | B::entry_detail | B::entry_from_display);
    // The mask 0x096C is 0x0800 + 0x0100 + 0x0040 + 0x0020 + 0x000C. In the words of the ACCEPT
    // table it keeps fixed width font, inverse, blink, bold and the alignment bits; underline,
    // italic and the rest are dropped.
    set_attributes(a, attributes & 0x096C);
    if (u24_at(item, D::colour_fg)) {
        set_u24(a.block, B::colour_fg, u24_at(item, D::colour_fg));
        a.raise(B::colour_fg + 3);
    }
    if (u24_at(item, D::colour_bg)) {
        set_u24(a.block, B::colour_bg, u24_at(item, D::colour_bg));
        a.raise(B::colour_bg + 3);
    }
    if (u24_at(item, D::title)) {
        set_u24(a.block, B::title, u24_at(item, D::title));
        a.raise(B::title + 3);
    }
    if (u24_at(item, D::title_column)) {
        set_u24(a.block, B::title_column, u24_at(item, D::title_column));
        set_u24(a.block, B::title_row, u24_at(item, D::title_row));
        a.raise(B::title_column + 3);
    }
    compile_dict_validations(a);
    finish_accept_field(a);
    // Saved explicitly, as there is no exit guard like the one in compile_accept. A return added
    // after the op has been emitted would have to save the block as well.
    save_accept_block(a);
    return 0;
}

void reset_accept_state()
{
    // The list holds pointers to local blocks, which are of no use once their compilation is over.
    g_building.clear();
    g_dict_field = 0;
    g_switches = accept_switches{};
    // If the compilation stopped inside dictionary text, the lexer still has the dictionary reader
    // installed. The former one is put back before the source is cleared, because the clearing
    // loses it.
    if (g_source.active) {
        lexer().line_reader = g_source.saved_reader;
        g_source = dict_line_source{};
    }
}

}  // namespace quo
