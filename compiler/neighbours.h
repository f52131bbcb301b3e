// What these statement compilers use of the compilers built beside them:
// objects and record-lock scopes (compiler/objects.h, compiler/locks.h),
// reports and the end-of-unit and end-of-program checks. The last three are
// the least these compilers need; the statement compilers of those clauses
// give them their full behaviour.
#pragma once

#include <cstdint>

#include "compiler/locks.h"
#include "compiler/objects.h"

namespace quo {

// The report record of a report name; 0 (reported) when there is none.
uint32_t find_report(const char* name);

// Closes the unit being compiled when the next heading or the end comes.
void close_unit(uint32_t unit);
// The end-of-program checks of objects, reports and libraries, before the
// default modes are added.
void end_of_program_checks();

}  // namespace quo
