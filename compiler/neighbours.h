// What these statement compilers use of the compilers built beside them:
// objects and record-lock scopes (compiler/objects.h, compiler/locks.h),
// the accepted fields of the ACCEPT statement (compiler/accept.h), and the
// select a PRIMARY screen is driven through. The last are the least these
// compilers need; the SELECT compiler gives them their full behaviour.
#pragma once

#include <cstdint>

#include "compiler/accept.h"
#include "compiler/locks.h"
#include "compiler/objects.h"

namespace quo {

// After a SCREEN heading's PRIMARY clause: the screen's select over its
// PRIMARY object becomes the compiler's current select.
void make_primary_select();
// At the end of a heading with a PRIMARY object (and for a generated
// look-up screen): the current select is completed from the object's index.
void conv_primary();
// True when the screen's select delivers the field with that object prefix.
bool field_in_select(uint32_t field, uint32_t object);

}  // namespace quo
