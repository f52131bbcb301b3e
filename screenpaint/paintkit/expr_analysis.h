// Expression analysis without compiling: reads one expression at the
// scanner's position to learn where it ends, its text in a normalised form
// (each token followed by one blank, none after "(" and "]") and the kind of
// value it gives (text or number, the longest text, integer digits,
// decimals, sign, kind letter). The loop is shared; each painter installs
// its own operand and operator readers, which know its operands (fields,
// functions, literals) and its operators.
#pragma once

#include <cstdint>

namespace quo {

inline constexpr int expr_text_size = 512;

struct expr_analysis_state {
    char text[expr_text_size] = {};  // emptied or given a prefix by the caller
    int16_t text_len = 0;            // counted on as tokens are appended
    int16_t text_limit = expr_text_size;  // a token is appended only while the text stays below it
    bool text_full = false;          // a token did not fit: no later token is appended
    int16_t in_allowed = 0;          // "in" may stand as an operator
    int16_t term_count = 0;          // operands and operators met
    int16_t number_count = 0;        // numeric literals met
    int16_t literal_count = 0;       // 1 a string literal, 2 a repeated-character literal
    int16_t text_length = 0;         // the longest text operand
    int16_t digits = 0;              // the most integer digits of a numeric operand
    int16_t decimals = 0;            // the most decimals
    int16_t sign = 0;                // 0x400 when signed
    char kind = 'N';                 // kind letter of the result
    char literal[expr_text_size] = {};  // the last string literal
    char quote = 0;                  // its quote character
    double value = 0;                // the last numeric literal's value
    // The program's readers. The operand reader reads one operand (its
    // token included): 0, or non-zero after an error that ends the analysis.
    // The operator reader reads the token after an operand: 1 when it was an
    // operator (an operand follows), 0 when it was none (it is pushed back and
    // ends the expression), negative after an error.
    int (*read_operand)() = nullptr;
    int (*read_operator)() = nullptr;
    // The program's own part of the reset (a column flag, a name flag).
    void (*on_reset)() = nullptr;
};
expr_analysis_state& expr_analysis();
void reset_expr_analysis();

// Resets the analysis (counts, lengths, digits, decimals, sign, kind 'N',
// the length counter to the text already there; in_allowed = 1 - mode) and
// analyses one expression; non-zero after an error.
int analyse_expr(int mode);
// An operand and, while operators follow, an operator and an operand.
int analyse_expr_loop();
// Operands up to "}" or a statement word: 0 when "}" closed the list (it is
// read and "} " appended), 1 when it is missing (the stopping token is
// pushed back; the caller reports it).
int analyse_brace_list();
// Appends a token's text and a blank (none after "(" and "]") while the
// text stays below its limit.
void append_expr_text(const char* token);
// Appends text as it stands under the same rule.
void append_expr_raw(const char* text);

// Completes a field's description: no kind, 'N' when the type word has a
// numeric storage bit (0x7800), else 'A'; a kind but no type word: 'A' and
// 'S' text of 40, 'D' 0x40C0, any other 0x45C4.
void default_field_type(char& kind, uint16_t& type_word);

// Checks a picture with compile_picture: 0, or -1 after the program's
// invalid-picture message (by number) in a message box.
int check_picture(const char* text, int invalid_message);

}  // namespace quo
