// The expression reader: conditions, calculations, set values, title items
// and subscripts read without compiling them. Each token that belongs to
// the expression is appended to the capture list as the user wrote it (the
// lines as the writer writes them back), and the sizes of the operands are
// gathered, enough to give a calculation its display width.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/messages.h"
#include "compiler/expr.h"
#include "compiler/helpers.h"
#include "enquiry/message_numbers.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"

namespace quo {

namespace {

// The one state that the readers below share. A nested read (subscript, call argument) writes into
// the same fields, so the outer values have to be saved before it and put back after it.
enq_expr_state the_expr;

constexpr int diag_invalid_operator = 22;
constexpr int diag_syntax = 0;
constexpr int diag_nested_aggregate = 106;
constexpr int diag_too_complex = 26;

// Operands nest (brackets, signs, NOT, arguments, subscripts, sub-queries)
// as deep as the compiler's expressions may: past its limit the expression
// is "Expression too complex" and reading stops, rather than spend the
// stack.
int operand_nesting = 0;

// One row of the functions the reader knows: the result's type word and
// letter, and the kinds of the arguments (3, 4 and 5 have their sizes
// gathered; 3 and 5 give the result their type; a negative kind stands for
// every further argument).
struct function_row {
    const char* word;
    uint16_t type_word;
    char letter;  // 0: none
    std::vector<int> kinds;
};

// A type word above 0x7FF packs digits and decimals: 0x4506 is 8 digits before the point (bits 5
// to 9), 6 decimals (bits 0 to 4) and the sign bit 0x400. A text's word is its length, so 0x0028
// is 40 characters.
const std::vector<function_row>& function_rows()
{
    static const std::vector<function_row> rows = {
        {"a_and", 0x4506, 'N', {1, 1}},       {"abs", 0x4106, 'N', {1}},
        {"add_month", 0x4080, 'D', {1, 1, 1}}, {"a_not", 0x4506, 'N', {1}},
        {"a_or", 0x4506, 'N', {1, 1}},        {"ascii_num", 0x4080, 'N', {2}},
        {"ascii_char", 0x0001, 'A', {1}},     {"average", 0x4506, 'N', {1}},
        {"batch", 0x4020, 'N', {}},           {"cd", 0x4020, 'N', {2}},
        {"char", 0x0014, 'A', {1}},           {"column_number", 0x4080, 'N', {}},
        {"concat", 0x0028, 'A', {2, -2}},     {"count", 0x4100, 'N', {3}},
        {"date_to_julian", 0x4080, 'D', {2}}, {"day", 0x4040, 'N', {1}},
        {"day_name", 0x000A, 'A', {1}},       {"days_in_month", 0x4040, 'N', {1, 1}},
        {"diary", 0x4020, 'N', {}},           {"directory", 0x0028, 'A', {}},
        {"dow", 0x4020, 'N', {1}},            {"escape", 0x4020, 'N', {}},
        {"finish_dir_search", 0x4020, 'N', {}}, {"file_status", 0x4080, 'N', {}},
        {"fraction", 0x440A, 'N', {1}},       {"fstr", 0x0014, 'A', {1, 1, 1}},
        {"get_environment", 0x0028, 'A', {2}}, {"get_parameter", 0x0028, 'A', {1}},
        {"gid", 0x4080, 'N', {}},             {"max_value", 0, 0, {5}},
        {"idx", 0, 0, {1, -3}},               {"integer", 0x4540, 'N', {1}},
        {"julian_to_date", 0x000B, 'A', {1}}, {"julian", 0x4080, 'D', {1, 1, 1}},
        {"leap_year", 0x4020, 'N', {1}},      {"left_justify", 0x0028, 'A', {2}},
        {"line_number", 0x4080, 'N', {}},     {"login_id", 0x0014, 'A', {}},
        {"lower_case", 0x0028, 'A', {2}},     {"min_value", 0, 0, {5}},
        {"l_shift", 0x4506, 'N', {1, 1}},     {"mail", 0x4020, 'N', {}},
        {"maximum", 0x4506, 'N', {3}},        {"max_screen_columns", 0x4080, 'N', {}},
        {"max_screen_lines", 0x4080, 'N', {}}, {"minimum", 0x4506, 'N', {3}},
        {"mode_name", 0x0014, 'A', {}},       {"month", 0x4040, 'N', {1}},
        {"month_name", 0x000A, 'A', {1}},     {"next_dir_entry", 0x0028, 'A', {}},
        {"num", 0x4546, 'N', {2}},            {"occurrence", 0x4080, 'N', {4}},
        {"page_number", 0x4080, 'N', {}},     {"pattern", 0x4020, 'N', {2, 2}},
        {"param_count", 0x4080, 'N', {}},     {"pid", 0x4080, 'N', {}},
        {"power_of", 0x4506, 'N', {1, 1}},    {"reserved", 0x4080, 'N', {2}},
        {"right_justify", 0x0028, 'A', {2, 1}}, {"row_number", 0x4080, 'N', {}},
        {"r_shift", 0x4506, 'N', {1, 1}},     {"screen_mode", 0x4500, 'N', {}},
        {"search_mode", 0x4500, 'N', {}},     {"security_level", 0x4020, 'N', {}},
        {"size_of", 0x4080, 'N', {4}},        {"sleep", 0x4080, 'N', {1}},
        {"spool_file_name", 0x0028, 'S', {}}, {"square_root", 0x4506, 'N', {1}},
        {"start_dir_search", 0x4020, 'N', {2, 2}}, {"str", 0x0014, 'A', {1}},
        {"string_length", 0x4080, 'N', {2}},  {"sub_string", 0x0028, 'A', {2, 1, 1}},
        {"sum", 0x4506, 'N', {1}},            {"sum_array", 0x4506, 'N', {6, 1, 1}},
        {"system_time", 0x4100, 'T', {}},     {"tod", 0x4100, 'T', {}},
        {"today", 0x40A0, 'D', {}},           {"tty", 0x4080, 'N', {}},
        {"uid", 0x4080, 'N', {}},             {"upper_case", 0x0028, 'A', {2}},
        {"user_group", 0x0001, 'A', {}},      {"year", 0x4080, 'N', {1}},
        {"zstr", 0x0014, 'A', {1, 1, 1}},
    };
    return rows;
}

// The rows by verb number (the other spellings of a verb share its number).
const function_row* function_of(uint32_t code)
{
    // Built on the first call. The pointers stay good because the rows are a constant static
    // vector. A word the verb table does not know is left out, and of two rows with one verb
    // number the first is kept.
    static const std::unordered_map<uint16_t, const function_row*> by_verb = [] {
        std::unordered_map<uint16_t, const function_row*> m;
        for (const function_row& row : function_rows())
            if (const uint32_t verb = find_verb(row.word))
                m.emplace(verb_number(verb), &row);
        return m;
    }();
    const auto it = by_verb.find(verb_number(code));
    return it == by_verb.end() ? nullptr : it->second;
}

bool is_aggregate(uint16_t verb)
{
    return verb == VERB_AVERAGE || verb == VERB_COUNT || verb == VERB_MAX || verb == VERB_MIN ||
           verb == VERB_SUM;
}


// The sizes of an expression, saved around a subscript or a call.
struct sizes {
    // The operator count, bracket depth and aggregate flag are not among the saved values:
    // operators inside a subscript or an argument still count for the whole expression.
    int16_t operands, numbers;
    bool text;
    int16_t text_length, int_digits, decimals;
    uint16_t sign;
    char type_letter;
};
sizes save_sizes()
{
    const enq_expr_state& s = the_expr;
    return {s.operands, s.numbers, s.text, s.text_length, s.int_digits, s.decimals, s.sign, s.type_letter};
}
void restore_sizes(const sizes& z)
{
    enq_expr_state& s = the_expr;
    s.operands = z.operands;
    s.numbers = z.numbers;
    s.text = z.text;
    s.text_length = z.text_length;
    s.int_digits = z.int_digits;
    s.decimals = z.decimals;
    s.sign = z.sign;
    s.type_letter = z.type_letter;
}
void clear_sizes()
{
    enq_expr_state& s = the_expr;
    s.operands = s.numbers = 0;
    s.text = false;
    s.text_length = s.int_digits = s.decimals = 0;
    s.sign = 0;
    s.type_letter = 'N';
}

// Sizes are raised and not replaced, so the widest operand wins separately before and after the
// point: operands of 5.2 and 3.4 digits leave 5 digits and 4 decimals. Any bit of 0x7800 marks a
// number; without one the low 11 bits are a text length.
void raise_by_type(uint16_t type_word)
{
    enq_expr_state& s = the_expr;
    if (type_word & 0x7800) {
        s.int_digits = std::max<int16_t>(s.int_digits, int16_t((type_word >> 5) & 0x1F));
        s.decimals = std::max<int16_t>(s.decimals, int16_t(type_word & 0x1F));
        if (type_word & 0x400)
            s.sign = 0x400;
    } else {
        s.text_length = std::max<int16_t>(s.text_length, int16_t(type_word & 0x7FF));
    }
}

// Appends a token's text to the capture list: a blank after it, but none
// after "(" and "["; the blank before "[" and before a subscript's closing
// "]" goes.
void capture(const std::string& text, bool closing_subscript = false)
{
    enq_expr_state& s = the_expr;
    if (!s.capture)
        return;
    // The captured text keeps the line layout of the input: a token from another input line starts
    // a new text line, and so does one that would pass enq_line_max together with its trailing
    // blank.
    const int line = reader().token_line;
    text_line* node = last_of(s.captured);
    if (node && node->text.empty())
        node->line = static_cast<int16_t>(line);
    if (!node || node->line != line || node->text.size() + text.size() + 1 > enq_line_max)
        node = append_text_line(s.captured, "", line);
    // The tokens of total[3] arrive one by one: "total " loses its blank before "[", "3 " loses
    // its blank before the closing "]", and the result is "total[3] ".
    if ((text == "[" || closing_subscript) && !node->text.empty() && node->text.back() == ' ')
        node->text.pop_back();
    node->text += text;
    if (text != "(" && text != "[")
        node->text += ' ';
}

// Takes whatever token the reader holds now, so it has to run before the next tokenizer call
// replaces it.
void capture_token() { capture(reader().token); }

int read_operand();
int read_operators();
int read_input_clause();

// An operand and the operators after it.
int read_inner()
{
    // The readers share one convention: 1 means reading stopped at an error, 0 means the operand
    // or expression was read and what follows it is still to come from the tokenizer.
    if (read_operand())
        return 1;
    return read_operators();
}

// "[" expression "]" after a name; the subscript's sizes do not count.
int read_subscript()
{
    capture("[");
    const sizes outer = save_sizes();
    // "in" is no operator inside a subscript, even within a condition. The flag and the sizes are
    // put back before the result is looked at, so the outer expression finds its own values after
    // an error too.
    const bool in_allowed = the_expr.in_allowed;
    the_expr.in_allowed = false;
    const int stopped = read_inner();
    the_expr.in_allowed = in_allowed;
    restore_sizes(outer);
    if (stopped)
        return 1;
    const uint32_t t = enquiry_tokenizer();
    if (!is_word(t, VERB_RIGHT_BRACKET)) {
        report_enq_error(diag_invalid_operator);
        hold_token_enq();
        return 1;
    }
    capture("]", true);
    return 0;
}

// A sub-query: its tokens captured up to the bracket that closes it, which
// is left for the caller; nothing of it goes into the record.
int read_sub_query()
{
    // The counter tells the rest of the reader that a sub-query is being read; both ways out of
    // the loop pass the line that lowers it again.
    enquiry_record& e = enquiry();
    ++e.sub_query;
    capture_token();
    // Taking the token matters: the words of a select may be stop words, and a stop word that is
    // not taken comes again from the tokenizer, which would keep this loop on the same word.
    accept_token_enq();
    int level = 0;
    int result = 0;
    for (;;) {
        const uint32_t t = enquiry_tokenizer();
        if (t == enq_token::end || t == enq_token::comment) {
            report_enq_message(message_text(ENQ_END_OF_TEXT), reader().token.c_str());
            hold_token_enq();
            result = 1;
            break;
        }
        if (is_word(t, VERB_LEFT_PAREN))
            ++level;
        // In "select a from b where c in (1))" the inner bracket raises the level to 1 and its
        // partner lowers it to 0; the next closing bracket meets level 0 and is held for the
        // caller.
        if (is_word(t, VERB_RIGHT_PAREN) && level-- == 0) {
            hold_token_enq();
            break;
        }
        capture_token();
        accept_token_enq();
    }
    --e.sub_query;
    return result;
}

// A call of a function of the table; its result raises the sizes.
int read_function_call(uint32_t code, const function_row& row)
{
    enq_expr_state& s = the_expr;
    const uint16_t verb = verb_number(code);
    const bool aggregate = is_aggregate(verb);
    // The error is reported but the call is still read to its end, so the reader stays in step
    // with the text.
    if (aggregate && s.aggregate)
        report_enq_error(diag_nested_aggregate);
    capture_token();
    const sizes outer = save_sizes();
    const bool outer_aggregate = s.aggregate;
    uint16_t result_type = row.type_word;
    char result_letter = row.letter;
    int stopped = 0;
    // The bracket is optional: a function written without one counts with the type of its row, and
    // the token looked at is held for the next read.
    uint32_t t = enquiry_tokenizer();
    if (is_word(t, VERB_LEFT_PAREN)) {
        capture("(");
        if (aggregate)
            s.aggregate = true;
        bool empty = false;
        // For count(*) the star is captured here and the ")" after it marks the call as empty, so
        // the argument loop does not run.
        if (verb == VERB_COUNT) {
            t = enquiry_tokenizer();
            if (is_word(t, VERB_MULTIPLY))
                capture_token();
            else
                hold_token_enq();
        }
        t = enquiry_tokenizer();
        if (is_word(t, VERB_RIGHT_PAREN)) {
            capture(")");
            empty = true;
        } else if (is_word(t, VERB_DISTINCT)) {
            capture_token();
        } else {
            hold_token_enq();
        }
        bool gathered = false;
        sizes all{};
        int last_kind = 0;
        // An argument ends where read_inner finds no further operator. The end of the text, a
        // comment or a stop word before the closing bracket ends the call with a message.
        for (int arg = 0; !empty; ++arg) {
            t = enquiry_tokenizer();
            if (is_word(t, VERB_RIGHT_PAREN)) {
                capture(")");
                break;
            }
            if (t == enq_token::end || (t & reader().stop_mask) || t == enq_token::comment) {
                report_enq_message(message_text(ENQ_END_OF_TEXT), reader().token.c_str());
                hold_token_enq();
                stopped = 1;
                break;
            }
            hold_token_enq();
            // Each argument is measured from zero; the sizes of the caller wait in outer.
            clear_sizes();
            if (read_inner()) {
                stopped = 1;
                break;
            }
            // With the kinds {1, -3} the first argument has kind 1 and the second and later ones
            // kind 3. An argument beyond a list that does not end in a negative kind has kind 0
            // and is not gathered.
            int kind = 0;
            if (arg < int(row.kinds.size()))
                kind = row.kinds[size_t(arg)];
            else if (!row.kinds.empty() && row.kinds.back() < 0)
                kind = row.kinds.back();
            kind = std::abs(kind);
            last_kind = kind;
            if (kind >= 3 && kind <= 5) {
                const sizes now = save_sizes();
                if (!gathered) {
                    all = now;
                    gathered = true;
                } else {
                    // The gathered sizes cover the largest argument in every part, while the type
                    // letter is that of the last argument gathered.
                    all.int_digits = std::max(all.int_digits, now.int_digits);
                    all.decimals = std::max(all.decimals, now.decimals);
                    all.text_length = std::max(all.text_length, now.text_length);
                    all.sign |= now.sign;
                    all.type_letter = now.type_letter;
                }
            }
        }
        // The result takes the type of the arguments it stands for: worked
        // out for this call, the table row stays as it is.
        if (gathered && (last_kind == 3 || last_kind == 5) && verb != VERB_COUNT) {
            // Digits give way to decimals at 18 places: 16 digits with 4 decimals become 14 and 4.
            // Sizes of 5 and 2 give 0x40A2, and 0x44A2 with the sign bit, which dates and times do
            // not get. COUNT is kept out above, as its result is a number whatever it counts.
            if (all.int_digits || all.decimals) {
                int digits = all.int_digits, decimals = all.decimals;
                if (digits + decimals > 18)
                    digits = std::max(0, 18 - decimals);
                result_type = static_cast<uint16_t>(0x4000 | (digits << 5) | decimals);
                if (all.type_letter != 'D' && all.type_letter != 'T')
                    result_type |= 0x400;
            } else {
                result_type = static_cast<uint16_t>(all.text_length);
            }
            result_letter = all.type_letter;
        }
    } else {
        hold_token_enq();
    }
    s.aggregate = outer_aggregate;
    // The sizes of the arguments are dropped and the result alone raises those of the caller. A
    // numeric result leaves the type letter as it was, so today + abs(x) stays a date.
    restore_sizes(outer);
    raise_by_type(result_type);
    if (result_letter && result_letter != 'N')
        s.type_letter = result_letter;
    return stopped;
}

int read_one_operand();

int read_operand()
{
    // Tested before the guard counts, so a refused operand leaves the count as it was and no token
    // is read for it.
    if (operand_nesting >= expr_max_operators) {
        report_enq_error(diag_too_complex);
        return 1;
    }
    // Counted down however the reading ends (the exit routine's throw too).
    struct nesting_guard {
        nesting_guard() { ++operand_nesting; }
        ~nesting_guard() { --operand_nesting; }
    } guard;
    return read_one_operand();
}

int read_one_operand()
{
    // Chooses by the token's class first and by its verb number after that. Names, numbers and
    // texts are complete in themselves; brackets, signs, NOT and calls come back to read_operand,
    // which keeps the nesting count.
    enq_expr_state& s = the_expr;
    enq_reader_state& r = reader();
    const uint32_t t = enquiry_tokenizer();
    switch (t) {
    case enq_token::number:
        ++s.operands;
        ++s.numbers;
        s.last_number = r.value;
        raise_by_type(r.type_word);
        capture_token();
        return 0;
    // A quoted text does not raise the operand count. item_display_width relies on this: no
    // operands and the text flag set means that quoted texts alone were read.
    case enq_token::text:
        s.text = true;
        s.text_length = std::max<int16_t>(s.text_length, int16_t(r.type_word));
        s.type_letter = 'A';
        capture_token();
        return 0;
    case enq_token::name:
    case enq_token::unknown: {
        ++s.operands;
        const std::string name = r.token;
        note_field_type(name);
        capture_token();
        // One token is read ahead to see whether a subscript follows; any other token is held for
        // the operator loop.
        const uint32_t next = enquiry_tokenizer();
        if (is_word(next, VERB_LEFT_BRACKET))
            return read_subscript();
        hold_token_enq();
        return 0;
    }
    case enq_token::end:
    case enq_token::comment:
        report_enq_message(message_text(ENQ_END_OF_TEXT), r.token.c_str());
        hold_token_enq();
        return 1;
    default:
        break;
    }
    const uint16_t verb = verb_number(t);
    if (verb == VERB_INPUT)
        return read_input_clause();
    if (t & r.stop_mask) {
        // A clause word where an operand must stand: the clause is left to
        // its reader.
        report_enq_error(diag_syntax);
        return 1;
    }
    // These words stand before an operand and are captured like one, then the operand itself is
    // read through read_operand so that a long row of them meets the nesting limit.
    if (verb == VERB_ANY || verb == VERB_SOME || verb == VERB_EXISTS || verb == VERB_NOT || verb == VERB_ALL) {
        ++s.operands;
        capture_token();
        return read_operand();
    }
    // The depth is lowered on the error path as well as on the normal one, since a select met
    // later is judged by it.
    if (verb == VERB_LEFT_PAREN) {
        ++s.operands;
        ++s.depth;
        capture("(");
        const uint32_t next = enquiry_tokenizer();
        int stopped;
        if (is_word(next, VERB_SELECT)) {
            stopped = read_sub_query();
        } else {
            hold_token_enq();
            stopped = read_inner();
        }
        if (stopped) {
            --s.depth;
            return 1;
        }
        const uint32_t close = enquiry_tokenizer();
        --s.depth;
        if (!is_word(close, VERB_RIGHT_PAREN)) {
            report_enq_error(diag_invalid_operator);
            hold_token_enq();
            return 1;
        }
        capture(")");
        return 0;
    }
    // Values of a set are read one after another as full expressions until the closing brace; an
    // empty pair of braces is accepted. The token is held before read_inner so that it becomes the
    // first operand there.
    if (verb == VERB_LEFT_BRACE) {
        capture("{");
        for (;;) {
            const uint32_t next = enquiry_tokenizer();
            if (is_word(next, VERB_RIGHT_BRACE)) {
                capture("}");
                return 0;
            }
            if (next == enq_token::end || next == enq_token::comment || (next & r.stop_mask)) {
                report_enq_error(diag_invalid_operator);
                hold_token_enq();
                return 1;
            }
            hold_token_enq();
            if (read_inner())
                return 1;
        }
    }
    // The sign and its operand both count, so a minus before a name gives two operands and
    // type_calculation adds a digit to the width.
    if (verb == VERB_MINUS) {
        ++s.operands;
        s.sign = 0x400;
        capture_token();
        return read_operand();
    }
    if (verb == VERB_SELECT) {
        // A select outside brackets is reported and then read all the same, so that its words are
        // not taken for parts of the outer expression.
        if (s.depth == 0)
            report_enq_message(message_text(ENQ_SUB_QUERY_BRACKETS), r.token.c_str());
        return read_sub_query();
    }
    // Needs a row in the function table; an operand word without one falls through to the plain
    // case below.
    if (t & VERB_CLASS_OPERAND) {
        if (const function_row* row = function_of(t))
            return read_function_call(t, *row);
    }
    // Any other keyword that ends no clause stands for a value of at least one digit.
    ++s.operands;
    s.int_digits = std::max<int16_t>(s.int_digits, 1);
    capture_token();
    return 0;
}

bool is_operator(uint32_t t)
{
    if (!is_keyword(t))
        return false;
    switch (verb_number(t)) {
    case VERB_EQUAL: case VERB_NOT_EQUAL: case VERB_LESS: case VERB_LESS_EQUAL: case VERB_GREATER:
    case VERB_GREATER_EQUAL: case VERB_PLUS: case VERB_MINUS: case VERB_MULTIPLY: case VERB_DIVIDE:
    case VERB_REMAINDER: case VERB_AND: case VERB_OR: case VERB_LIKE: case VERB_BETWEEN:
        return true;
    // Conditions allow "in"; select items, title items, calculations and subscripts end at the
    // word and leave it to their caller.
    case VERB_IN:
        return the_expr.in_allowed;
    default:
        return false;
    }
}

int read_operators()
{
    // Operators are taken from left to right without precedence, which is enough because nothing
    // is evaluated: the text is captured and the sizes are gathered. The "and" of "between 1 and
    // 5" is simply the next operator.
    enq_expr_state& s = the_expr;
    for (;;) {
        uint32_t t = enquiry_tokenizer();
        // After an operand NOT has to lead an operator, as in "not like" or "not in"; the latter
        // is an error where "in" is not allowed.
        if (is_word(t, VERB_NOT)) {
            capture_token();
            t = enquiry_tokenizer();
            if (!is_operator(t)) {
                report_enq_error(diag_invalid_operator);
                hold_token_enq();
                return 1;
            }
        }
        // This is where an expression ends: the first token that is no operator is held for
        // whoever called.
        if (!is_operator(t)) {
            hold_token_enq();
            return 0;
        }
        // An operator raises the operand count too, so a + b ends with 3 operands and 1 operator.
        // The width functions just ask whether the count is above 1.
        ++s.operands;
        ++s.operators;
        capture_token();
        if (read_operand())
            return 1;
    }
}

// The type words of an INPUT clause and the letters they give.
char input_type_of(uint32_t t)
{
    if (!is_keyword(t))
        return 0;
    switch (verb_number(t)) {
    case VERB_ALPHA: return 'A';
    case VERB_STRING: return 'S';
    case VERB_MONEY: return '1';
    case VERB_NUMBER: case VERB_DECIMAL: return 'N';
    case VERB_DATE: return 'D';
    case VERB_TIME: return 'T';
    default: return 0;
    }
}

int read_input_clause()
{
    // Reads the type, case, justify and help parts in any order, then the prompt, which must be
    // there. Errors are noted in result and reading goes on, so one pass can report several.
    enq_expr_state& s = the_expr;
    enq_reader_state& r = reader();
    s.input = true;
    s.prompt.clear();
    s.help.clear();
    s.case_flags = 0;
    s.justify = 0;
    s.text_input = false;
    s.input_type = 0;
    // The clause's text is composed once it is read: the words it keeps.
    const bool capturing = s.capture;
    // Captured at the end in a fixed order, the whole clause lands on the input line of the last
    // token read, wherever its parts stood.
    s.capture = false;
    std::string type_text, case_text, justify_text, help_text;
    int result = 0;
    uint32_t t;
    for (;;) {
        t = enquiry_tokenizer();
        if (const char letter = input_type_of(t)) {
            // A second type word is reported and the first one stays; a second case word simply
            // replaces the first.
            if (s.input_type) {
                report_enq_message(message_text(ENQ_DUPLICATE_CLAUSE), r.token.c_str());
                result = 1;
                continue;
            }
            s.input_type = letter;
            type_text = r.token;
            if (letter == 'A' || letter == 'S') {
                s.text_input = true;
            } else if (letter == '1' || letter == 'N') {
                s.sign = 0x400;
                // A numeric input has 8 places in all unless more digits were already gathered:
                // with 2 decimals, 6 remain before the point.
                s.int_digits = std::max<int16_t>(s.int_digits, int16_t(8 - s.decimals));
            } else {
                s.int_digits = std::max<int16_t>(s.int_digits, 8);
            }
            continue;
        }
        if (is_word(t, VERB_LOWER_CASE) || is_word(t, VERB_UPPER_CASE)) {
            s.case_flags = is_word(t, VERB_UPPER_CASE) ? case_flag::upper : case_flag::lower;
            case_text = r.token;
            continue;
        }
        if (is_word(t, VERB_JUSTIFY)) {
            // The length is cut to 9999 to fit its 16-bit field, while the captured text keeps the
            // number as written.
            if (enquiry_tokenizer() == enq_token::number && r.value >= 0) {
                s.justify = static_cast<int16_t>(std::min(r.value, 9999.0));
                justify_text = "right-justify " + r.token;
            } else {
                report_enq_message(message_text(ENQ_JUSTIFY_NEEDS_LENGTH), r.token.c_str());
                hold_token_enq();
                result = 1;
            }
            continue;
        }
        if (is_word(t, VERB_HELP)) {
            uint32_t h = enquiry_tokenizer();
            if (is_word(h, VERB_IS))
                h = enquiry_tokenizer();
            if (h == enq_token::text) {
                s.help = r.token;
                help_text = "help is " + r.token;
            } else {
                report_enq_message(message_text(ENQ_INPUT_NEEDS_PROMPT), r.token.c_str());
                hold_token_enq();
                result = 1;
            }
            continue;
        }
        break;
    }
    // Both words may be left out, so a quoted text alone serves as the prompt.
    if (is_word(t, VERB_PROMPT))
        t = enquiry_tokenizer();
    if (is_word(t, VERB_IS))
        t = enquiry_tokenizer();
    if (t == enq_token::text) {
        s.prompt = cut_text(r.token, enq_prompt_max);
    } else {
        report_enq_message(message_text(ENQ_INPUT_NEEDS_PROMPT), r.token.c_str());
        hold_token_enq();
        result = 1;
    }
    s.capture = capturing;
    if (s.capture) {
        capture("input");
        // Case and justify are written back just when a type word was given. Each part goes to
        // capture as one piece, so a line break cannot fall inside it.
        if (!type_text.empty()) {
            capture(type_text);
            if (!case_text.empty())
                capture(case_text);
            if (!justify_text.empty())
                capture(justify_text);
        }
        if (!help_text.empty())
            capture(help_text);
        if (!s.prompt.empty())
            capture("prompt is " + s.prompt);
    }
    return result;
}

}  // namespace

enq_expr_state& expr_state() { return the_expr; }

// Leaves the capture switch, the capture list and the in_allowed flag alone: callers set up
// capturing before they start an expression.
void reset_expression_sizes()
{
    clear_sizes();
    the_expr.depth = 0;
    the_expr.aggregate = false;
    the_expr.subscripted = false;
    the_expr.input = false;
    the_expr.operators = 0;
}

void note_dictionary_type(uint16_t type_word) { raise_by_type(type_word); }

void capture_current_token() { capture_token(); }

void note_field_type(const std::string& name)
{
    // A name that is not found raises nothing, and the type letter is not touched here.
    if (const enq_field* f = find_select_field(name))
        raise_by_type(f->type_word);
}

int read_expression(int select)
{
    // The sizes stay in the shared state afterwards, and the next expression clears them, so a
    // caller has to use them first.
    enq_expr_state& s = the_expr;
    reset_expression_sizes();
    s.in_allowed = select == 0;
    if (read_operand())
        return 1;
    return read_operators();
}

int read_calc_expression(const std::string& first_name)
{
    // Does by hand what read_one_operand does for a name, because the name has already left the
    // tokenizer, and notes in addition that it had a subscript.
    enq_expr_state& s = the_expr;
    reset_expression_sizes();
    s.in_allowed = false;
    ++s.operands;
    note_field_type(first_name);
    capture(first_name);
    const uint32_t next = enquiry_tokenizer();
    if (is_word(next, VERB_LEFT_BRACKET)) {
        s.subscripted = true;
        if (read_subscript())
            return 1;
    } else {
        hold_token_enq();
    }
    return read_operators();
}

void type_calculation(enq_field& field)
{
    const enq_expr_state& s = the_expr;
    // More than one operand earns a digit for the carry: 5 digits and 2 decimals in a + b give 6
    // and 2, which is 0x2400 + 192 + 2 = 0x24C2. Past 18 places the digits are cut: 15 and 4
    // become 16 and 4, then 14 and 4.
    if (s.int_digits || s.decimals) {
        int digits = s.int_digits + (s.operands > 1 ? 1 : 0);
        const int decimals = std::min<int>(s.decimals, 18);
        if (digits + decimals > 18)
            digits = 18 - decimals;
        field.type_word = static_cast<uint16_t>(0x2400 + 32 * digits + decimals);
    } else {
        // Without any digits the result is a text, at least one character long so that it has a
        // width.
        field.type_word = static_cast<uint16_t>(std::max<int>(1, s.text_length));
    }
    field.type_letter = s.type_letter;
    field.width = static_cast<int16_t>(std::max(1, fld_disp_width(field.type_word, field.type_letter, ' ')));
}

text_line* capture_condition()
{
    // The outer capture settings are saved because a condition may be read while another capture
    // is under way; quotes are kept so that the text can be written back as it was.
    enq_expr_state& s = the_expr;
    enq_reader_state& r = reader();
    const bool saved_capture = s.capture, saved_quotes = r.keep_quotes;
    text_line* const saved_list = s.captured;
    s.capture = true;
    r.keep_quotes = true;
    s.captured = nullptr;
    // The result is not looked at: after an error the lines captured so far are returned, and that
    // may be null when nothing was captured.
    read_expression(0);
    text_line* lines = s.captured;
    s.captured = saved_list;
    s.capture = saved_capture;
    r.keep_quotes = saved_quotes;
    return lines;
}

int item_display_width(const enq_expr_state& z)
{
    if (z.operands == 0 && z.text)
        return z.text_length;
    if (z.int_digits == 0 && z.decimals == 0)
        return std::max<int>(z.text_length, 1);
    uint16_t type_word;
    // A single operand keeps its own sizes and sign: 8 digits, 6 decimals and the sign bit give
    // 0x4506. A calculation gets a digit more and the sign bit in any case: 5 and 2 give 0x44C2.
    if (z.operands <= 1)
        type_word = static_cast<uint16_t>((0x200 | z.int_digits) << 5 | z.decimals | z.sign);
    else
        type_word = static_cast<uint16_t>(0x4400 | 32 * (z.int_digits + 1) | z.decimals);
    return fld_disp_width(type_word, z.type_letter, ' ');
}

}  // namespace quo
