// The steps both writers' section readers take (lst_section.cpp,
// rpt_section.cpp): the section begun, the lexer's filter of words, the
// clause loop after FORMAT, and the small readers of a clause's parts that
// the two sections spell the same.
#include <algorithm>
#include <string>

#include "base/pictures.h"
#include "base/type_word.h"
#include "base/verbs.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/functions.h"
#include "compiler/helpers.h"
#include "compiler/lexer.h"
#include "query/work_compile.h"
#include "query/writer.h"

namespace quo {

// Gives both section readers their shared parsing steps over the global lexer and expression
// state. begin_section sets the page defaults and installs the caller's hooks, then
// read_section_clauses skips to the output section and hands each clause word to the caller. The
// small readers below serve those clauses: when one fails it has already reported the error and
// skipped the statement, so the caller need only return.
void begin_section(report_desc& report, const section_hooks& hooks)
{
    report.margin = 0;
    report.width = 132;
    report.depth = 60;
    install_work_op_hooks();
    expr_hooks& h = expr().hooks;
    h.field_operand = hooks.field_operand;
    h.name_argument = hooks.name_argument;
    h.put_aggregate = hooks.put_aggregate;
    h.sub_query = nullptr;
    h.input_value = nullptr;
    h.word_operand = hooks.word_operand;
    lexer().keyword_filter = hooks.keyword_filter;
    push_expr_level();
}

bool section_keyword(uint32_t code, bool open, uint32_t classes, std::span<const uint32_t> own)
{
    // Before the section is open every word passes, as does a code whose top byte is zero.
    if (!open || (code & 0xFF000000u) == 0)
        return true;
    if (code & classes)
        return true;
    // An operand verb passes only when it is no builtin function; a builtin has to be in the
    // section's own list.
    if ((code & VERB_CLASS_OPERAND) && !find_builtin(code))
        return true;
    return std::find(own.begin(), own.end(), code) != own.end();
}

void read_section_clauses(bool& open, void (*clause)(uint32_t word))
{
    open = false;
    const bool format = skip_to_output_section();
    open = true;
    while (format) {
        const uint32_t t = get_token();
        if (t == tok_eof)
            break;
        // The word is accepted before its clause runs, so the clause starts at the token after it
        // and the loop moves on even if the clause reads nothing.
        accept_token();
        clause(t);
    }
}

void section_fail(int n)
{
    error_by_number(n);
    skip_statement();
}

bool section_word(uint32_t word)
{
    // A matching word is only looked at, not accepted; that is left to the caller.
    if (get_token() == word)
        return true;
    section_fail(0);
    return false;
}

bool section_whole_number(int& out, double low, double high)
{
    lexer_state& lex = lexer();
    const uint32_t t = get_token();
    // Both limits are inclusive, and out is untouched on failure.
    if (t != tok_number || type_decimals(lex.type_word) || lex.value < low || lex.value > high) {
        section_fail(10);
        return false;
    }
    out = static_cast<int>(lex.value);
    return true;
}

const picture* section_picture()
{
    std::string text;
    if (!read_picture_text(text) || compile_picture(text) < 0) {
        section_fail(42);
        return nullptr;
    }
    // Points to the shared compiled picture, not to a copy.
    return &pictures().compiled;
}

char section_type_kind(uint32_t word)
{
    static const std::pair<uint32_t, char> kinds[] = {
        {VERB_CODE_ALPHA, 'A'}, {VERB_CODE_DATE, 'D'},    {VERB_CODE_MONEY, '1'},  {VERB_CODE_TIME, 'T'},
        {VERB_CODE_STRING, 'S'}, {VERB_CODE_DECIMAL, 'N'}, {VERB_CODE_NUMBER, 'N'},
    };
    for (const auto& [code, kind] : kinds)
        if (word == code)
            return kind;
    return 0;
}

uint16_t section_result_type(const expr_summary& sum, int spare, char& kind)
{
    if (sum.alpha() && !sum.numeric()) {
        kind = 'A';
        return static_cast<uint16_t>(std::max<int>(1, sum.length));
    }
    const int decimals = std::min<int>(sum.decimals, 17);
    // Keeps the total within 18 digits: 12 digits, 3 spare and 4 decimals ask for 15 but get 14.
    // The cap of 17 decimals keeps the upper bound at 1 or more, which clamp needs.
    const int digits = std::clamp<int>(sum.digits + spare, 1, 18 - decimals);
    kind = sum.kind == 'D' || sum.kind == 'T' ? static_cast<char>(sum.kind) : 'N';
    return make_type_word(tw_integer, digits, decimals, true);
}

}  // namespace quo
