/*
 * Walks an expression by calling the installed operand and operator readers in turn, while the
 * append functions gather its text. Everything lives in one shared state, so a nested or second
 * analysis works on the same text and counts. The caller prepares the text and installs the
 * readers before analyse_expr.
 */
#include "screenpaint/paintkit/expr_analysis.h"

#include <cstring>

#include "base/messages.h"
#include "base/pictures.h"
#include "base/textwin/popups.h"
#include "base/verbs.h"
#include "screenpaint/paintkit/scan.h"

namespace quo {

namespace {

expr_analysis_state state;

}  // namespace

expr_analysis_state& expr_analysis() { return state; }

void reset_expr_analysis() { state = expr_analysis_state{}; }

int analyse_expr(int mode)
{
    expr_analysis_state& e = state;
    e.in_allowed = int16_t(1 - mode);
    e.term_count = e.number_count = e.literal_count = e.text_length = 0;
    e.digits = e.decimals = e.sign = 0;
    e.kind = 'N';
    e.text_len = int16_t(strnlen(e.text, expr_text_size - 1));
    e.text_full = false;
    if (e.on_reset) e.on_reset();
    return analyse_expr_loop();
}

int analyse_expr_loop()
{
    expr_analysis_state& e = state;
    // Without both readers the analysis counts as failed.
    if (!e.read_operand || !e.read_operator) return 1;
    for (;;) {
        if (int error = e.read_operand()) return error;
        const int op = e.read_operator();
        // Operator errors come back negative and are turned positive, so callers need only test
        // for non-zero.
        if (op < 0) return -op;
        if (op == 0) return 0;
    }
}

int analyse_brace_list()
{
    expr_analysis_state& e = state;
    for (;;) {
        const uint32_t code = next_token();
        if (code == VERB_CODE_RIGHT_BRACE) {
            append_expr_raw("} ");
            return 0;
        }
        if (code == scan_end_of_source || is_statement_code(code) || !e.read_operand) {
            push_back();
            return 1;
        }
        // The token was read only to look for the end of the list; the operand reader expects to
        // read it itself.
        push_back();
        if (e.read_operand()) return 1;
    }
}

void append_expr_raw(const char* text)
{
    expr_analysis_state& e = state;
    if (e.text_full) return;
    const size_t n = std::strlen(text);
    if (e.text_len + int(n) >= e.text_limit || e.text_len + int(n) >= expr_text_size) {
        // Once one token fails to fit, shorter later ones are refused too, so the text never has a
        // gap in the middle.
        e.text_full = true;
        return;
    }
    std::memcpy(e.text + e.text_len, text, n + 1);
    e.text_len = int16_t(e.text_len + n);
}

void append_expr_text(const char* token)
{
    expr_analysis_state& e = state;
    if (e.text_full) return;
    const size_t n = std::strlen(token);
    // The tokens f, ( and x become "f (x " with a closing blank.
    const bool blank = !(n == 1 && (token[0] == '(' || token[0] == ']'));
    const int total = e.text_len + int(n) + (blank ? 1 : 0);
    if (total >= e.text_limit || total >= expr_text_size) {
        e.text_full = true;
        return;
    }
    std::memcpy(e.text + e.text_len, token, n);
    e.text_len = int16_t(e.text_len + n);
    if (blank) e.text[e.text_len++] = ' ';
    e.text[e.text_len] = 0;
}

void default_field_type(char& kind, uint16_t& type_word)
{
    if (!kind) {
        // With neither given, the kind becomes 'A' and the type word stays 0.
        kind = (type_word & 0x7800) ? 'N' : 'A';
        return;
    }
    if (!type_word) type_word = (kind == 'A' || kind == 'S') ? 40 : kind == 'D' ? 0x40C0 : 0x45C4;
}

int check_picture(const char* text, int invalid_message)
{
    if (compile_picture(text) >= 0) return 0;
    show_message_box(message_text(invalid_message));
    return -1;
}

}  // namespace quo
