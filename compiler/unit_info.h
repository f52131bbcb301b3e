// What the statement compilers read of the unit being compiled: its kind,
// its screen and entry options, its window and review area, and the
// section the statement stands in.
#pragma once

#include <cstdint>

#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/program.h"

namespace quo {

inline uint16_t current_unit_word(int field)
{
    const uint32_t unit = program().current_unit;
    return unit ? u16_at(code_at(unit), field) : 0;
}
inline uint32_t current_unit_operand(int field)
{
    const uint32_t unit = program().current_unit;
    return unit ? u24_at(code_at(unit), field) : 0;
}
inline int current_unit_kind() { return current_unit_word(proc_header::unit_flags) & proc_header::kind_mask; }
inline bool in_screen_unit() { return current_unit_kind() == proc_header::kind_screen; }
inline bool in_data_grid_unit() { return current_unit_word(proc_header::screen_flags) & proc_header::screen_data_grid; }
inline bool in_review_unit() { return current_unit_word(proc_header::screen_flags) & proc_header::screen_review; }
inline bool unit_has_confirm() { return current_unit_operand(proc_header::confirm_op) != 0; }
inline bool in_detail_or_after() { return program().section != section_before; }
inline bool in_detail_section() { return program().section == section_detail; }
inline bool in_conditional_code() { return program().cond_depth > 0; }

// A literal operand other than 0.
inline bool literal_operand_set(uint32_t operand) { return operand != 0 && !(operand & operand_expr_bit); }

// A literal row of the unit's review area: from its first row up to, not
// including, first row + lines per row x rows.
inline bool row_in_review_area(uint32_t row)
{
    if (!literal_operand_set(row))
        return false;
    const uint32_t first = current_unit_word(proc_header::review_first_row);
    const uint32_t span = uint32_t(current_unit_word(proc_header::review_lines)) * current_unit_word(proc_header::review_rows);
    return first && row >= first && row < first + span;
}

}  // namespace quo
