// The report source parser: the sections of an enquiry's report part or of
// a 4GL source's units, the fields a report can print, the GROUP BY, ORDER
// BY and SORT ON lists and the report settings, read once over the whole
// source. The statements themselves are read again when a section is
// painted (body.h).
#pragma once

#include <cstdint>
#include <string>

namespace quo::report {

// 1 clean, 0 after "Warning: Errors found in code". An enquiry whose query
// part does not say "format is rpt" ends the program.
int parse_report();
// Numbered diagnostic n of the compiler's table, counted, while error
// reporting is on; the new count.
int count_paint_error(int n);
// Reads up to the next statement word and pushes it back (in a body walk
// also "on" and "validation").
void skip_to_next_statement();
extern bool body_walk;

struct field_info {
    char kind = 'N';
    uint16_t type = 0x4020;
    int16_t occurs = 1;
    bool in_code = false;
};
// A field's description: the fields known to the report first, then the
// dictionaries; 0 (kind N, one digit) for a name found nowhere.
int lookup_field(const std::string& name, field_info& out);
int parse_subscript();
int eval_subscript();
// After pic/picture: the picture's type word (0 and -1 for an invalid one);
// its text and width in picture_text / picture_width.
int parse_picture_clause(uint16_t& type);
extern std::string picture_text;
extern int picture_width;
char parse_type_clause();

// The words of a section head compared by the verb table.
int section_order(const std::string& head);

}  // namespace quo
