// Whether the SELECT engine shows how it plans a select: the debugger's ";is"
// command sets it, the SELECT engine reads it. 0 off; nonzero on; -1 also
// lists every combination the planner tried.
#pragma once

#include <cstdint>

namespace quo {

namespace detail {
inline int16_t select_info_flag = 0;
}  // namespace detail
inline int16_t& select_info() { return detail::select_info_flag; }

}  // namespace quo
