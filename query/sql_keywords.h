// The words of the query language: the SQL query tool's keyword filter for
// the lexer, which the enquiry generator's reader shares, so that a word of
// the verb table that is not a query word (a field called name or total)
// is a name to both.
#pragma once

#include <cstdint>

namespace quo {

// True when the verb code stays a keyword in an enquiry's query section.
bool sql_keyword(uint32_t code);

}  // namespace quo
