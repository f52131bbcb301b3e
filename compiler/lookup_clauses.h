// The two ACCEPT clauses that tie an entry field to a data object. LOOKUP
// makes the entered value a key that must (NOT: must not) be found in an
// indexed or memory object. HELP-SCREEN generates a whole SCREEN unit: a
// data grid over the help object showing chosen fields in columns, whose
// "~-select" mode copies the chosen record's USING field into the accepted
// field and ends the look-up.
#pragma once

#include "compiler/accept.h"

namespace quo {

// LOOKUP just read: the key_ref into accept block bytes 60-62.
void compile_accept_lookup(accept_work& a);
// A LOOKUP without KEY IS values: the accepted field as the key value.
void finish_lookup_key(accept_work& a);
// HELP-SCREEN just read: the look-up screen's unit into bytes 75-77.
void compile_help_screen(accept_work& a);

}  // namespace quo
