// Component libraries and external units at run time. A unit a program
// calls but does not define (kind 0) names the LINK entry of the library
// that supplies it and a routine link slot. At the first call the library
// is loaded as a library program of the top program's chain (or the one
// already loaded from the same path is used), the unit of that name is
// found among the library's exported units, both parameter lists are
// checked, and the slot keeps the result for every later call. DO NEXT
// calls the next definition of a unit in a table of the same name further
// along QUOPATH the same way. A library whose first table along QUOPATH
// lacks the unit is looked for at the later entries.
#pragma once

#include <cstdint>

namespace quo {

struct program_ctx;

// Resolves and calls an external unit of the current program (or the next
// definition of a unit, flags with do_next); engine().call_external.
void do_external_procedure(uint32_t unit, uint16_t flags, uint32_t args, uint32_t returning, program_ctx* caller);

// The library of a LINK entry of the current program (reference 0: the
// program's own name) found along QUOPATH at min_index or later, loaded
// when needed and made current; unit_name names the unit sought, for the
// message when there is none.
program_ctx* load_library(uint32_t reference, int min_index, const char* unit_name);

// Every library program's QUOPATH entry, worked out again after QUOPATH
// has changed (-1 for one no longer found).
void refresh_library_indexes();

// The parameter and returning lists of a library unit (of the current
// program) against the declaration of the caller's unit that resolved to it;
// a mismatch is fatal.
void check_param_lists(uint32_t library_unit, uint32_t declaration, program_ctx* caller);

// Puts do_external_procedure into the engine's hooks.
void register_libraries();

}  // namespace quo
