// Catalog result sets: the driver's Tables, Columns, Spec Columns,
// Statistics, Primary keys, Foreign keys and Type Info requests, answered
// from the data dictionary (never through SQL), a row per Fetch built in the
// reply body. Their columns are those of the ODBC catalog functions; values
// use the system's type words and kind letters.
#pragma once

#include <cstdint>

namespace quo {

// Sets up the result set of a catalog request from its arguments (the
// request body, a NUL behind it).
void set_up_catalog(int code, const char* arguments);
// Builds the next row into body; its length, or -1 at the end.
int next_catalog_row(uint8_t* body);
// One Get Col Info reply per column of the request's result set.
void send_catalog_columns(int code);
// Nothing more to fetch from the current catalog result set.
void end_catalog();
bool catalog_ended();

}  // namespace quo
