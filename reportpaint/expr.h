// Expression analysis with aggregates: the shared expression analyser with
// the report painter's operand and operator readers. It learns what a
// printed expression gives (text or number, longest text, digits,
// decimals, sign, kind letter), knows the aggregate functions (which may
// not be nested), the operator like, the INPUT operand and repeat literals,
// and keeps a normalised copy of the expression's text of at most 60
// characters.
#pragma once

#include <cstdint>
#include <string>

#include "screenpaint/paintkit/expr_analysis.h"

namespace quo::report {

struct rp_expr_state {
    bool gather = false;       // the expression's text is gathered
    bool unknown_name = false; // a name found nowhere
    std::string first_unknown;  // the first of them
    int picture_width = 0;     // an alpha or string INPUT makes it at least 1
    int depth = 0;
    bool in_aggregate = false;
};
rp_expr_state& rp_expr();

// Installs the painter's readers in the shared analyser; the text limit 60.
void install_rpaint_expr();

int analyse_operand();
int analyse_operator();

// The type word of an analysed print item: the longest text when it has
// text operands; else the digits, decimals and sign (one digit more and
// signed with several operands).
uint16_t item_type_word();

// The picture that shows a type word: X(n) for a text, S, 9(n) and V9(n)
// for a number.
std::string type_to_picture(uint16_t type, char kind);

}  // namespace quo
