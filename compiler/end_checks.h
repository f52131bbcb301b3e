// The end of a unit and of a program: each unit is closed before the next
// heading and after the last one; a program that compiled without errors
// then has its units checked and bound to its libraries, its reports
// checked, its objects given their fields, and its global fields their
// places and empty values.
#pragma once

#include <cstdint>

namespace quo {

// Closes the unit being compiled: its display state, and, unless it is the
// program's last unit (final), the expression work areas.
void close_unit(bool final);
// The checks after the last unit, in their order, before the default modes
// are added: units and libraries, reports, the objects' fields, the global
// fields' places (compiler/joined_fields.h).
void end_of_program_checks();

}  // namespace quo
