// The painter's expression analysis: its operands (literals, fields,
// functions, nested expressions and sets) and operators over the shared
// expression loop, the result-type table of the built-in functions, the "@"
// coordinates, and the pictures a type gives.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/pictures.h"
#include "base/verbs.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paintkit/text_helpers.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"

namespace quo {

namespace {

// Result types: number d.f is 0x4000 | d << 5 | f (0x400 more when signed),
// text n is n.
constexpr uint16_t num(int d, int f, bool sign = false) { return uint16_t(0x4000 | d << 5 | f | (sign ? 0x400 : 0)); }

// Supplies the shared expression loop with the painter's own operand and operator readers, and
// turns what they gather into a type word, screen coordinates or a picture. The readers widen one
// shared analysis state as they go: largest digits, decimals and text length, a sign, and counts
// of terms and literals. Since nested expressions and coordinates run through that same state,
// whoever starts one must keep and restore what the outer expression still needs.
// install_paint_expressions connects the readers and has to run before the painter analyses
// anything.
struct function_entry {
    uint16_t verbs[2];  // the function's verb numbers; 0 none (the last entry matches every function)
    uint16_t type;
    char kind;
    int16_t args[4];
};

// A positive args entry serves one argument; zero or a negative one serves all that follow. With
// {1, -3} the first argument uses 1 and every later one -3. An entry of 3 or -3 makes the result
// take its type from those arguments; 1 and 2 are treated alike here. The last row matches any
// verb, so new rows must go before it.
const function_entry functions[] = {
    {{VERB_SYSTEM_TIME, 0}, num(8, 0), 'T', {0}},
    {{VERB_TOD, 0}, num(8, 0), 'T', {0}},
    {{VERB_TODAY, 0}, num(5, 0), 'D', {0}},
    {{VERB_LOGIN_ID, 0}, 20, 'A', {0}},
    {{VERB_SECURITY_LEVEL, 0}, num(1, 0), 'N', {0}},
    {{VERB_ESCAPE, 0}, num(1, 0), 'N', {0}},
    {{VERB_SCREEN_MODE, 0}, num(8, 0), 'N', {0}},
    {{VERB_SEARCH, 0}, num(8, 0), 'N', {0}},
    {{VERB_DAY, 0}, num(2, 0), 'N', {1}},
    {{VERB_MONTH, 0}, num(2, 0), 'N', {1}},
    {{VERB_YEAR, 0}, num(4, 0), 'N', {1}},
    {{VERB_DOW, 0}, num(1, 0), 'N', {1}},
    {{VERB_DAY_NAME, 0}, 9, 'A', {1}},
    {{VERB_MONTH_NAME, 0}, 9, 'A', {1}},
    {{VERB_JULIAN, 0}, num(4, 0), 'D', {1, 1, 1}},
    {{VERB_IDX, 0}, num(4, 0), 'N', {1, -3}},
    {{VERB_SUB_STRING, 0}, 40, 'A', {2, 1, 1}},
    {{VERB_ABS, 0}, num(8, 6), 'N', {1}},
    {{VERB_INTEGER, 0}, num(10, 0, true), 'N', {1}},
    {{VERB_FRACTION, 0}, num(0, 10, true), 'N', {1}},
    {{VERB_L_SHIFT, 0}, num(8, 6, true), 'N', {1, 1}},
    {{VERB_R_SHIFT, 0}, num(8, 6, true), 'N', {1, 1}},
    {{VERB_A_OR, 0}, num(8, 6, true), 'N', {1, 1}},
    {{VERB_A_AND, 0}, num(8, 6, true), 'N', {1, 1}},
    {{VERB_A_NOT, 0}, num(8, 6, true), 'N', {1}},
    {{VERB_LEFT_JUSTIFY, 0}, 40, 'A', {2}},
    {{VERB_JUSTIFY, 0}, 40, 'A', {2}},
    {{VERB_NUM, 0}, num(8, 6, true), 'N', {2}},
    {{VERB_CHAR, 0}, 20, 'A', {1}},
    {{VERB_ASC, 0}, num(4, 0), 'N', {2}},
    {{VERB_ASCII_CHAR, 0}, 1, 'A', {1}},
    {{VERB_CONCAT, 0}, 40, 'A', {2, -2}},
    {{VERB_GET_ENV, 0}, 40, 'A', {2}},
    {{VERB_PID, 0}, num(4, 0), 'N', {0}},
    {{VERB_UID, 0}, num(4, 0), 'N', {0}},
    {{VERB_GID, 0}, num(4, 0), 'N', {0}},
    {{VERB_TTY, 0}, num(4, 0), 'N', {0}},
    {{VERB_GET_PARAM, 0}, 40, 'A', {1}},
    {{VERB_PARAM_CNT, 0}, num(4, 0), 'N', {0}},
    {{VERB_DIR, 0}, 40, 'A', {0}},
    {{VERB_CD, 0}, num(1, 0), 'N', {2}},
    {{VERB_ATTACH, 0}, num(1, 0), 'N', {1}},
    {{VERB_DETACH, 0}, num(1, 0), 'N', {0}},
    {{VERB_PR_TEST, 0}, num(2, 0, true), 'N', {0}},
    {{VERB_PAGE_NO, 0}, num(6, 0), 'N', {0}},
    {{VERB_LINE_NO, 0}, num(6, 0), 'N', {0}},
    {{VERB_COL_NO, 0}, num(4, 0), 'N', {0}},
    {{VERB_ROW_NO, 0}, num(4, 0), 'N', {0}},
    {{VERB_MAIL, 0}, num(1, 0), 'N', {0}},
    {{VERB_DIARY, 0}, num(1, 0), 'N', {0}},
    {{VERB_RESERVED, 0}, num(4, 0), 'N', {2}},
    {{VERB_PATTERN, 0}, num(1, 0), 'N', {2, 2}},
    {{VERB_SPOOL_FILE_NAME, 0}, 40, 'S', {0}},
    {{VERB_FILE_STATUS, 0}, num(4, 0), 'N', {0}},
    {{VERB_COUNT, 0}, num(8, 6), 'N', {0}},
    {{VERB_MIN, 0}, num(8, 6, true), 'N', {1}},
    {{VERB_MAX, 0}, num(8, 6, true), 'N', {1}},
    {{VERB_AVERAGE, 0}, num(8, 6, true), 'N', {1}},
    {{VERB_SUM, 0}, num(8, 6, true), 'N', {1}},
    {{VERB_SUM_ARRAY, 0}, num(8, 6, true), 'N', {1}},
    {{0, 0}, num(1, 0), 'N', {-3}},
};

const function_entry& function_of(uint32_t code)
{
    const uint16_t n = verb_number(code);
    for (const function_entry& f : functions)
        if (f.verbs[0] == 0 || f.verbs[0] == n || f.verbs[1] == n) return f;
    return functions[std::size(functions) - 1];
}

// The mask includes the 0x4000 marker of number types. num(5, 0) is 0x40A0 and passes; text 40 is
// 0x28 and does not. Text lengths therefore have to stay below 0x800.
bool is_numeric_type(uint16_t type) { return (type & 0x7800) != 0; }

// A field's type into the analysis: numeric digits, decimals and sign, or
// a text length.
void merge_field(uint16_t type)
{
    expr_analysis_state& e = expr_analysis();
    if (is_numeric_type(type)) {
        // Digits and decimals grow separately, so both operands fit the result: 5.0 and 3.2
        // together give 5 digits and 2 decimals.
        e.decimals = std::max<int16_t>(e.decimals, int16_t(type & 0x1F));
        e.digits = std::max<int16_t>(e.digits, int16_t((type >> 5) & 0x1F));
        if (type & 0x400) e.sign = 1024;
    } else {
        e.text_length = std::max<int16_t>(e.text_length, int16_t(type));
    }
}

void field_operand(const char* name)
{
    if (!find_field_def(name)) {
        // Only the first unknown name is kept, which is the one the message in the expression
        // dialog shows.
        if (!(clauses().item_flags & item_flag::unknown)) clauses().unknown_name = name;
        clauses().item_flags |= item_flag::unknown;
    }
    expr_analysis().kind = char(clauses().kind);
    merge_field(clauses().type);
    parse_subscript();
}

// The analysis values a function argument contributes.
struct arg_values {
    int16_t digits = 0, decimals = 0, text_length = 0;
    char kind = 'N';
    bool any = false;
};

// The arguments are analysed in the same state as the surrounding expression. Its digits,
// decimals, text length and kind are therefore kept, restored after the closing parenthesis, and
// then widened by the function's result alone.
void function_operand(uint32_t code)
{
    expr_analysis_state& e = expr_analysis();
    const function_entry& f = function_of(code);
    uint16_t result_type = f.type;
    char result_kind = f.kind;
    const int16_t kept_digits = e.digits, kept_decimals = e.decimals, kept_length = e.text_length;
    const char kept_kind = e.kind;
    // Functions may stand without parentheses; the token read to find out then belongs to whatever
    // follows.
    if (read_token() != VERB_CODE_LEFT_PAREN) {
        push_back();
    } else {
        append_expr_text("(");
        uint32_t t = read_token();
        if (t == VERB_CODE_RIGHT_PAREN) {
            append_expr_raw(")");
        } else {
            int k = 0;
            int n = 0;
            arg_values gathered;
            for (;;) {
                // The token that was read to test for the end of the list is the first one of the
                // next argument, so it goes back before the analysis.
                push_back();
                analyse_expr_loop();
                // The bound keeps k inside args when a call has more arguments than the table
                // describes.
                const int16_t d = k < 4 ? f.args[k] : 0;
                if (d == 3 || d == -3) {
                    if (!gathered.any) {
                        gathered = {e.digits, e.decimals, e.text_length, e.kind, true};
                    } else {
                        gathered.digits = std::max(gathered.digits, e.digits);
                        gathered.decimals = std::max(gathered.decimals, e.decimals);
                        gathered.text_length = std::max(gathered.text_length, e.text_length);
                        if (e.kind != 'N') gathered.kind = e.kind;
                    }
                }
                ++n;
                if (d > 0) ++k;
                t = read_token();
                // The end of the text or a statement word also stops the loop, so an unclosed list
                // cannot swallow the next statement.
                if (t == VERB_CODE_RIGHT_PAREN || t == tok::end || is_statement_code(t)) break;
            }
            if (t == VERB_CODE_RIGHT_PAREN)
                append_expr_raw(")");
            else
                push_back();
            const int16_t d = k < 4 ? f.args[k] : 0;
            if ((d == 3 || d == -3) && gathered.any) {
                int dd = gathered.digits, ff = gathered.decimals;
                // Digits and decimals together are held to 18, at the cost of the decimals: 14 and
                // 6 become 14 and 4. With more than 18 digits the difference turns negative, hence
                // the floor of 0.
                if (dd + ff > 18) ff = 18 - dd;
                if (ff < 0) ff = 0;
                result_type = (dd || ff) ? uint16_t(dd << 5 | 0x4000 | ff) : uint16_t(e.text_length);
                result_kind = gathered.kind;
            }
        }
    }
    e.digits = kept_digits;
    e.decimals = kept_decimals;
    e.text_length = kept_length;
    e.kind = kept_kind;
    if (is_numeric_type(result_type)) {
        e.digits = std::max<int16_t>(e.digits, int16_t((result_type >> 5) & 0x1F));
        e.decimals = std::max<int16_t>(e.decimals, int16_t(result_type & 0x1F));
    } else {
        e.text_length = std::max<int16_t>(e.text_length, int16_t(result_type));
    }
    // N counts as neutral and does not replace a kind already found: a date operand followed by a
    // numeric function stays D.
    if (result_kind != 'N') e.kind = result_kind;
}

// Returns the error number only while errors are being reported; otherwise 0, and the callers
// carry on as if the closing sign were there.
int missing_close()
{
    report_error(22);
    return parse().reporting ? 22 : 0;
}

// Reads one operand, adds its text to the rebuilt expression and widens the shared state by it.
// Returns 0 to go on or an error number; finding no operand before a statement word is no error.
int read_operand()
{
    expr_analysis_state& e = expr_analysis();
    const uint32_t code = read_token();
    // A statement word is no operand: the expression ends before it.
    if (code != tok::end && code > tok::defined && (code & 0x20000000u)) {
        push_back();
        return 0;
    }
    append_expr_text(token());
    const paint_scan_state& ps = pscan();
    if (code == tok::number) {
        ++e.term_count;
        // read_coordinate recognises a constant by exactly one term that is also a number, so both
        // counts must rise together.
        ++e.number_count;
        e.value = ps.token_value;
        e.decimals = std::max<int16_t>(e.decimals, int16_t(ps.token_type & 0x1F));
        e.digits = std::max<int16_t>(e.digits, int16_t((ps.token_type >> 5) & 0x1F));
        return 0;
    }
    if (code == tok::string || code == tok::repeated) {
        // Literals leave the term count alone. parse_display_item depends on that to tell a pure
        // text, with no terms, from an expression.
        e.literal_count = code == tok::repeated ? 2 : 1;
        e.text_length = std::max<int16_t>(e.text_length, int16_t(ps.token_type));
        e.kind = 'A';
        std::snprintf(e.literal, sizeof e.literal, "%s", token());
        e.quote = ps.quote;
        return 0;
    }
    ++e.term_count;
    if (code == tok::name) {
        field_operand(token());
        return 0;
    }
    if (code == tok::defined) {
        // A defined word may also name a field and is then typed like one; if not, a parenthesised
        // list after it is skipped without affecting the type.
        if (find_field_def(token())) {
            expr_analysis().kind = char(clauses().kind);
            merge_field(clauses().type);
            parse_subscript();
        } else {
            skip_parenthesised();
        }
        return 0;
    }
    if (code != tok::end && (code & 0x08000000u)) {
        function_operand(code);
        return 0;
    }
    if (code == VERB_CODE_LEFT_PAREN) {
        analyse_expr_loop();
        if (read_token() != VERB_CODE_RIGHT_PAREN) {
            // The token found instead of the closing parenthesis is left for the caller to read.
            push_back();
            if (int error = missing_close()) return error;
        }
        append_expr_raw(") ");
        return 0;
    }
    if (code == VERB_CODE_LEFT_BRACE) {
        if (analyse_brace_list())
            if (int error = missing_close()) return error;
        return 0;
    }
    if (code == VERB_CODE_MINUS) {
        // The sign is set whatever the operand's own type, since negating an unsigned number can
        // give a negative one.
        e.sign = 1024;
        return analyse_expr_loop();
    }
    if (code == VERB_CODE_NOT) return analyse_expr_loop();
    // A token that fits none of the cases still counts as a number of at least one digit.
    if (e.digits < 1) e.digits = 1;
    return 0;
}

bool is_operator(uint16_t n)
{
    switch (n) {
    case VERB_DIVIDE: case VERB_EQUAL: case VERB_GREATER: case VERB_GREATER_EQUAL: case VERB_LESS:
    case VERB_LESS_EQUAL: case VERB_MINUS: case VERB_MULTIPLY: case VERB_NOT_EQUAL: case VERB_PLUS:
    case VERB_REMAINDER: case VERB_BETWEEN: case VERB_AND: case VERB_OR:
        return true;
    case VERB_IN:
        // In is also a clause of the display item, so it is an operator only where the running
        // analysis allows it.
        return expr_analysis().in_allowed == 1;
    default:
        return false;
    }
}

// Returns 1 after an operator and 0 when the expression ends, with the token put back for the
// caller. A not in front, as in "not between", is taken along with it.
int read_operator()
{
    uint32_t code = read_token();
    if (code == VERB_CODE_NOT) {
        append_expr_raw("not ");
        code = read_token();
    }
    if (code != tok::end && code > tok::defined && is_operator(verb_number(code))) {
        // Operators count as terms too, so "a + b" has three and expr_type_word sees more than a
        // single operand.
        ++expr_analysis().term_count;
        append_expr_text(token());
        return 1;
    }
    push_back();
    return 0;
}

}  // namespace

void install_paint_expressions()
{
    expr_analysis_state& e = expr_analysis();
    e.read_operand = read_operand;
    e.read_operator = read_operator;
    // Starting an analysis thus clears the column flag, which is why parse_coordinates keeps it
    // along with the other clause values.
    e.on_reset = [] { clauses().column_flag = false; };
    e.text_limit = expr_text_size;
}

// Text wins over numbers. A single term keeps its exact size, while anything else gets one digit
// more and a sign, as room for a carry or a negative result. For 5.0 + 3.2 that is 6 digits and 2
// decimals, 0x44C2.
uint16_t expr_type_word()
{
    const expr_analysis_state& e = expr_analysis();
    if (e.text_length) return uint16_t(e.text_length);
    if (e.term_count == 1) return uint16_t(e.digits << 5 | e.decimals | 0x4000 | e.sign);
    return uint16_t((e.digits + 1) << 5 | e.decimals | 0x4400);
}

namespace {

// One coordinate: 1 with the value when it is usable, 0 when it is empty,
// holds a literal or has decimals (value untouched).
int read_coordinate(int16_t& value, bool& constant)
{
    expr_analysis_state& e = expr_analysis();
    e.text[0] = 0;
    analyse_expr(1);
    constant = false;
    // A plain whole number is taken as it is, 0 included; parse_display_item then drops an item at
    // 0.
    if (e.term_count == 1 && e.number_count == 1 && !e.literal_count && e.decimals == 0) {
        value = int16_t(std::lround(e.value));
        constant = true;
        return 1;
    }
    if (e.term_count == 0 || e.literal_count || e.decimals) return 0;
    // A computed position is not known while painting, so the leading number of its text stands
    // in, and 1 if there is none: "3 + x" gives 3, "x" gives 1.
    const int v = std::atoi(e.text);
    value = int16_t(v < 1 ? 1 : v);
    return 1;
}

}  // namespace

// Reads row and column in the middle of an item's clauses without disturbing the item. The
// analysis and the clause values that the coordinate expressions overwrite are put back, so an
// unknown name in a coordinate does not mark the item itself as unknown.
int parse_coordinates()
{
    expr_analysis_state& e = expr_analysis();
    const expr_analysis_state kept = e;
    clause_state& c = clauses();
    const uint16_t type = c.type;
    const int16_t kind = c.kind, width_letter = c.width_letter, item_flags = c.item_flags;
    const bool column_flag = c.column_flag;
    const int row_ok = read_coordinate(c.row, c.row_const);
    // Read even if the row was unusable, so that the scanner gets past both coordinates.
    const int col_ok = read_coordinate(c.col, c.col_const);
    e = kept;
    c.type = type;
    c.kind = kind;
    c.width_letter = width_letter;
    c.item_flags = item_flags;
    c.column_flag = column_flag;
    return row_ok && col_ok ? 1 : 0;
}

// Writes repeat counts out and turns the decimal mark into a point: "9(3)V9(2)" becomes "999.99".
// A picture without a parenthesis comes back unchanged, so "9V9" keeps its V.
std::string expand_picture(const std::string& picture)
{
    if (picture.find('(') == std::string::npos) return picture;
    auto expand = [](const std::string& part) {
        std::string out;
        size_t i = 0;
        while (i < part.size()) {
            const size_t open = part.find('(', i);
            if (open == std::string::npos) {
                out += part.substr(i);
                break;
            }
            out += part.substr(i, open - i);
            const size_t close = part.find(')', open);
            const int n = std::atoi(part.c_str() + open + 1);
            // The character before the parenthesis is already in the output, so a count of n adds
            // n - 1 more; the size limit stops a huge count from filling memory.
            if (open > 0)
                for (int k = 1; k < n && out.size() < 300; ++k) out += part[open - 1];
            if (close == std::string::npos) break;
            i = close + 1;
        }
        return out;
    };
    // The parts are expanded apart and joined with a point, whichever of the three marks was
    // found.
    size_t split = picture.find('.');
    if (split == std::string::npos) split = picture.find('v');
    if (split == std::string::npos) split = picture.find('V');
    if (split == std::string::npos) return expand(picture);
    return expand(picture.substr(0, split)) + "." + expand(picture.substr(split + 1));
}

// Gives "?" for a clause picture that does not compile. The kinds with a fixed form prefer the
// clause picture, in lower case; other kinds use it only when expanded is set and otherwise derive
// the picture from the type. Type 0x4506 expanded gives S, eight nines, a point and six nines;
// type 0 gives an empty text.
std::string default_picture(uint16_t type, int kind, bool expanded)
{
    std::string pic = clauses().picture;
    for (char& ch : pic)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (!pic.empty() && compile_picture(pic) < 0) return "?";
    const char* fixed = kind == 'B' ? "9" : kind == 'D' ? "DD-MMM-YYYY" : (kind == 'J' || kind == 'T') ? "HH:MM:SS"
                      : kind == 'X' ? "x" : nullptr;
    if (fixed) return pic.empty() ? fixed : pic;
    if (expanded && !pic.empty()) return expand_picture(pic);
    std::string out;
    char buffer[16];
    if (type & 0x7800) {
        const int n = (type >> 5) & 0x1F, m = type & 0x1F;
        if (type & 0x400) out += 'S';
        if (n) {
            if (expanded)
                out += std::string(size_t(n), '9');
            else {
                char* p = buffer;
                put_paren_number(n, p);
                out += "9" + std::string(buffer);
            }
        }
        if (m) {
            if (expanded)
                out += "." + std::string(size_t(m), '9');
            else {
                char* p = buffer;
                put_paren_number(m, p);
                out += "V9" + std::string(buffer);
            }
        }
    } else if (type) {
        if (expanded)
            out = std::string(type, 'x');
        else {
            char* p = buffer;
            put_paren_number(type, p);
            out = "x" + std::string(buffer);
        }
    }
    return out;
}

// Takes positions counted from 0 and writes them counted from 1, as statements do: row 2, column 9
// gives "@3,10".
std::string coordinate_text(int row0, int col0)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "@%d,%d", row0 + 1, col0 + 1);
    return buffer;
}

// Gives -1 when the character is absent. Asked for the null character it gives the text's length,
// as strchr also finds the terminator.
int char_pos(const char* text, char c)
{
    const char* p = std::strchr(text, c);
    return p ? int(p - text) : -1;
}

}  // namespace quo
