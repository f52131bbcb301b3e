// Records as lines of text: the separated type E (values divided by the
// object's separator character) and the comma-separated type P (text values
// quoted). The conversions walk the object's fields in the order of its
// field links and treat every element of an OCCURS field as a value of its
// own. Lines are NUL-terminated; the builders return the line's length.
#pragma once

#include <cstdint>

namespace quo {

// Characters of a value beyond these are dropped by the splitters.
inline constexpr int max_line_value = 1024;

// What building a line did to the record. A line holds no control
// characters (a line feed would end it, a tab or carriage return would not
// come back), so they are taken out of the texts: the line is written, but
// the record it reads back as differs. A line that would read back as
// another record (a value holding the separator, which shifts every value
// after it; a value the splitters would cut; a line longer than out) is
// unreadable: it must not be written.
struct line_outcome {
    bool controls_removed = false;
    bool unreadable = false;
};

// The characters a line's texts lose: the control characters of ASCII.
inline bool removed_from_lines(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Fills the record from a separated line; the line is changed (separators
// become NUL). A blank or tab separator takes a run of them as one.
void split_sep_line(const uint8_t* def, uint8_t* record, char* line, int length);
// Builds the separated line of the record into out (at most size - 1
// characters); its length.
int join_sep_line(const uint8_t* def, const uint8_t* record, char* out, int size, line_outcome* outcome = nullptr);

// Fills the record from a comma-separated line ('"' or '\'' quoting).
void split_csv_line(const uint8_t* def, uint8_t* record, const char* line, int length);
// Builds the comma-separated line of the record; its length.
int join_csv_line(const uint8_t* def, const uint8_t* record, char* out, int size, line_outcome* outcome = nullptr);

}  // namespace quo
