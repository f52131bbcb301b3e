// Component libraries at the end of a program. A library is an ordinary
// operations table named by a LINK statement; a unit it marks EXPORT can be
// called by programs that link it. The program's units that it calls but
// does not define are bound to the exported units of the same name (the
// unit's library link, proc_header bytes 63-65, names the LINK entry), a
// unit it defines in place of an exported one is an override, and the
// parameter lists of both sides must agree. The unit chain is then checked
// for units defined nowhere, never called, or overriding without EXPORT.
//
// A library is found in the directory ZAQ names, else in the current
// directory, else in its parent; a program compiled as the library's own
// replacement (its table has the library's file name) looks in ZAQ only.
// The library's code area is read, checked as the loader checks a table,
// and never written.
#pragma once

#include <cstdint>

namespace quo {

// The unit checks; links the libraries first when a unit needs one.
void check_units();
// Binds the program's units to the libraries of every LINK entry.
void link_component_libraries();
// Binds the units to one library (the LINK entry at entry, its name).
void link_library(uint32_t entry, const char* name);

}  // namespace quo
