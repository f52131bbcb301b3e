#include "reportpaint/expr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/verbs.h"
#include "reportpaint/parser.h"
#include "reportpaint/scanner.h"

namespace quo::report {

namespace {

rp_expr_state state;

struct function_entry {
    const char* name;
    uint16_t type;
    char kind;
    int16_t classes[4];
};

// The functions a report can print, with their result type word, kind
// letter and argument classes (3 and 5: the result follows that argument;
// a negative class holds for that argument and every one after it).
const function_entry function_table[] = {
    {"a_and", 16640, 'N', {1, 1}}, {"abs", 17670, 'N', {5}}, {"add_month", 16544, 'D', {1, 1}},
    {"a_not", 16640, 'N', {1}}, {"a_or", 16640, 'N', {1, 1}}, {"asc", 16480, 'N', {2}},
    {"ascii_char", 1, 'A', {1}}, {"average", 17670, 'N', {1}}, {"batch", 16416, 'N', {}},
    {"cd", 16416, 'N', {2}}, {"char", 1, 'A', {1}}, {"col_no", 16480, 'N', {}},
    {"concat", 40, 'A', {2, -2}}, {"count", 16640, 'N', {3}}, {"date2julian", 16640, 'N', {1}},
    {"day", 16448, 'N', {1}}, {"day_name", 10, 'A', {1}}, {"days_in_month", 16448, 'N', {1}},
    {"diary", 40, 'A', {2}}, {"dir", 40, 'A', {2}}, {"dow", 16416, 'N', {1}},
    {"escape", 16416, 'N', {}}, {"finish_dir_search", 16416, 'N', {}}, {"file_status", 16416, 'N', {2}},
    {"fraction", 17418, 'N', {1}}, {"fstr", 40, 'A', {1, 1}}, {"get_env", 40, 'A', {2}},
    {"get_param", 40, 'A', {1}}, {"gid", 16640, 'N', {}}, {"max_value", 0, 0, {5}},
    {"idx", 0, 0, {1, -3}}, {"integer", 17728, 'N', {1}}, {"julian2date", 16544, 'D', {1}},
    {"julian", 16640, 'N', {1}}, {"leap_year", 16416, 'N', {1}}, {"left_justify", 40, 'A', {5}},
    {"line_no", 16480, 'N', {}}, {"login_id", 8, 'A', {}}, {"lower_case", 40, 'A', {5}},
    {"min_value", 0, 0, {5}}, {"l_shift", 16640, 'N', {1, 1}}, {"mail", 16416, 'N', {2, 2}},
    {"max", 17670, 'N', {3}}, {"max_screen_columns", 16480, 'N', {}}, {"max_screen_lines", 16480, 'N', {}},
    {"min", 17670, 'N', {3}}, {"mode_name", 10, 'A', {}}, {"month", 16448, 'N', {1}},
    {"month_name", 10, 'A', {1}}, {"next_dir_entry", 40, 'A', {}}, {"num", 17670, 'N', {2}},
    {"occurance", 16480, 'N', {2, 2}}, {"page_no", 16480, 'N', {}}, {"pattern", 16416, 'N', {2, 2}},
    {"param_cnt", 16480, 'N', {}}, {"pid", 16640, 'N', {}}, {"power_of", 17670, 'N', {1, 1}},
    {"reserved", 16416, 'N', {}}, {"justify", 40, 'A', {5}}, {"row_no", 16480, 'N', {}},
    {"r_shift", 16640, 'N', {1, 1}}, {"screen_mode", 16416, 'N', {}}, {"search", 16480, 'N', {2, 2}},
    {"security_level", 16416, 'N', {}}, {"size_of", 16544, 'N', {2}}, {"sleep", 16416, 'N', {1}},
    {"spool_file_name", 40, 'S', {}}, {"square_root", 17670, 'N', {1}}, {"str", 40, 'A', {1}},
    {"string_length", 16480, 'N', {2}}, {"sub_string", 40, 'A', {2, 1, 1}}, {"sum", 17670, 'N', {1}},
    {"sum_array", 17670, 'N', {1}}, {"system_time", 16640, 'T', {}}, {"tod", 16640, 'T', {}},
    {"today", 16544, 'D', {}}, {"tty", 10, 'A', {}}, {"uid", 16640, 'N', {}},
    {"upper_case", 40, 'A', {5}}, {"user_group", 16640, 'N', {}}, {"year", 16512, 'N', {1}},
    {"zstr", 40, 'A', {1, 1}},
};

const function_entry* find_function(uint32_t code)
{
    const uint16_t n = verb_number(code);
    for (const function_entry& f : function_table)
        if (verb_number(find_verb(f.name)) == n && find_verb(f.name)) return &f;
    return nullptr;
}

bool is_aggregate(uint16_t v) { return v == VERB_AVERAGE || v == VERB_COUNT || v == VERB_MAX || v == VERB_MIN || v == VERB_SUM; }

bool numeric_type(uint16_t type) { return (type & 0x7800) != 0; }

void raise_numeric(uint16_t type)
{
    expr_analysis_state& e = expr_analysis();
    e.digits = std::max<int16_t>(e.digits, int16_t((type >> 5) & 0x1f));
    e.decimals = std::max<int16_t>(e.decimals, int16_t(type & 0x1f));
    if (type & 0x400) e.sign = 0x400;
}

void append(const char* text)
{
    if (state.gather) append_expr_text(text);
}

// The token as the expression's text shows it: a string in its quotes, a
// repeat literal as its count and character.
void append_token(uint32_t code)
{
    if (!state.gather) return;
    const rpaint_scan_state& r = rscan();
    if (code == rtok::string) {
        const std::string t = std::string(1, r.quote) + rtoken() + std::string(1, r.quote);
        append_expr_text(t.c_str());
    } else if (code == rtok::repeat && !scanner().raw) {
        const std::string t = std::to_string(r.string_length) + r.quote + (rtoken()[0] ? rtoken()[0] : ' ') + r.quote;
        append_expr_text(t.c_str());
    } else {
        append_expr_text(rtoken());
    }
}

int analyse_name()
{
    expr_analysis_state& e = expr_analysis();
    field_info info;
    if (!lookup_field(rtoken(), info)) {
        if (!state.unknown_name) state.first_unknown = rtoken();
        state.unknown_name = true;
        e.digits = std::max<int16_t>(e.digits, 1);
    } else if (info.kind == 'A' || info.kind == 'S') {
        e.text_length = std::max<int16_t>(e.text_length, int16_t(info.type));
        e.kind = info.kind;
    } else {
        raise_numeric(info.type);
        if (info.kind == 'D' || info.kind == 'T' || info.kind == '1') e.kind = info.kind;
    }
    eval_subscript();
    return 0;
}

int analyse_input()
{
    expr_analysis_state& e = expr_analysis();
    bool typed = false;
    for (;;) {
        const uint32_t code = rpaint_read_token();
        const uint16_t v = verb_of(code);
        auto type_word = [&](char kind) {
            if (typed) return;
            typed = true;
            e.kind = kind;
        };
        if (v == VERB_ALPHA || v == VERB_STRING) {
            type_word(v == VERB_ALPHA ? 'A' : 'S');
            state.picture_width = std::max(state.picture_width, 1);
        } else if (v == VERB_DATE || v == VERB_TIME) {
            type_word(v == VERB_DATE ? 'D' : 'T');
            e.digits = std::max<int16_t>(e.digits, 8);
        } else if (v == VERB_MONEY || v == VERB_DECIMAL || v == VERB_NUMBER) {
            type_word(v == VERB_MONEY ? '1' : 'N');
            e.sign = 0x400;
            e.digits = std::max<int16_t>(e.digits, int16_t(8 - e.decimals));
        } else if (v == VERB_UPPER_CASE || v == VERB_LOWER_CASE) {
        } else if (v == VERB_JUSTIFY) {
            if (rpaint_read_token() != rtok::number) rpaint_push_back();
        } else if (v == VERB_HELP) {
            const uint16_t w = verb_of(rpaint_read_token());
            if ((w != VERB_IS && w != VERB_ARE) || rpaint_read_token() != rtok::string) {
                rpaint_push_back();
                break;
            }
        } else {
            rpaint_push_back();
            break;
        }
        append_token(code);
    }
    if (verb_of(rpaint_read_token()) != VERB_PROMPT) {
        rpaint_push_back();
        return 0;
    }
    const uint16_t w = verb_of(rpaint_read_token());
    if (w != VERB_IS && w != VERB_ARE) {
        rpaint_push_back();
        return 0;
    }
    if (rpaint_read_token() != rtok::string) rpaint_push_back();
    return 0;
}

int analyse_function(uint32_t code)
{
    expr_analysis_state& e = expr_analysis();
    const uint16_t v = verb_of(code);
    const function_entry* f = find_function(code);
    function_entry entry = f ? *f : function_entry{"", 16640, 'N', {1}};
    if (is_aggregate(v)) {
        if (state.in_aggregate) {
            count_paint_error(106);
            return 1;
        }
        state.in_aggregate = true;
    }
    const int16_t digits = e.digits, decimals = e.decimals, text_length = e.text_length;
    const char kind = e.kind;
    const int16_t terms = e.term_count, numbers = e.number_count, literals = e.literal_count;
    int error = 0;
    // The arguments.
    if (rpaint_read_token() != VERB_CODE_LEFT_PAREN) {
        rpaint_push_back();
    } else {
        append("(");
        if (v == VERB_COUNT) {
            if (rpaint_read_token() == VERB_CODE_MULTIPLY)
                append("*");
            else
                rpaint_push_back();
        }
        if (rpaint_read_token() == VERB_CODE_RIGHT_PAREN) {
            append(")");
        } else {
            rpaint_push_back();
            if (verb_of(rpaint_read_token()) == VERB_DISTINCT)
                append(rtoken());
            else
                rpaint_push_back();
            int pos = 0;
            bool contributed = false;
            int16_t gd = 0, gdec = 0, glen = 0;
            char gk = 'N';
            auto class_at = [&](int p) { return p < 4 ? entry.classes[p] : 0; };
            for (;;) {
                const int cls = class_at(pos);
                e.digits = e.decimals = e.text_length = 0;
                e.kind = 'N';
                const int16_t operands = e.term_count;
                if ((error = analyse_expr_loop())) break;
                // An argument that is no expression (a clause word where it
                // should stand, the call not closed): the call is refused,
                // so that the reading moves on.
                if (e.term_count == operands) {
                    count_paint_error(21);
                    error = 1;
                    break;
                }
                if (cls == 3 || cls == 4 || cls == 5 || cls <= -3) {
                    if (!contributed) {
                        gd = e.digits;
                        gdec = e.decimals;
                        gk = e.kind;
                        contributed = true;
                    } else {
                        gd = std::max(gd, e.digits);
                        gdec = std::max(gdec, e.decimals);
                        if (e.kind != 'N') gk = e.kind;
                    }
                    glen = std::max(glen, e.text_length);
                }
                if (cls > 0) ++pos;
                const uint32_t next = rpaint_read_token();
                if (next == VERB_CODE_RIGHT_PAREN) {
                    append(")");
                    break;
                }
                rpaint_push_back();
                if (next == rtok::end || is_statement_code(next)) break;
            }
            const int at = class_at(pos);
            if (!error && v != VERB_COUNT && (at == 3 || at == 5 || at == -3 || at == -5) && contributed) {
                // The result follows the arguments, for this call only.
                if (gd || gdec) {
                    if (gd + gdec > 18) gdec = int16_t(std::max(0, 18 - gd));
                    entry.type = uint16_t(0x4000 | (gd & 0x1f) << 5 | (gdec & 0x1f) | (gk == 'D' || gk == 'T' ? 0 : 0x400));
                } else {
                    entry.type = uint16_t(glen);
                }
                entry.kind = gk;
            }
        }
    }
    state.in_aggregate = false;
    e.digits = digits;
    e.decimals = decimals;
    e.text_length = text_length;
    e.kind = kind;
    e.term_count = terms;
    e.number_count = numbers;
    e.literal_count = literals;
    if (error) return error;
    if (numeric_type(entry.type))
        raise_numeric(entry.type);
    else
        e.text_length = std::max<int16_t>(e.text_length, int16_t(entry.type));
    if (entry.kind && entry.kind != 'N') e.kind = entry.kind;
    return 0;
}

}  // namespace

rp_expr_state& rp_expr() { return state; }

void install_rpaint_expr()
{
    expr_analysis_state& e = expr_analysis();
    e.read_operand = analyse_operand;
    e.read_operator = analyse_operator;
    e.text_limit = 60;
}

int analyse_operand()
{
    expr_analysis_state& e = expr_analysis();
    const uint32_t code = rpaint_read_token();
    const uint16_t v = verb_of(code);
    const rpaint_scan_state& r = rscan();
    if (code == rtok::end || (code != rtok::name && code != rtok::string && code != rtok::number &&
                              code != rtok::repeat && !is_function_code(code) && v != VERB_INPUT &&
                              code != VERB_CODE_LEFT_PAREN && code != VERB_CODE_LEFT_BRACE &&
                              code != VERB_CODE_MINUS && v != VERB_NOT &&
                              (is_statement_code(code) || is_clause_code(code)))) {
        rpaint_push_back();
        return 0;
    }
    append_token(code);
    ++e.term_count;
    if (code == rtok::number) {
        ++e.number_count;
        e.value = r.token_value;
        raise_numeric(uint16_t(r.token_type & ~0x400));
        return 0;
    }
    if (code == rtok::string || code == rtok::repeat) {
        e.literal_count = code == rtok::repeat ? 2 : std::max<int16_t>(e.literal_count, 1);
        e.text_length = std::max<int16_t>(e.text_length, int16_t(r.string_length));
        e.kind = 'A';
        std::snprintf(e.literal, sizeof e.literal, "%s", rtoken());
        e.quote = r.quote;
        return 0;
    }
    if (code == rtok::name) return analyse_name();
    if (v == VERB_INPUT) return analyse_input();
    if (is_function_code(code)) return analyse_function(code);
    if (code == VERB_CODE_LEFT_PAREN) {
        ++state.depth;
        const int error = analyse_expr_loop();
        --state.depth;
        if (error) return error;
        if (rpaint_read_token() != VERB_CODE_RIGHT_PAREN) {
            rpaint_push_back();
            count_paint_error(22);
            return 1;
        }
        append(")");
        return 0;
    }
    if (code == VERB_CODE_LEFT_BRACE) {
        if (analyse_brace_list()) {
            count_paint_error(22);
            return 1;
        }
        return 0;
    }
    if (code == VERB_CODE_MINUS) {
        e.sign = 0x400;
        --e.term_count;
        return analyse_operand();
    }
    if (v == VERB_NOT) {
        --e.term_count;
        return analyse_operand();
    }
    e.digits = std::max<int16_t>(e.digits, 1);
    return 0;
}

int analyse_operator()
{
    expr_analysis_state& e = expr_analysis();
    uint32_t code = rpaint_read_token();
    if (verb_of(code) == VERB_NOT) {
        append("not");
        code = rpaint_read_token();
    }
    const uint16_t v = verb_of(code);
    const bool op = code == VERB_CODE_DIVIDE || code == VERB_CODE_EQUAL || code == VERB_CODE_GREATER ||
                    code == VERB_CODE_GREATER_EQUAL || code == VERB_CODE_LESS || code == VERB_CODE_LESS_EQUAL ||
                    code == VERB_CODE_MINUS || code == VERB_CODE_MULTIPLY || code == VERB_CODE_NOT_EQUAL ||
                    code == VERB_CODE_PLUS || code == VERB_CODE_REMAINDER || v == VERB_BETWEEN || v == VERB_AND ||
                    v == VERB_OR || v == VERB_LIKE || (v == VERB_IN && e.in_allowed);
    if (!op || code == rtok::end) {
        rpaint_push_back();
        return 0;
    }
    ++e.term_count;
    append_token(code);
    return 1;
}

uint16_t item_type_word()
{
    const expr_analysis_state& e = expr_analysis();
    if (e.text_length > 0 && (e.kind == 'A' || e.kind == 'S')) return uint16_t(e.text_length);
    if (e.term_count <= 1) return uint16_t(0x4000 | (e.digits & 0x1f) << 5 | (e.decimals & 0x1f) | e.sign);
    return uint16_t(0x4400 | ((e.digits + 1) & 0x1f) << 5 | (e.decimals & 0x1f));
}

std::string type_to_picture(uint16_t type, char kind)
{
    std::string out;
    char part[16];
    if (kind == 'A' || kind == 'S' || !(type & 0x7800)) {
        if (type) {
            std::snprintf(part, sizeof part, "X(%d)", type);
            out = part;
        }
        return out;
    }
    if (type & 0x400) out += "S";
    if (const int digits = (type >> 5) & 0x1f) {
        std::snprintf(part, sizeof part, "9(%d)", digits);
        out += part;
    }
    if (const int decimals = type & 0x1f) {
        std::snprintf(part, sizeof part, "V9(%d)", decimals);
        out += part;
    }
    return out;
}

}  // namespace quo
