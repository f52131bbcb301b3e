// Records as lines of text: the separated type E (values divided by the
// object's separator character) and the comma-separated type P (text values
// quoted). The conversions walk the object's fields in the order of its
// field links and treat every element of an OCCURS field as a value of its
// own. Lines are NUL-terminated; the builders return the line's length.
#pragma once

#include <cstdint>

namespace quo {

// Fills the record from a separated line; the line is changed (separators
// become NUL). A blank or tab separator takes a run of them as one.
void split_sep_line(const uint8_t* def, uint8_t* record, char* line, int length);
// Builds the separated line of the record into out (at most size - 1
// characters); its length.
int join_sep_line(const uint8_t* def, const uint8_t* record, char* out, int size);

// Fills the record from a comma-separated line ('"' or '\'' quoting).
void split_csv_line(const uint8_t* def, uint8_t* record, const char* line, int length);
// Builds the comma-separated line of the record; its length.
int join_csv_line(const uint8_t* def, const uint8_t* record, char* out, int size);

}  // namespace quo
