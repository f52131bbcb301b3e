// What these statement compilers use of the compilers built beside them:
// objects and record-lock scopes (compiler/objects.h, compiler/locks.h),
// reports, and the parts of the end-of-unit and end-of-program checks that
// belong to the displays and reports. The last are the least these
// compilers need; the statement compilers of those clauses give them their
// full behaviour.
#pragma once

#include <cstdint>

#include "compiler/locks.h"
#include "compiler/objects.h"

namespace quo {

// The report record of a report name; 0 (reported) when there is none.
uint32_t find_report(const char* name);

// The display part of closing a unit: the REFRESH fields of its displays.
void resolve_refresh_fields();
// The end-of-program check of reports: every report referenced is defined.
void check_reports_defined();

}  // namespace quo
